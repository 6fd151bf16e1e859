// The RGBA picture the texture generators draw into, and its PNG writer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tex {

struct Rgba {
    uint8_t r, g, b, a;
};

struct Picture {
    int width, height;
    std::vector<Rgba> pixels; // rows top to bottom

    Picture(int w, int h, Rgba fill = Rgba{0, 0, 0, 0})
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill)
    {
    }
    Rgba& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    // Fills [x0, x1) × [y0, y1), clipped to the picture.
    void fill(int x0, int y0, int x1, int y1, Rgba c);
};

// Makes every folder on the way to the file at path.
void MakeFolders(const std::string& path);

// Writes the picture as an 8-bit RGBA PNG, making its folders first; false when the file cannot be written.
bool WritePng(const std::string& path, const Picture& picture);

} // namespace tex
