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
the player's prompt (man.talk_type) is the wanted one.

Example, from the build folder's probe:
    g = Game(PROBE, ['o_camera.m00', 'o_camera.m01', 'o_camera.m10', 'o_camera.m11'])
    scripts = parse_routes(ROUTES)
    g.run(scripts['kOpening'] + scripts['kPassage'])
    goto(g, 500, -335)
    print(key_script(segments(g.log[1133:])))
"""
import atexit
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


def track(g, ref, start, end, near=3.0, ahead=8):
    """Follows ref[start:end]: the reference's keys where the player is within `near` of its place,
    else arrows toward its place a few steps ahead with the reference's other keys."""
    for i in range(start, end):
        r = ref[i]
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
