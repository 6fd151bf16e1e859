// The camera's defaults, setters and adders.
#include "graphics/Camera.h"

namespace kel {

namespace {

// The adders sum in double precision and store the float result.
void Add(float& component, float value) { component = static_cast<float>(static_cast<double>(component) + value); }

} // namespace

// Width and height are set before the body runs, so the aspect can be computed at once. Position,
// target, up vector, clipping range and field of view keep their defaults from the class.
Camera::Camera(uint32_t width, uint32_t height) : width_(width), height_(height) { updateAspect(); }

Camera::~Camera() = default;

// The casts come before the division: 800 by 600 gives about 1.333, where integer division would
// give 1.
void Camera::updateAspect() { aspect_ = static_cast<float>(width_) / static_cast<float>(height_); }

// The vectors are returned as copies, so changing a result does not move the camera; use the
// setters or adders.
Vector3f Camera::getPosition() { return position_; }
Vector3f Camera::getTarget() { return target_; }
Vector3f Camera::getUp() { return up_; }

void Camera::setPosition(const Vector3f& position) { position_ = position; }
void Camera::setPositionX(float value) { position_.x = value; }
void Camera::setPositionY(float value) { position_.y = value; }
void Camera::setPositionZ(float value) { position_.z = value; }
// The adders shift one component relative to its current value and leave the other two alone.
// Moving the position does not move the target, so the viewing direction changes unless both are
// shifted.
void Camera::addPositionX(float value) { Add(position_.x, value); }
void Camera::addPositionY(float value) { Add(position_.y, value); }
void Camera::addPositionZ(float value) { Add(position_.z, value); }

void Camera::setTarget(const Vector3f& target) { target_ = target; }
void Camera::setTargetX(float value) { target_.x = value; }
void Camera::setTargetY(float value) { target_.y = value; }
void Camera::setTargetZ(float value) { target_.z = value; }
void Camera::addTargetX(float value) { Add(target_.x, value); }
void Camera::addTargetY(float value) { Add(target_.y, value); }
void Camera::addTargetZ(float value) { Add(target_.z, value); }

// Stored as given, without normalising.
void Camera::setUp(const Vector3f& up) { up_ = up; }
void Camera::setUpX(float value) { up_.x = value; }
void Camera::setUpY(float value) { up_.y = value; }
void Camera::setUpZ(float value) { up_.z = value; }
void Camera::addUpX(float value) { Add(up_.x, value); }
void Camera::addUpY(float value) { Add(up_.y, value); }
void Camera::addUpZ(float value) { Add(up_.z, value); }

float Camera::getNear() { return near_; }
float Camera::getFar() { return far_; }
float Camera::getFov() { return fov_; }
float Camera::getAspect() { return aspect_; }
// Near and far are stored independently, with no check that near stays below far.
void Camera::setNear(float value) { near_ = value; }
void Camera::setFar(float value) { far_ = value; }
void Camera::setFov(float value) { fov_ = value; }
void Camera::setAspect(float value) { aspect_ = value; }
uint32_t Camera::getWidth() { return width_; }
uint32_t Camera::getHeight() { return height_; }

void Camera::setWidth(uint32_t width)
{
    // The new size must be stored first, because updateAspect reads the members. This also
    // replaces a value given to setAspect.
    width_ = width;
    updateAspect();
}

void Camera::setHeight(uint32_t height)
{
    // Resizing 800 by 600 to 1280 by 720 through both setters passes through 1280 / 600, about
    // 2.133, before reaching 1.778.
    height_ = height;
    updateAspect();
}

} // namespace kel
