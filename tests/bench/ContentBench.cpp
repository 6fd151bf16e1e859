// Cost of content lookups on a store of 5,000 files: exact hit, language-folder hit, prefix search;
// the cold cases list every folder afresh, as each lookup did before listings were kept.
#include "core/Utils.h"
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::filesystem::path>& StoreFolders()
{
    static std::vector<std::filesystem::path> folders;
    return folders;
}

// Gives every store folder a new modification time an hour back (the store was installed long
// ago), distinct per call, so that any listing kept of them is out of date.
void AgeStoreFolders()
{
    static auto stamp = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    stamp += std::chrono::microseconds(1);
    for (const std::filesystem::path& folder : StoreFolders())
        std::filesystem::last_write_time(folder, stamp);
}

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
        StoreFolders().push_back(dir);
    }
    std::filesystem::path lang = root / "store" / "english" / "folder3";
    std::filesystem::create_directories(lang);
    for (int i = 0; i < 50; ++i)
        std::ofstream(lang / ("file" + std::to_string(i) + ".png")) << "x";
    StoreFolders().push_back(lang.parent_path());
    StoreFolders().push_back(lang);
    AgeStoreFolders();
    kel::ChangeFolder(root.string().c_str());
    kel::LocaleManager::instance().currentLanguageName = "english";
}

void Find(benchmark::State& state, const char* name, bool cold = false)
{
    PrepareStore();
    kel::ContentManager& cm = kel::ContentManager::instance();
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            AgeStoreFolders();
            state.ResumeTiming();
        }
        std::unique_ptr<kel::ResourceData> stream(cm.FindResource(name));
        benchmark::DoNotOptimize(stream->IsOpen());
    }
}

void BM_FindResourceExact(benchmark::State& state) { Find(state, "store/folder7/file250.png"); }
void BM_FindResourceLanguageFolder(benchmark::State& state) { Find(state, "store/folder3/file20."); }
void BM_FindResourcePrefix(benchmark::State& state) { Find(state, "store/folder9/file494"); }
void BM_FindResourceLanguageFolderCold(benchmark::State& state) { Find(state, "store/folder3/file20.", true); }
void BM_FindResourcePrefixCold(benchmark::State& state) { Find(state, "store/folder9/file494", true); }

BENCHMARK(BM_FindResourceExact);
BENCHMARK(BM_FindResourceLanguageFolder);
BENCHMARK(BM_FindResourcePrefix);
BENCHMARK(BM_FindResourceLanguageFolderCold);
BENCHMARK(BM_FindResourcePrefixCold);

} // namespace
