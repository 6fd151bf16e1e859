// render_art: renders one of our SVG pictures (content/art) into the PNG texture the game loads, and its greyed form.
#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <system_error>

// Fontconfig, which draws the pictures' words, keeps its caches to the end of the process: a sanitizer build would
// report them as leaks and fail the content build.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_options();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:libpango\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }

namespace {

// The first language's text of every key of the locale table (key, tab, text, ...; '#' lines are comments).
bool ReadTexts(const std::string& path, std::map<std::string, std::string>& texts)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos)
            continue;
        const size_t end = line.find('\t', tab + 1);
        texts[line.substr(0, tab)] = line.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
    }
    return true;
}

std::string EscapeXml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// A picture's words come from the locale table: in the character data of the SVG (between '>' and '<'), "$key"
// becomes the key's text, as the game's labels do. False, naming the key, for a key the table lacks.
bool SubstituteTexts(std::string& svg, const std::map<std::string, std::string>& texts, std::string& missing)
{
    std::string out;
    bool inData = false;
    for (size_t i = 0; i < svg.size(); ++i) {
        const char c = svg[i];
        if (c == '<')
            inData = false;
        else if (c == '>')
            inData = true;
        if (!inData || c != '$' || i + 1 >= svg.size() || !std::islower(static_cast<unsigned char>(svg[i + 1]))) {
            out += c;
            continue;
        }
        size_t end = i + 1;
        while (end < svg.size() && (std::islower(static_cast<unsigned char>(svg[end])) ||
                                    std::isdigit(static_cast<unsigned char>(svg[end])) || svg[end] == '_'))
            ++end;
        const std::string key = svg.substr(i + 1, end - i - 1);
        const auto found = texts.find(key);
        if (found == texts.end()) {
            missing = key;
            return false;
        }
        out += EscapeXml(found->second);
        i = end - 1;
    }
    svg = out;
    return true;
}

// The greyed form the game shows for what the player cannot have yet: the picture's lightness, dimmed towards a
// mid grey, with its own coverage. Works on cairo's premultiplied pixels, so the weights apply to both.
void Grey(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            const double r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            const double lightness = 0.299 * r + 0.587 * g + 0.114 * b;
            const auto v = static_cast<uint32_t>(std::lround(lightness * 0.55 + a * 0.5 * 0.45));
            row[x] = (a << 24) | (v << 16) | (v << 8) | v;
        }
    }
    cairo_surface_mark_dirty(surface);
}

bool Write(cairo_surface_t* surface, const std::string& path)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error || cairo_surface_write_to_png(surface, path.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "render_art: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // render_art [--texts strings.tsv] picture.svg out.png [greyed.png]
    std::string textsPath;
    int first = 1;
    if (argc > 2 && std::string(argv[1]) == "--texts") {
        textsPath = argv[2];
        first = 3;
    }
    const int count = argc - first;
    if (count != 2 && count != 3) {
        std::fprintf(stderr, "usage: render_art [--texts strings.tsv] picture.svg out.png [greyed.png]\n");
        return 2;
    }
    const char* const source = argv[first];
    std::ifstream file(source, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "render_art: %s: unreadable\n", source);
        return 1;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::string svg = bytes.str();
    if (!textsPath.empty()) {
        std::map<std::string, std::string> texts;
        std::string missing;
        if (!ReadTexts(textsPath, texts)) {
            std::fprintf(stderr, "render_art: %s: unreadable\n", textsPath.c_str());
            return 1;
        }
        if (!SubstituteTexts(svg, texts, missing)) {
            std::fprintf(stderr, "render_art: %s: the locale table has no key '%s'\n", source, missing.c_str());
            return 1;
        }
    }
    GError* error = nullptr;
    // Read from memory with the file as its base, so that references relative to the picture still resolve.
    GFile* base = g_file_new_for_path(source);
    GInputStream* stream = g_memory_input_stream_new_from_data(svg.data(), static_cast<gssize>(svg.size()), nullptr);
    RsvgHandle* handle = rsvg_handle_new_from_stream_sync(stream, base, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
    g_object_unref(stream);
    g_object_unref(base);
    if (handle == nullptr) {
        std::fprintf(stderr, "render_art: %s: %s\n", source, error != nullptr ? error->message : "unreadable");
        g_clear_error(&error);
        return 1;
    }
    // The picture's own width and height attributes are its size in texels.
    gdouble width = 0.0, height = 0.0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || width < 1.0 || height < 1.0) {
        std::fprintf(stderr, "render_art: %s: the svg element needs a width and a height in pixels\n", source);
        g_object_unref(handle);
        return 1;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(std::ceil(width)),
                                                          static_cast<int>(std::ceil(height)));
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0.0, 0.0, width, height};
    const bool drawn = rsvg_handle_render_document(handle, cr, &viewport, &error) != FALSE;
    cairo_destroy(cr);
    g_object_unref(handle);
    if (!drawn) {
        std::fprintf(stderr, "render_art: %s: %s\n", source, error != nullptr ? error->message : "cannot draw");
        g_clear_error(&error);
        cairo_surface_destroy(surface);
        return 1;
    }
    bool ok = Write(surface, argv[first + 1]);
    if (ok && count == 3) {
        Grey(surface);
        ok = Write(surface, argv[first + 2]);
    }
    cairo_surface_destroy(surface);
    return ok ? 0 : 1;
}
