#!/usr/bin/env python3
"""Authors the world's two placement tables once: the layout that world_create
places (game/Game_WorldLayout.inc) and the second list of script163
(game/Game_WorldLayout2.inc).

The fixed placements (characters, tagged objects, unique props, both world
edges, the second list's waypoints and camera points) are written as given.
The two lists share 282 placements, in the same relative order: the second
list's object order decides their objects, a flow over (object, area) pairs
decides their areas within both lists' area counts. The scenery of every area
is scattered with a fixed seed inside the area's rectangle and on the right
side of the world edges; walls and iron fences are laid as straight runs of
pieces close enough to chain. Rerunning the script writes the same tables.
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
    ("mailbox_corner", "obj_muur"): ((700, -375), (0, 1), 70),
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


# The second list's objects in order, as runs of (object, count).
RUNS2 = [
    ("man", 1), ("buurman", 1), ("obj_big_bush", 46), ("obj_paaltje", 4), ("obj_big_bush", 22), ("obj_tree", 1),
    ("obj_bush", 7), ("obj_tree", 1), ("obj_boomstronk", 1), ("obj_big_bush", 2), ("obj_tree", 1),
    ("obj_golfplaat", 1), ("obj_tree", 2), ("obj_bush", 2), ("obj_mushroom", 1), ("obj_zand_patch", 3),
    ("obj_big_bush", 1), ("obj_really_big_bush", 1), ("obj_big_bush", 1), ("obj_really_big_bush", 3),
    ("obj_big_bush", 1), ("obj_really_big_bush", 3), ("obj_gras_drawer", 1), ("obj_gras_klein", 3),
    ("obj_gras_drawer", 5), ("obj_big_bush", 1), ("obj_gras_drawer", 2), ("obj_gras_klein", 1), ("obj_big_bush", 2),
    ("obj_gras_klein", 2), ("obj_ijzeren_hek", 1), ("obj_gras_drawer", 2), ("obj_bush", 3), ("obj_mushroom", 1),
    ("obj_zand_patch", 1), ("obj_mushroom", 2), ("obj_boulder", 1), ("obj_bush", 1), ("obj_mushroom", 2),
    ("obj_stok", 1), ("obj_big_bush", 4), ("obj_bush", 5), ("obj_paaltje", 6), ("obj_boulder", 2), ("obj_bush", 4),
    ("obj_gras_drawer", 1), ("obj_big_bush", 1), ("obj_zand_patch", 2), ("obj_tree", 3), ("obj_bord", 1),
    ("obj_paaltje", 1), ("obj_zand_patch", 4), ("obj_tree", 4), ("obj_bush", 6), ("obj_mushroom", 4),
    ("obj_paaltje", 2), ("obj_bord", 1), ("obj_bush", 7), ("obj_mushroom", 2), ("obj_schaap", 2), ("obj_bush", 6),
    ("obj_bord", 1), ("obj_muur", 6), ("obj_bush", 2), ("obj_muur", 6), ("obj_navigationpole", 1),
    ("obj_zand_patch", 2), ("obj_tree", 1), ("obj_bush", 3), ("obj_paaltje", 3), ("obj_boulder", 1),
    ("obj_bush", 2), ("obj_muur", 1), ("obj_navigationpole", 1), ("obj_gras_klein", 1), ("obj_big_bush", 13),
    ("obj_gras_drawer", 1), ("obj_gras_klein", 1), ("obj_big_bush", 3), ("obj_bush", 5), ("obj_big_bush", 5),
    ("obj_zand_patch", 1), ("obj_big_bush", 1), ("obj_tree", 4), ("obj_bush", 4), ("obj_muur", 3), ("obj_bush", 3),
    ("obj_big_bush", 4), ("obj_gras_klein", 1), ("obj_tree", 1), ("obj_boulder", 1), ("obj_bush", 6),
    ("obj_zand_patch", 4), ("obj_muur", 4), ("obj_bush", 5), ("obj_navigationpole", 1), ("obj_big_bush", 3),
    ("obj_boomstronk", 1), ("obj_stok", 1), ("obj_paaltje", 1), ("obj_bush", 1), ("obj_big_bush", 1),
    ("obj_waypoint", 18), ("obj_wereld_rand", 50), ("obj_zaag", 1), ("camera_angle_point", 1),
    ("obj_autoband_in", 1), ("obj_autoband", 1), ("camera_arena_line", 2), ("obj_wereld_rand", 18),
    ("obj_paaltje", 7), ("obj_ijzeren_hek", 3), ("obj_big_bush", 4), ("obj_gras_klein", 1), ("obj_ijzeren_hek", 1),
    ("obj_big_bush", 4), ("obj_stok", 4), ("obj_paaltje", 2), ("obj_stok", 2), ("obj_balk", 1), ("obj_bush", 2),
    ("obj_zand_patch", 2), ("obj_schep", 1), ("obj_muur", 3), ("obj_paaltje", 1), ("obj_bush", 2),
    ("obj_navigationpole", 1), ("obj_muur", 1), ("obj_fundering", 1), ("obj_gat", 3), ("obj_gat_balk", 1),
    ("obj_gat_balk_kort", 1), ("obj_dwars_balk", 1), ("obj_balk_kort", 1), ("obj_golfplaat", 1), ("obj_ballon", 1),
    ("obj_tree", 1), ("obj_autoband_boom", 1), ("obj_skelter", 1), ("camera_arena", 1), ("tree_stump", 1),
    ("obj_big_bush", 11), ("obj_gras_klein", 2), ("obj_boomstronk", 1), ("obj_tree", 2), ("tree_stump", 1),
    ("obj_zand_patch", 2), ("obj_bush", 1), ("camera_intro_point", 1), ("camera_arena_line_2", 2), ("obj_bush", 2),
    ("obj_big_bush", 2), ("obj_tree", 1), ("obj_gras_klein", 1), ("obj_tree", 2), ("obj_zand_patch", 1),

]
# The second list's placements given in full: number -> (x, y, object, tag, area).
FIXED2 = {
    1: (199, -879, "man", "", "beyond"), 2: (69, -942, "buurman", "", "beyond"),
    385: (1109, 1743, "obj_zaag", "", "forest"), 386: (286, 1035, "camera_angle_point", "", "middle_thicket"),
    390: (1536, 1637, "camera_arena_line", "", "forest"), 464: (-241, 2139, "camera_arena", "", "playground"),
    486: (3057, -158, "camera_intro_point", "", "beyond"), 487: (380, 302, "camera_arena_line_2", "", "open_land"),
    488: (1116, 2, "camera_arena_line_2", "", "sheep_pen"), 497: (-113, -975, "obj_zand_patch", "", "beyond"),
}
WAYPOINTS = [(364, 325, "shed"), (114, 417, "open_land"), (-227, 585, "open_land"), (-302, 852, "open_land"),
             (-355, 1231, "open_land"), (-317, 1420, "open_land"), (-259, 1726, "playground"),
             (-65, 1909, "playground"), (197, 1885, "playground"), (489, 1794, "open_land"),
             (726, 1765, "open_land"), (897, 1642, "forest"), (997, 1412, "forest"), (923, 1179, "forest"),
             (828, 954, "open_land"), (674, 726, "open_land"), (512, 495, "open_land"), (1276, 6, "sheep_pen")]
for k, (x, y, area) in enumerate(WAYPOINTS):
    FIXED2[317 + k] = (x, y, "obj_waypoint", "", area)
# The second list's placements that are not shared with the world layout.
OWN2 = set()
for part in ("1-3 5-7 18 41 49 51-52 60 85 88 95 106 110 134-135 138 158 164 167 169 173-174 179-182 186-189 "
             "199-200 202-203 207-215 222 224-225 247-248 252 256-260 263 266-268 270-272 276-280 286-287 296 298 "
             "301-307 309 311-314 317-386 388 390-408 446-449 459 464-497").split():
    a, _, b = part.partition("-")
    OWN2.update(range(int(a), int(b or a) + 1))
# The world layout's placements 3 to 297 that the second list does not share.
OWN1 = {4, 15, 38, 54, 203, 207, 213, 216, 217, 240, 243, 245, 247}
# Placements per area in the second list and shared by both.
AREA2 = {"start_pocket": 6, "mailbox_corner": 14, "shed": 22, "sheep_pen": 25, "orchard": 34, "sheep_fold": 8,
         "middle_thicket": 29, "playground": 45, "forest": 51, "open_land": 60, "outer_edge": 68,
         "middle_edge": 0, "beyond": 135}
SHARED = {"start_pocket": 0, "mailbox_corner": 3, "shed": 17, "sheep_pen": 12, "orchard": 34, "sheep_fold": 1,
          "middle_thicket": 28, "playground": 37, "forest": 24, "open_land": 40, "outer_edge": 0,
          "middle_edge": 0, "beyond": 86}


def flow(supply, capacity, demand):
    """Whole-number flow from objects to areas: supply[o] units of each object,
    at most capacity[(o, a)] of it in area a, exactly demand[a] in area a.
    Returns {(o, a): n}; fails when no such flow exists."""
    nodes = ["s"] + ["o:" + o for o in supply] + ["a:" + a for a in demand] + ["t"]
    cap = {}
    for o, n in supply.items():
        cap[("s", "o:" + o)] = n
    for (o, a), n in capacity.items():
        if o in supply and a in demand and n > 0:
            cap[("o:" + o, "a:" + a)] = n
    for a, n in demand.items():
        cap[("a:" + a, "t")] = n
    res = dict(cap)
    for (u, v) in list(cap):
        res.setdefault((v, u), 0)
    adj = {n: [] for n in nodes}
    for (u, v) in res:
        adj[u].append(v)
    total = 0
    while True:
        prev = {"s": None}
        queue = ["s"]
        for u in queue:
            for v in adj[u]:
                if v not in prev and res[(u, v)] > 0:
                    prev[v] = u
                    queue.append(v)
        if "t" not in prev:
            break
        path, v = [], "t"
        while prev[v] is not None:
            path.append((prev[v], v))
            v = prev[v]
        push = min(res[e] for e in path)
        for (u, v) in path:
            res[(u, v)] -= push
            res[(v, u)] += push
        total += push
    assert total == sum(demand.values()) == sum(supply.values()), (total, demand, supply)
    return {(o[2:], a[2:]): cap[(o, a)] - res[(o, a)] for (o, a) in cap
            if o.startswith("o:") and a.startswith("a:") and cap[(o, a)] - res[(o, a)] > 0}


def expand(runs):
    return [obj for obj, count in runs for _ in range(count)]


def scatter(rng, area, taken, near_taken, box=None, tries=200000):
    (x0, x1, y0, y1), _ = AREAS[area]
    if box:
        x0, x1, y0, y1 = max(x0, box[0]), min(x1, box[1]), max(y0, box[2]), min(y1, box[3])
    for _ in range(tries):
        x, y = rng.randint(x0, x1), rng.randint(y0, y1)
        if (x, y) not in taken and fits(area, x, y, near_taken):
            return x, y
    raise SystemExit("no room in %s %s" % (area, box))


def main(out1, out2):
    rng = random.Random(46)
    objects2 = expand(RUNS2)
    assert len(objects2) == 497
    shared2 = [n for n in range(1, 498) if n not in OWN2]
    shared1 = [n for n in range(3, 298) if n not in OWN1]
    assert len(shared1) == len(shared2) == 282
    pair = dict(zip(shared1, shared2))  # world number -> second-list number
    for n, (x, y, obj, tag, area) in FIXED2.items():
        assert objects2[n - 1] == obj, (n, obj)
    for n1, n2 in pair.items():
        if n1 in FIXED:
            assert FIXED[n1][2] == objects2[n2 - 1], (n1, n2, FIXED[n1], objects2[n2 - 1])
    # The world's scenery per area and object (its fixed placements apart).
    budget = {(obj, area): n for area, (_, needs) in AREAS.items() for obj, n in needs.items()}
    free_shared = [n1 for n1 in shared1 if n1 not in FIXED]
    supply, demand = {}, dict(SHARED)
    for n1 in free_shared:
        supply[objects2[pair[n1] - 1]] = supply.get(objects2[pair[n1] - 1], 0) + 1
    for n1 in shared1:
        if n1 in FIXED:
            demand[FIXED[n1][4]] -= 1
    demand = {a: n for a, n in demand.items() if n}
    shared_areas = flow(supply, budget, demand)
    for key, n in shared_areas.items():
        budget[key] -= n
    # Shared placements: an area for each (the flow's counts, in list order), a position on the world's side.
    rows1, rows2 = dict(FIXED), dict(FIXED2)
    pool = {}
    for (obj, area), n in sorted(shared_areas.items()):
        pool.setdefault(obj, []).extend([area] * n)
    for obj in pool:
        rng.shuffle(pool[obj])
    taken = {(p[0], p[1]) for p in list(FIXED.values()) + list(FIXED2.values())}
    near = set(taken)
    run_index = {}

    def place(area, obj, box=None, offset=(0, 0)):
        run = RUNS.get((area, obj))
        if run:
            (sx, sy), (dx, dy), step = run
            while True:
                k = run_index.get((area, obj, offset), 0)
                run_index[(area, obj, offset)] = k + 1
                x, y = sx + offset[0] + dx * step * k, sy + offset[1] + dy * step * k
                if (x, y) not in taken and (not box or (box[0] <= x <= box[1] and box[2] <= y <= box[3])):
                    break
        else:
            x, y = scatter(rng, area, taken, near, box)
        taken.add((x, y))
        near.add((x, y))
        return x, y

    SHARED_BOX = (-944, 1977, -381, 2602)
    for n1 in shared1:
        n2 = pair[n1]
        if n1 in FIXED:
            rows2[n2] = FIXED[n1]
            continue
        obj = objects2[n2 - 1]
        area = pool[obj].pop()
        x, y = place(area, obj, SHARED_BOX)
        rows1[n1] = rows2[n2] = (x, y, obj, "", area)
    # The world's own placements: what each area still needs, in shuffled order.
    loose = []
    south = 26  # beyond the outer edge north of y -500, so that 63 placements lie there
    for (obj, area), n in sorted(budget.items()):
        for _ in range(n):
            if area == "beyond" and south > 0:
                south -= 1
                x, y = place(area, obj, (-944, 1977, -1335, -501))
            elif area == "beyond":
                x, y = place(area, obj, (-944, 1977, -500, 2602))
            else:
                x, y = place(area, obj)
            loose.append((x, y, obj, "", area))
    rng.shuffle(loose)
    for n in range(1, 615):
        if n not in rows1:
            rows1[n] = loose.pop()
    assert not loose
    # The second list's own placements: areas by a second flow, positions apart from every world placement.
    world_positions = {(r[0], r[1]) for r in rows1.values()}
    own = [n for n in sorted(OWN2) if n not in FIXED2]
    supply, demand = {}, dict(AREA2)
    for n in own:
        supply[objects2[n - 1]] = supply.get(objects2[n - 1], 0) + 1
    for a, n in SHARED.items():
        demand[a] -= n
    for r in FIXED2.values():
        demand[r[4]] -= 1
    demand = {a: n for a, n in demand.items() if n}
    allowed = {}
    for obj in supply:
        for area in demand:
            if (obj == "obj_wereld_rand") != (area == "outer_edge"):
                continue
            if area == "start_pocket" and obj != "obj_bush":
                continue
            allowed[(obj, area)] = 99
    own_areas = flow(supply, allowed, demand)
    pool = {}
    for (obj, area), n in sorted(own_areas.items()):
        pool.setdefault(obj, []).extend([area] * n)
    for obj in pool:
        rng.shuffle(pool[obj])
    edge = resample(LAND, 68)
    south = 23  # beyond the outer edge north of y -500, so that 33 placements lie there
    for n in own:
        obj = objects2[n - 1]
        area = pool[obj].pop()
        if obj == "obj_wereld_rand":
            x, y = edge.pop(0)
        elif area == "beyond":
            box = (-944, 1977, -1143, -501) if south > 0 else (-944, 1977, -500, 2602)
            south -= 1
            while True:
                x, y = place(area, obj, box)
                if (x, y) not in world_positions:
                    break
        else:
            while True:
                x, y = place(area, obj, offset=(35, 25))
                if (x, y) not in world_positions:
                    break
        rows2[n] = (x, y, obj, "", area)
    # The extremes the lists reach: shared placements at the far west, south, east and north, the world's own
    # far north and its three really big bushes in the east, and one of the second list's own at its far north.
    extend(rows1, rows2, pair)
    write(out1, rows1, 614, "world's placements", "world_create")
    write(out2, rows2, 497, "second list's placements", "script163")


def resample(ring, count):
    """count points evenly along the closed ring, starting at its first point."""
    lengths = [math.dist(ring[k], ring[(k + 1) % len(ring)]) for k in range(len(ring))]
    total, points, k, walked = sum(lengths), [], 0, 0.0
    for i in range(count):
        target = total * i / count
        while walked + lengths[k] < target:
            walked += lengths[k]
            k += 1
        t = (target - walked) / lengths[k]
        (ax, ay), (bx, by) = ring[k], ring[(k + 1) % len(ring)]
        points.append((round(ax + (bx - ax) * t) + 11, round(ay + (by - ay) * t) - 7))
    return points


def extend(rows1, rows2, pair):
    shared = [(n1, pair[n1]) for n1 in pair if rows1[n1][4] == "beyond" and rows1[n1][2] == "obj_big_bush"]
    west = min(shared, key=lambda p: rows1[p[0]][0])
    x, y, obj, tag, area = rows1[west[0]]
    rows1[west[0]] = rows2[west[1]] = (-944, y, obj, tag, area)
    south = max((p for p in shared if p != west), key=lambda p: rows1[p[0]][1])
    x, y, obj, tag, area = rows1[south[0]]
    rows1[south[0]] = rows2[south[1]] = (x, 2602, obj, tag, area)
    east = max((p for p in shared if p not in (west, south)), key=lambda p: rows1[p[0]][0])
    x, y, obj, tag, area = rows1[east[0]]
    rows1[east[0]] = rows2[east[1]] = (1977, y, obj, tag, area)
    top = min(shared, key=lambda p: rows1[p[0]][1])
    x, y, obj, tag, area = rows1[top[0]]
    rows1[top[0]] = rows2[top[1]] = (x, -381, obj, tag, area)
    own1 = [n for n, r in rows1.items() if r[4] == "beyond" and n not in pair and n not in FIXED]
    far = min(own1, key=lambda n: rows1[n][1])
    x, y, obj, tag, area = rows1[far]
    rows1[far] = (x, -1335, obj, tag, area)
    bushes = sorted((n for n in own1 if rows1[n][2] == "obj_really_big_bush"), key=lambda n: -rows1[n][0])[:3]
    for n, x in zip(bushes, (2139, 2172, 2206)):
        rows1[n] = (x,) + rows1[n][1:]
    north = min((n for n, r in rows2.items() if r[4] == "beyond" and n not in pair.values() and n not in FIXED2),
                key=lambda n: rows2[n][1])
    x, y, obj, tag, area = rows2[north]
    rows2[north] = (x, -1143, obj, tag, area)
    edges = [n for n, r in rows2.items() if r[2] == "obj_wereld_rand"]
    for pick, value in ((min(edges, key=lambda n: rows2[n][0]), (-888, None)),
                        (max(edges, key=lambda n: rows2[n][0]), (1897, None)),
                        (min(edges, key=lambda n: rows2[n][1]), (None, -550)),
                        (max(edges, key=lambda n: rows2[n][1]), (None, 2570))):
        x, y, obj, tag, area = rows2[pick]
        rows2[pick] = (value[0] if value[0] is not None else x, value[1] if value[1] is not None else y, obj, tag,
                       area)


def write(path, rows, count, what, script):
    assert sorted(rows) == list(range(1, count + 1))
    with open(path, "w") as out:
        out.write("// The %s in the order %s creates them (tools/worldlayout/author_layout.py\n"
                  "// wrote this table; docs/GAME_FACTS.md says which rows are given and which are ours).\n"
                  "// VLS_PLACEMENT(x, y, object, tag, area)\n" % (what, script))
        for n in range(1, count + 1):
            x, y, obj, tag, area = rows[n]
            out.write('VLS_PLACEMENT(%d, %d, OBJ_%s, "%s", %s)\n' % (x, y, obj, tag, area))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "game/Game_WorldLayout.inc",
         sys.argv[2] if len(sys.argv) > 2 else "game/Game_WorldLayout2.inc")
