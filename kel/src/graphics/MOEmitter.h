// Particle effects on model tags: an MOEmitter makes its effect follow a tag as the model moves and
// animates; an EmitterMap keeps an owner's emitters by name and starts, stops, updates and deletes them together.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "core/Math.h"
#include "resource/MOObject.h"

namespace kel {

class MP_Emitter;

// Made in this order: construct on a model and tag, setParticlesEffectName, SetParticlesMoveMode
// (1 for creatures, pests and targets; 0 for the story and level scenes), SetPlaying, then into an EmitterMap.
class MOEmitter : public MOObject {
public:
    // Kind 1; no effect is bound yet.
    MOEmitter(MOModel* model, const std::string& tagName);
    // Stops the effect and deletes it through MP_Manager (an error is logged when the manager refuses).
    ~MOEmitter() override;

    // Binds a duplicate of the named prototype, interrupted (state 2) at time 0, every move and turn a jump.
    // The name already bound only interrupts and restarts the effect; an unknown name logs an error and
    // leaves the emitter without effect.
    void setParticlesEffectName(const std::string& effectName);
    // Restarts the effect and sets its state to 1 (true) or 0 (false); nothing without an effect.
    void SetPlaying(bool playing);
    // 0: the effect keeps running after its interval (kit mode value 1); 1: it stops once its time leaves
    // the interval (kit mode value 0). Nothing without an effect.
    void SetParticlesMoveMode(int32_t mode);
    // The kit restarts the effect: time 0, interrupt flag cleared. Nothing without an effect.
    void Restart();
    // Follows the tag once; called once per frame inside the 3D pass, while the renderer's world matrix
    // holds the placement under which the model is drawn.
    void Update();
    void update() override { Update(); }

    MP_Emitter* GetEmitter() const { return emitter_; }
    const std::string& GetEffectName() const { return effectName_; }
    int32_t GetMoveMode() const { return moveMode_; }
    bool IsPlaying() const { return playing_; }
    // Multiplies the tag's mean scale before it is handed to the effect (1.0 initially).
    float GetScaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float factor) { scaleFactor_ = factor; }
    // World position handed to the effect by the last update; all zero means none yet.
    Vector3f GetLastPosition() const { return lastPosition_; }
    // Tag rotation handed to the effect; the identity means none yet.
    Quaternion GetLastRotation() const { return lastRotation_; }

private:
    void DeleteEffect();
    // Whether the kit says the effect's life under the move mode is over.
    bool EffectEnded() const;

    Vector3f lastPosition_{0.0f, 0.0f, 0.0f};
    Quaternion lastRotation_{0.0f, 0.0f, 0.0f, 1.0f};
    bool playing_ = false;
    MP_Emitter* emitter_ = nullptr; // owned through MP_Manager
    std::string effectName_;
    int32_t moveMode_ = 1;
    float scaleFactor_ = 1.0f;
};

// An owner's objects on tags by name, owned by the map and visited in ascending name order. It holds
// emitters only: the loops that play and stop skip anything else, and every loop skips a null entry.
class EmitterMap {
public:
    using Map = std::map<std::string, MOObject*>;

    EmitterMap() = default;
    // destroy().
    ~EmitterMap();
    EmitterMap(const EmitterMap&) = delete;
    EmitterMap& operator=(const EmitterMap&) = delete;

    // Enters the object under the name and takes it over; an object already under that name is deleted.
    void add(const std::string& name, MOObject* object);
    // Null when no object stands under the name.
    MOObject* get(const std::string& name) const;
    MOEmitter* getEmitter(const std::string& name) const;

    // MOEmitter::SetPlaying with true on every object.
    void playAll();
    // MOEmitter::SetPlaying with false on every object.
    void stopAll();
    // The update operation of every object.
    void update();
    // Deletes every object (a null entry is skipped) and empties the map.
    void clear();
    // clear(), then gives back the map's own storage; the owner's destructor calls it.
    void destroy();

    size_t size() const { return objects_.size(); }
    bool empty() const { return objects_.empty(); }
    Map::const_iterator begin() const { return objects_.begin(); }
    Map::const_iterator end() const { return objects_.end(); }
    // The map itself, for owners that fill it directly; what it holds is deleted by clear().
    Map& objects() { return objects_; }

private:
    Map objects_;
};

} // namespace kel
