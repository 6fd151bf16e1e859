// Built-in control benchmarks: a screen of 300 captioned buttons and a 100-item grid list scrolled every frame, each beside its floor.
#include "BenchRenderer.h"
#include "graphics/GeometryQueue.h"
#include "gui/Button.h"
#include "gui/DirectXWidget.h"
#include "gui/Font.h"
#include "gui/List.h"
#include "gui/Panel.h"
#include "gui/Window.h"
#include "core/Utils.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kColumns = 20, kRows = 15; // 300 buttons of 64 x 48 over 1280 x 720
constexpr float kButtonW = 64.0f, kButtonH = 48.0f;

// A set VDR_GAME_DIR makes the benchmark use the font from that store; otherwise the system's copy
// of the same face is used. The path is not checked here.
std::string FacePath()
{
    const char* game = std::getenv("VDR_GAME_DIR");
    return game ? std::string(game) + "/store/fonts/DejaVuSans.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}

// Set-up shared by the four benchmarks. Each one calls open first and gives up when it fails, then
// fills in its own controls, runs its loop and calls close. The controls hold plain pointers to
// the font and the skin element, so these must stay alive as long as anything that draws with
// them.
struct ScreenBench {
    std::unique_ptr<bench::BenchRenderer> renderer;
    std::unique_ptr<kel::GUI::Glyphs> glyphs;
    std::unique_ptr<kel::GUI::Font> font;
    std::unique_ptr<kel::GUI::SkinElement> element;
    std::unique_ptr<kel::GUI::Window> top;
    std::vector<kel::Rect> rects;

    bool open(benchmark::State& state)
    {
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        if (!bench::OpenBenchRenderer(engine, renderer, "BuiltinControlsBench", 1280)) {
            state.SkipWithError("no renderer");
            return false;
        }
        // The helper makes a square back buffer, here 1280 x 1280, and stores that size in the
        // manager. The height is cut to 720 afterwards to match the window and the 2D pass below.
        engine.width = 1280;
        engine.height = 720;
        kel::LocaleManager::instance().currentLanguageName = "English";
        std::unique_ptr<kel::ResourceData> face(kel::ResourceData::OpenFile(FacePath().c_str()));
        glyphs = std::make_unique<kel::GUI::Glyphs>(face.get(), 16);
        font = std::make_unique<kel::GUI::Font>(glyphs.get(), "DejaVuSans");
        font->SetSize(16);
        element = std::make_unique<kel::GUI::SkinElement>();
        // Every state gets the same full record, so a control finds borders, texture cuts and a
        // font whichever state it is in.
        for (kel::GUI::SkinState& s : element->states) {
            s.present = true;
            for (int& b : s.borders)
                b = 4;
            // The 4 x 4 grid points of a nine-slice, stored row by row: the outer slices take a
            // sixteenth of the texture on each side and the centre takes the rest. For r = 1, c =
            // 2 the entry is uv[6] = (0.9375, 0.0625).
            const float cuts[4] = {0.0f, 0.0625f, 0.9375f, 1.0f};
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    s.uv[4 * r + c][0] = cuts[c];
                    s.uv[4 * r + c][1] = cuts[r];
                }
            s.font = font.get();
        }
        top = std::make_unique<kel::GUI::Window>("screen", nullptr);
        top->set_positioning(kel::GUI::POSITION_ABSOLUTE);
        top->SetRect(0, 0, 1280, 720);
        top->SetVisible(true);
        // Started once, outside the timed loops, so its cost is in no result and every iteration
        // draws in the same 2D pass.
        renderer->begin2D(1280, 720, -1.0f, 1.0f);
        return true;
    }
    // Fills the screen row by row and records each rectangle in the same order, so rects[i]
    // belongs to the button captioned B followed by i. For r = 2, c = 3 that is B43 at (192, 96)
    // to (256, 144). Call it once per open, because it appends to rects.
    void addButtons()
    {
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                auto* button = new kel::GUI::Button("button", top.get());
                button->set_positioning(kel::GUI::POSITION_ABSOLUTE);
                const float l = c * kButtonW, t = r * kButtonH;
                button->SetRect(l, t, l + kButtonW, t + kButtonH);
                button->SetElementsSkin(element.get());
                button->SetCaption(u"B%d", r * kColumns + c);
                button->SetPadding(0.1f, 0.1f, 0.1f, 0.1f);
                top->AddChild(button);
                rects.push_back({l, t, l + kButtonW, t + kButtonH});
            }
        top->UpdateBounds();
    }
    // Tears down users before what they use: the controls, then the skin element, the font that
    // element points to, the glyphs under the font, and the renderer last.
    void close()
    {
        top.reset();
        element.reset();
        font.reset();
        glyphs.reset();
        bench::CloseBenchRenderer(kel::DeviceManager::instance(), renderer);
    }
};

// A skinned body drawn through its widget and nothing else: the floor's control.
class Body : public kel::GUI::SkinnedControl {
public:
    // The control has no parent and joins no window, so it is drawn only when a benchmark calls
    // its widget directly. The widget is created before the rectangle and skin are set.
    Body(kel::GUI::SkinElement* element, const kel::Rect& r)
        : SkinnedControl(kel::GUI::CONTROL_PANEL, "body", nullptr, false), widget(kel::GUI::CreateRenderWidget(this))
    {
        positioning = kel::GUI::POSITION_ABSOLUTE;
        SetRect(r.left, r.top, r.right, r.bottom);
        SetElementsSkin(element);
    }
    std::unique_ptr<kel::GUI::Widget> widget;
};

// Floor: the same 300 nine-slices through their widgets and the same 300 texts through the font, with no control in between.
void BM_Queue300NineSlicesAndTexts(benchmark::State& state)
{
    ScreenBench b;
    if (!b.open(state))
        return;
    // Called here for the rectangles it records; the buttons themselves are never drawn in this
    // benchmark.
    b.addButtons();
    std::vector<std::unique_ptr<Body>> bodies;
    std::vector<std::u16string> texts;
    for (size_t i = 0; i < b.rects.size(); ++i) {
        bodies.push_back(std::make_unique<Body>(b.element.get(), b.rects[i]));
        // Texts are built before the loop so that formatting and conversion are not timed.
        texts.push_back(u"B" + kel::StringToWString(std::to_string(i)));
    }
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    for (auto _ : state) {
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->widget->Draw();
            const kel::Rect& r = b.rects[i];
            // The caption area left by a padding of 0.1 on each side of a 64 x 48 button. The near
            // sides take a tenth of the full size, 6.4 and 4.8; the far sides take a tenth of what
            // remains, 5.76 of 57.6 and 4.32 of 43.2. Change these with SetPadding in addButtons.
            const kel::Rect inner{r.left + 6.4f, r.top + 4.8f, r.right - 5.76f, r.bottom - 4.32f};
            b.font->DrawTextBlock(inner.left, inner.top, texts[i].c_str(), 1, -1, 1, inner);
        }
        // Only the queueing is measured. The flush still has to run each time, or the queue would
        // grow from one iteration to the next.
        state.PauseTiming();
        queue.flush();
        state.ResumeTiming();
    }
    b.close();
}
BENCHMARK(BM_Queue300NineSlicesAndTexts)->Unit(benchmark::kMicrosecond);

// A screen of 300 captioned buttons: the window's pass with each button's body, padded caption and font alpha.
void BM_Draw300CaptionedButtons(benchmark::State& state)
{
    ScreenBench b;
    if (!b.open(state))
        return;
    b.addButtons();
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    for (auto _ : state) {
        b.top->Draw();
        state.PauseTiming();
        // One body and one caption per button make 600 entries. A lower or higher count marks the
        // run as failed instead of reporting a time for different work. The test relies on the
        // flush having emptied the queue in the previous iteration.
        if (queue.queued() != 2 * kColumns * kRows)
            state.SkipWithError("not every body and caption was queued");
        queue.flush();
        state.ResumeTiming();
    }
    b.close();
}
BENCHMARK(BM_Draw300CaptionedButtons)->Unit(benchmark::kMicrosecond);

constexpr int kItems = 100;
const kel::Rect kListRect{100, 60, 1100, 660}; // 1000 x 600: ten cells a row, rows of 120 pixels

// Floor: the grid's 100 bodies at their scrolled places, positions computed in the loop, clipped and flushed as the list does.
void BM_Draw100ClippedBodiesScrolled(benchmark::State& state)
{
    ScreenBench b;
    if (!b.open(state))
        return;
    std::vector<std::unique_ptr<Body>> bodies;
    // The rectangle only gives the size of a cell; the loop moves each body before drawing it.
    for (int i = 0; i < kItems; ++i)
        bodies.push_back(std::make_unique<Body>(b.element.get(), kel::Rect{0, 0, 100, 120}));
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    int frame = 0;
    for (auto _ : state) {
        // Runs through 21 positions in steps of 30 pixels: frame 3 gives 90, frame 20 gives 600
        // and frame 21 is back at 0. Ten rows of 120 are 1200 pixels high in a view of 600, so 600
        // is the end of the scroll range.
        const float offset = static_cast<float>(frame++ % 21) * 0.05f * 600.0f;
        // Queued geometry is drawn under the render state in force at the flush. This flush keeps
        // earlier entries out of the clip, and the one after the loop must come before the scissor
        // test is switched off. Both are timed here.
        queue.flush();
        b.renderer->setScissor(kListRect.left, kListRect.top, kListRect.right, kListRect.bottom);
        b.renderer->setRenderState(kel::RS_SCISSOR_TEST, 1);
        for (int i = 0; i < kItems; ++i) {
            const float l = kListRect.left + (i % 10) * 100.0f, t = kListRect.top + (i / 10) * 120.0f - offset;
            // Skips rows wholly outside the view, while a row that just touches an edge is still
            // drawn. At offset 0 row 5 starts at 660, equal to the bottom, and is kept; row 6
            // starts at 780 and is skipped, leaving 60 of the 100 bodies.
            if (t + 120.0f < kListRect.top || t > kListRect.bottom)
                continue;
            bodies[static_cast<size_t>(i)]->SetRect(l, t, l + 100.0f, t + 120.0f);
            bodies[static_cast<size_t>(i)]->widget->Draw();
        }
        queue.flush();
        b.renderer->setRenderState(kel::RS_SCISSOR_TEST, 0);
    }
    b.close();
}
BENCHMARK(BM_Draw100ClippedBodiesScrolled)->Unit(benchmark::kMicrosecond);

// A 100-item grid list scrolled by a wheel step every frame: layout, visibility, scroll bar and clipping.
void BM_Draw100ItemGridListScrolledEveryFrame(benchmark::State& state)
{
    ScreenBench b;
    if (!b.open(state))
        return;
    // The list names the top window as its parent but is not added to it; the loop draws the list
    // directly.
    kel::GUI::List list("list", b.top.get());
    list.set_positioning(kel::GUI::POSITION_ABSOLUTE);
    list.SetRect(kListRect.left, kListRect.top, kListRect.right, kListRect.bottom);
    list.layout = kel::GUI::List::LAYOUT_GRID;
    // Item sizes are fractions of the list: 0.1 of 1000 and 0.2 of 600 give the 100 x 120 cells
    // the floor uses.
    list.itemWidth = 0.1f;
    list.itemHeight = 0.2f;
    for (int i = 0; i < kItems; ++i) {
        auto* item = new kel::GUI::Panel("item", list.items);
        item->SetRect(0, 0, 0.1f, 0.2f);
        item->SetElementsSkin(b.element.get());
        item->SetVisible(true);
        list.items->AddChild(item);
    }
    list.scrollBar->slider.Skin(b.element.get());
    int frame = 0;
    for (auto _ : state) {
        // Frames 0, 21, 42 and so on jump back to the top and the 20 between them take one wheel
        // step each, the same cycle length as the floor's.
        if (frame++ % 21 == 0)
            list.scrollBar->position = 0.0f;
        else
            list.OnWheelDown(0, 0);
        list.Draw();
    }
    b.close();
}
BENCHMARK(BM_Draw100ItemGridListScrolledEveryFrame)->Unit(benchmark::kMicrosecond);

} // namespace
