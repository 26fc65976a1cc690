#!/usr/bin/env python3
"""One game description, both paths: compiles a small script game into

  * the bytecode of its scripts and events, as assembler text for the tests'
    assembler (tools/vlpack/Assembler.h), and
  * native C++ functions over the engine's compiled-code services (the
    runtime of tests/fixtures/TwinRuntime.h), registered by the names of the
    link table,

in one generated C++ source with two entry points: TwinGame_Description
(bytecode) builds the game description (with the assembled code when
bytecode is set) and TwinGame_AddNative registers the native functions.

    twin.py <description.twin> <generated.cpp>

The language (one statement a line is not required; ';' ends statements):

  game "Name";                       the game's name
  instance a, b;  global g, h;       own variables (slots in order)
  object name;                       objects, in index order
  room name { object x y; ... }      the first room and its instances, in order
  script name(params) { ... }        scripts, in index order
  event object create|step|destroy|user0..user15 { ... }

  statements: var name = expr;  place = expr;  if (c) {...} else {...}
              while (c) {...}  with (expr) {...}  return expr;  return;  expr;
  places:     name (a local, a parameter, an instance or a global variable),
              self.v, other.v, global.v, object.v, (expr).v, each with [expr]
  expressions: numbers, "texts", places, calls f(...) of built-ins and
              scripts, object names, - ! * / % + - < <= == != >= > && ||
"""
import re
import sys

EVENTS = {"create": (0, 0), "destroy": (1, 0), "step": (3, 0)}
for n in range(16):
    EVENTS["user%d" % n] = (7, 10 + n)
EVENT_NAMES = {0: "Create", 1: "Destroy", 3: "Step", 7: "Other"}
# Names that stand for numbers: the special targets and the objects' indices.
CONSTANTS = {"noone": -4, "all": -3}


class Error(Exception):
    pass


# --- tokens -------------------------------------------------------------------------

TOKEN = re.compile(r'\s*(?:(//[^\n]*)|(\d+(?:\.\d+)?)|("(?:[^"\\]|\\.)*")|([A-Za-z_]\w*)|(&&|\|\||[<>=!]=|[-+*/%<>=!(){}\[\];,.]))')


def tokenize(text):
    tokens, at = [], 0
    while True:
        m = TOKEN.match(text, at)
        if not m or m.end() == at:
            if text[at:].strip():
                raise Error("cannot read: " + text[at:at + 20])
            return tokens
        at = m.end()
        if m.group(1):
            continue
        if m.group(2):
            tokens.append(("num", m.group(2)))
        elif m.group(3):
            tokens.append(("str", m.group(3)[1:-1]))
        elif m.group(4):
            tokens.append(("name", m.group(4)))
        else:
            tokens.append(("op", m.group(5)))


# --- parser -----------------------------------------------------------------------------

class Parser:
    def __init__(self, tokens):
        self.t, self.i = tokens, 0

    def peek(self, k=0):
        return self.t[self.i + k] if self.i + k < len(self.t) else ("end", "")

    def take(self, value=None):
        tok = self.peek()
        if value is not None and tok[1] != value:
            raise Error("expected %s, found %s" % (value, tok[1]))
        self.i += 1
        return tok

    def name(self):
        tok = self.take()
        if tok[0] != "name":
            raise Error("a name expected, found " + tok[1])
        return tok[1]

    def at(self, value):
        return self.peek()[1] == value and self.peek()[0] != "str"

    def program(self):
        game = {"name": "Twin", "instance": [], "global": [], "objects": [], "room": None, "scripts": [], "events": []}
        while self.peek()[0] != "end":
            word = self.name()
            if word == "game":
                game["name"] = self.take()[1]
                self.take(";")
            elif word in ("instance", "global"):
                game[word].append(self.name())
                while self.at(","):
                    self.take()
                    game[word].append(self.name())
                self.take(";")
            elif word == "object":
                game["objects"].append(self.name())
                self.take(";")
            elif word == "room":
                room = {"name": self.name(), "instances": []}
                self.take("{")
                while not self.at("}"):
                    obj = self.name()
                    x, y = self.take()[1], self.take()[1]
                    self.take(";")
                    room["instances"].append((obj, int(x), int(y)))
                self.take("}")
                game["room"] = room
            elif word == "script":
                name = self.name()
                self.take("(")
                params = []
                while not self.at(")"):
                    params.append(self.name())
                    if self.at(","):
                        self.take()
                self.take(")")
                game["scripts"].append({"name": name, "params": params, "body": self.block()})
            elif word == "event":
                obj, kind = self.name(), self.name()
                if kind not in EVENTS:
                    raise Error("unknown event " + kind)
                game["events"].append({"object": obj, "event": EVENTS[kind], "params": [], "body": self.block()})
            else:
                raise Error("unknown item " + word)
        return game

    def block(self):
        self.take("{")
        body = []
        while not self.at("}"):
            body.append(self.statement())
        self.take("}")
        return body

    def statement(self):
        if self.at("var"):
            self.take()
            name = self.name()
            value = None
            if self.at("="):
                self.take()
                value = self.expr()
            self.take(";")
            return ("var", name, value)
        if self.at("if"):
            self.take()
            self.take("(")
            cond = self.expr()
            self.take(")")
            then = self.block()
            other = []
            if self.at("else"):
                self.take()
                other = [self.statement()] if self.at("if") else self.block()
            return ("if", cond, then, other)
        if self.at("while"):
            self.take()
            self.take("(")
            cond = self.expr()
            self.take(")")
            return ("while", cond, self.block())
        if self.at("with"):
            self.take()
            self.take("(")
            target = self.expr()
            self.take(")")
            return ("with", target, self.block())
        if self.at("return"):
            self.take()
            value = None if self.at(";") else self.expr()
            self.take(";")
            return ("return", value)
        e = self.expr()
        if self.at("="):
            self.take()
            if e[0] != "place":
                raise Error("only a variable can be assigned")
            value = self.expr()
            self.take(";")
            return ("assign", e, value)
        self.take(";")
        return ("expr", e)

    LEVELS = [["||"], ["&&"], ["==", "!=", "<", "<=", ">", ">="], ["+", "-"], ["*", "/", "%"]]

    def expr(self, level=0):
        if level == len(self.LEVELS):
            return self.unary()
        left = self.expr(level + 1)
        while self.peek()[0] == "op" and self.peek()[1] in self.LEVELS[level]:
            op = self.take()[1]
            left = ("binary", op, left, self.expr(level + 1))
        return left

    def unary(self):
        if self.at("-") or self.at("!"):
            op = self.take()[1]
            return ("unary", op, self.unary())
        return self.postfix(self.primary())

    def primary(self):
        kind, value = self.take()
        if kind == "num":
            return ("num", float(value))
        if kind == "str":
            return ("str", value)
        if kind == "op" and value == "(":
            e = self.expr()
            self.take(")")
            return ("paren", e)
        if kind == "name":
            if self.at("("):
                self.take()
                args = []
                while not self.at(")"):
                    args.append(self.expr())
                    if self.at(","):
                        self.take()
                self.take(")")
                return ("call", value, args)
            return ("name", value)
        raise Error("unexpected " + value)

    def postfix(self, e):
        # scope.v and place[index]
        if self.at(".") and e[0] in ("name", "paren"):
            self.take()
            member = self.name()
            scope = e[1] if e[0] == "name" else ("expr", e[1])
            e = ("place", scope, member, None)
        elif e[0] == "name":
            e = ("place", None, e[1], None)
        if e[0] == "place" and self.at("["):
            self.take()
            index = self.expr()
            self.take("]")
            e = ("place", e[1], e[2], index)
        return e


# --- names -------------------------------------------------------------------------

class Code:
    """One script or event body being compiled: its locals and parameters."""

    def __init__(self, game, params):
        self.game, self.params, self.locals = game, params, []

    def constant(self, e):
        """The number a bare name stands for (a special target or an object), or None."""
        if e[1] is not None or e[3] is not None or e[2] in self.params or e[2] in self.locals:
            return None
        if e[2] in CONSTANTS:
            return CONSTANTS[e[2]]
        return self.game["objects"].index(e[2]) if e[2] in self.game["objects"] else None

    def local(self, name):
        if name not in self.locals:
            self.locals.append(name)
        return self.locals.index(name)

    # A place -> (kind, detail, variable id): kind local, arg, self, other,
    # global, object (detail the index), expr (detail the expression).
    def resolve(self, place):
        _, scope, name, _ = place
        g = self.game
        if scope is None:
            if name in self.params:
                return ("arg", self.params.index(name), None)
            if name in self.locals:
                return ("local", self.locals.index(name), None)
            if name in g["instance"]:
                return ("self", None, self.id(name))
            if name in g["global"]:
                return ("global", None, self.id(name))
            raise Error("unknown variable " + name)
        if isinstance(scope, tuple):
            kind, detail = "expr", scope[1]
        elif scope in ("self", "other"):
            kind, detail = scope, None
        elif scope == "global":
            if name not in g["global"]:
                raise Error("unknown global " + name)
            return ("global", None, self.id(name))
        elif scope in g["objects"]:
            kind, detail = "object", g["objects"].index(scope)
        else:
            raise Error("unknown scope " + scope)
        if name not in g["instance"]:
            raise Error("unknown instance variable " + name)
        return (kind, detail, self.id(name))

    # Own variables share one table of slots (instance names, then globals),
    # as compiled games keep them: the id of a name is 100000 + its slot.
    def id(self, name):
        return 100000 + (self.game["instance"] + self.game["global"]).index(name)


# --- bytecode -------------------------------------------------------------------------

def asm_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


class Assembler:
    COMPARE = {"<": "lt", "<=": "le", "==": "eq", "!=": "ne", ">=": "ge", ">": "gt"}
    ARITH = {"+": "add", "-": "sub", "*": "mul", "/": "div", "%": "mod"}

    def __init__(self, code):
        self.code, self.lines, self.labels = code, [], 0

    def label(self):
        self.labels += 1
        return "L%d" % self.labels

    def emit(self, line):
        self.lines.append(line)

    def body(self, statements):
        for s in statements:
            self.statement(s)
        self.emit("exit.i")
        return "\n".join(self.lines)

    def statement(self, s):
        kind = s[0]
        if kind == "var":
            slot = self.code.local(s[1])
            if s[2] is not None:
                self.value(s[2])
                self.emit("pop.v.v local %d" % (100000 + slot))
        elif kind == "assign":
            self.store(s[1], s[2])
        elif kind == "expr":
            self.value(s[1])
            self.emit("popz.v")
        elif kind == "if":
            other, end = self.label(), self.label()
            self.condition(s[1])
            self.emit("bf " + other)
            for t in s[2]:
                self.statement(t)
            self.emit("b " + end)
            self.emit(other + ":")
            for t in s[3]:
                self.statement(t)
            self.emit(end + ":")
        elif kind == "while":
            top, end = self.label(), self.label()
            self.emit(top + ":")
            self.condition(s[1])
            self.emit("bf " + end)
            for t in s[2]:
                self.statement(t)
            self.emit("b " + top)
            self.emit(end + ":")
        elif kind == "with":
            start, end = self.label(), self.label()
            self.value(s[1])
            self.emit("conv.v.i")
            self.emit("pushenv " + end)
            self.emit(start + ":")
            for t in s[2]:
                self.statement(t)
            self.emit(end + ":")
            self.emit("popenv " + start)
        elif kind == "return":
            if s[1] is None:
                self.emit("exit.i")
            else:
                self.value(s[1])
                self.emit("ret.v")

    # Pushes the target (and element index) a place needs on the stack; the
    # reference's target text and flags.
    def reference(self, place):
        kind, detail, vid = self.code.resolve(place)
        index = place[3]
        if kind == "expr":
            self.value(detail)
            self.emit("conv.v.i")
        if index is not None:
            self.value(index)
            self.emit("conv.v.i")
        target = {"self": "self", "other": "other", "global": "global", "local": "local",
                  "object": str(detail), "expr": "stacktop"}[kind]
        return "%s %d%s" % (target, vid, " []" if index is not None else "")

    def store(self, place, value):
        kind, detail, _ = self.code.resolve(place)
        self.value(value)
        if kind == "arg":
            self.emit("pop.v.v arg %d" % detail)
        elif kind == "local":
            self.reference_local(place, "pop.v.v")
        else:
            self.emit("pop.v.v " + self.reference(place))

    def reference_local(self, place, op):
        slot = self.code.locals.index(place[2])
        if place[3] is not None:
            self.value(place[3])
            self.emit("conv.v.i")
            self.emit("%s local %d []" % (op, 100000 + slot))
        else:
            self.emit("%s local %d" % (op, 100000 + slot))

    def condition(self, e):
        """Leaves a .b item: 1 when the condition holds."""
        if e[0] == "binary" and e[1] in self.COMPARE:
            self.value(e[2])
            self.value(e[3])
            self.emit("set.v.v " + self.COMPARE[e[1]])
        elif e[0] == "binary" and e[1] in ("&&", "||"):
            short, end = self.label(), self.label()
            self.condition(e[2])
            self.emit(("bf " if e[1] == "&&" else "bt ") + short)
            self.condition(e[3])
            self.emit("b " + end)
            self.emit(short + ":")
            self.emit("push.e %d" % (0 if e[1] == "&&" else 1))
            self.emit(end + ":")
        elif e[0] == "unary" and e[1] == "!":
            self.condition(e[2])
            self.emit("not.b")
        elif e[0] == "paren":
            self.condition(e[1])
        else:
            self.value(e)
            self.emit("conv.v.b")

    def value(self, e):
        """Leaves a .v item."""
        kind = e[0]
        if kind == "num":
            self.emit("push.d %r" % e[1])
            self.emit("conv.d.v")
        elif kind == "str":
            self.emit("push.s " + asm_text(e[1]))
            self.emit("conv.s.v")
        elif kind == "paren":
            self.value(e[1])
        elif kind == "name":
            raise Error("internal: bare name")
        elif kind == "place":
            if self.code.constant(e) is not None:
                self.emit("push.d %d" % self.code.constant(e))
                self.emit("conv.d.v")
                return
            pk, detail, _ = self.code.resolve(e)
            if pk == "arg":
                if e[3] is not None:
                    raise Error("arguments hold no arrays here")
                self.emit("push.v arg %d" % detail)
            elif pk == "local":
                self.reference_local(e, "push.v")
            else:
                self.emit("push.v " + self.reference(e))
        elif kind == "call":
            for a in reversed(e[2]):
                self.value(a)
            self.emit("call.i %s %d" % (e[1], len(e[2])))
        elif kind == "unary":
            if e[1] == "-":
                self.value(e[2])
                self.emit("neg.v")
            else:
                self.condition(e)
                self.emit("conv.b.v")
        elif kind == "binary":
            if e[1] in self.ARITH:
                self.value(e[2])
                self.value(e[3])
                self.emit("%s.v.v" % self.ARITH[e[1]])
            else:
                self.condition(e)
                self.emit("conv.b.v")


# --- native C++ ---------------------------------------------------------------------------

def cpp_text(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n") + '"'


class Native:
    """C++ over TwinRuntime.h, one temporary per subexpression, evaluated in
    the order the bytecode evaluates them (operands left to right, call
    arguments last to first, a place's instance before its index, a stored
    value before its place)."""

    def __init__(self, code, scripts):
        self.code, self.scripts, self.lines, self.depth, self.temps = code, scripts, [], 1, 0

    def emit(self, line):
        self.lines.append("    " * self.depth + line)

    def temp(self, expression):
        self.temps += 1
        name = "t%d" % self.temps
        self.emit("TwinValue %s = %s;" % (name, expression))
        return name

    def function(self, name, statements):
        self.lines = []
        for s in statements:
            self.statement(s)
        head = ["static void %s(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)" % name, "{",
                "    TwinFrame frame(self, other, result, argc, args);"]
        return "\n".join(head + self.lines + ["}", ""])

    def statement(self, s):
        kind = s[0]
        if kind == "var":
            slot = self.code.local(s[1])
            if s[2] is not None:
                self.emit("frame.SetLocal(%d, %s);" % (slot, self.value(s[2])))
        elif kind == "assign":
            value = self.value(s[2])
            self.emit("%s.Set(%s);" % (self.place(s[1]), value))
        elif kind == "expr":
            self.value(s[1])
        elif kind == "if":
            self.emit("if (%s) {" % self.condition(s[1]))
            self.block(s[2])
            if s[3]:
                self.emit("} else {")
                self.block(s[3])
            self.emit("}")
        elif kind == "while":
            self.emit("for (;;) {")
            self.depth += 1
            self.emit("if (!(%s)) break;" % self.condition(s[1]))
            self.depth -= 1
            self.block(s[2])
            self.emit("}")
        elif kind == "with":
            target = self.value(s[1])
            self.temps += 1
            w = "w%d" % self.temps
            self.emit("for (TwinWith %s(frame, %s.Int32()); %s.Next();) {" % (w, target, w))
            self.block(s[2])
            self.emit("}")
        elif kind == "return":
            if s[1] is not None:
                self.emit("frame.Return(%s);" % self.value(s[1]))
            self.emit("return;")

    def block(self, statements):
        self.depth += 1
        for t in statements:
            self.statement(t)
        self.depth -= 1

    def place(self, e):
        """A TwinPlace for a variable; its instance and index are evaluated first."""
        kind, detail, vid = self.code.resolve(e)
        target = {"self": "TwinSelf", "other": "TwinOther", "global": "TwinGlobal"}.get(kind)
        if kind == "object":
            target = str(detail)
        elif kind == "expr":
            target = self.value(detail) + ".Int32()"
        index = "TwinNoIndex" if e[3] is None else self.value(e[3]) + ".Int32()"
        if kind == "arg":
            return "TwinPlace::Argument(frame, %d)" % detail
        if kind == "local":
            return "TwinPlace::Local(frame, %d, %s)" % (self.code.locals.index(e[2]), index)
        return "TwinPlace::Variable(frame, %s, %d, %s)" % (target, vid, index)

    def condition(self, e):
        """A C++ condition (statements it needs are emitted first)."""
        if e[0] == "binary" and e[1] in Assembler.COMPARE:
            left = self.value(e[2])
            right = self.value(e[3])
            return "TwinCompare(%s, %s, %d)" % (left, right, ["<", "<=", "==", "!=", ">=", ">"].index(e[1]) + 1)
        if e[0] == "binary" and e[1] in ("&&", "||"):
            self.temps += 1
            held = "c%d" % self.temps
            self.emit("bool %s = %s;" % (held, self.condition(e[2])))
            self.emit("if (%s%s) {" % ("" if e[1] == "&&" else "!", held))
            self.depth += 1
            self.emit("%s = %s;" % (held, self.condition(e[3])))
            self.depth -= 1
            self.emit("}")
            return held
        if e[0] == "unary" and e[1] == "!":
            return "!(%s)" % self.condition(e[2])
        if e[0] == "paren":
            return self.condition(e[1])
        return "%s.Truth()" % self.value(e)

    def value(self, e):
        """The name of a temporary holding the expression's value."""
        kind = e[0]
        if kind == "num":
            return self.temp("TwinValue(%r)" % e[1])
        if kind == "str":
            return self.temp("TwinValue(%s)" % cpp_text(e[1]))
        if kind == "paren":
            return self.value(e[1])
        if kind == "place":
            if self.code.constant(e) is not None:
                return self.temp("TwinValue(%d.0)" % self.code.constant(e))
            return self.temp("%s.Get()" % self.place(e))
        if kind == "call":
            args = [self.value(a) for a in reversed(e[2])]
            args.reverse()
            if e[1] in self.scripts:
                return self.temp("TwinCallScript(frame, %d, {%s})" % (self.scripts.index(e[1]), ", ".join(args)))
            return self.temp("TwinCallBuiltin(frame, %s, {%s})" % (cpp_text(e[1]), ", ".join(args)))
        if kind == "unary":
            if e[1] == "-":
                return self.temp("TwinNegate(%s)" % self.value(e[2]))
            return self.temp("TwinValue::Bool(%s)" % self.condition(e))
        if kind == "binary":
            if e[1] in Assembler.ARITH:
                left = self.value(e[2])
                right = self.value(e[3])
                return self.temp("TwinArith('%s', %s, %s)" % (e[1], left, right))
            return self.temp("TwinValue::Bool(%s)" % self.condition(e))
        raise Error("internal: " + kind)


# --- the generated file ------------------------------------------------------------------

def generate(game, source_name):
    scripts = [s["name"] for s in game["scripts"]]
    bodies = []  # (function name, assembler text, native function name, native source)
    for s in game["scripts"]:
        fn = "vls_Script_" + s["name"]
        bodies.append((fn, s))
    for e in game["events"]:
        kind, sub = e["event"]
        fn = "vls_Object_%s_%s_%d" % (e["object"], EVENT_NAMES[kind], sub)
        bodies.append((fn, e))
    out = ["// Generated by tools/twin/twin.py from %s: do not edit." % source_name,
           '#include "fixtures/TwinGame.h"', "", '#include "Assembler.h"', '#include "fixtures/TwinRuntime.h"',
           '#include "support/GameBuilders.h"', "", "namespace {", ""]
    asm = {}
    most = 1
    for i, (fn, item) in enumerate(bodies):
        code = Code(game, item["params"])
        asm[fn] = Assembler(code).body(item["body"])
        most = max(most, len(code.locals))
        out.append(Native(Code(game, item["params"]), scripts).function("twin_native_%d" % i, item["body"]))
    out.append("} // namespace")
    out.append("")
    # The description.
    out.append("vlpack::GameDescription TwinGame_Description(bool bytecode)")
    out.append("{")
    out.append("    vlpack::GameDescription game;")
    out.append("    game.header.gameName = %s;" % cpp_text(game["name"]))
    events = {}
    for e in game["events"]:
        events.setdefault(e["object"], []).append(e["event"])
    for o in game["objects"]:
        ev = ", ".join("{%d, %d}" % k for k in events.get(o, []))
        out.append("    game.objects.push_back(MakeObject(%s, {%s}));" % (cpp_text(o), ev))
    room = game["room"]
    placed = ", ".join("Placed(%d, %d, %d, %d)" % (game["objects"].index(o), 100001 + i, x, y)
                       for i, (o, x, y) in enumerate(room["instances"]))
    out.append("    game.rooms.push_back(MakeRoom(%s, {%s}));" % (cpp_text(room["name"]), placed))
    for s in scripts:
        out.append("    game.scripts.push_back({%s});" % cpp_text(s))
    out.append("    if (!bytecode) return game;")
    out.append("    game.bytecode.localCount = %d;" % most)
    own = game["instance"] + game["global"]
    out.append("    game.bytecode.instanceCount = %d;" % len(own))
    out.append("    game.bytecode.globalCount = %d;" % len(own))
    for i, v in enumerate(own):
        out.append("    game.bytecode.variables.push_back({%s, %d, %d, {}});" % (cpp_text(v), -1 if v in game["instance"] else -5, i))
    for fn, _ in bodies:
        out.append("    vlpack::Assemble(game, %s, %s);" % (cpp_text(fn), cpp_text(asm[fn])))
    out.append("    return game;")
    out.append("}")
    out.append("")
    out.append("void TwinGame_AddNative(NativeFunctionTable& table)")
    out.append("{")
    for i, (fn, _) in enumerate(bodies):
        out.append("    table.On(%s, twin_native_%d);" % (cpp_text(fn), i))
    out.append("}")
    out.append("")
    out.append("std::vector<std::string> TwinGame_Variables()")
    out.append("{")
    out.append("    return {%s};" % ", ".join(cpp_text(v) for v in own))
    out.append("}")
    return "\n".join(out) + "\n"


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source) as f:
        text = f.read()
    try:
        game = Parser(tokenize(text)).program()
        result = generate(game, source.split("/")[-1])
    except Error as e:
        sys.exit("%s: %s" % (source, e))
    with open(target, "w") as f:
        f.write(result)


if __name__ == "__main__":
    main()
