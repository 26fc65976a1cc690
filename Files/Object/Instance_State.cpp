/*
 * Writes an instance to a game state stream and restores it, the built-in fields first and the
 * variable values after them. Loading has two stages: Instance_ReadSavedState fills an
 * InstanceSavedState, then Instance_ApplySavedState copies that record into the instance, so a
 * read that fails never reaches the instance. Instance_CheckSavedState tests the numbers of such a
 * record without changing anything. SavedValues holds the variable values in between, until they
 * are handed over to the instance's slots.
 */
#include "Files/Object/Instance_State.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_SaveStream.h"

// Takes over the other's values after freeing its own. Without the self test, assigning an object
// to itself would free the very values it is meant to keep.
SavedValues& SavedValues::operator=(SavedValues&& other) noexcept
{
    if (this != &other) {
        Release();
        values = std::move(other.values);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly; a later
        // Release of the other must not free values that now belong here.
        other.values.clear();
    }
    return *this;
}

// Clearing the vector alone would not release what the values hold, so each one is freed first. A
// second call finds an empty vector and does nothing.
void SavedValues::Release()
{
    for (RValue& value : values)
        RValue_Free(&value);
    values.clear();
}

// The fields go out in a fixed order with no names or tags, so any change here needs the same
// change in Instance_ReadSavedState. Byte-sized flags are widened to 32-bit words.
void CInstance::SaveState(CGameStateStream* s)
{
    // Loading marks the box as current, so a stale box written here would stay wrong after the
    // load.
    RefreshBox();
    s->WriteS32(id);
    s->WriteS32(deactivated);
    s->WriteS32(objectIndex);
    s->WriteS32(spriteIndex);
    for (float value : {imageIndex, imageSpeed, imageXScale, imageYScale, imageAngle, imageAlpha})
        s->WriteF32(value);
    s->WriteU32(imageBlend);
    s->WriteS32(maskIndex);
    s->WriteF32(depth);
    s->WriteS32(preciseCollision);
    for (float value : {x, y, xstart, ystart, xprevious, yprevious, direction, speed, friction, gravityDirection,
                        gravity, hspeed, vspeed})
        s->WriteF32(value);
    // The box as left, right, top, bottom.
    for (int32_t value : {bbox[0], bbox[2], bbox[1], bbox[3]})
        s->WriteS32(value);
    s->WriteS32(visible);
    s->WriteS32(solid);
    s->WriteS32(persistent);
    for (int32_t counter : alarm)
        s->WriteS32(counter);
    s->WriteS32(markedForDeletion);
    s->WriteS32(pathIndex);
    for (float value : {pathPosition, pathPositionPrevious, pathSpeed, pathScale, pathOrientation})
        s->WriteF32(value);
    s->WriteS32(pathEndAction);
    s->WriteF32(pathXStart);
    s->WriteF32(pathYStart);
    s->WriteS32(timelineIndex);
    for (float value : {timelinePrevious, timelinePosition, timelineSpeed})
        s->WriteF32(value);
    s->WriteS32(timelineRunning);
    s->WriteS32(timelineLoop);
    s->WriteS32(wasOutside);
    s->WriteS32(layerId);
    if (slotCount == 0)
        return;
    // The count is the one Variable_InstanceCount gives, not this instance's slotCount. With a
    // count of 5 and a slotCount of 3, slots 3 and 4 are still written, as unset values.
    const int count = Variable_InstanceCount();
    s->WriteS32(count);
    RValue unset{};
    unset.kind = KIND_UNSET;
    for (int i = 0; i < count; ++i) {
        // A slot without a cell is written as an unset value (no cell is made).
        const RValue* cell = i < slotCount ? FindCell(i) : nullptr;
        RValue_Serialise(cell != nullptr ? cell : &unset, s);
    }
}

// Reads the fields in the order SaveState writes them. Once ok turns false, the && chains skip the
// remaining reads, and the record may be left partly filled.
bool Instance_ReadSavedState(CGameStateStream* s, InstanceSavedState* st)
{
    bool ok = s->BytesLeft() >= INSTANCE_SAVED_FIXED_BYTES;
    // Past the size check every fixed field is there; the reads below only
    // fail on a stream shorter than that.
    ok = ok && s->ReadS32(&st->id) && s->ReadS32(&st->deactivated) && s->ReadS32(&st->objectIndex) &&
         s->ReadS32(&st->spriteIndex);
    for (float* field : {&st->imageIndex, &st->imageSpeed, &st->imageXScale, &st->imageYScale, &st->imageAngle,
                         &st->imageAlpha})
        ok = ok && s->ReadF32(field);
    ok = ok && s->ReadU32(&st->imageBlend) && s->ReadS32(&st->maskIndex) && s->ReadF32(&st->depth) &&
         s->ReadS32(&st->preciseCollision);
    for (float* field : {&st->x, &st->y, &st->xstart, &st->ystart, &st->xprevious, &st->yprevious, &st->direction,
                         &st->speed, &st->friction, &st->gravityDirection, &st->gravity, &st->hspeed, &st->vspeed})
        ok = ok && s->ReadF32(field);
    for (int32_t* field : {&st->bboxLeft, &st->bboxRight, &st->bboxTop, &st->bboxBottom, &st->visible, &st->solid,
                           &st->persistent})
        ok = ok && s->ReadS32(field);
    for (int32_t& counter : st->alarm)
        ok = ok && s->ReadS32(&counter);
    ok = ok && s->ReadS32(&st->markedForDeletion) && s->ReadS32(&st->pathIndex);
    for (float* field : {&st->pathPosition, &st->pathPositionPrevious, &st->pathSpeed, &st->pathScale,
                         &st->pathOrientation})
        ok = ok && s->ReadF32(field);
    ok = ok && s->ReadS32(&st->pathEndAction) && s->ReadF32(&st->pathXStart) && s->ReadF32(&st->pathYStart) &&
         s->ReadS32(&st->timelineIndex);
    for (float* field : {&st->timelinePrevious, &st->timelinePosition, &st->timelineSpeed})
        ok = ok && s->ReadF32(field);
    for (int32_t* field : {&st->timelineRunning, &st->timelineLoop, &st->wasOutside, &st->layerId})
        ok = ok && s->ReadS32(field);
    if (!ok)
        return false;

    st->hasVariables = Variable_InstanceCount() != 0;
    if (!st->hasVariables)
        return true;
    // Each saved value takes at least its 4-byte kind word.
    if (!s->ReadCount(&st->variableCount, 4) || !s->Hold(uint64_t(st->variableCount), sizeof(RValue)))
        return false;
    st->variables.values.reserve(static_cast<size_t>(st->variableCount));
    for (int32_t i = 0; i < st->variableCount; ++i) {
        RValue value{};
        if (!RValue_Deserialise(&value, s))
            return false;
        // The local value is not freed here, because the vector's copy takes over whatever it
        // holds.
        st->variables.values.push_back(value);
    }
    return true;
}

// Returns null when the record passes, otherwise a message giving the first problem found.
const char* Instance_CheckSavedState(const InstanceSavedState& st)
{
    for (float value : {st.imageIndex, st.imageSpeed, st.imageXScale, st.imageYScale, st.imageAngle, st.imageAlpha,
                        st.depth, st.direction, st.speed, st.friction, st.gravityDirection, st.gravity, st.hspeed,
                        st.vspeed, st.pathPosition, st.pathPositionPrevious, st.pathSpeed, st.pathScale,
                        st.pathOrientation, st.timelinePrevious, st.timelinePosition, st.timelineSpeed})
        if (!Real_IsFinite(value))
            return "an instance holds a number that is not finite";
    for (float position : {st.x, st.y, st.xstart, st.ystart, st.xprevious, st.yprevious, st.pathXStart, st.pathYStart})
        if (!(position >= -SAVED_POSITION_LIMIT && position <= SAVED_POSITION_LIMIT))
            return "an instance's position lies outside what the game can hold";
    return nullptr;
}

// Assigns the saved motion, image and path fields directly instead of through the setters, which
// would recompute dependent fields from one another; the saved set is restored as it stood. The
// variable values are moved out of st, leaving its list empty if that part is reached.
void Instance_ApplySavedState(CInstance* instance, InstanceSavedState* st, bool add)
{
    instance->id = st->id;
    // Set before SetObjectIndex because its argument depends on it: a deactivated instance is not
    // added to the object lists, even when add is true.
    instance->deactivated = st->deactivated != 0;
    // Comes before the remaining fields so that the saved values, not anything this call sets, are
    // what the instance ends up with.
    instance->SetObjectIndex(st->objectIndex, add && !instance->deactivated);
    instance->spriteIndex = st->spriteIndex;
    instance->imageIndex = st->imageIndex;
    instance->imageSpeed = st->imageSpeed;
    instance->imageXScale = st->imageXScale;
    instance->imageYScale = st->imageYScale;
    instance->imageAngle = st->imageAngle;
    instance->imageAlpha = st->imageAlpha;
    instance->imageBlend = st->imageBlend;
    instance->maskIndex = st->maskIndex;
    instance->depth = st->depth;
    instance->preciseCollision = st->preciseCollision != 0;
    instance->x = st->x;
    instance->y = st->y;
    instance->xstart = st->xstart;
    instance->ystart = st->ystart;
    instance->xprevious = st->xprevious;
    instance->yprevious = st->yprevious;
    instance->direction = st->direction;
    instance->speed = st->speed;
    instance->friction = st->friction;
    instance->gravityDirection = st->gravityDirection;
    instance->gravity = st->gravity;
    instance->hspeed = st->hspeed;
    instance->vspeed = st->vspeed;
    // The record keeps left, right, top, bottom, while bbox is left, top, right, bottom. A box
    // saved as 10, 41, 20, 51 becomes bbox {10, 20, 41, 51}.
    instance->bbox[0] = st->bboxLeft;
    instance->bbox[1] = st->bboxTop;
    instance->bbox[2] = st->bboxRight;
    instance->bbox[3] = st->bboxBottom;
    // Comparing with zero keeps any nonzero word true; a plain cast to the 8-bit field would turn
    // 256 into 0.
    instance->visible = st->visible != 0;
    instance->solid = st->solid != 0;
    instance->persistent = st->persistent != 0;
    for (int i = 0; i < 12; ++i)
        instance->alarm[i] = st->alarm[i];
    instance->markedForDeletion = st->markedForDeletion != 0;
    instance->pathIndex = st->pathIndex;
    instance->pathPosition = st->pathPosition;
    instance->pathPositionPrevious = st->pathPositionPrevious;
    instance->pathSpeed = st->pathSpeed;
    instance->pathScale = st->pathScale;
    instance->pathOrientation = st->pathOrientation;
    instance->pathEndAction = st->pathEndAction;
    instance->pathXStart = st->pathXStart;
    instance->pathYStart = st->pathYStart;
    instance->timelineIndex = st->timelineIndex;
    instance->timelinePrevious = st->timelinePrevious;
    instance->timelinePosition = st->timelinePosition;
    instance->timelineSpeed = st->timelineSpeed;
    instance->timelineRunning = st->timelineRunning != 0;
    instance->timelineLoop = st->timelineLoop != 0;
    instance->wasOutside = st->wasOutside != 0;
    instance->layerId = st->layerId;
    // The box was current when it was saved.
    instance->bboxDirty = 0;

    if (!st->hasVariables || instance->slotCount == 0)
        return;
    // A different count only gives a warning. Values are matched by slot position, so they still
    // load into the slots of the same number.
    if (st->variableCount != Variable_InstanceCount())
        dbg_csol->Output("WARNING! game_load variable mismatch - unpredictable results!\n");
    std::vector<RValue>& values = st->variables.values;
    for (size_t i = 0; i < values.size(); ++i) {
        // With 6 saved values and 4 slots, values 4 and 5 stay in the vector and are freed by the
        // Release after the loop.
        if (static_cast<int64_t>(i) >= instance->slotCount)
            break;
        RValue* slot = instance->SlotRef(static_cast<int>(i));
        // The slot may already hold a value, which must be released before it is overwritten.
        RValue_Free(slot);
        *slot = values[i];
        // The slot now owns the contents; blanking the entry keeps Release from freeing them a
        // second time.
        values[i] = RValue{};
    }
    st->variables.Release();
}

// The record is read completely into a local first, so when this returns false the instance still
// has its former fields and variables.
bool CInstance::LoadState(CGameStateStream* stream, bool add)
{
    InstanceSavedState state;
    if (!Instance_ReadSavedState(stream, &state))
        return false;
    Instance_ApplySavedState(this, &state, add);
    return true;
}
