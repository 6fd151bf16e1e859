// Layout benchmarks: loading the fixture layout (parse, create, skin) beside parsing it alone, and drawing it through the menu manager beside its window's own pass.
#include "BenchRenderer.h"
#include "core/Utils.h"
#include "graphics/GeometryQueue.h"
#include "gui/ControlFactory.h"
#include "gui/MenuManager.h"
#include "gui/Window.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"
#include "ui/Combometer.h"
#include "ui/GoalsPanel.h"
#include "ui/Popup.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace {

// Without VDR_SOURCE_DIR the root is cut from this source's own path at the last "/tests/":
// "/src/tests/bench/LayoutBench.cpp" gives "/src".
std::string FixtureLayout()
{
    const char* source = std::getenv("VDR_SOURCE_DIR");
    std::string root = source && *source ? source : std::string(__FILE__).substr(0, std::string(__FILE__).rfind("/tests/"));
    return root + "/tests/kel/gui/layouts/every.ui";
}

// Shared setup for the four benchmarks. A successful open comes first, then stream as often as
// needed, and close last, after the caller has released its own windows.
struct LayoutBench {
    std::unique_ptr<bench::BenchRenderer> renderer;
    std::unique_ptr<kel::GUI::MenuManager> menus;
    std::string text;
    std::string previousFolder;

    bool open(benchmark::State& state)
    {
        kel::DeviceManager& engine = kel::DeviceManager::instance();
        if (!bench::OpenBenchRenderer(engine, renderer, "LayoutBench", 1280)) {
            state.SkipWithError("no renderer");
            return false;
        }
        engine.width = 1280;
        engine.height = 720;
        kel::LocaleManager::instance().currentLanguageName = "English";
        previousFolder = kel::GetCurrentFolder();
        const char* game = std::getenv("VDR_GAME_DIR");
        // The folder changes before the skin is set, because the skin's path is relative to the
        // game folder.
        kel::ChangeFolder(game ? game : ".");
        kel::GUI::ControlFactory& factory = kel::GUI::ControlFactory::instance();
        // These three control types are registered before a layout is loaded, so that the factory
        // can make them when a layout names them.
        factory.registerControl("VDRPopup", &vdr::Popup::Create);
        factory.registerControl("VDRGoals", &vdr::GoalsPanel::Create);
        factory.registerControl("VDRCombometer", &vdr::Combometer::Create);
        menus = std::make_unique<kel::GUI::MenuManager>(&engine, 1280, 720);
        menus->SetSkinFile("store/gui/vdr.moss");
        menus->onApplicationInit();
        // The layout is read once and copied into text, so the file object can go at the end of
        // open and no benchmark that uses stream measures disk access. Null data becomes an empty
        // text, which the check below refuses.
        std::unique_ptr<kel::ResourceData> file(kel::ResourceData::OpenFile(FixtureLayout().c_str()));
        const char* data = file->data();
        text = data ? data : "";
        if (!menus->skins() || text.empty()) {
            state.SkipWithError("no skin or no fixture layout");
            return false;
        }
        return true;
    }
    // Makes a fresh copy of the layout for each call. The block is handed to the ResourceData and
    // is not freed here. The parse and load benchmarks both pay for this copy inside their timed
    // loops, so it cancels out when they are compared.
    std::unique_ptr<kel::ResourceData> stream() const
    {
        char* block = static_cast<char*>(std::malloc(text.size() + 1));
        std::memcpy(block, text.data(), text.size());
        return std::make_unique<kel::ResourceData>("every.ui", block, static_cast<int>(text.size()), 0);
    }
    // The menus go first, while the renderer they were made with is still open.
    void close()
    {
        menus.reset();
        kel::ChangeFolder(previousFolder.c_str());
        bench::CloseBenchRenderer(kel::DeviceManager::instance(), renderer);
    }
};

// Floor: the XML parse of the same layout text, with no control made.
void BM_ParseFixtureLayoutOnly(benchmark::State& state)
{
    LayoutBench b;
    if (!b.open(state))
        return;
    for (auto _ : state) {
        auto stream = b.stream();
        TiXmlDocument document;
        document.Parse(stream->data());
        // Using the root keeps the compiler from dropping the parse as unused work.
        benchmark::DoNotOptimize(document.RootElement());
    }
    b.close();
}
BENCHMARK(BM_ParseFixtureLayoutOnly)->Unit(benchmark::kMicrosecond);

// The fixture layout loaded into a window: parse, every control created, skinned and placed.
void BM_LoadFixtureLayout(benchmark::State& state)
{
    LayoutBench b;
    if (!b.open(state))
        return;
    for (auto _ : state) {
        auto stream = b.stream();
        // The window is destroyed at the end of each iteration, before its stream, so the time
        // covers taking the controls down as well as making them.
        std::unique_ptr<kel::GUI::Window> window(b.menus->loadScheme(stream.get(), nullptr, b.menus.get()));
        if (!window)
            state.SkipWithError("layout refused");
    }
    b.close();
}
BENCHMARK(BM_LoadFixtureLayout)->Unit(benchmark::kMicrosecond);

// Floor: the loaded window's own update-and-draw pass in 2D, without the manager.
void BM_DrawFixtureWindowPass(benchmark::State& state)
{
    LayoutBench b;
    if (!b.open(state))
        return;
    auto stream = b.stream();
    // Loaded once, outside the loop, so only the pass itself is measured. The stream stays alive
    // as long as the window does.
    std::unique_ptr<kel::GUI::Window> window(b.menus->loadScheme(stream.get(), nullptr, b.menus.get()));
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    for (auto _ : state) {
        b.renderer->begin2D(1280, 720, -1.0f, 1.0f);
        window->UpdateAndDraw();
        b.renderer->end2D();
        // Geometry that the pass left in the queue is flushed with the timer stopped. This keeps
        // the flush out of the figure and stops the queue from growing from one iteration to the
        // next.
        state.PauseTiming();
        queue.flush();
        state.ResumeTiming();
    }
    // Released by hand because close destroys the menu manager and the renderer; left to the end
    // of the function, the window would outlive both.
    window.reset();
    b.close();
}
BENCHMARK(BM_DrawFixtureWindowPass)->Unit(benchmark::kMicrosecond);

// The fixture layout as the current menu, drawn per frame through the manager.
void BM_DrawFixtureLayoutThroughMenuManager(benchmark::State& state)
{
    LayoutBench b;
    if (!b.open(state))
        return;
    b.menus->loadMenu(FixtureLayout().c_str(), nullptr);
    // loadMenu takes the file's path, but the switch goes by the menu's name, here the file name
    // without its extension.
    b.menus->switchMenu("every");
    kel::GeometryQueue& queue = b.renderer->geometryQueue();
    for (auto _ : state) {
        // No begin2D or end2D is needed around this call, unlike in the window pass; the
        // difference between the two figures is what the manager adds.
        b.menus->draw();
        state.PauseTiming();
        queue.flush();
        state.ResumeTiming();
    }
    b.close();
}
BENCHMARK(BM_DrawFixtureLayoutThroughMenuManager)->Unit(benchmark::kMicrosecond);

} // namespace
