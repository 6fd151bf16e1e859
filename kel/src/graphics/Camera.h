// The eye, target, clipping range, field of view and viewport size a scene's 3D view is built from.
#pragma once

#include <cstdint>

#include "core/Math.h"

namespace kel {

class Camera {
public:
    Camera(uint32_t width, uint32_t height);
    virtual ~Camera();

    virtual Vector3f getPosition();
    virtual Vector3f getTarget();
    // Kept for callers; the renderer's view uses its own up vector (0, 1, 0).
    virtual Vector3f getUp();
    virtual void setPosition(const Vector3f& position);
    virtual void setPositionX(float value);
    virtual void setPositionY(float value);
    virtual void setPositionZ(float value);
    virtual void addPositionX(float value);
    virtual void addPositionY(float value);
    virtual void addPositionZ(float value);
    virtual void setTarget(const Vector3f& target);
    virtual void setTargetX(float value);
    virtual void setTargetY(float value);
    virtual void setTargetZ(float value);
    virtual void addTargetX(float value);
    virtual void addTargetY(float value);
    virtual void addTargetZ(float value);
    virtual void setUp(const Vector3f& up);
    virtual void setUpX(float value);
    virtual void setUpY(float value);
    virtual void setUpZ(float value);
    virtual void addUpX(float value);
    virtual void addUpY(float value);
    virtual void addUpZ(float value);
    virtual float getNear();
    virtual float getFar();
    // Vertical field of view in degrees.
    virtual float getFov();
    virtual float getAspect();
    virtual void setNear(float value);
    virtual void setFar(float value);
    virtual void setFov(float value);
    // Holds until the next setWidth or setHeight.
    virtual void setAspect(float value);
    virtual uint32_t getWidth();
    virtual uint32_t getHeight();

    // Both recompute the aspect from width and height; a zero height is not guarded (callers pass the window).
    void setWidth(uint32_t width);
    void setHeight(uint32_t height);

private:
    void updateAspect();

    Vector3f position_ = {0.0f, 0.0f, 0.0f};
    Vector3f target_ = {0.0f, 0.0f, 0.0f};
    Vector3f up_ = {0.0f, 1.0f, 0.0f};
    float near_ = 0.1f;
    float far_ = 500.0f;
    float fov_ = 60.0f;
    uint32_t width_;
    uint32_t height_;
    float aspect_ = 0.0f;
};

} // namespace kel
