// Loads the game's locale table through the content manager, so language folders and packages apply.
#include "resource/ContentManager.h"
#include "resource/LocaleManager.h"
#include "resource/ResourceData.h"

#include <memory>

namespace kel {

bool LocaleManager::Load()
{
    // The content manager reports a missing table itself.
    std::unique_ptr<ResourceData> stream(ContentManager::instance().FindResource("store/MTF_1.0"));
    return Load(stream.get());
}

} // namespace kel
