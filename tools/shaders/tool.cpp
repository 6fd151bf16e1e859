// Building a shader pair from its two sources and writing its three files.
#include "tool.h"

#include "shader_file.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace shd {

namespace {

const char kHlsl[] = ".hlsl";

Source Read(const std::string& path, Stage stage)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw Error(path + ": cannot open");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw Error(path + ": cannot read");
    return ParseSource(path, text, stage);
}

std::string BaseName(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

Pair BuildPair(const std::string& vertexPath, const std::string& pixelPath)
{
    const Source vertex = Read(vertexPath, Stage::Vertex);
    const Source pixel = Read(pixelPath, Stage::Pixel);

    // The engine reads the pixel file first and keeps the first record of a key, so a vertex constant
    // sharing a name (or only its hash) with a pixel one could never be set.
    for (const Constant& v : vertex.constants) {
        for (const Constant& p : pixel.constants) {
            if (v.name == p.name)
                throw Error(At(vertexPath, v.line, "constant '" + v.name + "' is also declared in " + pixelPath +
                                                       ":" + std::to_string(p.line) +
                                                       "; the engine would set only the pixel one"));
            if (MurmurHash3(v.name, kConstantHashSeed) == MurmurHash3(p.name, kConstantHashSeed))
                throw Error(At(vertexPath, v.line, "constant '" + v.name + "' has the same key as '" + p.name +
                                                       "' of " + pixelPath));
        }
    }
    for (const Source* s : {&vertex, &pixel})
        for (size_t i = 0; i < s->constants.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (MurmurHash3(s->constants[i].name, kConstantHashSeed) ==
                    MurmurHash3(s->constants[j].name, kConstantHashSeed))
                    throw Error(At(s->path, s->constants[i].line,
                                   "constant '" + s->constants[i].name + "' has the same key as '" +
                                       s->constants[j].name + "'"));

    // Both are assembled before either is reported, so one run shows the errors of both files.
    std::string errors;
    Pair pair;
    try {
        pair.vertex = Assemble(vertex);
    } catch (const Error& e) {
        errors = e.what();
    }
    try {
        pair.pixel = Assemble(pixel);
    } catch (const Error& e) {
        errors += (errors.empty() ? "" : "\n") + std::string(e.what());
    }
    if (!errors.empty())
        throw Error(errors);
    return pair;
}

int RunTool(int argc, const char* const* argv, std::ostream& err)
{
    if (argc != 4) {
        err << "usage: shader_tool VERTEX_SOURCE PIXEL_SOURCE OUTPUT.hlsl\n"
               "  writes OUTPUT.vsb, OUTPUT.psb and OUTPUT.hlsl (see tools/shaders/FORMAT.md)\n";
        return 2;
    }
    const std::string vertexPath = argv[1], pixelPath = argv[2], output = argv[3];
    try {
        // The engine cuts the name at its first ".hlsl": it must be the end, or the files would not be found.
        const size_t at = output.find(kHlsl);
        if (at == std::string::npos || at + sizeof kHlsl - 1 != output.size())
            throw Error(output + ": the output name must end in \".hlsl\" and contain it only there");
        const std::string stem = output.substr(0, at);

        const Pair pair = BuildPair(vertexPath, pixelPath);
        const std::string vsb = EncodeShaderFile(pair.vertex);
        const std::string psb = EncodeShaderFile(pair.pixel);
        const std::string name = BaseName(stem);
        const std::string hlsl = "// " + name + ": a precompiled shader pair, " + name + ".vsb and " + name +
                                 ".psb beside this file,\n// assembled by shader_tool from " + BaseName(vertexPath) +
                                 " and " + BaseName(pixelPath) + ". Only this file's name is read.\n";
        WriteFileAtomic(stem + ".vsb", vsb);
        WriteFileAtomic(stem + ".psb", psb);
        WriteFileAtomic(output, hlsl);
    } catch (const Error& e) {
        std::istringstream lines(e.what());
        for (std::string line; std::getline(lines, line);)
            err << "shader_tool: " << line << "\n";
        return 1;
    }
    return 0;
}

} // namespace shd
