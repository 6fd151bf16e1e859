// The Direct3D widget: nine-slice vertices and texture coordinates by fill mode, its chunks, and reference images.
#include "ControlTestSupport.h"
#include "graphics/Texture.h"

#include <cmath>

namespace {

using gui_test::Body;
using gui_test::GuiFixture;
using kel::GUI::DirectXWidget;
using kel::GUI::SkinElement;
using kel::GUI::SkinState;
using kel::GUI::Widget;
using kel::GUI::Window;

kel::Matrix4f Identity()
{
    kel::Matrix4f m{};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

class WidgetTest : public GuiFixture {
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        kel::ContentManager::instance().PushResourceGroup("widget-test");
        startDrawing(256, 288);
        ASSERT_TRUE(gui_test::LoadFixtureSkin(skins));
    }
    void TearDown() override
    {
        kel::ContentManager::instance().PopResourceGroup();
        GuiFixture::TearDown();
    }
    SkinElement* element(const char* name) { return gui_test::FixtureElement(skins, name); }

    // A shown control of the element at an absolute rectangle.
    std::unique_ptr<Body> make(const char* name, float l, float t, float w, float h)
    {
        auto body = std::make_unique<Body>("body", nullptr, element(name));
        body->SetRect(l, t, l + w, t + h);
        body->Show();
        return body;
    }

    static void ExpectColumnsAndRows(const DirectXWidget& dx, std::vector<float> columns, std::vector<float> rows)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) {
                EXPECT_FLOAT_EQ(dx.vertices[4 * r + c].x, columns[c]) << r << "," << c;
                EXPECT_FLOAT_EQ(dx.vertices[4 * r + c].y, rows[r]) << r << "," << c;
            }
    }
    static void ExpectRowU(const DirectXWidget& dx, int row, std::vector<float> u)
    {
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(dx.vertices[4 * row + c].u, u[c]) << row << "," << c;
    }

    kel::GUI::SkinContainer skins;
};

TEST_F(WidgetTest, NineSliceVerticesAndStoredCoordinates)
{
    auto body = make("border10", 0, 0, 100, 40);
    DirectXWidget& dx = *body->dx();
    dx.BuildGeometry(nullptr);
    ExpectColumnsAndRows(dx, {0, 10, 90, 100}, {0, 10, 30, 40});
    const SkinState& s = *body->stateRecord;
    for (int k = 0; k < 16; ++k) {
        EXPECT_EQ(dx.vertices[k].u, s.uv[k][0]);
        EXPECT_EQ(dx.vertices[k].v, s.uv[k][1]);
        EXPECT_EQ(dx.vertices[k].z, 0.0f);
    }
    EXPECT_FLOAT_EQ(s.uv[1][0], 10.0f / 64.0f);

    // Vertical: the borders turn, the grid is mirrored about its anti-diagonal, and a band too short for
    // both borders closes its middle.
    body->SetRect(0, 0, 100, 15);
    body->set_orientation(1);
    body->set_z(0.25f);
    dx.BuildGeometry(nullptr);
    ExpectColumnsAndRows(dx, {0, 10, 90, 100}, {0, 5, 5, 15});
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(dx.vertices[4 * r + c].u, s.uv[4 * (3 - c) + (3 - r)][0]);
            EXPECT_EQ(dx.vertices[4 * r + c].v, s.uv[4 * (3 - c) + (3 - r)][1]);
            EXPECT_EQ(dx.vertices[4 * r + c].z, 0.25f);
        }

    // Insets shrink an absolute rectangle; right and bottom are measured from the inset left and top.
    body->set_orientation(0);
    body->SetRect(0, 0, 200, 100);
    for (int& inset : dx.insets)
        inset = 15;
    dx.BuildGeometry(nullptr);
    EXPECT_EQ(dx.vertices[0].x, 15.0f);
    EXPECT_EQ(dx.vertices[0].y, 15.0f);
    EXPECT_EQ(dx.vertices[15].x, 200.0f);
    EXPECT_EQ(dx.vertices[15].y, 100.0f);

    // Percent positioning inside the parent's rectangle, insets applied the same way.
    kel::GUI::Container parent(nullptr);
    body->SetParent(&parent);
    body->set_positioning(kel::GUI::POSITION_PERCENTS);
    body->SetRect(0.5f, 0.5f, 0.75f, 0.75f);
    dx.BuildGeometry(nullptr);
    EXPECT_FLOAT_EQ(dx.vertices[0].x, 512.0f + 15.0f);
    EXPECT_FLOAT_EQ(dx.vertices[15].x, 512.0f + 15.0f + 256.0f - 15.0f);
    EXPECT_FLOAT_EQ(dx.vertices[15].y, 384.0f + 15.0f + 192.0f - 15.0f);
}

TEST_F(WidgetTest, TiledAndGaugeCoordinates)
{
    auto tile = make("tile", 0, 0, 128, 32);
    DirectXWidget& t = *tile->dx();
    t.fillMode = Widget::FILL_TILED;
    t.BuildGeometry(nullptr);
    ExpectRowU(t, 0, {0, 0, 2, 2});
    EXPECT_FLOAT_EQ(t.vertices[15].v, 0.5f);
    // An atlas of no size gives zero coordinates, never an infinite one.
    SkinState copy = *tile->stateRecord;
    kel::Texture* atlas = copy.atlas;
    ASSERT_NE(atlas, nullptr);
    const uint32_t width = atlas->width;
    atlas->width = 0;
    t.BuildGeometry(nullptr);
    ExpectRowU(t, 3, {0, 0, 0, 0});
    atlas->width = width;

    // Gauge, horizontal: p = (0, 1/8, 7/8, 1), du 1, a = b = 1/8; columns from the left take the bands the
    // vertical gauge gives its rows from the bottom, so the narrowed fill shows its own picture.
    auto gauge = make("gauge", 0, 0, 50, 20);
    DirectXWidget& g = *gauge->dx();
    g.fillMode = Widget::FILL_GAUGE;
    gauge->set_maxWidth(100.0f);
    const float p1 = 0.125f, p2 = 0.875f;
    struct Across {
        float width;
        float columns[4];
        float x[4];
    } across[] = {
        {50.0f, {0, p1, p2, 1}, {0, 8, 42, 50}},                // the fill's whole picture over half
        {100.0f, {0, p1, p2, 1}, {0, 8, 92, 100}},             // full
        {5.0f, {0, 0.05f, 0.05f, 0.05f}, {0, 0, 0, 5}},        // inside the first border: lerp(0.4, p0, p1)
        {0.0f, {0, 0, 0, 0}, {0, 0, 0, 0}},                    // empty: the border columns meet, nothing shows
    };
    for (const Across& c : across) {
        gauge->set_width(c.width);
        g.BuildGeometry(nullptr);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col) {
                EXPECT_NEAR(g.vertices[4 * r + col].u, c.columns[col], 1e-6) << c.width << " column " << col;
                EXPECT_FLOAT_EQ(g.vertices[4 * r + col].x, c.x[col]) << c.width << " column " << col;
            }
    }
    EXPECT_FLOAT_EQ(g.vertices[4].v, 0.125f);

    // A gauge cut from the middle of a shared atlas samples only its own cell, whatever the fill.
    auto cell = make("gauge-cell", 0, 0, 50, 20);
    DirectXWidget& gc = *cell->dx();
    gc.fillMode = Widget::FILL_GAUGE;
    cell->set_maxWidth(100.0f);
    for (float width : {10.0f, 25.0f, 50.0f, 100.0f}) {
        cell->set_width(width);
        gc.BuildGeometry(nullptr);
        for (const auto& v : gc.vertices) {
            EXPECT_GE(v.u, 0.5f) << width;
            EXPECT_LE(v.u, 1.0f) << width;
        }
        // Inside the first border the end column stops part-way into it: lerp(0.8, p0, p1).
        EXPECT_FLOAT_EQ(gc.vertices[3].u, width > 10.0f ? 1.0f : 0.55f) << width;
    }
    gauge->set_width(50.0f);
    gauge->maxWidth = 0;
    g.BuildGeometry(nullptr);
    ExpectRowU(g, 0, {0, 0, 0, 0});

    // Gauge, vertical: the three bands by the height's share of the maximum.
    gauge->set_orientation(1);
    gauge->set_maxHeight(100.0f);
    struct Case {
        float height;
        float rows[4];
    } cases[] = {
        {5.0f, {0.05f, 0.05f, 0.05f, 0.0f}},       // inside the first border: lerp(0.4, p0, p1)
        {50.0f, {1.0f, p2, p1, 0.0f}},             // the middle: row 0 lerps by the clamped border share
        {100.0f, {1.0f, p2, p1, 0.0f}},            // full
    };
    for (const Case& c : cases) {
        gauge->set_height(c.height);
        g.BuildGeometry(nullptr);
        for (int r = 0; r < 4; ++r)
            for (int col = 0; col < 4; ++col)
                EXPECT_NEAR(g.vertices[4 * r + col].u, c.rows[r], 1e-6) << c.height << " row " << r;
    }
    gauge->set_height(4.0f);
    g.BuildGeometry(nullptr);
    // Row 1 and 2 meet at the bottom border's top: (4 - 8) < (0 + 8).
    EXPECT_FLOAT_EQ(g.vertices[4].y, g.vertices[8].y);
    for (const auto& v : g.vertices)
        EXPECT_TRUE(std::isfinite(v.u) && std::isfinite(v.v) && std::isfinite(v.x) && std::isfinite(v.y));
}

TEST_F(WidgetTest, ChunksMaterialsProjectionAndNothingWithoutARecord)
{
    auto body = make("body", 10, 10, 40, 20);
    body->set_opacity(0.5f);
    body->Draw();
    ASSERT_EQ(queue().queued(), 1);
    kel::DirectXGeometryChunk* chunk = queue().chunk(0);
    EXPECT_EQ(chunk->embeddedMaterial.state[kel::MS_MATERIAL_COLOUR], 0x7FFFFFFFu);
    EXPECT_EQ(chunk->embeddedMaterial.state[kel::MS_ALPHA_BLEND], 1u);
    EXPECT_EQ(chunk->embeddedMaterial.state[kel::MS_TEXTURING], 1u);
    EXPECT_EQ(chunk->vertexCount, 16u);
    EXPECT_EQ(chunk->indexCount, 54u);
    EXPECT_EQ(chunk->fvf, 0x102u);
    EXPECT_EQ(chunk->vertexStride, 20u);
    EXPECT_EQ(body->stateRecord->atlas->addressMode, static_cast<uint32_t>(kel::TEXTURE_ADDRESS_CLAMP));
    body->set_opacity(1.0f);
    body->DrawFlat(0xFF102030);
    ASSERT_EQ(queue().queued(), 2);
    chunk = queue().chunk(1);
    EXPECT_EQ(chunk->embeddedMaterial.state[kel::MS_MATERIAL_COLOUR], 0xFF102030u);
    EXPECT_EQ(chunk->embeddedMaterial.state[kel::MS_ALPHA_BLEND], 0u);
    EXPECT_EQ(chunk->embeddedMaterial.state[kel::MS_TEXTURING], 0u);
    body->Draw();
    EXPECT_EQ(queue().chunk(2)->embeddedMaterial.state[kel::MS_MATERIAL_COLOUR], 0xFFFFFFFFu);
    queue().flush();

    Body bare("bare", nullptr);
    bare.SetRect(0, 0, 10, 10);
    bare.dx()->Draw();
    bare.dx()->DrawQueued(0xFFFFFFFF);
    EXPECT_EQ(queue().queued(), 0) << "no state record, nothing queued";

    // Mode 4: centred on the projected point through the control's matrices, then moved by the offset, z 0.
    body->set_positioning(kel::GUI::POSITION_PROJECTED);
    body->SetWorldMatrix(Identity());
    body->SetViewMatrix(Identity());
    body->SetProjectionMatrix(Identity());
    body->SetRect(0.5f, 0.5f, 40.5f, 20.5f);
    body->set_z(0.5f);
    body->offset[0] = 3;
    body->offset[1] = -4;
    body->dx()->BuildGeometry(nullptr);
    const DirectXWidget& dx = *body->dx();
    EXPECT_FLOAT_EQ(body->projectedPoint[0], 192.0f);
    EXPECT_FLOAT_EQ(body->projectedPoint[1], 72.0f);
    EXPECT_FLOAT_EQ(dx.vertices[0].x, 192.0f - 20.0f + 3.0f);
    EXPECT_FLOAT_EQ(dx.vertices[0].y, 72.0f - 10.0f - 4.0f);
    EXPECT_FLOAT_EQ(dx.vertices[15].x, 192.0f + 20.0f + 3.0f);
    EXPECT_FLOAT_EQ(dx.vertices[1].x, 192.0f - 20.0f + 4.0f + 3.0f);
    for (const auto& v : dx.vertices)
        EXPECT_EQ(v.z, 0.0f);
}

TEST_F(WidgetTest, ReferenceImageOfStatesAndSizes)
{
    const int states[] = {kel::GUI::STATE_NORMAL, kel::GUI::STATE_HOVER, kel::GUI::STATE_PRESSED,
                          kel::GUI::STATE_FOCUSED, kel::GUI::STATE_DISABLED};
    const float sizes[3][2] = {{32, 32}, {64, 24}, {120, 48}};
    std::vector<std::unique_ptr<Body>> bodies;
    for (int s = 0; s < 5; ++s) {
        float left = 8;
        for (const auto& size : sizes) {
            auto body = make("body", left, 8.0f + s * 56.0f, size[0], size[1]);
            if (states[s] == kel::GUI::STATE_DISABLED)
                body->SetEnabled(false);
            else
                body->SetState(states[s]);
            body->Draw();
            bodies.push_back(std::move(body));
            left += size[0] + 8;
        }
    }
    ExpectReference("widget_states_sizes", drawnImage());
}

TEST_F(WidgetTest, ReferenceImageOfFillsOrientationOpacityAndAProjectedControl)
{
    std::vector<std::unique_ptr<Body>> bodies;
    auto add = [&](const char* name, float l, float t, float w, float h) -> Body& {
        bodies.push_back(make(name, l, t, w, h));
        return *bodies.back();
    };
    // Gauges at 0, 25 and 100 % of a 200-pixel maximum, over their empty tracks.
    for (int i = 0; i < 3; ++i) {
        const float share[] = {0.0f, 0.25f, 1.0f};
        add("body", 8, 8.0f + i * 28.0f, 200, 20).SetEnabled(false);
        Body& g = add("gauge", 8, 8.0f + i * 28.0f, 200, 20);
        g.set_maxWidth(200.0f);
        g.set_width(200.0f * share[i]);
        g.dx()->fillMode = Widget::FILL_GAUGE;
    }
    add("border10", 216, 8, 32, 120).set_orientation(1);
    // The address mode belongs to the atlas, which every control here shares: the tile gets a flush of its own.
    auto tile = make("tile", 8, 96, 160, 48);
    tile->dx()->fillMode = Widget::FILL_TILED;
    // A stripe under a half-transparent control.
    add("body", 8, 160, 240, 40).SetEnabled(false);
    Body& faded = add("body", 24, 152, 96, 56);
    faded.set_opacity(0.5f);
    Body& projected = add("body", 0, 0, 48, 32);
    projected.set_positioning(kel::GUI::POSITION_PROJECTED);
    projected.SetWorldMatrix(Identity());
    projected.SetViewMatrix(Identity());
    projected.SetProjectionMatrix(Identity());
    projected.set_x(0.25f);
    projected.set_y(-0.6f);
    projected.offset[0] = 4;
    projected.SetState(kel::GUI::STATE_HOVER);
    for (auto& b : bodies)
        b->Draw();
    queue().flush();
    tile->Draw();
    EXPECT_EQ(tile->stateRecord->atlas->addressMode, static_cast<uint32_t>(kel::TEXTURE_ADDRESS_WRAP));
    ExpectReference("widget_fills_opacity_projected", drawnImage());
}

TEST_F(WidgetTest, ReferenceImageOfNestedWindows)
{
    Window outer("outer", nullptr);
    outer.set_positioning(kel::GUI::POSITION_ABSOLUTE);
    outer.SetRect(16, 16, 240, 272);
    outer.SetVisible(true);
    Body* title = new Body("title", &outer, element("body"));
    title->SetRect(24, 24, 232, 56);
    outer.AddChild(title);
    Window* inner = new Window("inner", &outer);
    inner->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    inner->SetRect(40, 80, 216, 248);
    inner->LoadProperty("limited", "true");
    inner->SetVisible(true);
    outer.AddChild(inner);
    Body* left = new Body("left", inner, element("border10"));
    left->set_positioning(kel::GUI::POSITION_PERCENTS);
    left->SetRect(0.0f, 0.0f, 0.5f, 1.0f);
    inner->AddChild(left);
    Body* right = new Body("right", inner, element("body"));
    right->SetRect(136, 100, 200, 140);
    right->SetState(kel::GUI::STATE_PRESSED);
    inner->AddChild(right);
    Window* hidden = new Window("hidden", inner);
    Body* never = new Body("never", hidden, element("body"));
    never->SetRect(0, 0, 256, 288);
    hidden->AddChild(never);
    inner->AddChild(hidden);
    right->BringToFront();
    outer.Draw();
    ExpectReference("widget_nested_windows", drawnImage());
}

} // namespace
