/*
 * Keeps a table of gamepad records in step with the devices the host layer reports.
 * Gamepad_CreateDIPool, Gamepad_InitDirectInput and Gamepad_Init must run in that order, because
 * the table borrows its upper slots from the pool and the devices take their pads from it. After
 * that, Gamepad_PollAll rescans on a device change, reads each assigned device and hands the
 * values to CGamepad::Update, and the query methods compare those values with the previous poll's.
 * Connection changes go through CGamepad::SetConnected, which queues the system event, so a record
 * should already be in the table when its flag changes.
 */
#include "Files/IO/Gamepad_Class.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/Run/GameData.h"
#include "Files/Option/Option_CommandLine.h"
#include "Host/Gamepad/HostGamepad.h"

namespace {

constexpr int kSystemEvent = 75;
constexpr int kPoolSize = 8;
// Starting sizes only: each poll resizes a pad to the layout of the joystick behind it.
constexpr int kPoolButtons = 128;
constexpr int kPoolAxes = 40;
constexpr int kStandardButtons = 16;
constexpr int kStandardAxes = 4;
constexpr uint64_t kFeatureControllers = 4; // feature bit 2 enables the standard controllers
// Slots hold ids in 64 bits, so this marker cannot equal any 32-bit device id.
constexpr int64_t kNoDevice = -1;

// Raw pointers with mixed ownership: the first four records belong to the table, while the later
// ones are borrowed from g_pool. Gamepad_Shutdown relies on this split when it deletes.
std::vector<CGamepad*> g_table;

// Cleared again when the device service does not start, which also stops the polling of slots 0-3.
bool g_xinputLoaded = false;
bool g_xinputWarned = false;
bool g_joysticksOn = false; // the other pads (slots 4+) are in use
// The device behind each standard slot.
int64_t g_standardDevice[kGamepadStandardSlots] = {kNoDevice, kNoDevice, kNoDevice, kNoDevice};

// The pool of the other pads: creation order, and the free stack (top last).
std::vector<CGamepad*> g_pool;
std::vector<CGamepad*> g_freePads;

// One joystick behind the slots 4+.
struct DIDeviceRecord {
    uint32_t id;
    uint8_t productGuid[16];
    std::string name;
    // Borrowed from the pool; null when no pad was free, and such a device is not read.
    CGamepad* pad = nullptr;
    // Null when the database has no entry for the product; the raw layout is used then.
    const GamepadMapping* mapping = nullptr;
};
std::vector<DIDeviceRecord> g_devices; // newest first

const char* const kStandardDescription = "Xbox 360 Controller (XInput STANDARD GAMEPAD)";

// Both conditions are needed. Without them the four standard records still exist but no scan
// connects them.
bool StandardPollingOn() { return g_xinputLoaded && (g_GameHeader.featureBits & kFeatureControllers) != 0; }

// The product GUID in its DirectInput form: vendor and product identifiers
// (little-endian), four zero bytes, two more, then "PIDVID".
void ProductGuid(const Host::GamepadDevice& device, uint8_t guid[16])
{
    // Clearing first leaves bytes 4-9 zero. A vendor of 0x1234 is stored as 0x34, 0x12, and the
    // text fills bytes 10-15 with no terminator.
    std::memset(guid, 0, 16);
    guid[0] = static_cast<uint8_t>(device.vendor);
    guid[1] = static_cast<uint8_t>(device.vendor >> 8);
    guid[2] = static_cast<uint8_t>(device.product);
    guid[3] = static_cast<uint8_t>(device.product >> 8);
    std::memcpy(guid + 10, "PIDVID", 6);
}

// The attached joysticks that are not standard controllers, newest first.
std::vector<DIDeviceRecord> EnumerateJoysticks()
{
    std::vector<DIDeviceRecord> found;
    const int count = HostGamepad_DeviceCount();
    for (int index = 0; index < count; ++index) {
        Host::GamepadDevice device;
        if (!HostGamepad_GetDevice(index, &device) || device.controller)
            continue;
        DIDeviceRecord record;
        record.id = device.id;
        ProductGuid(device, record.productGuid);
        record.mapping = Gamepad_FindMapping(record.productGuid);
        // The database name wins over the one the device reports.
        record.name = record.mapping ? record.mapping->name : device.name;
        // Inserting at the front reverses the host's order, so the last device listed comes first.
        found.insert(found.begin(), record);
    }
    return found;
}

// Returns null once all the pads are taken; callers must check.
CGamepad* TakeFreePad()
{
    if (g_freePads.empty())
        return nullptr;
    CGamepad* pad = g_freePads.back();
    g_freePads.pop_back();
    return pad;
}

// Gives the pad back to the top of the free stack, so the next new joystick takes it and appears
// in the same slot. The pad stays in the table throughout, which lets SetConnected find the slot
// number for its event.
void ReleasePad(DIDeviceRecord& device)
{
    if (!device.pad)
        return;
    device.pad->SetConnected(false);
    device.pad->SetDescription("");
    g_freePads.push_back(device.pad);
    device.pad = nullptr;
}

// The kind must match as well as the id, so a joystick is not mistaken for a standard controller.
bool DeviceAttached(int64_t id, bool controller)
{
    const int count = HostGamepad_DeviceCount();
    for (int index = 0; index < count; ++index) {
        Host::GamepadDevice device;
        if (HostGamepad_GetDevice(index, &device) && device.id == id && device.controller == controller)
            return true;
    }
    return false;
}

// Can be called repeatedly for a slot that is already empty: SetConnected posts an event only when
// the flag changes, so just the first call reports the loss.
void LoseStandardSlot(int slot)
{
    CGamepad* pad = Gamepad_Get(slot);
    g_standardDevice[slot] = kNoDevice;
    if (!pad)
        return;
    if (pad->connected)
        pad->SetDescription("");
    pad->SetConnected(false);
}

void PollStandard()
{
    for (int slot = 0; slot < kGamepadStandardSlots; ++slot) {
        CGamepad* pad = Gamepad_Get(slot);
        if (!pad || !pad->connected)
            continue;
        Host::ControllerState state;
        // The marker is tested first so that -1 is never cast to a device id. A failed read gives
        // up the slot at once, without waiting for a scan.
        if (g_standardDevice[slot] == kNoDevice ||
            !HostGamepad_ReadController(static_cast<uint32_t>(g_standardDevice[slot]), &state)) {
            LoseStandardSlot(slot);
            continue;
        }
        std::vector<float> buttons(kStandardButtons), axes(kStandardAxes);
        // Button index equals bit number here, which is why Gamepad_MapButton needs a table for
        // these slots.
        for (int bit = 0; bit < kStandardButtons; ++bit)
            buttons[bit] = (state.buttons >> bit) & 1 ? 1.0f : 0.0f;
        // Indices 10 and 11 carry the analogue triggers in place of their bits. A trigger at 128
        // reads 0.5, which just reaches the default threshold and counts as down.
        buttons[10] = static_cast<float>(state.leftTrigger) / 256.0f;
        buttons[11] = static_cast<float>(state.rightTrigger) / 256.0f;
        // A stick at -32768 gives exactly -1, while 32767 stays slightly below 1.
        axes[0] = static_cast<float>(state.thumbLX) / 32768.0f;
        axes[1] = static_cast<float>(state.thumbLY) / 32768.0f;
        axes[2] = static_cast<float>(state.thumbRX) / 32768.0f;
        axes[3] = static_cast<float>(state.thumbRY) / 32768.0f;
        // Must come before Update, which cuts or pads its input to the record's counts.
        pad->Resize(kStandardButtons, kStandardAxes);
        pad->Update(buttons, axes);
        // Sent on every poll, so a new strength takes effect at the next one. SetVibration's 0-1
        // limit keeps the cast in range: 0.5 becomes 32767.
        HostGamepad_SetVibration(static_cast<uint32_t>(g_standardDevice[slot]),
                                 static_cast<uint16_t>(pad->vibrationLeft * 65535.0f),
                                 static_cast<uint16_t>(pad->vibrationRight * 65535.0f));
    }
}

void PollJoysticks()
{
    for (DIDeviceRecord& device : g_devices) {
        if (!device.pad)
            continue;
        Host::JoystickState state;
        // A failed read reports the pad lost but leaves it with its device, so a later good read
        // reconnects it in the same slot.
        if (!HostGamepad_ReadJoystick(device.id, &state)) {
            device.pad->SetConnected(false);
            continue;
        }
        std::vector<float> rawButtons(static_cast<size_t>(state.buttonCount));
        std::vector<float> rawAxes(static_cast<size_t>(state.axisCount));
        std::vector<int> hatMasks(static_cast<size_t>(state.hatCount));
        for (int i = 0; i < state.buttonCount; ++i)
            rawButtons[i] = state.buttons[i] != 0 ? 1.0f : 0.0f;
        // A raw axis value of 1000 becomes 1.0 and -500 becomes -0.5.
        for (int i = 0; i < state.axisCount; ++i)
            rawAxes[i] = static_cast<float>(state.axes[i]) / 1000.0f;
        for (int i = 0; i < state.hatCount; ++i)
            hatMasks[i] = Gamepad_HatToMask(state.hats[i]);
        if (device.mapping) {
            Gamepad_UpdateMappedDI(device.pad, *device.mapping, rawButtons, rawAxes, hatMasks);
        } else {
            // The raw buttons, then four per hat (up, right, down, left), and the raw axes.
            std::vector<float> buttons = rawButtons;
            // Each hat adds four buttons after the raw ones. With 10 raw buttons, a first hat held
            // up and right (mask 3) sets buttons 10 and 11 and leaves 12 and 13 at zero.
            for (int mask : hatMasks)
                for (int bit : {1, 2, 4, 8})
                    buttons.push_back((mask & bit) != 0 ? 1.0f : 0.0f);
            device.pad->Resize(static_cast<int>(buttons.size()), state.axisCount);
            device.pad->Update(buttons, rawAxes);
        }
        // Joysticks found at start-up are first marked connected here, so their discovered events
        // come from the first poll. Later calls change nothing.
        device.pad->SetConnected(true);
    }
}

// Deletes the pool's records, so table slots that borrow them must already be cleared, as
// Gamepad_Shutdown does.
void FreeDevices()
{
    g_devices.clear();
    for (CGamepad* pad : g_pool)
        delete pad;
    g_pool.clear();
    g_freePads.clear();
}

} // namespace

// --- CGamepad ------------------------------------------------------------------------------------

CGamepad::CGamepad(int buttons_, int axes_)
{
    Resize(buttons_, axes_);
    silent_csol->Output("GAMEPAD: %d axis values (last) at 0x%x\n", axisCount,
                     static_cast<unsigned>(reinterpret_cast<uintptr_t>(previousAxes.data())));
}

// Values that still fit are kept and new ones start at zero, so resizing to the same counts on
// each poll does not disturb the pressed and released tests. Negative counts become zero.
void CGamepad::Resize(int buttons_, int axes_)
{
    buttonCount = std::max(buttons_, 0);
    axisCount = std::max(axes_, 0);
    previousButtons.resize(static_cast<size_t>(buttonCount));
    buttons.resize(static_cast<size_t>(buttonCount));
    axes.resize(static_cast<size_t>(axisCount));
    previousAxes.resize(static_cast<size_t>(axisCount));
}

// Clearing the previous values too means a button held at the moment of disconnection does not
// read as released afterwards.
void CGamepad::ClearValues()
{
    std::fill(previousButtons.begin(), previousButtons.end(), 0.0f);
    std::fill(buttons.begin(), buttons.end(), 0.0f);
    std::fill(axes.begin(), axes.end(), 0.0f);
    std::fill(previousAxes.begin(), previousAxes.end(), 0.0f);
}

void CGamepad::SetConnected(bool connected_)
{
    // Compared before the flag is overwritten; otherwise no change would ever be seen.
    const bool changed = connected != connected_;
    connected = connected_;
    if (changed) {
        // Stays -1 when the record is not in the table, and the event would then carry -1 as its
        // pad index.
        int slot = -1;
        for (size_t i = 0; i < g_table.size(); ++i)
            if (g_table[i] == this)
                slot = static_cast<int>(i);
        // Each entry is a key, a number and a string. The event type is passed as a string, and
        // the index as a number with a null string. The map is handed on with the event, so it
        // must not be destroyed here.
        const int32_t map = DsMap_CreateFromEntries(2, "event_type", 0.0,
                                                    connected ? "gamepad discovered" : "gamepad lost", "pad_index",
                                                    static_cast<double>(slot), static_cast<const char*>(nullptr));
        Async_PostMapEvent(map, kSystemEvent);
    }
    // Runs on every disconnected call, not just on a change.
    if (!connected)
        ClearValues();
}

void CGamepad::SetDescription(const char* text)
{
    // Only the 511 bytes that can be stored are compared, so a longer text with the same beginning
    // counts as unchanged.
    if (text == nullptr || std::strncmp(description, text, sizeof description - 1) == 0)
        return;
    std::snprintf(description, sizeof description, "%s", text);
}

// Only the reported count drops to zero; buttonCount keeps its value, and queries on a
// disconnected pad read the zeroed values.
int CGamepad::ButtonCount() const { return connected ? buttonCount : 0; }
int CGamepad::AxisCount() const { return connected ? axisCount : 0; }

bool CGamepad::ValidButton(int index) const
{
    // Must come first, because a negative number would also have the flag bits set.
    if (index < 0)
        return false;
    // The flags are stripped to leave the axis number: 0x3001 is the negative half of axis 1 and
    // is valid when the pad has at least two axes.
    if (index & GP_INDEX_AXIS_AS_BUTTON)
        return (index & ~(GP_INDEX_AXIS_AS_BUTTON | GP_INDEX_NEGATIVE_HALF | GP_INDEX_IGNORED)) < axisCount;
    return index < buttonCount;
}

// The dead zone is a plain cut-off here, not rescaled as in AxisValue: with a dead zone of 0.2, an
// axis at -0.6 gives 0.6 for the negative half and 0 for the positive. The result is never
// negative, so it can be compared with the button threshold.
float CGamepad::AxisAsButton(int index, bool previous) const
{
    const int axis = index & ~(GP_INDEX_AXIS_AS_BUTTON | GP_INDEX_NEGATIVE_HALF | GP_INDEX_IGNORED);
    if (axis < 0 || axis >= axisCount)
        return 0.0f;
    const float v = previous ? previousAxes[axis] : axes[axis];
    if (index & GP_INDEX_NEGATIVE_HALF)
        return v < -deadZone ? std::fabs(v) : 0.0f;
    return v > deadZone ? v : 0.0f;
}

float CGamepad::ButtonValue(int index) const
{
    if (!ValidButton(index))
        return 0.0f;
    if (index & GP_INDEX_AXIS_AS_BUTTON)
        return AxisAsButton(index, false);
    return buttons[index];
}

bool CGamepad::ButtonDown(int index) const { return ValidButton(index) && ButtonValue(index) >= threshold; }

// Leaves both outputs unset when it returns false, so callers must test the result before reading
// them.
bool CGamepad::StepValues(int index, float* now, float* before) const
{
    if (!ValidButton(index))
        return false;
    const bool half = (index & GP_INDEX_AXIS_AS_BUTTON) != 0;
    *now = half ? AxisAsButton(index, false) : buttons[index];
    *before = half ? AxisAsButton(index, true) : previousButtons[index];
    return true;
}

bool CGamepad::ButtonPressed(int index) const
{
    float now, before;
    return StepValues(index, &now, &before) && now >= threshold && before < threshold;
}

bool CGamepad::ButtonReleased(int index) const
{
    float now, before;
    return StepValues(index, &now, &before) && now < threshold && before >= threshold;
}

float CGamepad::AxisValue(int index) const
{
    if (index < 0)
        return 0.0f;
    // Index 0x1003 reads button 3 and bypasses the dead zone.
    if (index & GP_INDEX_BUTTON_AS_AXIS) {
        const int button = index & ~GP_INDEX_BUTTON_AS_AXIS;
        return button < buttonCount ? buttons[button] : 0.0f;
    }
    const bool inverted = (index & GP_INDEX_INVERTED) != 0;
    const int axis = index & ~GP_INDEX_INVERTED;
    if (axis >= axisCount)
        return 0.0f;
    const float v = axes[axis];
    const float d = deadZone;
    // Outside the dead zone the rest of the travel is stretched back to the full range, so the
    // value does not jump at the edge. With a dead zone of 0.2, -0.6 becomes -(0.6 - 0.2) / 0.8 =
    // -0.5.
    float result;
    if (d <= 0.0f)
        result = v;
    else if (d >= 1.0f)
        result = v < 0.0f ? -1.0f : 1.0f;
    else if (std::fabs(v) < d)
        result = 0.0f;
    else
        result = std::copysign((std::fabs(v) - d) / (1.0f - d), v);
    return inverted ? -result : result;
}

// Call once per poll: a second call would turn this poll's values into the previous ones and hide
// a press from the scripts.
void CGamepad::Update(const std::vector<float>& newButtons, const std::vector<float>& newAxes)
{
    // Swapping avoids a copy; the old previous values land in the current vectors and are
    // overwritten next.
    previousButtons.swap(buttons);
    previousAxes.swap(axes);
    // Extra input values are dropped, and the resize below fills missing ones with zero.
    buttons.assign(newButtons.begin(), newButtons.begin() + std::min<size_t>(newButtons.size(), buttonCount));
    buttons.resize(static_cast<size_t>(buttonCount));
    axes.assign(newAxes.begin(), newAxes.begin() + std::min<size_t>(newAxes.size(), axisCount));
    axes.resize(static_cast<size_t>(axisCount));
}

// Only stores the strengths. PollStandard sends them to the device; PollJoysticks does not use
// them.
void CGamepad::SetVibration(float left, float right)
{
    vibrationLeft = std::clamp(left, 0.0f, 1.0f);
    vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

void CGamepad::SetColour(uint32_t) {}

// --- The table and the devices ---------------------------------------------------------------------

int Gamepad_Count() { return static_cast<int>(g_table.size()); }

// Slots added by Gamepad_SetCount start null, so a slot inside the table can give null too.
CGamepad* Gamepad_Get(int slot) { return slot >= 0 && slot < Gamepad_Count() ? g_table[slot] : nullptr; }

void Gamepad_SetCount(int count)
{
    silent_csol->Output("Attempting to set gamepadcount to %d\n", count);
    if (count >= 0 && count != Gamepad_Count())
        g_table.resize(static_cast<size_t>(count), nullptr);
}

void Gamepad_LoadXInput()
{
    // The standard controllers are read through the system's game-controller
    // interface, which the host layer always has; it is started with the window.
    g_xinputLoaded = true;
    g_xinputWarned = false;
}

bool Gamepad_XInputAvailable() { return g_xinputLoaded; }

void Gamepad_WarnNoXInput()
{
    if (g_xinputLoaded || g_xinputWarned)
        return;
    g_xinputWarned = true;
    dbg_csol->Output("!!!!! %s not found. Gamepad support disabled\n", "xinput1_3.dll");
}

void Gamepad_CreateDIPool()
{
    if (!g_table.empty() || !g_pool.empty())
        Gamepad_Shutdown(); // a window made again starts the gamepads afresh
    for (int i = 0; i < kPoolSize; ++i)
        g_pool.push_back(new CGamepad(kPoolButtons, kPoolAxes));
    // Reversed because pads are taken from the back. The first joystick thus gets the first pad,
    // which Gamepad_Init places in slot 4.
    g_freePads.assign(g_pool.rbegin(), g_pool.rend()); // the first created on top
}

int Gamepad_InitDirectInput(Host::GamepadBackend backend)
{
    const bool started = backend != Host::GamepadBackend::Null && HostGamepad_Init(backend);
    if (!started) {
        // Falls back to the Null backend so that the host calls below and in later polls still
        // have a backend to go to.
        HostGamepad_Init(Host::GamepadBackend::Null);
        g_xinputLoaded = false;
    }
    HostGamepad_Update();
    // With joysticks switched off the table holds just the four standard slots.
    if (g_Options.noDirectInput) {
        g_joysticksOn = false;
        Gamepad_Init(0);
        return -1;
    }
    g_joysticksOn = true;
    // The table still gets its full twelve slots here, so slot numbers do not depend on whether
    // the service started.
    if (!started) {
        Gamepad_Init(kPoolSize);
        return -1;
    }
    // Must be filled before Gamepad_Init, which hands out pads to the devices in this list.
    g_devices = EnumerateJoysticks();
    Gamepad_Init(kPoolSize);
    return static_cast<int>(g_devices.size());
}

// Expects an empty table: the pointers in slots 0-3 are overwritten without being deleted.
// Gamepad_CreateDIPool clears out an earlier set first.
void Gamepad_Init(int n)
{
    Gamepad_SetCount(n + kGamepadStandardSlots);
    for (int slot = 0; slot < kGamepadStandardSlots; ++slot)
        g_table[static_cast<size_t>(slot)] = new CGamepad(kStandardButtons, kStandardAxes);
    if (g_joysticksOn) {
        // The first n devices take a pad each; the slots get the pool in creation order.
        for (int i = 0; i < n && i < static_cast<int>(g_devices.size()); ++i) {
            DIDeviceRecord& device = g_devices[static_cast<size_t>(i)];
            // Pads leave the stack in creation order and the slots are filled in the same order,
            // so device i ends up in slot 4 + i.
            device.pad = TakeFreePad();
            if (device.pad)
                device.pad->SetDescription(device.name.c_str());
        }
        for (int i = 0; i < n && i < static_cast<int>(g_pool.size()); ++i)
            g_table[static_cast<size_t>(kGamepadStandardSlots + i)] = g_pool[static_cast<size_t>(i)];
    }
    // Comes last so that the records are in the table when SetConnected looks up their slot
    // numbers.
    Gamepad_ScanXInput();
}

// Works in three passes: free the slots of departed controllers, give new controllers a slot, then
// bring the records into line. Controllers that stay keep their slot, so players do not change
// places when another pad is removed.
void Gamepad_ScanXInput()
{
    if (!StandardPollingOn())
        return;
    // Controllers that left free their slots; new ones take the lowest free slot.
    for (int slot = 0; slot < kGamepadStandardSlots; ++slot)
        if (g_standardDevice[slot] != kNoDevice && !DeviceAttached(g_standardDevice[slot], true))
            g_standardDevice[slot] = kNoDevice;
    const int count = HostGamepad_DeviceCount();
    for (int index = 0; index < count; ++index) {
        Host::GamepadDevice device;
        if (!HostGamepad_GetDevice(index, &device) || !device.controller)
            continue;
        const int64_t id = device.id;
        if (std::find(std::begin(g_standardDevice), std::end(g_standardDevice), id) != std::end(g_standardDevice))
            continue;
        // With all four slots taken, a further controller is left out; a later scan can place it
        // once a slot is free.
        int64_t* free = std::find(std::begin(g_standardDevice), std::end(g_standardDevice), kNoDevice);
        if (free != std::end(g_standardDevice))
            *free = id;
    }
    for (int slot = 0; slot < kGamepadStandardSlots; ++slot) {
        CGamepad* pad = Gamepad_Get(slot);
        if (!pad)
            continue;
        if (g_standardDevice[slot] == kNoDevice) {
            LoseStandardSlot(slot);
        } else if (!pad->connected) {
            pad->SetConnected(true);
            pad->SetDescription(kStandardDescription);
        }
    }
}

// Matches old and new joysticks by device id. With A and B attached, replacing B by C in one
// change frees B's pad first, so C appears in B's slot while A is untouched.
void Gamepad_RescanDirectInput()
{
    std::vector<DIDeviceRecord> fresh = EnumerateJoysticks();
    std::vector<DIDeviceRecord> kept;
    // Old devices not found again give their pads back first, so that a new
    // device reuses the pad most recently freed.
    for (DIDeviceRecord& old : g_devices) {
        const bool found = std::any_of(fresh.begin(), fresh.end(), [&](const DIDeviceRecord& d) { return d.id == old.id; });
        if (!found)
            ReleasePad(old);
    }
    for (DIDeviceRecord& device : fresh) {
        auto old = std::find_if(g_devices.begin(), g_devices.end(), [&](const DIDeviceRecord& d) { return d.id == device.id; });
        if (old != g_devices.end()) {
            // The old record is kept, not the fresh one, because it holds the pad; the fresh
            // record's pad is null.
            kept.push_back(*old);
            continue;
        }
        device.pad = TakeFreePad();
        if (device.pad) {
            device.pad->SetDescription(device.name.c_str());
            device.pad->SetConnected(true);
        }
        kept.push_back(device);
    }
    g_devices.swap(kept);
}

void Gamepad_UpdateMappedDI(CGamepad* pad, const GamepadMapping& mapping, const std::vector<float>& rawButtons,
                  const std::vector<float>& rawAxes, const std::vector<int>& hatMasks)
{
    std::vector<bool> buttonUsed(rawButtons.size()), axisUsed(rawAxes.size());
    // Reads one binding and marks the raw input as used, so every binding has to be evaluated
    // before the leftovers are collected below. An index beyond what the device has reads as 0.
    auto value = [&](const GamepadBinding& binding, bool buttonElement) -> float {
        const int32_t index = binding.index;
        switch (binding.kind) {
        case GP_BIND_AXIS:
            if (index < 0 || index >= static_cast<int32_t>(rawAxes.size()))
                return 0.0f;
            // Maps -1..1 onto 0..1, so an axis resting at -1 reads as an unpressed button. It is
            // not marked as used, so the same axis also appears among the extra axes.
            if (buttonElement)
                return (1.0f + rawAxes[index]) * 0.5f;
            axisUsed[index] = true;
            return rawAxes[index];
        case GP_BIND_BUTTON:
            if (index < 0 || index >= static_cast<int32_t>(rawButtons.size()))
                return 0.0f;
            // A button that drives an axis element is not marked, so it also stays available as an
            // extra button.
            if (buttonElement)
                buttonUsed[index] = true;
            return rawButtons[index];
        case GP_BIND_HAT:
            if (index < 0 || index >= static_cast<int32_t>(hatMasks.size()))
                return 0.0f;
            return (hatMasks[index] & binding.hatMask) != 0 ? 1.0f : 0.0f;
        default: return 0.0f;
        }
    };
    std::vector<float> buttons, axes;
    for (int element = GP_ELEMENT_A; element <= GP_ELEMENT_DPRIGHT; ++element)
        buttons.push_back(value(mapping.bindings[element], true));
    buttons.push_back(value(mapping.bindings[GP_ELEMENT_BACK], true));
    for (int element = GP_ELEMENT_LEFTX; element <= GP_ELEMENT_RIGHTY; ++element)
        axes.push_back(value(mapping.bindings[element], false));
    // Leftover buttons follow the laid-out ones in raw order. If raw buttons 0-9 are bound, raw
    // button 10 becomes index 17.
    for (size_t i = 0; i < rawButtons.size(); ++i)
        if (!buttonUsed[i])
            buttons.push_back(rawButtons[i]);
    for (size_t i = 0; i < rawAxes.size(); ++i)
        if (!axisUsed[i])
            axes.push_back(rawAxes[i]);
    pad->Resize(static_cast<int>(buttons.size()), static_cast<int>(axes.size()));
    pad->Update(buttons, axes);
}

// Rescans before reading, so that a newly attached device is read in the same poll and a departed
// one is no longer asked for values.
void Gamepad_PollAll()
{
    if (HostGamepad_Update()) {
        Gamepad_ScanXInput();
        if (g_joysticksOn)
            Gamepad_RescanDirectInput();
    }
    if (StandardPollingOn())
        PollStandard();
    if (g_joysticksOn)
        PollJoysticks();
}

// Posts directly because SetConnected stays silent when the flag does not change.
void Gamepad_ReportConnected()
{
    for (size_t slot = 0; slot < g_table.size(); ++slot) {
        if (g_table[slot] && g_table[slot]->connected) {
            const int32_t map = DsMap_CreateFromEntries(2, "event_type", 0.0, "gamepad discovered", "pad_index",
                                                        static_cast<double>(slot), static_cast<const char*>(nullptr));
            Async_PostMapEvent(map, kSystemEvent);
        }
    }
}

// Values below 32768 are taken as element indices and pass through. GP_FACE1 becomes 12 on a
// standard slot, matching the bit order PollStandard uses, but 0 on a joystick slot, where mapped
// buttons start with the face buttons. Other large values give 0 on a standard slot and pass
// unchanged on a joystick slot.
int Gamepad_MapButton(int slot, int value)
{
    if (value < 32768)
        return value;
    if (slot >= kGamepadStandardSlots)
        return value >= GP_FACE1 && value <= GP_PADR ? value - GP_FACE1 : value;
    static const int kStandardButtonIndex[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    return value >= GP_FACE1 && value <= GP_PADR ? kStandardButtonIndex[value - GP_FACE1] : 0;
}

// The result is for AxisValue and must not be mapped twice: on a standard slot GP_AXISLV gives 1
// with the inverted flag, which is 32769, and a second mapping would turn that into 0.
int Gamepad_MapAxis(int slot, int value)
{
    if (value < 32768)
        return value;
    if (slot >= kGamepadStandardSlots)
        return value >= GP_AXISLH && value <= GP_AXISRV ? value - GP_AXISLH : value;
    // Both sticks read down as positive.
    static const int kStandardAxisIndex[] = {0, 1 | GP_INDEX_INVERTED, 2, 3 | GP_INDEX_INVERTED};
    return value >= GP_AXISLH && value <= GP_AXISRV ? kStandardAxisIndex[value - GP_AXISLH] : 0;
}

int Gamepad_HatToMask(uint32_t angle)
{
    // Low 16 bits all set mean a centred hat, whether the value came as 16 or 32 bits.
    if ((angle & 0xFFFF) == 0xFFFF)
        return 0;
    // Adding half a sector centres each 45-degree sector on its direction. 9000 gives 11250 / 4500
    // = 2, right; 35000 wraps to 1250 and gives sector 0, up.
    static const int kMasks[] = {1, 3, 2, 6, 4, 12, 8, 9};
    return kMasks[((angle + 2250) % 36000) / 4500];
}

// Pads are deleted without being disconnected first, so no lost events are posted.
void Gamepad_Shutdown()
{
    // The pool's records sit in the table too: free each record once.
    for (CGamepad*& pad : g_table) {
        // Needs the pool list intact to tell borrowed records from owned ones, so FreeDevices runs
        // after this loop.
        if (pad && std::find(g_pool.begin(), g_pool.end(), pad) == g_pool.end())
            delete pad;
        pad = nullptr;
    }
    g_table.clear();
    FreeDevices();
    // Forgets the old ids, so that controllers are assigned from slot 0 again after a restart of
    // the service.
    for (int64_t& device : g_standardDevice)
        device = kNoDevice;
    HostGamepad_Shutdown();
}
