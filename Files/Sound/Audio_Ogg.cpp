/*
 * Plays Ogg Vorbis sounds by streaming decoded 16-bit blocks to OpenAL sources from worker
 * threads, and can also decode a whole sound into one buffer or read its format. The main thread
 * leaves a command and a sound pointer in a channel under the worker's mutex; the worker copies
 * them once per cycle, then decodes and queues outside the lock. When a stream ends the worker
 * clears the channel's active flag, and Tick ends the voice. Sync groups reuse the channel record
 * for their tracks but mix them into one source. Init has to come before any play, because it
 * fixes how many channels exist.
 */
#include "Files/Sound/Audio_Ogg.h"

#include <tremor/ivorbisfile.h>

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sound/Audio_Main.h"
#include "Platform/MemoryManager.h"

COggAudio g_OggAudio;

namespace {

// A stereo block holds 16384 / 4 = 4096 frames, about 93 ms at 44100 Hz, so two queued blocks span
// several worker cycles. DrawSyncDebug scales its cursor by the literal 16384, which has to follow
// a change made here.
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

    // Formats into a local line before taking the lock, so the mutex is held only for the append.
    // One message is cut at 255 characters. The mutex pointer must be set before a worker can log,
    // which both Create methods do before they start their thread.
    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char line[256];
        va_list args;
        va_start(args, format);
        std::vsnprintf(line, sizeof line, format, args);
        va_end(args);
        mutex->Lock();
        hasText = true;
        // With 2000 characters used, snprintf gets 48 bytes and keeps 47 characters of the line
        // plus the NUL. Once the text is full, further lines are dropped until Flush empties it.
        size_t used = std::strlen(text);
        std::snprintf(text + used, kLogBytes - used, "%s", line);
        mutex->Unlock();
    }
    // Main thread: prints the text after "(%d): " with the owner's number
    // (without a prefix for a negative owner).
    void Flush(int owner)
    {
        // The output happens under the mutex so that no worker can append between the printing and
        // the reset of the text, which would lose its line.
        mutex->Lock();
        if (hasText) {
            if (owner >= 0) dbg_csol->Output("(%d): ", owner);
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
    // Copying is ruled out because an open memory stream keeps the record's own address as its
    // data source, and because ov_clear may free the decoder state only once. An open record must
    // not move in memory either, which is why channels are held through unique_ptr.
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
    const SoundDataLock lock; // an audio group's unloading clears the block
    const CAudioSound* sound = record->sound;
    // The min keeps the subtraction from wrapping when the block has become smaller than the read
    // position; the decoder then sees the end of the data. With dataSize 1000 and readPosition
    // 900, a request for 4096 bytes gets 100 and the next one gets 0.
    uint64_t available = sound->dataSize - std::min(record->readPosition, sound->dataSize);
    // The product of size and count is tested by division first, since it could overflow 64 bits.
    // The result goes back in bytes, which equals fread's item count as long as the item size is
    // 1, the size vorbisfile asks for.
    uint64_t n = count != 0 && size > std::numeric_limits<uint64_t>::max() / count ? available : uint64_t(size) * count;
    if (n > available) n = available;
    if (n > 0) std::memcpy(destination, sound->data + record->readPosition, size_t(n));
    record->readPosition += uint32_t(n);
    return size_t(n);
}

int OggMemSeek(void* source, ogg_int64_t offset, int origin)
{
    auto* record = static_cast<SOggDecoder*>(source);
    const SoundDataLock lock;
    int64_t length = record->sound->dataSize;
    int64_t position;
    switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = int64_t(record->readPosition) + offset; break;
    case SEEK_END: position = length + offset; break;
    default: return -1;
    }
    // A position equal to the length is valid, because vorbisfile seeks to the end to learn the
    // stream's size. A target outside the block parks the reader at the end and reports failure,
    // so a later read yields nothing instead of running past the block.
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

// Needs record->sound to be set, since opening already reads through the callbacks. After a
// failure the library has cleaned up its own struct, so open stays false and Clear will not call
// ov_clear on it.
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
    // ov_open takes over the FILE only when it succeeds, and ov_clear closes it later. After a
    // failure the file still belongs to the caller, so it is closed here.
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
// The largest byte count that fits a signed 32-bit ALsizei, rounded down to a multiple of 4 so
// that it ends on a whole mono or stereo frame: 2147483647 becomes 2147483644.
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
    // Set by the main thread together with the play command, before the stream is open, so that
    // Tick does not end the voice while the worker has yet to take the command.
    bool active = false;  // guarded: the voice lives while it is set
    uint8_t command = 0;  // guarded: pending command bits
    CAudioSound* pendingSound = nullptr; // guarded
    uint32_t listenerMask = 1;           // guarded
    // Blocks taken off the source since the last start or seek. It is atomic because the main
    // thread reads and resets it while the worker counts.
    std::atomic<int> buffersPlayed{0};
    int seekMilliseconds = 0;
    float seekSeconds = 0; // guarded
    // Sync-group tracks only: the gain the last block was mixed at, the
    // sound's gain as the main thread last handed it over (guarded) and the
    // thread's copy of it, and the stream's length in frames.
    float gain = 1.0f;
    float targetGain = 1.0f; // guarded
    float soundGain = 1.0f;
    std::atomic<int64_t> pcmTotal{std::numeric_limits<int64_t>::max()};

    void Setup(ALuint sourceName);
    void Teardown();
    void Start(OggLog* log, CMutex* mutex, bool loop, int milliseconds);
    void Seek(OggLog* log, CMutex* mutex, int milliseconds);
    void Refill(OggLog* log, CMutex* mutex, bool loop);
    // Decodes up to one block into the current half (from the start again at
    // the end when looping); the bytes decoded, or -1 after a read error.
    int FillHalf(OggLog* log, bool loop);
    int DecodeBlock(OggLog* log, ALuint buffer, bool loop);
    void Close();
    // Tells the main thread that the channel has finished. It locks the mutex itself, so code that
    // already holds the mutex clears the flag directly instead.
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
    // One allocation serves both halves, which are filled in turn. alBufferData copies the
    // samples, so a half may be overwritten as soon as it has been uploaded.
    block = static_cast<uint8_t*>(std::calloc(2, kBlockBytes));
    halves[0] = block;
    halves[1] = block ? block + kBlockBytes : nullptr;
}

void SOggChannel::Teardown()
{
    // Close comes first because OpenAL refuses to delete buffers that are still queued on a
    // source. The tracks of a sync group arrive here in state 0, so Close leaves their source name
    // of 0 alone.
    Close();
    if (buffersCreated) {
        alDeleteBuffers(2, buffers);
        buffersCreated = false;
    }
    std::free(block);
    block = halves[0] = halves[1] = nullptr;
    Clear();
}

int SOggChannel::FillHalf(OggLog* log, bool loop)
{
    uint8_t* p = halves[currentHalf];
    int filled = 0;
    bool rewound = false; // back at the start with nothing read since
    // The decoder writes whole frames only: it gives nothing once less than a
    // frame is left, which is not the end of the stream.
    const int frameBytes = info && info->channels > 0 ? 2 * info->channels : 2;
    // ov_read may return far less than it was asked for, so the half is filled by repeated reads.
    // For stereo the loop ends once fewer than 4 bytes are free.
    while (kBlockBytes - filled >= frameBytes) {
        int section = 0;
        long n = ov_read(&decoder, reinterpret_cast<char*>(p + filled), kBlockBytes - filled, &section);
        if (n > 0) {
            filled += int(n);
            rewound = false;
        } else if (n < 0) {
            log->Add("ov_read error: %ld\n", n);
            return -1;
        } else {
            // A stream that gives nothing from its start would loop forever.
            if (!loop || rewound) break;
            // The rewind happens inside the block, so the sound's end and start join without a
            // gap: with 16384 bytes to fill and 10000 left in the stream, the other 6384 come from
            // the beginning.
            rewound = true;
            int result = ov_raw_seek(&decoder, 0);
            if (result != 0) {
                log->Add("ov_raw_seek error %d\n", result);
                break;
            }
        }
    }
    return filled;
}

int SOggChannel::DecodeBlock(OggLog* log, ALuint buffer, bool loop)
{
    uint8_t* p = halves[currentHalf];
    int filled = FillHalf(log, loop);
    // A read error is turned into an empty block, so the callers handle it exactly like the end of
    // the stream.
    if (filled < 0) {
        currentHalf ^= 1;
        return 0;
    }
    if (filled > 0) {
        // Whole frames only: a damaged stream may end inside a frame.
        int frame = info->channels == 1 ? 2 : 4;
        // For stereo, 10002 decoded bytes leave a remainder of 2, so 10000 are uploaded. If less
        // than one frame was decoded the result is 0, which callers take as the end.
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
    // Once this has failed, the channel is closed and its voice given up, so a caller must return
    // without touching the source again.
    if (DecodeBlock(log, buffers[0], loop) <= 0) {
        Close();
        Release(mutex);
        *opened = false;
        return;
    }
    // A sound shorter than one block leaves the second buffer empty, and then only the first is
    // queued. A mono sound of 10000 bytes, for instance, plays from a single buffer, and the next
    // Refill finds the end of the stream.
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
    // Detaching is allowed only on a source that is not playing or paused. The worker ensures this
    // by closing an open channel before it starts a new stream on it.
    alSourcei(source, AL_BUFFER, 0);
    if (ALenum error = alGetError()) log->Add("AL Error %x detaching buffer", unsigned(error));
    // AL_LOOPING has to be off for streaming: a looping source repeats its queue and never reports
    // a buffer as processed, so Refill would have nothing to do. Repeating the sound is left to
    // FillHalf.
    alSourcei(source, AL_LOOPING, 0);
    if (ALenum error = alGetError()) log->Add("AL Error %x set looping to false", unsigned(error));
    // Tremor's ov_time_seek takes whole milliseconds, not seconds as a float. The seek must
    // precede the first decode, or the queued blocks would hold the start of the sound.
    if (milliseconds > 0) ov_time_seek(&decoder, milliseconds);
    bool opened = false;
    QueueFirstBlocks(log, mutex, loop, &opened);
    if (!opened) return;
    // PlaySound writes the mask on the main thread, so it is copied under the mutex, which is free
    // again before the AL calls.
    mutex->Lock();
    uint32_t mask = listenerMask;
    mutex->Unlock();
    alPlayListenerMask(mask);
    alSourcePlay(source);
}

// Runs once per cycle for an open channel: every buffer the source has finished is refilled and
// put back at the end of the queue, so the two buffers keep circulating.
void SOggChannel::Refill(OggLog* log, CMutex* mutex, bool loop)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        ++buffersPlayed;
        // Once a block comes out empty, state 3 keeps further buffers from being decoded or
        // queued. The blocks still queued play out and the source then stops by itself.
        if (state != 3 && DecodeBlock(log, buffer, loop) > 0)
            alSourceQueueBuffers(source, 1, &buffer);
        else
            state = 3;
    }
    ALint sourceState = AL_INITIAL;
    alGetSourcei(source, AL_SOURCE_STATE, &sourceState);
    // This is tested only after refilling. In state 3 a stopped source means the last block has
    // been heard; otherwise the source ran out and now has fresh blocks. A paused source matches
    // neither case, so a pause lasts until it is resumed.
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
    // Stopping marks all queued buffers as processed, and only processed buffers can be unqueued.
    // Without it the blocks from the old position would be played first.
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
    // The source has to be played and then paused again: a source that was only stopped would not
    // be in the paused state that Resume looks for.
    if (wasPaused) alSourcePause(source);
}

// Ends the stream but leaves the active flag alone, because a new play on the same channel closes
// the old stream while the voice goes on. Where the voice ends too, the callers clear the flag as
// well.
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
        // Everything the main thread may write is copied in one pass under the mutex and the
        // commands are reset. Decoding can then take its time without blocking the main thread,
        // and a command given meanwhile waits for the next cycle.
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
            // A play on a channel that is still open first closes the old stream, since Start
            // expects a source without queued blocks and a decoder that is free.
            if (((c & kPlay) || c == kStop) && channel.state != 0) channel.Close();
            // The release also happens when no stream was open, as after a stop that replaced a
            // play not yet taken. Without it the voice would stay active for good.
            if (c == kStop) channel.Release(mutex);
            if (c != kStop && (c & kPlay))
                channel.Start(&self->log, mutex, (c & kLoop) != 0, (c & kReposition) ? channel.seekMilliseconds : 0);
            else if (c != kStop && (c & kReposition))
                channel.Seek(&self->log, mutex, channel.seekMilliseconds);
            if (channel.state != 0) channel.Refill(&self->log, mutex, channel.state == 2);
        }
        // The sleep fills the cycle up to 16 ms: after 5 ms of work the thread sleeps 11, and
        // after 20 ms it goes on at once.
        int64_t elapsed = int64_t((Timing_GetMicroseconds() - t0) / 1000);
        if (kThreadCycleMs - elapsed > 0) Thread_Sleep(uint32_t(kThreadCycleMs - elapsed));
    }
    // The mutex is held for the whole closing pass, so the active flag is cleared directly;
    // Release would lock the mutex a second time.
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
    // The last channel's source must exist. With index 1, stride 4 and count 7 the channels serve
    // sources 1, 5, 9 and so on up to 25, so at least 26 sources are needed.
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
    // The thread may run before Start returns, so the channels, the snapshot, the mutex and the
    // log's mutex pointer all have to be in place by now.
    if (!thread->Start(OggDecodeThread, this)) {
        dbg_csol->Output("Error %d creating ogg thread\n", thread->lastError);
        Release();
        return false;
    }
    running = true;
    return true;
}

// Sets a worker's quit flag under its mutex and waits until its thread ends.
template <class Worker> void EndWorkerThread(Worker* worker)
{
    // The lock is given back before the join, because the worker needs the mutex both to see the
    // flag and to close its channels. Joining with the mutex held would deadlock.
    worker->mutex->Lock();
    worker->quit = true;
    worker->mutex->Unlock();
    worker->thread->Join();
}

void COggThread::Stop()
{
    if (!running) return;
    EndWorkerThread(this);
    Release();
}

void COggThread::Release()
{
    // Runs only when no thread is working on the channels: after the join, or when the thread
    // never started. The log's pointer is cleared before the mutex it refers to goes away.
    for (auto& channel : channels) channel->Teardown();
    channels.clear();
    snapshot.clear();
    thread.reset();
    log.mutex = nullptr;
    mutex.reset();
    running = false;
}


// --- Sync groups ----------------------------------------------------------------

constexpr int kMixBlockBytes = 2 * kBlockBytes + 127; // two halves from a 128-byte boundary
constexpr float kSilentGain = 0.01f;                  // tracks below it are neither decoded nor mixed

// Up to `capacity` Ogg tracks played in step through one source: the group's
// thread decodes every track block by block at the group's common position
// (modulo the track's length), mixes the blocks with a gain ramp each and
// keeps two mixed blocks queued on the source.
struct COggSyncGroup {
    OggLog log;
    bool failed = false; // guarded: the tracks did not open; the next tick destroys the group
    bool quit = false;   // guarded
    // True only between a successful Create and Release, which is also when the mutex exists.
    // Main-thread code has to test it before it locks.
    bool running = false;
    std::vector<std::unique_ptr<SOggChannel>> tracks;
    int capacity = 0;
    int count = 0; // sounds added so far (main thread only)
    int id = -1;
    std::atomic<int64_t> nextPosition{0}; // frame just after the last queued block
    std::atomic<int64_t> syncPosition{0}; // frame of the block being mixed
    std::atomic<int> fails{0};            // times the source ran dry and was played again
    std::vector<uint8_t> snapshot;        // each track's command taken this cycle
    std::unique_ptr<CMutex> mutex;
    std::unique_ptr<CThread> thread;
    bool stopRequest = false, startRequest = false, pauseRequest = false, resumeRequest = false; // guarded
    bool loop = false;
    bool playing = false; // guarded: from a start until a stop, as scripts see it
    uint8_t* mixBlock = nullptr;
    int16_t* mixHalves[2] = {nullptr, nullptr};
    ALuint buffers[2] = {0, 0};
    ALuint source = 0;
    bool alCreated = false;
    int currentMixHalf = 0;
    // The thread's own: the tracks in play and the format taken from track 0.
    int numTracks = 0;
    ALenum format = AL_FORMAT_STEREO16;
    int rate = 44100;
    int blockFrames = kBlockBytes / 4;

    ~COggSyncGroup() { Stop(); }

    bool Create(int groupId, int trackCapacity);
    int Add(const SOggPlayRequest& request);
    // The requests the thread takes at its next cycle; a start only once a
    // sound was added.
    template <class Change> void Guarded(Change change)
    {
        if (!running) return;
        mutex->Lock();
        change();
        mutex->Unlock();
    }
    void RequestStart()
    {
        // The playing flag changes with the request and not when the thread acts on it, so a
        // script that starts a group and asks at once is told that it plays.
        Guarded([this] {
            if (count > 0) startRequest = playing = true;
        });
    }
    void RequestStop()
    {
        Guarded([this] {
            stopRequest = true;
            playing = false;
        });
    }
    void RequestPause() { Guarded([this] { pauseRequest = true; }); }
    void RequestResume() { Guarded([this] { resumeRequest = true; }); }
    // Main thread: prints the log after the group's id; true when the group failed.
    bool FlushLog();
    // Ends the thread (printing what it logged) and releases everything.
    void Stop();
    void Release();

    // On the group's thread.
    bool Begin();
    bool OpenTracks();
    void MixTracks();
    int DecodeTrack(SOggChannel& track, bool loopTrack);
    void MixBlock(const int16_t* samples, int bytes, float from, float to);
    void CloseTrack(SOggChannel& track);
    void CloseTrackHeld(SOggChannel& track); // the mutex held
    void UnqueueAll();
    void Refill(bool restart);
    bool TrackActive(const SOggChannel& track)
    {
        mutex->Lock();
        bool active = track.active;
        mutex->Unlock();
        return active;
    }
};

void COggSyncGroup::CloseTrackHeld(SOggChannel& track)
{
    track.Clear();
    track.state = 0;
    track.buffersPlayed = 0;
    track.active = false;
}

void COggSyncGroup::CloseTrack(SOggChannel& track)
{
    mutex->Lock();
    CloseTrackHeld(track);
    mutex->Unlock();
}

void COggSyncGroup::UnqueueAll()
{
    ALint queued = 0;
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
    }
}

// Adds one track's samples to the current mix half, which must have been zeroed before the first
// track. There is no conversion, so tracks are expected to share the channel count and rate of
// track 0.
void COggSyncGroup::MixBlock(const int16_t* samples, int bytes, float from, float to)
{
    int16_t* mix = mixHalves[currentMixHalf];
    const int n = bytes / 2;
    const float delta = to - from;
    for (int i = 0; i < n; ++i) {
        // The gain moves linearly across the block to avoid a click: from 0 to 1 over 8192
        // samples, sample 4096 gets 0.5. The end value itself is not reached here but is where the
        // next block starts.
        float g = from + delta * float(i) / float(n);
        int v = int(g * float(samples[i]) + float(mix[i]));
        // The sum can leave the 16-bit range: a sample of 20000 at gain 0.5 on top of 25000 gives
        // 35000 and is held at 32767 instead of wrapping to a negative value.
        mix[i] = int16_t(std::clamp(v, -32767, 32767));
    }
}

int COggSyncGroup::DecodeTrack(SOggChannel& track, bool loopTrack)
{
    int filled = track.FillHalf(&log, loopTrack);
    if (filled > 0) {
        MixBlock(reinterpret_cast<const int16_t*>(track.halves[track.currentHalf]), filled, track.gain,
                 track.soundGain);
        track.gain = track.soundGain;
    }
    track.currentHalf ^= 1;
    return filled < 0 ? 0 : filled;
}

bool COggSyncGroup::OpenTracks()
{
    // Opens the tracks and mixes the group's first block from them in the same pass, so Begin can
    // upload mix half 0 right afterwards. One track that fails to open fails the whole group.
    for (int k = 0; k < numTracks; ++k) {
        SOggChannel& track = *tracks[size_t(k)];
        if (!track.sound) continue;
        track.gain = track.soundGain;
        bool opened = OggOpenSound(&track, nullptr);
        track.info = opened ? ov_info(&track.decoder, -1) : nullptr;
        if (!track.info || track.info->channels <= 0 || track.info->rate <= 0) {
            track.Clear();
            log.Add("failed to open stream file!");
            return false;
        }
        track.state = 2;
        track.buffersPlayed = 0;
        track.pcmTotal = ov_pcm_total(&track.decoder, -1);
        if (k == 0) {
            format = OggFormat(track.info);
            rate = int(track.info->rate);
            // The number of frames by which the group's position advances per block: 16384 / 2 =
            // 8192 for mono and 16384 / 4 = 4096 for stereo.
            blockFrames = kBlockBytes / (2 * track.info->channels);
        }
        track.currentHalf = 0;
        // A track without a length cannot follow the group's position: it drops out.
        if (track.pcmTotal <= 0)
            CloseTrack(track);
        else if (track.soundGain >= kSilentGain && DecodeTrack(track, true) <= 0)
            CloseTrack(track);
    }
    return true;
}

void COggSyncGroup::MixTracks()
{
    const int64_t position = syncPosition;
    for (int k = 0; k < numTracks; ++k) {
        SOggChannel& track = *tracks[size_t(k)];
        if (track.state == 0 || !track.sound) continue;
        // Both gains are tested so that a fade is heard to its end. When the target drops from 1
        // to 0, one more block is mixed with the ramp down; after that both values are silent and
        // the track costs nothing.
        if (track.gain < kSilentGain && track.soundGain < kSilentGain) continue;
        if (!TrackActive(track)) continue;
        // Shorter tracks repeat against the common position. With 4096-frame blocks and a track of
        // 100000 frames, block 25 starts at 102400, which is frame 2400 of the track.
        const int64_t target = position % int64_t(track.pcmTotal);
        ++track.buffersPlayed;
        // A looping track that is decoded steadily already stands at the target: block 24 takes
        // its last 1696 frames and then 2400 from the start. The seek is for a track that was
        // skipped while silent and has to fall back into step.
        if (ov_pcm_tell(&track.decoder) != target) ov_pcm_seek(&track.decoder, target);
        if (DecodeTrack(track, loop) <= 0) track.state = 3;
        if (track.state == 3) CloseTrack(track);
    }
}

// A start: every track opens from its beginning, two blocks are mixed and
// queued and the source plays. False when a track did not open.
bool COggSyncGroup::Begin()
{
    // A paused or run-dry source still holds blocks of the earlier start.
    alSourceStop(source);
    UnqueueAll();
    std::memset(mixHalves[0], 0, kBlockBytes);
    std::memset(mixHalves[1], 0, kBlockBytes);
    syncPosition = 0;
    numTracks = 0;
    // Counts up to the last track that has a sound. Dropped sounds leave holes below it, which the
    // loops over the tracks skip by testing the sound pointer.
    for (size_t k = 0; k < tracks.size(); ++k)
        if (tracks[k]->sound) numTracks = int(k) + 1;
    currentMixHalf = 0;
    for (int k = 0; k < numTracks; ++k)
        if (tracks[size_t(k)]->state != 0) {
            tracks[size_t(k)]->Clear();
            tracks[size_t(k)]->state = 0;
        }
    if (numTracks == 0) return true;
    if (!OpenTracks()) return false;
    alBufferData(buffers[0], format, mixHalves[0], kBlockBytes, rate);
    currentMixHalf = 1;
    // For stereo the first block covers frames 0 to 4095, so the second is mixed at position 4096,
    // and the position stands at 8192 once both are queued.
    syncPosition += blockFrames;
    nextPosition = int64_t(syncPosition);
    MixTracks();
    alBufferData(buffers[1], format, mixHalves[1], kBlockBytes, rate);
    syncPosition += blockFrames;
    alSourceQueueBuffers(source, 2, buffers);
    nextPosition = int64_t(syncPosition);
    alSourcePlay(source);
    alSourcef(source, AL_GAIN, 1.0f);
    currentMixHalf = 0;
    return true;
}

void COggSyncGroup::Refill(bool restart)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(source, 1, &buffer);
        nextPosition = syncPosition + blockFrames;
        // MixTracks adds to the half, so the previous block has to be wiped first. A block in
        // which no track is heard is still queued as silence, which keeps the group's position
        // moving.
        std::memset(mixHalves[currentMixHalf], 0, kBlockBytes);
        MixTracks();
        alBufferData(buffer, format, mixHalves[currentMixHalf], kBlockBytes, rate);
        currentMixHalf ^= 1;
        syncPosition = int64_t(nextPosition);
        alSourceQueueBuffers(source, 1, &buffer);
    }
    // When a source runs dry its buffers are all processed, so the loop above has just queued new
    // blocks for this play to start on.
    if (restart) {
        alSourcePlay(source);
        ++fails;
    }
}

uint32_t OggSyncThread(CThread* owner)
{
    auto* group = static_cast<COggSyncGroup*>(owner->data);
    CMutex* mutex = group->mutex.get();
    for (;;) {
        uint64_t t0 = Timing_GetMicroseconds();
        mutex->Lock();
        const bool start = group->startRequest, stop = group->stopRequest;
        const bool pause = group->pauseRequest, resume = group->resumeRequest;
        group->startRequest = group->stopRequest = group->pauseRequest = group->resumeRequest = false;
        const bool leave = group->quit || group->failed;
        for (size_t k = 0; k < group->tracks.size(); ++k) {
            SOggChannel& track = *group->tracks[k];
            // Taking the commands and letting go of dropped sounds happen under one lock.
            // IsPlayingSound checks both the pending and the current pointer under the same mutex,
            // so it reports a sound as held until this point, after which the thread no longer
            // reads it.
            group->snapshot[k] = track.command;
            // A sound taken out of the group (its audio group unloads) is
            // read no more from here on.
            if (!track.pendingSound && track.sound && track.state != 0)
                group->CloseTrackHeld(track);
            track.sound = track.pendingSound;
            track.seekMilliseconds = int(track.seekSeconds * 1000.0);
            track.soundGain = track.targetGain;
            track.command = 0;
        }
        mutex->Unlock();
        if (leave) break;
        ALint state = AL_INITIAL;
        alGetSourcei(group->source, AL_SOURCE_STATE, &state);
        if (start) {
            if (state == AL_PLAYING) {
                group->log.Add("OggSyncThread already playing, ignoring new play request\n");
                continue;
            }
            // The failed flag is seen at the top of the next cycle and ends this thread. FlushLog
            // passes it to Tick, which then destroys the group from the main thread.
            if (!group->Begin()) {
                mutex->Lock();
                group->failed = true;
                mutex->Unlock();
                continue;
            }
        }
        if (stop) {
            alSourceStop(group->source);
            group->UnqueueAll();
            group->numTracks = 0;
        }
        // A source that stopped on its own ran dry: refilled and played again
        // (not in the cycle that started or stopped it).
        const bool restart = !stop && !start && group->numTracks > 0 && state == AL_STOPPED;
        if (state == AL_PLAYING || restart) group->Refill(restart);
        if (pause && state == AL_PLAYING) alSourcePause(group->source);
        if (resume && state == AL_PAUSED) alSourcePlay(group->source);
        int64_t elapsed = int64_t((Timing_GetMicroseconds() - t0) / 1000);
        if (kThreadCycleMs - elapsed > 0) Thread_Sleep(uint32_t(kThreadCycleMs - elapsed));
    }
    // The source is emptied before the thread ends, so that Release can delete the source and its
    // buffers afterwards.
    alSourceStop(group->source);
    group->UnqueueAll();
    mutex->Lock();
    for (auto& track : group->tracks)
        if (track->state != 0)
            group->CloseTrackHeld(*track);
    mutex->Unlock();
    return 0;
}

bool COggSyncGroup::Create(int groupId, int trackCapacity)
{
    capacity = trackCapacity;
    for (int k = 0; k < capacity; ++k) {
        auto track = std::make_unique<SOggChannel>();
        track->Setup(0);
        tracks.push_back(std::move(track));
    }
    log.text[0] = 0;
    log.hasText = false;
    failed = quit = false;
    id = groupId;
    mixBlock = static_cast<uint8_t*>(std::calloc(1, kMixBlockBytes));
    // Moves up to the next 128-byte boundary, for which the allocation has 127 spare bytes. An
    // address with remainder 16 moves by 112; the outer modulo turns the 128 of an aligned address
    // into 0.
    uint8_t* aligned = mixBlock ? mixBlock + ((128 - reinterpret_cast<uintptr_t>(mixBlock) % 128) % 128) : nullptr;
    mixHalves[0] = reinterpret_cast<int16_t*>(aligned);
    mixHalves[1] = aligned ? reinterpret_cast<int16_t*>(aligned + kBlockBytes) : nullptr;
    alGenSources(1, &source);
    alSourcef(source, AL_GAIN, 0.0f);
    alGenBuffers(2, buffers);
    alCreated = true;
    currentMixHalf = 0;
    snapshot.assign(size_t(capacity), 0);
    mutex = std::make_unique<CMutex>("OggMutex");
    log.mutex = mutex.get();
    thread = std::make_unique<CThread>();
    if (!mixBlock || !thread->Start(OggSyncThread, this)) {
        dbg_csol->Output("Error %d creating ogg thread\n", thread->lastError);
        Release();
        return false;
    }
    running = true;
    return true;
}

int COggSyncGroup::Add(const SOggPlayRequest& request)
{
    if (!running) return -1;
    // The count only grows, so a track's index stays valid for the group's lifetime, and the slot
    // of a dropped sound is not used again.
    const int k = count;
    if (count >= capacity) {
        dbg_csol->Output("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    ++count;
    SOggChannel& track = *tracks[size_t(k)];
    mutex->Lock();
    track.command = request.loop ? (kPlay | kLoop) : kPlay;
    if (request.startSeconds > 0) {
        track.command |= kReposition;
        track.seekSeconds = request.startSeconds;
    } else {
        track.seekSeconds = 0;
    }
    track.pendingSound = request.sound;
    track.targetGain = request.sound->gain;
    track.listenerMask = request.listenerMask;
    track.active = true;
    track.buffersPlayed = 0;
    mutex->Unlock();
    return k;
}

bool COggSyncGroup::FlushLog()
{
    if (!running) return false;
    log.Flush(id);
    mutex->Lock();
    bool result = failed;
    mutex->Unlock();
    return result;
}

void COggSyncGroup::Stop()
{
    if (!running) return;
    EndWorkerThread(this);
    // The log can be printed only between the join, after which nothing is added to it, and
    // Release, which destroys the mutex that Flush locks.
    log.Flush(-1);
    Release();
}

void COggSyncGroup::Release()
{
    for (auto& track : tracks) track->Teardown();
    tracks.clear();
    snapshot.clear();
    std::free(mixBlock);
    mixBlock = nullptr;
    mixHalves[0] = mixHalves[1] = nullptr;
    if (alCreated) {
        // The source goes first, because OpenAL will not delete a buffer that is attached to a
        // source.
        alDeleteSources(1, &source);
        alDeleteBuffers(2, buffers);
        alCreated = false;
    }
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
    // A 10-second stereo sound at 44100 Hz claims 441000 * 4 = 1764000 bytes, which passes if the
    // Ogg data has at least 431 bytes. A refused size becomes 0 and takes the error path for a
    // missing block below.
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
        // The read size never exceeds what is left of the block, so a stream longer than its
        // claimed length cannot write past the end. ov_read takes an int, hence the second limit.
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
    // With samples decoded, the block is handed over to the AL buffer and must not be freed here.
    // Only an empty decode frees it, and the buffer name is then returned without data.
    if (decoded > 0)
        AL_BufferDataAdopt(buffer, format, block, ALsizei(decoded), ALsizei(info->rate));
    else
        MemoryManager::Free(block);
    if (ALenum error = alGetError()) console->Output("OpenAL error: %d (%s)\n", error, "DecompressOgg: alBufferData");
    return buffer;
}

// Finds the bundle path once and keeps it in the sound, so later calls return at once. PlaySound
// does not search for the file itself and refuses a streamed sound whose path is still empty.
bool Audio_ResolveStreamPath(CAudioSound* sound)
{
    if (!sound->streamPath.empty()) return true;
    if (LoadSave_BundleFileExists(sound->fileName.c_str()))
        sound->streamPath = LoadSave_MakeBundlePath(sound->fileName.c_str());
    return !sound->streamPath.empty();
}

// Reads only the headers and the length and decodes no samples. On any failure the sound's fields
// keep their old values, so callers have to test the rate before they divide by it.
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
        // Threads are created on first use. With 4 threads and 28 channels, source 9 belongs to
        // thread 9 % 4 = 1 as its channel 9 / 4 = 2, and that thread takes 7 channels.
        if (!thread->running && !thread->Create(s % threadCount, threadCount, channelTotal / threadCount))
            return nullptr;
        return thread;
    }
    // The thread of source s when it runs.
    COggThread* RunningThread(int s, int* channel)
    {
        // Used by queries, which should not start a thread only to learn that nothing plays.
        if (s < 0 || s >= channelTotal || threadCount <= 0) return nullptr;
        COggThread* thread = threads[size_t(s % threadCount)].get();
        *channel = s / threadCount;
        return thread->running ? thread : nullptr;
    }

    // Sync groups by id: a slot table growing by 8 slots, whose used count
    // never shrinks while the manager lives.
    std::vector<std::unique_ptr<COggSyncGroup>> syncGroups = std::vector<std::unique_ptr<COggSyncGroup>>(8);
    int syncUsed = 0;
    int syncDebugGroup = 0;

    COggSyncGroup* SyncGroup(int id)
    {
        return id >= 0 && size_t(id) < syncGroups.size() ? syncGroups[size_t(id)].get() : nullptr;
    }
    void DestroySyncGroup(int id)
    {
        if (COggSyncGroup* group = SyncGroup(id)) {
            group->Stop();
            syncGroups[size_t(id)].reset();
        }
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
    // Rounded down so that every thread has the same number of channels: 30 sources on 4 threads
    // give 28, and sources 28 and 29 get no Ogg channel. With no threads the total is 0 and every
    // lookup fails.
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
    if (request.syncGroup >= 0) {
        COggSyncGroup* group = m_impl->SyncGroup(request.syncGroup);
        return group ? group->Add(request) : -1;
    }
    int k = 0;
    COggThread* thread = m_impl->GetThread(request.sourceIndex, &k);
    if (!thread) return -1;
    SOggChannel* channel = thread->Channel(k);
    thread->mutex->Lock();
    // Replaces any pending command, so a stop followed by a play within one worker cycle comes out
    // as the play alone. The worker closes the old stream before it starts the new one.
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
        // Assigned rather than added, so a play the worker has not taken yet is cancelled and its
        // sound is never opened. The voice ends later, when the worker has released the channel
        // and Tick notices.
        thread->Channel(k)->command = kStop;
        thread->mutex->Unlock();
    }
}

void COggAudio::SetTrackPosition(int s, float seconds)
{
    int k = 0;
    if (COggThread* thread = m_impl->GetThread(s, &k)) {
        thread->mutex->Lock();
        // Added to the pending command, so a play that is still waiting starts at the new
        // position. On its own it makes the worker seek in the open stream.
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
    // The source is switched directly from here, so a pause takes effect without waiting for the
    // decoding thread.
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
    // A sync group's tracks hold their sounds until the group is destroyed or
    // the sound is dropped, and until the group's thread has let go of it.
    for (auto& group : m_impl->syncGroups) {
        if (!group || !group->running) continue;
        bool held = false;
        group->mutex->Lock();
        for (int k = 0; k < group->count; ++k) {
            const SOggChannel& track = *group->tracks[size_t(k)];
            if (track.pendingSound == sound || track.sound == sound) held = true;
        }
        group->mutex->Unlock();
        if (held) return true;
    }
    for (auto& thread : m_impl->threads) {
        if (!thread->running) continue;
        bool held = false;
        thread->mutex->Lock();
        // A channel keeps its sound pointers after it has finished, so they count only while the
        // active flag is set.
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
            // The channels' source indices rise by the thread count, so once one lies beyond the
            // voices all later ones do too.
            if (channel->sourceIndex < 0 || size_t(channel->sourceIndex) >= voices.size()) break;
            CAudioVoice* voice = voices[size_t(channel->sourceIndex)];
            if (!voice->active || !voice->isOgg) continue;
            thread->mutex->Lock();
            bool active = channel->active;
            thread->mutex->Unlock();
            if (!active) Audio_EndVoice(voice);
        }
    }
    for (size_t id = 0; id < m_impl->syncGroups.size(); ++id) {
        COggSyncGroup* group = m_impl->syncGroups[id].get();
        if (!group) continue;
        // The tracks mix at their sounds' gains as this tick leaves them.
        if (group->running) {
            group->mutex->Lock();
            for (int k = 0; k < group->count; ++k) {
                SOggChannel& track = *group->tracks[size_t(k)];
                // The group's thread never reads the gain from the sound itself. It gets this copy
                // under the mutex and ramps to it over the next block it mixes.
                if (track.pendingSound) track.targetGain = track.pendingSound->gain;
            }
            group->mutex->Unlock();
        }
        // Destroying a group joins its thread. The slot becomes empty but the table keeps its
        // size, so the loop's index remains valid.
        if (group->FlushLog()) m_impl->DestroySyncGroup(int(id));
    }
}

void COggAudio::DropFromSyncGroups(const CAudioSound* sound)
{
    for (auto& group : m_impl->syncGroups) {
        if (!group || !group->running) continue;
        group->mutex->Lock();
        for (int k = 0; k < group->count; ++k) {
            SOggChannel& track = *group->tracks[size_t(k)];
            if (track.pendingSound != sound) continue;
            // The thread may still be decoding from the sound, because it notices the null pointer
            // only at its next cycle. Whoever frees the data has to wait until IsPlayingSound
            // returns false.
            track.pendingSound = nullptr;
            track.active = false;
            track.command = 0;
        }
        group->mutex->Unlock();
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
    for (size_t id = 0; id < m_impl->syncGroups.size(); ++id) m_impl->DestroySyncGroup(int(id));
    m_impl->syncGroups.clear();
    m_impl->syncGroups.resize(8);
    m_impl->syncUsed = 0;
}

// --- Sync groups (main thread) ---------------------------------------------------

int COggAudio::CreateSyncGroup(bool loop)
{
    Impl& m = *m_impl;
    auto group = std::make_unique<COggSyncGroup>();
    group->loop = loop;
    // Takes the lowest free slot: with three slots used and slot 1 empty the new id is 1 and the
    // used count stays 3. With slots 0 to 7 full the id is 8 and the table grows to 16.
    int id = 0;
    while (id < m.syncUsed && m.syncGroups[size_t(id)]) ++id;
    if (size_t(id) >= m.syncGroups.size()) m.syncGroups.resize(m.syncGroups.size() + 8);
    m.syncUsed = std::max(m.syncUsed, id + 1);
    COggSyncGroup* record = group.get();
    m.syncGroups[size_t(id)] = std::move(group);
    // A group can hold as many tracks as one decoding thread has channels. If Create fails the
    // slot stays taken with running false, and requests to that id have no effect.
    record->Create(id, m.threadCount > 0 ? m.channelTotal / m.threadCount : 0);
    return id;
}

void COggAudio::DestroySyncGroup(int id) { m_impl->DestroySyncGroup(id); }

void COggAudio::StartSyncGroup(int id)
{
    if (COggSyncGroup* group = m_impl->SyncGroup(id)) group->RequestStart();
}

void COggAudio::StopSyncGroup(int id)
{
    if (COggSyncGroup* group = m_impl->SyncGroup(id)) group->RequestStop();
}

void COggAudio::PauseSyncGroup(int id)
{
    if (COggSyncGroup* group = m_impl->SyncGroup(id)) group->RequestPause();
}

void COggAudio::ResumeSyncGroup(int id)
{
    if (COggSyncGroup* group = m_impl->SyncGroup(id)) group->RequestResume();
}

bool COggAudio::IsSyncGroupPlaying(int id)
{
    COggSyncGroup* group = m_impl->SyncGroup(id);
    if (!group || !group->running) return false;
    group->mutex->Lock();
    bool playing = group->playing;
    group->mutex->Unlock();
    return playing;
}

namespace {
// The sound of a group's track as the main thread last gave it.
CAudioSound* TrackSound(COggSyncGroup* group, int k)
{
    if (!group->running || k >= group->count) return nullptr;
    group->mutex->Lock();
    // The pending pointer is the one the main thread owns; the thread's copy can lag behind by a
    // cycle.
    CAudioSound* sound = group->tracks[size_t(k)]->pendingSound;
    group->mutex->Unlock();
    return sound;
}
} // namespace

int COggAudio::SoundRate(CAudioSound* sound)
{
    if (!sound) return 44100;
    // The header is read only while the rate is unknown. If that fails the rate stays at 0 or
    // below, which the position query checks before dividing.
    if (sound->sampleRate <= 0) GetSoundInfo(sound);
    return sound->sampleRate;
}

float COggAudio::GetSyncGroupTrackPosition(int id)
{
    COggSyncGroup* group = m_impl->SyncGroup(id);
    // A negative result means there is no such group, while 0 is also returned when the rate of
    // the first track cannot be determined.
    if (!group) return -1.0f;
    ALint offset = 0;
    if (group->alCreated) alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
    int rate = SoundRate(TrackSound(group, 0));
    if (rate <= 0) return 0.0f;
    return float(double(group->nextPosition + offset) / double(rate));
}

void COggAudio::SetSyncDebugGroup(int id) { m_impl->syncDebugGroup = id; }

void COggAudio::DrawSyncDebug()
{
    Impl& m = *m_impl;
    if (m.syncDebugGroup == -1) return;
    constexpr uint32_t kOutline = 0xFF000000, kWhite = 0xFFFFFFFF;
    COggSyncGroup* group = m.SyncGroup(m.syncDebugGroup);
    if (!group) {
        DebugOverlay_Printf(10, 100, kOutline, kWhite, "Audio Sync Count %d", m.syncUsed);
        return;
    }
    const float h = DebugOverlay_LineHeight();
    DebugOverlay_Printf(10, 100, kOutline, kWhite, "Audio Sync Count %d Debug %d, %d channels, %d fails", m.syncUsed,
                        m.syncDebugGroup, group->count, int(group->fails));
    float y = 2 * h + 100;
    ALint queued = 0, offset = 0, state = AL_INITIAL;
    if (group->alCreated) {
        alGetSourcei(group->source, AL_BUFFERS_QUEUED, &queued);
        alGetSourcei(group->source, AL_SAMPLE_OFFSET, &offset);
        alGetSourcei(group->source, AL_SOURCE_STATE, &state);
    }
    CAudioSound* first = TrackSound(group, 0);
    const int channels = first && first->channels > 0 ? first->channels : 1;
    for (ALint i = 0; i < queued; ++i) {
        const float x = 10.0f + 105.0f * float(i);
        DebugOverlay_DrawRect(x, y, 100, h, kWhite);
        // The 100-pixel bar stands for one 16384-byte block, so the frame offset is turned into
        // bytes first: 2048 stereo frames are 8192 bytes and put the cursor 50 pixels in.
        if (i == 0) DebugOverlay_DrawRect(x + float(offset) * 100.0f * 2.0f * float(channels) / 16384.0f, y, 1, h, 0xFF0000FF);
    }
    DebugOverlay_Printf(10, y, kOutline, kWhite, "%d buffers queued", int(queued));
    y += 2 * h;
    const bool sourceStarted = state == AL_PLAYING || state == AL_PAUSED || state == AL_STOPPED;
    const int64_t position = group->syncPosition;
    for (int k = 0; k < group->count; ++k) {
        const SOggChannel& track = *group->tracks[size_t(k)];
        CAudioSound* sound = TrackSound(group, k);
        const int64_t length = track.pcmTotal;
        // The gain decides the colour only while the source plays; each other source state
        // replaces it with a colour of its own for all tracks.
        uint32_t colour = sound && sound->gain > kSilentGain ? 0xFF00FF00 : 0xFF0000FF;
        if (state == AL_INITIAL) colour = 0xFF00FFFF;
        else if (state == AL_PAUSED) colour = 0xFFFF0000;
        else if (state == AL_STOPPED) colour = 0xFFFF00FF;
        DebugOverlay_Printf(10, y, kOutline, colour, "Channel %d : %s : %lld bytes %d channels %d hz synclen %lld (%lld)", k,
                            sound ? sound->fileName.c_str() : "NULL", static_cast<long long>(sourceStarted ? length : 0),
                            sound ? sound->channels : 1, SoundRate(sound), static_cast<long long>(length),
                            static_cast<long long>(length > 0 ? position % length : position));
        y += h;
    }
}
