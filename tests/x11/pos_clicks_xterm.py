#!/usr/bin/env python3
"""The till's clicks (tests/scenarios/pos_clicks.table) in xterm on an X server of its own:
each row starts the till afresh at 80 x 25, with its keys and clicks as X delivers them and
xterm reports them. Usage: pos_clicks_xterm.py LABEL COMMAND... (COMMAND runs the till).
Exits 77 (skipped) when Xvfb, xterm or xdotool is missing."""
import os
import shlex
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, here)
import xsession  # noqa: E402

if xsession.missing():
    print("skipped: not installed:", " ".join(xsession.missing()))
    sys.exit(77)

label, command = sys.argv[1], sys.argv[2:]
KEYS = {"Enter": "Return"}  # tmux's key names where X's differ


def rows():
    with open(os.path.join(here, "..", "scenarios", "pos_clicks.table")) as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, steps, want = (p.strip() for p in line.split("|"))
                yield name, steps.split(), want.split(";")


def basket(text):
    lines = text.split("\n")[4:14]
    got = [" ".join(l.split("║  ║")[-1].rstrip(" ║").split()) for l in lines if "║  ║" in l]
    total = [" ".join(l[l.index("Total:"):].split()) for l in text.split("\n") if "Total:" in l]
    return [g for g in got if g] + total


failed = False
with xsession.XSession() as x:
    for name, steps, want in rows():
        run = " ".join(shlex.quote(a) for a in command) + "; sleep 60"
        term = x.xterm(["sh", "-c", "TERM=xterm " + run], cols=80, rows=25)
        try:
            x.wait(lambda: "Esc close" in term.text(), "the till's screen")
            for step in steps:
                kind, _, arg = step.partition(":")
                if kind == "key":
                    term.key(KEYS.get(arg, arg))
                elif kind in ("click", "clicks"):
                    r, c = map(int, arg.split(","))
                    term.click(r, c)
                    if kind == "clicks":
                        time.sleep(0.08)
                        term.click(r, c)
                elif kind == "resize":
                    cols, rows_ = map(int, arg.split("x"))
                    term.resize(cols, rows_)
                elif kind == "wait":
                    x.wait(lambda: arg.replace("_", " ") in term.text(), arg)
                elif kind == "gone":
                    x.wait(lambda: arg.replace("_", " ") not in term.text(), "no " + arg)
            got = basket(term.text())
            ok = got == want
        except xsession.TimedOut as e:
            got, ok = [str(e)], False
        if ok:
            print(f"ok {label} {name}")
        else:
            failed = True
            print(f"FAIL {label} {name}: got {got}, wanted {want}\n{term.text()}")
        term.process.terminate()
        term.process.wait()
sys.exit(1 if failed else 0)
