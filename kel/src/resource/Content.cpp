// IContent name storage.
#include "resource/Content.h"

#include "core/Memory.h"

#include <cstdlib>

namespace kel {

IContent::~IContent() { std::free(name_); }

void IContent::setName(const char* name)
{
    std::free(name_);
    name_ = kel_strdup(name);
}

} // namespace kel
