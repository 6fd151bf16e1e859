// TinyXML over text that comes from outside: the nesting bound and the padded copy.
#include "resource/XmlText.h"

#include <cstring>
#include <string>
#include <tinyxml.h>

namespace kel {

namespace {

// TinyXML steps over a UTF-8 sequence by its lead byte's length, also past the text's end: zeros behind
// the copy, more than any sequence is long, keep a truncated sequence's reads inside it.
constexpr size_t kUtf8Padding = 8;

} // namespace

int XmlNesting(const char* text)
{
    int depth = 0, deepest = 0;
    for (const char* p = text; p && *p; ++p) {
        if (*p != '<')
            continue;
        if (p[1] == '/') {
            depth -= depth > 0 ? 1 : 0;
            continue;
        }
        if (p[1] == '!' || p[1] == '?')
            continue;
        // A plain scan to the tag's end: strchr is checked over the whole rest of the text under the
        // sanitizer's strict string checks, which made a large model's animation quadratic to read.
        const char* end = p + 1;
        while (*end && *end != '>')
            ++end;
        if (!*end)
            break;
        if (end[-1] != '/' && ++depth > deepest)
            deepest = depth;
        p = end;
    }
    return deepest;
}

bool ParseXmlText(TiXmlDocument& document, const char* text, int encoding)
{
    if (!text)
        text = "";
    if (XmlNesting(text) > kMaxXmlDepth)
        return false;
    std::string padded(text);
    padded.append(kUtf8Padding, '\0');
    document.Parse(padded.c_str(), nullptr, static_cast<TiXmlEncoding>(encoding));
    return true;
}

} // namespace kel
