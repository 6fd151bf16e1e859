// The world-matrix stack, the renderer's matrix operations, the camera's matrices, and projecting points.
#include "DrawingSupport.h"

#include "graphics/Camera.h"
#include "graphics/MatrixStack.h"

#include <cmath>
#include <cstring>

using namespace renderer_test;
using kel::Matrix4f;
using kel::Vector3f;

namespace {

Matrix4f Identity()
{
    Matrix4f m;
    kel::MatrixIdentity4x4(m);
    return m;
}

// The offsets sit in elements 12 to 14, the fourth row, because points are row vectors multiplied
// from the left. In elements 3, 7 and 11 they would change w instead of moving the point.
Matrix4f Translation(float x, float y, float z)
{
    Matrix4f m = Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// (p, 1) × m, divided by w.
Vector3f Apply(const Matrix4f& m, Vector3f p)
{
    // w is the point times the fourth column. The affine matrices passed in here have 0, 0, 0, 1
    // there, so w is 1 and the division changes nothing.
    const float w = p.x * m.m[3] + p.y * m.m[7] + p.z * m.m[11] + m.m[15];
    const Vector3f v = kel::Vector3TransformCoord(p, m);
    return {v.x / w, v.y / w, v.z / w};
}

void ExpectNear(Vector3f actual, Vector3f expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void ExpectMatrix(const Matrix4f& actual, const Matrix4f& expected, float tolerance = 1e-6f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
}

} // namespace

TEST(MatrixStack, PushPopAndLocalFrameOperations)
{
    kel::MatrixStack stack;
    EXPECT_FALSE(stack.pop()) << "empty";
    stack.push();
    ExpectMatrix(stack.top(), Identity());
    EXPECT_EQ(stack.size(), 1u);

    // Each operation works in the local frame of the top: translate, then scale inside it.
    stack.translate(1, 0, 0);
    stack.scale(2, 2, 2);
    ExpectNear(Apply(stack.top(), {0, 0, 0}), {1, 0, 0});
    // The point is doubled to 2 first and then moved to 3. Scaling outside the translation would
    // give (1 + 1) * 2 = 4.
    ExpectNear(Apply(stack.top(), {1, 0, 0}), {3, 0, 0});

    // The rotation and the multiplication below must touch the pushed entry alone, so the pop has
    // to bring back this exact matrix.
    const Matrix4f before = stack.top();
    stack.push();
    stack.rotate({0, 0, 2}, 1.5707964f);
    stack.multiply(Translation(0, 5, 0).m);
    EXPECT_TRUE(stack.pop());
    ExpectMatrix(stack.top(), before);

    stack.loadIdentity();
    // A zero angle must leave the identity even though the axis is not of unit length.
    stack.rotate({1, 1, 0}, 0.0f);
    ExpectMatrix(stack.top(), Identity());
    // The angle is in radians, here a quarter turn. The axis has length 2, so the unit result
    // below holds only if its length does not affect the rotation.
    stack.rotate({0, 0, 2}, 1.5707964f);
    ExpectNear(Apply(stack.top(), {1, 0, 0}), {0, 1, 0});

    const Matrix4f loaded = Translation(7, 8, 9);
    // Loading replaces the top, which still holds the rotation, and adds no entry: the single pop
    // below empties the stack.
    stack.loadMatrix(loaded.m);
    ExpectMatrix(stack.top(), loaded);
    EXPECT_TRUE(stack.pop());
    EXPECT_TRUE(stack.empty());
    {
        SCOPED_TRACE("reading an empty stack's top pushes the identity");
        ExpectMatrix(stack.top(), Identity());
    }
}

class MatrixFixture : public DrawingFixture {
protected:
    Matrix4f device(int kind)
    {
        Matrix4f m;
        // All bits set makes every float a NaN. If getMatrix writes nothing, the near comparisons
        // fail, since a NaN is within no tolerance, and stale memory cannot pass for a result.
        std::memset(&m, 0xff, sizeof m);
        renderer->getMatrix(kind, &m);
        return m;
    }
};

TEST_F(MatrixFixture, WorldOperationsGoThroughTheStackToTheDevice)
{
    start(64, 64);
    renderer->translate(1, 2, 3);
    ExpectMatrix(device(kel::MATRIX_WORLD), Translation(1, 2, 3));

    // A model pushes, multiplies its own transform, draws and pops: the world is as before.
    renderer->pushMatrix();
    {
        SCOPED_TRACE("push leaves the device alone");
        ExpectMatrix(device(kel::MATRIX_WORLD), Translation(1, 2, 3));
    }
    const Matrix4f own = Translation(10, 0, 0);
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &own);
    // The pushed entry starts as a copy of the one below, so the model's own 10 adds to the 1
    // already there, and y and z stay.
    ExpectMatrix(device(kel::MATRIX_WORLD), Translation(11, 2, 3));
    renderer->rotate(90.0f, 0, 0, 1);
    {
        SCOPED_TRACE("degrees, in the local frame");
        // The quarter turn takes (1, 0, 0) to (0, 1, 0), and the translation (11, 2, 3) then gives
        // (11, 3, 3). Unlike MatrixStack::rotate, the renderer takes degrees.
        ExpectNear(Apply(device(kel::MATRIX_WORLD), {1, 0, 0}), {11, 3, 3}, 1e-5f);
    }
    renderer->popMatrix();
    ExpectMatrix(device(kel::MATRIX_WORLD), Translation(1, 2, 3));

    renderer->scale(2, 3, 4);
    // Scaled first to (2, 3, 4), then moved by (1, 2, 3).
    ExpectNear(Apply(device(kel::MATRIX_WORLD), {1, 1, 1}), {3, 5, 7});
    renderer->translate(Vector3f{1, 0, 0});
    // The step of 1 is taken inside the scale of 2, so the origin moves from x 1 to x 3.
    ExpectNear(Apply(device(kel::MATRIX_WORLD), {0, 0, 0}), {3, 2, 3});
    renderer->loadIdentity();
    ExpectMatrix(device(kel::MATRIX_WORLD), Identity());
    const Matrix4f set = Translation(4, 5, 6);
    renderer->setMatrix(kel::MATRIX_WORLD, &set);
    ExpectMatrix(device(kel::MATRIX_WORLD), set);
    renderer->popMatrix();
    renderer->popMatrix(); // on an empty stack: nothing to apply, the device keeps its world
    ExpectMatrix(device(kel::MATRIX_WORLD), set);
}

TEST_F(MatrixFixture, ViewAndProjectionGoToTheDeviceAndUnknownKindsAreRefused)
{
    start(64, 64);
    const Matrix4f a = Translation(1, 0, 0);
    Matrix4f b;
    // A scale and a translation do not commute, so the product shows the order: b before a keeps
    // the offset at 1, while a before b would double it to 2.
    kel::MatrixScaling(b, 2, 2, 2);
    for (int kind : {kel::MATRIX_PROJECTION, kel::MATRIX_VIEW}) {
        renderer->setMatrix(kind, &a);
        ExpectMatrix(device(kind), a);
        // Direct3D's order: the given matrix first, then the current one.
        renderer->multiplyMatrix(kind, &b);
        Matrix4f expected;
        kel::MatrixMultiply4x4(expected, b, a);
        ExpectMatrix(device(kind), expected);
    }
    testing_support::LogCapture log;
    // Taken before the refused calls, to show that an unknown kind does not fall through to the
    // world matrix.
    const Matrix4f world = device(kel::MATRIX_WORLD);
    renderer->setMatrix(3, &a);
    renderer->multiplyMatrix(-1, &a);
    EXPECT_TRUE(HasEntry(log, "error", "DirectX9SceneManager::setMatrix() Unknown matrix type\n"));
    EXPECT_TRUE(HasEntry(log, "error", "DirectX9SceneManager::multiplyMatrix() Unknown matrix type\n"));
    ExpectMatrix(device(kel::MATRIX_WORLD), world);
}

TEST_F(MatrixFixture, CameraGivesLookAtAndPerspectiveAndResetsTheWorld)
{
    start(64, 48);
    kel::Camera camera(64, 48);
    camera.setPosition({0, 0, 5});
    camera.setUp({1, 0, 0}); // not used: the renderer's up is (0, 1, 0)
    // Moves the world away from the identity, so that the reset by applyCamera can be seen.
    renderer->translate(9, 9, 9);
    renderer->applyCamera(&camera);
    ExpectMatrix(device(kel::MATRIX_VIEW), Translation(0, 0, -5));
    ExpectMatrix(device(kel::MATRIX_WORLD), Identity());
    const Matrix4f projection = device(kel::MATRIX_PROJECTION);
    // Half of the 60 degree vertical field of view, in radians: 1 / tan(30 degrees) is about
    // 1.732. The x scale divides it by the aspect ratio 4/3, about 1.299.
    const float yScale = 1.0f / std::tan(60.0f * 0.017453292f * 0.5f);
    EXPECT_NEAR(projection.m[0], yScale / (64.0f / 48.0f), 1e-6f);
    EXPECT_NEAR(projection.m[5], yScale, 1e-6f);
    // With near 0.1 and far 500, elements 10 and 14 map view z -0.1 to depth 0 and view z -500 to
    // depth 1, after the division by w.
    EXPECT_NEAR(projection.m[10], 500.0f / (0.1f - 500.0f), 1e-6f);
    // The -1 here and the 0 in element 15 make w equal to -z, the distance in front of a camera
    // that looks down negative z.
    EXPECT_EQ(projection.m[11], -1.0f);
    EXPECT_NEAR(projection.m[14], 0.1f * 500.0f / (0.1f - 500.0f), 1e-6f);
    EXPECT_EQ(projection.m[15], 0.0f);

    // end2D goes back to the renderer's camera; with none, view and projection become the identity.
    renderer->begin2D(64, 48, -1, 1);
    // The camera is set while the 2D matrices are in place; the view checked below comes back with
    // end2D.
    renderer->setCamera(&camera);
    renderer->end2D();
    ExpectMatrix(device(kel::MATRIX_VIEW), Translation(0, 0, -5));
    renderer->setCamera(nullptr);
    renderer->end2D();
    ExpectMatrix(device(kel::MATRIX_VIEW), Identity());
    ExpectMatrix(device(kel::MATRIX_PROJECTION), Identity());
}

TEST_F(MatrixFixture, TwoDModesMapScreenCoordinates)
{
    start(800, 600);
    Vector3f out;
    renderer->begin2D(800, 600, -1, 1);
    ExpectMatrix(device(kel::MATRIX_WORLD), Identity());
    // The corners land half a pixel up and left, so that pixel centres sit on whole coordinates.
    const Vector3f topLeft = {0, 0, 0}, bottomRight = {800, 600, 0};
    renderer->project(&topLeft, &out, nullptr, nullptr, nullptr);
    // Depth 0 lies halfway between the planes -1 and 1, hence 0.5.
    ExpectNear(out, {-0.5f, -0.5f, 0.5f}, 1e-4f);
    renderer->project(&bottomRight, &out, nullptr, nullptr, nullptr);
    ExpectNear(out, {799.5f, 599.5f, 0.5f}, 1e-4f);
    renderer->begin2DYUp(800, 600, -1, 1);
    renderer->project(&topLeft, &out, nullptr, nullptr, nullptr);
    // With y up, y 0 is the bottom edge, row 600, and this mode has no half-pixel shift.
    ExpectNear(out, {0, 600, 0.5f}, 1e-4f);
    renderer->project(&bottomRight, &out, nullptr, nullptr, nullptr);
    ExpectNear(out, {800, 0, 0.5f}, 1e-4f);
    // The 2D modes leave the stack alone: its next operation brings its top back.
    renderer->translate(1, 0, 0);
    ExpectMatrix(device(kel::MATRIX_WORLD), Translation(1, 0, 0));
}

TEST_F(MatrixFixture, ProjectAndUnprojectRoundTripAndGiveThePickRay)
{
    start(320, 240);
    kel::Camera camera(200, 100);
    camera.setPosition({2, 6, 9});
    camera.setTarget({0, 1, 0});
    renderer->applyCamera(&camera);
    // The first two arguments are top and left, in that order, while getViewport gives left first.
    // The 200 by 100 size matches the camera's, and the area spans x 10 to 210 and y 55 to 155.
    renderer->setViewport(55, 10, 200, 100);
    uint32_t viewport[4];
    renderer->getViewport(viewport);
    EXPECT_EQ(viewport[0], 10u);
    EXPECT_EQ(viewport[1], 55u);

    const Vector3f points[] = {{0, 1, 0}, {1.5f, -2, 3}, {-4, 0.5f, -6}};
    for (const Vector3f& point : points) {
        Vector3f screen, back;
        renderer->project(&point, &screen, nullptr, nullptr, nullptr);
        EXPECT_GE(screen.x, 10.0f);
        EXPECT_LE(screen.x, 210.0f);
        renderer->unproject(&screen, &back);
        // The tolerance is wider because perspective depth crowds towards 1: the camera's target,
        // about 10.5 units away, already has a depth near 0.99, so rounding there grows on the way
        // back.
        ExpectNear(back, point, 2e-3f);
    }
    Vector3f centre;
    renderer->project(&points[0], &centre, nullptr, nullptr, nullptr);
    {
        SCOPED_TRACE("the target is in the viewport's middle");
        // The middle is 10 + 200 / 2 = 110 and 55 + 100 / 2 = 105. Passing the point's own z
        // leaves the depth out of the check.
        ExpectNear(centre, {110, 105, centre.z}, 1e-3f);
    }

    // The cursor over a point: z 0 and z 1 give the near and far ends of a ray through it.
    Vector3f screen, nearPoint, farPoint;
    renderer->project(&points[1], &screen, nullptr, nullptr, nullptr);
    const Vector3f nearScreen = {screen.x, screen.y, 0}, farScreen = {screen.x, screen.y, 1};
    renderer->unproject(&nearScreen, &nearPoint);
    renderer->unproject(&farScreen, &farPoint);
    const Vector3f eye = camera.getPosition();
    const Vector3f ray = kel::Vector3Normalize(kel::Vector3Subtract(farPoint, nearPoint));
    const Vector3f toPoint = kel::Vector3Normalize(kel::Vector3Subtract(points[1], eye));
    // Two unit vectors have a dot product of 1 only when they point the same way, so the ray runs
    // along the line from the eye through the point.
    EXPECT_NEAR(kel::Vector3Dot(ray, toPoint), 1.0f, 1e-5f);
    const Vector3f forward = kel::Vector3Normalize(kel::Vector3Subtract(camera.getTarget(), eye));
    // Distances are measured along the viewing direction, since the near and far planes are flat:
    // away from the centre, the straight distance from the eye is longer. The far end gets a
    // tolerance of 1 because a tiny depth error there means a large distance.
    EXPECT_NEAR(kel::Vector3Dot(kel::Vector3Subtract(nearPoint, eye), forward), 0.1f, 1e-3f);
    EXPECT_NEAR(kel::Vector3Dot(kel::Vector3Subtract(farPoint, eye), forward), 500.0f, 1.0f);

    // Given matrices replace the device's; a point with w = 0 lands on the viewport's centre at MinZ.
    const Matrix4f world = Translation(3, 4, 5), view = Identity();
    Matrix4f flat = Identity();
    // The fourth column is now all zeros, so w is 0 for every point, and project must not divide
    // by it.
    flat.m[15] = 0.0f;
    const Vector3f origin = {0, 0, 0};
    Vector3f out;
    renderer->project(&origin, &out, &world, &view, &flat);
    ExpectNear(out, {110, 105, 0});
    const Matrix4f projection = Identity();
    renderer->project(&origin, &out, &world, &view, &projection);
    // The world moves the origin to (3, 4, 5) and w is 1. One unit spans half the viewport, 100
    // across and 50 down, with y flipped, giving (410, -95, 5): results outside the viewport and
    // the depth range are not clamped.
    ExpectNear(out, {110 + 3 * 100, 105 - 4 * 50, 5});
}
