#!/usr/bin/env python3
"""Authors the world's placement table (game/Game_WorldLayout.inc) once.

The fixed placements (characters, tagged objects, unique props, both world
edges) are written as given; the scenery of every area is scattered with a
fixed seed inside the area's rectangle and on the right side of the world
edges, walls and iron fences are laid as straight runs of pieces close enough
to chain. Rerunning the script writes the same table.
"""
import math
import random
import sys

OUTER = [(855, -934), (951, -798), (930, -610), (838, -302), (965, -266), (1080, -366), (1298, -338), (1431, -259),
         (1553, -127), (1567, 74), (1479, 223), (1333, 311), (1117, 278), (939, 348), (812, 518), (817, 679),
         (912, 867), (1003, 1078), (1173, 1237), (1370, 1205), (1489, 1293), (1418, 1408), (1384, 1613),
         (1492, 1635), (1556, 1496), (1740, 1467), (1870, 1596), (1826, 1850), (1677, 1889), (1546, 1815),
         (1427, 1839), (1385, 1973), (1138, 1914), (984, 1964), (703, 1859), (423, 1964), (344, 2230), (224, 2354),
         (27, 2363), (-116, 2434), (-176, 2539), (-382, 2569), (-578, 2483), (-730, 2277), (-727, 2000),
         (-593, 1885), (-425, 1786), (-383, 1562), (-433, 1415), (-401, 1282), (-578, 1057), (-753, 992),
         (-846, 815), (-887, 569), (-832, 301), (-722, 275), (-481, 182), (-416, 53), (-193, -8), (67, -18),
         (263, -71), (395, -172), (439, -387), (581, -440), (822, -462), (955, -693), (687, -576), (538, -726),
         (476, -853), (454, -952), (316, -993), (82, -1108), (684, -1035), (564, -1116), (423, -1142), (274, -1301)]
MIDDLE = [(-204, 1139), (-10, 1055), (78, 883), (137, 742), (320, 730), (549, 783), (723, 923), (796, 1133),
          (844, 1313), (762, 1467), (723, 1618), (573, 1700), (390, 1788), (259, 1774), (115, 1645), (-63, 1632),
          (-166, 1469), (-215, 1334)]

# Placements given in full: number -> (x, y, object, tag, area).
FIXED = {
    1: (328, -1113, "man", "", "start_pocket"), 2: (333, -1094, "buurman", "", "start_pocket"),
    155: (1113, 1790, "obj_tree", "zaag_boom", "forest"),
    192: (894, 1815, "obj_navigationpole", "", "forest"), 238: (-290, 1059, "obj_navigationpole", "", "open_land"),
    243: (310, 1126, "camera_angle_point", "", "middle_thicket"), 244: (-476, 2010, "obj_autoband_in", "", "playground"),
    245: (-304, 2335, "obj_autoband", "", "playground"), 246: (1123, 1590, "camera_arena_line", "", "forest"),
    247: (1521, 1671, "camera_arena_line", "", "forest"), 276: (-691, 340, "obj_balk", "", "orchard"),
    281: (-569, 627, "obj_schep", "", "orchard"), 286: (234, 127, "obj_fundering", "", "shed"),
    287: (290, 3, "obj_gat", "", "shed"), 288: (113, 67, "obj_gat", "", "shed"), 289: (174, 256, "obj_gat", "", "shed"),
    290: (288, 8, "obj_gat_balk", "", "shed"), 291: (113, 40, "obj_gat_balk_kort", "", "shed"),
    292: (229, 23, "obj_dwars_balk", "", "shed"), 293: (206, 223, "obj_balk_kort", "", "shed"),
    294: (-501, 2285, "obj_ballon", "", "playground"), 295: (117, 2258, "obj_tree", "", "playground"),
    296: (123, 2197, "obj_autoband_boom", "", "playground"), 297: (-397, 2313, "obj_skelter", "", "playground"),
    298: (-241, 2139, "camera_arena_playground", "", "playground"),
    300: (2146, -205, "camera_intro_point", "", "beyond"), 301: (483, 223, "camera_arena_line_2", "", "open_land"),
    302: (1083, 49, "camera_arena_line_2", "", "sheep_pen"), 359: (358, -1064, "obj_intro_arena", "", "start_pocket"),
    370: (-659, 441, "obj_apple", "", "orchard"), 371: (-365, 455, "obj_gieter", "", "orchard"),
    372: (936, -108, "obj_schaar", "", "sheep_pen"), 381: (-89, 950, "obj_schaap", "schaap_achter_hek", "sheep_fold"),
    384: (650, -336, "obj_press_z_area", "", "mailbox_corner"), 385: (1086, 1704, "obj_zaag", "", "forest"),
    386: (-357, 1900, "obj_bord", "sign_kart", "playground"), 393: (99, 356, "obj_bord", "sign_house", "shed"),
    398: (1354, -226, "obj_golfplaat", "", "sheep_pen"), 426: (466, -300, "obj_brievenbus", "", "mailbox_corner"),
    427: (496, -243, "obj_letter", "", "mailbox_corner"), 428: (1914, 808, "camera_einde_point", "", "beyond"),
    450: (1691, 1691, "obj_einde_arena", "", "forest"), 470: (1155, 1487, "obj_bord", "sign_forest", "forest"),
    480: (597, -180, "obj_brievenbus_area", "", "mailbox_corner"),
    481: (477, -307, "obj_brievenbus_area", "", "mailbox_corner"), 482: (1233, -12, "obj_schaap", "", "sheep_pen"),
    483: (-160, 320, "obj_schaap", "", "open_land"), 484: (-111, 335, "obj_rope", "", "open_land"),
    580: (-142, 279, "obj_paaltje", "", "open_land"), 581: (793, -36, "obj_bord", "sign_sheeppen", "sheep_pen"),
    582: (158, 601, "obj_golfplaat", "", "open_land"), 589: (-441, 522, "obj_bord", "sign_orchard", "orchard"),
    594: (846, -21, "obj_stok_spawner", "", "sheep_pen"), 595: (959, 177, "obj_stok_spawner", "", "sheep_pen"),
    605: (-855, 543, "obj_orchard_arena", "", "orchard"),
}
for k, p in enumerate(OUTER):
    FIXED[485 + k] = (p[0], p[1], "obj_wereld_rand", "", "outer_edge")
for k, p in enumerate(MIDDLE):
    FIXED[561 + k] = (p[0], p[1], "obj_midden_rand", "", "middle_edge")

# Area rectangles (x0, x1, y0, y1) and the scenery each still needs beyond its fixed placements.
AREAS = {
    "start_pocket": ((287, 937, -1113, -651), {"obj_bush": 9, "obj_gras_klein": 3, "obj_mushroom": 2, "obj_tree": 2,
                                                "obj_zand_patch": 2, "tree_stump": 1, "obj_boomstronk": 1}),
    "mailbox_corner": ((466, 817, -450, -91), {"obj_muur": 5, "obj_paaltje": 2, "obj_stok": 1, "obj_bush": 5,
                                                "obj_mushroom": 2, "obj_gras_klein": 1, "obj_zand_patch": 1}),
    "shed": ((-35, 340, -85, 356), {"obj_muur": 4, "obj_bush": 3, "obj_tree": 1, "obj_mushroom": 1,
                                     "obj_gras_drawer": 1}),
    "sheep_pen": ((781, 1508, -295, 282), {"obj_paaltje": 7, "obj_stok": 3, "obj_bush": 11, "tree_stump": 2,
                                            "obj_tree": 1, "obj_gras_drawer": 1, "obj_zand_patch": 1}),
    "orchard": ((-855, -341, 131, 899), {"obj_ijzeren_hek": 4, "obj_paaltje": 9, "obj_stok": 6, "obj_boulder": 1,
                                         "obj_bush": 6, "obj_mushroom": 3, "obj_zand_patch": 2, "obj_tree": 1,
                                         "obj_gras_drawer": 1, "obj_gras_klein": 1}),
    "sheep_fold": ((-250, -50, 813, 1046), {"obj_paaltje": 3, "obj_muur": 2, "obj_boomstronk": 1, "obj_stok": 2,
                                            "obj_bush": 2, "obj_zand_patch": 1}),
    "middle_thicket": ((-132, 737, 828, 1688), {"obj_big_bush": 23, "obj_really_big_bush": 5, "obj_bush": 1}),
    "playground": ((-658, 268, 1703, 2507), {"obj_muur": 7, "obj_paaltje": 7, "obj_bush": 10, "obj_zand_patch": 5,
                                             "obj_tree": 3, "obj_gras_drawer": 2, "tree_stump": 1, "obj_boulder": 1}),
    "forest": ((859, 1821, 1110, 1940), {"obj_tree": 5, "obj_muur": 5, "obj_paaltje": 5, "obj_stok": 3,
                                         "obj_bush": 22, "obj_mushroom": 7, "obj_gras_klein": 3,
                                         "obj_gras_drawer": 2, "obj_zand_patch": 2, "tree_stump": 2,
                                         "obj_tree_fake": 1, "obj_boulder": 1, "obj_boomstronk": 1}),
    "open_land": ((-587, 1275, -309, 1922), {"obj_bush": 28, "obj_zand_patch": 7, "obj_mushroom": 6,
                                             "obj_gras_drawer": 5, "obj_gras_klein": 5, "obj_paaltje": 3,
                                             "obj_tree": 3, "tree_stump": 2, "obj_boulder": 2, "obj_boomstronk": 1,
                                             "obj_muur": 1}),
    "beyond": ((-944, 2206, -1335, 2602), {"obj_big_bush": 120, "obj_really_big_bush": 19, "obj_tree_fake": 17,
                                           "obj_bush": 2, "obj_tree": 1, "obj_ijzeren_hek": 1}),
}
# Walls and fences run in straight lines from a start point; pieces this far apart chain (walls < 120, iron < 200).
RUNS = {
    ("mailbox_corner", "obj_muur"): ((700, -420), (0, 1), 80),
    ("shed", "obj_muur"): ((-20, -60), (1, 0), 90),
    ("sheep_fold", "obj_muur"): ((-240, 830), (1, 0), 100),
    ("playground", "obj_muur"): ((-330, 2480), (1, 0), 95),
    ("forest", "obj_muur"): ((1600, 1530), (0, 1), 60),
    ("open_land", "obj_muur"): ((340, -60), (1, 0), 0),
    ("orchard", "obj_ijzeren_hek"): ((-820, 200), (0, 1), 170),
    ("beyond", "obj_ijzeren_hek"): ((-900, 880), (0, 1), 0),
}


def inside(poly, x, y):
    hit = False
    for k in range(len(poly)):
        (ax, ay), (bx, by) = poly[k], poly[k - 1]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


LAND = OUTER[3:65]  # the ring around the land, placements 488 to 549
POCKET = OUTER[0:3] + OUTER[65:76]


def in_land(x, y):
    return inside(LAND, x, y) or inside(POCKET, x, y) or (287 <= x <= 937 and -1113 <= y <= -651)


def fits(area, x, y, taken):
    if any(abs(x - tx) < 14 and abs(y - ty) < 14 for tx, ty in taken):
        return False
    near_edge = min(math.hypot(x - px, y - py) for px, py in OUTER + MIDDLE)
    if area == "beyond":
        return not in_land(x, y) and near_edge > 90
    if near_edge < 40:
        return False
    if area == "middle_thicket":
        return inside(MIDDLE, x, y)
    if area == "start_pocket":
        return inside(POCKET, x, y) or in_land(x, y)
    return in_land(x, y) and not inside(MIDDLE, x, y)


def main(out_path):
    rng = random.Random(46)
    taken = {(p[0], p[1]) for p in FIXED.values()}
    loose = []
    for area, ((x0, x1, y0, y1), needs) in AREAS.items():
        for obj, count in needs.items():
            run = RUNS.get((area, obj))
            for k in range(count):
                if run:
                    (sx, sy), (dx, dy), step = run
                    x, y = sx + dx * step * k, sy + dy * step * k
                    assert (x, y) not in taken, (area, obj, x, y)
                else:
                    for _ in range(100000):
                        x, y = rng.randint(x0, x1), rng.randint(y0, y1)
                        if (x, y) not in taken and fits(area, x, y, taken):
                            break
                    else:
                        raise SystemExit("no room for %s in %s" % (obj, area))
                taken.add((x, y))
                loose.append((x, y, obj, "", area))
    rng.shuffle(loose)
    rows = []
    for n in range(1, 615):
        rows.append(FIXED[n] if n in FIXED else loose.pop())
    assert not loose and len(rows) == 614
    with open(out_path, "w") as out:
        out.write("// The world's placements in the order they are created (tools/worldlayout/author_layout.py\n"
                  "// wrote this table; docs/GAME_FACTS.md says which rows are given and which are ours).\n"
                  "// VLS_PLACEMENT(x, y, object, tag, area)\n")
        for x, y, obj, tag, area in rows:
            out.write('VLS_PLACEMENT(%d, %d, OBJ_%s, "%s", %s)\n' % (x, y, obj, tag, area))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "game/Game_WorldLayout.inc")
