// The store generators' shared making, encoding and writing.
#include "generator_support.h"

#include "tool.h"

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <sstream>

namespace gen {

// Each Make and Add function appends here, and only Run empties the list to disk, in the order
// things were added. Nothing removes duplicates, so a path added twice is written twice and
// counted twice in the stamp.
std::vector<Output> outputs;
// Run sets this before it calls makeAll. The paths are put together when an output is added, not
// when it is written, so nothing may be added before that.
std::string storeFolder;

// The description is parsed and built once, and each request then draws on the same model, so a
// mesh and its clips come from identical data. Request paths are relative to the store's models
// folder.
void Make(const std::string& name, const std::string& text, const std::vector<std::string>& requests)
{
    const mdl::Description d = mdl::ParseDescription(text, name);
    const mdl::Model model = mdl::BuildModel(d);
    for (const std::string& request : requests) {
        mdl::OutputRequest r = mdl::ParseRequest(request);
        // Produce is handed the full path in r, so the prefix has to be in place before that call.
        r.path = storeFolder + "/models/" + r.path;
        outputs.push_back({r.path, mdl::Produce(d, model, r)});
    }
}

namespace {

// Encodes tightly packed rows, top row first, with 3 or 4 bytes a texel, and queues the PNG in
// outputs.
void AddImage(const std::string& folder, const std::string& name, int size, const std::string& pixels, bool alpha)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // libpng takes a bare pointer and reads size x size texels from it without knowing the
    // buffer's length, so a short string has to be stopped here, before the encoding.
    if (pixels.size() != static_cast<size_t>(size) * static_cast<size_t>(size) * (alpha ? 4u : 3u))
        throw mdl::Error("texture " + name + " has the wrong number of bytes");
    // The encoder runs twice: without a target buffer it only reports how many bytes it needs,
    // then it fills a string of that size. The zero row stride means rows follow each other
    // without padding.
    png_alloc_size_t bytesSize = 0;
    png_image_write_get_memory_size(png, bytesSize, 0, pixels.data(), 0, nullptr);
    std::string bytes(bytesSize, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &bytesSize, 0, pixels.data(), 0, nullptr))
        throw mdl::Error("cannot encode texture " + name);
    // The second call sets bytesSize to the bytes really written, so the string is cut to that and
    // no padding ends up in the file.
    bytes.resize(bytesSize);
    outputs.push_back({storeFolder + "/textures/" + folder + "/" + name + ".png", bytes});
}

} // namespace

void AddTexture(const std::string& folder, const std::string& name, int size, const std::string& rgb)
{
    AddImage(folder, name, size, rgb, false);
}

void AddTextureRgba(const std::string& folder, const std::string& name, int size, const std::string& rgba)
{
    AddImage(folder, name, size, rgba, true);
}

// The fraction is dropped, not rounded: 255 at 0.5 is 127.5 and gives 127, while 200 at 1.5 is 300
// and gives 255.
char ShadedChannel(int v, float s)
{
    const float scaled = v * s;
    const int value = scaled >= 255.0f ? 255 : scaled <= 0.0f ? 0 : static_cast<int>(scaled);
    return static_cast<char>(static_cast<unsigned char>(value));
}

void AddShadedTexture(const std::string& folder, const std::string& name, int size, Colour c,
                      const std::function<float(int x, int y)>& shade)
{
    std::string rgb;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // One shade value serves all three channels, so a texel gets lighter or darker in
            // step; a channel that reaches 255 stops there while the others go on rising, which
            // shifts the hue.
            const float s = shade(x, y);
            rgb += ShadedChannel(c.r, s);
            rgb += ShadedChannel(c.g, s);
            rgb += ShadedChannel(c.b, s);
        }
    AddTexture(folder, name, size, rgb);
}

namespace {

constexpr int kAtlasCell = 32, kAtlasSize = 2 * kAtlasCell;

// The offset that centres the pattern in its 32 texel cell: 16 starts at texel 8, 8 at texel 12.
// AddAtlasTexture and AtlasArea both use it, so what is painted and what is sampled stay aligned.
int PatternStart(int pattern)
{
    if (pattern != 8 && pattern != 16)
        throw mdl::Error("an atlas pattern is 8 or 16 texels across");
    return (kAtlasCell - pattern) / 2;
}

} // namespace

void AddAtlasTexture(const std::string& folder, const std::string& name, const std::vector<Colour>& cells,
                     const std::function<float(int x, int y)>& shade, int pattern)
{
    if (cells.empty() || cells.size() > 4)
        throw mdl::Error("atlas " + name + " takes 1 to 4 cells");
    const int start = PatternStart(pattern);
    std::string rgb;
    for (int y = 0; y < kAtlasSize; ++y)
        for (int x = 0; x < kAtlasSize; ++x) {
            // Cells count along the row first: texel (40, 10) lies in cell 1, texel (5, 40) in
            // cell 2. Cells beyond the given colours repeat the last one.
            const size_t cell = size_t(y / kAtlasCell * 2 + x / kAtlasCell);
            const Colour c = cell < cells.size() ? cells[cell] : cells.back();
            // Adding a whole cell keeps the remainder from going negative left of the pattern, and
            // does not shift it because 32 is a multiple of both 8 and 16. With pattern 16, texel
            // 8 gives 0 and texel 0 gives 24 % 16 = 8, the pattern's second half.
            const int px = (x % kAtlasCell - start + kAtlasCell) % pattern;
            const int py = (y % kAtlasCell - start + kAtlasCell) % pattern;
            const float s = shade(px, py);
            rgb += ShadedChannel(c.r, s);
            rgb += ShadedChannel(c.g, s);
            rgb += ShadedChannel(c.b, s);
        }
    AddTexture(folder, name, kAtlasSize, rgb);
}

// For cell 1 and pattern 16 the corner is (32 + 8) / 64 = 0.625 across and 8 / 64 = 0.125 down,
// with a side of 0.25, so the text is "area 0.625 0.125 0.875 0.375". The cell must be 0 to 3, and
// the pattern the same as the one the atlas was painted with.
std::string AtlasArea(int cell, int pattern)
{
    const float u0 = float((cell % 2) * kAtlasCell + PatternStart(pattern)) / kAtlasSize;
    const float v0 = float((cell / 2) * kAtlasCell + PatternStart(pattern)) / kAtlasSize;
    const float side = float(pattern) / kAtlasSize;
    return "area " + F(u0) + " " + F(v0) + " " + F(u0 + side) + " " + F(v0 + side);
}

// Works line by line: a mesh line sets the current cell, and the shapes after it take that cell
// until the next mesh line. Other lines pass through unchanged.
std::string OneMesh(const std::string& description, const std::string& material,
                    const std::function<int(const std::string& material)>& cellOf, int pattern)
{
    std::istringstream in(description);
    std::ostringstream out;
    bool first = true;
    int cell = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string keyword, name, option, file;
        words >> keyword >> name >> option >> file;
        if (keyword == "mesh") {
            cell = cellOf(option == "material" ? file : "");
            // Only the first mesh line is written, with the new material; dropping the later ones
            // is what makes their shapes fall under the first mesh.
            if (first)
                out << "mesh " << name << " material " << material << "\n";
            first = false;
            continue;
        }
        // The area goes before the skin, whichever form it takes.
        size_t skin = std::string::npos;
        // npos is the largest size_t, so the minimum picks the earliest option present and stays
        // npos when there is none.
        for (const char* option : {" joint ", " weights ", " blend "})
            skin = std::min(skin, line.find(option));
        if (keyword == "box" || keyword == "sphere" || keyword == "cylinder") {
            if (skin == std::string::npos)
                throw mdl::Error("a shape without its skin: " + line);
            line.insert(skin, " " + AtlasArea(cell, pattern));
        }
        out << line << "\n";
    }
    return out.str();
}

// The texture is named only by its path, so folder and name must match those given to AddTexture;
// nothing here compares them. The area goes into the leading comment alone.
void AddMaterial(const std::string& file, const std::string& area, const std::string& folder, const std::string& name,
                 bool skinned)
{
    outputs.push_back({storeFolder + "/models/materials/" + file + ".mom",
                       "<!-- " + area + ": " + name + ", a colour texture on the " + (skinned ? "skinned" : "plain") +
                           " mesh shader pair. -->\n"
                           "<material>\n"
                           "    <texture name=\"diffuse\" src=\"store/textures/" + folder + "/" + name +
                           ".png\" wrap=\"repeat\"/>\n"
                           "    <depth write=\"true\" test=\"true\"/>\n"
                           "    <program filename=\"store/shaders/" + (skinned ? "mesh_skinned" : "mesh") +
                           ".hlsl\"/>\n"
                           "    <uniform name=\"diffuse\" type=\"texture\" value=\"diffuse\"/>\n"
                           "</material>\n"});
}

void AddGroundMaterial(const std::string& file, const std::string& area, const std::string& folder,
                       const std::string& name)
{
    outputs.push_back({storeFolder + "/models/materials/" + file + ".mom",
                       "<!-- " + area + ": " + name + ", a colour texture on the ground shader pair. -->\n"
                       "<material>\n"
                       "    <texture name=\"diffuse\" src=\"store/textures/" + folder + "/" + name +
                           ".png\" wrap=\"repeat\"/>\n"
                           "    <depth write=\"true\" test=\"true\"/>\n"
                           "    <program filename=\"store/shaders/mesh_ground.hlsl\"/>\n"
                           "    <uniform name=\"diffuse\" type=\"texture\" value=\"diffuse\"/>\n"
                           "</material>\n"});
}

void AddUnlitMaterial(const std::string& file, const std::string& area, const std::string& folder,
                      const std::string& name)
{
    outputs.push_back({storeFolder + "/models/materials/" + file + ".mom",
                       "<!-- " + area + ": " + name + ", a colour texture drawn unlit. -->\n"
                       "<material>\n"
                       "    <texture name=\"diffuse\" src=\"store/textures/" + folder + "/" + name +
                           ".png\" wrap=\"repeat\"/>\n"
                           "    <depth write=\"true\" test=\"true\"/>\n"
                           "</material>\n"});
}

// The depth test stays on, so solid things in front still hide the texture. Clamping keeps
// filtering at one edge from picking up texels of the opposite edge.
void AddBlendMaterial(const std::string& file, const std::string& area, const std::string& folder,
                      const std::string& name, bool lit)
{
    outputs.push_back({storeFolder + "/models/materials/" + file + ".mom",
                       "<!-- " + area + ": " + name + ", a see-through texture " +
                           (lit ? "on the plain mesh shader pair" : "drawn unlit") +
                           ", blended without depth writes. -->\n"
                           "<material>\n"
                           "    <texture name=\"diffuse\" src=\"store/textures/" + folder + "/" + name +
                           ".png\" wrap=\"clamp\"/>\n"
                           "    <blend/>\n"
                           "    <depth write=\"false\" test=\"true\"/>\n" +
                           (lit ? "    <program filename=\"store/shaders/mesh.hlsl\"/>\n"
                                  "    <uniform name=\"diffuse\" type=\"texture\" value=\"diffuse\"/>\n"
                                : "") +
                           "</material>\n"});
}

std::string ScaleDescription(const std::string& text, float factor)
{
    // How many of the numbers after each word are lengths; radius takes one or three.
    auto lengths = [](const std::string& word) {
        if (word == "pivot" || word == "center" || word == "size" || word == "position" || word == "move")
            return 3;
        // Three is an upper limit: the scaling loop stops at the first word that is not a number,
        // so "radius 6 height 30" scales one radius and "radius 4 8 4" all three.
        if (word == "radius")
            return 3;
        if (word == "top" || word == "height")
            return 1;
        return 0;
    };
    auto isNumber = [](const std::string& w) {
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        return !w.empty() && end && *end == '\0';
    };
    std::istringstream in(text);
    std::ostringstream out;
    std::string line;
    while (std::getline(in, line)) {
        // The comment is set aside first, so that numbers and words in it are never scaled, and is
        // put back at the line's end.
        const size_t hash = line.find('#');
        const std::string comment = hash == std::string::npos ? "" : line.substr(hash);
        std::istringstream words(line.substr(0, hash));
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // Lines of other kinds keep their values, but every line is rejoined with single spaces,
        // so indentation is lost.
        const bool scaled = !w.empty() && (w[0] == "joint" || w[0] == "box" || w[0] == "sphere" ||
                                           w[0] == "cylinder" || w[0] == "tag" || w[0] == "key");
        for (size_t i = 0; scaled && i < w.size(); ++i) {
            int count = lengths(w[i]);
            if (w[0] == "tag" && w[i] == "scale")
                count = 0;
            // The word right after blend is left as it is and the two after that are scaled: at
            // factor 2, "blend a 10 20" becomes "blend a 20 40".
            if (w[i] == "blend" && i + 3 < w.size()) {
                for (size_t k = i + 2; k <= i + 3; ++k)
                    w[k] = F(static_cast<float>(std::strtod(w[k].c_str(), nullptr)) * factor);
                i += 3;
                continue;
            }
            // Here i moves along with k, so the outer loop resumes after the last scaled number.
            // At factor 0.5, "rotate 0 0 4 move 8 180 0" becomes "rotate 0 0 4 move 4 90 0".
            for (int k = 1; k <= count && i + 1 < w.size() && isNumber(w[i + 1]); ++k, ++i)
                w[i + 1] = F(static_cast<float>(std::strtod(w[i + 1].c_str(), nullptr)) * factor);
        }
        std::string joined;
        for (const std::string& word : w)
            joined += (joined.empty() ? "" : " ") + word;
        if (!comment.empty())
            joined += (joined.empty() ? "" : " ") + comment;
        out << joined << "\n";
    }
    return out.str();
}

// Default stream formatting keeps six significant digits, so 123.45678 becomes 123.457, and very
// small values get an exponent, such as 1e-05.
std::string F(float v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

// Returns 2 for a wrong argument count, 1 after an mdl::Error and 0 on success. With arguments at
// 0, argc must be 2, or 3 with the stamp in argv[2].
int Run(int argc, char** argv, const std::string& program, const std::string& usage, int arguments,
        const std::function<void()>& makeAll)
{
    if (argc != 2 + arguments && argc != 3 + arguments) {
        std::cerr << "usage: " << program << " " << usage << "\n";
        return 2;
    }
    storeFolder = argv[1];
    try {
        makeAll();
        for (const Output& o : outputs)
            mdl::WriteFileAtomic(o.path, o.bytes);
        // The stamp comes last, so a run that fails on the way does not write it, even if some
        // outputs already reached the disk.
        if (argc == 3 + arguments)
            mdl::WriteFileAtomic(argv[2 + arguments], std::to_string(outputs.size()) + " files\n");
    } catch (const mdl::Error& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace gen
