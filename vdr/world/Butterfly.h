// Ambient flyers that follow a tag of an animated path model: Bird (no model of its own) and Butterfly.
#pragma once

#include "world/Entity.h"

#include <string>

namespace kel {
class MOTag;
}

namespace vdr {

class Bird : public Entity {
public:
    Bird();
    // Without a model, a path model or its tag these do nothing.
    void think() override;
    void update(uint32_t flag) override;

    kel::MOTag* pathTag = nullptr;       // not owned
    std::string tagName;
    kel::MOModel* pathModel = nullptr;   // not owned

protected:
    explicit Bird(int32_t type) : Entity(type) {}
    // Advances the path by a fifteenth of the frame time and the model by all of it, then draws.
    void fly(float modelScale);
};

class Butterfly : public Bird {
public:
    // Kind i: its own instance of "store/models/butterfly_<i>.mob" on the shared cached path.
    explicit Butterfly(int kind);
    void update(uint32_t flag) override;
    void onClick() override { die(); }
    void drawPickVolume() override;
    void addPickSpheres(std::vector<PickSphere>& spheres) override;
};

} // namespace vdr
