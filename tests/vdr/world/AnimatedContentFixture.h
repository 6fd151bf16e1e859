// Checks the store content tests of animated models share: models with their materials, clips by name and length, bare names resolving to their own files, instances playing a clip.
#pragma once

#include "ContentFixture.h"
#include "resource/MOAnimation.h"
#include "resource/MOTag.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

class AnimatedContentFixture : public ContentFixture {
protected:
    explicit AnimatedContentFixture(const char* group) : ContentFixture(group) {}

    // The model loads through the cache with meshes; a mesh naming a material of its own (none, or the XML
    // reader's "default.mom", is the hand-written default) must find it with a texture that decodes.
    kel::MOModel* ExpectModel(const std::string& name)
    {
        kel::MOModel* model = cm.LoadModel(name);
        EXPECT_NE(model, nullptr) << name;
        if (!model)
            return nullptr;
        EXPECT_GT(model->meshCount, 0) << name;
        for (int32_t i = 0; i < model->meshCount; ++i)
            if (!model->GetWrappedMeshAt(i)->materialName.empty() &&
                model->GetWrappedMeshAt(i)->materialName != "default.mom")
                ExpectMaterial(model->GetWrappedMeshAt(i)->materialName, name);
        return model;
    }

    // The animation holds the named clip, lasting from minSeconds to maxSeconds (frame count over frame rate).
    kel::MOAnimation* ExpectClip(const std::string& file, const std::string& clip, double minSeconds = 0.2,
                                 double maxSeconds = 30)
    {
        kel::MOAnimation* animation = cm.LoadAnimation(file);
        EXPECT_NE(animation, nullptr) << file;
        if (!animation)
            return nullptr;
        EXPECT_EQ(animation->GetName(), clip) << file;
        EXPECT_GT(animation->frameRate, 0) << file;
        const double seconds = animation->frameRate > 0 ? double(animation->frameCount) / animation->frameRate : 0;
        EXPECT_GE(seconds, minSeconds) << file;
        EXPECT_LE(seconds, maxSeconds) << file;
        return animation;
    }

    // A bare name must resolve to this exact file, not to a longer name sharing its prefix.
    void ExpectResolves(const std::string& bare, const std::string& exact)
    {
        std::unique_ptr<kel::ResourceData> file(cm.FindResource(bare));
        ASSERT_TRUE(file->IsOpen()) << bare;
        EXPECT_EQ(std::string(file->GetName()), exact) << bare;
    }

    // A new instance of the model with the clips attached (each must fit it).
    std::unique_ptr<kel::MOModel> Instance(kel::MOModel& model, const std::vector<kel::MOAnimation*>& clips)
    {
        std::unique_ptr<kel::MOModel> instance(model.CreateInstance());
        for (kel::MOAnimation* clip : clips) {
            if (clip) {
                EXPECT_TRUE(instance->AddAnimation(clip)) << clip->GetName();
            }
        }
        return instance;
    }

    // Advances the instance frame by frame at 30 frames a second, as the game does (a clip's last pose is the
    // one of the last update before its end).
    static void Run(kel::MOModel& instance, double seconds)
    {
        for (double t = 0; t < seconds; t += 1.0 / 30)
            instance.Update(std::min(1.0 / 30, seconds - t));
    }

    // Plays the clip once from its start and reports whether it has stopped after the given seconds.
    static bool StoppedAfter(kel::MOModel& instance, const char* clip, double seconds)
    {
        instance.PlayAnimation(clip);
        Run(instance, seconds);
        return !instance.playing;
    }

    static kel::Vector3f TagAt(kel::MOModel& instance, const std::string& tag)
    {
        kel::MOTag* t = instance.GetTag(tag);
        EXPECT_NE(t, nullptr) << tag;
        return t ? t->position : kel::Vector3f{0, 0, 0};
    }

    static float Distance(const kel::Vector3f& a, const kel::Vector3f& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    }

    // The largest distance of a vertex of the model's meshes from the origin in the picture plane (x, y), as the
    // last update left the drawn vertices.
    static float Reach(const kel::MOModel& model)
    {
        float reach = 0;
        for (int32_t i = 0; i < model.meshCount; ++i)
            for (const kel::MORenderVertex& v : model.GetWrappedMeshAt(i)->mesh->renderVertices)
                reach = std::max(reach, std::sqrt(v.position.x * v.position.x + v.position.y * v.position.y));
        return reach;
    }

    // A sprite drawn blended: the PNG decodes as RGBA, clear at its corners and covered somewhere inside.
    void ExpectSprite(const std::string& name)
    {
        std::unique_ptr<kel::ResourceData> file(cm.FindResource(name));
        ASSERT_TRUE(file->IsOpen()) << name;
        kel::PNGImage image(file.get());
        ASSERT_TRUE(image.loaded) << name;
        ASSERT_EQ(image.format, kel::IMAGE_FORMAT_RGBA) << name;
        ASSERT_GT(image.width, 0) << name;
        const int w = image.width, h = image.height;
        auto alpha = [&](int x, int y) { return image.pixels[(size_t(y) * w + x) * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0) << name;
        EXPECT_EQ(alpha(w - 1, h - 1), 0) << name;
        int covered = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                covered += alpha(x, y) > 128;
        EXPECT_GT(covered, w * h / 20) << name;
    }
};
