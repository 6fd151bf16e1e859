// libFuzzer target: the binary model and animation readers on arbitrary bytes, and playback of what they read, with no renderer.
#include "FuzzSupport.h"

#include <algorithm>
#include <memory>

#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

// A model, then an animation from the bytes the model reader left, played forwards, backwards, looping and once.
static void Play(const uint8_t* data, size_t size)
{
    const bool skeletal = data[0] & 1;
    auto modelStream = fuzz::MemoryStream("fuzz.mob", data + 1, size - 1);
    kel::MOModel model;
    if (!model.loadFromResource(*modelStream))
        return;
    const size_t used = 1 + size_t(std::max(0, modelStream->Tell()));
    auto clipStream = fuzz::MemoryStream(skeletal ? "fuzz.mobsa" : "fuzz.mobva", data + used, size - std::min(used, size));
    std::unique_ptr<kel::MOAnimation> clip;
    if (skeletal)
        clip = std::make_unique<kel::MOSkeletalAnimation>();
    else
        clip = std::make_unique<kel::MOPervertexAnimation>();
    if (!clip->LoadFromResource(*clipStream) || !model.AddAnimation(clip.get()))
        return;
    std::unique_ptr<kel::MOModel> instance(model.CreateInstance());
    for (kel::MOModel* player : {&model, instance.get()}) {
        for (int round = 0; round < 4; ++round) {
            player->reverse = round & 1;
            player->PlayAnimation(clip->name.c_str());
            player->looping = round >> 1;
            for (double dt : {0.016, 0.3, 1.7, -0.2, 0.0})
                player->Update(dt);
            player->SetLastFrame();
        }
    }
}

// The first byte chooses the format, the rest is the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] % 8 >= 6) {
        Play(data, size);
        return 0;
    }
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
