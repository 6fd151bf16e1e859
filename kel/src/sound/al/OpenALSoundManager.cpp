// The OpenAL sound manager: device start-up, sound creation by format, and the 5 ms sound-thread pass.
#include "sound/al/OpenALSoundManager.h"

#include <AL/al.h>
#include <AL/alut.h>

#include <algorithm>

#include "core/DeviceManager.h"
#include "core/Log.h"
#include "core/Worker.h"
#include "resource/ResourceData.h"
#include "sound/al/EmptySound.h"
#include "sound/al/OggSound.h"
#include "sound/al/WavSound.h"
#include "win32/timing.h"

namespace kel {

// Keeps one list of sounds behind one lock and services it from a background thread. Start-up
// makes a context current, marks the manager initialised and then starts the thread; after a
// failure it stays uninitialised and CreateSound2D hands out EmptySound objects. Creation picks
// the sound class by resource type or leading bytes and lists the result. Each pass updates the
// listed sounds and their gain under the lock, decodes streams outside it, then takes it again to
// queue the chunks. Pausing, clearing and removal take the same lock, so they fall between those
// steps.
OpenALSoundManager::OpenALSoundManager()
{
    Initialization();
}

OpenALSoundManager::OpenALSoundManager(ALCdevice* device, ALCcontext* context, bool runThread)
    : runThread_(runThread), device_(device), context_(context)
{
    Initialization();
}

void OpenALSoundManager::Initialization()
{
    type_ = 2;
    soundVolume_.store(1.0f);
    musicVolume_.store(0.7f);
    focus_.store(1.0f);
    // Must come before the first early return: the destructor enters and deletes the lock even
    // when start-up failed.
    InitializeCriticalSection(&lock_);

    Log& log = Log::instance();
    bool started;
    if (context_) {
        // freealut only decodes here; the caller's context stays the caller's.
        started = device_ && alcMakeContextCurrent(context_) && alutInitWithoutContext(nullptr, nullptr);
    } else {
        started = alutInit(nullptr, nullptr);
    }
    if (!started) {
        log.warning("OpenALSoundManager::Initialization() Initialization failed\n");
        ALenum alutError = alutGetError();
        if (alutError != ALUT_ERROR_NO_ERROR)
            log.warning("OpenALSoundManager::Initialization() Alut error: %s\n", alutGetErrorString(alutError));
        return;
    }
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        log.error("OpenALSoundManager::Initialization() Initialization failed with error #%d\n", error);
        return;
    }
    initialised_.store(true);
    if (!runThread_)
        return;
    // The thread may begin its first pass before this call returns, so the lock, the volumes and
    // the context have to be ready by now.
    uintptr_t handle = _beginthread(&OpenALSoundManager::SoundThread, 0, this);
    if (handle == static_cast<uintptr_t>(-1)) {
        // Without its thread no stream would ever be refilled: run muted instead.
        log.error("OpenALSoundManager::Initialization() The sound thread could not be started\n");
        alutExit();
        initialised_.store(false);
        return;
    }
    thread_ = handle;
    // Set only for a running thread, since the destructor would otherwise wait forever for an
    // acknowledgement.
    threadStarted_ = true;
}

OpenALSoundManager::~OpenALSoundManager()
{
    if (threadStarted_) {
        stop_.store(1);
        // Waits until the pass in progress has ended. The caller must not hold lock_ here, or that
        // pass could never finish.
        while (stop_.load() != 0)
            Sleep(5);
    }
    // Comes before Shutdown because stopping a source needs the context, which alutExit may
    // destroy.
    stopAllSounds();
    Shutdown();
    // Last, since listed Ogg sounds still hold the lock.
    DeleteCriticalSection(&lock_);
}

void OpenALSoundManager::SoundThread(void* self)
{
    OpenALSoundManager* manager = static_cast<OpenALSoundManager*>(self);
    while (manager->stop_.load() == 0) {
        manager->UpdateSounds();
        Sleep(5);
    }
    // The acknowledgement: the manager may be freed right after this store.
    manager->stop_.store(0);
}

void OpenALSoundManager::Shutdown()
{
    // Lets the destructor call this again after an explicit Shutdown without a second alutExit.
    if (!initialised_.load())
        return;
    alutExit();
    initialised_.store(false);
}

// Called with lock_ held, as it adds to the list the sound thread walks. Answers null, and lists
// nothing, when neither type nor leading bytes are known.
Sound* OpenALSoundManager::createSound(ResourceData* resource, bool positional)
{
    char magic[2] = {0, 0};
    if (resource->Read(magic, 2) != 2) {
        magic[0] = 0;
        magic[1] = 0;
    }
    // Back to the start, so the decoder sees the two bytes just read.
    resource->Seek(0, 0);

    Sound* sound = nullptr;
    // Type or leading bytes suffice, and WAV is tested first: a resource typed RESOURCE_OGG that
    // begins with "RI" becomes a WavSound.
    if (resource->type == RESOURCE_WAV || (magic[0] == 'R' && magic[1] == 'I')) {
        sound = new WavSound(this, resource);
    } else if (resource->type == RESOURCE_OGG || (magic[0] == 'O' && magic[1] == 'g')) {
        OggSound* ogg = new OggSound(this, resource);
        ogg->setLock(&lock_);
        sound = ogg;
    } else {
        return nullptr;
    }
    sound->setPositional(positional);
    sounds_.push_back(sound);
    return sound;
}

Sound* OpenALSoundManager::CreateSound2D(ResourceData* resource)
{
    ScopedLock guard(&lock_);
    if (!initialised_.load()) {
        Log::instance().warning(
            "OpenALSoundManager::CreateSound2D() Can't load sound from '%s'. OPENAL sound system not initialized.\n",
            resource ? resource->GetName() : "");
        // Not listed, so passes never visit it and removeSound answers false for it; the caller
        // has to delete it.
        return new EmptySound;
    }
    if (!resource)
        return nullptr;
    return createSound(resource, false);
}

Sound* OpenALSoundManager::CreateSound3D(ResourceData* resource)
{
    ScopedLock guard(&lock_);
    if (!resource || !resource->IsOpen()) {
        Log::instance().error("OpenALSoundManager: Can't load sound from '%s'. Can't open resource.",
                              resource ? resource->GetName() : "");
        return new EmptySound;
    }
    return createSound(resource, true);
}

void OpenALSoundManager::ClearSounds()
{
    // The sound thread walks the list under the lock. Unlisted sounds go back to their holders, who
    // may delete them: the pass lets go of them too.
    ScopedLock guard(&lock_);
    sounds_.clear();
    std::fill(refills_.begin(), refills_.end(), nullptr);
}

std::vector<Sound*> OpenALSoundManager::listedSounds()
{
    ScopedLock guard(&lock_);
    return sounds_;
}

void OpenALSoundManager::UpdateSounds()
{
    {
        ScopedLock guard(&lock_);
        updateListed();
    }
    // Streams decode with only their own decoder lock held: main-thread calls go on meanwhile.
    for (size_t i = 0;; ++i) {
        // Read afresh by index in each round, because the lock is dropped between streams and
        // removeSound or ClearSounds may blank later entries meanwhile.
        OggSound* stream = nullptr;
        {
            ScopedLock guard(&lock_);
            if (i >= refills_.size())
                break;
            stream = refills_[i];
            // Entered while the stream is surely listed; its Stop and deletion wait for the decode.
            if (stream)
                stream->enterDecoder();
        }
        if (stream)
            stream->decodeRefill();
    }
    ScopedLock guard(&lock_);
    for (OggSound* stream : refills_)
        if (stream)
            stream->finishRefill();
    refills_.clear();
}

void OpenALSoundManager::updateListed()
{
    const DeviceManager& device = DeviceManager::instance();
    for (Sound* sound : sounds_) {
        if (OggSound* stream = dynamic_cast<OggSound*>(sound)) {
            if (stream->beginRefill())
                refills_.push_back(stream);
        } else {
            sound->Update();
        }

        const bool foreground = device.active && !device.desktopLocked;
        // Stepped per sound, so the fade quickens with a longer list: outside fullscreen, 10
        // sounds take 540 / 10 = 54 passes, at least 270 ms of sleeping. In fullscreen the focus
        // jumps straight to 0 or 1.
        float focus = focus_.load();
        if (!device.fullscreen) {
            focus += foreground ? kFocusStep : -kFocusStep;
            focus = std::min(1.0f, std::max(0.0f, focus));
        } else {
            focus = foreground ? 1.0f : 0.0f;
        }
        focus_.store(focus);

        float volume;
        if (sound->category() == SOUND_CATEGORY_EFFECTS)
            volume = soundVolume_.load();
        else if (sound->category() == SOUND_CATEGORY_MUSIC)
            volume = musicVolume_.load();
        else
            continue;
        sound->setCategoryGain(volume * focus);
        // Setting the volume to its own value pushes the new category gain to the source. Music at
        // 0.7 with focus 0.5 gets a category gain of 0.35.
        sound->SetVolume(sound->GetVolume());
    }
}

void OpenALSoundManager::PauseAll()
{
    ScopedLock guard(&lock_);
    for (Sound* sound : sounds_)
        sound->Pause();
}

// No record is kept of who paused what, so this also resumes sounds paused singly or by
// PauseMusic.
void OpenALSoundManager::ResumeAll()
{
    ScopedLock guard(&lock_);
    for (Sound* sound : sounds_)
        sound->Resume();
}

void OpenALSoundManager::PauseMusic()
{
    ScopedLock guard(&lock_);
    for (Sound* sound : sounds_)
        if (sound->category() == SOUND_CATEGORY_MUSIC)
            sound->Pause();
}

void OpenALSoundManager::ResumeMusic()
{
    ScopedLock guard(&lock_);
    for (Sound* sound : sounds_)
        if (sound->category() == SOUND_CATEGORY_MUSIC)
            sound->Resume();
}

// The sounds stay listed and can be played again.
void OpenALSoundManager::stopAllSounds()
{
    ScopedLock guard(&lock_);
    for (Sound* sound : sounds_)
        sound->Stop();
}

// True means the sound was deleted and the pointer is dead. False, for null or an unlisted sound,
// leaves it untouched with the caller.
bool OpenALSoundManager::removeSound(Sound* sound)
{
    ScopedLock guard(&lock_);
    auto it = std::find(sounds_.begin(), sounds_.end(), sound);
    if (it == sounds_.end() || !sound)
        return false;
    for (OggSound*& stream : refills_)
        if (stream == sound)
            stream = nullptr;
    sound->Stop();
    delete sound;
    sounds_.erase(it);
    return true;
}

} // namespace kel
