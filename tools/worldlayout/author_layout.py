#!/usr/bin/env python3
"""Authors the world's two placement tables once: the layout that world_create
places (game/Game_WorldLayout.inc) and the second list of script163
(game/Game_WorldLayout2.inc).

Written as given: the placements given in full (characters, tagged objects,
unique props, both world edges, the second list's waypoints and camera
points), and the decorative trees and trunk lines at the points that their
own descriptions give (the trees in their order). The two lists share 282
placements, in the same relative order: the second list's object order
decides their objects, a flow over (object, area) pairs decides their areas
within both lists' area counts.

The rest keeps the land's geometry. The outer edge pieces bound the land
(LAND: placements 488 round to 548, the passage's western side and the start
pocket, back to 549), the middle edge pieces ring the thicket. A placement of
an area stands inside the area's stated extent and inside the land (the
thicket's inside the middle ring, the others outside it), one beyond the outer
edge outside the land. Bodies keep clear of both edge lines; solid props
(trees, posts, stumps, boulders, poles, walls and fences) keep their radius
plus the item's clear of every given item's body and clear of the start
area's walk; the open land stays out of the other areas' extents; the start pocket's
trees stand where the start's camera shows their crowns clear of the
characters, and no bush or tree stands in the clearing where the player
takes control. Walls and
iron fences stand in runs whose pieces chain; the sheep fold's two walls and
the open land's one close the fold between its trunk line and the middle edge,
so that the fold's sheep is penned. Every area reaches its stated extent and
the stated counts of the bounds hold. Rerunning the script writes the same
tables.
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


# The land's outer edge line: the edge pieces round the land from placement 488 to 548, the
# passage's western side and the start pocket (551 to 556, 560 to 557, 485, 486, 550, 487), to 549.
LAND_ORDER = list(range(488, 549)) + [551, 552, 553, 554, 555, 556, 560, 559, 558, 557, 485, 486, 550, 487, 549]
LAND = [OUTER[n - 485] for n in LAND_ORDER]

# Placed where their own descriptions put them: the decorative trees in this order, the trunk lines.
DECORATIVE_TREES = [(-33, -158), (233, -210), (714, -1179), (530, -492), (1018, 688), (964, 853), (1606, 210),
                    (1643, -89), (-647, 1157), (-466, 1344), (1335, 1265), (1459, 1126), (1415, 1517), (638, 1980),
                    (831, 1987), (-583, 1738), (72, 2488), (370, 2289)]
TRUNK_LINES = {(-121, 128): "open_land", (682, -672): "start_pocket", (-50, 813): "sheep_fold",
               (1282, 1837): "forest"}

# Each area's stated extent (x0, x1, y0, y1) and what stands there.
EXTENTS = {
    "start_pocket": (287, 937, -1113, -651), "mailbox_corner": (466, 817, -450, -91), "shed": (-35, 340, -85, 356),
    "sheep_pen": (781, 1508, -295, 282), "orchard": (-855, -341, 131, 899), "sheep_fold": (-250, -50, 813, 1046),
    "middle_thicket": (-132, 737, 828, 1688), "playground": (-658, 268, 1703, 2507),
    "forest": (859, 1821, 1110, 1940), "open_land": (-587, 1275, -309, 1922),
    "beyond": (-944, 2206, -1335, 2602),
}
COMPOSITION = {
    "start_pocket": {"man": 1, "buurman": 1, "obj_intro_arena": 1, "obj_bush": 9, "obj_gras_klein": 3,
                     "obj_mushroom": 2, "obj_tree": 2, "obj_zand_patch": 2, "tree_stump": 1, "obj_boomstronk": 1},
    "mailbox_corner": {"obj_brievenbus": 1, "obj_letter": 1, "obj_brievenbus_area": 2, "obj_press_z_area": 1,
                       "obj_muur": 5, "obj_paaltje": 2, "obj_stok": 1, "obj_bush": 5, "obj_mushroom": 2,
                       "obj_gras_klein": 1, "obj_zand_patch": 1},
    "shed": {"obj_muur": 4, "obj_fundering": 1, "obj_gat": 3, "obj_gat_balk": 1, "obj_gat_balk_kort": 1,
             "obj_dwars_balk": 1, "obj_balk_kort": 1, "obj_bord": 1, "obj_bush": 3, "obj_tree": 1, "obj_mushroom": 1,
             "obj_gras_drawer": 1},
    "sheep_pen": {"obj_schaap": 1, "obj_paaltje": 7, "obj_stok": 3, "obj_stok_spawner": 2, "obj_schaar": 1,
                  "obj_golfplaat": 1, "camera_arena_line_2": 1, "obj_bord": 1, "obj_bush": 11, "tree_stump": 2,
                  "obj_tree": 1, "obj_gras_drawer": 1, "obj_zand_patch": 1},
    "orchard": {"obj_orchard_arena": 1, "obj_ijzeren_hek": 4, "obj_paaltje": 9, "obj_stok": 6, "obj_balk": 1,
                "obj_apple": 1, "obj_schep": 1, "obj_gieter": 1, "obj_boulder": 1, "obj_bord": 1, "obj_bush": 6,
                "obj_mushroom": 3, "obj_zand_patch": 2, "obj_tree": 1, "obj_gras_drawer": 1, "obj_gras_klein": 1},
    "sheep_fold": {"obj_schaap": 1, "obj_paaltje": 3, "obj_muur": 2, "obj_boomstronk": 1, "obj_stok": 2,
                   "obj_bush": 2, "obj_zand_patch": 1},
    "middle_thicket": {"camera_angle_point": 1, "obj_big_bush": 23, "obj_really_big_bush": 5, "obj_bush": 1},
    "playground": {"obj_skelter": 1, "obj_ballon": 1, "obj_autoband": 1, "obj_autoband_in": 1,
                   "obj_autoband_boom": 1, "camera_arena_playground": 1, "obj_muur": 7, "obj_paaltje": 7,
                   "obj_bord": 1, "obj_bush": 10, "obj_zand_patch": 5, "obj_tree": 4, "obj_gras_drawer": 2,
                   "tree_stump": 1, "obj_boulder": 1},
    "forest": {"obj_tree": 6, "obj_zaag": 1, "camera_arena_line": 2, "obj_einde_arena": 1, "obj_muur": 5,
               "obj_paaltje": 5, "obj_stok": 3, "obj_bush": 22, "obj_mushroom": 7, "obj_gras_klein": 3,
               "obj_gras_drawer": 2, "obj_zand_patch": 2, "tree_stump": 2, "obj_tree_fake": 1, "obj_boulder": 1,
               "obj_navigationpole": 1, "obj_boomstronk": 1, "obj_bord": 1},
    "open_land": {"obj_schaap": 1, "obj_rope": 1, "obj_golfplaat": 1, "obj_navigationpole": 1,
                  "camera_arena_line_2": 1, "obj_bush": 28, "obj_zand_patch": 7, "obj_mushroom": 6,
                  "obj_gras_drawer": 5, "obj_gras_klein": 5, "obj_paaltje": 4, "obj_tree": 3, "tree_stump": 2,
                  "obj_boulder": 2, "obj_boomstronk": 1, "obj_muur": 1},
    "outer_edge": {"obj_wereld_rand": 76}, "middle_edge": {"obj_midden_rand": 18},
    "beyond": {"obj_big_bush": 120, "obj_really_big_bush": 19, "obj_tree_fake": 17, "obj_bush": 2, "obj_tree": 1,
               "obj_ijzeren_hek": 1, "camera_intro_point": 1, "camera_einde_point": 1},
}

# Solid props and their radii (a boulder's is drawn from 50 to 100), walls and fences with theirs.
SOLID = {"obj_tree": 9, "obj_paaltje": 8, "tree_stump": 12, "obj_boulder": 100, "obj_navigationpole": 4,
         "obj_muur": 8, "obj_ijzeren_hek": 5, "obj_boomstronk": 20}
# What is no body at all: it may stand close to the edges.
SCENERY = {"obj_bush", "obj_big_bush", "obj_really_big_bush", "obj_mushroom", "obj_gras_drawer", "obj_gras_klein",
           "obj_zand_patch", "obj_tree_fake", "camera_arena_line", "camera_arena_line_2"}
# The bodies of the given items as the running world has them after its first steps: radius, and the far end
# of a capsule (seeded from the item's own position, so fixed; the world's test checks them in the running
# world). A sheep wanders: its radius is its body's and its length together.
GIVEN_BODIES = {
    281: (4, (-583, 682)), 371: (10, (-341, 484)), 385: (14, (1053, 1813), (1142, 1733)), 276: (9, (-477, 232)),
    582: (35, (276, 393)), 398: (35, (1507, -42)), 297: (20, (-420, 2252)), 483: (68,),
    482: (68,), 372: (15,), 370: (15,), 245: (16,), 244: (16,), 296: (16, (122, 2235)),
    294: (24, (-451, 2285)), 427: (16,), 426: (80,), 594: (22,), 595: (22,), 484: (10, (-142, 279)),
    290: (9,), 291: (9, (122, 64)), 292: (9, (324, -10), (70, 82)), 293: (9, (207, 222), (316, 114)),
    1: (60,), 2: (60,),
}
# The player's walk at the start: to the title's point, back past the start and out of the start area.
START_WALK = [(118, -1224), (328, -1113), (658, -864)]
# Where the characters stand once the player has walked out of the start area, and the start pocket's trees:
# seen through the start's camera (turned -63.6 degrees) their crowns stand clear of both characters there and
# of the neighbour walking along the pocket's northern side, and their trunks off that walk.
START_STAND = (532, -946)
START_TREES = [(575, -750), (800, -660)]
# What stands tall enough to hide a character: the clearing at START_STAND holds none of it.
TALL = {"obj_bush", "obj_big_bush", "obj_really_big_bush", "obj_tree"}
# Walls and fences in runs: the points of each area's pieces (the layout's, then the second list's own).
RUNS = {
    ("mailbox_corner", "obj_muur"): [(700, -375), (700, -305), (700, -235), (700, -165), (700, -95),
                                     (735, -375), (735, -305), (735, -235), (735, -165)],
    ("shed", "obj_muur"): [(15, 110), (15, 195), (15, 280), (45, 345), (-20, 150), (-20, 240)],
    ("sheep_fold", "obj_muur"): [(-110, 850), (-155, 955), (-200, 880), (-215, 990)],
    ("open_land", "obj_muur"): [(-150, 1070), (-60, 760)],
    ("playground", "obj_muur"): [(-600, 2345), (-560, 2400), (-500, 2435), (-435, 2462), (-365, 2478),
                                 (-295, 2480), (-225, 2466), (-540, 2350), (-470, 2390), (-400, 2420),
                                 (-330, 2430), (-260, 2425)],
    ("forest", "obj_muur"): [(1610, 1545), (1610, 1605), (1610, 1665), (1610, 1725), (1610, 1785),
                             (1560, 1580), (1560, 1640), (1560, 1700)],
    ("orchard", "obj_ijzeren_hek"): [(-805, 390), (-828, 540), (-822, 690), (-795, 830)],
    ("beyond", "obj_ijzeren_hek"): [(-905, 870)],
}
SHARED_BOX = (-944, 1977, -381, 2602)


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


def inside(poly, x, y):
    hit = False
    for k in range(len(poly)):
        (ax, ay), (bx, by) = poly[k], poly[k - 1]
        if (ay > y) != (by > y) and x < ax + (y - ay) * (bx - ax) / (by - ay):
            hit = not hit
    return hit


def seg_dist(p, a, b):
    (px, py), (ax, ay), (bx, by) = p, a, b
    dx, dy = bx - ax, by - ay
    length = dx * dx + dy * dy
    t = 0 if length == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def line_dist(poly, x, y):
    """The distance from the point to the closed ring's line."""
    return min(seg_dist((x, y), poly[k - 1], poly[k]) for k in range(len(poly)))


def path_dist(points, x, y):
    return min(seg_dist((x, y), points[k - 1], points[k]) for k in range(1, len(points))) if len(points) > 1 else \
        math.dist(points[0], (x, y))


def margin(obj):
    """How far a placement of the object keeps from an edge line."""
    if obj in SCENERY:
        return 15
    return 30 + SOLID.get(obj, 22)


def area_fits(area, obj, x, y, list2=False):
    """The area's own rules: its extent, its side of the edge lines, the open land apart from the other areas."""
    x0, x1, y0, y1 = EXTENTS[area]
    if not (x0 <= x <= x1 and y0 <= y <= y1):
        return False
    land, middle = inside(LAND, x, y), inside(MIDDLE, x, y)
    edge, ring = line_dist(LAND, x, y), line_dist(MIDDLE, x, y)
    if area == "beyond":
        return not land and edge >= 20
    if not land or edge < margin(obj):
        return False
    if area == "middle_thicket":
        return middle and ring >= 15
    if middle or ring < margin(obj):
        return False
    if area == "open_land" and not list2:
        return not any(a not in ("open_land", "beyond") and EXTENTS[a][0] <= x <= EXTENTS[a][1] and
                       EXTENTS[a][2] <= y <= EXTENTS[a][3] for a in EXTENTS)
    return True


def given_bodies():
    """Each given item's body as (radius, polyline of its points)."""
    bodies = []
    for n, (r, *points) in GIVEN_BODIES.items():
        bodies.append((r, [FIXED[n][:2]] + list(points)))
    return bodies


BODIES = None
GIVEN_SOLIDS = None


def solid_clear(obj, x, y, solids):
    """A solid prop keeps its radius plus the item's clear of every given item's body and of the start walk, and
    its radius plus the other's clear of the other solid props (points or wall segments)."""
    r = SOLID[obj]
    for br, points in BODIES:
        if path_dist(points, x, y) < r + br + 10:
            return False
    if path_dist(START_WALK, x, y) < r + 50:
        return False
    for sr, points in solids:
        if path_dist(points, x, y) < r + sr + 20:
            return False
    return True


class Layout:
    def __init__(self, rng):
        self.rng = rng
        self.rows = {}        # number -> (x, y, obj, tag, area)
        self.positions = set()
        self.solids = list(GIVEN_SOLIDS)
        self.near = []        # every position placed, for spacing

    def free(self, x, y, spacing=14):
        return (x, y) not in self.positions and all(abs(x - a) >= spacing or abs(y - b) >= spacing
                                                    for a, b in self.near)

    def fits(self, area, obj, x, y, box=None, list2=False):
        if box and not (box[0] <= x <= box[1] and box[2] <= y <= box[3]):
            return False
        if obj in TALL and not list2 and math.dist((x, y), START_STAND) < 130:
            return False
        if not area_fits(area, obj, x, y, list2) or not self.free(x, y):
            return False
        return obj not in SOLID or list2 or solid_clear(obj, x, y, self.solids)

    def take(self, obj, x, y, list2=False):
        self.positions.add((x, y))
        self.near.append((x, y))
        if obj in SOLID and not list2:
            self.solids.append((SOLID[obj], [(x, y)]))

    def scatter(self, area, obj, box=None, list2=False, tries=400000):
        x0, x1, y0, y1 = EXTENTS[area]
        if box:
            x0, x1, y0, y1 = max(x0, box[0]), min(x1, box[1]), max(y0, box[2]), min(y1, box[3])
        for _ in range(tries):
            x, y = self.rng.randint(x0, x1), self.rng.randint(y0, y1)
            if self.fits(area, obj, x, y, box, list2):
                self.take(obj, x, y, list2)
                return x, y
        raise SystemExit("no room for %s in %s %s" % (obj, area, box))

    def on_line(self, area, obj, axis, value, box=None, list2=False):
        """A point of the area whose x (axis 0) or y (axis 1) is value."""
        x0, x1, y0, y1 = EXTENTS[area]
        if box:
            x0, x1, y0, y1 = max(x0, box[0]), min(x1, box[1]), max(y0, box[2]), min(y1, box[3])
        span = list(range(y0, y1 + 1) if axis == 0 else range(x0, x1 + 1))
        self.rng.shuffle(span)
        for other in span:
            x, y = (value, other) if axis == 0 else (other, value)
            if self.fits(area, obj, x, y, box, list2):
                self.take(obj, x, y, list2)
                return x, y
        return None


def wall_segments(points, reach):
    """The segments a run of pieces chains into: each piece to its nearest other within reach."""
    return [(a, min((b for b in points if b != a), key=lambda b: math.dist(a, b)))
            for a in points if any(b != a and math.dist(a, b) < reach for b in points)]


def main(out1, out2):
    global BODIES, GIVEN_SOLIDS
    rng = random.Random(46)
    BODIES = given_bodies()
    GIVEN_SOLIDS = [(SOLID[r[2]], [r[:2]]) for r in FIXED.values() if r[2] in SOLID]
    for (x, y), area in TRUNK_LINES.items():
        GIVEN_SOLIDS.append((SOLID["obj_boomstronk"], [(x, y), trunk_end(x, y)]))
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
    for r in FIXED.values():
        assert r[4] in ("outer_edge", "middle_edge") or area_fits(r[4], "camera_arena_line", r[0], r[1]) or \
            r[4] == "open_land", r
    # What each area still needs besides its given rows.
    budget = {(obj, area): n for area, objs in COMPOSITION.items() for obj, n in objs.items()}
    for r in FIXED.values():
        budget[(r[2], r[4])] -= 1
    assert all(n >= 0 for n in budget.values()), budget
    budget = {k: n for k, n in budget.items() if n}
    # Shared placements: their areas by a flow within the areas' needs and the shared counts.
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
    pool = {}
    for (obj, area), n in sorted(shared_areas.items()):
        pool.setdefault(obj, []).extend([area] * n)
    for obj in pool:
        rng.shuffle(pool[obj])
    # Every world row's object and area: given, shared (by the flow), or the world's own (what is left).
    plan1 = {n: (r[2], r[4], r[3]) for n, r in FIXED.items()}
    for n1 in free_shared:
        obj = objects2[pair[n1] - 1]
        plan1[n1] = (obj, pool[obj].pop(), "")
    own = [(obj, area) for (obj, area), n in sorted(budget.items()) for _ in range(n)]
    rng.shuffle(own)
    for n in range(1, 615):
        if n not in plan1:
            obj, area = own.pop()
            plan1[n] = (obj, area, "")
    assert not own
    # The decorative trees take their rows in their given order.
    fake_rows = sorted(n for n, p in plan1.items() if p[0] == "obj_tree_fake")
    fake_areas = [("forest" if inside(LAND, *p) else "beyond") for p in DECORATIVE_TREES]
    for n, area in zip(fake_rows, fake_areas):
        plan1[n] = ("obj_tree_fake", area, "")
    # The second list's own rows: areas by a second flow.
    own2 = [n for n in sorted(OWN2) if n not in FIXED2]
    supply, demand = {}, dict(AREA2)
    for n in own2:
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
    pool2 = {}
    for (obj, area), n in sorted(own_areas.items()):
        pool2.setdefault(obj, []).extend([area] * n)
    for obj in pool2:
        rng.shuffle(pool2[obj])
    plan2 = {n: (objects2[n - 1], pool2[objects2[n - 1]].pop()) for n in own2}

    lay = Layout(rng)
    rows1, rows2 = {}, dict(FIXED2)
    for n, r in FIXED.items():
        rows1[n] = r
        lay.take("camera_arena_line", r[0], r[1])
        if n in pair:
            rows2[pair[n]] = r
    for r in FIXED2.values():
        lay.positions.add((r[0], r[1]))
    todo = {n: p for n, p in plan1.items() if n not in FIXED}
    shared_of = {n1: pair[n1] for n1 in free_shared}

    def put(n, x, y):
        obj, area, tag = todo.pop(n)
        rows1[n] = (x, y, obj, tag, area)
        if n in shared_of:
            rows2[shared_of[n]] = rows1[n]

    def box_of(n):
        return SHARED_BOX if n in shared_of else None

    # Position-given rows: the decorative trees and the trunk lines.
    for n, p in zip(fake_rows, DECORATIVE_TREES):
        lay.take("obj_tree_fake", *p)
        put(n, *p)
    trunks = dict(TRUNK_LINES)
    for n in sorted(todo):
        obj, area, _ = todo[n]
        if obj == "obj_boomstronk":
            p = next(p for p, a in trunks.items() if a == area)
            del trunks[p]
            lay.take("camera_arena_line", *p)
            put(n, *p)
    # Walls and fences: each area's run, its pieces in list order.
    used = {}
    for n in sorted(todo):
        obj, area, _ = todo[n]
        if (area, obj) in RUNS:
            k = used.get((area, obj), 0)
            used[(area, obj)] = k + 1
            x, y = RUNS[(area, obj)][k]
            assert area_fits(area, obj, x, y) and lay.free(x, y), (area, obj, x, y, n)
            assert solid_clear(obj, x, y, [s for s in lay.solids if s[1] != [(x, y)]]), (area, obj, x, y)
            lay.take(obj, x, y)
            put(n, x, y)
    for (area, obj), points in RUNS.items():
        k = used.get((area, obj), 0)
        placed = points[:k]
        reach = 120 if obj == "obj_muur" else 200
        for a, b in wall_segments(placed, reach):
            for t in range(11):
                p = (a[0] + (b[0] - a[0]) * t / 10, a[1] + (b[1] - a[1]) * t / 10)
                for br, body in BODIES:
                    assert path_dist(body, *p) >= SOLID[obj] + br + 10, (area, obj, a, b)
            lay.solids.append((SOLID[obj], [a, b]))
    # The big solid props next, so that they find room: boulders, then trees, stumps, posts and poles.
    start_trees = list(START_TREES)
    for kind in ("obj_boulder", "obj_tree", "tree_stump", "obj_navigationpole", "obj_paaltje"):
        for n in sorted(todo):
            obj, area, _ = todo[n]
            if obj == kind and area == "start_pocket" and obj == "obj_tree":
                x, y = start_trees.pop(0)
                assert lay.fits(area, obj, x, y), (x, y)
                lay.take(obj, x, y)
                put(n, x, y)
            elif obj == kind:
                put(n, *lay.scatter(area, obj, box_of(n)))
    # Each area reaches its stated extent: a row of the area on each side of its extent that no row reaches yet.
    for area, (x0, x1, y0, y1) in EXTENTS.items():
        for axis, value in ((0, x0), (0, x1), (1, y0), (1, y1)):
            if any(r[4] == area and r[axis] == value for r in rows1.values()):
                continue
            if area == "beyond":
                continue  # the bounds below
            choices = sorted((n for n in todo if todo[n][1] == area), key=lambda n: (todo[n][0] not in SCENERY, n))
            for n in choices:
                p = lay.on_line(area, todo[n][0], axis, value, box_of(n))
                if p:
                    put(n, *p)
                    break
            else:
                raise SystemExit("%s cannot reach %s" % (area, (axis, value)))
    # The bounds: beyond the outer edge the stated extremes, three really big bushes east of x 1977, and 63 rows
    # of the layout north of y -500 (its own: the shared rows lie within the shared box).
    beyond = [n for n in sorted(todo) if todo[n][1] == "beyond"]
    shared_beyond = [n for n in beyond if n in shared_of and todo[n][0] == "obj_big_bush"]
    own_beyond = [n for n in beyond if n not in shared_of]
    for axis, value, n in ((0, -944, shared_beyond[0]), (1, 2602, shared_beyond[1]), (0, 1977, shared_beyond[2]),
                           (1, -381, shared_beyond[3])):
        p = lay.on_line("beyond", todo[n][0], axis, value, SHARED_BOX)
        assert p, (axis, value)
        put(n, *p)
    east = [n for n in own_beyond if todo[n][0] == "obj_really_big_bush"][:3]
    for n, x in zip(east, (2139, 2172, 2206)):
        put(n, *lay.on_line("beyond", todo[n][0], 0, x))
    far = next(n for n in own_beyond if n in todo)
    put(far, *lay.on_line("beyond", todo[far][0], 1, -1335))
    north = 63 - sum(1 for r in rows1.values() if r[1] < -500) - sum(1 for n in todo if todo[n][1] == "start_pocket")
    for n in [n for n in own_beyond if n in todo][:north]:
        put(n, *lay.scatter("beyond", todo[n][0], (-944, 1977, -1335, -501)))
    for n in sorted(todo):
        if todo[n][1] == "beyond":
            box = SHARED_BOX if n in shared_of else (-944, 1977, -500, 2602)
            put(n, *lay.scatter("beyond", todo[n][0], box))
    # The rest of each area.
    for n in sorted(todo):
        put(n, *lay.scatter(todo[n][1], todo[n][0], box_of(n)))
    balance(lay, rows1, rows2, shared_of)
    # The second list's own rows, apart from every layout position.
    world_positions = {(r[0], r[1]) for r in rows1.values()}
    edge = edge2(resample(OUTER[3:65], 68))
    north2 = 33 - sum(1 for r in FIXED2.values() if r[1] < -500) - sum(1 for p in edge if p[1] < -500) - \
        sum(1 for n in plan2 if plan2[n][1] == "start_pocket")
    runs_left = {key: list(points[used.get(key, 0):]) for key, points in RUNS.items()}
    for n in sorted(plan2):
        obj, area = plan2[n]
        if obj == "obj_wereld_rand":
            x, y = edge.pop(0)
        elif area == "beyond":
            box = (-944, 1977, -1142, -501) if north2 > 0 else (-944, 1977, -500, 2602)
            north2 -= 1
            x, y = lay.scatter(area, obj, box, list2=True)
        elif runs_left.get((area, obj)):
            x, y = runs_left[(area, obj)].pop(0)
            assert area_fits(area, obj, x, y, True) and lay.free(x, y), (area, obj, x, y)
            lay.take(obj, x, y, True)
        else:
            x, y = lay.scatter(area, obj, list2=True)
        assert (x, y) not in world_positions
        rows2[n] = (x, y, obj, "", area)
    extend2(rows2, pair, lay)
    write(out1, rows1, 614, "world's placements", "world_create")
    write(out2, rows2, 497, "second list's placements", "script163")


def classes(rows):
    """Rows outside the room's 0-1500 square and rows with a negative coordinate."""
    outside = sum(1 for r in rows.values() if not (0 <= r[0] <= 1500 and 0 <= r[1] <= 1500))
    negative = sum(1 for r in rows.values() if r[0] < 0 or r[1] < 0)
    return outside, negative


def balance(lay, rows1, rows2, shared_of):
    """Moves scattered rows until 480 lie outside the room's square and 330 have a negative coordinate."""
    fixed = set(FIXED) | {n for n, r in rows1.items() if r[2] in ("obj_tree_fake", "obj_boomstronk", "obj_muur",
                                                                   "obj_ijzeren_hek")}
    extremes = {n for n, r in rows1.items() for a, (x0, x1, y0, y1) in EXTENTS.items()
                if r[4] == a and (r[0] in (x0, x1) or r[1] in (y0, y1))}
    movable = [n for n in sorted(rows1) if n not in fixed and n not in extremes and rows1[n][1] >= -500 and
               rows1[n][0] <= 1977]
    regions = {"in": (0, 1500, 0, 1500), "neg_x": (-944, -1, -500, 2602), "neg_y": (0, 1977, -500, -1),
               "far": (0, 1977, 1501, 2602), "east": (1501, 1977, 0, 1500)}

    def kind(r):
        if r[0] < 0 or r[1] < 0:
            return "neg"
        return "in" if r[0] <= 1500 and r[1] <= 1500 else "pos"

    for _ in range(2000):
        outside, negative = classes(rows1)
        want = {"neg": 330, "pos": 480 - 330, "in": 614 - 480}
        have = {"neg": negative, "pos": outside - negative, "in": 614 - outside}
        if have == want:
            return
        src = next(k for k in have if have[k] > want[k])
        dst = next(k for k in have if have[k] < want[k])
        boxes = {"neg": ("neg_x", "neg_y"), "pos": ("far", "east"), "in": ("in",)}[dst]
        lay.rng.shuffle(movable)
        for n in movable:
            x, y, obj, tag, area = rows1[n]
            if kind(rows1[n]) != src or obj in SOLID:
                continue
            moved = None
            for b in boxes:
                box = regions[b]
                if n in shared_of:
                    box = (max(box[0], SHARED_BOX[0]), min(box[1], SHARED_BOX[1]), max(box[2], SHARED_BOX[2]),
                           min(box[3], SHARED_BOX[3]))
                ax0, ax1, ay0, ay1 = EXTENTS[area]
                if box[0] > ax1 or box[1] < ax0 or box[2] > ay1 or box[3] < ay0:
                    continue
                try:
                    moved = lay.scatter(area, obj, box, tries=3000)
                    break
                except SystemExit:
                    continue
            if moved:
                lay.positions.discard((x, y))
                rows1[n] = (moved[0], moved[1], obj, tag, area)
                if n in shared_of:
                    rows2[shared_of[n]] = rows1[n]
                break
        else:
            raise SystemExit("cannot balance %s -> %s" % (src, dst))
    raise SystemExit("the bounds' counts do not settle")


def trunk_end(x, y):
    """The far end of a trunk line placed at (x, y): its Create draws its direction and then its length from the
    generator seeded with x + 5000 y (the engine's generator, below)."""
    g = Generator(x + y * 5000)
    angle = g.real(360)
    length = 190 + g.real(20)
    return (x + length * math.cos(math.radians(angle)), y - length * math.sin(math.radians(angle)))


class Generator:
    """The engine's random generator: WELL512 seeded through a linear congruential sequence."""

    def __init__(self, seed):
        seed = int(seed) & 0xFFFFFFFF
        value = seed - (1 << 32) if seed >= 1 << 31 else seed
        self.state = []
        for _ in range(16):
            product = (value * 214013 + 2531011) & 0xFFFFFFFF
            product = product - (1 << 32) if product >= 1 << 31 else product
            value = (product >> 16) & 0x7FFFFFFF
            self.state.append(value)
        self.index = 0

    def next(self):
        s, i, m = self.state, self.index, 0xFFFFFFFF
        a, c = s[i], s[(i + 13) & 15]
        b = (a ^ c ^ (a << 16) ^ (c << 15)) & m
        c = s[(i + 9) & 15]
        c ^= c >> 11
        a = s[i] = (b ^ c) & m
        d = (a ^ ((a << 5) & 0xDA442D24)) & m
        i = self.index = (i + 15) & 15
        a = s[i]
        s[i] = (a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28)) & m
        return s[i]

    def real(self, x):
        return self.next() / 4294967296.0 * x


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


def edge2(points):
    """The second list's outer edge: its extreme pieces moved to x -888 and 1897, y -550 and 2570."""
    points = list(points)
    for pick, value in ((min(range(len(points)), key=lambda k: points[k][0]), (-888, None)),
                        (max(range(len(points)), key=lambda k: points[k][0]), (1897, None)),
                        (min(range(len(points)), key=lambda k: points[k][1]), (None, -550)),
                        (max(range(len(points)), key=lambda k: points[k][1]), (None, 2570))):
        x, y = points[pick]
        points[pick] = (value[0] if value[0] is not None else x, value[1] if value[1] is not None else y)
    return points


def extend2(rows2, pair, lay):
    """The second list's own row at its far north."""
    shared = set(pair.values())
    north = min((n for n, r in rows2.items() if r[4] == "beyond" and n not in shared and n not in FIXED2),
                key=lambda n: rows2[n][1])
    x, y, obj, tag, area = rows2[north]
    rows2[north] = (x, -1143, obj, tag, area)
    assert area_fits("beyond", obj, x, -1143) and (x, -1143) not in lay.positions


def write(path, rows, count, what, script):
    assert sorted(rows) == list(range(1, count + 1))
    assert len({(r[0], r[1]) for r in rows.values()}) == count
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
