// Procedural shapes (box, sphere, cylinder or cone) with their skin weights, appended to a mesh.
#include "shapes.h"

#include <cmath>

namespace mdl {

namespace {

// Builds a shape's points and triangles in double precision around its own origin, then turns,
// moves, skins and appends them to a mesh that may already hold geometry. Each shape has its own
// generator that pushes into the same pair of lists, with face indices counted from the start of
// those lists. The generators need not get the winding right, because AppendShape compares each
// triangle with its point normals and flips it where they disagree. ShapeVertexCount works out the
// number of points without building them, so its formulas have to change together with the
// generators.
constexpr double kPi = 3.14159265358979323846;

struct Point {
    double p[3];
    double n[3];
    double u, v;
};

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalize(double* n)
{
    double length = std::sqrt(Dot(n, n));
    // A zero vector stays zero instead of becoming NaN.
    if (length > 0)
        for (int i = 0; i < 3; ++i)
            n[i] /= length;
}

// Shape-local (u, v, along-axis) to model axes, a cyclic permutation so handedness is kept.
void Place(int axis, const double* local, double* out)
{
    // With axis 2 the local order is unchanged; with axis 1 local x lands on z and local y on x.
    int a = axis, u = (axis + 1) % 3, v = (axis + 2) % 3;
    out[u] = local[0];
    out[v] = local[1];
    out[a] = local[2];
}

void BoxPoints(const ShapeSpec& s, std::vector<Point>& points, std::vector<Face>& faces)
{
    const double half[3] = {s.size.x / 2.0, s.size.y / 2.0, s.size.z / 2.0};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2) {
            // Each of the six sides gets four points of its own, since a shared corner could not
            // carry three flat normals and separate texture coordinates.
            uint32_t base = static_cast<uint32_t>(points.size());
            int u = (axis + 1) % 3, v = (axis + 2) % 3;
            static const double corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
            for (const auto& corner : corners) {
                Point p{};
                p.p[axis] = sign * half[axis];
                p.p[u] = corner[0] * half[u];
                p.p[v] = corner[1] * half[v];
                p.n[axis] = sign;
                p.u = (corner[0] + 1) / 2;
                p.v = (1 - corner[1]) / 2;
                points.push_back(p);
            }
            // This order faces along +axis, so it is inward for the sign -1 side until AppendShape
            // swaps it.
            faces.push_back({base, base + 1, base + 2});
            faces.push_back({base, base + 2, base + 3});
        }
}

void SpherePoints(const ShapeSpec& s, std::vector<Point>& points, std::vector<Face>& faces)
{
    // The size gives the radii here, while a box takes it as full edge lengths. No radius may be
    // zero, because the normal divides by it.
    const double r[3] = {s.size.x, s.size.y, s.size.z};
    uint32_t base = static_cast<uint32_t>(points.size());
    for (int ring = 0; ring <= s.rings; ++ring) {
        double theta = kPi * ring / s.rings;
        // The last column repeats the first one's positions with u = 1 instead of 0, so the
        // texture does not run backwards across the seam.
        for (int seg = 0; seg <= s.segments; ++seg) {
            double phi = 2 * kPi * seg / s.segments;
            double unit[3] = {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
            Point p{};
            for (int i = 0; i < 3; ++i) {
                p.p[i] = r[i] * unit[i];
                // For radii 2, 1, 1 and unit (0.707, 0.707, 0) this gives (0.354, 0.707, 0), about
                // (0.447, 0.894, 0) once normalised: it leans towards the shorter radius.
                p.n[i] = unit[i] / r[i]; // the ellipsoid's normal
            }
            Normalize(p.n);
            p.u = double(seg) / s.segments;
            p.v = double(ring) / s.rings;
            points.push_back(p);
        }
    }
    uint32_t row = static_cast<uint32_t>(s.segments + 1);
    for (uint32_t ring = 0; ring < static_cast<uint32_t>(s.rings); ++ring)
        for (uint32_t seg = 0; seg < static_cast<uint32_t>(s.segments); ++seg) {
            // The corners a and d lie on this ring, b and c on the next. With 8 segments a row is
            // 9 points, so ring 1, segment 1 gives a = 10, b = 19, c = 20, d = 11.
            uint32_t a = base + ring * row + seg, b = a + row, c = b + 1, d = a + 1;
            faces.push_back({a, b, c});
            faces.push_back({a, c, d});
        }
}

void CylinderPoints(const ShapeSpec& s, std::vector<Point>& points, std::vector<Face>& faces)
{
    // The radius belongs to the end at -h and the top radius to the end at +h; a top of 0 makes a
    // cone.
    const double h = s.height / 2.0, r0 = s.radius, r1 = s.top;
    // Takes a point in local terms with the axis last, places it on the model axes and returns its
    // index, which the caps need for their centre.
    auto add = [&](double x, double y, double z, double nx, double ny, double nz, double u, double v) {
        double lp[3] = {x, y, z}, ln[3] = {nx, ny, nz};
        Point p{};
        Place(s.axis, lp, p.p);
        Place(s.axis, ln, p.n);
        Normalize(p.n);
        p.u = u;
        p.v = v;
        points.push_back(p);
        return static_cast<uint32_t>(points.size() - 1);
    };
    uint32_t side = static_cast<uint32_t>(points.size());
    for (int seg = 0; seg <= s.segments; ++seg) {
        double phi = 2 * kPi * seg / s.segments, c = std::cos(phi), sn = std::sin(phi);
        // The slanted side's normal for a cone: radial times height plus the axis times the radius drop.
        double nx = c * s.height, ny = sn * s.height, nz = r0 - r1;
        // Points go in as pairs, lower then upper, so index a + 2 is the lower point of the next
        // segment. With height 4 and radii 3 and 0 the normal is 4 outwards and 3 along the axis,
        // or 0.8 and 0.6.
        add(r0 * c, r0 * sn, -h, nx, ny, nz, double(seg) / s.segments, 1);
        add(r1 * c, r1 * sn, h, nx, ny, nz, double(seg) / s.segments, 0);
    }
    for (uint32_t seg = 0; seg < static_cast<uint32_t>(s.segments); ++seg) {
        uint32_t a = side + 2 * seg;
        faces.push_back({a, a + 2, a + 3});
        faces.push_back({a, a + 3, a + 1});
    }
    for (int end = 0; end < 2; ++end) {
        double radius = end ? r1 : r0, z = end ? h : -h, nz = end ? 1 : -1;
        // An end without a radius has no cap. ShapeVertexCount applies the same two conditions.
        if (radius <= 0 || s.open)
            continue;
        // The cap does not reuse the side's rim, because its normals point straight along the
        // axis. The rim's first point is repeated at its end, which lets the fan close without
        // wrapping its index.
        uint32_t centre = add(0, 0, z, 0, 0, nz, 0.5, 0.5);
        for (int seg = 0; seg <= s.segments; ++seg) {
            double phi = 2 * kPi * seg / s.segments, c = std::cos(phi), sn = std::sin(phi);
            add(radius * c, radius * sn, z, 0, 0, nz, 0.5 + c / 2, 0.5 - sn / 2);
        }
        for (uint32_t seg = 0; seg < static_cast<uint32_t>(s.segments); ++seg)
            faces.push_back({centre, centre + 1 + seg, centre + 2 + seg});
    }
}

// Turns v by the shape's angles: about x (+y towards +z), then y (+z towards +x), then z (+x towards +y).
void Turn(const Vec3& degrees, double* v)
{
    const double angles[3] = {degrees.x * kPi / 180, degrees.y * kPi / 180, degrees.z * kPi / 180};
    for (int axis = 0; axis < 3; ++axis) {
        if (angles[axis] == 0)
            continue;
        // Taking the two axes cyclically gives the stated directions: for y, a is z and b is x. A
        // turn of 90 about z takes (1, 0, 0) to (0, 1, 0).
        const int a = (axis + 1) % 3, b = (axis + 2) % 3;
        const double c = std::cos(angles[axis]), s = std::sin(angles[axis]);
        // Both old values are kept, as the second line would otherwise read the already turned
        // v[a].
        const double va = v[a], vb = v[b];
        v[a] = va * c - vb * s;
        v[b] = va * s + vb * c;
    }
}

// Gives the joints and weights at a position, scaled so that positive weights add up to 1: weights
// 3 and 1 become 0.75 and 0.25. If all are zero the result is empty and nothing is divided.
std::vector<std::pair<int, float>> SkinAt(const SkinSpec& skin, const Vec3& pos)
{
    std::vector<std::pair<int, float>> raw;
    if (skin.blend) {
        float c = skin.axis == 0 ? pos.x : skin.axis == 1 ? pos.y : pos.z;
        // The position is in model space, after turn and move, so from and to are model
        // coordinates too, and they must differ. From 0 to 10, a coordinate of 2.5 gives jointA
        // 0.75 and jointB 0.25; outside the range the clamp leaves one joint with the full weight.
        float t = (c - skin.from) / (skin.to - skin.from);
        t = t < 0 ? 0 : t > 1 ? 1 : t;
        raw = {{skin.jointA, 1 - t}, {skin.jointB, t}};
    } else {
        raw = skin.weights;
    }
    float sum = 0;
    for (const auto& w : raw)
        sum += w.second;
    std::vector<std::pair<int, float>> out;
    for (const auto& w : raw)
        if (w.second > 0)
            out.emplace_back(w.first, w.second / sum);
    return out;
}

} // namespace

size_t ShapeVertexCount(const ShapeSpec& s)
{
    size_t segments = static_cast<size_t>(s.segments);
    switch (s.kind) {
    case ShapeSpec::Box:
        return 24;
    case ShapeSpec::Sphere:
        return static_cast<size_t>(s.rings + 1) * (segments + 1);
    case ShapeSpec::Cylinder:
        // The comparisons add up as 0 or 1 per capped end. A closed cone with 8 segments has 18
        // side points and 10 for its one cap, 28 in all.
        return 2 * (segments + 1) + (s.open ? 0 : (segments + 2) * ((s.radius > 0) + (s.top > 0)));
    }
    return 0;
}

// Joint numbers in the skin index the pivots directly, so each one with a positive weight must
// have a pivot.
void AppendShape(const ShapeSpec& s, const std::vector<Vec3>& pivots, Geometry& out)
{
    std::vector<Point> points;
    std::vector<Face> faces;
    if (s.kind == ShapeSpec::Box)
        BoxPoints(s, points, faces);
    else if (s.kind == ShapeSpec::Sphere)
        SpherePoints(s, points, faces);
    else
        CylinderPoints(s, points, faces);
    // The turn comes before the centre is added, so the shape turns about its own origin. Normals
    // turn with the points and keep their length.
    if (s.turn.x != 0 || s.turn.y != 0 || s.turn.z != 0)
        for (Point& p : points) {
            Turn(s.turn, p.p);
            Turn(s.turn, p.n);
        }

    // Taken before any vertex is added, this shifts the shape's own indices past those already in
    // the mesh.
    uint32_t base = static_cast<uint32_t>(out.vertices.size());
    for (const Point& p : points) {
        Vertex v;
        v.pos = {float(p.p[0] + s.center.x), float(p.p[1] + s.center.y), float(p.p[2] + s.center.z)};
        v.normal = {float(p.n[0]), float(p.n[1]), float(p.n[2])};
        // The area holds the u and v of one corner, then of the opposite one; the shape's 0 to 1
        // range is stretched between them.
        v.u = float(s.area[0] + p.u * (s.area[2] - s.area[0]));
        v.v = float(s.area[1] + p.v * (s.area[3] - s.area[1]));
        // A vertex's weights form one unbroken run from here, so nothing else may be added to the
        // weights until its loop ends.
        v.firstWeight = static_cast<uint32_t>(out.weights.size());
        for (const auto& w : SkinAt(s.skin, v.pos)) {
            const Vec3& pivot = pivots[w.first];
            out.weights.push_back({w.first, w.second, {v.pos.x - pivot.x, v.pos.y - pivot.y, v.pos.z - pivot.z}});
            ++v.weightCount;
        }
        out.vertices.push_back(v);
    }
    for (const Face& f : faces) {
        const Point &a = points[f.a], &b = points[f.b], &c = points[f.c];
        double e1[3], e2[3], n[3], avg[3];
        for (int i = 0; i < 3; ++i) {
            e1[i] = b.p[i] - a.p[i];
            e2[i] = c.p[i] - a.p[i];
            avg[i] = a.n[i] + b.n[i] + c.n[i];
        }
        n[0] = e1[1] * e2[2] - e1[2] * e2[1];
        n[1] = e1[2] * e2[0] - e1[0] * e2[2];
        n[2] = e1[0] * e2[1] - e1[1] * e2[0];
        double area2 = Dot(n, n);
        // The squared cross product is measured against the squared edge lengths, so the limit is
        // a sine of 1e-9 whatever the shape's size. An exact zero test would miss the last ring,
        // where sin(kPi) is not quite 0.
        if (area2 <= 1e-18 * (Dot(e1, e1) * Dot(e2, e2)) || area2 == 0)
            continue; // the collapsed triangles at a sphere's poles
        Face face{base + f.a, base + f.b, base + f.c};
        // Swapping two corners reverses the winding, so the face normal ends up on the same side
        // as the summed point normals.
        if (Dot(n, avg) < 0)
            std::swap(face.b, face.c);
        out.faces.push_back(face);
    }
}

} // namespace mdl
