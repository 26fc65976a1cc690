#pragma once
// The drag-and-drop action group of built-ins ("Action.."): the 136 names
// beginning with action_, registered in their fixed order.
//
// Function_Action: the registration and the actions that move, create, destroy and change
// instances, play sounds (through the audio built-ins, or the legacy table and back end when the
// game does not select the audio engine), change rooms, set alarms and timelines, control the
// game, replace resources, test conditions and run code.
//
// Function_ActionDraw: score, lives and health with their "no more" events, the caption settings,
// messages, drawing at a position with the current draw state, the action particle system with its
// two tables of 16 types and emitters, CD audio, the cursor, the web page (through
// Platform_LaunchUrl, the opener and URL rule of url_open), full screen, the snapshot and effects.

// Registers the group; the action particle system and its tables are set to none first.
void InitActionFunctions();
