// Caption: the text block of buttons, labels and edit fields, with locale keys, escapes and printf formatting.
#pragma once

#include "core/Math.h"
#include "win32/format.h"

#include <cstddef>
#include <cstdint>

namespace kel {
namespace GUI {

class Font;

class Caption {
public:
    // A text is substituted at most this many times; what remains stays as written.
    static constexpr int kMaxSubstitutions = 64;
    // Formatting writes at most this many units (and the terminator).
    static constexpr size_t kFormatUnits = 2047;

    Caption() = default;
    ~Caption();
    Caption(const Caption&) = delete;
    Caption& operator=(const Caption&) = delete;

    // Substitutes "$key" texts (searching again from the start after each), turns "\n" into a line feed
    // and "\%" into "%%", and keeps the result. A length of 0 or less takes the whole text; null clears it.
    void SetText(const char16_t* text, int32_t length = 0);
    // Keeps the text exactly as given: no keys, escapes or formatting (names typed by the player).
    void SetLiteralText(const char16_t* text);
    // Substitutes keys in the format in place, formats with the arguments, then sets the result.
    template <typename... Args>
    void SetTextF(const char16_t* format, const Args&... args)
    {
        const crt::FormatArg list[] = {crt::FormatArg(args)..., crt::FormatArg(0)};
        SetTextFArgs(format, list, sizeof...(Args));
    }
    void SetTextFArgs(const char16_t* format, const crt::FormatArg* args, size_t count);

    // Draws the text centred vertically in the rectangle, aligned by hAlign, up to maxChars characters.
    void Draw(Font* font, const Rect& rect);
    void SetFrame(const Rect& rect);
    void SetMargins(const Rect& rect);
    // Places textRect inside frame by the alignments and margins.
    void Layout(Font* font);

    Rect textRect{0, 0, 0, 0};
    char16_t* text = nullptr;
    Rect frame{0, 0, 0, 0};
    int32_t vAlign = 1;
    int32_t hAlign = 1;
    Rect margins{0, 0, 0, 0};
    int32_t maxChars = -1;

private:
    // Sets the text to count units (and the terminator), in the block it has when they fit.
    void keep(const char16_t* units, size_t count);

    // Units the text's block holds, terminator included. The text is set only through the members above.
    size_t keptUnits = 0;
};

} // namespace GUI
} // namespace kel
