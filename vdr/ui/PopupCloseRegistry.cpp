// The process-wide registry of held popup close buttons.
#include "ui/PopupCloseRegistry.h"

#include "core/MurmurHash3.h"

namespace vdr {

PopupCloseRegistry& PopupCloseRegistry::Instance()
{
    static PopupCloseRegistry* registry = new PopupCloseRegistry();
    return *registry;
}

uint32_t PopupCloseRegistry::Key(const std::string& name)
{
    uint32_t key = 0;
    MurmurHash3_x86_32(name.data(), static_cast<int>(name.size()), 0, &key);
    return key;
}

} // namespace vdr
