// libFuzzer target: the .moss skin reader on arbitrary bytes, with no renderer (atlases stay empty).
#include "FuzzSupport.h"
#include "gui/Font.h"
#include "gui/Skin.h"

// Loads each input as a skin container, then walks its skins, their elements and each element's
// states, checking that lookups agree with the walk and that every state's font has a known owner.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::QuietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto stream = fuzz::MemoryStream("fuzz.moss", data, size);
    kel::GUI::SkinContainer container;
    const bool loaded = container.LoadFromFile(stream.get());
    fuzz::Require(loaded == container.loaded);
    fuzz::Require(container.skins.size() <= static_cast<size_t>(container.skinCount));
    for (kel::GUI::Skin* skin : container.skins) {
        // Only a match is required, not this very skin, so two skins sharing a kind and name pass.
        fuzz::Require(container.FindSkin(skin->kind, skin->name) != nullptr);
        for (const auto& entry : skin->elements) {
            fuzz::Require(skin->FindElement(entry.first) == entry.second);
            for (int i = 0; i < kel::GUI::STATE_COUNT; ++i) {
                const kel::GUI::SkinState* state = entry.second->GetState(i);
                fuzz::Require(state && state->atlas == nullptr);
                // An absent state holds no font; a present one either owns its font or borrows the
                // container's default.
                fuzz::Require(state->present || (!state->font && !state->ownsFont));
                fuzz::Require(!state->present || state->ownsFont || state->font == container.defaultFont);
            }
        }
    }
    for (const auto& atlas : container.atlases)
        fuzz::Require(atlas.second == nullptr);
    return 0;
}
