#!/usr/bin/env python3
"""The floors check: every module includes only its own floor's and lower floors' headers.

Reads every `#include "..."` of Files/, files/, Host/, Platform/ and game/, maps each
file to its floor through FLOORS (the one table of floors; docs/ARCHITECTURE.md shows
it), and fails, naming the file and the include, when a file includes a header of a
higher floor, and when modules of one floor include each other around a circle
(unless CIRCLES_ALLOWED names the floor with its reason).

    scripts/check_layers.py                 the check (exit code 1 on a fault)
    scripts/check_layers.py --counts        also the figures: upward includes, circles
    scripts/check_layers.py --dot FILE      the modules and their arrows as a Graphviz graph
    scripts/check_layers.py --picture FILE  the same drawn as SVG (Graphviz's dot): docs/floors.svg
    scripts/check_layers.py --markdown      the floors table of docs/ARCHITECTURE.md
    scripts/check_layers.py --root DIR      checks the tree at DIR instead of this one
"""
import argparse
import os
import re
import subprocess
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
    ("memory", "the memory manager and its pools, hashes and hash maps, pointer and growable arrays", {
        "Platform": ["Platform/"],
        "Files/Platform": ["Files/Platform/"],
    }),
    ("base", "consoles, timing and sleep, threads, CRC-32, random numbers, Base64 and URL, text and UTF-8 routines, the "
             "load budget, the run state; memory streams, the data structures' mutex, images in BMP layout; the "
             "skeleton runtime", {
        "Files/Base": ["Files/Base/"],
        "Files/Animation runtime": ["Files/Animation/Runtime/"],
        "Files/Support streams": ["Files/Support/Support_Stream", "Files/Support/Support_DsMutex"],
        "Files/Platform images": ["Files/Platform/TBitmap"],
    }),
    ("values", "the script value: its kinds, conversions, operators, text forms and saved form; the runtime error; the "
               "object layer's number conversions; the text builder, CSV, the text of a built-in's argument", {
        "Files/Code values": ["Files/Code/Code_Value", "Files/Code/Code_Error.", "files/javascript/JS_Conversions",
                              "files/javascript/JS_NumberText"],
        "Files/Support text builder": ["Files/Support/TextBuilder"],
        "Files/Base CSV": ["Files/Base/Csv"],
        "Files/Function argument texts": ["Files/Function/Function_ArgText"],
    }),
    ("container", "the container's chunks and header, the compiled game's link record, the options, the save area and "
                  "its path rules, ini files, the profiler and debug tags, the system's facts, byte buffers, the frame "
                  "clock and the typed value stream of saved games", {
        "Files/Run container": ["Files/Run/GameChunk", "Files/Run/GameData", "Files/Run/GameLink."],
        "Files/Option": ["Files/Option/"],
        "Files/IO save area": ["Files/IO/LoadSave."],
        "Files/Buffer byte buffers": ["Files/Buffer/IBuffer", "Files/Buffer/Buffer_Digest"],
        "Files/Run frame clock and saved-state stream": ["Files/Run/Run_FrameClock", "Files/Run/Run_SaveStream"],
        "Files/Base ini files": ["Files/Base/IniFile"],
        "Files/Debug tags": ["Files/Debug/Debug_Tags", "Files/Debug/Debug_Packet"],
    }),
    ("code", "code records, the built-in function table, variables and their names, constants, the call stack's "
             "frames, the collector's context stack, error reports and the current event they name", {
        "Files/Code": ["Files/Code/"],
        "Files/Event current event and names": ["Files/Event/Event_Current", "Files/Event/Event_Names"],
        "Files/Debug profiler": ["Files/Debug/Debug_Profiler"],
        "Files/Runner system facts": ["Files/Runner/Platform_Services"],
    }),
    ("records", "scripts, timelines and event records", {
        "Files/Script": ["Files/Script/"],
        "Files/Event records": ["Files/Event/Event_Class"],
        "Files/Timeline": ["Files/Timeline/"],
    }),
    ("objects", "objects and instances, built-in variables, the object layer", {
        "files/javascript": ["files/javascript/"],
        "Files/Object": ["Files/Object/"],
        "Files/Variable": ["Files/Variable/"],
    }),
    ("calls", "the code runner: built-in and script calls, with-iteration, the collector; extensions' functions", {
        "Files/Code runner": ["Files/Code/Code_Execute"],
        "Files/Extension": ["Files/Extension/"],
    }),
    ("events", "performing events and their dispatch", {
        "Files/Event": ["Files/Event/"],
    }),
    ("structures", "the data structures (stacks, queues, lists, maps, priority queues, grids), their id tables and "
                   "text forms, value comparison", {
        "Files/Support": ["Files/Support/"],
    }),
    ("world", "rooms and layers, the R-tree, motion, masks, the motion grid, paths, collisions", {
        "Files/Room R-tree": ["Files/Room/RTree"],
        "Files/Path": ["Files/Path/"],
        "Files/Motion and collisions": ["Files/Motion/", "Files/Run/Run_Collision"],
        "Files/Room": ["Files/Room/"],
    }),
    ("io", "files, JSON, asynchronous requests, buffers, the language table, the usage report, networking and the "
           "debugger link", {
        "Files/IO": ["Files/IO/"],
        "Files/Buffer": ["Files/Buffer/"],
        "Files/Language": ["Files/Language/"],
        "Files/Debug": ["Files/Debug/"],
        "Files/Networking": ["Files/Networking/"],
        "Files/Base usage report": ["Files/Base/UsagePing"],
    }),
    ("images", "the image decoders (PNG, JPEG, GIF, DDS), 32-bit bitmaps, matrices, the PNG writer and colour "
               "functions, the image limits, the program's built-in images; the debug overlay's timing bars", {
        "Files/Graphics images": ["Files/Graphics/Graphics_Support", "Files/Graphics/Graphics_Bitmap32",
                                  "Files/Graphics/Graphics_PNG", "Files/Graphics/Graphics_BuiltinTexture",
                                  "Files/Graphics/Graphics_BuiltinFontGlyphs", "Files/Graphics_API/Graphics_Matrix",
                                  "Files/Graphics_API/DXT5_Encode", "Files/Graphics_API/JPEG_Main",
                                  "Files/Graphics_API/Graphics_ImageFile", "Files/Graphics_API/Graphics_ImageLimit"],
        "Files/Debug overlay bars": ["Files/Debug/Debug_OverlayBars"],
    }),
    ("device", "the device, its render states and the vertex batch, native textures and the texture table, shaders "
               "and lights, the matrices and views in use, pixel read-back, the window; gamepads; what the window "
               "takes in (keyboard, mouse, gestures) and the runner's dialogs", {
        "Files/Graphics_API": ["Files/Graphics_API/", "Files/Graphics/Graphics_Window", "Files/Graphics/Graphics_Texture.",
                               "Files/Graphics/Graphics_DrawState"],
        "Files/IO gamepads": ["Files/IO/Gamepad_"],
        "Files/IO input": ["Files/IO/IO_Main", "Files/IO/IO_Dialog", "Files/IO/Input_Events", "Files/IO/Gesture_"],
    }),
    ("drawing", "textures, texture-page entries and shapes drawn as quads, the draw state, surfaces and the "
                "application surface, cameras and the views' set-up, 3D models and primitives, the shader built-ins", {
        "Files/Graphics": ["Files/Graphics/", "Files/Graphics_API/Graphics_3D", "Files/Graphics_API/Shader_Functions"],
    }),
    ("assets", "sprites and skeletons, backgrounds and tile sets, fonts, particles, physics", {
        "Files/Sprite": ["Files/Sprite/", "Files/Animation/"],
        "Files/Font": ["Files/Font/"],
        "Files/Background": ["Files/Background/"],
        "Files/Particle": ["Files/Particle/"],
        "Files/Physics": ["Files/Physics/"],
    }),
    ("scene", "room and layer drawing, text drawing, the debug overlay", {
        "Files/Graphics room drawing": ["Files/Graphics/Graphics_RoomDraw", "Files/Graphics/Graphics_LayerDraw"],
        "Files/Graphics text": ["Files/Graphics/Graphics_Text."],
        "Files/Debug overlay": ["Files/Debug/Debug_Overlay."],
    }),
    ("sound", "sound and music, the debug overlay's audio displays", {
        "Files/Sound": ["Files/Sound/"],
        "Files/Debug overlay audio": ["Files/Debug/Debug_OverlayText"],
    }),
    ("interpreter", "the bytecode interpreter: the code buffer, the stack and the handlers", {
        "Files/Code interpreter": ["Files/Code/VM"],
    }),
    ("run", "running a game: the container's passes, room changes and restarts, run commands, saved games, high "
            "scores, the runner's options file", {
        "Files/Run": ["Files/Run/"],
        "Files/Language options file": ["Files/Language/Language_Manager"],
    }),
    ("builtins", "the built-in function groups, the room and layer built-ins, the moves behind the motion built-ins, "
                 "the global built-in variables, the buffer built-ins; Steam and the online services", {
        "Files/Function": ["Files/Function/"],
        "Files/Function shared helpers": ["Files/Function/Function_ResourceGroup", "Files/Function/Function_Math"],
        "Files/Room built-ins": ["Files/Room/Room_Functions", "Files/Room/Layer_Functions"],
        "Files/Run motion built-ins": ["Files/Run/Run_Motion"],
        "Files/Buffer built-ins": ["Files/Buffer/Buffer_Functions", "Files/Buffer/Buffer_Async"],
        "Files/Variable global built-ins": ["Files/Variable/Variable_BuiltInGlobal"],
        "Files/Steam": ["Files/Steam/"],
    }),
    ("runner", "start-up and shutdown, the command line, the frame loop, the hooks that connect lower floors", {
        "Files/Runner": ["Files/Runner/"],
    }),
    ("game", "the compiled game", {
        "game": ["game/"],
    }),
]

# Floors whose modules may include each other around a circle, with the reason
# (floor name: reason). Every other floor's modules stand in an order.
CIRCLES_ALLOWED = {}

# The folders whose files are checked.
CHECKED = ("Files/", "files/", "Host/", "Platform/", "game/")
SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp", ".inc")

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
    """The largest set of nodes that reach each other through arrows."""
    found = circles(nodes, arrows)
    return max(found, key=len) if found else []


def circles(nodes, arrows):
    """Every set of two nodes or more that reach each other through arrows (Tarjan),
    each sorted."""
    index, low, stack, on_stack, best = {}, {}, [], set(), []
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
                if len(circle) > 1:
                    best.append(sorted(circle))

    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return best


def floors_markdown():
    """The floors table as docs/ARCHITECTURE.md shows it, lowest first."""
    lines = ["| floor | modules | what it offers |", "|---|---|---|"]
    for number, (name, offers, modules) in enumerate(FLOORS):
        paths = ", ".join(f"`{prefix if prefix.endswith('/') else prefix + '*'}`"
                          for prefixes in modules.values() for prefix in prefixes)
        lines.append(f"| {number + 1} {name} | {paths} | {offers} |")
    return "\n".join(lines) + "\n"


def reachable_without(arrows, source, target):
    """True when target can be reached from source by a path of two arrows or more."""
    seen, todo = set(), [n for n in arrows.get(source, ()) if n != target]
    while todo:
        node = todo.pop()
        if node == target:
            return True
        if node in seen:
            continue
        seen.add(node)
        todo.extend(arrows.get(node, ()))
    return False


def module_dot(module_arrows, modules_present):
    """The modules in one row per floor (the highest on top) and their arrows; an
    arrow down that a longer path of arrows down implies is left out. Arrows
    between modules of one floor are dashed; an arrow that runs up is red."""
    floor_of = {m: n for n, (_f, _o, modules) in enumerate(FLOORS) for m in modules}
    down = defaultdict(set)
    for source, target in module_arrows:
        if floor_of[target] < floor_of[source]:
            down[source].add(target)
    lines = ["digraph floors {",
             '  rankdir=TB; newrank=true; nodesep=0.15; ranksep=0.45; node [shape=box, fontname="Helvetica", fontsize=10, height=0.3];',
             '  edge [color="#555555", arrowsize=0.5];']
    for number in range(len(FLOORS) - 1, -1, -1):
        members = [m for m in FLOORS[number][2] if m in modules_present]
        lines.append(f'  subgraph cluster_{number} {{ label="{number + 1} {FLOORS[number][0]}"; labeljust=l; '
                     'fontname="Helvetica"; fontsize=11; style=rounded; color="#aaaaaa";')
        lines.append(f'    {{ rank=same; floor_{number} [style=invis, width=0, label=""];'
                     + "".join(f' "{m}";' for m in members) + " }")
        lines.append("  }")
    for number in range(len(FLOORS) - 1, 0, -1):
        lines.append(f"  floor_{number} -> floor_{number - 1} [style=invis];")
    for source, target in sorted(module_arrows):
        if floor_of[target] > floor_of[source]:
            lines.append(f'  "{source}" -> "{target}" [color="#cc0000", penwidth=2, constraint=false];')
        elif floor_of[target] == floor_of[source]:
            lines.append(f'  "{source}" -> "{target}" [style=dashed, color="#999999", constraint=false];')
        elif not reachable_without(down, source, target):
            lines.append(f'  "{source}" -> "{target}";')
    lines.append("}")
    return "\n".join(lines) + "\n"


def main(argv):
    parser = argparse.ArgumentParser(description="The floors check of the engine's modules.")
    parser.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    parser.add_argument("--counts", action="store_true", help="print the upward includes and the largest circles")
    parser.add_argument("--dot", metavar="FILE", help="write the module graph for Graphviz")
    parser.add_argument("--picture", metavar="FILE.svg", help="draw the module graph with Graphviz (dot) as SVG")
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
    upward = []
    module_arrows = set()
    module_include = {}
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
            module_include.setdefault((src[0], dst[0]), f"{source}:{number}")
        if dst[1] > src[1]:
            upward.append(f'{source}:{number}: includes "{target}": {src[0]} (floor {src[1] + 1} '
                          f'{FLOORS[src[1]][0]}) may not include {dst[0]} (floor {dst[1] + 1} {FLOORS[dst[1]][0]})')
    for path in source_files(root):
        mapped = module_of(path)
        if mapped:
            modules_present.add(mapped[0])

    faults.extend(upward)

    # Modules of one floor stand in an order: a circle among them is a fault.
    floor_of = {m: n for n, (_f, _o, modules) in enumerate(FLOORS) for m in modules}
    same_floor = defaultdict(set)
    for source, target in module_arrows:
        if floor_of[source] == floor_of[target]:
            same_floor[source].add(target)
    for circle in circles(modules_present, same_floor):
        floor = FLOORS[floor_of[circle[0]]][0]
        if floor in CIRCLES_ALLOWED:
            continue
        members = set(circle)
        arrows = sorted(f"{s} -> {t} ({where})" for (s, t), where in module_include.items()
                        if s in members and t in members)
        faults.append(f"floor {floor_of[circle[0]] + 1} {floor}: its modules include each other around a circle: "
                      + ", ".join(circle) + "; the includes: " + "; ".join(arrows))

    if args.counts:
        module_circle = largest_circle(modules_present, {m: {b for a, b in module_arrows if a == m} for m in modules_present})
        units = set(unit_arrows) | {t for ts in unit_arrows.values() for t in ts}
        unit_circle = largest_circle(units, {u: unit_arrows[u] - {u} for u in units})
        print(f"modules: {len(modules_present)}; includes between checked files: {len(includes)}; "
              f"between modules: {sum(1 for s, _n, t in includes if module_of(s) and module_of(t) and module_of(s)[0] != module_of(t)[0])}")
        print(f"upward includes: {len(upward)}")
        print(f"largest circle of modules (includes): {len(module_circle)} of {len(modules_present)}"
              + (f": {', '.join(module_circle)}" if module_circle else ""))
        print(f"largest circle of units (a header with its source; includes): {len(unit_circle)} of {len(units)}"
              + (f": {', '.join(unit_circle)}" if unit_circle else ""))
    if args.dot:
        with open(args.dot, "w", encoding="utf-8") as out:
            out.write(module_dot(module_arrows, modules_present))
    if args.picture:
        subprocess.run(["dot", "-Tsvg", "-o", args.picture], input=module_dot(module_arrows, modules_present),
                       text=True, check=True)

    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        print(f"floors check: {len(faults)} fault(s); the floors are in scripts/check_layers.py (FLOORS) "
              "and docs/ARCHITECTURE.md", file=sys.stderr)
        return 1
    print(f"floors check: {len(includes)} includes of {len(set(source_files(root)))} files, "
          "none upward")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
