#include "Files/Sound/Audio_Ogg.h"

#include <tremor/ivorbisfile.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/MemoryManager.h"

COggAudio g_OggAudio;

namespace {

constexpr int kBlockBytes = 16384;  // one buffer's worth of decoded samples
constexpr int kThreadCycleMs = 16;  // a decoding thread wakes this often
constexpr size_t kLogBytes = 2048;  // a thread's log, NUL included
constexpr int64_t kOvEInval = -131; // OV_EINVAL: the decoder cannot tell the length

// Command bits of a channel.
constexpr uint8_t kPlay = 1, kLoop = 2, kPauseMark = 4, kStop = 8, kReposition = 16;

// Text collected on a worker thread and printed by the main thread.
struct OggLog {
    CMutex* mutex = nullptr;
    char text[kLogBytes] = {};
    bool hasText = false;

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        mutex->Lock();
        hasText = true;
        size_t used = std::strlen(text);
        std::snprintf(text + used, kLogBytes - used, "%s", line);
        mutex->Unlock();
    }
    // Main thread: prints the text after "(%d): " with the owner's number.
    void Flush(int owner)
    {
        mutex->Lock();
        if (hasText) {
            dbg_csol->Output("(%d): ", owner);
            dbg_csol->Output("%s", text);
            text[0] = 0;
            hasText = false;
        }
        mutex->Unlock();
    }
};

// The decoding members shared by playing channels and one-off decodes. The
// record is the memory stream's data source: the stream reads the sound's
// data block from readPosition.
struct SOggDecoder {
    OggVorbis_File decoder;
    vorbis_info* info = nullptr;
    CAudioSound* sound = nullptr;
    uint32_t readPosition = 0;
    bool open = false; // the decoder holds a stream that ov_clear must free

    SOggDecoder() { std::memset(&decoder, 0, sizeof decoder); }
    ~SOggDecoder() { Clear(); }
    SOggDecoder(const SOggDecoder&) = delete;
    SOggDecoder& operator=(const SOggDecoder&) = delete;

    void Clear()
    {
        if (open) ov_clear(&decoder);
        open = false;
        info = nullptr;
    }
};

size_t OggMemRead(void* destination, size_t size, size_t count, void* source)
{
    auto* record = static_cast<SOggDecoder*>(source);
    const CAudioSound* sound = record->sound;
    uint64_t available = sound->dataSize - std::min(record->readPosition, sound->dataSize);
    uint64_t n = count != 0 && size > std::numeric_limits<uint64_t>::max() / count ? available : uint64_t(size) * count;
    if (n > available) n = available;
    if (n > 0) std::memcpy(destination, sound->data + record->readPosition, size_t(n));
    record->readPosition += uint32_t(n);
    return size_t(n);
}

int OggMemSeek(void* source, ogg_int64_t offset, int origin)
{
    auto* record = static_cast<SOggDecoder*>(source);
    int64_t length = record->sound->dataSize;
    int64_t position;
    switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(record->readPosition) + offset; break;
    case SEEK_END: position = length + offset; break;
    default: return -1;
    }
    if (position < 0 || position > length) {
        record->readPosition = uint32_t(length);
        return -1;
    }
    record->readPosition = uint32_t(position);
    return 0;
}

int OggMemClose(void*) { return 0; } // the data block belongs to the sound

long OggMemTell(void* source) { return long(static_cast<SOggDecoder*>(source)->readPosition); }

const ov_callbacks kMemoryCallbacks = {OggMemRead, OggMemSeek, OggMemClose, OggMemTell};

bool OggOpenMemory(SOggDecoder* record, OggLog* log)
{
    record->Clear();
    record->readPosition = 0;
    int result = ov_open_callbacks(record, &record->decoder, nullptr, 0, kMemoryCallbacks);
    if (result != 0) {
        if (log) log->Add("ov_open_callbacks error %d\n", result);
        return false;
    }
    record->open = true;
    return true;
}

bool OggOpenFile(const std::string& path, SOggDecoder* record, OggLog* log)
{
    record->Clear();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (log) log->Add("Could not open Ogg file %s\n", path.c_str());
        return false;
    }
    int result = ov_open(file, &record->decoder, nullptr, 0);
    if (result != 0) {
        std::fclose(file);
        if (log) log->Add("ov_open error %d\n", result);
        return false;
    }
    record->open = true;
    return true;
}

// Opens the record's sound: a streamed sound from its file, any other from
// its data block.
bool OggOpenSound(SOggDecoder* record, OggLog* log)
{
    const CAudioSound* sound = record->sound;
    if (sound->streamed) return OggOpenFile(sound->streamPath, record, log);
    return OggOpenMemory(record, log);
}

ALenum OggFormat(const vorbis_info* info) { return info->channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16; }

// Decoded bytes a whole-sound decode may claim per byte of Ogg data: far above
// what Vorbis reaches on real sounds, it bounds the memory a damaged stream's
// claimed length can take.
constexpr uint64_t kMostDecodedPerByte = 4096;
constexpr uint64_t kMostDecodedBytes = uint64_t(std::numeric_limits<int32_t>::max()) & ~uint64_t(3);

// One stream on one engine source.
struct SOggChannel : SOggDecoder {
    uint8_t* block = nullptr; // two halves of kBlockBytes
    uint8_t* halves[2] = {nullptr, nullptr};
    int currentHalf = 0;
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    int sourceIndex = -1;
    int state = 0; // 0 closed, 1 playing once, 2 looping, 3 end of stream reached
    bool buffersCreated = false;
    bool active = false;  // guarded: the voice lives while it is set
    uint8_t command = 0;  // guarded: pending command bits
    CAudioSound* pendingSound = nullptr; // guarded
    uint32_t listenerMask = 1;           // guarded
    std::atomic<int> buffersPlayed{0};
    int seekMilliseconds = 0;
    float seekSeconds = 0; // guarded

    void Setup(ALuint sourceName);
    void Teardown();
    void Start(OggLog* log, CMutex* mutex, bool loop, int milliseconds);
    void Seek(OggLog* log, CMutex* mutex, int milliseconds);
    void Refill(OggLog* log, CMutex* mutex, bool loop);
    int DecodeBlock(OggLog* log, ALuint buffer, bool loop);
    void Close();
    void Release(CMutex* mutex)
    {
        mutex->Lock();
        active = false;
        mutex->Unlock();
    }
    void QueueFirstBlocks(OggLog* log, CMutex* mutex, bool loop, bool* opened);
};

void SOggChannel::Setup(ALuint sourceName)
{
    source = sourceName;
    Audio_CheckALError("SOggChannel before alGenBuffers");
    alGenBuffers(2, buffers);
    Audio_CheckALError("SOggChannel alGenBuffers");
    buffersCreated = true;
    block = static_cast<uint8_t*>(std::calloc(2, kBlockBytes));
    halves[0] = block;
    halves[1] = block ? block + kBlockBytes : nullptr;
}

void SOggChannel::Teardown()
{
    Close();
    if (buffersCreated) {
        alDeleteBuffers(2, buffers);
        buffersCreated = false;
    }
    std::free(block);
    block = halves[0] = halves[1] = nullptr;
    Clear();
}

int SOggChannel::DecodeBlock(OggLog* log, ALuint buffer, bool loop)
{
    uint8_t* p = halves[currentHalf];
    int filled = 0;
    while (filled < kBlockBytes) {
        int section = 0;
        long n = ov_read(&decoder, reinterpret_cast<char*>(p + filled), kBlockBytes - filled, &section);
        if (n > 0) {
            filled += int(n);
        } else if (n < 0) {
            log->Add("ov_read error: %ld\n", n);
            currentHalf ^= 1;
            return 0;
        } else {
            if (!loop) break;
            int result = ov_raw_seek(&decoder, 0);
            if (result != 0) {
                log->Add("ov_raw_seek error %d\n", result);
                break;
            }
        }
    }
    if (filled > 0) {
        // Whole frames only: a damaged stream may end inside a frame.
        int frame = info->channels == 1 ? 2 : 4;
        int whole = filled - filled % frame;
        if (whole > 0) alBufferData(buffer, OggFormat(info), p, whole, ALsizei(info->rate));
        filled = whole;
    }
    currentHalf ^= 1;
    return filled;
}

// Decodes into both buffers and queues them; false (channel closed and
// released) when the first block gives nothing.
void SOggChannel::QueueFirstBlocks(OggLog* log, CMutex* mutex, bool loop, bool* opened)
{
    currentHalf = 0;
    if (DecodeBlock(log, buffers[0], loop) <= 0) {
        Close();
        Release(mutex);
        *opened = false;
        return;
    }
    int second = DecodeBlock(log, buffers[1], loop);
    alSourceQueueBuffers(source, second > 0 ? 2 : 1, buffers);
    *opened = true;
}

void SOggChannel::Start(OggLog* log, CMutex* mutex, bool loop, int milliseconds)
{
    if (!sound || !OggOpenSound(this, log)) {
        Release(mutex);
        return;
    }
    state = loop ? 2 : 1;
    info = ov_info(&decoder, -1);
    buffersPlayed = 0;
    if (!info || info->channels <= 0 || info->rate <= 0) {
        Close();
        Release(mutex);
        return;
    }
    alSourcei(source, AL_BUFFER, 0);
    if (ALenum error = alGetError()) log->Add("AL Error %x detaching buffer", unsigned(error));
    alSourcei(source, AL_LOOPING, 0);
    if (ALenum error = alGetError()) log->Add("AL Error %x set looping to false", unsigned(error));
    if (milliseconds > 0) ov_time_seek(&decoder, milliseconds);
    bool opened = false;
    QueueFirstBlocks(log, mutex, loop, &opened);
    if (!opened) return;
    mutex->Lock();
    uint32_t mask = listenerMask;
    mutex->Unlock();
    alPlayListenerMask(mask);
    alSourcePlay(source);
}

void SOggChannel::Refill(OggLog* log, CMutex* mutex, bool loop)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        ++buffersPlayed;
        if (state != 3 && DecodeBlock(log, buffer, loop) > 0)
            alSourceQueueBuffers(source, 1, &buffer);
        else
            state = 3;
    }
    ALint sourceState = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    if (sourceState == AL_STOPPED) {
        if (state == 3) {
            Close();
            Release(mutex);
        } else {
            alSourcePlay(source); // the source ran dry before the next block came
        }
    }
}

void SOggChannel::Seek(OggLog* log, CMutex* mutex, int milliseconds)
{
    if (state == 0) return;
    ALint sourceState = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    bool wasPaused = sourceState == AL_PAUSED;
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
    buffersPlayed = 0;
    ov_time_seek(&decoder, milliseconds);
    bool opened = false;
    QueueFirstBlocks(log, mutex, state == 2, &opened);
    if (!opened) return;
    alSourcePlay(source);
    alSourcef(source, AL_SAMPLE_OFFSET, 0.0f);
    if (wasPaused) alSourcePause(source);
}

void SOggChannel::Close()
{
    if (state == 0) return;
    alSourceStop(source);
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
    Clear();
    state = 0;
    buffersPlayed = 0;
}

// One decoding thread and the channels of every fourth source.
struct COggThread {
    OggLog log;
    std::atomic<bool> quit{false}; // guarded by the mutex for the thread's reads
    bool running = false;
    std::vector<std::unique_ptr<SOggChannel>> channels;
    int threadIndex = -1;
    std::vector<uint8_t> snapshot; // the command each channel took this cycle
    std::unique_ptr<CMutex> mutex;
    std::unique_ptr<CThread> thread;

    bool Create(int index, int stride, int count);
    void Stop();
    void Release();

    SOggChannel* Channel(int k) { return k >= 0 && size_t(k) < channels.size() ? channels[size_t(k)].get() : nullptr; }
};

uint32_t OggDecodeThread(CThread* owner)
{
    auto* self = static_cast<COggThread*>(owner->data);
    CMutex* mutex = self->mutex.get();
    for (;;) {
        uint64_t t0 = Timing_GetMicroseconds();
        mutex->Lock();
        bool quit = self->quit;
        for (size_t k = 0; k < self->channels.size(); ++k) {
            SOggChannel& channel = *self->channels[k];
            self->snapshot[k] = channel.command;
            channel.sound = channel.pendingSound;
            channel.seekMilliseconds = int(channel.seekSeconds * 1000.0);
            channel.command = 0;
        }
        mutex->Unlock();
        if (quit) break;
        for (size_t k = 0; k < self->channels.size(); ++k) {
            SOggChannel& channel = *self->channels[k];
            uint8_t c = self->snapshot[k];
            if (c == 0 && channel.state == 0) continue;
            if (((c & kPlay) || c == kStop) && channel.state != 0) channel.Close();
            if (c == kStop) channel.Release(mutex);
            if (c != kStop && (c & kPlay))
                channel.Start(&self->log, mutex, (c & kLoop) != 0, (c & kReposition) ? channel.seekMilliseconds : 0);
            else if (c != kStop && (c & kReposition))
                channel.Seek(&self->log, mutex, channel.seekMilliseconds);
            if (channel.state != 0) channel.Refill(&self->log, mutex, channel.state == 2);
        }
        int64_t elapsed = int64_t((Timing_GetMicroseconds() - t0) / 1000);
        if (kThreadCycleMs - elapsed > 0) Thread_Sleep(uint32_t(kThreadCycleMs - elapsed));
    }
    mutex->Lock();
    for (auto& channel : self->channels)
        if (channel->state != 0) {
            channel->Close();
            channel->active = false;
        }
    mutex->Unlock();
    return 0;
}

bool COggThread::Create(int index, int stride, int count)
{
    if (count <= 0 || index + stride * (count - 1) >= Audio_SourceCount()) return false;
    channels.clear();
    for (int k = 0; k < count; ++k) {
        auto channel = std::make_unique<SOggChannel>();
        channel->Setup(Audio_SourceName(index + stride * k));
        channel->sourceIndex = index + stride * k;
        channels.push_back(std::move(channel));
    }
    log.text[0] = 0;
    log.hasText = false;
    quit = false;
    threadIndex = index;
    snapshot.assign(size_t(count), 0);
    mutex = std::make_unique<CMutex>("OggMutex");
    log.mutex = mutex.get();
    thread = std::make_unique<CThread>();
    if (!thread->Start(OggDecodeThread, this)) {
        dbg_csol->Output("Error %d creating ogg thread\n", thread->lastError);
        Release();
        return false;
    }
    running = true;
    return true;
}

void COggThread::Stop()
{
    if (!running) return;
    mutex->Lock();
    quit = true;
    mutex->Unlock();
    thread->Join();
    Release();
}

void COggThread::Release()
{
    for (auto& channel : channels) channel->Teardown();
    channels.clear();
    snapshot.clear();
    thread.reset();
    log.mutex = nullptr;
    mutex.reset();
    running = false;
}

} // namespace

// --- Whole-sound decoding and the probe ---------------------------------------

ALuint DecompressOgg(CAudioSound* sound, tagIConsole* console)
{
    if (!sound->data || sound->dataSize == 0) return 0;
    console->Output("Decoding ogg %s ...\n", sound->fileName.c_str());
    SOggDecoder record;
    record.sound = sound;
    int result = ov_open_callbacks(&record, &record.decoder, nullptr, 0, kMemoryCallbacks);
    if (result != 0) {
        console->Output("Error %d opening ogg stream for %s\n", result, sound->fileName.c_str());
        return 0;
    }
    record.open = true;
    vorbis_info* info = ov_info(&record.decoder, -1);
    if (!info || info->rate <= 0) {
        console->Output("Error %d opening ogg stream for %s\n", OV_EBADHEADER, sound->fileName.c_str());
        return 0;
    }
    ALenum format = OggFormat(info);
    uint64_t frameBytes = info->channels == 1 ? 2 : 4;
    int64_t total = ov_pcm_total(&record.decoder, -1);
    // The claimed length is the stream's own word: a block beyond what the
    // data could hold, or beyond one AL buffer, is refused like a failed
    // allocation.
    uint64_t expected = total > 0 && uint64_t(total) <= kMostDecodedBytes / frameBytes ? uint64_t(total) * frameBytes : 0;
    if (expected > uint64_t(sound->dataSize) * kMostDecodedPerByte) expected = 0;
    void* block = expected > 0 ? MemoryManager::Alloc(size_t(expected), __FILE__, __LINE__, true) : nullptr;
    if (!block) {
        console->Output("ERROR: failed to allocate buffer of %lld bytes for sound %s\n",
                         static_cast<long long>(total > 0 ? total * int64_t(frameBytes) : 0), sound->fileName.c_str());
        return 0;
    }
    uint64_t decoded = 0;
    while (decoded < expected) {
        int section = 0;
        uint64_t want = std::min<uint64_t>(expected - decoded, uint64_t(std::numeric_limits<int>::max()));
        long n = ov_read(&record.decoder, static_cast<char*>(block) + decoded, int(want), &section);
        if (n <= 0) {
            if (n < 0) console->Output("ov_read error: %ld\n", n);
            break;
        }
        decoded += uint64_t(n);
    }
    if (decoded != expected)
        console->Output("Ogg unexpected decompressed size: %llu (expected: %llu)\n",
                         static_cast<unsigned long long>(decoded), static_cast<unsigned long long>(expected));
    decoded -= decoded % frameBytes; // whole frames only
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (decoded > 0)
        AL_BufferDataAdopt(buffer, format, block, ALsizei(decoded), ALsizei(info->rate));
    else
        MemoryManager::Free(block);
    if (ALenum error = alGetError()) console->Output("OpenAL error: %d (%s)\n", error, "DecompressOgg: alBufferData");
    return buffer;
}

bool Audio_ResolveStreamPath(CAudioSound* sound)
{
    if (!sound->streamPath.empty()) return true;
    if (LoadSave_BundleFileExists(sound->fileName.c_str()))
        sound->streamPath = LoadSave_MakeBundlePath(sound->fileName.c_str());
    return !sound->streamPath.empty();
}

void COggAudio::GetSoundInfo(CAudioSound* sound)
{
    SOggDecoder record;
    record.sound = sound;
    if (sound->streamed) {
        if (!Audio_ResolveStreamPath(sound)) {
            dbg_csol->Output("can't find file for %s at %s\n", sound->fileName.c_str(),
                             LoadSave_MakeBundlePath(sound->fileName.c_str()).c_str());
            return;
        }
    }
    if (!OggOpenSound(&record, nullptr)) return;
    vorbis_info* info = ov_info(&record.decoder, -1);
    if (!info || info->rate <= 0) return;
    int64_t total = ov_pcm_total(&record.decoder, -1);
    sound->length = total == kOvEInval ? 0.0f : float(double(total) / double(info->rate));
    sound->sampleRate = int32_t(info->rate);
    sound->channels = info->channels;
    sound->sampleCount = total;
}

// --- The manager --------------------------------------------------------------

struct COggAudio::Impl {
    std::vector<std::unique_ptr<COggThread>> threads;
    int threadCount = 0;
    int channelTotal = 0;

    // The thread of source s (started when it does not run), with s's channel.
    COggThread* GetThread(int s, int* channel)
    {
        if (s < 0 || s >= channelTotal || threadCount <= 0) return nullptr;
        *channel = s / threadCount;
        COggThread* thread = threads[size_t(s % threadCount)].get();
        if (!thread->running && !thread->Create(s % threadCount, threadCount, channelTotal / threadCount))
            return nullptr;
        return thread;
    }
    // The thread of source s when it runs.
    COggThread* RunningThread(int s, int* channel)
    {
        if (s < 0 || s >= channelTotal || threadCount <= 0) return nullptr;
        COggThread* thread = threads[size_t(s % threadCount)].get();
        *channel = s / threadCount;
        return thread->running ? thread : nullptr;
    }
};

COggAudio::COggAudio() : m_impl(new Impl) {}

COggAudio::~COggAudio()
{
    Shutdown();
    delete m_impl;
}

void COggAudio::Init(int threadCount, int sourceCount)
{
    Shutdown();
    m_impl->threadCount = threadCount;
    m_impl->channelTotal = threadCount > 0 ? threadCount * (sourceCount / threadCount) : 0;
    for (int t = 0; t < threadCount; ++t) m_impl->threads.push_back(std::make_unique<COggThread>());
}

int COggAudio::PlaySound(const SOggPlayRequest& request)
{
    CAudioSound* sound = request.sound;
    if (sound->streamed && sound->streamPath.empty()) {
        dbg_csol->Output("COggAudio::PlaySound- could not find audio file for sound %s\n", sound->fileName.c_str());
        return -1;
    }
    int k = 0;
    COggThread* thread = m_impl->GetThread(request.sourceIndex, &k);
    if (!thread) return -1;
    SOggChannel* channel = thread->Channel(k);
    thread->mutex->Lock();
    channel->command = request.loop ? (kPlay | kLoop) : kPlay;
    channel->listenerMask = request.listenerMask;
    if (request.startSeconds > 0) {
        channel->command |= kReposition;
        channel->seekSeconds = request.startSeconds;
    } else {
        channel->seekSeconds = 0;
    }
    channel->pendingSound = sound;
    channel->active = true;
    channel->buffersPlayed = 0;
    thread->mutex->Unlock();
    return k;
}

void COggAudio::Stop(int s)
{
    int k = 0;
    if (COggThread* thread = m_impl->GetThread(s, &k)) {
        thread->mutex->Lock();
        thread->Channel(k)->command = kStop;
        thread->mutex->Unlock();
    }
}

void COggAudio::SetTrackPosition(int s, float seconds)
{
    int k = 0;
    if (COggThread* thread = m_impl->GetThread(s, &k)) {
        thread->mutex->Lock();
        thread->Channel(k)->command |= kReposition;
        thread->Channel(k)->seekSeconds = seconds;
        thread->mutex->Unlock();
    }
}

namespace {
// Pauses a playing source (resumes a paused one); a source whose stream has
// not started yet gets the pause mark set (cleared) on its pending play.
void PauseOrResume(COggAudio::Impl* impl, int s, bool pause)
{
    if (s < 0 || s >= Audio_SourceCount()) return;
    ALuint source = Audio_SourceName(s);
    ALint state = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    const ALint from = pause ? AL_PLAYING : AL_PAUSED;
    const ALint to = pause ? AL_PAUSED : AL_PLAYING;
    if (state == from) {
        if (pause)
            alSourcePause(source);
        else
            alSourcePlay(source);
    } else if (state != to) {
        int k = 0;
        COggThread* thread = impl->GetThread(s, &k);
        if (!thread) return;
        thread->mutex->Lock();
        uint8_t& command = thread->Channel(k)->command;
        if (command & kPlay) command = pause ? (command | kPauseMark) : (command & ~kPauseMark);
        thread->mutex->Unlock();
    }
}
} // namespace

void COggAudio::Pause(int s) { PauseOrResume(m_impl, s, true); }

void COggAudio::Resume(int s) { PauseOrResume(m_impl, s, false); }

bool COggAudio::FindChannel(int s, SOggChannelPosition* position)
{
    int k = 0;
    COggThread* thread = m_impl->RunningThread(s, &k);
    if (!thread) return false;
    SOggChannel* channel = thread->Channel(k);
    thread->mutex->Lock();
    position->seekSeconds = channel->seekSeconds;
    thread->mutex->Unlock();
    position->buffersPlayed = channel->buffersPlayed;
    return true;
}

bool COggAudio::IsPlayingSound(const CAudioSound* sound)
{
    for (auto& thread : m_impl->threads) {
        if (!thread->running) continue;
        bool held = false;
        thread->mutex->Lock();
        for (auto& channel : thread->channels)
            if (channel->active && (channel->sound == sound || channel->pendingSound == sound)) held = true;
        thread->mutex->Unlock();
        if (held) return true;
    }
    return false;
}

void COggAudio::Tick(const std::vector<CAudioVoice*>& voices)
{
    for (auto& thread : m_impl->threads) {
        if (!thread->running) continue;
        thread->log.Flush(thread->threadIndex);
        for (auto& channel : thread->channels) {
            if (channel->sourceIndex < 0 || size_t(channel->sourceIndex) >= voices.size()) break;
            CAudioVoice* voice = voices[size_t(channel->sourceIndex)];
            if (!voice->active || !voice->isOgg) continue;
            thread->mutex->Lock();
            bool active = channel->active;
            thread->mutex->Unlock();
            if (!active) Audio_EndVoice(voice);
        }
    }
}

void COggAudio::Shutdown()
{
    for (auto& thread : m_impl->threads) {
        thread->Stop();
        thread->log.text[0] = 0;
    }
    m_impl->threads.clear();
    m_impl->threadCount = 0;
    m_impl->channelTotal = 0;
}
