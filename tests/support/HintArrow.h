// The hint arrow the game loads once for the whole run: harnesses that start and release a device of their own drop
// it with that device, so that a later test loads it on its own device.
#pragma once

#include "resource/ContentManager.h"
#include "ui/UINotifications.h"

namespace testing_support {

inline void DropHintArrow()
{
    kel::ContentManager& content = kel::ContentManager::instance();
    kel::IContent* arrow =
        content.getObject(kel::CONTENT_TEXTURE_2D, kel::ContentManager::MakeKey(vdr::kNotifyArrowTexture));
    if (arrow && content.takeObject(kel::CONTENT_TEXTURE_2D, arrow))
        delete arrow;
}

} // namespace testing_support
