#pragma once
// The "Resource.." group of built-in functions.
//
// InitResourceFunctions: the whole group in its fixed order (sprites in Function_ResourceSprite;
// backgrounds, legacy sounds (the legacy table; names and existence from the audio engine when the
// game selects it), and fonts in Function_ResourceMedia; then scripts and script_execute, paths,
// timelines, object definitions, room definitions (Files/Room/Room_Main; room_set_code keeps the
// room's creation-code text, which this runner never compiles), assets by name), with the older
// argument lists of data-format versions below 800 and the names of the new-format flag.
void InitResourceFunctions();
