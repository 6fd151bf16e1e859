// libFuzzer target: the binary model and animation readers on arbitrary bytes, with no renderer.
#include "FuzzSupport.h"
#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

// The first byte chooses the format, the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"fuzz.mob", "fuzz.mobsa", "fuzz.mobva", "fuzz.vobva"};
    const char* name = kNames[data[0] % 4];
    auto stream = fuzz::MemoryStream(name, data + 1, size - 1);
    switch (data[0] % 4) {
    case 0: {
        kel::MOModel model;
        model.loadFromResource(*stream);
        break;
    }
    case 1: {
        kel::MOSkeletalAnimation animation;
        animation.LoadFromResource(*stream);
        break;
    }
    default: {
        kel::MOPervertexAnimation animation;
        animation.LoadFromResource(*stream);
        break;
    }
    }
    return 0;
}
