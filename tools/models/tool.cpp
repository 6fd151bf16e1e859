// The model tool's command line: which files to make from a description, and writing them safely.
#include "tool.h"

#include "encode.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace mdl {

// Cuts the argument from the outside in: path, then clip, then version, and what remains is the
// kind. "mobva@3:walk=out/a.mobva" gives path "out/a.mobva", clip "walk", version 3 and kind
// "mobva". Throws Error on the first part that does not fit.
OutputRequest ParseRequest(const std::string& argument)
{
    OutputRequest r;
    // The first '=' ends the head, so the path may hold further '=' signs but a clip name can not.
    size_t equals = argument.find('=');
    if (equals == std::string::npos || equals + 1 == argument.size())
        throw Error("output '" + argument + "' is not KIND[@VERSION][:CLIP]=PATH");
    r.path = argument.substr(equals + 1);
    std::string head = argument.substr(0, equals);
    // The clip comes off before '@' is looked for, so an '@' inside a clip name stays part of that
    // name.
    size_t colon = head.find(':');
    if (colon != std::string::npos) {
        r.clip = head.substr(colon + 1);
        head.resize(colon);
    }
    size_t at = head.find('@');
    if (at != std::string::npos) {
        std::string version = head.substr(at + 1);
        head.resize(at);
        if (version != "0" && version != "1" && version != "3")
            throw Error("output '" + argument + "': per-vertex version must be 0, 1 or 3");
        r.version = version[0] - '0';
    }
    r.kind = head;
    bool model = r.kind == "mob" || r.kind == "mox";
    bool pervertexBinary = r.kind == "mobva" || r.kind == "vobva";
    bool animation = pervertexBinary || r.kind == "mobsa" || r.kind == "moxsa" || r.kind == "moxva";
    if (!model && !animation)
        throw Error("output '" + argument + "': unknown kind '" + r.kind + "'");
    // Equal in two cases, both wrong: an animation with no clip (true, true) and a model with one
    // (false, false).
    if (animation == r.clip.empty())
        throw Error("output '" + argument + "': " + (animation ? "an animation needs :CLIP" : "a model takes no clip"));
    if (r.version >= 0 && !pervertexBinary)
        throw Error("output '" + argument + "': only mobva and vobva take a version");
    // -1 means no version was given, so an explicit 0 is kept. The defaults are 1 for mobva and 3
    // for vobva.
    if (pervertexBinary && r.version < 0)
        r.version = r.kind == "mobva" ? 1 : 3;
    return r;
}

// Relies on ParseRequest having checked the request: a kind that matches none of the tests falls
// through to the last line and is encoded as vobva.
std::string Produce(const Description& d, const Model& model, const OutputRequest& r)
{
    if (r.kind == "mob")
        return EncodeMob(model);
    if (r.kind == "mox")
        return EncodeMox(model);
    if (r.kind == "mobsa" || r.kind == "moxsa") {
        if (d.joints.empty())
            throw Error(d.source + ": a skeletal animation needs joints");
        SkeletalAnimation a = SampleClip(d, r.clip);
        return r.kind == "mobsa" ? EncodeMobsa(a) : EncodeMoxsa(a);
    }
    VertexAnimation a = BakeClip(d, model, r.clip);
    if (r.kind == "moxva")
        return EncodeMoxva(a);
    return EncodePervertex(a, r.version, r.kind == "mobva" ? BlockKind::Binary : BlockKind::Compact);
}

void WriteFileAtomic(const std::string& path, const std::string& bytes)
{
    namespace fs = std::filesystem;
    fs::path target(path);
    std::error_code ec;
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    if (ec)
        throw Error("cannot create folder for '" + path + "': " + ec.message());
    // The temporary file lies in the target's folder, so the rename stays within one file system.
    // The process id keeps two runs writing the same target from sharing it.
    std::string temp = path + ".tmp" + std::to_string(getpid());
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file)
        throw Error("cannot write '" + temp + "': " + std::strerror(errno));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Each call stands before "&& ok" so that it runs even after an earlier failure; otherwise a
    // failed write would leave the file open.
    ok = std::fflush(file) == 0 && ok;
    ok = fsync(fileno(file)) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // Taken before remove, which may change errno.
        std::string reason = std::strerror(errno);
        std::remove(temp.c_str());
        throw Error("cannot write '" + path + "': " + reason);
    }
}

// Returns 2 for a wrong call, 1 when an Error stopped the work and 0 on success. The description
// is parsed and its model built once, then shared by all outputs.
int RunTool(int argc, const char* const* argv, std::ostream& err)
{
    if (argc < 3) {
        err << "usage: model_tool DESCRIPTION KIND[@VERSION][:CLIP]=PATH...\n"
               "kinds: mob mox mobsa moxsa mobva vobva moxva (see tools/models/DESCRIPTION.md)\n";
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            throw Error(std::string("cannot read description '") + argv[1] + "'");
        std::ostringstream text;
        text << in.rdbuf();
        Description d = ParseDescription(text.str(), argv[1]);
        Model model = BuildModel(d);
        // Holds the finished bytes until the loop has been through every argument, so an error in
        // the last one comes before the first write.
        std::vector<std::pair<std::string, std::string>> files;
        for (int i = 2; i < argc; ++i) {
            OutputRequest r = ParseRequest(argv[i]);
            files.emplace_back(r.path, Produce(d, model, r));
        }
        for (const auto& file : files)
            WriteFileAtomic(file.first, file.second);
    } catch (const Error& e) {
        err << "model_tool: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace mdl
