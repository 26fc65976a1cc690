#!/usr/bin/env python3
"""The floors check: every module includes only its own floor's and lower floors' headers.

Reads every `#include "..."` of Files/, files/, Host/, Platform/ and game/, maps each
file to its floor through FLOORS (the one table of floors; docs/ARCHITECTURE.md shows
it), and fails, naming the file and the include, when a file includes a header of a
higher floor that EXCEPTIONS does not list. A listed include that no longer runs up
fails too: its line is to be taken off. Two modules of one floor may include each
other.

    scripts/check_layers.py                 the check (exit code 1 on a fault)
    scripts/check_layers.py --counts        also the figures: upward includes, circles
    scripts/check_layers.py --upward        every upward include, listed or not
    scripts/check_layers.py --dot FILE      the modules and their arrows as a Graphviz graph
    scripts/check_layers.py --markdown      the floors table of docs/ARCHITECTURE.md
    scripts/check_layers.py --root DIR      checks the tree at DIR instead of this one
"""
import argparse
import os
import re
import sys
from collections import defaultdict

# The floors, lowest first: (name, what the floor offers, {module: [path prefixes]}).
# A file belongs to the module of the longest prefix that its path (from the
# project's root) starts with; a prefix ending in "/" is a folder, any other
# names a group of files of one folder by the start of their names.
FLOORS = [
    ("host", "the platform's services behind the project's own interfaces (window, device, audio, files, clock, processes, HTTP)", {
        "Host": ["Host/"],
    }),
    ("memory", "the memory manager and its pools, hashes and hash maps, pointer and growable arrays, images in BMP layout", {
        "Platform": ["Platform/"],
        "Files/Platform": ["Files/Platform/"],
    }),
    ("base", "consoles, timing and sleep, threads, CRC-32, random numbers, Base64 and URL, CSV, text and UTF-8 routines, the load budget", {
        "Files/Base": ["Files/Base/"],
    }),
    ("values", "the script value: its kinds, conversions, operators, text forms and saved form; the runtime error", {
        "Files/Code values": ["Files/Code/Code_Value", "Files/Code/Code_Error."],
    }),
    ("support", "memory streams, the text builder, value comparison, the data structures and their text forms", {
        "Files/Support": ["Files/Support/"],
    }),
    ("runtime", "the container's records and header, code records, variables, functions, constants and the code runner "
                "(call stack, built-in and script calls, with-iteration, error reports), objects and instances, built-in "
                "variables, events and their dispatch, scripts, timelines, options, extensions, the object layer", {
        "Files/Code": ["Files/Code/"],
        "files/javascript": ["files/javascript/"],
        "Files/Run container": ["Files/Run/GameChunk", "Files/Run/GameData", "Files/Run/GameLink"],
        "Files/Object": ["Files/Object/"],
        "Files/Variable": ["Files/Variable/"],
        "Files/Event": ["Files/Event/"],
        "Files/Script": ["Files/Script/"],
        "Files/Timeline": ["Files/Timeline/"],
        "Files/Option": ["Files/Option/"],
        "Files/Extension": ["Files/Extension/"],
    }),
    ("world", "rooms and layers, the R-tree, motion, masks, the motion grid, paths", {
        "Files/Room": ["Files/Room/"],
        "Files/Motion": ["Files/Motion/"],
        "Files/Path": ["Files/Path/"],
    }),
    ("io", "input (keyboard, mouse, gamepads, gestures), the save area and files, JSON, asynchronous requests, buffers, "
           "the language table, the profiler and debug tags, networking and the debugger link", {
        "Files/IO": ["Files/IO/"],
        "Files/Buffer": ["Files/Buffer/"],
        "Files/Language": ["Files/Language/"],
        "Files/Debug": ["Files/Debug/"],
        "Files/Networking": ["Files/Networking/"],
    }),
    ("media", "the device layer, textures, surfaces, drawing, the window, cameras and views, room and layer drawing, "
              "sprites, fonts and text, backgrounds, particles, physics, sound, skeletons, the debug overlay", {
        "Files/Graphics_API": ["Files/Graphics_API/"],
        "Files/Graphics": ["Files/Graphics/"],
        "Files/Sprite": ["Files/Sprite/"],
        "Files/Font": ["Files/Font/"],
        "Files/Background": ["Files/Background/"],
        "Files/Particle": ["Files/Particle/"],
        "Files/Physics": ["Files/Physics/"],
        "Files/Sound": ["Files/Sound/"],
        "Files/Animation": ["Files/Animation/"],
        "Files/Debug overlay": ["Files/Debug/Debug_Overlay"],
    }),
    ("run", "running a game: the container's passes, room changes and restarts, run commands, collision passes, saved "
            "games, high scores", {
        "Files/Run": ["Files/Run/"],
    }),
    ("builtins", "the built-in function groups; Steam and the online services", {
        "Files/Function": ["Files/Function/"],
        "Files/Steam": ["Files/Steam/"],
    }),
    ("interpreter", "the bytecode interpreter: the code buffer, the stack and the handlers", {
        "Files/Code interpreter": ["Files/Code/VM"],
    }),
    ("runner", "start-up and shutdown, the command line, the frame loop, the hooks that connect lower floors, the "
               "placeholders of subsystems to come", {
        "Files/Runner": ["Files/Runner/"],
    }),
    ("game", "the compiled game", {
        "game": ["game/"],
    }),
]

# The folders whose files are checked.
CHECKED = ("Files/", "files/", "Host/", "Platform/", "game/")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")

# Upward includes that the check lets pass for now: (file, included header, reason).
EXCEPTIONS = [
    ("Files/Base/Console.cpp", "Files/Graphics/Graphics_Window.h", "upward include, being removed by the floors work"),
    ("Files/Base/Console.cpp", "Files/Graphics_API/Graphics_Device.h", "upward include, being removed by the floors work"),
    ("Files/Base/Csv.cpp", "Files/Support/TextBuilder.h", "upward include, being removed by the floors work"),
    ("Files/Base/IniFile.cpp", "Files/Code/Code_ValueConvert.h", "upward include, being removed by the floors work"),
    ("Files/Base/IniFile.cpp", "Files/IO/LoadSave.h", "upward include, being removed by the floors work"),
    ("Files/Base/Timing.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Base/UTF8.cpp", "Files/Code/Code_ValueConvert.h", "upward include, being removed by the floors work"),
    ("Files/Base/UsagePing.cpp", "Files/Buffer/Buffer_Digest.h", "upward include, being removed by the floors work"),
    ("Files/Base/UsagePing.cpp", "Files/Support/TextBuilder.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/Buffer_Async.cpp", "Files/Function/Function_ArgText.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/Buffer_Async.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/Buffer_Manager.cpp", "Files/Function/Function_ArgText.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/Buffer_Manager.cpp", "Files/Graphics/Graphics_Surface.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/IBuffer.cpp", "Files/Function/Function_ArgText.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/IBuffer.cpp", "Files/Graphics/Graphics_Surface.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/IBuffer.cpp", "Files/Graphics/Graphics_Texture.h", "upward include, being removed by the floors work"),
    ("Files/Buffer/IBuffer.cpp", "Files/Graphics_API/Graphics_FunctionsM.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_ErrorReport.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_ErrorReport.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_ErrorReport.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_ErrorReport.cpp", "Files/Run/Run_Command.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_ErrorReport.cpp", "Files/IO/IO_Main.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_ErrorReport.cpp", "Files/Runner/Runner.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_Execute.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_Function.cpp", "Files/Code/VMBuffer.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_Function.cpp", "Files/Code/VM_Stack.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_Load.cpp", "Files/Code/VMBuffer.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_Main.h", "Files/Code/VMBuffer.h", "upward include, being removed by the floors work"),
    ("Files/Code/Code_ValueConvert.cpp", "files/javascript/JS_Conversions.h", "upward include, being removed by the floors work"),
    ("Files/Debug/Debug_Profiler.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Debug/Debug_Profiler.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Debug/Debug_Profiler.cpp", "Files/Runner/Platform_Services.h", "upward include, being removed by the floors work"),
    ("Files/Event/Event_Dispatch.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Event/Event_Perform.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Event/Event_Perform.cpp", "Files/Run/Run_Room.h", "upward include, being removed by the floors work"),
    ("Files/Font/Font_Class.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_Activation.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_Display.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_DsSecure.cpp", "Files/Runner/Platform_Services.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_File.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_File.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_Interaction.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_Misc.cpp", "Files/Code/VM_Exec.h", "upward include, being removed by the floors work"),
    ("Files/Function/Function_Misc.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_BuiltinTexture.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_Camera.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_RoomDraw.cpp", "Files/Run/Run_SaveLoad.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_RoomDraw.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_Surface.cpp", "Files/Runner/PendingSubsystems.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_TextureDraw.cpp", "Files/Runner/PendingSubsystems.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_Window.cpp", "Files/Run/Run_Command.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_Window.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Graphics/Graphics_Window.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_Batch.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_Device.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_Device.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_Device.cpp", "Files/Runner/PendingSubsystems.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_Device.cpp", "Files/Runner/Runner.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_FunctionsM.cpp", "Files/Runner/PendingSubsystems.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_ImageFile.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/Graphics_RenderState.cpp", "Files/Runner/PendingSubsystems.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/TexturesM.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Graphics_API/TexturesM.cpp", "Files/Runner/PendingSubsystems.h", "upward include, being removed by the floors work"),
    ("Files/IO/Async_Request.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/IO/Gamepad_Class.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/IO/Gamepad_Class.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/IO/Gesture_Main.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/IO/Gesture_Main.cpp", "Files/Graphics/Graphics_Window.h", "upward include, being removed by the floors work"),
    ("Files/IO/Gesture_Main.cpp", "Files/Runner/Platform_Services.h", "upward include, being removed by the floors work"),
    ("Files/IO/IO_Main.cpp", "Files/Graphics/Graphics_Window.h", "upward include, being removed by the floors work"),
    ("Files/IO/IO_Main.cpp", "Files/Graphics/Graphics_WindowIntake.h", "upward include, being removed by the floors work"),
    ("Files/IO/IO_Main.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/IO/IO_Main.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/IO/IO_Main.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/IO/Input_Events.cpp", "Files/Graphics/Graphics_Window.h", "upward include, being removed by the floors work"),
    ("Files/IO/JSON_Convert.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/IO/LoadSave.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Language/Language_Manager.cpp", "Files/Graphics_API/TexturesM.h", "upward include, being removed by the floors work"),
    ("Files/Language/Language_Manager.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Motion/Motion_Instance.cpp", "Files/Debug/Debug_Profiler.h", "upward include, being removed by the floors work"),
    ("Files/Motion/Motion_Instance.cpp", "Files/Run/Run_Collision.h", "upward include, being removed by the floors work"),
    ("Files/Object/Instance_Class.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Object/Instance_State.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/Object/Object_Main.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Particle/Particle_Effect.cpp", "Files/Run/Run_FrameClock.h", "upward include, being removed by the floors work"),
    ("Files/Particle/Particle_Effect.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Path/Path_Class.cpp", "Files/Graphics/Graphics_Draw.h", "upward include, being removed by the floors work"),
    ("Files/Path/Path_Class.cpp", "Files/Graphics_API/Graphics_Batch.h", "upward include, being removed by the floors work"),
    ("Files/Physics/PhysicsWorld_Class.cpp", "Files/Run/Run_FrameClock.h", "upward include, being removed by the floors work"),
    ("Files/Platform/TBitmap.cpp", "Files/Support/Support_Stream.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Functions.cpp", "Files/Background/Background_Class.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Functions.cpp", "Files/Background/Background_Main.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Functions.cpp", "Files/Function/Function_ArgText.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Functions.cpp", "Files/Graphics/Graphics_LayerDraw.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Functions.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Main.cpp", "Files/Background/Background_Class.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Main.cpp", "Files/Background/Background_Main.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Main.cpp", "Files/Function/Function_Instance.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_Main.cpp", "Files/Run/Run_FrameClock.h", "upward include, being removed by the floors work"),
    ("Files/Room/Layer_State.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Class.cpp", "Files/Run/GameCheck.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Class.cpp", "Files/Run/Run_Collision.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Class.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Main.cpp", "Files/Function/Function_ArgText.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Main.cpp", "Files/Function/Function_NotBuilt.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Main.cpp", "Files/Function/Function_ResourceGroup.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Main.cpp", "Files/Background/Background_Main.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_Main.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_State.cpp", "Files/Run/Run_Collision.h", "upward include, being removed by the floors work"),
    ("Files/Room/Room_State.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Background/Background_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Graphics/Graphics_RoomDraw.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Font/Font_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Graphics/Graphics_Texture.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Graphics_API/Graphics_ImageFile.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Graphics_API/TexturesM.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Graphics_API/Shader_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Language/Language_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Particle/Particle_System.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Path/Path_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Room/Room_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Run/GameCheck.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Run/Run_FrameClock.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Sound/Audio_Group.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Sound/Audio_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Sound/Sound_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/GameData.cpp", "Files/Sprite/Sprite_Main.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_CollisionQuery.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Command.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Motion.cpp", "Files/Function/Function_Math.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Room.cpp", "Files/Function/Function_File.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Room.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Room.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Room.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Room.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Room.cpp", "Files/Runner/Runner.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_SaveLoad.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_SaveLoad.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Run/Run_Score.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Files/Sound/Audio_Group.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/Sound/Audio_Main.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/Sound/Audio_Main.cpp", "Files/Run/Run_FrameClock.h", "upward include, being removed by the floors work"),
    ("Files/Sound/Audio_Main.cpp", "Files/Run/Run_Room.h", "upward include, being removed by the floors work"),
    ("Files/Sound/Audio_Main.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Sound/SoundHardware.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Sound/Sound_Functions.cpp", "Files/Runner/CommandLine.h", "upward include, being removed by the floors work"),
    ("Files/Sound/OBOpenAL/alut.cpp", "Files/Run/Run_SaveStream.h", "upward include, being removed by the floors work"),
    ("Files/Support/Support_Data_Structures.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/Support/Support_Data_Structures.cpp", "Files/Object/Object_Base.h", "upward include, being removed by the floors work"),
    ("Files/Support/Support_DsMap.cpp", "Files/Function/Function_Data_Structures.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_Access.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltIn.cpp", "Files/Run/Run_FrameClock.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltIn.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltInGlobal.cpp", "Files/Debug/Debug_Overlay.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltInGlobal.cpp", "Files/Room/Room_Class.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltInGlobal.cpp", "Files/Room/Room_Main.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltInGlobal.cpp", "Files/Run/Run_Command.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltInGlobal.cpp", "Files/Run/Run_FrameClock.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltInGlobal.cpp", "Files/Runner/FrameLoop.h", "upward include, being removed by the floors work"),
    ("Files/Variable/Variable_BuiltInGlobal.cpp", "Files/Runner/GameFile.h", "upward include, being removed by the floors work"),
    ("Platform/MemoryManager.cpp", "Files/Base/Console.h", "upward include, being removed by the floors work"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def module_table():
    """(prefix, module, floor number) rows, longest prefix first."""
    rows = []
    for number, (_floor, _offers, modules) in enumerate(FLOORS):
        for module, prefixes in modules.items():
            rows.extend((prefix, module, number) for prefix in prefixes)
    rows.sort(key=lambda row: len(row[0]), reverse=True)
    return rows


ROWS = module_table()


def module_of(path):
    """(module, floor number) of a path from the root, or None when no row maps it."""
    for prefix, module, number in ROWS:
        if path.startswith(prefix):
            return module, number
    return None


def source_files(root):
    for top in CHECKED:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def resolve(root, including, written):
    """The checked file an include names, found as the compiler finds it: beside the
    including file first, then from the root (the one include folder); None for a
    header outside the checked folders (system, generated, tools)."""
    for candidate in (os.path.join(os.path.dirname(including), written), written):
        path = os.path.normpath(candidate).replace(os.sep, "/")
        if path.startswith(CHECKED) and os.path.isfile(os.path.join(root, path)):
            return path
    return None


def read_includes(root):
    """[(file, line number, included file)] of every include between checked files."""
    found = []
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if match:
                    target = resolve(root, path, match.group(1))
                    if target and target != path:
                        found.append((path, number, target))
    return found


def largest_circle(nodes, arrows):
    """The largest set of nodes that reach each other through arrows (Tarjan)."""
    index, low, stack, on_stack, best = {}, {}, [], set(), [[]]
    counter = [0]

    def visit(start):
        work = [(start, iter(sorted(arrows.get(start, ()))))]
        index[start] = low[start] = counter[0]
        counter[0] += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, successors = work[-1]
            advanced = False
            for succ in successors:
                if succ not in index:
                    index[succ] = low[succ] = counter[0]
                    counter[0] += 1
                    stack.append(succ)
                    on_stack.add(succ)
                    work.append((succ, iter(sorted(arrows.get(succ, ())))))
                    advanced = True
                    break
                if succ in on_stack:
                    low[node] = min(low[node], index[succ])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                circle = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    circle.append(member)
                    if member == node:
                        break
                if len(circle) > len(best[0]):
                    best[0] = circle

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return sorted(best[0]) if len(best[0]) > 1 else []


def floors_markdown():
    """The floors table as docs/ARCHITECTURE.md shows it, lowest first."""
    lines = ["| floor | modules | what it offers |", "|---|---|---|"]
    for number, (name, offers, modules) in enumerate(FLOORS):
        paths = ", ".join(f"`{prefix if prefix.endswith('/') else prefix + '*'}`"
                          for prefixes in modules.values() for prefix in prefixes)
        lines.append(f"| {number + 1} {name} | {paths} | {offers} |")
    return "\n".join(lines) + "\n"


def write_dot(path, module_arrows, modules_present):
    """The modules, one row per floor (highest on top), and their arrows."""
    lines = ["digraph floors {", '  rankdir=TB; newrank=true; node [shape=box, fontname="Helvetica", fontsize=10];',
             '  edge [color="#666666", arrowsize=0.6];']
    for number in range(len(FLOORS) - 1, -1, -1):
        name = FLOORS[number][0]
        members = [m for m in FLOORS[number][2] if m in modules_present]
        lines.append(f'  subgraph cluster_{number} {{ label="{number + 1} {name}"; labeljust=l; style=rounded; color="#bbbbbb";')
        lines.append("    rank=same;")
        for module in members:
            lines.append(f'    "{module}";')
        lines.append("  }")
    floor_of = {m: n for n, (_f, _o, modules) in enumerate(FLOORS) for m in modules}
    for (source, target) in sorted(module_arrows):
        colour = ' [color="#cc0000", penwidth=2]' if floor_of[target] > floor_of[source] else ""
        same = ' [constraint=false, style=dashed]' if floor_of[target] == floor_of[source] else ""
        lines.append(f'  "{source}" -> "{target}"{colour or same};')
    lines.append("}")
    with open(path, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description="The floors check of the engine's modules.")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--counts", action="store_true", help="print the upward includes and the largest circles")
    parser.add_argument("--upward", action="store_true", help="list every upward include, listed or not")
    parser.add_argument("--dot", metavar="FILE", help="write the module graph for Graphviz")
    parser.add_argument("--markdown", action="store_true", help="print the floors table for docs/ARCHITECTURE.md")
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    if args.markdown:
        sys.stdout.write(floors_markdown())
        return 0

    faults = []
    unmapped = sorted({path for path in source_files(root) if module_of(path) is None})
    for path in unmapped:
        faults.append(f"{path}: no floor: add its folder (or its group) to FLOORS in scripts/check_layers.py")

    includes = read_includes(root)
    listed = {(source, target) for source, target, _reason in EXCEPTIONS}
    upward = []
    module_arrows = set()
    modules_present = set()
    unit_arrows = defaultdict(set)
    for source, number, target in includes:
        src, dst = module_of(source), module_of(target)
        if src is None or dst is None:
            continue
        modules_present.update((src[0], dst[0]))
        # A header and its source are one unit: calling a function takes its header.
        unit_arrows[os.path.splitext(source)[0]].add(os.path.splitext(target)[0])
        if src[0] != dst[0]:
            module_arrows.add((src[0], dst[0]))
        if dst[1] > src[1]:
            upward.append((source, number, target, src, dst))
    for path in source_files(root):
        mapped = module_of(path)
        if mapped:
            modules_present.add(mapped[0])

    seen = set()
    for source, number, target, src, dst in upward:
        seen.add((source, target))
        if (source, target) not in listed:
            faults.append(f'{source}:{number}: includes "{target}": {src[0]} (floor {src[1] + 1} '
                          f'{FLOORS[src[1]][0]}) may not include {dst[0]} (floor {dst[1] + 1} {FLOORS[dst[1]][0]})')
    for source, target, reason in EXCEPTIONS:
        if (source, target) not in seen:
            faults.append(f'{source}: "{target}" is listed in EXCEPTIONS but runs up no more: take its line off')

    if args.upward:
        for source, number, target, _src, _dst in upward:
            print(f'    ("{source}", "{target}", "upward include, being removed by the floors work"),')
    if args.counts:
        module_circle = largest_circle(modules_present, {m: {b for a, b in module_arrows if a == m} for m in modules_present})
        units = set(unit_arrows) | {t for ts in unit_arrows.values() for t in ts}
        unit_circle = largest_circle(units, {u: unit_arrows[u] - {u} for u in units})
        print(f"modules: {len(modules_present)}; includes between checked files: {len(includes)}; "
              f"between modules: {sum(1 for s, _n, t in includes if module_of(s) and module_of(t) and module_of(s)[0] != module_of(t)[0])}")
        print(f"upward includes: {len(upward)} (listed as exceptions: {len(listed)})")
        print(f"largest circle of modules (includes): {len(module_circle)} of {len(modules_present)}"
              + (f": {', '.join(module_circle)}" if module_circle else ""))
        print(f"largest circle of units (a header with its source; includes): {len(unit_circle)} of {len(units)}")
    if args.dot:
        write_dot(args.dot, module_arrows, modules_present)

    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"floors check: {len(faults)} fault(s); the floors are in scripts/check_layers.py (FLOORS) "
              "and docs/ARCHITECTURE.md", file=sys.stderr)
        return 1
    print(f"floors check: {len(includes)} includes of {len(set(source_files(root)))} files, "
          f"{len(upward)} upward (all listed as exceptions)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
