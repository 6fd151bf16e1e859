// OggSound: decoding through vorbisfile over a content stream, buffer refills, looping and rewinding.
#include "sound/al/OggSound.h"

#include <AL/al.h>

#include <climits>
#include <cstring>

#include "core/Log.h"
#include "resource/ResourceData.h"

namespace kel {

namespace {

size_t ReadCallback(void* target, size_t size, size_t count, void* source)
{
    ResourceData* stream = static_cast<ResourceData*>(source);
    if (size == 0 || count == 0)
        return 0;
    // Memory streams refuse a read past their end as a whole, so ask only for what is left.
    long long left = static_cast<long long>(stream->GetSize()) - stream->Tell();
    long long wanted = static_cast<long long>(size) * static_cast<long long>(count);
    if (wanted > left)
        wanted = left;
    if (wanted > INT_MAX)
        wanted = INT_MAX;
    if (wanted <= 0)
        return 0;
    int got = stream->Read(target, static_cast<int>(wanted));
    return got <= 0 ? 0 : static_cast<size_t>(got) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    if (offset < INT_MIN || offset > INT_MAX)
        return -1;
    return static_cast<ResourceData*>(source)->Seek(static_cast<int>(offset), origin) < 0 ? -1 : 0;
}

long TellCallback(void* source) { return static_cast<ResourceData*>(source)->Tell(); }

} // namespace

// Takes the manager's lock when it has been handed one.
class OggSound::Guard {
public:
    explicit Guard(CRITICAL_SECTION* lock) : lock_(lock)
    {
        if (lock_)
            EnterCriticalSection(lock_);
    }
    ~Guard()
    {
        if (lock_)
            LeaveCriticalSection(lock_);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    CRITICAL_SECTION* lock_;
};

OggSound::OggSound(SoundManager* manager, ResourceData* resource)
{
    manager_ = manager;
    category_ = SOUND_CATEGORY_MUSIC;
    format_ = AL_FORMAT_STEREO16;
    fadeFactor_.store(0.0f);
    volume_.store(1.0f);
    std::memset(&file_, 0, sizeof(file_));
    InitializeCriticalSection(&decoderLock_);
    alGenBuffers(2, buffers_);
    alGenSources(1, &source_);
    loadOgg(resource);
}

OggSound::~OggSound()
{
    // Stop waits for a decode of this stream still running on the sound thread.
    Stop();
    alDeleteSources(1, &source_);
    alDeleteBuffers(2, buffers_);
    if (opened_)
        ov_clear(&file_);
    delete stream_;
    DeleteCriticalSection(&decoderLock_);
}

void OggSound::loadOgg(ResourceData* resource)
{
    const char* name = resource ? resource->GetName() : "";
    // A file is reopened by its name; a package entry or memory block has no file, so keep a copy.
    ResourceData* stream = nullptr;
    if (resource && resource->GetSourceKind() != SOURCE_FILE && resource->IsOpen())
        stream = resource->CreateSubData(0, -1, resource->type);
    else
        stream = ResourceData::OpenFile(name);

    const ov_callbacks callbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};
    if (!stream->IsOpen() || ov_open_callbacks(stream, &file_, nullptr, 0, callbacks) != 0) {
        Log::instance().error("OggSound::loadOgg() Loading file '%s' failed\n", name);
        std::memset(&file_, 0, sizeof(file_));
        delete stream;
        return;
    }
    vorbis_info* info = ov_info(&file_, -1);
    if (!info || info->channels < 1 || info->channels > 2) {
        // Only mono and stereo have a 16-bit OpenAL format.
        Log::instance().error("OggSound::loadOgg() Loading file '%s' failed\n", name);
        ov_clear(&file_);
        std::memset(&file_, 0, sizeof(file_));
        delete stream;
        return;
    }
    stream_ = stream;
    opened_ = true;
    channels_ = info->channels;
    rate_ = static_cast<int32_t>(info->rate);
    format_ = channels_ == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

int OggSound::fillChunk()
{
    if (!opened_)
        return 0;
    int filled = 0;
    int section = 0;
    while (filled < kChunkSize) {
        long got = ov_read(&file_, chunk_ + filled, kChunkSize - filled, 0, 2, 1, &section);
        if (got <= 0)
            break;
        filled += static_cast<int>(got);
    }
    return filled;
}

void OggSound::rewind()
{
    if (opened_)
        ov_time_seek(&file_, 0.0);
}

int OggSound::decodeInto(uint32_t buffer)
{
    int size = fillChunk();
    if (size == 0 && looping_.load()) {
        rewind();
        size = fillChunk();
    }
    if (size == 0) {
        rewind();
        return 0;
    }
    alBufferData(buffer, format_, chunk_, size, rate_);
    // The short last chunk is queued; the next one starts again at the beginning.
    if (size < kChunkSize && looping_.load())
        rewind();
    return size;
}

bool OggSound::queueNextChunk(uint32_t buffer)
{
    Guard decoder(&decoderLock_);
    if (decodeInto(buffer) == 0) {
        ended_.store(true);
        return false;
    }
    ALuint name = buffer;
    alSourceQueueBuffers(source_, 1, &name);
    return true;
}

void OggSound::unqueueAll()
{
    // Only for a source that is not playing: then every queued buffer counts as processed.
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    ALuint names[2];
    for (ALint i = 0; i < processed && i < 2; ++i)
        alSourceUnqueueBuffers(source_, 1, &names[i]);
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    // A source never started keeps its queue unprocessed; it is let go as a whole.
    if (queued > 0)
        alSourcei(source_, AL_BUFFER, 0);
}

void OggSound::Update()
{
    Guard guard(lock_);
    if (beginRefill()) {
        enterDecoder();
        decodeRefill();
        finishRefill();
    }
}

bool OggSound::beginRefill()
{
    Guard guard(lock_);
    Guard decoder(&decoderLock_);
    if (!opened_ || ended_.load())
        return false;
    // One refill at a time; a buffer already off the source still waits for its chunk.
    if (refill_ != Refill::None)
        return true;
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    if (processed == 1) {
        ALuint name = 0;
        alSourceUnqueueBuffers(source_, 1, &name);
        buffers_[current_] = name;
        refillBuffer_ = name;
        refill_ = Refill::Taken;
        return true;
    }
    if (processed >= 2) {
        // The source ran dry: start over from the current stream position.
        alSourceUnqueueBuffers(source_, 2, buffers_);
        current_ = 0;
        Play();
    }
    return false;
}

void OggSound::decodeRefill()
{
    // Entered by the caller (enterDecoder) while the sound was known to be alive.
    if (refill_ == Refill::Taken) {
        refillSize_ = decodeInto(refillBuffer_);
        refill_ = Refill::Decoded;
    }
    LeaveCriticalSection(&decoderLock_);
}

void OggSound::finishRefill()
{
    Guard guard(lock_);
    Guard decoder(&decoderLock_);
    // Cancelled, or not decoded yet: a later pass decodes a taken buffer.
    if (refill_ != Refill::Decoded)
        return;
    refill_ = Refill::None;
    current_ = 1 - current_;
    if (refillSize_ <= 0) {
        ended_.store(true);
        return;
    }
    ALuint name = refillBuffer_;
    alSourceQueueBuffers(source_, 1, &name);
    if (state() != AL_STOPPED)
        return;
    // The other buffer played out while this one decoded: go on with this one at once and take the
    // played one off (ahead of it in the queue) for the next pass to refill.
    ALint processed = 0;
    alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
    ALint queued = 0;
    alGetSourcei(source_, AL_BUFFERS_QUEUED, &queued);
    if (queued > 1 && processed > 0) {
        alSourceUnqueueBuffers(source_, 1, &name);
        buffers_[current_] = name;
        refillBuffer_ = name;
        refill_ = Refill::Taken;
    }
    alSourcePlay(source_);
}

void OggSound::Play()
{
    Guard guard(lock_);
    if (!opened_)
        return;
    const int32_t now = state();
    if (now == AL_PLAYING)
        return;
    if (now == AL_PAUSED) {
        alSourcePlay(source_);
        return;
    }
    // Buffers left from a natural end are still queued (processed); they cannot be refilled while queued.
    // A refill under way is dropped: its buffer is refilled here.
    Guard decoder(&decoderLock_);
    refill_ = Refill::None;
    unqueueAll();
    ended_.store(false);
    current_ = 0;
    if (!queueNextChunk(buffers_[0]))
        return;
    queueNextChunk(buffers_[1]);
    alSourcePlay(source_);
}

void OggSound::PlayLooped()
{
    looping_.store(true);
    Play();
}

int32_t OggSound::GetDuration()
{
    ALint size = 0, bits = 0, channels = 0, frequency = 0;
    alGetBufferi(buffers_[current_], AL_SIZE, &size);
    alGetBufferi(buffers_[current_], AL_BITS, &bits);
    alGetBufferi(buffers_[current_], AL_CHANNELS, &channels);
    alGetBufferi(buffers_[current_], AL_FREQUENCY, &frequency);
    if (bits <= 0 || channels <= 0 || frequency <= 0)
        return 0;
    return static_cast<int32_t>(static_cast<long long>(size) * 8 / (channels * bits) / frequency);
}

void OggSound::Pause()
{
    Guard guard(lock_);
    if (state() == AL_PLAYING)
        alSourcePause(source_);
}

void OggSound::Resume()
{
    Guard guard(lock_);
    if (state() == AL_PAUSED)
        alSourcePlay(source_);
}

void OggSound::Stop()
{
    Guard guard(lock_);
    Guard decoder(&decoderLock_);
    const int32_t now = state();
    if (now != AL_PLAYING && now != AL_PAUSED)
        return;
    if (now == AL_PAUSED) {
        Play();
        Update();
    }
    alSourceStop(source_);
    rewind();
    unqueueAll();
    ended_.store(false);
    current_ = 0;
    refill_ = Refill::None;
}

void OggSound::SetVolume(float volume)
{
    volume_.store(volume);
    alSourcef(source_, AL_GAIN, categoryGain() * volume);
}

} // namespace kel
