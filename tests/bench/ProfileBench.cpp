// Profile save and load with 90 level records, each beside a plain write or read of the same bytes.
#include "core/DeviceManager.h"
#include "core/Utils.h"
#include "profile/ProfileManager.h"
#include "win32/display.h"
#include "win32/files.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Times ProfileManager's save and reload on a profile made in a temporary folder, and beside each
// a bare stdio write or read of the same file. Each benchmark builds its own ProfileBenchFolder,
// which changes process-wide state (the current folder and the fake display modes) and resets it
// when destroyed, so two of them must not be alive at once. The baselines get the file's path
// through resolved(), which starts from the path of the manager's current profile.
const std::string kKey = "00112233445566778899aabbccddeeff";

// A folder with a 90-level levels file and one profile that knows every level.
struct ProfileBenchFolder {
    ProfileBenchFolder()
    {
        // The process id in the name keeps two runs at the same time out of each other's folder.
        root = (std::filesystem::temp_directory_path() / ("vdr_profile_bench_" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root + "/store");
        std::ofstream levels(root + "/store/levels.xml");
        for (int i = 1; i <= 90; ++i) {
            levels << "<level lid=\"" << i << "\" name=\"level_" << i << "\" localizedName=\"$title_level_" << i
                   << "\" script=\"level_" << i << "\" giver=\"mayor\" scene=\"scene_village\" time=\"3.25\">";
            // Level 1 requires nothing and each later level requires the one before it, so the
            // records form a single chain: level 3 names level 2.
            if (i > 1)
                levels << "<require><level lid=\"" << i - 1 << "\"/></require>";
            levels << "</level>\n";
        }
        // The stream would otherwise stay open until the constructor ends; closing it here puts
        // all records on disk before the manager is made.
        levels.close();
        previous = kel::GetCurrentFolder();
        kel::ChangeFolder(root.c_str());
        platform::SetFakeDisplayModes({{1920, 1080}}, 1920, 1080);
        manager = std::make_unique<vdr::ProfileManager>(root, kKey);
        manager->createProfile(u"Bench");
        path = manager->current->path;
    }
    ~ProfileBenchFolder()
    {
        manager->folder.clear();
        manager.reset();
        platform::SetFakeDisplayModes({}, 0, 0);
        // Leaves the temporary folder before it is deleted.
        kel::ChangeFolder(previous.c_str());
        // With an error code, a failed removal is ignored instead of throwing out of the
        // destructor, which would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string resolved() const
    {
        std::string out;
        platform::ResolvePath(path, out);
        return out;
    }

    std::string root, previous, path;
    std::unique_ptr<vdr::ProfileManager> manager;
};

void BM_ProfileSave90Levels(benchmark::State& state)
{
    ProfileBenchFolder folder;
    for (auto _ : state)
        benchmark::DoNotOptimize(folder.manager->save());
}

// Baseline: the same file's bytes written in place, without a temporary, flush or rename.
void BM_ProfileSaveBaselinePlainWrite(benchmark::State& state)
{
    ProfileBenchFolder folder;
    std::string file = folder.resolved();
    std::ifstream in(file, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (auto _ : state) {
        FILE* out = std::fopen(file.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_ProfileLoad90Levels(benchmark::State& state)
{
    ProfileBenchFolder folder;
    for (auto _ : state)
        benchmark::DoNotOptimize(folder.manager->reload());
}

// Baseline: the file's bytes read whole, without checks, deciphering or parsing.
void BM_ProfileLoadBaselinePlainRead(benchmark::State& state)
{
    ProfileBenchFolder folder;
    std::string file = folder.resolved();
    // One fread takes at most 65,536 bytes, so the buffer must be at least as large as the file
    // for the read to be whole.
    std::vector<char> bytes(1 << 16);
    for (auto _ : state) {
        FILE* in = std::fopen(file.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(bytes.data(), 1, bytes.size(), in));
        std::fclose(in);
    }
}

} // namespace

BENCHMARK(BM_ProfileSave90Levels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileSaveBaselinePlainWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileLoad90Levels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ProfileLoadBaselinePlainRead)->Unit(benchmark::kMicrosecond);
