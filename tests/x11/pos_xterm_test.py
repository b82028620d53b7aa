#!/usr/bin/env python3
"""The point-of-sale screen in a real terminal emulator: xterm on an X server of its own, with
key presses and mouse clicks as X delivers them (xterm chooses how to report them), and the
screen read back from xterm as text and as pixels; in UTF-8, then in the C locale. xterm comes black on white, so a PC black
that fell back to the terminal's own background would show as white.
Usage: pos_xterm_test.py XBN POS_PRG. Exits 77 (skipped) when Xvfb, xterm or xdotool is
missing."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

if xsession.missing():
    print("skipped: not installed:", " ".join(xsession.missing()))
    sys.exit(77)

xbn, pos = sys.argv[1:3]
failures = []
BLACK = (0, 0, 0)


def check(ok, what):
    if not ok:
        failures.append(what)
    return ok


def light(rgb):
    return min(rgb) > 150


with tempfile.TemporaryDirectory() as tmp, xsession.XSession() as x:
    status = os.path.join(tmp, "status")
    run = f"'{xbn}' --tty '{pos}'; echo EXIT=$? > '{status}'; echo EXIT-SHOWN; sleep 60"
    term = x.xterm(["sh", "-c", run], cols=80, rows=25, env={"LC_ALL": "C.UTF-8"})
    try:
        x.wait(lambda: "Esc close" in term.text(), "the till's screen")
        # Blank cells of the black background are black, not xterm's white.
        check(term.cell_colour(2, 40) == BLACK, f"a blank cell is {term.cell_colour(2, 40)}")
        check(term.cell_colour(12, 37) == BLACK, "a mouse cursor was drawn before the pointer moved")

        # The mouse cursor follows the pointer, and leaves no block behind.
        term.move(7, 30)
        x.wait(lambda: light(term.cell_colour(7, 30)), "the mouse cursor under the pointer")
        term.move(9, 12)
        x.wait(lambda: light(term.cell_colour(9, 12)) and term.cell_colour(7, 30) == BLACK,
               "the mouse cursor to follow the pointer")

        # Keys: Alt-X and Down, then Enter on the milk.
        before = term.text()
        term.key("alt+x", "Down")
        x.wait(lambda: light(term.cell_colour(5, 30)), "the bar on the milk")
        check(term.text() == before, "Alt-X changed the screen")
        term.key("Return")
        x.wait(lambda: "1 x Milk 2.8%" in term.text(), "the milk in the basket")

        # A click on the coffee, reported as xterm chooses.
        term.click(9, 12)
        x.wait(lambda: "1 x Coffee 250g" in term.text(), "the coffee added by a click")
        check("Added Coffee 250g by a click" in term.text(), "the click was not told")

        # The help, closed by a click on the basket, outside the item list.
        term.key("F1")
        x.wait(lambda: "closes this help" in term.text(), "the help")
        term.click(6, 60)
        x.wait(lambda: "closes this help" not in term.text(), "a click to close the help")
        check("1 x Coffee 250g" in term.text(), "the screen behind the help did not come back")

        # Too small: a notice, and the keys do nothing until the screen is back.
        term.resize(60, 20)
        x.wait(lambda: "too small" in term.text(), "the too-small notice")
        term.key("Return")
        term.resize(80, 25)
        x.wait(lambda: "Esc close" in term.text(), "the screen back at 80 x 25")
        check("2 x Milk" not in term.text(), "a key acted while the notice hid the screen")

        # Esc, then Y: the last screen stays, black as black, with the shell's line below.
        term.key("Escape")
        x.wait(lambda: "Y/N" in term.text(), "the question before closing")
        term.key("y")
        x.wait(lambda: os.path.exists(status), "the till to end")
        x.wait(lambda: "EXIT-SHOWN" in term.text(), "the line after the till")
        with open(status) as f:
            check(f.read() == "EXIT=0\n", "the till did not end with 0")
        text = term.text()
        check("Closed. Thank you!" in text, "the last screen did not stay")
        check("Dropped the sale of 2 pieces, 2 179 Ft" in text, "the dropped sale is not told")
        row = text.split("\n").index(next(l for l in text.split("\n") if "Total:" in l))
        check(term.cell_colour(row, 10) == BLACK, "the last screen shows white where black was")
    except xsession.TimedOut as e:
        failures.append(str(e))
        failures.append("the screen:\n" + term.text())
        png = os.environ.get("XBN_XTERM_PNG")
        if png:  # to look at what the test saw
            x.screenshot().save_png(png, x.window_geometry(term.window))

    # The key codes xterm's Alt-X and Ctrl-Up come as (xterm sends Alt as Esc before the key
    # because terminal mode asks it to).
    if not failures:
        script = "DISPOUT(\"ready\")\n? INKEY(0), INKEY(0)\n"
        with open(os.path.join(tmp, "keys.prg"), "w") as f:
            f.write(script)
        run = f"'{xbn}' --tty '{tmp}/keys.prg'; echo KEYS-DONE; sleep 60"
        term = x.xterm(["sh", "-c", run], cols=80, rows=25)
        try:
            x.wait(lambda: "ready" in term.text(), "INKEY to wait")
            term.key("alt+x", "ctrl+Up")
            x.wait(lambda: "KEYS-DONE" in term.text(), "INKEY to end")
            check("       301        397" in term.text(), "Alt-X and Ctrl-Up are not 301 and 397:\n" + term.text())
        except xsession.TimedOut as e:
            failures.append(str(e))

    # LANG=C: an xterm that is not UTF-8. The frames are lines of its line-drawing set, seen in
    # its pixels (a line across the top of the item list, one down its left side) as in its
    # text, and the help leaves nothing behind when it closes, in the text or the colours.
    if not failures:
        run = f"'{xbn}' --tty '{pos}'; echo C-DONE; sleep 60"
        term = x.xterm(["sh", "-c", run], cols=80, rows=25,
                       env={"LANG": "C", "LC_ALL": "", "LC_CTYPE": ""})

        def cells():
            """Each cell's top left and centre pixels, from one screenshot."""
            shot = x.screenshot()
            wx, wy, _, _ = x.window_geometry(term.window)
            return [shot.pixel(wx + c * term.cell_w + dx, wy + r * term.cell_h + dy)
                    for r in range(25) for c in range(80)
                    for dx, dy in ((0, 0), (term.cell_w // 2, term.cell_h // 2))]

        try:
            x.wait(lambda: "Esc close" in term.text(), "the till's screen in the C locale")
            # xterm prints its line-drawing characters as the letters that chose them, between
            # SO and SI.
            top = term.text().split("\n")[3]
            check(top.startswith(" \x0elq\x0f Items \x0eqqqq"),
                  "the frame's top is not a line: " + repr(top))
            shot = x.screenshot()
            wx, wy, _, _ = x.window_geometry(term.window)
            w, h = term.cell_w, term.cell_h
            across = [dy for dy in range(h)
                      if all(light(shot.pixel(wx + px, wy + 3 * h + dy)) for px in range(10 * w, 37 * w))]
            check(across, "no line across the top of the item list")
            # xterm leaves a cell's last pixel row out of a vertical line: most of the column is lit.
            down = [dx for dx in range(w)
                    if sum(light(shot.pixel(wx + w + dx, wy + py)) for py in range(4 * h, 14 * h))
                    >= 9 * h]
            check(down, "no line down the side of the item list")
            before_text, before = term.text(), cells()
            term.key("F1")
            x.wait(lambda: "closes this help" in term.text(), "the help in the C locale")
            term.key("space")
            x.wait(lambda: "closes this help" not in term.text(), "the help to close")
            x.wait(lambda: cells() == before, "the screen as it was before the help", timeout=5)
            check(term.text() == before_text, "the help left text behind")
            term.key("Escape")
            x.wait(lambda: "C-DONE" in term.text(), "the till to end")
        except xsession.TimedOut as e:
            failures.append(str(e))
            failures.append("the screen:\n" + term.text())

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
