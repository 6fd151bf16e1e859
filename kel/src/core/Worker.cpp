// Worker thread start-up through the platform's simple thread start.
#include "core/Worker.h"

namespace kel {

bool Worker::start()
{
    uintptr_t handle = _beginthread(&Worker::entry, 0, this);
    if (handle == static_cast<uintptr_t>(-1)) {
        thread_ = 0;
        return false;
    }
    thread_ = handle;
    return true;
}

void Worker::entry(void* self) { static_cast<Worker*>(self)->run(); }

} // namespace kel
