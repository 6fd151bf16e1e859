// Control-tree benchmarks: 1,000 skinned controls in nested windows over 1280x720, drawn per frame and hit by one pointer move, each beside its floor.
#include "BenchRenderer.h"
#include "graphics/GeometryQueue.h"
#include "gui/DirectXWidget.h"
#include "gui/Window.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using kel::GUI::Window;

constexpr int kColumns = 10, kRows = 10, kPerRow = 10; // 10 x 10 row windows of 10 controls
constexpr float kScreenW = 1280.0f, kScreenH = 720.0f;

// Builds the skin shared by all the controls; the caller owns the result. Only the normal and
// hover states are filled in.
kel::GUI::SkinElement* MakeElement()
{
    auto* element = new kel::GUI::SkinElement;
    kel::GUI::SkinState& s = element->states[kel::GUI::STATE_NORMAL];
    s.present = true;
    for (int& b : s.borders)
        b = 4;
    // Texture cuts for the sixteen grid points, row by row. For r = 2, c = 1 the entry is uv[9] =
    // (0.0625, 0.9375).
    const float cuts[4] = {0.0f, 0.0625f, 0.9375f, 1.0f};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            s.uv[4 * r + c][0] = cuts[c];
            s.uv[4 * r + c][1] = cuts[r];
        }
    // Copied after the normal state is complete, so a control entered by the pointer has the same
    // borders and cuts to draw with. Later changes to the normal state must be made before this
    // line.
    element->states[kel::GUI::STATE_HOVER] = s;
    return element;
}

// The leaf of the tree: its Draw hands straight over to the widget, so a frame measures the
// windows' work plus one nine-slice per control.
class Body : public kel::GUI::SkinnedControl {
public:
    Body(kel::GUI::ParentControl* parent, kel::GUI::SkinElement* element)
        : SkinnedControl(kel::GUI::CONTROL_BUTTON, "body", parent, false), widget(kel::GUI::CreateRenderWidget(this))
    {
        positioning = kel::GUI::POSITION_ABSOLUTE;
        SetElementsSkin(element);
    }
    void Draw() override
    {
        // A control without a state record queues nothing, which the count in the drawing
        // benchmark would then report.
        if (widget && stateRecord)
            widget->Draw();
    }
    std::unique_ptr<kel::GUI::Widget> widget;
};

// The parent is only passed to the constructor; the caller must still add the window with
// AddChild, or own it as the top window does. The rectangle is in screen coordinates at every
// level, not relative to the parent.
Window* MakeWindow(kel::GUI::ParentControl* parent, float l, float t, float r, float b)
{
    Window* w = new Window("window", parent);
    w->set_positioning(kel::GUI::POSITION_ABSOLUTE);
    w->SetRect(l, t, r, b);
    w->SetVisible(true);
    return w;
}

// Builds the same tree for all four benchmarks, so that floors and full passes work on identical
// rectangles. Call open, stop if it fails, and call close at the end.
struct TreeBench {
    std::unique_ptr<bench::BenchRenderer> renderer;
    std::unique_ptr<kel::GUI::SkinElement> element;
    std::unique_ptr<Window> top;
    std::vector<kel::Rect> rects; // the controls' rectangles, for the floors

    bool open(benchmark::State& state)
    {
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        if (!bench::OpenBenchRenderer(engine, renderer, "ControlTreeBench", 1280)) {
            state.SkipWithError("no renderer");
            return false;
        }
        engine.width = 1280;
        engine.height = 720;
        element.reset(MakeElement());
        top.reset(MakeWindow(nullptr, 0, 0, kScreenW, kScreenH));
        // A column is 128 wide, a row 72 high and a control 12.8 wide.
        const float cw = kScreenW / kColumns, rh = kScreenH / kRows, bw = cw / kPerRow;
        for (int c = 0; c < kColumns; ++c) {
            Window* column = MakeWindow(top.get(), c * cw, 0, (c + 1) * cw, kScreenH);
            top->AddChild(column);
            for (int r = 0; r < kRows; ++r) {
                Window* row = MakeWindow(column, c * cw, r * rh, (c + 1) * cw, (r + 1) * rh);
                column->AddChild(row);
                for (int k = 0; k < kPerRow; ++k) {
                    Body* body = new Body(row, element.get());
                    // Controls are numbered by column, then row, then place in the row. For c = 2,
                    // r = 3, k = 4 the rectangle runs from (307.2, 216) to (320, 288) and lands at
                    // rects[234].
                    const float l = c * cw + k * bw, t = r * rh;
                    body->SetRect(l, t, l + bw, t + rh);
                    row->AddChild(body);
                    rects.push_back({l, t, l + bw, t + rh});
                }
                // Bounds are updated from the inside out, each window once after its last child is
                // added: the row, then its column, then the top window.
                row->UpdateBounds();
            }
            column->UpdateBounds();
        }
        top->UpdateBounds();
        renderer->begin2D(1280, 720, -1.0f, 1.0f);
        return true;
    }
    // The tree goes first because its controls point to the element, and the renderer goes last
    // because the widgets were made for it.
    void close()
    {
        top.reset();
        element.reset();
        bench::CloseBenchRenderer(kel::DeviceManager::instance(), renderer);
    }
};

// Floor: 1,000 chunks of the same nine-slices prepared once, with the widgets' material, queued as they queue theirs.
void BM_Queue1000PreparedNineSlices(benchmark::State& state)
{
    TreeBench b;
    if (!b.open(state))
        return;
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    std::vector<std::vector<kel::GUI::DirectXWidget::Vertex>> prepared;
    for (const kel::Rect& r : b.rects) {
        // The four-pixel borders of the skin, applied by hand. The first control, 12.8 wide, gets
        // X = 0, 4, 8.8, 12.8.
        const float X[4] = {r.left, r.left + 4, r.right - 4, r.right}, Y[4] = {r.top, r.top + 4, r.bottom - 4, r.bottom};
        std::vector<kel::GUI::DirectXWidget::Vertex> v;
        for (int row = 0; row < 4; ++row)
            for (int c = 0; c < 4; ++c)
                v.push_back({X[c], Y[row], 0.0f, c / 3.0f, row / 3.0f});
        prepared.push_back(v);
    }
    // Nine cells of two triangles, 54 indices in all, shared by every chunk. Cell 0 gives 0, 1, 4
    // and 5, 4, 1: both triangles turn the same way and share the edge from 1 to 4. The count is
    // repeated as a literal in setIndexData and must follow any change here.
    std::vector<uint16_t> indices;
    for (int row = 0; row < 3; ++row)
        for (int c = 0; c < 3; ++c) {
            const uint16_t i = static_cast<uint16_t>(4 * row + c);
            for (uint16_t k : {i, uint16_t(i + 1), uint16_t(i + 4), uint16_t(i + 5), uint16_t(i + 4), uint16_t(i + 1)})
                indices.push_back(k);
        }
    for (auto _ : state) {
        for (const auto& v : prepared) {
            kel::DirectXGeometryChunk* chunk = queue.createChunk();
            chunk->setIndexData(reinterpret_cast<const uint8_t*>(indices.data()), false, 54, false);
            // The numbers must agree with the data prepared above: 16 vertices of five floats, 20
            // bytes each.
            chunk->setVertexData(reinterpret_cast<const uint8_t*>(v.data()), 0x102, 20, 16, true);
            // A reference into the chunk, so the settings apply to this chunk alone. They are
            // written again for each one, before draw, and are part of the measured cost.
            kel::MOMaterial& m = chunk->embeddedMaterial;
            m.state[kel::MS_ALPHA_BLEND] = 1;
            m.state[kel::MS_DEPTH_TEST] = 0;
            m.state[kel::MS_DEPTH_WRITE] = 0;
            m.state[kel::MS_LIGHTING] = 0;
            m.state[kel::MS_LIT_MATERIAL_COLOURS] = 1;
            m.state[kel::MS_MATERIAL_COLOUR] = 0xFFFFFFFFu;
            chunk->draw(2);
        }
        // As in the full pass, drawing the queue is left out of the time, but it must happen so
        // that the next iteration starts with an empty queue.
        state.PauseTiming();
        queue.flush();
        state.ResumeTiming();
    }
    b.close();
}
BENCHMARK(BM_Queue1000PreparedNineSlices)->Unit(benchmark::kMicrosecond);

// The frame's GUI pass: bounds, z sort, update and the widgets' nine-slices through three window levels.
void BM_UpdateAndDraw1000ControlsInNestedWindows(benchmark::State& state)
{
    TreeBench b;
    if (!b.open(state))
        return;
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    for (auto _ : state) {
        b.top->Draw();
        state.PauseTiming();
        // Exactly one entry per control is expected; the windows have no skin set and must add
        // none. A mismatch turns the result into an error.
        if (queue.queued() != 1000)
            state.SkipWithError("not every control was queued");
        queue.flush();
        state.ResumeTiming();
    }
    b.close();
}
BENCHMARK(BM_UpdateAndDraw1000ControlsInNestedWindows)->Unit(benchmark::kMicrosecond);

// Floor: finding the control under the pointer in a flat list of the same 1,000 rectangles.
void BM_FlatHitTestOver1000Rectangles(benchmark::State& state)
{
    TreeBench b;
    if (!b.open(state))
        return;
    int flip = 0;
    for (auto _ : state) {
        // Both points lie in the bottom row of windows. The right one is in the last control,
        // number 999; the left one is in number 90.
        const float x = (flip++ & 1) ? 5.0f : 1275.0f, y = 715.0f;
        int hit = -1;
        // Searches from the back, so where two rectangles share an edge the later one wins. The
        // right point is found at the first test and the left one after 910, so the time is an
        // average of a best case and a long search.
        for (int i = static_cast<int>(b.rects.size()) - 1; i >= 0; --i) {
            const kel::Rect& r = b.rects[static_cast<size_t>(i)];
            if (r.left <= x && x <= r.right && r.top <= y && y <= r.bottom) {
                hit = i;
                break;
            }
        }
        benchmark::DoNotOptimize(hit);
    }
    b.close();
}
BENCHMARK(BM_FlatHitTestOver1000Rectangles);

// One pointer move routed from the top window to a leaf, alternating between opposite corners so that
// every move leaves one control and enters another.
void BM_PointerMoveThrough1000ControlsInNestedWindows(benchmark::State& state)
{
    TreeBench b;
    if (!b.open(state))
        return;
    int flip = 0;
    for (auto _ : state) {
        const int x = (flip++ & 1) ? 5 : 1275;
        // Uses the same two points as the flat search, so the two results can be compared. Nothing
        // is drawn in this loop; the tree keeps the bounds that open worked out.
        b.top->OnPointer(kel::GUI::POINTER_MOVE, x, 715, 0);
        benchmark::DoNotOptimize(b.top->hoveredControl);
    }
    b.close();
}
BENCHMARK(BM_PointerMoveThrough1000ControlsInNestedWindows);

} // namespace
