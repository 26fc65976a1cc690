// Contexts, sources, the listener, the distance model and the error word.
#include <cfloat>
#include <cmath>
#include <mutex>
#include <new>
#include <unordered_set>

#include "Files/Base/Timing.h"
#include "Files/Sound/OBOpenAL/ALInternal.h"

namespace {

// One error word serves the whole process, not one per context. It is atomic because it is set and
// read without a common lock, and a later error replaces one not yet fetched.
std::atomic<ALenum> g_error{AL_NO_ERROR};
// Guards the current-context pointer and the users count of the context it names.
std::mutex g_currentMutex;
ALCcontext* g_current = nullptr;

// Finds the current context and returns it locked, or null. The user is counted while
// g_currentMutex is still held: alcDestroyContext clears the pointer under the same mutex and then
// waits for the count, so a context found here cannot be deleted before its lock is taken.
ALCcontext* TakeCurrent()
{
    ALCcontext* context;
    {
        std::lock_guard<std::mutex> guard(g_currentMutex);
        context = g_current;
        if (context)
            context->users.fetch_add(1);
    }
    // The context's lock is taken after g_currentMutex is released, so waiting for a long mixing
    // pass does not block threads that only read or change the current context.
    if (context)
        context->lock.Lock();
    return context;
}

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
ALint TruncateToInt(float value)
{
    if (!(value == value))
        return 0;
    // As a float this constant rounds up to 2147483648, the first value an int cannot hold, so the
    // comparison catches exactly the values that would overflow the cast.
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<ALint>(value);
}

bool IsPlayingOrPaused(const ALsource_struct* source)
{
    return source->state == AL_PLAYING || source->state == AL_PAUSED;
}

// Both links are overwritten, so a source coming from the free list must have been taken off it
// first.
void AppendSource(ALCcontext* context, ALsource_struct* source)
{
    source->next = nullptr;
    source->previous = context->sourceTail;
    if (context->sourceTail)
        context->sourceTail->next = source;
    else
        context->sourceHead = source;
    context->sourceTail = source;
}

// Clears the source's links as well, so a caller walking the list has to read next before calling
// this.
void UnlinkSource(ALCcontext* context, ALsource_struct* source)
{
    if (source->previous)
        source->previous->next = source->next;
    else
        context->sourceHead = source->next;
    if (source->next)
        source->next->previous = source->previous;
    else
        context->sourceTail = source->previous;
    source->next = source->previous = nullptr;
}

bool InRange(float value, float high) { return value >= 0.0f && value <= high; }

// An unsupported parameter becomes a null target, which AL_Store3f turns into AL_INVALID_ENUM.
void SetListener3f(ALCcontext* context, ALenum parameter, float x, float y, float z)
{
    AL_Store3f(parameter == AL_POSITION   ? context->listenerPosition
               : parameter == AL_VELOCITY ? context->listenerVelocity
                                          : nullptr,
               x, y, z);
}

// The test is written as a negation so that NaN is refused along with negative gains; there is no
// upper limit.
void SetListenerGain(ALCcontext* context, ALenum parameter, float value)
{
    if (parameter != AL_GAIN)
        AL_SetError(AL_INVALID_ENUM);
    else if (!(value >= 0.0f))
        AL_SetError(AL_INVALID_VALUE);
    else
        context->listenerGain = value;
}

}

// Until the caller sets a maximum distance, alGetSourcef returns FLT_MAX and alGetSourcei the
// saturated 2147483647.
ALsource_struct::ALsource_struct() : maxDistance(FLT_MAX) {}

// Holds the current context locked for the length of a scope. With no current context the member
// is null, and the calls below then return without doing anything or setting an error.
ALContextLock::ALContextLock() : context(TakeCurrent()) {}

// Unlocking has to come before the count drops. The other way round, alcDestroyContext could see 0
// users and delete the context while its lock is still being released.
ALContextLock::~ALContextLock()
{
    if (context) {
        context->lock.Unlock();
        context->users.fetch_sub(1);
    }
}

void AL_SetError(ALenum code) { g_error.store(code); }

// A count of 0 is valid even with a null array; a negative count, or a null array with a positive
// count, sets AL_INVALID_VALUE.
bool AL_CheckNameArray(ALsizei n, const void* names)
{
    if (n < 0 || (n > 0 && !names)) {
        AL_SetError(AL_INVALID_VALUE);
        return false;
    }
    return true;
}

void AL_Store3f(float* target, float x, float y, float z)
{
    if (!target) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

// Reading and clearing are one atomic step, so an error set by another thread at the same moment
// is either returned now or kept for the next call.
ALenum alGetError() { return g_error.exchange(AL_NO_ERROR); }

// Walks only the live list, so a deleted source waiting on the free list is not found by its old
// name. The caller must hold the context's lock, as the links change under it.
ALsource_struct* AL_FindSource(ALCcontext* context, ALuint name)
{
    for (ALsource_struct* source = context->sourceHead; source; source = source->next)
        if (source->name == name)
            return source;
    return nullptr;
}

// --- Contexts ----------------------------------------------------------------

ALCcontext* alcCreateContext(ALCdevice* device, const ALCint* attributes)
{
    ALCcontext* context = new (std::nothrow) ALCcontext;
    if (context)
        context->device = device;
    return context;
}

// Calls already running keep the context they locked and finish on it; only later ones see the
// change. Null leaves no context current.
ALCboolean alcMakeContextCurrent(ALCcontext* context)
{
    std::lock_guard<std::mutex> guard(g_currentMutex);
    g_current = context;
    return ALC_TRUE;
}

// The returned pointer is not counted as a user, so it does not keep the context alive against
// alcDestroyContext.
ALCcontext* alcGetCurrentContext()
{
    std::lock_guard<std::mutex> guard(g_currentMutex);
    return g_current;
}

ALCdevice* alcGetContextsDevice(ALCcontext* context) { return context ? context->device : nullptr; }

// Must not be called by a thread that holds an ALContextLock on this context: its own count would
// never reach 0 and the wait would not end.
void alcDestroyContext(ALCcontext* context)
{
    if (!context)
        return;
    {
        std::lock_guard<std::mutex> guard(g_currentMutex);
        // Destroying a context that is not current leaves the current one in place.
        if (g_current == context)
            g_current = nullptr;
    }
    // No new user can find the context now; wait for the passes that hold it.
    while (context->users.load() > 0)
        Thread_Sleep(1);
    // Sources move between these two lists and are linked through next in both, so the two walks
    // together free each source once.
    for (ALsource_struct* list : {context->sourceHead, context->freeSources}) {
        while (list) {
            ALsource_struct* next = list->next;
            delete list;
            list = next;
        }
    }
    for (ALbuffer_struct* buffer = context->bufferHead; buffer;) {
        ALbuffer_struct* next = buffer->next;
        AL_FreeBuffer(buffer);
        buffer = next;
    }
    delete context;
}

// --- Source lifetime ---------------------------------------------------------

void alGenSources(ALsizei n, ALuint* names)
{
    ALContextLock hold;
    ALCcontext* context = hold.context;
    if (!context || !AL_CheckNameArray(n, names))
        return;
    for (ALsizei i = 0; i < n; ++i) {
        // Deleted sources are reused with their names before new names are made, the latest
        // deleted first. If 1, 2 and 3 exist and 1 and 3 are deleted, the next three names are 3,
        // 1 and 4.
        ALsource_struct* source = context->freeSources;
        if (source) {
            // The free list moves on before AppendSource, which overwrites next.
            context->freeSources = source->next;
        } else {
            source = new ALsource_struct;
            source->name = context->nextSourceName++;
        }
        AppendSource(context, source);
        names[i] = source->name;
    }
}

// Unknown names are passed over without an error. Deleted sources go to the free list, and their
// memory stays allocated until the context is destroyed.
void alDeleteSources(ALsizei n, const ALuint* names)
{
    ALContextLock hold;
    ALCcontext* context = hold.context;
    if (!context || n <= 0 || !names)
        return;
    // One pass over the sources, each name looked up in a set of the asked ones.
    const std::unordered_set<ALuint> asked(names, names + n);
    for (ALsource_struct* source = context->sourceHead; source;) {
        // Read before the source moves: afterwards its next points into the free list, and the
        // walk would leave the live sources.
        ALsource_struct* next = source->next;
        if (asked.count(source->name) != 0) {
            UnlinkSource(context, source);
            source->next = context->freeSources;
            context->freeSources = source;
        }
        source = next;
    }
}

// --- Source state ------------------------------------------------------------

namespace {
// The named source of the current context, or AL_INVALID_NAME.
ALsource_struct* NamedSource(ALCcontext* context, ALuint name)
{
    // Without a context there is no error, only null; AL_INVALID_NAME is kept for a name the
    // context does not know.
    if (!context)
        return nullptr;
    ALsource_struct* source = AL_FindSource(context, name);
    if (!source)
        AL_SetError(AL_INVALID_NAME);
    return source;
}
}

void alSourcePlay(ALuint name)
{
    ALContextLock hold;
    ALsource_struct* source = NamedSource(hold.context, name);
    if (!source)
        return;
    // Only a paused source keeps its position. Paused at frame 500 it goes on from 500; one that
    // is already playing at 500 starts again from 0.
    if (source->state != AL_PAUSED) {
        source->offset = 0;
        source->fraction = 0;
    }
    source->state = AL_PLAYING;
    // Each play, a resume included, replaces the source's mask with the context's, so a mask of
    // its own has to be set through alSourceListenerMask after alSourcePlay.
    source->listenerMask = hold.context->playListenerMask;
    source->playStamp = ALu_GetTickTime();
    source->delayedFrames = 0;
}

void alSourcePause(ALuint name)
{
    ALContextLock hold;
    if (ALsource_struct* source = NamedSource(hold.context, name))
        source->state = AL_PAUSED;
}

void alSourceStop(ALuint name)
{
    ALContextLock hold;
    if (ALsource_struct* source = NamedSource(hold.context, name)) {
        source->state = AL_STOPPED;
        // Stopping counts the whole queue as processed, which is what lets alSourceUnqueueBuffers
        // take it all. With 3 queued and 1 processed, only 1 could be taken before the stop and
        // all 3 after it.
        source->buffersProcessed = source->buffersQueued;
    }
}

void alSourcei(ALuint name, ALenum parameter, ALint value)
{
    ALContextLock hold;
    ALCcontext* context = hold.context;
    ALsource_struct* source = context ? AL_FindSource(context, name) : nullptr;
    if (!source)
        return;
    switch (parameter) {
    case AL_SOURCE_RELATIVE:
    case AL_LOOPING:
        if (value != 0 && value != 1) {
            AL_SetError(AL_INVALID_VALUE);
            return;
        }
        (parameter == AL_LOOPING ? source->looping : source->relative) = static_cast<uint8_t>(value);
        return;
    case AL_BUFFER: {
        // The offset counts frames of the attached buffer, so a source that is playing or paused
        // cannot have the buffer changed under its position.
        if (IsPlayingOrPaused(source)) {
            AL_SetError(AL_INVALID_VALUE);
            return;
        }
        ALbuffer_struct* buffer = value != 0 ? AL_FindBuffer(context, static_cast<ALuint>(value)) : nullptr;
        source->buffer = buffer;
        if (buffer) {
            source->offset = buffer->loopStart;
        } else {
            source->offset = 0;
            source->buffersProcessed = 0;
        }
        return;
    }
    default:
        AL_SetError(AL_INVALID_ENUM);
    }
}

// The switch only picks where the value goes and its upper bound; one shared check and store
// follow. A high of FLT_MAX stands for no upper bound, so a gain of 2 is stored while a minimum
// gain of 1.5 is refused.
void alSourcef(ALuint name, ALenum parameter, ALfloat value)
{
    ALContextLock hold;
    ALsource_struct* source = hold.context ? AL_FindSource(hold.context, name) : nullptr;
    if (!source)
        return;
    float* target = nullptr;
    float high = FLT_MAX;
    switch (parameter) {
    case AL_CONE_INNER_ANGLE: target = &source->coneInnerAngle; high = 360.0f; break;
    case AL_CONE_OUTER_ANGLE: target = &source->coneOuterAngle; high = 360.0f; break;
    case AL_PITCH: target = &source->pitch; break;
    case AL_GAIN: target = &source->gain; break;
    case AL_MIN_GAIN: target = &source->minGain; high = 1.0f; break;
    case AL_MAX_GAIN: target = &source->maxGain; high = 1.0f; break;
    case AL_REFERENCE_DISTANCE: target = &source->referenceDistance; break;
    case AL_ROLLOFF_FACTOR: target = &source->rolloffFactor; break;
    case AL_CONE_OUTER_GAIN: target = &source->coneOuterGain; high = 1.0f; break;
    case AL_MAX_DISTANCE: target = &source->maxDistance; break;
    case AL_DOPPLER_FACTOR: target = &source->dopplerFactor; high = 1.0f; break;
    // These leave target null, which sends them past the plain store below.
    case AL_SEC_OFFSET:
    case AL_SAMPLE_OFFSET:
    case AL_BYTE_OFFSET: break;
    default:
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    // Every value is 0 or more, finite or +infinity where no upper bound applies; NaN fails.
    if (!(value >= 0.0f) || (high < FLT_MAX && !InRange(value, high))) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    // Pitch has a floor instead of an error: 0 is accepted, stored as 0.001, and read back as
    // 0.001.
    if (target) {
        *target = (parameter == AL_PITCH && value < 0.001f) ? 0.001f : value;
        return;
    }
    if (parameter == AL_BYTE_OFFSET)
        return;
    // An offset must lie inside the current buffer; seconds need a buffer.
    ALbuffer_struct* buffer = source->buffer;
    // Worked out in double so that large frame numbers stay exact. Half a second at 44100 Hz is
    // frame 22050. Seconds without a buffer give -1, which fails the range test below.
    double frames = parameter == AL_SEC_OFFSET ? (buffer ? std::floor(double(value) * buffer->frequency) : -1.0)
                                               : std::floor(double(value));
    // The limit itself is excluded: a buffer of 44100 frames takes offsets up to 44099. Without a
    // buffer the limit is 2 to the power of 32, so the cast to uint32_t still fits.
    double limit = buffer ? double(buffer->frames) : 4294967296.0;
    // An offset of +infinity passes the earlier check and is stopped here.
    if (!(frames >= 0.0 && frames < limit)) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    source->offset = static_cast<uint32_t>(frames);
}

// The three components are stored as given, without a range check. A parameter other than these
// three gives AL_Store3f a null target and so AL_INVALID_ENUM.
void alSource3f(ALuint name, ALenum parameter, ALfloat x, ALfloat y, ALfloat z)
{
    ALContextLock hold;
    ALsource_struct* source = hold.context ? AL_FindSource(hold.context, name) : nullptr;
    if (!source)
        return;
    AL_Store3f(parameter == AL_POSITION    ? source->position
               : parameter == AL_VELOCITY  ? source->velocity
               : parameter == AL_DIRECTION ? source->direction
                                           : nullptr,
               x, y, z);
}

namespace {
// The current offset in seconds while playing or paused, else 0.
float SecondsOffset(const ALsource_struct* source)
{
    // A stopped source may still hold an old offset, so the state is tested before the field is
    // trusted.
    if (!IsPlayingOrPaused(source) || !source->buffer)
        return 0.0f;
    return static_cast<float>(source->offset) / static_cast<float>(source->buffer->frequency);
}
// A float holds whole frames exactly only up to 16777216; alGetSourcei returns the integer offset
// without this rounding.
float SampleOffset(const ALsource_struct* source)
{
    return IsPlayingOrPaused(source) ? static_cast<float>(source->offset) : 0.0f;
}
// The named source for a getter: AL_INVALID_VALUE for a null output,
// AL_INVALID_NAME for an unknown name.
ALsource_struct* GetterSource(ALCcontext* context, ALuint name, const void* out)
{
    if (!context)
        return nullptr;
    // The output is tested before the name, so a null output with an unknown name sets
    // AL_INVALID_VALUE. Whenever null comes back, the getters leave the caller's variable as it
    // was.
    if (!out) {
        AL_SetError(AL_INVALID_VALUE);
        return nullptr;
    }
    return NamedSource(context, name);
}
}

// Float properties lose their fraction here: a rolloff factor of 0.75 reads as 0. Gain and pitch
// are not offered as integers and set AL_INVALID_ENUM.
void alGetSourcei(ALuint name, ALenum parameter, ALint* value)
{
    ALContextLock hold;
    ALsource_struct* source = GetterSource(hold.context, name, value);
    if (!source)
        return;
    switch (parameter) {
    case AL_SOURCE_RELATIVE: *value = source->relative; return;
    case AL_CONE_INNER_ANGLE: *value = TruncateToInt(source->coneInnerAngle); return;
    case AL_CONE_OUTER_ANGLE: *value = TruncateToInt(source->coneOuterAngle); return;
    case AL_LOOPING: *value = source->looping; return;
    case AL_BUFFER: *value = source->buffer ? static_cast<ALint>(source->buffer->name) : 0; return;
    case AL_SOURCE_STATE: *value = source->state; return;
    case AL_BUFFERS_QUEUED: *value = source->buffersQueued; return;
    case AL_BUFFERS_PROCESSED: *value = source->buffersProcessed; return;
    case AL_REFERENCE_DISTANCE: *value = TruncateToInt(source->referenceDistance); return;
    case AL_ROLLOFF_FACTOR: *value = TruncateToInt(source->rolloffFactor); return;
    case AL_MAX_DISTANCE: *value = TruncateToInt(source->maxDistance); return;
    case AL_SEC_OFFSET: *value = TruncateToInt(SecondsOffset(source)); return;
    case AL_SAMPLE_OFFSET: *value = IsPlayingOrPaused(source) ? static_cast<ALint>(source->offset) : 0; return;
    case AL_BYTE_OFFSET: *value = 0; return;
    case AL_SOURCE_TYPE: *value = source->sourceType; return;
    case AL_DOPPLER_FACTOR: *value = TruncateToInt(source->dopplerFactor); return;
    case AL_DISTANCE_MODEL: *value = source->distanceModel; return;
    default: AL_SetError(AL_INVALID_ENUM);
    }
}

void alGetSourcef(ALuint name, ALenum parameter, ALfloat* value)
{
    ALContextLock hold;
    ALsource_struct* source = GetterSource(hold.context, name, value);
    if (!source)
        return;
    switch (parameter) {
    case AL_CONE_INNER_ANGLE: *value = source->coneInnerAngle; return;
    case AL_CONE_OUTER_ANGLE: *value = source->coneOuterAngle; return;
    case AL_PITCH: *value = source->pitch; return;
    case AL_GAIN: *value = source->gain; return;
    case AL_MIN_GAIN: *value = source->minGain; return;
    case AL_MAX_GAIN: *value = source->maxGain; return;
    case AL_CONE_OUTER_GAIN: *value = source->coneOuterGain; return;
    case AL_REFERENCE_DISTANCE: *value = source->referenceDistance; return;
    case AL_ROLLOFF_FACTOR: *value = source->rolloffFactor; return;
    case AL_MAX_DISTANCE: *value = source->maxDistance; return;
    case AL_SEC_OFFSET: *value = SecondsOffset(source); return;
    case AL_SAMPLE_OFFSET: *value = SampleOffset(source); return;
    case AL_BYTE_OFFSET: *value = 0.0f; return;
    case AL_DOPPLER_FACTOR: *value = source->dopplerFactor; return;
    default: AL_SetError(AL_INVALID_ENUM);
    }
}

// --- Queues ------------------------------------------------------------------

void alSourceQueueBuffers(ALuint name, ALsizei n, const ALuint* names)
{
    // The lock is held over both passes below. The first only checks and the second only links, so
    // a refused call leaves the queue as it was.
    ALContextLock hold;
    ALCcontext* context = hold.context;
    ALsource_struct* source = NamedSource(context, name);
    if (!source)
        return;
    if (!AL_CheckNameArray(n, names))
        return;
    // A buffer sits in at most one queue, once: one that is queued already
    // (here or on another source, or twice in this call) refuses the call.
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer_struct* buffer = names[i] != 0 ? AL_FindBuffer(context, names[i]) : nullptr;
        // Names without a buffer are skipped in both passes, so they add nothing to the queue or
        // its count.
        if (!buffer)
            continue;
        bool repeated = buffer->queueOwner != nullptr;
        // The owner is set only in the second pass, so a repeat within this call has to be found
        // by comparing names: in {7, 7} neither has an owner yet, but the second equals the first.
        for (ALsizei j = 0; j < i && !repeated; ++j)
            repeated = names[j] == names[i];
        if (repeated) {
            AL_SetError(AL_INVALID_OPERATION);
            return;
        }
    }
    for (ALsizei i = 0; i < n; ++i) {
        ALbuffer_struct* buffer = names[i] != 0 ? AL_FindBuffer(context, names[i]) : nullptr;
        if (!buffer)
            continue;
        buffer->queueNext = nullptr;
        buffer->queuePrevious = source->queueTail;
        buffer->queueOwner = source;
        if (source->queueTail)
            source->queueTail->queueNext = buffer;
        else
            source->queueHead = buffer;
        source->queueTail = buffer;
        ++source->buffersQueued;
    }
    // The first buffers queued give the source its current buffer; a source that has one keeps it
    // while more are added behind.
    if (!source->buffer)
        source->buffer = source->queueHead;
}

void alSourceUnqueueBuffers(ALuint name, ALsizei n, ALuint* names)
{
    ALContextLock hold;
    ALsource_struct* source = NamedSource(hold.context, name);
    if (!source)
        return;
    // All or nothing: with 4 queued and 2 processed, asking for 2 works and asking for 3 sets
    // AL_INVALID_VALUE and removes none.
    if (n < 0 || (n > 0 && !names) || source->buffersProcessed < n || source->buffersQueued < n) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    // Buffers leave from the head in the order they were queued, and their names are written to
    // the caller's array in that order.
    for (ALsizei i = 0; i < n && source->queueHead; ++i) {
        ALbuffer_struct* buffer = source->queueHead;
        source->queueHead = buffer->queueNext;
        if (source->queueHead)
            source->queueHead->queuePrevious = nullptr;
        else
            source->queueTail = nullptr;
        buffer->queueNext = buffer->queuePrevious = nullptr;
        // Without an owner the buffer can be queued again, here or on another source.
        buffer->queueOwner = nullptr;
        // The source must not go on pointing at a buffer that has been handed back to the caller.
        if (source->buffer == buffer)
            source->buffer = nullptr;
        names[i] = buffer->name;
        // Both counts fall together, since each buffer taken was a processed one: 4 queued and 2
        // processed become 2 and 0 after taking 2.
        --source->buffersQueued;
        --source->buffersProcessed;
    }
}

// --- Distance model and listener ---------------------------------------------

void alDistanceModel(ALenum model)
{
    ALContextLock hold;
    if (!hold.context)
        return;
    // The range test relies on the distance model constants being consecutive from
    // AL_INVERSE_DISTANCE to AL_EXPONENT_DISTANCE_CLAMPED; AL_NONE lies outside and is tested
    // apart.
    if (model != AL_NONE && (model < AL_INVERSE_DISTANCE || model > AL_EXPONENT_DISTANCE_CLAMPED))
        AL_SetError(AL_INVALID_VALUE);
    else
        hold.context->distanceModel = model;
}

void alListenerf(ALenum parameter, ALfloat value)
{
    ALContextLock hold;
    if (hold.context)
        SetListenerGain(hold.context, parameter, value);
}

void alListener3f(ALenum parameter, ALfloat x, ALfloat y, ALfloat z)
{
    ALContextLock hold;
    if (hold.context)
        SetListener3f(hold.context, parameter, x, y, z);
}

void alListenerfv(ALenum parameter, const ALfloat* values)
{
    ALContextLock hold;
    ALCcontext* context = hold.context;
    if (!context)
        return;
    // The parameter is checked before the pointer, so an unknown one sets AL_INVALID_ENUM even
    // when values is null.
    if (parameter != AL_POSITION && parameter != AL_VELOCITY && parameter != AL_GAIN && parameter != AL_ORIENTATION) {
        AL_SetError(AL_INVALID_ENUM);
        return;
    }
    if (!values) {
        AL_SetError(AL_INVALID_VALUE);
        return;
    }
    if (parameter == AL_GAIN) {
        SetListenerGain(context, parameter, values[0]);
    } else if (parameter == AL_ORIENTATION) {
        // Orientation needs six floats from the caller: 0 to 2 are the forward vector and 3 to 5
        // the up vector. Both are stored as given, without being normalised.
        for (int i = 0; i < 3; ++i) {
            context->listenerAt[i] = values[i];
            context->listenerUp[i] = values[3 + i];
        }
    } else {
        SetListener3f(context, parameter, values[0], values[1], values[2]);
    }
}

// --- Extensions --------------------------------------------------------------

void alSourceListenerMask(ALuint name, ALuint mask)
{
    ALContextLock hold;
    if (ALsource_struct* source = NamedSource(hold.context, name))
        source->listenerMask = mask;
}

// Affects sources at their next alSourcePlay; those already playing keep the mask they have.
void alPlayListenerMask(ALuint mask)
{
    ALContextLock hold;
    if (hold.context)
        hold.context->playListenerMask = mask;
}
