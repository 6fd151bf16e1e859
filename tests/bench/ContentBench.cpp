// Cost of content lookups on a store of 5,000 files: exact hit, language-folder hit, prefix search.
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

// Builds the store once, in a scratch folder that becomes the working folder.
void PrepareStore()
{
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    std::filesystem::path root = std::filesystem::temp_directory_path() / "vdr-bench-store";
    std::filesystem::remove_all(root);
    for (int folder = 0; folder < 10; ++folder) {
        std::filesystem::path dir = root / "store" / ("folder" + std::to_string(folder));
        std::filesystem::create_directories(dir);
        for (int i = 0; i < 495; ++i)
            std::ofstream(dir / ("file" + std::to_string(i) + ".png")) << "x";
    }
    std::filesystem::path lang = root / "store" / "english" / "folder3";
    std::filesystem::create_directories(lang);
    for (int i = 0; i < 50; ++i)
        std::ofstream(lang / ("file" + std::to_string(i) + ".png")) << "x";
    kel::ChangeFolder(root.string().c_str());
    kel::LocaleManager::instance().currentLanguageName = "english";
}

void Find(benchmark::State& state, const char* name)
{
    PrepareStore();
    kel::ContentManager& cm = kel::ContentManager::instance();
    for (auto _ : state) {
        std::unique_ptr<kel::ResourceData> stream(cm.FindResource(name));
        benchmark::DoNotOptimize(stream->IsOpen());
    }
}

void BM_FindResourceExact(benchmark::State& state) { Find(state, "store/folder7/file250.png"); }
void BM_FindResourceLanguageFolder(benchmark::State& state) { Find(state, "store/folder3/file20."); }
void BM_FindResourcePrefix(benchmark::State& state) { Find(state, "store/folder9/file494"); }

BENCHMARK(BM_FindResourceExact);
BENCHMARK(BM_FindResourceLanguageFolder);
BENCHMARK(BM_FindResourcePrefix);

} // namespace
