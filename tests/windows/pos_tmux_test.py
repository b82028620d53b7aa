#!/usr/bin/env python3
"""The point-of-sale screen under Wine in tmux: keys typed into Wine's console on a terminal
reach the shell (the customer display's frames show each change of the basket), and Esc, then
Y to drop the basket, ends the run well. What Wine draws on the terminal is read from the pane:
the frames as lines, the prices and the basket (Wine's console there takes no escape
sequences, so the shell draws through the console's own calls, which Wine shows).
Usage: pos_tmux_test.py WINE XBN_EXE POS_PRG (WINEPREFIX set)."""
import os
import subprocess
import sys
import tempfile
import time

wine, xbn, pos = sys.argv[1:4]
socket = f"xbn-wine-pos-{os.getpid()}"
failures = []


def tmux(*args):
    return subprocess.run(["tmux", "-L", socket, *args], capture_output=True,
                          text=True).stdout


def eventually(cond, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if cond():
            return True
        time.sleep(0.1)
    return cond()


def frame(amount):
    """The trace lines of the frame the display gets for an amount."""
    d = [amount // 10 ** i % 10 for i in (5, 4, 3, 2, 1, 0)]
    h = d[0] << 12 | d[1] << 8 | d[2] << 4 | d[3]
    h = 0xFFFF if h == 0 else h | 0xFFF0 if h < 0x10 else h | 0xFF00 if h < 0x100 else \
        h | 0xF000 if h < 0x1000 else h
    b = [h >> 8, h & 0xFF, d[4] << 4 | d[5]]
    b.append(0xAA ^ b[0] ^ b[1] ^ b[2])
    return "".join(f"out 02F8 {x:02X}\n" for x in b)


# The frame that shows nothing: the display while the basket is empty.
BLANK = "".join(f"out 02F8 {x:02X}\n" for x in (0xFF, 0xFF, 0xFF, 0x55))


with tempfile.TemporaryDirectory() as tmp:
    trace, status = os.path.join(tmp, "trace"), os.path.join(tmp, "status")
    open(trace, "w").close()

    def read(path):
        try:
            with open(path) as f:
                return f.read()
        except FileNotFoundError:
            return ""

    def pane():
        return tmux("capture-pane", "-p", "-t", "pos")

    def frames():
        return "".join(l for l in read(trace).splitlines(True) if l.startswith("out "))

    def waiting_at_question(quiet=1.5):
        """The till reads a key with INKEY(0) and polls the mouse no more: in its main loop it
        polls (ADM_STATUS, a traced driver call) every 50 ms, at its Y/N question never. True
        once no poll has come for `quiet` seconds, that is for some thirty turns of the loop."""
        def quiet_now():
            count = read(trace).count("int33 AX=0003")
            start = time.monotonic()
            while time.monotonic() - start < quiet:
                time.sleep(0.1)
                if read(trace).count("int33 AX=0003") != count:
                    return False
            return True
        return eventually(quiet_now)

    command = f"{wine} {xbn} --tty --trace={trace} {pos}; echo $? > {status}; sleep 60"
    tmux("new-session", "-d", "-s", "pos", "-x", "100", "-y", "30", command)
    try:
        if not eventually(lambda: frames() == BLANK):
            failures.append(f"the first frame: {frames()!r}")
        # A cursor key comes as one whole sequence, so Enter may follow at once; the frame
        # shows which item it added (Milk, had Down been lost: Bread).
        tmux("send-keys", "-t", "pos", "Down")
        tmux("send-keys", "-t", "pos", "Enter")
        if not eventually(lambda: frames() == BLANK + frame(289)):
            failures.append(f"after Down and Enter: {frames()!r}")
        shown = lambda: all(t in pane() for t in ("╔═ Items", "║ Milk 2.8%", "289 Ft", "1 x Milk 2.8%"))
        if not eventually(shown) or "\x1b" in pane() or "[0;" in pane():
            failures.append("the pane does not show the till with the milk:\n" + pane())
        # The basket is full: Esc asks first. A lone Esc with "y" close behind it would read
        # as Alt-Y, so "y" waits until the till stands at its question.
        tmux("send-keys", "-t", "pos", "Escape")
        if not waiting_at_question():
            failures.append("Esc did not bring the question: the till goes on polling the mouse")
        tmux("send-keys", "-t", "pos", "y")
        if not eventually(lambda: read(status) != ""):
            failures.append("the shell did not end")
        elif read(status) != "0\n":
            failures.append(f"exit {read(status)!r}")
        if frames() != BLANK + frame(289) + BLANK:
            failures.append(f"frames at the end: {frames()!r}")
    finally:
        tmux("kill-server")
        # tmux leaves its socket behind.
        path = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}", socket)
        if os.path.exists(path):
            os.remove(path)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
