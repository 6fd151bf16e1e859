// Fixture of the playback tests: a manager on the loopback device whose passes the test runs itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "SoundTestSupport.h"
#include "core/DeviceManager.h"
#include "sound/Sound.h"
#include "sound/al/OpenALSoundManager.h"

namespace sound_test {

// No sound thread runs, so nothing advances until a test calls Run or UpdateSounds, which makes
// the results repeatable.
class SoundPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(loop.ready());
        // The device manager is shared by the whole process, so its flags are set afresh for each
        // test.
        device.active = true;
        device.desktopLocked = false;
        device.fullscreen = false;
        manager = std::make_unique<kel::OpenALSoundManager>(loop.device, loop.context, false);
        ASSERT_TRUE(manager->IsInitialized());
        ASSERT_FALSE(manager->threadStarted());
    }
    void TearDown() override
    {
        for (kel::Sound* sound : manager->listedSounds())
            manager->removeSound(sound);
        manager.reset();
    }

    // Renders the frames in blocks, with one sound-thread pass before each block.
    std::vector<float> Run(size_t frames, int block = 256)
    {
        std::vector<float> out;
        out.reserve(frames * 2);
        // Whole blocks only: 300 frames with blocks of 256 render 512 frames, or 1024 floats at
        // two per frame.
        for (size_t done = 0; done < frames; done += static_cast<size_t>(block)) {
            manager->UpdateSounds();
            std::vector<float> part = loop.render(block);
            out.insert(out.end(), part.begin(), part.end());
        }
        return out;
    }

    kel::Sound* Create(const std::string& name, const std::string& bytes, int type)
    {
        // The resource is freed on return, while the sound lives on in the manager.
        std::unique_ptr<kel::ResourceData> resource(MemoryResource(name, bytes, type));
        return manager->CreateSound2D(resource.get());
    }

    kel::Sound* CreateFromFile(const std::string& path)
    {
        std::unique_ptr<kel::ResourceData> resource(kel::ResourceData::OpenFile(path.c_str()));
        return manager->CreateSound2D(resource.get());
    }

    static float Gain(uint32_t source)
    {
        // No valid gain is negative, so -1 shows that the query failed.
        float gain = -1.0f;
        alGetSourcef(source, AL_GAIN, &gain);
        return gain;
    }

    // Declared before the manager because members are destroyed in reverse order: the device and
    // context must outlast it.
    Loopback loop;
    kel::DeviceManager& device = kel::DeviceManager::instance();
    std::unique_ptr<kel::OpenALSoundManager> manager;
};

} // namespace sound_test
