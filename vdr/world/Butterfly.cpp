// Bird and Butterfly: a model carried along a path tag, the path advanced at a fifteenth of the frame time.
#include "world/Butterfly.h"

#include "core/DeviceManager.h"
#include "graphics/Renderer.h"
#include "resource/ContentManager.h"
#include "resource/MOModel.h"
#include "resource/MOTag.h"

#include <string>

namespace vdr {

// Carries models along an animated path: think places the model at its path tag, and both update
// methods go through fly, which advances path and model and draws. A Butterfly has its own model
// instance, but its path model comes from the content cache, so the path's animation state is
// common to all butterflies.
Bird::Bird() : Entity(kEntityBird) {}

void Bird::think()
{
    if (!pathModel || !model)
        return;
    pathTag = pathModel->GetTag(tagName);
    if (!pathTag)
        return;
    kel::Matrix4f local = pathTag->GetMatrix();
    // The tag's matrix is relative to the path model, whose own transform then brings it into the
    // world.
    kel::MatrixMultiply4x4(model->transform, local, pathModel->transform);
    // Prepended, so the turn acts in the model's own axes and does not shift it off the path.
    MatrixPrependRotation(model->transform, kel::QuaternionFromEuler(1.5707964f, 0.0f, -1.5707964f));
}

void Bird::fly(float modelScale)
{
    if (!model || !pathModel)
        return;
    const float dt = kel::DeviceManager::instance().getFrameTime();
    pathModel->Update(dt / 15.0f);
    model->Update(dt);
    // Zero, as Bird passes, leaves the model's scale alone.
    if (modelScale > 0.0f)
        model->scale = {modelScale, modelScale, modelScale};
    model->Draw();
}

void Bird::update(uint32_t) { fly(0.0f); }

Butterfly::Butterfly(int kind) : Bird(kEntityButterfly)
{
    kel::ContentManager& content = kel::ContentManager::instance();
    const std::string n = std::to_string(kind);
    model = content.LoadModelInstance("store/models/butterfly_" + n + ".mob");
    if (model) {
        if (kel::MOAnimation* clip = content.LoadAnimation("store/models/animation/butterfly_fly_" + n))
            model->AddAnimation(clip);
        model->SetAnimation("fly_" + n);
        model->playing = true;
        model->looping = 1;
    }
    // The path is the cache's and shared by every butterfly; each update advances it.
    pathModel = content.LoadModel("store/models/butterfly_path");
    if (pathModel) {
        // Only the first butterfly finds the clip missing; later ones must not add it to the
        // shared path again.
        if (!pathModel->HasAnimation("process"))
            if (kel::MOAnimation* clip = content.LoadAnimation("store/models/animation/butterfly_path.moxva"))
                pathModel->AddAnimation(clip);
        // Starting it again would throw butterflies already flying back to the start.
        if (pathModel->currentAnimation == nullptr) {
            pathModel->SetAnimation("process");
            pathModel->playing = true;
            pathModel->looping = 1;
        }
    }
    tagName = "butterfly_tag_" + n;
    pathTag = pathModel ? pathModel->GetTag(tagName) : nullptr;
}

void Butterfly::update(uint32_t) { fly(1.5f); }

void Butterfly::drawPickVolume()
{
    kel::Renderer* renderer = kel::DeviceManager::instance().renderer;
    if (!renderer || !model)
        return;
    renderer->pushMatrix();
    renderer->multiplyMatrix(kel::MATRIX_WORLD, &model->transform);
    // The low 24 bits of the colour carry the pick id.
    renderer->setMaterialColor(0xFF000000u | (pickId & 0xFFFFFFu));
    renderer->drawBox(70.0f, 70.0f, 70.0f, 0);
    renderer->setMaterialColor(0xFFFFFFFFu);
    renderer->popMatrix();
}

void Butterfly::addPickSpheres(std::vector<PickSphere>& spheres)
{
    const kel::Vector3f at = getPosition();
    spheres.push_back({70.0f, at.x, at.y, at.z, pickId});
}

} // namespace vdr
