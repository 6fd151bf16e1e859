// render_art: renders one of our SVG pictures (content/art) into the PNG texture the game loads, and its greyed form.
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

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
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: render_art picture.svg out.png [greyed.png]\n");
        return 2;
    }
    GError* error = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_file(argv[1], &error);
    if (handle == nullptr) {
        std::fprintf(stderr, "render_art: %s: %s\n", argv[1], error != nullptr ? error->message : "unreadable");
        g_clear_error(&error);
        return 1;
    }
    // The picture's own width and height attributes are its size in texels.
    gdouble width = 0.0, height = 0.0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || width < 1.0 || height < 1.0) {
        std::fprintf(stderr, "render_art: %s: the svg element needs a width and a height in pixels\n", argv[1]);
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
        std::fprintf(stderr, "render_art: %s: %s\n", argv[1], error != nullptr ? error->message : "cannot draw");
        g_clear_error(&error);
        cairo_surface_destroy(surface);
        return 1;
    }
    bool ok = Write(surface, argv[2]);
    if (ok && argc == 4) {
        Grey(surface);
        ok = Write(surface, argv[3]);
    }
    cairo_surface_destroy(surface);
    return ok ? 0 : 1;
}
