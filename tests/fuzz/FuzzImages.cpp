// libFuzzer target: the platform's image readers (.bmp files, .ico and .cur directories, their DIB and PNG images).
#include "win32/ui_internal.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void RequireImage(const platform_ui::Image& image, int maxSide)
{
    Require(image.width > 0 && image.height > 0 && image.width <= maxSide && image.height <= maxSide);
    Require(image.pixels.size() == static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
}

// One cursor entry of the whole image, so that PNG and DIB images reach the decoders directly.
std::vector<uint8_t> OneEntryDirectory(const uint8_t* image, size_t size)
{
    std::vector<uint8_t> file = {0, 0, 2, 0, 1, 0, 32, 32, 0, 0, 3, 0, 4, 0};
    for (int i = 0; i < 4; ++i)
        file.push_back(static_cast<uint8_t>(size >> (8 * i)));
    file.insert(file.end(), {22, 0, 0, 0});
    file.insert(file.end(), image, image + size);
    return file;
}

} // namespace

// The first byte chooses the reading: 0 a .bmp file, 1 an .ico file at its own size, 2 a .cur file at 48 x 48
// (as the game loads its cursors), 3 a lone image wrapped in a cursor directory.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned choice = data[0] % 4;
    ++data;
    --size;
    if (choice == 0) {
        platform_ui::Dib dib;
        if (!platform_ui::DecodeBmpFile(data, size, dib))
            return 0;
        RequireImage(dib.image, 16384);
        Require(dib.width == dib.image.width && dib.height == dib.image.height);
        Require(dib.bitsOffset + dib.stride * static_cast<size_t>(dib.height) <= size - 14);
        return 0;
    }
    std::vector<uint8_t> file = choice == 3 ? OneEntryDirectory(data, size) : std::vector<uint8_t>(data, data + size);
    platform_ui::IconObject icon;
    const bool cursor = choice != 1;
    const int side = choice == 2 ? 48 : 0;
    if (!platform_ui::ParseIconFile(file, cursor, side, side, 0, icon))
        return 0;
    RequireImage(icon.image, 1024);
    if (side)
        Require(icon.image.width == side && icon.image.height == side);
    Require(icon.hotX >= 0 && icon.hotY >= 0 && icon.hotX <= icon.image.width && icon.hotY <= icon.image.height);
    return 0;
}
