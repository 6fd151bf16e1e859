// OggSound: an Ogg Vorbis file streamed through vorbisfile into two alternating 64 KiB OpenAL buffers.
#pragma once

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <string>

#include "sound/al/SourceSound.h"
#include "win32/sync.h"

namespace kel {

class ResourceData;

class OggSound : public SourceSound {
public:
    static constexpr int kChunkSize = 65536;

    OggSound(SoundManager* manager, ResourceData* resource);
    ~OggSound() override;

    // The manager's recursive lock, shared with the sound thread's pass.
    void setLock(CRITICAL_SECTION* lock) { lock_ = lock; }

    void Update() override;
    void Play() override;
    void PlayLooped() override;
    // Length of the chunk in the current buffer, in whole seconds.
    int32_t GetDuration() override;
    void Pause() override;
    void Resume() override;
    void PlayFadeOut() override {}
    void Stop() override;
    void SetVolume(float volume) override;

    // The sound thread's refill in three steps, so that a pass decodes outside the manager's lock:
    // beginRefill (manager's lock held) takes a played-out buffer off the source and answers whether
    // decoding must follow; decodeRefill (manager's lock not needed; enter the decoder lock under the
    // manager's lock first, decodeRefill leaves it) decodes the next chunk into that buffer;
    // finishRefill (manager's lock held) queues it. Play and Stop in between cancel the refill.
    bool beginRefill();
    void enterDecoder() { EnterCriticalSection(&decoderLock_); }
    void decodeRefill();
    void finishRefill();

    bool opened() const { return opened_; }
    int32_t channels() const { return channels_; }
    int32_t rate() const { return rate_; }

private:
    class Guard;

    enum class Refill { None, Taken, Decoded };

    void loadOgg(ResourceData* resource);
    int fillChunk();
    // Decodes the next chunk into the buffer; the size given to it, 0 at the end of a non-looping
    // stream, which is then rewound. Under the decoder lock.
    int decodeInto(uint32_t buffer);
    // Decodes the next chunk into the buffer and queues it; a looping stream wraps to its start.
    // False at the end of a non-looping stream, which is then rewound and marked ended.
    bool queueNextChunk(uint32_t buffer);
    void rewind();
    void unqueueAll();

    int32_t rate_ = 0;
    int32_t channels_ = 1;
    std::atomic<bool> looping_{false};
    uint32_t buffers_[2] = {0, 0};
    int current_ = 0;
    char chunk_[kChunkSize];
    // Guards the decoder (file_, chunk_, stream_) and the refill state. Taken after the manager's lock,
    // never before it; Pause and Resume leave it alone, so they never wait for a decode.
    CRITICAL_SECTION decoderLock_;
    Refill refill_ = Refill::None;
    uint32_t refillBuffer_ = 0;
    int refillSize_ = 0;
    // Zeroed, and only handed to the decoder once it opened.
    OggVorbis_File file_;
    bool opened_ = false;
    // The stream was played out: no refill until the next Play.
    std::atomic<bool> ended_{false};
    ResourceData* stream_ = nullptr;
    CRITICAL_SECTION* lock_ = nullptr;
};

} // namespace kel
