// Receivers of device events and device messages, and the entries of the device manager's listener list.
#pragma once

#include <cstdint>

namespace kel {

class DeviceManager;
struct KeyEvent;

// Device event types; 6 is subscribed by the application events of IListener but never fired.
enum DeviceEventType : uint32_t {
    EVENT_KEYBOARD = 0,
    EVENT_POINTER_MOVE = 1,
    EVENT_POINTER_UP = 2,
    EVENT_POINTER_DOWN = 3,
    EVENT_APPLICATION_INIT = 4,
    EVENT_FRAME = 5,
    EVENT_APPLICATION_OTHER = 6,
    EVENT_RESIZE = 7,
};

// The function forms of the events: keyboard (event), pointer move and resize (two values),
// pointer buttons (x, y, button), init and frame (none).
typedef void (*KeyboardListener)(KeyEvent event);
typedef void (*PointListener)(int32_t a, int32_t b);
typedef void (*ButtonListener)(int32_t x, int32_t y, int32_t button);
typedef void (*PlainListener)();

class IListener;

// One registration. The function is kept type-erased with its form, so delivery only calls a
// function through the form it was registered with.
struct ListenerEntry {
    enum Kind : uint32_t { KIND_FUNCTION = 0, KIND_OBJECT = 1 };
    enum Form : uint32_t { FORM_NONE, FORM_KEYBOARD, FORM_POINT, FORM_BUTTON, FORM_PLAIN };

    uint32_t id = 0;
    void (*function)() = nullptr;
    IListener* object = nullptr;
    uint32_t type = 0;
    uint32_t kind = KIND_FUNCTION;
    uint32_t form = FORM_NONE;
    // Removed while a delivery was walking the list; swept once the outermost delivery ends.
    bool removed = false;
};

// Base of objects that receive pointer, application-init and frame events. Key events never reach
// objects. Entries do not own their objects; the destructor removes every subscription.
class IListener {
public:
    IListener();
    virtual ~IListener();

    // Always true; no class changes it.
    virtual bool isListening();
    virtual void onPointerMove(int32_t x, int32_t y);
    virtual void onPointerUp(int32_t x, int32_t y, int32_t button);
    virtual void onPointerDown(int32_t x, int32_t y, int32_t button);
    virtual void onKeyUp(uint32_t key);
    virtual void onKeyDown(uint32_t key);
    virtual void onApplicationInit();
    virtual void onApplicationDraw();
    virtual void onApplicationClose();
    // Removes every subscription, then remembers the device manager.
    virtual void attach(DeviceManager* device);

    // Each does nothing while the object is not attached.
    void subscribePointerEvents(IListener* object);
    void subscribeApplicationEvents(IListener* object);
    void subscribeFrameEvent(IListener* object, bool front);
    void unsubscribeAll();

    DeviceManager* device() const { return device_; }

protected:
    DeviceManager* device_;
    uint32_t pointerMoveId_;
    uint32_t pointerUpId_;
    uint32_t pointerDownId_;
    uint32_t applicationInitId_;
    uint32_t applicationOtherId_;
    uint32_t frameId_;
};

// Device message codes (see DeviceMessage in DeviceManager.h). Construction appends the object to the
// device manager's device-message listeners; destruction removes exactly that object.
class DeviceMessageListener {
public:
    DeviceMessageListener();
    virtual ~DeviceMessageListener();
    DeviceMessageListener(const DeviceMessageListener&) = delete;
    DeviceMessageListener& operator=(const DeviceMessageListener&) = delete;

    virtual void onDeviceMessage(uint32_t code) = 0;
};

} // namespace kel
