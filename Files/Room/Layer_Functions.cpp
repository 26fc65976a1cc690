// The layer built-ins: layers, background, sprite, instance, tilemap and tile
// elements, and tile words. Every one acts on the target room; a wrong
// argument count shows its message as a non-fatal runtime error and returns
// the default.
#include <algorithm>
#include <cmath>
#include <vector>

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Graphics/Graphics_LayerDraw.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Functions.h"
#include "Files/Room/Room_Class.h"

namespace {

// The most cells a tilemap made by layer_tilemap_create holds: 64 MiB of tile words.
constexpr int64_t kTilemapMaxCells = int64_t{1} << 24;

// Gives each built-in the same signature. The handlers return void, which lets them write "return
// Wrong(...)" or "return Console(...)" to report and leave in one statement. The bodies rely on
// the parameter names result, self, argc and args, and so do the macros further down.
#define HANDLER(name) void name(RValue& result, [[maybe_unused]] CInstance* self, CInstance*, int argc, RValue* args)

// The false makes the error non-fatal, so the handler goes on running after the call and must
// return by itself. The result it set beforehand is what the script then receives.
void Wrong(const char* message) { RuntimeError_Report(message, false); }
// The message is passed as an argument of "%s", so a percent sign in it is printed and not read as
// a format. Used for a missing layer or element, where Wrong is mostly kept for argument counts.
void Console(const char* message) { dbg_csol->Output("%s", message); }
// Handlers call this first with their failure value and again with the answer, so every early
// return leaves a defined result.
void Real(RValue& result, double value) { RValue_SetReal(&result, value); }

// A layer argument: a name when the value is a string, else an id.
CLayer* LayerArg(CRoom* room, RValue* args, int index)
{
    // A string is looked up as a name even when it holds digits: "12" finds the layer named 12,
    // not the layer with id 12.
    if (RValue_Kind(&args[index]) == KIND_STRING) {
        ArgText name(args, index);
        return Layer_FindByName(room, name.get());
    }
    return Layer_FindByID(room, OBGI32(args, index));
}

// The element of an id argument when it is of the kind.
template <class T>
T* ElementArg(CRoom* room, RValue* args, int index, uint32_t kind)
{
    // The kind is compared before the cast because the element structures differ: reading a sprite
    // element as a tilemap would use fields that are not there. T must be the structure that
    // belongs to the kind passed. A missing element and one of another kind both give null, so
    // callers cannot tell them apart.
    CLayerElement* element = Layer_FindElementByID(room, OBGI32(args, index));
    return element && element->kind == kind ? static_cast<T*>(element) : nullptr;
}

// The settings of a background sit in a separate LayerBackground that the element points to. Null
// therefore means no such element, another kind, or an element without its settings.
LayerBackground* BackgroundArg(CRoom* room, RValue* args)
{
    auto* e = ElementArg<CLayerBackgroundElement>(room, args, 0, eLayerElement_Background);
    return e ? e->background : nullptr;
}

// The id alone picks the element to remove; the four destroy built-ins made by DESTROYER share
// this call.
void RemoveDroppingDynamic(RValue* args)
{
    Layer_RemoveElement(Layer_GetTargetRoom(), OBGI32(args, 0), true, false);
}

// Adds a made element to a layer of the target room, attached when it is the current room.
int32_t AddToLayer(CRoom* room, CLayer* layer, CLayerElement* element)
{
    // The comparison is the attach flag: an element added to a room that is not running is only
    // recorded there. The returned value is the id that the create built-ins hand to the script.
    return Layer_AddElement(room, layer, element, room == Room_Current());
}

// --- Layers ---------------------------------------------------------------------------------------

HANDLER(F_LayerGetId)
{
    // Remains the answer when the count is wrong or no layer has the name.
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_get_id() - wrong number of arguments");
    ArgText name(args, 0);
    if (CLayer* layer = Layer_FindByName(Layer_GetTargetRoom(), name.get()))
        Real(result, layer->id);
}

// The result is an array on every path, so a script can index it without a test: [-1] when the
// count is wrong, the room is missing or no layer matches. Layers sharing the depth come in the
// order of the room's list; if ids 3 and 7 both lie at the depth, the result is [3, 7].
HANDLER(F_LayerGetIdAtDepth)
{
    const double none = -1;
    RValue_MakeRealArray(&result, 1, &none);
    if (argc != 1)
        return Wrong("layer_get_id_at_depth() - takes a single argument");
    CRoom* room = Layer_GetTargetRoom();
    const int32_t depth = OBGI32(args, 0);
    std::vector<double> ids;
    // A missing room starts the loop at null, so it falls through to the [-1] already stored.
    // Dynamic layers are passed over, as in layer_get_all.
    for (CLayer* layer = room ? room->layers.first : nullptr; layer; layer = layer->next)
        if (layer->depth == depth && !layer->dynamic)
            ids.push_back(layer->id);
    if (!ids.empty()) {
        // The [-1] array is released before its place is taken; overwriting it directly would lose
        // it.
        RValue_Free(&result);
        RValue_MakeRealArray(&result, static_cast<int32_t>(ids.size()), ids.data());
    }
}

// A getter or setter of one layer field: the layer, or null after a count message.
CLayer* LayerFor(int argc, int wanted, RValue* args, const char* wrong)
{
    // The count is tested before args is read, so a call with no arguments does not touch args[0].
    // Nothing is printed for a layer that cannot be found: callers see null and keep their
    // default.
    if (argc != wanted) {
        Wrong(wrong);
        return nullptr;
    }
    return LayerArg(Layer_GetTargetRoom(), args, 0);
}

// Reads the depth of one layer, given by name or id. -1 is also a possible depth, so the console
// line is what marks a missing layer.
HANDLER(F_LayerGetDepth)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_get_depth() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer)
        return Console("layer_get_depth() - layer not found in current room\n");
    Real(result, layer->depth);
}

// Takes the depth and, optionally, a name; arguments after the second are ignored. Failure to
// create is a runtime error here, not a console line, and leaves -1.
HANDLER(F_LayerCreate)
{
    Real(result, -1);
    if (argc < 1)
        return Wrong("layer_create() - must have at least 1 argument");
    const int32_t depth = OBGI32(args, 0);
    CLayer* layer = nullptr;
    if (argc > 1) {
        ArgText name(args, 1);
        layer = Layer_Create(Layer_GetTargetRoom(), depth, name.get());
    } else {
        // With no name argument a null name is handed on, so Layer_Create has to deal with an
        // unnamed layer.
        layer = Layer_Create(Layer_GetTargetRoom(), depth, nullptr);
    }
    if (!layer)
        return Wrong("layer_create() - can't create layer");
    Real(result, layer->id);
}

// The result is -1 whether or not a layer was destroyed; only the messages tell the cases apart.
HANDLER(F_LayerDestroy)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_destroy() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_destroy() - layer not found in current room\n");
    // The layer may have been given by name, so the id is taken from the layer found and not from
    // the argument.
    Layer_Destroy(room, layer->id);
}

// Deletes the instance elements of a layer and leaves its other elements and the layer itself in
// place. The result stays -1 on success too.
HANDLER(F_LayerDestroyInstances)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_destroy_instances() - takes one argument");
    CRoom* room = Layer_GetTargetRoom();
    if (!room)
        return;
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_destroy_instances() - can't find specified layer\n");
    for (CLayerElement* element = layer->first; element;) {
        // Read before the deletion, since the element and its links may be gone afterwards.
        CLayerElement* next = element->next;
        if (element->kind == eLayerElement_Instance)
            Layer_DeleteElement(room, layer, element, true);
        element = next;
    }
}

// Puts an instance on a layer of the target room in one of two ways. In the current room the live
// instance is moved; in another room only an instance id is recorded in that room's layer, with no
// check that such an instance exists.
HANDLER(F_LayerAddInstance)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("layer_add_instance() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Wrong("layer_add_instance() - could not find specified layer in current room");
    const int32_t id = OBGI32(args, 1);
    if (room == Room_Current()) {
        CInstance* instance = Instance_FindById(id);
        if (!instance)
            return Wrong("layer_add_instance() - could not find specified instance");
        // Removing comes first, so that the instance is not listed on its old layer and the new
        // one together.
        Layer_RemoveInstance(room, instance);
        Layer_AddInstance(room, layer, instance);
        return;
    }
    // Outside the current room the layer that lists the id has to be searched for; -1 means that
    // none does. The old entry is removed so that the id is not listed twice.
    const int32_t listed = Layer_GetInstanceLayerID(room, id);
    if (listed != -1)
        Layer_RemoveInstanceByID(room, Layer_FindByID(room, listed), id);
    // Built by hand because there is no live instance to take the data from: the element carries
    // the instance id and gets a fresh element id of its own. The two ids are different things,
    // and layer_instance_get_instance turns the second into the first.
    auto* element = static_cast<CLayerInstanceElement*>(Layer_AllocElement(eLayerElement_Instance));
    element->instanceId = id;
    element->id = Layer_NewElementId();
    Layer_LinkElement(room, layer, element, false);
}

// Tells whether an instance, or any instance of an object, is on the layer. The answer is 1 or -1,
// never 0: -1 covers "not there" as well as every failure.
HANDLER(F_LayerHasInstance)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("layer_has_instance() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer)
        return Console("layer_has_instance() - could not find specified layer in current room\n");
    const int32_t value = OBGI32(args, 1);
    // One argument serves two meanings, split at 100000: 100005 is taken as an instance id, 12 as
    // an object index.
    if (value >= 100000) {
        CInstance* instance = Instance_FindById(value);
        if (!instance)
            return Console("layer_has_instance() - could not find specified instance\n");
        // For an instance id no list is walked: the instance itself records its layer. Both fields
        // are needed, as layerId counts only while onLayer is set.
        if (instance->onLayer && instance->layerId == layer->id)
            Real(result, 1);
        return;
    }
    for (CLayerElement* element = layer->first; element; element = element->next) {
        if (element->kind != eLayerElement_Instance)
            continue;
        // An element may have no live instance behind it, for example one recorded by id in
        // layer_add_instance; it is skipped, since its object cannot be read.
        CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance;
        if (!instance)
            continue;
        CObjectDef* def = Object_Get(instance->objectIndex);
        // A child object counts as its parent: an instance of object 7 whose ancestor is 3 matches
        // both 7 and 3. When the object definition is missing, only the exact index can match. The
        // first match ends the walk.
        if (instance->objectIndex == value || (def && def->HasAncestor(value)))
            return Real(result, 1);
    }
}

HANDLER(F_LayerSetVisible)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("layer_set_visible() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer)
        return Console("layer_set_visible() - could not find specified layer in current room\n");
    // Only the layer's own flag changes; the flags of its elements are left as they were.
    layer->visible = OBGB(args, 1);
}

HANDLER(F_LayerGetVisible)
{
    // The default is 0 here and not -1, so a missing layer reads as not visible.
    Real(result, 0);
    if (argc != 1)
        return Wrong("layer_get_visible() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer)
        return Console("layer_get_visible() - could not find specified layer in current room\n");
    Real(result, layer->visible ? 1 : 0);
}

HANDLER(F_LayerExists)
{
    Real(result, 0);
    // LayerFor gives null for a missing layer and for a wrong count, and both leave the 0. No
    // console line is printed, since asking about a missing layer is the purpose of the call.
    if (CLayer* layer = LayerFor(argc, 1, args, "layer_exists() - wrong number of arguments"))
        Real(result, layer ? 1 : 0);
}

// Makes a built-in that stores its second argument as a float in one field of the layer. The text
// must be a string literal, because it is joined with the rest of the message at compile time. The
// result is -1 even when the value was stored, and a missing layer is passed over without a
// message.
#define LAYER_FLOAT_SETTER(name, text, field)                                                                     \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (CLayer* layer = LayerFor(argc, 2, args, text "() - wrong number of arguments"))                     \
            layer->field = OBGF(args, 1);                                                                         \
    }
// The same for whole-number fields. The two setters differ only in the conversion, so the type of
// the field decides which one to use.
#define LAYER_INT_SETTER(name, text, field)                                                                       \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (CLayer* layer = LayerFor(argc, 2, args, text "() - wrong number of arguments"))                     \
            layer->field = OBGI32(args, 1);                                                                       \
    }
// The fallback is returned both for a wrong count and for a missing layer, so it should suit the
// field: 0 for offsets and speeds, -1 for script and shader indices.
#define LAYER_GETTER(name, text, fallback, field)                                                                 \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, fallback);                                                                                   \
        if (CLayer* layer = LayerFor(argc, 1, args, text "() - wrong number of arguments"))                     \
            Real(result, layer->field);                                                                           \
    }

// The scripts are stored as bare numbers: layer_script_begin and layer_script_end do not check
// that the script exists, and neither does layer_shader for its shader.
LAYER_FLOAT_SETTER(F_LayerX, "layer_x", xoffset)
LAYER_FLOAT_SETTER(F_LayerY, "layer_y", yoffset)
LAYER_GETTER(F_LayerGetX, "layer_get_x", 0, xoffset)
LAYER_GETTER(F_LayerGetY, "layer_get_y", 0, yoffset)
LAYER_FLOAT_SETTER(F_LayerHSpeed, "layer_hspeed", hspeed)
LAYER_FLOAT_SETTER(F_LayerVSpeed, "layer_vspeed", vspeed)
LAYER_GETTER(F_LayerGetHSpeed, "layer_get_hspeed", 0, hspeed)
LAYER_GETTER(F_LayerGetVSpeed, "layer_get_vspeed", 0, vspeed)
LAYER_INT_SETTER(F_LayerScriptBegin, "layer_script_begin", beginScript)
LAYER_INT_SETTER(F_LayerScriptEnd, "layer_script_end", endScript)
LAYER_INT_SETTER(F_LayerShader, "layer_shader", shader)
LAYER_GETTER(F_LayerGetScriptBegin, "layer_get_script_begin", -1, beginScript)
LAYER_GETTER(F_LayerGetScriptEnd, "layer_get_script_end", -1, endScript)
LAYER_GETTER(F_LayerGetShader, "layer_get_shader", -1, shader)

HANDLER(F_LayerSetTargetRoom)
{
    // The index is kept in the shared layer state and steers the layer, element and tilemap
    // built-ins that call Layer_GetTargetRoom, until it is set again or reset. It is stored
    // unchecked, so a bad index shows only when a later built-in looks for the room. A call
    // without arguments changes nothing.
    if (argc >= 1)
        g_LayerState.targetRoom = OBGI32(args, 0);
}

// Gives the stored index, which is -1 after a reset, not the index of the room then in use.
HANDLER(F_LayerGetTargetRoom) { Real(result, g_LayerState.targetRoom); }

// -1 is the value that stands for no chosen room. Scripts that pick another room should end with
// this call, or later layer built-ins go on acting on that room.
HANDLER(F_LayerResetTargetRoom) { g_LayerState.targetRoom = -1; }

// Lists the ids of the room's layers in list order without the dynamic ones. A room with none
// gives an empty array, but a wrong count or a missing room gives the number -1, so a script has
// to test for an array first.
HANDLER(F_LayerGetAll)
{
    Real(result, -1);
    if (argc != 0)
        return Wrong("layer_get_all() - doesn't take any arguments");
    CRoom* room = Layer_GetTargetRoom();
    if (!room)
        return;
    std::vector<double> ids;
    for (CLayer* layer = room->layers.first; layer; layer = layer->next)
        if (!layer->dynamic)
            ids.push_back(layer->id);
    // Only a plain number is replaced here, so nothing has to be freed first, unlike the array in
    // F_LayerGetIdAtDepth.
    RValue_MakeRealArray(&result, static_cast<int32_t>(ids.size()), ids.data());
}

// Lists the ids of the elements of every kind in the order of the layer's list;
// layer_get_element_type tells them apart. An empty layer gives an empty array, a failure the
// number -1.
HANDLER(F_LayerGetAllElements)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_get_all_elements() - takes one argument");
    CRoom* room = Layer_GetTargetRoom();
    // A missing room ends the call without a message, leaving -1; only a missing layer is written
    // to the console.
    if (!room)
        return;
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_get_all_elements() - can't find specified layer\n");
    std::vector<double> ids;
    for (CLayerElement* element = layer->first; element; element = element->next)
        ids.push_back(element->id);
    RValue_MakeRealArray(&result, static_cast<int32_t>(ids.size()), ids.data());
}

HANDLER(F_LayerGetName)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_get_name() - takes a layer name or ID");
    CRoom* room = Layer_GetTargetRoom();
    if (!room)
        return;
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_get_name() - can't find specified layer\n");
    // The name may be null for a layer created without one, so a literal takes its place and
    // RValue_SetString never receives null. Success gives a string and failure the number -1.
    RValue_SetString(&result, layer->name ? layer->name : "");
}

// Moves a layer to another depth and carries its instances along, since each instance keeps a
// depth of its own that would otherwise still hold the old value.
HANDLER(F_LayerDepth)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("layer_depth() - wrong number of parameters");
    CRoom* room = Layer_GetTargetRoom();
    if (!room)
        return;
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_depth() - can't find specified layer\n");
    const int32_t depth = OBGI32(args, 1);
    // An unchanged depth ends the call early, which saves placing the layer anew and queuing a
    // depth change for every instance on it.
    if (depth == layer->depth)
        return;
    // The layer is moved first and its elements are walked afterwards through the same pointer, so
    // Layer_SetDepth has to keep the layer object alive.
    Layer_SetDepth(room, layer, depth, false);
    for (CLayerElement* element = layer->first; element; element = element->next)
        if (element->kind == eLayerElement_Instance)
            if (CInstance* instance = static_cast<CLayerInstanceElement*>(element)->instance) {
                instance->depth = static_cast<float>(depth);
                // The field is written at once, but the ordering by depth is only queued: a script
                // may be running from a walk over the instances, and the queue avoids disturbing
                // their order during it.
                Instance_QueueDepthChange(instance);
            }
}

// The element argument of the three element queries, with their messages.
CLayerElement* ElementFor(int argc, RValue* args, const char* name, CRoom** roomOut, CLayer** layerOut)
{
    // Large enough for the names used here; a longer message would be cut off by snprintf, not
    // overrun the buffer.
    char text[128];
    if (argc != 1) {
        std::snprintf(text, sizeof text, "%s() - takes a single parameter", name);
        Wrong(text);
        return nullptr;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) {
        std::snprintf(text, sizeof text, "%s() - room is invalid\n", name);
        Console(text);
        return nullptr;
    }
    // One search yields both the element and the layer that holds it, the latter through layerOut.
    // On the returns above neither output is written, which is why the callers start them at null.
    CLayerElement* element = Layer_FindElementByID(room, OBGI32(args, 0), layerOut);
    if (!element) {
        std::snprintf(text, sizeof text, "%s() - can't find specified element\n", name);
        Console(text);
    }
    *roomOut = room;
    return element;
}

// Turns an element id into the id of the layer that holds it.
HANDLER(F_LayerGetElementLayer)
{
    Real(result, -1);
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    if (!ElementFor(argc, args, "layer_get_element_layer", &room, &layer))
        return;
    // The element was found, yet the search gave no layer for it; the test keeps the next line
    // from reading through null.
    if (!layer)
        return Console("layer_get_element_layer() - element is not on a valid layer\n");
    Real(result, layer->id);
}

// The result is the element's kind as a number, the same eLayerElement value that ElementArg
// compares. The room and layer are fetched only because ElementFor requires a place for them.
HANDLER(F_LayerGetElementType)
{
    Real(result, -1);
    CRoom* room = nullptr;
    CLayer* layer = nullptr;
    if (CLayerElement* element = ElementFor(argc, args, "layer_get_element_type", &room, &layer))
        Real(result, element->kind);
}

// Moves an element of any kind to another layer of the same room. Both are looked up in the target
// room, so an element cannot be carried from one room to another this way. The result is -1 even
// after a successful move.
HANDLER(F_LayerElementMove)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("layer_element_move() - takes two parameters");
    CRoom* room = Layer_GetTargetRoom();
    if (!room)
        return Console("layer_element_move() - room is invalid\n");
    CLayerElement* element = Layer_FindElementByID(room, OBGI32(args, 0));
    if (!element)
        return Console("layer_element_move() - can't find specified element\n");
    // The target is looked up by id only; a layer name is not accepted here, unlike in the
    // built-ins that use LayerArg.
    CLayer* target = Layer_FindByID(room, OBGI32(args, 1));
    if (!target)
        return Console("layer_element_move() - can't find target layer\n");
    Layer_MoveElement(room, element, target);
}

HANDLER(F_LayerForceDrawDepth)
{
    if (argc != 2)
        return Wrong("layer_force_draw_depth() - takes two parameters");
    // Both values are written by each call. Turning the forcing off therefore still replaces the
    // remembered depth, which layer_get_forced_depth goes on returning.
    g_LayerState.drawDepthForced = OBGB(args, 0);
    g_LayerState.forcedDepth = OBGI32(args, 1);
}

// Reads only the switch; the depth next to it may hold a value while this gives 0.
HANDLER(F_LayerIsDrawDepthForced) { Real(result, g_LayerState.drawDepthForced ? 1 : 0); }
HANDLER(F_LayerGetForcedDepth) { Real(result, g_LayerState.forcedDepth); }

// --- Background elements ----------------------------------------------------------------------------

// The first element of the layer named like the layer, when it is of the kind.
void ElementNamedAsLayer(RValue& result, CLayer* layer, uint32_t kind)
{
    // The caller has already stored its default, so each early return means "none". The search
    // ends at the first element with the name: if that one is of another kind, a later one of the
    // right kind is not considered.
    if (!layer)
        return;
    CLayerElement* element = Layer_FindElementByName(layer, layer->name);
    if (element && element->kind == kind)
        Real(result, element->id);
}

// 1 when the layer's first element with the id is of the kind.
void ElementExists(RValue& result, CLayer* layer, RValue* args, uint32_t kind)
{
    // args[1] holds the element id, args[0] the layer. The search covers this layer alone, so an
    // element that exists on another layer counts as missing.
    if (!layer)
        return;
    CLayerElement* element = Layer_FindElementInLayer(layer, OBGI32(args, 1));
    if (element && element->kind == kind)
        Real(result, 1);
}

// Finds a background through its layer only: it is recognised by bearing the layer's name. A
// background that was given no such name has to be addressed by the id returned when it was
// created.
HANDLER(F_LayerBackgroundGetId)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_background_get_id() - wrong number of arguments");
    ElementNamedAsLayer(result, LayerArg(Layer_GetTargetRoom(), args, 0), eLayerElement_Background);
}

// Answers 1 only for a background on the layer given; a missing layer leaves 0 without a message.
HANDLER(F_LayerBackgroundExists)
{
    Real(result, 0);
    if (argc != 2)
        return Wrong("layer_background_exists() - wrong number of arguments");
    ElementExists(result, LayerArg(Layer_GetTargetRoom(), args, 0), args, eLayerElement_Background);
}

// Creates a background element showing the sprite and returns the new element's id, which the
// other background built-ins take as their first argument.
HANDLER(F_LayerBackgroundCreate)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("layer_background_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_background_create() - could not find specified layer in current room");
    // Two objects are made: the element that the layer lists, and the LayerBackground with the
    // settings. They have to be joined before AddToLayer, since BackgroundArg treats an element
    // without settings as no background.
    auto* element = static_cast<CLayerBackgroundElement*>(Layer_AllocElement(eLayerElement_Background));
    LayerBackground* b = new LayerBackground();
    // The index is stored without checking that the sprite exists. Settings not written here keep
    // the values LayerBackground starts with.
    b->spriteIndex = OBGI32(args, 1);
    // All 32 bits set, which as a signed number is -1.
    b->blend = static_cast<int32_t>(0xFFFFFFFF);
    element->background = b;
    Real(result, AddToLayer(room, layer, element));
}

// Makes a destroy built-in from its name. The result is -1 whether or not an element with the id
// was there, and nothing is printed for an unknown id.
#define DESTROYER(name, text)                                                                                     \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (argc != 1)                                                                                            \
            return Wrong(text "() - wrong number of arguments");                                                  \
        RemoveDroppingDynamic(args);                                                                              \
    }
// The four differ only in the name shown in the count message; the work is done by
// RemoveDroppingDynamic.
DESTROYER(F_LayerBackgroundDestroy, "layer_background_destroy")
DESTROYER(F_LayerSpriteDestroy, "layer_sprite_destroy")
DESTROYER(F_LayerTilemapDestroy, "layer_tilemap_destroy")
DESTROYER(F_LayerTileDestroy, "layer_tile_destroy")

#define BACKGROUND_SETTER(name, text, statement)                                                                  \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (argc != 2)                                                                                            \
            return Wrong(text "() - wrong number of arguments");                                                  \
        if (LayerBackground* b = BackgroundArg(Layer_GetTargetRoom(), args))                                    \
            statement;                                                                                            \
    }
#define BACKGROUND_GETTER(name, text, fallback, expression)                                                       \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, fallback);                                                                                   \
        if (argc != 1)                                                                                            \
            return Wrong(text "() - wrong number of arguments");                                                  \
        if (LayerBackground* b = BackgroundArg(Layer_GetTargetRoom(), args))                                    \
            Real(result, expression);                                                                             \
    }

BACKGROUND_SETTER(F_LayerBackgroundVisible, "layer_background_visible", b->visible = OBGB(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundHTiled, "layer_background_htiled", b->htiled = OBGB(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundVTiled, "layer_background_vtiled", b->vtiled = OBGB(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundStretch, "layer_background_stretch", b->stretch = OBGB(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundXScale, "layer_background_xscale", b->xscale = OBGF(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundYScale, "layer_background_yscale", b->yscale = OBGF(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundBlend, "layer_background_blend", b->blend = OBGI32(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundAlpha, "layer_background_alpha", b->alpha = OBGF(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundIndex, "layer_background_index", b->imageIndex = OBGF(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundSpeed, "layer_background_speed", b->imageSpeed = OBGF(args, 1))
BACKGROUND_SETTER(F_LayerBackgroundSprite, "layer_background_sprite", b->spriteIndex = OBGI32(args, 1))
BACKGROUND_GETTER(F_LayerBackgroundGetVisible, "layer_background_get_visible", 1, b->visible ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetSprite, "layer_background_get_sprite", -1, b->spriteIndex)
BACKGROUND_GETTER(F_LayerBackgroundGetHTiled, "layer_background_get_htiled", 0, b->htiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetVTiled, "layer_background_get_vtiled", 0, b->vtiled ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetXScale, "layer_background_get_xscale", 1, b->xscale)
BACKGROUND_GETTER(F_LayerBackgroundGetYScale, "layer_background_get_yscale", 1, b->yscale)
BACKGROUND_GETTER(F_LayerBackgroundGetStretch, "layer_background_get_stretch", 0, b->stretch ? 1 : 0)
BACKGROUND_GETTER(F_LayerBackgroundGetBlend, "layer_background_get_blend", 0, b->blend)
BACKGROUND_GETTER(F_LayerBackgroundGetAlpha, "layer_background_get_alpha", 0, b->alpha)
BACKGROUND_GETTER(F_LayerBackgroundGetIndex, "layer_background_get_index", -1, b->imageIndex)
BACKGROUND_GETTER(F_LayerBackgroundGetSpeed, "layer_background_get_speed", 0, b->imageSpeed)

// --- Sprite elements ---------------------------------------------------------------------------------

HANDLER(F_LayerSpriteGetId)
{
    // Unlike layer_background_get_id, this takes the element's own name as a second argument, so
    // one layer can hold several sprites that are found by name. A missing layer leaves -1 without
    // a message.
    Real(result, -1);
    if (argc != 2)
        return Wrong("layer_sprite_get_id() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer)
        return;
    ArgText name(args, 1);
    CLayerElement* element = Layer_FindElementByName(layer, name.get());
    // Only the first element with the name is looked at; when it is not a sprite the answer stays
    // -1.
    if (element && element->kind == eLayerElement_Sprite)
        Real(result, element->id);
}

HANDLER(F_LayerSpriteExists)
{
    Real(result, 0);
    if (argc != 2)
        return Wrong("layer_sprite_exists() - wrong number of arguments");
    // The layer may be null here: ElementExists tests for that and leaves the 0.
    ElementExists(result, LayerArg(Layer_GetTargetRoom(), args, 0), args, eLayerElement_Sprite);
}

// Creates a sprite element at a position and returns its id. Scale, angle, blend, alpha and
// animation are not arguments: they keep what Layer_AllocElement gives them until one of the
// setters below is called.
HANDLER(F_LayerSpriteCreate)
{
    Real(result, -1);
    if (argc != 4)
        return Wrong("layer_sprite_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_sprite_create() - could not find specified layer in current room\n");
    auto* element = static_cast<CLayerSpriteElement*>(Layer_AllocElement(eLayerElement_Sprite));
    element->x = OBGF(args, 1);
    element->y = OBGF(args, 2);
    element->spriteIndex = OBGI32(args, 3);
    Real(result, AddToLayer(room, layer, element));
}

// The statement is pasted in as text and refers to the local s and to args, so both names must
// stay as they are. It runs only for an element of the sprite kind; any other id is passed over
// silently and the result is -1 in every case.
#define SPRITE_SETTER(name, text, statement)                                                                      \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (argc != 2)                                                                                            \
            return Wrong(text "() - wrong number of arguments");                                                  \
        if (auto* s = ElementArg<CLayerSpriteElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Sprite))    \
            statement;                                                                                            \
    }
// The expression reads the local s in the same way. The fallback is returned for a wrong count, an
// unknown id and an element of another kind alike.
#define SPRITE_GETTER(name, text, fallback, expression)                                                           \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, fallback);                                                                                   \
        if (argc != 1)                                                                                            \
            return Wrong(text "() - wrong number of arguments");                                                  \
        if (auto* s = ElementArg<CLayerSpriteElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Sprite))    \
            Real(result, expression);                                                                             \
    }

// layer_sprite_change swaps the sprite, while layer_sprite_index sets the image within it, a float
// so that a fraction is kept. The fallbacks suit each value: 1 for scales, -1 for the sprite and
// its image, 0 for the rest. A change of sprite leaves the image index and speed untouched.
SPRITE_SETTER(F_LayerSpriteChange, "layer_sprite_change", s->spriteIndex = OBGI32(args, 1))
SPRITE_SETTER(F_LayerSpriteIndex, "layer_sprite_index", s->imageIndex = OBGF(args, 1))
SPRITE_SETTER(F_LayerSpriteSpeed, "layer_sprite_speed", s->imageSpeed = OBGF(args, 1))
SPRITE_SETTER(F_LayerSpriteXScale, "layer_sprite_xscale", s->xscale = OBGF(args, 1))
SPRITE_SETTER(F_LayerSpriteYScale, "layer_sprite_yscale", s->yscale = OBGF(args, 1))
SPRITE_SETTER(F_LayerSpriteAngle, "layer_sprite_angle", s->angle = OBGF(args, 1))
SPRITE_SETTER(F_LayerSpriteBlend, "layer_sprite_blend", s->blend = OBGU32(args, 1))
SPRITE_SETTER(F_LayerSpriteAlpha, "layer_sprite_alpha", s->alpha = OBGF(args, 1))
SPRITE_SETTER(F_LayerSpriteX, "layer_sprite_x", s->x = OBGF(args, 1))
SPRITE_SETTER(F_LayerSpriteY, "layer_sprite_y", s->y = OBGF(args, 1))
SPRITE_GETTER(F_LayerSpriteGetSprite, "layer_sprite_get_sprite", -1, s->spriteIndex)
SPRITE_GETTER(F_LayerSpriteGetIndex, "layer_sprite_get_index", -1, s->imageIndex)
SPRITE_GETTER(F_LayerSpriteGetSpeed, "layer_sprite_get_speed", 0, s->imageSpeed)
SPRITE_GETTER(F_LayerSpriteGetXScale, "layer_sprite_get_xscale", 1, s->xscale)
SPRITE_GETTER(F_LayerSpriteGetYScale, "layer_sprite_get_yscale", 1, s->yscale)
SPRITE_GETTER(F_LayerSpriteGetAngle, "layer_sprite_get_angle", 0, s->angle)
SPRITE_GETTER(F_LayerSpriteGetBlend, "layer_sprite_get_blend", 0, s->blend)
SPRITE_GETTER(F_LayerSpriteGetAlpha, "layer_sprite_get_alpha", 0, s->alpha)
SPRITE_GETTER(F_LayerSpriteGetX, "layer_sprite_get_x", 0, s->x)
SPRITE_GETTER(F_LayerSpriteGetY, "layer_sprite_get_y", 0, s->y)

// --- Instance elements --------------------------------------------------------------------------------

HANDLER(F_LayerInstanceGetInstance)
{
    // The failure value is -4 here, while the other id getters use -1.
    Real(result, -4);
    if (argc != 1)
        return Wrong("layer_instance_get_instance() - wrong number of arguments");
    // Reads the stored id and not the instance pointer, so it also answers for elements of a room
    // that is not running, such as those made by layer_add_instance.
    if (auto* e = ElementArg<CLayerInstanceElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Instance))
        Real(result, e->instanceId);
}

// Wakes the deactivated instances of a layer. It depends on the order that SetDeactivated keeps,
// active instances first and deactivated ones at the end, and so walks backwards from the last
// element. A missing layer makes the loop empty, and the result is 0 in every case.
HANDLER(F_InstanceActivateLayer)
{
    Real(result, 0);
    if (argc != 1)
        return Wrong("instance_activate_layer() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    for (CLayerElement* element = layer ? layer->last : nullptr; element;) {
        // Read before the change of state, because SetDeactivated may move the element within the
        // list and alter its links.
        CLayerElement* previous = element->previous;
        CInstance* instance =
            element->kind == eLayerElement_Instance ? static_cast<CLayerInstanceElement*>(element)->instance : nullptr;
        if (instance) {
            // The first active instance met from the end marks the border: those before it are
            // active too. Elements of other kinds and those without a live instance do not stop
            // the walk.
            if (!instance->deactivated)
                break;
            instance->SetDeactivated(false);
            // The instance is also noted in the shared list of pending changes, so that a later
            // step can finish the change outside the running script.
            g_PendingActivationChanges.push_back(instance);
        }
        element = previous;
    }
}

// Puts the active instances of a layer to sleep, the mirror image of instance_activate_layer: it
// walks forwards and stops at the first deactivated instance.
HANDLER(F_InstanceDeactivateLayer)
{
    Real(result, 0);
    if (argc != 1)
        return Wrong("instance_deactivate_layer() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    // Each deactivated element moves to the end, where the walk meets it again and stops.
    for (CLayerElement* element = layer ? layer->first : nullptr; element;) {
        // Taken before the element moves. With A, B, C on the layer, A goes to the end (B, C, A),
        // then B (C, A, B), then C (A, B, C); the element noted before C moved is A, now
        // deactivated, and the walk ends after each has been handled once.
        CLayerElement* next = element->next;
        CInstance* instance =
            element->kind == eLayerElement_Instance ? static_cast<CLayerInstanceElement*>(element)->instance : nullptr;
        if (instance) {
            // Without this stop the walk would go round the list again and again, as each element
            // handled is put behind those still to come.
            if (instance->deactivated)
                break;
            instance->SetDeactivated(true);
            g_PendingActivationChanges.push_back(instance);
        }
        element = next;
    }
}

// --- Tilemaps ------------------------------------------------------------------------------------------

CLayerTilemapElement* TilemapArg(CRoom* room, RValue* args, int index = 0)
{
    // The index lets a caller name another argument; the handlers here all use the default, the
    // first one.
    return ElementArg<CLayerTilemapElement>(room, args, index, eLayerElement_Tilemap);
}

// Finds the tilemap that bears its layer's name. A missing layer is reported on the console,
// whereas a layer that has no such tilemap silently gives -1.
HANDLER(F_LayerTilemapGetId)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_tilemap_get_id() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer)
        return Console("layer_tilemap_get_id() - specified tilemap not found\n");
    ElementNamedAsLayer(result, layer, eLayerElement_Tilemap);
}

HANDLER(F_LayerTilemapExists)
{
    Real(result, 0);
    if (argc != 2)
        return Wrong("layer_tilemap_exists() - wrong number of arguments");
    CLayer* layer = LayerArg(Layer_GetTargetRoom(), args, 0);
    if (!layer)
        return Console("layer_tilemap_exists() - specified tilemap not found\n");
    // ElementExists would accept a null layer; the test above is there for the console line.
    ElementExists(result, layer, args, eLayerElement_Tilemap);
}

// Creates a tilemap of empty cells from a layer, position, tile set and size in cells, and returns
// its element id.
HANDLER(F_LayerTilemapCreate)
{
    Real(result, -1);
    if (argc != 6)
        return Wrong("layer_tilemap_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_tilemap_create() - could not find specified layer in current room\n");
    const int32_t width = OBGI32(args, 4), height = OBGI32(args, 5);
    // More cells than a script's tilemap holds make no tilemap; a negative side an empty one.
    const int64_t cells = width > 0 && height > 0 ? int64_t(width) * height : 0;
    // Tested before anything is allocated, so a refusal leaves nothing behind. 8192 x 2048 is
    // 16777216 cells, exactly the limit, and passes; 4096 x 4097 is 16781312 and is refused. The
    // product is formed in 64 bits, as 65536 x 65536 would not fit in 32.
    if (cells > kTilemapMaxCells) {
        dbg_csol->Output("layer_tilemap_create() - a tilemap of %d x %d cells is refused: it may hold at most %lld "
                         "cells\n",
                         width, height, static_cast<long long>(kTilemapMaxCells));
        return;
    }
    auto* tilemap = static_cast<CLayerTilemapElement*>(Layer_AllocElement(eLayerElement_Tilemap));
    tilemap->x = OBGF(args, 1);
    tilemap->y = OBGF(args, 2);
    // The tile set is stored unchecked; the built-ins that need it look it up at each call and
    // report when it is missing.
    tilemap->tileset = OBGI32(args, 3);
    // Without cells the size is not written either, so a width of 5 with a height of 0 does not
    // leave a map that claims columns it has no storage for. tilemap_set tests the cells pointer
    // for this case.
    if (cells > 0) {
        tilemap->width = width;
        tilemap->height = height;
        // The trailing parentheses set each word to zero, and a word of zero has tile index 0,
        // which tile_get_empty reports as empty.
        tilemap->cells = new uint32_t[size_t(cells)]();
        // Marks the array as belonging to this element, in contrast to cells that come from
        // elsewhere and must not be deleted with it.
        tilemap->ownsCells = true;
    }
    Real(result, AddToLayer(room, layer, tilemap));
}

// The statement uses the local t and args. An unknown id or an element that is no tilemap is
// passed over without a message.
#define TILEMAP_SETTER(name, text, statement)                                                                     \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (argc != 2)                                                                                            \
            return Wrong(text "() - wrong number of arguments");                                                  \
        if (CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args))                                   \
            statement;                                                                                            \
    }
// Takes no fallback, unlike the sprite and background getters: each failure gives -1. For a
// position that is also a possible value.
#define TILEMAP_GETTER(name, text, expression)                                                                    \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (argc != 1)                                                                                            \
            return Wrong(text "() - wrong number of arguments");                                                  \
        if (CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args))                                   \
            Real(result, expression);                                                                             \
    }

// Width and height are counted in cells, not pixels, and have no setter, since the cells array is
// allocated for one size. tilemap_tileset replaces only the index: the words already in the cells
// stay, and are not compared with the number of tiles in the new set.
TILEMAP_SETTER(F_TilemapTileset, "tilemap_tileset", t->tileset = OBGI32(args, 1))
TILEMAP_SETTER(F_TilemapX, "tilemap_x", t->x = OBGF(args, 1))
TILEMAP_SETTER(F_TilemapY, "tilemap_y", t->y = OBGF(args, 1))
TILEMAP_GETTER(F_TilemapGetTileset, "tilemap_get_tileset", t->tileset)
TILEMAP_GETTER(F_TilemapGetWidth, "tilemap_get_width", t->width)
TILEMAP_GETTER(F_TilemapGetHeight, "tilemap_get_height", t->height)
TILEMAP_GETTER(F_TilemapGetX, "tilemap_get_x", t->x)
TILEMAP_GETTER(F_TilemapGetY, "tilemap_get_y", t->y)

template <bool Width>
void TileSize(RValue& result, int argc, RValue* args, const char* wrong, const char* noSet)
{
    // One body serves width and height; the template argument picks the side at compile time. The
    // size belongs to the tile set, so a tilemap whose set cannot be found has none: that is a
    // runtime error, while an unknown tilemap silently gives -1.
    Real(result, -1);
    if (argc != 1)
        return Wrong(wrong);
    CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args);
    if (!t)
        return;
    CBackground* set = Background_Get(t->tileset);
    if (!set)
        return Wrong(noSet);
    Real(result, Width ? Tileset_TileWidth(set) : Tileset_TileHeight(set));
}

// Passes its own messages along, so that the shared body reports under the name the script called.
HANDLER(F_TilemapGetTileWidth)
{
    TileSize<true>(result, argc, args, "tilemap_get_tile_width() - wrong number of arguments",
                   "tilemap_get_tile_width() - could not find tileset for this map");
}

HANDLER(F_TilemapGetTileHeight)
{
    TileSize<false>(result, argc, args, "tilemap_get_tile_height() - wrong number of arguments",
                    "tilemap_get_tile_height() - could not find tileset for this map");
}

// Stores a word in one cell. The argument order is tilemap, word, column, row, with the word
// before the position. The result is true only when the cell was written.
HANDLER(F_TilemapSet)
{
    RValue_SetBool(&result, false);
    if (argc != 4)
        return Wrong("tilemap_set() - wrong number of arguments\n");
    CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args);
    if (!t)
        return Console("tilemap_set() - couldn't find specified tilemap\n");
    // An empty tilemap is a normal outcome of layer_tilemap_create with a side of 0, so it gets a
    // console line and not a runtime error.
    if (!t->cells)
        return Console("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    const uint32_t word = static_cast<uint32_t>(OBGI32(args, 1));
    const int32_t cx = OBGI32(args, 2), cy = OBGI32(args, 3);
    // A position outside the map is ignored without a message; only the false result shows it. The
    // test must come before the index is formed, as column 10 of a map 10 wide would otherwise
    // land on column 0 of the next row.
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height)
        return;
    // The word can be checked only against a tile set that exists; when there is none, it is
    // stored unchecked.
    if (CBackground* set = Background_Get(t->tileset))
        if (!Tilemap_WordValid(t, word, Tileset_TileCount(set)))
            return Console("tilemap_set() - tile index outside tile set size\n");
    // Cells lie row after row: column 3 of row 2 in a map 10 wide is entry 3 + 2 * 10 = 23.
    t->cells[size_t(cx) + size_t(cy) * size_t(t->width)] = word;
    RValue_SetBool(&result, true);
}

// The cell under a pixel: false (and the message) when the tilemap, its layer,
// cells or tile set is missing; outside is set for a pixel outside the map.
struct PixelCell {
    // Filled by FindPixelCell. When outside is set, the tilemap is known but cx and cy keep their
    // 0 and must not be used as a cell.
    CLayerTilemapElement* tilemap = nullptr;
    int32_t cx = 0, cy = 0; // unclamped
    bool outside = false;
};

// Expects the tilemap id, pixel x and pixel y in args[0] to args[2]; a caller with another order
// has to rearrange them. A true result is not yet a cell: callers must test outside as well. The
// message texts come from the caller, so the script sees the name it used.
bool FindPixelCell(RValue* args, const char* name, const char* corrupted, const char* noSet, PixelCell* out)
{
    char text[160];
    CLayer* layer = nullptr;
    // Searched directly and not through TilemapArg, because the layer is needed too: its offset
    // shifts the map.
    CLayerElement* element = Layer_FindElementByID(Layer_GetTargetRoom(), OBGI32(args, 0), &layer);
    if (!element || element->kind != eLayerElement_Tilemap || !layer) {
        std::snprintf(text, sizeof text, "%s() - couldn't find specified tilemap\n", name);
        Console(text);
        return false;
    }
    auto* t = static_cast<CLayerTilemapElement*>(element);
    if (!t->cells) {
        Wrong(corrupted);
        return false;
    }
    CBackground* set = Background_Get(t->tileset);
    if (!set) {
        Wrong(noSet);
        return false;
    }
    // Fetched once the set is known to exist. These sizes turn pixels into cells, so the same
    // pixel can fall in another cell after the tile set is changed.
    const int32_t tw = Tileset_TileWidth(set), th = Tileset_TileHeight(set);
    const float px = OBGF(args, 1), py = OBGF(args, 2);
    // The map's left edge is the element's position plus the layer's offset: with x 16, offset 8
    // and pixel 100, dx is 100 - 24 = 76.
    const float dx = px - (t->x + layer->xoffset), dy = py - (t->y + layer->yoffset);
    out->tilemap = t;
    // The far edges are exclusive: a map of 10 tiles of 32 pixels covers 0 up to, but not
    // including, 320. A tile size of zero or less counts as outside, which also keeps the
    // divisions below from dividing by zero.
    if (tw <= 0 || th <= 0 || dx < 0 || dx >= float(tw) * float(t->width) || dy < 0 ||
        dy >= float(th) * float(t->height)) {
        out->outside = true;
        return true;
    }
    // With dx 76 and tiles of 32 pixels this is floor(2.375) = 2. Multiplying by a rounded
    // reciprocal can be off by a hair for sizes that are not powers of two, which is why CellAt
    // clamps before it touches the array.
    out->cx = static_cast<int32_t>(std::floor(dx * static_cast<float>(1.0 / tw)));
    out->cy = static_cast<int32_t>(std::floor(dy * static_cast<float>(1.0 / th)));
    return true;
}

// Returns a reference, so the same function serves for reading and for writing a cell. The tilemap
// must have cells and sides of at least 1: std::clamp needs its lower bound not to exceed the
// upper one.
uint32_t& CellAt(CLayerTilemapElement* t, int32_t cx, int32_t cy)
{
    cx = std::clamp(cx, 0, t->width - 1);
    cy = std::clamp(cy, 0, t->height - 1);
    return t->cells[size_t(cx) + size_t(cy) * size_t(t->width)];
}

// The pixel version of tilemap_set: FindPixelCell finds the cell and the word is stored there. The
// result is true only after the write; a pixel outside the map gives false without a message.
HANDLER(F_TilemapSetAtPixel)
{
    RValue_SetBool(&result, false);
    if (argc != 4)
        return Wrong("tilemap_set_at_pixel() - wrong number of arguments");
    // The script passes tilemap, word, x, y, but FindPixelCell reads tilemap, x, y; the word is
    // left out and taken from args[1] later.
    RValue shifted[3] = {args[0], args[2], args[3]};
    PixelCell cell;
    if (!FindPixelCell(shifted, "tilemap_set_at_pixel", "tilemap_set_at_pixel() - tilemap element corrupted\n",
                       "tilemap_set_at_pixel() - could not find tileset for this map\n", &cell) ||
        cell.outside)
        return;
    const uint32_t word = static_cast<uint32_t>(OBGI32(args, 1));
    // The tile set can be used without a null test, because FindPixelCell has already failed if it
    // was missing. In tilemap_set the same check is skipped when there is no set.
    if (!Tilemap_WordValid(cell.tilemap, word, Tileset_TileCount(Background_Get(cell.tilemap->tileset))))
        return Console("tilemap_set_at_pixel() - tile index outside tile set count\n");
    CellAt(cell.tilemap, cell.cx, cell.cy) = word;
    RValue_SetBool(&result, true);
}

// Reads the word of one cell by column and row. -1 means a failure or a position outside the map.
HANDLER(F_TilemapGet)
{
    Real(result, -1);
    if (argc != 3)
        return Wrong("tilemap_get() - wrong number of arguments");
    CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args);
    if (!t)
        return Console("tilemap_get() - couldn't find specified tilemap\n");
    // A tilemap without cells is a runtime error here, while tilemap_set only writes a console
    // line for it.
    if (!t->cells)
        return Wrong("tilemap_get() - tilemap element corrupted");
    const int32_t cx = OBGI32(args, 1), cy = OBGI32(args, 2);
    if (cx < 0 || cx >= t->width || cy < 0 || cy >= t->height)
        return;
    // The word is unsigned, so a word with its top bit set comes out as a large positive number
    // and is not confused with the -1 of a failure.
    Real(result, t->cells[size_t(cx) + size_t(cy) * size_t(t->width)]);
}

// Reads the word under a pixel. A pixel outside the map silently gives -1; the other failures have
// already been reported by FindPixelCell.
HANDLER(F_TilemapGetAtPixel)
{
    Real(result, -1);
    if (argc != 3)
        return Wrong("tilemap_get_at_pixel() - wrong number of arguments");
    PixelCell cell;
    if (FindPixelCell(args, "tilemap_get_at_pixel", "tilemap_get_at_pixel() - tilemap element corrupted",
                      "tilemap_get_at_pixel() - could not find tileset for this map", &cell) &&
        !cell.outside)
        Real(result, CellAt(cell.tilemap, cell.cx, cell.cy));
}

// Gives the column under a pixel, counted from 0 at the map's left edge; -1 when the pixel lies
// outside, so no valid column is mistaken for a failure.
HANDLER(F_TilemapGetCellXAtPixel)
{
    Real(result, -1);
    if (argc != 3)
        return Wrong("tilemap_get_cell_x_at_pixel() - wrong number of arguments");
    PixelCell cell;
    // Both tests are needed: FindPixelCell returns true for a pixel outside the map, and cx would
    // then read as column 0.
    if (FindPixelCell(args, "tilemap_get_cell_x_at_pixel", "tilemap_get_cell_x_at_pixel() - tilemap element corrupted",
                      "tilemap_get_cell_x_at_pixel() - could not find tileset for this map", &cell) &&
        !cell.outside)
        Real(result, cell.cx);
}

// Gives the row under a pixel, counted from 0 at the top edge, by the same steps as the column
// version. A script that wants both calls each, and the lookup is done twice.
HANDLER(F_TilemapGetCellYAtPixel)
{
    Real(result, -1);
    if (argc != 3)
        return Wrong("tilemap_get_cell_y_at_pixel() - wrong number of arguments");
    PixelCell cell;
    if (FindPixelCell(args, "tilemap_get_cell_y_at_pixel", "tilemap_get_cell_y_at_pixel() - tilemap element corrupted",
                      "tilemap_get_cell_y_at_pixel() - could not find tileset for this map", &cell) &&
        !cell.outside)
        Real(result, cell.cy);
}

// Fills the whole map with one word, so a word of 0 empties it. An unknown id ends the call
// without a message, and the result is -1 on success too.
HANDLER(F_TilemapClear)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("tilemap_clear() - wrong number of arguments");
    CLayer* layer = nullptr;
    CLayerElement* element = Layer_FindElementByID(Layer_GetTargetRoom(), OBGI32(args, 0), &layer);
    if (!element || element->kind != eLayerElement_Tilemap || !layer)
        return;
    auto* t = static_cast<CLayerTilemapElement*>(element);
    if (!t->cells)
        return Wrong("tilemap_clear() - tilemap element corrupted");
    // The word is converted once and then copied to each of the width times height cells; unlike
    // tilemap_set, it is stored as given, without comparing it with the tile set.
    std::fill(t->cells, t->cells + size_t(t->width) * size_t(t->height), static_cast<uint32_t>(OBGI32(args, 1)));
}

// Draws a tilemap at the position given by the script, at once and apart from the drawing of its
// layer.
HANDLER(F_DrawTilemap)
{
    Real(result, -1);
    if (argc != 3)
        return Wrong("draw_tilemap() - wrong number of arguments");
    CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args);
    if (!t)
        return Console("draw_tilemap() - couldn't find specified tilemap\n");
    if (!t->cells)
        return Wrong("draw_tilemap() - tilemap element corrupted");
    // No layer is passed, as the call does not come from a layer being drawn. The depth is that of
    // the calling instance, or 0 when there is none.
    Layer_DrawTilemap(nullptr, t, OBGF(args, 1), OBGF(args, 2), self ? self->depth : 0.0f);
}

// Draws a single tile straight from a tile set; no tilemap or layer is involved, and the target
// room plays no part.
HANDLER(F_DrawTile)
{
    Real(result, -1);
    if (argc != 5)
        return Wrong("draw_tile() - wrong number of arguments");
    CBackground* set = Background_Get(OBGI32(args, 0));
    if (!set)
        return Console("draw_tile() - couldn't find specified tilemap\n");
    const uint32_t word = static_cast<uint32_t>(OBGI32(args, 1));
    // Only the index bits are compared, so flip, mirror and rotate bits do not make a word
    // invalid. Indices start at 0: in a set of 5 tiles, 4 is the last one accepted. The cast makes
    // the comparison a signed one in 64 bits.
    if (static_cast<int64_t>(word & TILE_INDEX_MASK) >= Tileset_TileCount(set))
        return Console("draw_tile() - tile index outside tile set count\n");
    Tileset_DrawTile(set, word, OBGI32(args, 2), OBGF(args, 3), OBGF(args, 4), self ? self->depth : 0.0f);
}

HANDLER(F_TilemapSetGlobalMask)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("tilemap_set_global_mask() - wrong number of arguments");
    // Kept in the shared layer state and so not tied to a tilemap or room, while tilemap_set_mask
    // writes to a single tilemap. Read as unsigned, so that all 32 bits can be given.
    g_LayerState.globalMask = OBGU32(args, 0);
}

// Takes no arguments and checks no count; the mask comes back as an unsigned value.
HANDLER(F_TilemapGetGlobalMask) { Real(result, g_LayerState.globalMask); }

HANDLER(F_TilemapSetMask)
{
    Real(result, -1);
    if (argc != 2)
        return Wrong("tilemap_set_mask() - wrong number of arguments");
    CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args);
    if (!t)
        return Console("tilemap_set_mask() - couldn't find specified tilemap\n");
    // Replaces the whole mask. To change single bits a script reads it with tilemap_get_mask,
    // alters it and stores it again.
    t->mask = OBGU32(args, 1);
}

HANDLER(F_TilemapGetMask)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("tilemap_get_mask() - wrong number of arguments");
    CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args);
    if (!t)
        return Console("tilemap_get_mask() - couldn't find specified tilemap\n");
    // A mask with all bits set gives 4294967295 if the field is unsigned, as the setter's
    // conversion suggests, and so stays distinct from the -1 of a failure.
    Real(result, t->mask);
}

HANDLER(F_TilemapGetFrame)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("tilemap_get_frame() - wrong number of arguments");
    CLayerTilemapElement* t = TilemapArg(Layer_GetTargetRoom(), args);
    if (!t)
        return Console("tilemap_get_frame() - couldn't find specified tilemap\n");
    // Read only: no built-in in this group sets the animation frame.
    Real(result, t->animationFrame);
}

// --- Tile words ----------------------------------------------------------------------------------------

#define TILE_WORD(name, text, argcount, expression)                                                               \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (argc != argcount)                                                                                     \
            return Wrong(text "() - wrong number of arguments");                                                  \
        const uint32_t word = static_cast<uint32_t>(OBGI32(args, 0));                                            \
        Real(result, static_cast<int32_t>(expression));                                                           \
    }

// The flag counts as on above 0.5, so 1 sets the bit and 0 or 0.5 clears it. The other bits of the
// word pass through unchanged.
uint32_t WithBit(uint32_t word, uint32_t bit, RValue* args) { return OBGF(args, 1) > 0.5f ? word | bit : word & ~bit; }

// These work on a number, not on a map: a script reads a word with tilemap_get, changes it here
// and writes it back with tilemap_set. tile_set_index clears the old index first; otherwise 5 and
// 2 would merge into 7. The getters shift one bit down to 0 or 1: for 0x10000005 mirror gives 1,
// flip and rotate 0. Results pass through a signed 32-bit number, so a word with bit 31 set comes
// back negative.
TILE_WORD(F_TileSetEmpty, "tile_set_empty", 1, word & ~TILE_INDEX_MASK)
TILE_WORD(F_TileSetIndex, "tile_set_index", 2, (word & ~TILE_INDEX_MASK) | static_cast<uint32_t>(OBGI32(args, 1)))
TILE_WORD(F_TileSetFlip, "tile_set_flip", 2, WithBit(word, TILE_FLIP, args))
TILE_WORD(F_TileSetMirror, "tile_set_mirror", 2, WithBit(word, TILE_MIRROR, args))
TILE_WORD(F_TileSetRotate, "tile_set_rotate", 2, WithBit(word, TILE_ROTATE, args))
TILE_WORD(F_TileGetEmpty, "tilemap_tile_get_empty", 1, (word & TILE_INDEX_MASK) == 0 ? 1 : 0)
TILE_WORD(F_TileGetIndex, "tilemap_tile_get_index", 1, word & TILE_INDEX_MASK)
TILE_WORD(F_TileGetFlip, "tilemap_tile_get_flip", 1, (word >> 29) & 1)
TILE_WORD(F_TileGetMirror, "tilemap_tile_get_mirror", 1, (word >> 28) & 1)
TILE_WORD(F_TileGetRotate, "tilemap_tile_get_rotate", 1, (word >> 30) & 1)

// --- Tile elements -------------------------------------------------------------------------------------

HANDLER(F_LayerTileExists)
{
    // Answers for one or two arguments. With two it asks for a tile element on a given layer, with
    // one it looks through the whole room.
    Real(result, 0);
    if (argc != 1 && argc != 2)
        return Wrong("layer_tile_exists() - takes one or two parameters");
    CRoom* room = Layer_GetTargetRoom();
    if (argc == 1) {
        // In the short form any element with the id will do: its kind is not compared.
        if (Layer_FindElementByID(room, OBGI32(args, 0)))
            Real(result, 1);
        return;
    }
    ElementExists(result, LayerArg(room, args, 0), args, eLayerElement_Tile);
}

// Creates a tile element, a rectangle cut from a sprite, and returns its id. Arguments 1 and 2 are
// the position, 3 is the sprite and 4 to 7 are the left, top, width and height of the rectangle.
HANDLER(F_LayerTileCreate)
{
    Real(result, -1);
    if (argc != 8)
        return Wrong("layer_tile_create() - wrong number of arguments");
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer)
        return Console("layer_tile_create() - could not find specified layer in current room\n");
    auto* tile = static_cast<CLayerTileElement*>(Layer_AllocElement(eLayerElement_Tile));
    // Set here explicitly, so the new tile shows without a call to layer_tile_visible.
    tile->visible = true;
    tile->x = OBGF(args, 1);
    tile->y = OBGF(args, 2);
    tile->spriteIndex = OBGI32(args, 3);
    // The rectangle is stored as given and is not compared with the size of the sprite.
    tile->left = OBGI32(args, 4);
    tile->top = OBGI32(args, 5);
    tile->width = OBGI32(args, 6);
    tile->height = OBGI32(args, 7);
    Real(result, AddToLayer(room, layer, tile));
}

// The escaped quotes become part of the message, so the name appears in quotation marks, unlike in
// the other groups. The statement uses the local t, here a tile element and not a tilemap as in
// TILEMAP_SETTER.
#define TILE_SETTER(name, text, statement)                                                                        \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, -1);                                                                                         \
        if (argc != 2)                                                                                            \
            return Wrong("\"" text "\"() - wrong number of arguments");                                          \
        if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tile))        \
            statement;                                                                                            \
    }
// Same lookup and silence as the setter: an unknown id or another kind of element yields the
// fallback.
#define TILE_GETTER(name, text, fallback, expression)                                                             \
    HANDLER(name)                                                                                                 \
    {                                                                                                             \
        Real(result, fallback);                                                                                   \
        if (argc != 1)                                                                                            \
            return Wrong("\"" text "\"() - wrong number of arguments");                                          \
        if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tile))        \
            Real(result, expression);                                                                             \
    }

// Blend is read as a float, then cut to a whole number in 64 bits before the cast; a float is
// exact up to 16777216, so a 24-bit colour such as 16777215 passes unchanged. Visibility is a test
// against zero, so 0.3 shows the tile, where the flags in WithBit need more than 0.5. Fallbacks
// are 1 for scales, -1 for the sprite and 0 for the others.
TILE_SETTER(F_LayerTileChange, "layer_tile_change", t->spriteIndex = OBGI32(args, 1))
TILE_SETTER(F_LayerTileXScale, "layer_tile_xscale", t->xscale = OBGF(args, 1))
TILE_SETTER(F_LayerTileYScale, "layer_tile_yscale", t->yscale = OBGF(args, 1))
TILE_SETTER(F_LayerTileBlend, "layer_tile_blend",
            t->blend = static_cast<uint32_t>(Real_ToInt64Trunc(double(OBGF(args, 1)))))
TILE_SETTER(F_LayerTileAlpha, "layer_tile_alpha", t->alpha = OBGF(args, 1))
TILE_SETTER(F_LayerTileX, "layer_tile_x", t->x = OBGF(args, 1))
TILE_SETTER(F_LayerTileY, "layer_tile_y", t->y = OBGF(args, 1))
TILE_SETTER(F_LayerTileVisible, "layer_tile_visible", t->visible = OBGF(args, 1) != 0)
TILE_GETTER(F_LayerTileGetSprite, "layer_tile_get_sprite", -1, t->spriteIndex)
TILE_GETTER(F_LayerTileGetXScale, "layer_tile_get_xscale", 1, t->xscale)
TILE_GETTER(F_LayerTileGetYScale, "layer_tile_get_yscale", 1, t->yscale)
TILE_GETTER(F_LayerTileGetBlend, "layer_tile_get_blend", 0, t->blend)
TILE_GETTER(F_LayerTileGetAlpha, "layer_tile_get_alpha", 0, t->alpha)
TILE_GETTER(F_LayerTileGetX, "layer_tile_get_x", 0, t->x)
TILE_GETTER(F_LayerTileGetY, "layer_tile_get_y", 0, t->y)
TILE_GETTER(F_LayerTileGetVisible, "layer_tile_get_visible", 0, t->visible ? 1 : 0)

HANDLER(F_LayerTileRegion)
{
    // Sets all four sides of the source rectangle together; there is no built-in for a single
    // side. The result stays -1 on success.
    Real(result, -1);
    if (argc != 5)
        return Wrong("layer_tile_region() - wrong number of arguments");
    if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tile)) {
        t->left = OBGI32(args, 1);
        t->top = OBGI32(args, 2);
        t->width = OBGI32(args, 3);
        t->height = OBGI32(args, 4);
    }
}

HANDLER(F_LayerTileGetRegion)
{
    Real(result, -1);
    if (argc != 1)
        return Wrong("layer_tile_get_region() - wrong number of arguments");
    if (auto* t = ElementArg<CLayerTileElement>(Layer_GetTargetRoom(), args, 0, eLayerElement_Tile)) {
        // Same order as the arguments of layer_tile_region, so the four values can be passed back
        // unchanged. Success gives an array and failure the number -1.
        const double region[4] = {double(t->left), double(t->top), double(t->width), double(t->height)};
        RValue_MakeRealArray(&result, 4, region);
    }
}

// Ties a script name to its handler and to the argument count given at registration.
struct Row {
    const char* name;
    BuiltinHandler handler;
    int count;
};

// The name in the first column is the one that scripts call; the messages carry names written in
// the handlers, so renaming a row does not change them. Two rows may share a handler:
// layer_background_sprite and layer_background_change both do. The count does not replace the
// checks in the handlers: layer_create is listed with 2 and accepts 1, layer_tile_exists likewise.
const Row kFunctions[] = {
    {"layer_get_id", F_LayerGetId, 1},
    {"layer_get_id_at_depth", F_LayerGetIdAtDepth, 1},
    {"layer_get_depth", F_LayerGetDepth, 1},
    {"layer_create", F_LayerCreate, 2},
    {"layer_destroy", F_LayerDestroy, 1},
    {"layer_destroy_instances", F_LayerDestroyInstances, 1},
    {"layer_add_instance", F_LayerAddInstance, 2},
    {"layer_has_instance", F_LayerHasInstance, 2},
    {"layer_set_visible", F_LayerSetVisible, 2},
    {"layer_get_visible", F_LayerGetVisible, 1},
    {"layer_exists", F_LayerExists, 1},
    {"layer_x", F_LayerX, 2},
    {"layer_y", F_LayerY, 2},
    {"layer_get_x", F_LayerGetX, 1},
    {"layer_get_y", F_LayerGetY, 1},
    {"layer_hspeed", F_LayerHSpeed, 2},
    {"layer_vspeed", F_LayerVSpeed, 2},
    {"layer_get_hspeed", F_LayerGetHSpeed, 1},
    {"layer_get_vspeed", F_LayerGetVSpeed, 1},
    {"layer_script_begin", F_LayerScriptBegin, 2},
    {"layer_script_end", F_LayerScriptEnd, 2},
    {"layer_shader", F_LayerShader, 2},
    {"layer_get_script_begin", F_LayerGetScriptBegin, 1},
    {"layer_get_script_end", F_LayerGetScriptEnd, 1},
    {"layer_get_shader", F_LayerGetShader, 1},
    {"layer_set_target_room", F_LayerSetTargetRoom, 1},
    {"layer_get_target_room", F_LayerGetTargetRoom, 0},
    {"layer_reset_target_room", F_LayerResetTargetRoom, 0},
    {"layer_get_all", F_LayerGetAll, 0},
    {"layer_get_all_elements", F_LayerGetAllElements, 1},
    {"layer_get_name", F_LayerGetName, 1},
    {"layer_depth", F_LayerDepth, 2},
    {"layer_get_element_layer", F_LayerGetElementLayer, 1},
    {"layer_get_element_type", F_LayerGetElementType, 1},
    {"layer_element_move", F_LayerElementMove, 2},
    {"layer_force_draw_depth", F_LayerForceDrawDepth, 2},
    {"layer_is_draw_depth_forced", F_LayerIsDrawDepthForced, 0},
    {"layer_get_forced_depth", F_LayerGetForcedDepth, 0},
    {"layer_background_get_id", F_LayerBackgroundGetId, 1},
    {"layer_background_exists", F_LayerBackgroundExists, 2},
    {"layer_background_create", F_LayerBackgroundCreate, 2},
    {"layer_background_destroy", F_LayerBackgroundDestroy, 1},
    {"layer_background_visible", F_LayerBackgroundVisible, 2},
    {"layer_background_htiled", F_LayerBackgroundHTiled, 2},
    {"layer_background_vtiled", F_LayerBackgroundVTiled, 2},
    {"layer_background_xscale", F_LayerBackgroundXScale, 2},
    {"layer_background_yscale", F_LayerBackgroundYScale, 2},
    {"layer_background_stretch", F_LayerBackgroundStretch, 2},
    {"layer_background_blend", F_LayerBackgroundBlend, 2},
    {"layer_background_alpha", F_LayerBackgroundAlpha, 2},
    {"layer_background_index", F_LayerBackgroundIndex, 2},
    {"layer_background_speed", F_LayerBackgroundSpeed, 2},
    {"layer_background_sprite", F_LayerBackgroundSprite, 2},
    {"layer_background_change", F_LayerBackgroundSprite, 2},
    {"layer_background_get_visible", F_LayerBackgroundGetVisible, 1},
    {"layer_background_get_sprite", F_LayerBackgroundGetSprite, 1},
    {"layer_background_get_htiled", F_LayerBackgroundGetHTiled, 1},
    {"layer_background_get_vtiled", F_LayerBackgroundGetVTiled, 1},
    {"layer_background_get_xscale", F_LayerBackgroundGetXScale, 1},
    {"layer_background_get_yscale", F_LayerBackgroundGetYScale, 1},
    {"layer_background_get_stretch", F_LayerBackgroundGetStretch, 1},
    {"layer_background_get_blend", F_LayerBackgroundGetBlend, 1},
    {"layer_background_get_alpha", F_LayerBackgroundGetAlpha, 1},
    {"layer_background_get_index", F_LayerBackgroundGetIndex, 1},
    {"layer_background_get_speed", F_LayerBackgroundGetSpeed, 1},
    {"layer_sprite_get_id", F_LayerSpriteGetId, 2},
    {"layer_sprite_exists", F_LayerSpriteExists, 2},
    {"layer_sprite_create", F_LayerSpriteCreate, 4},
    {"layer_sprite_destroy", F_LayerSpriteDestroy, 1},
    {"layer_sprite_change", F_LayerSpriteChange, 2},
    {"layer_sprite_index", F_LayerSpriteIndex, 2},
    {"layer_sprite_speed", F_LayerSpriteSpeed, 2},
    {"layer_sprite_xscale", F_LayerSpriteXScale, 2},
    {"layer_sprite_yscale", F_LayerSpriteYScale, 2},
    {"layer_sprite_angle", F_LayerSpriteAngle, 2},
    {"layer_sprite_blend", F_LayerSpriteBlend, 2},
    {"layer_sprite_alpha", F_LayerSpriteAlpha, 2},
    {"layer_sprite_x", F_LayerSpriteX, 2},
    {"layer_sprite_y", F_LayerSpriteY, 2},
    {"layer_sprite_get_sprite", F_LayerSpriteGetSprite, 1},
    {"layer_sprite_get_index", F_LayerSpriteGetIndex, 1},
    {"layer_sprite_get_speed", F_LayerSpriteGetSpeed, 1},
    {"layer_sprite_get_xscale", F_LayerSpriteGetXScale, 1},
    {"layer_sprite_get_yscale", F_LayerSpriteGetYScale, 1},
    {"layer_sprite_get_angle", F_LayerSpriteGetAngle, 1},
    {"layer_sprite_get_blend", F_LayerSpriteGetBlend, 1},
    {"layer_sprite_get_alpha", F_LayerSpriteGetAlpha, 1},
    {"layer_sprite_get_x", F_LayerSpriteGetX, 1},
    {"layer_sprite_get_y", F_LayerSpriteGetY, 1},
    {"instance_activate_layer", F_InstanceActivateLayer, 1},
    {"instance_deactivate_layer", F_InstanceDeactivateLayer, 1},
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1},
    {"tilemap_get_x", F_TilemapGetX, 1},
    {"tilemap_get_y", F_TilemapGetY, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_clear", F_TilemapClear, 2},
    {"draw_tilemap", F_DrawTilemap, 3},
    {"draw_tile", F_DrawTile, 5},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1},
    {"tile_get_index", F_TileGetIndex, 1},
    {"tile_get_flip", F_TileGetFlip, 1},
    {"tile_get_mirror", F_TileGetMirror, 1},
    {"tile_get_rotate", F_TileGetRotate, 1},
    {"layer_tile_exists", F_LayerTileExists, 2},
    {"layer_tile_create", F_LayerTileCreate, 8},
    {"layer_tile_destroy", F_LayerTileDestroy, 1},
    {"layer_tile_change", F_LayerTileChange, 2},
    {"layer_tile_xscale", F_LayerTileXScale, 2},
    {"layer_tile_yscale", F_LayerTileYScale, 2},
    {"layer_tile_blend", F_LayerTileBlend, 2},
    {"layer_tile_alpha", F_LayerTileAlpha, 2},
    {"layer_tile_x", F_LayerTileX, 2},
    {"layer_tile_y", F_LayerTileY, 2},
    {"layer_tile_region", F_LayerTileRegion, 5},
    {"layer_tile_visible", F_LayerTileVisible, 2},
    {"layer_tile_get_sprite", F_LayerTileGetSprite, 1},
    {"layer_tile_get_xscale", F_LayerTileGetXScale, 1},
    {"layer_tile_get_yscale", F_LayerTileGetYScale, 1},
    {"layer_tile_get_blend", F_LayerTileGetBlend, 1},
    {"layer_tile_get_alpha", F_LayerTileGetAlpha, 1},
    {"layer_tile_get_x", F_LayerTileGetX, 1},
    {"layer_tile_get_y", F_LayerTileGetY, 1},
    {"layer_tile_get_region", F_LayerTileGetRegion, 1},
    {"layer_tile_get_visible", F_LayerTileGetVisible, 1},
    {"layer_instance_get_instance", F_LayerInstanceGetInstance, 1},
};
// Stops the build when a row is added or dropped without changing the number, which catches a line
// lost by accident. It does not notice a handler that was never listed.
static_assert(sizeof kFunctions / sizeof kFunctions[0] == 151, "the layer group has 151 built-ins");

} // namespace

// Registers every row with the function table. The handlers are local to this translation unit, so
// this call is what makes them reachable; it has to run before scripts use the names.
void InitLayerFunctions()
{
    for (const Row& row : kFunctions)
        Function_Add(row.name, row.handler, row.count, 1);
}
