// The store generators' shared making, encoding and writing.
#include "generator_support.h"

#include "tool.h"

#include <png.h>

#include <iostream>
#include <sstream>

namespace gen {

std::vector<Output> outputs;
std::string storeFolder;

void Make(const std::string& name, const std::string& text, const std::vector<std::string>& requests)
{
    const mdl::Description d = mdl::ParseDescription(text, name);
    const mdl::Model model = mdl::BuildModel(d);
    for (const std::string& request : requests) {
        mdl::OutputRequest r = mdl::ParseRequest(request);
        r.path = storeFolder + "/models/" + r.path;
        outputs.push_back({r.path, mdl::Produce(d, model, r)});
    }
}

void AddTexture(const std::string& folder, const std::string& name, int size, const std::string& rgb)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(size);
    png.height = static_cast<png_uint_32>(size);
    png.format = PNG_FORMAT_RGB;
    png_alloc_size_t bytesSize = 0;
    png_image_write_get_memory_size(png, bytesSize, 0, rgb.data(), 0, nullptr);
    std::string bytes(bytesSize, '\0');
    if (!png_image_write_to_memory(&png, bytes.data(), &bytesSize, 0, rgb.data(), 0, nullptr))
        throw mdl::Error("cannot encode texture " + name);
    bytes.resize(bytesSize);
    outputs.push_back({storeFolder + "/textures/" + folder + "/" + name + ".png", bytes});
}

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
            const float s = shade(x, y);
            rgb += ShadedChannel(c.r, s);
            rgb += ShadedChannel(c.g, s);
            rgb += ShadedChannel(c.b, s);
        }
    AddTexture(folder, name, size, rgb);
}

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

std::string F(float v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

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
        if (argc == 3 + arguments)
            mdl::WriteFileAtomic(argv[2 + arguments], std::to_string(outputs.size()) + " files\n");
    } catch (const mdl::Error& e) {
        std::cerr << program << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace gen
