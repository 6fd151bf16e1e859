// libFuzzer target: the XML model and animation readers (.mox, .moxsa, .moxva) on a file, and playback of them.
#include "FuzzSupport.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "resource/MOAnimation.h"
#include "resource/MOModel.h"

namespace {

// A model, then an animation of the kind the choice names, played forwards, backwards, looping and once.
void Play(bool skeletal, const uint8_t* model, size_t modelSize, const uint8_t* clipBytes, size_t clipSize)
{
    auto modelStream = fuzz::FileStream("play.mox", model, modelSize);
    kel::MOModel loaded;
    if (!loaded.loadFromResource(*modelStream))
        return;
    auto clipStream = fuzz::FileStream(skeletal ? "play.moxsa" : "play.moxva", clipBytes, clipSize);
    std::unique_ptr<kel::MOAnimation> clip;
    if (skeletal)
        clip = std::make_unique<kel::MOSkeletalAnimation>();
    else
        clip = std::make_unique<kel::MOPervertexAnimation>();
    if (!clip->LoadFromResource(*clipStream) || !loaded.AddAnimation(clip.get()))
        return;
    std::unique_ptr<kel::MOModel> instance(loaded.CreateInstance());
    for (kel::MOModel* player : {&loaded, instance.get()}) {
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

// The first byte chooses: 0 a model, 1 a skeletal animation, 2 a per-vertex animation; 3 (skeletal) or 4
// (per-vertex) a model up to the first form feed, then its animation to play.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const unsigned choice = data[0] % 5;
    ++data;
    --size;
    if (choice >= 3) {
        const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, '\f', size));
        const size_t modelSize = split ? size_t(split - data) : size;
        const size_t rest = split ? size - modelSize - 1 : 0;
        Play(choice == 3, data, modelSize, split ? split + 1 : data + size, rest);
        return 0;
    }
    static const char* const kNames[] = {"fuzz.mox", "fuzz.moxsa", "fuzz.moxva"};
    auto stream = fuzz::FileStream(kNames[choice], data, size);
    switch (choice) {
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
