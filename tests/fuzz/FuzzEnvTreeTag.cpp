// libFuzzer target: the story hub's env tree tag reader over any name and length.
#include "story/EnvTreeTag.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // An exact copy, so a read past the name's length is caught.
    const std::vector<char> name(data, data + size);
    const vdr::EnvTreeTag at = vdr::ParseEnvTreeTag(name.data(), name.size());
    // The update indexes its four trees and three materials with these.
    if (at.tree < -1 || at.tree > 3 || at.season < 0 || at.season > 2)
        std::abort();
    return 0;
}
