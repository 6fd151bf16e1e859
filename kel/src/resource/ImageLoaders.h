// Image readers: TGA and DDS parsed here, PNG through libpng, JPEG through libjpeg, each filling ImageData.
#pragma once

#include "resource/ImageData.h"

#include <cstddef>

struct png_struct_def;
struct jpeg_common_struct;

namespace kel {

class ResourceData;

// Each reader decodes in its constructor; the caller checks loaded, width and height. A reader that
// fails has logged why and holds an empty record.

// Uncompressed true-colour Targa, 24 or 32 bits: format 5 or 6, bytes and rows as stored in the file.
class TGAImage : public ImageData {
public:
    explicit TGAImage(ResourceData* stream);
};

// DXT1/3/5 (formats 7 to 9, the rest of the file as data) or uncompressed BGR(A)/alpha turned into
// R, G, B(, A) rows without padding (format 0).
class DDSImage : public ImageData {
public:
    explicit DDSImage(ResourceData* stream);
};

// Grey (1), grey and alpha (2), RGB (3) or RGBA (4), 8 bits a channel, top row first.
class PNGImage : public ImageData {
public:
    explicit PNGImage(ResourceData* stream);

    // libpng's read callback: the stream is libpng's input pointer; a short read raises libpng's error.
    static void ReadData(png_struct_def* png, unsigned char* destination, size_t count);
};

// Colour and grey JPEG as RGB (format 3), top row first; CMYK files are refused.
class JPGImage : public ImageData {
public:
    explicit JPGImage(ResourceData* stream);

    // libjpeg's message hook: writes the library's current message as an error entry, with the file
    // named by the decoder's client data.
    static void OutputMessage(jpeg_common_struct* info);
};

} // namespace kel
