#!/usr/bin/env python3
"""Steering the real game to author recorded playthroughs.

The probe (tests/game_process/probe/VelmoraProbe.cpp) started with VELMORA_PROBE_STEER=1 prints
"steer <step> man x .. y .. z .. item .. | <watch> | ..." before each step and reads the keys held
in that step from its standard input. `Game` drives it from Python, step by step, and keeps every
step's keys; `segments` and `key_script` turn them into the KeySegment lines of
tests/game_process/PlaythroughRoutes.h, which the tests play back through the key recorder.

Above it, a small autopilot: `goto` and `path` walk the player to world points (the arrows are
turned by the camera's matrix, o_camera.m00 .. m11, which must be among the watches), `track`
follows a reference run of another route (one dict per step: x, y, item, keys, as `reference`
records it), copying its keys where the player is on its path and steering back onto it
elsewhere, `grab` takes an item lying at a point, `seek_prompt` moves a held item about until
the player's prompt (man.talk_type) is the wanted one. `Paths` joins the places of reference runs
into a graph so that `walk` can cross the garden along ways known to be walkable; `goto_neighbour`
walks player two; `chase` follows a moving target; `grab_any` tries an item from several sides.

Example, from the build folder's probe:
    g = Game(PROBE, ['o_camera.m00', 'o_camera.m01', 'o_camera.m10', 'o_camera.m11'])
    scripts = parse_routes(ROUTES)
    g.run(scripts['kOpening'] + scripts['kPassage'])
    goto(g, 500, -335)
    print(key_script(segments(g.log[1133:])))
"""
import atexit
import heapq
import math
import os
import re
import subprocess
import tempfile

LEFT, UP, RIGHT, DOWN, GRAB, USE = 37, 38, 39, 40, 88, 90
ARROWS = (LEFT, UP, RIGHT, DOWN)
NAMES = {LEFT: 'kLeft', UP: 'kUp', RIGHT: 'kRight', DOWN: 'kDown'}
# The eight arrow combinations and the steering (right, down) each gives.
COMBOS = [((1, 0), [RIGHT]), ((-1, 0), [LEFT]), ((0, 1), [DOWN]), ((0, -1), [UP]), ((1, 1), [RIGHT, DOWN]),
          ((1, -1), [UP, RIGHT]), ((-1, 1), [LEFT, DOWN]), ((-1, -1), [LEFT, UP])]
CAMERA = ['o_camera.m00', 'o_camera.m01', 'o_camera.m10', 'o_camera.m11']


def parse_routes(path):
    """The key scripts of a PlaythroughRoutes.h: name -> [(keys, steps)]."""
    text = open(path).read()
    scripts = {}
    for m in re.finditer(r'const KeySegment (\w+)\[\] = \{(.*?)\n\};', text, re.S):
        body = re.sub(r'//[^\n]*', '', m.group(2))
        segs = []
        for s in re.finditer(r'\{\{([^}]*)\},\s*(\d+)\}', body):
            keys = []
            for k in (k.strip() for k in s.group(1).split(',')):
                if not k:
                    continue
                named = {v: c for c, v in NAMES.items()}
                keys.append(named[k] if k in named else ord(k[1]) if k.startswith("'") else int(k))
            segs.append((keys, int(s.group(2))))
        scripts[m.group(1)] = segs
    return scripts


def place(text):
    """(x, y) of a place report, or None."""
    m = re.search(r'x (\S+) y (\S+) z (\S+)', text or '')
    return (float(m[1]), float(m[2])) if m else None


class Game:
    """The probe steered step by step, seeded, headless, in a save area of its own."""

    def __init__(self, probe, watches=(), seed=7):
        self.data = tempfile.mkdtemp(prefix='steer_')
        os.makedirs(os.path.join(self.data, "Tarvo & Mirlen's Open Field"), exist_ok=True)
        self.watches = list(watches)
        env = dict(os.environ, XDG_DATA_HOME=self.data, VELMORA_PROBE_STEER='1', VELMORA_PROBE_SEED=str(seed),
                   VELMORA_PROBE_WATCH=','.join(self.watches))
        self.p = subprocess.Popen([probe, '-headless', '-debugoutput', os.path.join(self.data, 'log.txt')],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env, text=True, bufsize=1)
        atexit.register(self.close)
        self.log = []  # the keys of every step run
        self.state = {}
        self._read()

    def _read(self):
        while True:
            line = self.p.stdout.readline()
            if not line:
                raise RuntimeError('the probe ended')
            if line.startswith('steer '):
                break
        parts = line.rstrip('\n').split(' | ')
        head = parts[0].split(' ', 2)
        state = {'step': int(head[1]), 'man': head[2]}
        m = re.search(r'x (\S+) y (\S+) z (\S+) item (.*)', head[2])
        if m:
            state.update(x=float(m[1]), y=float(m[2]), z=float(m[3]), item=m[4])
        for w, t in zip(self.watches, parts[1:]):
            state[w] = t.split(' = ', 1)[1] if ' = ' in t else t
        self.state = state

    def step(self, keys=()):
        self.p.stdin.write(' '.join(str(k) for k in keys) + '\n')
        self.p.stdin.flush()
        self.log.append(list(keys))
        self._read()

    def run(self, segs):
        for keys, n in segs:
            for _ in range(n):
                self.step(keys)

    def idle(self, n, keys=()):
        for _ in range(n):
            self.step(list(keys))

    def number(self, watch):
        try:
            return float(self.state[watch])
        except (KeyError, ValueError):
            return math.nan

    def close(self):
        if self.p.poll() is None:
            self.p.kill()
            self.p.wait()


def reference(probe, segs, watches=()):
    """A run of key scripts as the per-step records that `track` follows."""
    g = Game(probe, list(watches))
    steps = []
    for keys, n in segs:
        for _ in range(n):
            s = g.state
            steps.append({'x': s['x'], 'y': s['y'], 'item': s['item'], 'keys': keys,
                          **{w: s.get(w) for w in watches}})
            g.step(keys)
    g.close()
    return steps


def arrows_toward(g, tx, ty, at=None):
    """The arrows whose world direction (through the camera's matrix) points nearest to the point."""
    x, y = at if at else (g.state['x'], g.state['y'])
    m = [g.number(w) for w in CAMERA]
    dx, dy = tx - x, ty - y
    d = math.hypot(dx, dy)
    if d < 1e-9:
        return []
    best = max(COMBOS, key=lambda c: ((c[0][0] * m[0] + c[0][1] * m[1]) * dx + (c[0][0] * m[2] + c[0][1] * m[3]) * dy) /
               math.hypot(c[0][0] * m[0] + c[0][1] * m[1], c[0][0] * m[2] + c[0][1] * m[3]))
    return list(best[1])


def goto(g, tx, ty, extra=(), tol=4, maxsteps=3000):
    """Walks (holding the extra keys) until within tol of the point; RuntimeError when stuck."""
    trail = []
    while math.hypot(tx - g.state['x'], ty - g.state['y']) > tol:
        g.step(arrows_toward(g, tx, ty) + list(extra))
        trail.append((g.state['x'], g.state['y']))
        if len(trail) > maxsteps:
            raise RuntimeError('no arrival at %s from %s' % ((tx, ty), g.state['man']))
        if len(trail) > 60 and math.dist(trail[-1], trail[-60]) < 3:
            raise RuntimeError('stuck at %s going to %s' % (g.state['man'], (tx, ty)))


def path(g, points, extra=(), tol=12):
    for i, (x, y) in enumerate(points):
        goto(g, x, y, extra, tol if i < len(points) - 1 else 4)


def walk_into(g, tx, ty, steps=120, extra=()):
    """Walks toward the point until the player stops moving (against a trunk, a sheep)."""
    trail = []
    for _ in range(steps):
        g.step(arrows_toward(g, tx, ty) + list(extra))
        trail.append((g.state['x'], g.state['y']))
        if len(trail) > 10 and math.dist(trail[-1], trail[-10]) < 1.5:
            break


def grab(g, ix, iy, name, approach=28, away_from=None):
    """Takes the item lying at the point: from approach units on the player's side (or on the side
    away from another point), a few steps toward it, X held. True when the item held is named so."""
    fx, fy = away_from if away_from else (g.state['x'], g.state['y'])
    d = math.hypot(fx - ix, fy - iy) or 1
    sign = -1 if away_from else 1
    try:
        goto(g, ix + sign * (fx - ix) / d * approach, iy + sign * (fy - iy) / d * approach, tol=3)
    except RuntimeError:
        pass
    for _ in range(4):
        g.step(arrows_toward(g, ix, iy))
    g.idle(3)
    g.idle(12, [GRAB])
    return name in g.state.get('item', '')


def track(g, ref, start, end, near=3.0, ahead=8, prompts=()):
    """Follows ref[start:end]: the reference's keys where the player is within `near` of its place,
    else arrows toward its place a few steps ahead with the reference's other keys. Where the
    reference lets go of what it holds while its prompt (man.talk_type, among the reference's
    watches) is one of `prompts` and the player's is not, the player first seeks it (seek_prompt),
    so that a joint or a rope point is made where the reference made it."""
    for i in range(start, end):
        r = ref[i]
        if prompts and i > 0 and GRAB in ref[i - 1]['keys'] and GRAB not in r['keys'] and ref[i - 1]['item'] != 'noone':
            want = r.get('man.talk_type') if r.get('man.talk_type') != '""' else ref[i - 1].get('man.talk_type')
            if want in prompts and g.state.get('man.talk_type') != want and g.state.get('item') != 'noone':
                seek_prompt(g, want)
        if math.hypot(r['x'] - g.state['x'], r['y'] - g.state['y']) <= near:
            g.step(r['keys'])
        else:
            a = ref[min(i + ahead, end - 1)]
            g.step(arrows_toward(g, a['x'], a['y']) + [k for k in r['keys'] if k not in ARROWS])


def seek_prompt(g, want, hold=(GRAB,)):
    """Holding the item, waits, then pushes a few steps each way and back, until man.talk_type is
    `want` (as '"connect"'); True when found."""
    for _ in range(20):
        if g.state.get('man.talk_type') == want:
            return True
        g.step(list(hold))
    ox, oy = g.state['x'], g.state['y']
    for n in (2, 4, 7, 10):
        for _, arrows in COMBOS:
            for k in range(n + 12):
                g.step((arrows if k < n else []) + list(hold))
                if g.state.get('man.talk_type') == want:
                    return True
            try:
                goto(g, ox, oy, extra=hold, tol=1.5, maxsteps=100)
            except RuntimeError:
                pass
    return g.state.get('man.talk_type') == want


class Paths:
    """The places the player walked in reference runs (lists of (x, y), one a step), as a graph: each
    place joined to the next of its run and to places of any run less than 15 apart. `plan` gives a
    way between two points along places known to be walkable, wherever walls and fences are."""

    def __init__(self, runs, every=6):
        self.edges = {}
        for run in runs:
            prev = None
            for x, y in run[::every]:
                p = (round(x, 1), round(y, 1))
                self.edges.setdefault(p, set())
                if prev is not None and math.dist(prev, p) < 40:
                    self.edges[prev].add(p)
                    self.edges[p].add(prev)
                prev = p
        cells = {}
        for p in self.edges:
            cells.setdefault((int(p[0] // 20), int(p[1] // 20)), []).append(p)
        for (cx, cy), ps in cells.items():
            for q in (q for dx in (-1, 0, 1) for dy in (-1, 0, 1) for q in cells.get((cx + dx, cy + dy), [])):
                for p in ps:
                    if p != q and math.dist(p, q) < 15:
                        self.edges[p].add(q)

    def plan(self, start, goal, spacing=30):
        """Known places from near start to near goal, about `spacing` apart (shortest way, Dijkstra)."""
        nodes = list(self.edges)
        s = min(nodes, key=lambda p: math.dist(p, start))
        t = min(nodes, key=lambda p: math.dist(p, goal))
        dist, prev, queue = {s: 0}, {}, [(0, s)]
        while queue:
            d, u = heapq.heappop(queue)
            if u == t:
                break
            if d > dist[u]:
                continue
            for v in self.edges[u]:
                if d + math.dist(u, v) < dist.get(v, math.inf):
                    dist[v], prev[v] = d + math.dist(u, v), u
                    heapq.heappush(queue, (dist[v], v))
        if t not in dist:
            raise RuntimeError('no known way from %s to %s' % (start, goal))
        way = [t]
        while way[-1] != s:
            way.append(prev[way[-1]])
        way.reverse()
        out = [way[0]]
        for p in way[1:]:
            if math.dist(out[-1], p) >= spacing:
                out.append(p)
        return out + [way[-1]]


def walk(g, paths, tx, ty, extra=()):
    """Walks (holding the extra keys) along a known way to the point."""
    path(g, paths.plan((g.state['x'], g.state['y']), (tx, ty)) + [(tx, ty)], extra, tol=14)


def goto_neighbour(g, tx, ty, tol=6, maxsteps=4000):
    """Walks the neighbour (player two: W, A, S, D turned by the camera as the arrows) to the point;
    'buurman' must be among the watches."""
    p2 = {LEFT: ord('A'), UP: ord('W'), RIGHT: ord('D'), DOWN: ord('S')}
    trail = []
    while math.dist(place(g.state['buurman']), (tx, ty)) > tol:
        g.step([p2[k] for k in arrows_toward(g, tx, ty, at=place(g.state['buurman']))])
        trail.append(place(g.state['buurman']))
        if len(trail) > maxsteps or (len(trail) > 60 and math.dist(trail[-1], trail[-60]) < 3):
            raise RuntimeError('the neighbour stuck at %s going to %s' % (trail[-1], (tx, ty)))


def chase(g, where, extra=(), within=30, maxsteps=1500):
    """Walks toward a moving point (`where()` read each step, a sheep for one) until within reach."""
    for _ in range(maxsteps):
        tx, ty = where()
        if math.hypot(tx - g.state['x'], ty - g.state['y']) <= within:
            return True
        g.step(arrows_toward(g, tx, ty) + list(extra))
    return False


def grab_any(g, where, name, paths=None, tries=6):
    """Takes the item at `where()` (read again each try), from another side each try, first walking
    near it along a known way when paths are given and it is far; True once an item of that name is
    held. Something else taken by mistake is let go and stepped away from."""
    for k in range(tries):
        p = where()
        if p is None:
            return False
        if paths and math.hypot(p[0] - g.state['x'], p[1] - g.state['y']) > 120:
            try:
                walk(g, paths, *p)
            except RuntimeError:
                pass
        side = math.radians(60 * k)
        away = (p[0] + 40 * math.cos(side), p[1] + 40 * math.sin(side)) if k else None
        try:
            if grab(g, p[0], p[1], name, away_from=away):
                return True
        except RuntimeError:
            pass
        if g.state['item'] != 'noone':
            g.idle(10)
            g.idle(15, arrows_toward(g, p[0] + 60, p[1] + 60))
    return False


def segments(log):
    """Steps' keys as [keys, steps] runs."""
    out = []
    for keys in log:
        if out and out[-1][0] == keys:
            out[-1][1] += 1
        else:
            out.append([keys, 1])
    return out


def key_script(segs, width=118):
    """KeySegment initialisers, wrapped and indented as in PlaythroughRoutes.h."""
    items = ['{{%s}, %d}' % (', '.join(NAMES.get(k, "'%s'" % chr(k)) for k in keys), n) for keys, n in segs]
    lines, line = [], '   '
    for item in items:
        if len(line) + len(item) + 2 > width:
            lines.append(line.rstrip())
            line = '   '
        line += ' ' + item + ','
    lines.append(line.rstrip())
    return '\n'.join(lines)
