// The story hub's env tree tag names read as tree slot and season, only within the name's own bytes.
#include "story/EnvTreeTag.h"

#include <cstring>
#include <string>

namespace vdr {

EnvTreeTag ParseEnvTreeTag(const char* name, size_t length)
{
    // The name with "_" read as a space, then "tag env tree <season> <n>"; only the name's own bytes are read.
    std::string text(name ? name : "", name ? length : 0);
    for (char& c : text)
        if (c == '_')
            c = ' ';
    EnvTreeTag result{0, 0};
    if (text.find("winter") != std::string::npos)
        result.season = 2;
    else if (text.find("autumn") != std::string::npos)
        result.season = 1;
    size_t at = 0;
    const auto skipSpaces = [&] {
        while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
            ++at;
    };
    const auto word = [&](const char* literal) {
        skipSpaces();
        const size_t n = std::strlen(literal);
        if (text.compare(at, n, literal) != 0)
            return false;
        at += n;
        return true;
    };
    int64_t index = 0;
    if (word("tag") && word("env") && word("tree")) {
        skipSpaces();
        const size_t seasonStart = at;
        while (at < text.size() && !(text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
            ++at;
        if (at > seasonStart) {
            skipSpaces();
            bool negative = false;
            if (at < text.size() && (text[at] == '+' || text[at] == '-'))
                negative = text[at++] == '-';
            // Saturated: any number past the four trees is as good as another.
            while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
                if (index < 1000000)
                    index = index * 10 + (text[at] - '0');
                ++at;
            }
            if (negative)
                index = -index;
        }
    }
    if (index > 0)
        --index;
    result.tree = index < 0 || index >= 4 ? -1 : static_cast<int32_t>(index);
    return result;
}

} // namespace vdr
