// stage_models: bakes the cutscenes' stage models from their timed tag descriptions (STAGES.md) into
// store/cut_scenes/<folder>/stage_<k>.mob and .mobva, each with the single clip "process".
#include "encode.h"
#include "generator_support.h"
#include "stage.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// True for one or more characters from a-z, 0-9 and '_', so "act_2" passes while "Act2" and
// "act-2" fail. The name becomes part of the output path in MakeAll.
bool LowerWord(const std::string& s)
{
    if (s.empty())
        return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// MakeAll takes no arguments, so main sets this before it calls gen::Run. Left empty, it names no
// directory and MakeAll adds no outputs.
std::string contentFolder;

void MakeAll()
{
    std::error_code ec;
    if (!fs::is_directory(contentFolder, ec))
        return; // no stages yet
    std::vector<fs::path> files;
    // Looks exactly one level down: a .txt lying directly in the content folder, or deeper than
    // its subfolders, is not picked up.
    for (const auto& folder : fs::directory_iterator(contentFolder))
        if (folder.is_directory())
            for (const auto& file : fs::directory_iterator(folder.path()))
                if (file.path().extension() == ".txt")
                    files.push_back(file.path());
    // Directory iteration has no fixed order; sorting gives the same order of outputs, and the
    // same first error, on each run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const std::string folder = file.parent_path().filename().string();
        const std::string name = file.stem().string();
        const std::string source = file.string();
        if (!LowerWord(folder))
            throw mdl::Error(source + ": folder names are lower-case words");
        // The size test comes first so that name[6] exists. With kMaxStages 5 the upper bound is
        // '6', so stage_1 to stage_5 pass and stage_0, stage_6 and stage_10 fail.
        const bool stageName = name.size() == 7 && name.compare(0, 6, "stage_") == 0 && name[6] >= '1' &&
                               name[6] < char('1' + mdl::kMaxStages);
        if (!stageName)
            throw mdl::Error(source + ": a stage file is named stage_1.txt .. stage_" +
                             std::to_string(mdl::kMaxStages) + ".txt");
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        if (!in)
            throw mdl::Error(source + ": cannot read");
        const mdl::Stage stage = mdl::ParseStage(text.str(), source);
        mdl::VertexAnimation clip;
        // ParseStage puts the source and line in its own errors; BakeStage is not given the
        // source, so its errors get it here.
        try {
            clip = mdl::BakeStage(stage);
        } catch (const mdl::Error& e) {
            throw mdl::Error(source + ": " + e.what());
        }
        const std::string base = gen::storeFolder + "/cut_scenes/" + folder + "/" + name;
        gen::outputs.push_back({base + ".mob", mdl::EncodeMob(mdl::StageModel(stage))});
        gen::outputs.push_back({base + ".mobva", mdl::EncodePervertex(clip, 1, mdl::BlockKind::Binary)});
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3)
        contentFolder = argv[2];
    return gen::Run(argc, argv, "stage_models", "STORE_FOLDER CONTENT_FOLDER [STAMP]", 1, MakeAll);
}
