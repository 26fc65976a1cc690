#!/usr/bin/env python3
"""Plots both placement tables to one PNG for review (docs/world_layout.png).

Left: the world layout (game/Game_WorldLayout.inc); right: the second list
(game/Game_WorldLayout2.inc). Each placement is a dot coloured by its area,
the outer edge line (the land's boundary, as the authoring tool takes it)
and the middle ring are drawn on the left, the second list's own edge pieces
joined in list order on the right, and on the right the placements that the
second list shares with the layout have a white ring. North is up.
Colours: start pocket red, mailbox corner orange, shed yellow, sheep pen pink,
orchard green, sheep fold cyan, middle thicket dark green, playground blue,
forest brown, open land grey, outer edge white, middle edge light blue,
beyond the outer edge dark grey.
"""
import re
import struct
import sys
import zlib

from author_layout import LAND, MIDDLE

COLOURS = {
    "start_pocket": (230, 40, 40), "mailbox_corner": (255, 150, 30), "shed": (240, 230, 40),
    "sheep_pen": (255, 120, 200), "orchard": (60, 200, 60), "sheep_fold": (40, 220, 220),
    "middle_thicket": (20, 110, 40), "playground": (60, 90, 255), "forest": (140, 90, 40),
    "open_land": (160, 160, 160), "outer_edge": (255, 255, 255), "middle_edge": (140, 190, 255),
    "beyond": (80, 80, 80),
}
X0, X1, Y0, Y1 = -1000, 3100, -1400, 2650
SCALE = 0.2
PANEL_W, PANEL_H = int((X1 - X0) * SCALE), int((Y1 - Y0) * SCALE)
ROW = re.compile(r'VLS_PLACEMENT\((-?\d+), (-?\d+), OBJ_(\w+), "(\w*)", (\w+)\)')


def load(path):
    return [(int(x), int(y), obj, tag, area) for x, y, obj, tag, area in ROW.findall(open(path).read())]


class Canvas:
    def __init__(self, width, height, background):
        self.width, self.height = width, height
        self.pixels = [bytearray(background * width) for _ in range(height)]

    def dot(self, x, y, radius, colour):
        for dy in range(-radius, radius + 1):
            for dx in range(-radius, radius + 1):
                if dx * dx + dy * dy <= radius * radius:
                    self.put(x + dx, y + dy, colour)

    def ring(self, x, y, radius, colour):
        for dy in range(-radius, radius + 1):
            for dx in range(-radius, radius + 1):
                if (radius - 1) ** 2 <= dx * dx + dy * dy <= radius * radius:
                    self.put(x + dx, y + dy, colour)

    def line(self, a, b, colour):
        steps = max(abs(b[0] - a[0]), abs(b[1] - a[1]), 1)
        for k in range(steps + 1):
            self.put(round(a[0] + (b[0] - a[0]) * k / steps), round(a[1] + (b[1] - a[1]) * k / steps), colour)

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y][3 * x:3 * x + 3] = bytes(colour)

    def write(self, path):
        raw = b"".join(b"\0" + bytes(row) for row in self.pixels)
        chunk = lambda kind, data: (struct.pack(">I", len(data)) + kind + data +
                                    struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                      + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def plot(canvas, rows, left, shared=frozenset(), lines=None):
    at = lambda r: (left + round((r[0] - X0) * SCALE), round((r[1] - Y0) * SCALE))
    if lines is None:
        lines = [[r for r in rows if r[2] == edge] for edge in ("obj_wereld_rand", "obj_midden_rand")]
    for ring in lines:
        pieces = [at(p) for p in ring]
        for a, b in zip(pieces, pieces[1:] + pieces[:1]):
            canvas.line(a, b, (110, 110, 130))
    for r in rows:
        canvas.dot(*at(r), 3, COLOURS[r[4]])
        if (r[0], r[1], r[2], r[3]) in shared:
            canvas.ring(*at(r), 5, (255, 255, 255))


def main(layout, second, out_path):
    rows1, rows2 = load(layout), load(second)
    canvas = Canvas(2 * PANEL_W + 10, PANEL_H, (20, 30, 24))
    for y in range(PANEL_H):
        canvas.put(PANEL_W + 4, y, (200, 200, 200))
    plot(canvas, rows1, 0, lines=[LAND, MIDDLE])
    plot(canvas, rows2, PANEL_W + 10, {(r[0], r[1], r[2], r[3]) for r in rows1})
    canvas.write(out_path)


if __name__ == "__main__":
    main(*(sys.argv[1:4] if len(sys.argv) > 3 else
           ("game/Game_WorldLayout.inc", "game/Game_WorldLayout2.inc", "docs/world_layout.png")))
