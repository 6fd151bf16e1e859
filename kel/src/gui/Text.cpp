// Caption text: key substitution through the locale, the two escapes, formatting and drawing through a font.
#include "gui/Text.h"

#include "core/Utils.h"
#include "gui/Font.h"
#include "resource/LocaleManager.h"

#include <cstring>
#include <string>

namespace kel {
namespace GUI {

namespace {

const char16_t kSetTextEnders[] = u" \t\r\n!.,";
const char16_t kSetTextFEnders[] = u" \t\r\n.!()";

bool EndsKey(char16_t c, const char16_t* enders)
{
    if (c == 0)
        return true;
    for (const char16_t* e = enders; *e; ++e)
        if (*e == c)
            return true;
    return false;
}

// The UTF-16 form of a locale value; a value that is not UTF-8 becomes empty.
std::u16string DecodeValue(const std::string& value)
{
    const int size = static_cast<int>(value.size());
    const int units = Utf8CountUnits(value.data(), size);
    if (units <= 0)
        return std::u16string();
    std::u16string out(static_cast<size_t>(units) + 1, u'\0');
    const int written = Utf8ToUtf16(&out[0], units + 1, value.data(), size);
    if (written < 0)
        return std::u16string();
    out.resize(static_cast<size_t>(written));
    return out;
}

// Replaces the dollar sign at `dollar` and its key by the key's text; answers the length put in.
size_t SubstituteKey(std::u16string& work, size_t dollar, const char16_t* enders)
{
    size_t end = dollar + 1;
    while (end < work.size() && !EndsKey(work[end], enders))
        ++end;
    const std::string key = WStringToString(work.substr(dollar + 1, end - dollar - 1));
    const std::u16string value = DecodeValue(LocaleManager::instance().GetString(key));
    work.replace(dollar, end - dollar, value);
    return value.size();
}

bool Escaped(const std::u16string& work, size_t i) { return i > 0 && work[i - 1] == u'\\'; }

// Replaces every backslash pair ending in `after` by `replacement`, left to right.
void ReplaceEscape(std::u16string& work, char16_t after, const std::u16string& replacement)
{
    for (size_t i = 0; i + 1 < work.size(); ++i)
        if (work[i] == u'\\' && work[i + 1] == after) {
            work.replace(i, 2, replacement);
            i += replacement.size() - 1;
        }
}

} // namespace

Caption::~Caption() { delete[] text; }

void Caption::keep(const char16_t* units, size_t count)
{
    // A text set again each frame (a clock, a counter) keeps its block: rewritten in place when it fits.
    if (text && count < keptUnits) {
        if (std::char_traits<char16_t>::compare(text, units, count) != 0 || text[count] != u'\0') {
            std::memcpy(text, units, count * sizeof(char16_t));
            text[count] = u'\0';
        }
        return;
    }
    char16_t* block = new char16_t[count + 1];
    std::memcpy(block, units, count * sizeof(char16_t));
    block[count] = u'\0';
    delete[] text;
    text = block;
    keptUnits = count + 1;
}

void Caption::SetText(const char16_t* source, int32_t length)
{
    if (!source) {
        delete[] text;
        text = nullptr;
        keptUnits = 0;
        return;
    }
    size_t count = std::char_traits<char16_t>::length(source);
    if (length > 0 && static_cast<size_t>(length) < count)
        count = static_cast<size_t>(length);
    // Worked on in a buffer kept between calls; the source may be this caption's own text.
    thread_local std::u16string work;
    work.assign(source, count);

    // Every substitution searches again from the start, so keys inside values are substituted too; the
    // bound stops a value that leads back to its own key.
    for (int done = 0; done < kMaxSubstitutions;) {
        size_t dollar = work.find(u'$');
        while (dollar != std::u16string::npos && Escaped(work, dollar))
            dollar = work.find(u'$', dollar + 1);
        if (dollar == std::u16string::npos)
            break;
        SubstituteKey(work, dollar, kSetTextEnders);
        ++done;
    }
    ReplaceEscape(work, u'n', u"\n");
    ReplaceEscape(work, u'%', u"%%");
    keep(work.data(), work.size());
}

void Caption::SetLiteralText(const char16_t* source)
{
    if (!source) {
        delete[] text;
        text = nullptr;
        keptUnits = 0;
        return;
    }
    thread_local std::u16string copy;
    copy.assign(source);
    keep(copy.data(), copy.size());
}

void Caption::SetTextFArgs(const char16_t* format, const crt::FormatArg* args, size_t count)
{
    if (!format || !*format) {
        SetText(u"", 0);
        return;
    }
    // Both buffers are kept between calls, apart from SetText's own.
    thread_local std::u16string work;
    thread_local std::u16string formatted;
    work.assign(format);
    int done = 0;
    for (size_t i = 0; i < work.size();) {
        if (work[i] == u'$' && !Escaped(work, i) && done < kMaxSubstitutions) {
            i += SubstituteKey(work, i, kSetTextFEnders);
            ++done;
        } else {
            ++i;
        }
    }
    ReplaceEscape(work, u'%', u"%%");
    // A directive without a matching argument stays as written, so locale texts never read arguments
    // that were not given.
    formatted.clear();
    crt::FormatWide(work.c_str(), args, count, formatted, kFormatUnits, true);
    SetText(formatted.c_str(), 0);
}

void Caption::Draw(Font* font, const Rect& rect)
{
    if (maxChars == 0)
        return;
    SetFrame(rect);
    if (font)
        font->DrawTextBlock(rect.left, rect.top, text, hAlign, maxChars, 1, rect);
}

void Caption::SetFrame(const Rect& rect)
{
    if (std::memcmp(&rect, &frame, sizeof rect) != 0)
        frame = rect;
}

void Caption::SetMargins(const Rect& rect) { margins = rect; }

void Caption::Layout(Font* font)
{
    if (!font)
        return;
    // The text is measured as it stands: it is not a format.
    const float width = font->glyphs ? font->glyphs->GetTextWidth(font->GetScreenScale(), text) : 0.0f;
    const float height = font->GetLineHeight();
    switch (hAlign) {
    case 0:
        textRect.left = frame.left + margins.left;
        break;
    case 1:
        textRect.left = frame.left + (frame.right - frame.left) * 0.5f - width * 0.5f;
        break;
    case 2:
        textRect.left = frame.right - (width + margins.right);
        break;
    default:
        break;
    }
    if ((hAlign == 1 || hAlign == 2) && textRect.left < frame.left)
        textRect.left = frame.left + margins.left;
    if (hAlign >= 0 && hAlign <= 2)
        textRect.right = frame.right - margins.right;
    switch (vAlign) {
    case 0:
        textRect.top = frame.top + margins.top;
        break;
    case 1:
        textRect.top = frame.top + (frame.bottom - frame.top) * 0.5f - height * 0.5f;
        break;
    case 2:
        textRect.top = frame.bottom - (height + margins.bottom);
        break;
    default:
        break;
    }
    if ((vAlign == 1 || vAlign == 2) && textRect.top < frame.top)
        textRect.top = frame.top + margins.top;
    if (vAlign >= 0 && vAlign <= 2)
        textRect.bottom = frame.bottom - margins.bottom;
}

} // namespace GUI
} // namespace kel
