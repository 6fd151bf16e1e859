// Default operations and subscription helpers of device-event listeners; device-message listeners.
#include "core/Listener.h"

#include "core/DeviceManager.h"
#include "core/Log.h"

namespace kel {

// Base classes through which objects receive device events. An IListener is given its manager by
// attach; the subscribe methods then register an object and keep the returned ids, with 0 meaning
// not registered, and unsubscribeAll hands them back. The default handlers only log an error, so a
// class overrides those for the events it subscribes to. A DeviceMessageListener instead registers
// itself with the global manager for its whole lifetime.
IListener::IListener()
    : device_(nullptr), pointerMoveId_(0), pointerUpId_(0), pointerDownId_(0), applicationInitId_(0),
      applicationOtherId_(0), frameId_(0)
{
}

// The attached manager must still exist here; after attach(nullptr) the destructor no longer
// touches one.
IListener::~IListener() { unsubscribeAll(); }

bool IListener::isListening() { return true; }

void IListener::onPointerMove(int32_t, int32_t)
{
    Log::instance().error("IListener::onPointerMove() Virtual method reached. Missing definition\n");
}

void IListener::onPointerUp(int32_t, int32_t, int32_t)
{
    Log::instance().error("IListener::onPointerUp() Virtual method reached. Missing definition\n");
}

void IListener::onPointerDown(int32_t, int32_t, int32_t)
{
    Log::instance().error("IListener::onPointerDown() Virtual method reached. Missing definition\n");
}

void IListener::onKeyUp(uint32_t)
{
    Log::instance().error("IListener::onKeyUp() Virtual method reached. Missing definition\n");
}

void IListener::onKeyDown(uint32_t)
{
    Log::instance().error("IListener::onKeyDown() Virtual method reached. Missing definition\n");
}

void IListener::onApplicationInit()
{
    Log::instance().error("IListener::onApplicationInit() Virtual method reached. Missing definition\n");
}

void IListener::onApplicationDraw()
{
    Log::instance().error("IListener::onApplicationDraw() Virtual method reached. Missing definition\n");
}

void IListener::onApplicationClose()
{
    Log::instance().error("IListener::onApplicationClose() Virtual method reached. Missing definition\n");
}

void IListener::attach(DeviceManager* device)
{
    // Must come before device_ changes, because the ids belong to the old manager.
    unsubscribeAll();
    device_ = device;
}

// Does nothing before attach. Call it once between unsubscriptions: a second call overwrites the
// ids needed to remove the first registrations.
void IListener::subscribePointerEvents(IListener* object)
{
    if (!device_)
        return;
    pointerUpId_ = device_->addListenerObject(object, EVENT_POINTER_UP, false);
    pointerDownId_ = device_->addListenerObject(object, EVENT_POINTER_DOWN, false);
    pointerMoveId_ = device_->addListenerObject(object, EVENT_POINTER_MOVE, false);
}

void IListener::subscribeApplicationEvents(IListener* object)
{
    if (!device_)
        return;
    applicationInitId_ = device_->addListenerObject(object, EVENT_APPLICATION_INIT, false);
    applicationOtherId_ = device_->addListenerObject(object, EVENT_APPLICATION_OTHER, false);
}

void IListener::subscribeFrameEvent(IListener* object, bool front)
{
    if (!device_)
        return;
    frameId_ = device_->addListenerObject(object, EVENT_FRAME, front);
}

void IListener::unsubscribeAll()
{
    if (!device_)
        return;
    for (uint32_t* id : {&pointerMoveId_, &pointerUpId_, &pointerDownId_, &applicationInitId_,
                         &applicationOtherId_, &frameId_}) {
        if (*id != 0)
            device_->removeListener(*id);
        *id = 0;
    }
}

DeviceMessageListener::DeviceMessageListener() { DeviceManager::instance().addDeviceMessageListener(this); }

DeviceMessageListener::~DeviceMessageListener() { DeviceManager::instance().removeDeviceMessageListener(this); }

} // namespace kel
