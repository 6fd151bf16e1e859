// The process-wide registry of held popup close buttons.
#include "ui/PopupCloseRegistry.h"

namespace vdr {

PopupCloseRegistry& PopupCloseRegistry::Instance()
{
    static PopupCloseRegistry registry;
    return registry;
}

} // namespace vdr
