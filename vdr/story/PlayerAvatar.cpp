// The avatar's eight variants and their loading through the content cache.
#include "story/PlayerAvatar.h"

#include "profile/ProfileManager.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"

#include <string>

namespace vdr {

namespace {

// These names are the middle part of the animation file names: LoadPlayerAvatar joins a variant's
// prefix, an underscore and the clip, so "npc_male" with "walk" loads
// "store/models/animation/npc_male_walk.mobsa".
const char* const kAdultClips[] = {"walk", "turn", "tilt", "talk_3", "talk_2", "talk_1",
                                   "sit",  "run",  "round", "relief", "idle",  "hand"};
// The hawaii woman has no "tilt".
const char* const kAdultHawaiiClips[] = {"walk", "turn", "talk_3", "talk_2", "talk_1", "sit",
                                         "run",  "round", "relief", "idle",  "hand"};
const char* const kBoyClips[] = {"walk", "wait", "talk_4", "talk_3", "talk_2", "talk_1",
                                 "stone", "still", "run",   "round",  "idle",   "hug"};
const char* const kGirlClips[] = {"walk", "wait", "talk_4", "talk_3", "talk_2", "talk_1",
                                  "still", "run", "round",  "idle",   "hug",    "hair"};

// Takes the array by reference so its length comes from the type; clipCount then follows a table
// when names are added or removed, and a plain pointer does not compile.
template <size_t N> constexpr int32_t count(const char* const (&)[N]) { return static_cast<int32_t>(N); }

// Indexed directly by the avatar code, so the order is fixed: 0-2 are the male looks and 3-5 the
// female ones, the same split the child looks use.
const AvatarVariant kAdults[6] = {
    {"store/models/npc_male.mob", "npc_male", kAdultClips, count(kAdultClips)},
    {"store/models/npc_male_hawaii.mob", "npc_male_hawaii", kAdultClips, count(kAdultClips)},
    {"store/models/npc_male_cowboy.mob", "npc_male_cowboy", kAdultClips, count(kAdultClips)},
    {"store/models/npc_female.mob", "npc_female", kAdultClips, count(kAdultClips)},
    {"store/models/npc_female_hawaii.mob", "npc_female_hawaii", kAdultHawaiiClips, count(kAdultHawaiiClips)},
    {"store/models/npc_female_cowgirl.mob", "npc_female_cowgirl", kAdultClips, count(kAdultClips)},
};
const AvatarVariant kBoy = {"store/models/npc_boy.mob", "npc_boy", kBoyClips, count(kBoyClips)};
const AvatarVariant kGirl = {"store/models/npc_girl.mob", "npc_girl", kGirlClips, count(kGirlClips)};

} // namespace

bool IsAdultLook(const ProfileManager& profile)
{
    return profile.planetIcons[1] != 0;
}

const AvatarVariant* ChooseAvatarVariant(uint32_t code, bool adultFlag, bool ignoreAdultFlag, bool forceAdult)
{
    // Guards the index into kAdults; the code is unsigned, so no negative value can slip under the
    // check.
    if (code > 5)
        return nullptr;
    // forceAdult beats both other flags; with it false, ignoreAdultFlag true gives a child even
    // when adultFlag is true.
    const bool adult = forceAdult || (!ignoreAdultFlag && adultFlag);
    if (adult)
        return &kAdults[code];
    // Three codes share each child model: 0, 1 and 2 all give the boy, 3, 4 and 5 the girl.
    return code <= 2 ? &kBoy : &kGirl;
}

void LoadPlayerAvatar(kel::MOModel*& slot, bool ignoreAdultFlag, bool forceAdult)
{
    ProfileManager& profile = ProfileManager::instance();
    const AvatarVariant* variant = ChooseAvatarVariant(profile.avatar, IsAdultLook(profile), ignoreAdultFlag, forceAdult);
    if (!variant)
        return;
    kel::ContentManager& content = kel::ContentManager::instance();
    // From here slot is overwritten, so a failed load leaves it null rather than keeping the
    // earlier model.
    slot = content.LoadModel(variant->model);
    if (!slot)
        return;
    for (int32_t i = 0; i < variant->clipCount; ++i) {
        const std::string clip = std::string("store/models/animation/") + variant->prefix + "_" + variant->clips[i] + ".mobsa";
        // A clip the model already holds is refused quietly, so a second call keeps the current state.
        slot->AddAnimation(content.LoadAnimation(clip));
    }
}

} // namespace vdr
