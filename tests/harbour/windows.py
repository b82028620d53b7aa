#!/usr/bin/env python3
"""The Harbour programs for Windows under Wine where the tests need more than a pipe: the
customer display on COM1 and COM2, which Wine's Ports key maps to pseudo-terminals (the exact
frames, the speed, a port that cannot be opened), the point-of-sale program under Wine on a
terminal (tmux), and the point-of-sale and mouse programs in a Wine console window (the
point-of-sale also in GTWVT's window) under Xvfb, driven by xdotool.
Usage: windows.py XBN_EXE PROGRAM_DIR (WINEPREFIX set; display.exe, pos.exe, poswvt.exe,
posterm.exe and mouse.exe built in PROGRAM_DIR). Prints one line a case,
"harbour-windows: NAME ok" or "... FAILED" with the reasons indented under it."""
import os
import pty
import select
import subprocess
import sys
import termios
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "x11"))
import xsession  # noqa: E402

xbn, programs = sys.argv[1:3]
quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}


def report(name, faults):
    if faults:
        print(f"harbour-windows: {name} FAILED")
        for f in faults:
            print(f"  {f}")
    else:
        print(f"harbour-windows: {name} ok")
    sys.stdout.flush()


def wine(*args, env=None, timeout=60):
    """Runs a Windows program; its output with CRLF as LF."""
    p = subprocess.run(["wine", *args], capture_output=True, env=env, timeout=timeout,
                       cwd=programs)
    return p.returncode, (p.stdout + p.stderr).decode(errors="replace").replace("\r\n", "\n")


def expected_sent(port, calls):
    """What the shell's simulated COM port takes for the KIJELZO calls, as hex. A Wine that is
    still starting its services may lose a program's output: then the shell runs again, and
    if it never prints the frames the suite stops with what it printed."""
    args = [xbn]
    for call in calls:
        args += ["-e", f"KIJELZO({call})"]
    for _ in range(3):
        code, out = wine(*args, "-e", f"? STRTOHEX(SIM_SENT({port}))")
        frames = out.strip()
        if code == 0 and frames and all(c in "0123456789ABCDEF" for c in frames):
            return frames
    sys.exit(f"windows.py: the shell gave no frames for COM{port} (exit {code}, printed {out!r})")


class Port:
    """The far side of a COM port: a pseudo-terminal whose bytes are kept as they come."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        os.set_blocking(self.master, False)
        self.got = b""

    def read(self, seconds):
        while select.select([self.master], [], [], seconds)[0]:
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                break
            if not chunk:
                break
            self.got += chunk

    def take(self):
        got, self.got = self.got, b""
        return got.hex().upper()

    def speed(self):
        return termios.tcgetattr(self.slave)[5]


def run_with_ports(ports, args, env=None, timeout=60):
    """Runs a Windows program while the ports' bytes are read; then what came after it, until
    the ports are quiet."""
    p = subprocess.Popen(["wine", *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         env=env, cwd=programs)
    deadline = time.monotonic() + timeout
    while p.poll() is None and time.monotonic() < deadline:
        for port in ports:
            port.read(0.02)
    if p.poll() is None:
        p.kill()
    out = p.communicate()[0].decode(errors="replace").replace("\r\n", "\n")
    for port in ports:
        port.read(0.3)
    return p.returncode, out


def map_ports(ports):
    """COM1 and COM2 of the prefix as the pseudo-terminals: Wine maps its ports when its
    server starts, so the server starts again, kept for the rest of the suite."""
    for n, port in enumerate(ports, 1):
        subprocess.run(["wine", "reg", "add", r"HKLM\Software\Wine\Ports", "/v", f"COM{n}",
                        "/t", "REG_SZ", "/d", port.device, "/f"], check=True, **quiet)
    subprocess.run(["wineserver", "-k"], **quiet)
    subprocess.run(["wineserver", "-p"], check=True, **quiet)
    subprocess.run(["wine", "wineboot"], **quiet)


def display_tests(com1, com2):
    calls = ["1234, 2", "999999, 0", "-5, 2", "77, 1"]
    to_com2 = expected_sent(2, calls)
    to_com1 = expected_sent(1, ["1234, 1"] + calls[1:])
    env = dict(os.environ, XBN_COM2="COM2")
    cases = [("XBN_COM2=COM2", "env", env, "", to_com2, None),
             ('XBN_PORT(2, "COM2")', "port2", None, "", to_com2, (com2, termios.B9600)),
             ('XBN_PORT(1, "COM1", 19200)', "port1", None, to_com1, "", (com1, termios.B19200))]
    for name, how, env, want1, want2, speed in cases:
        faults = []
        code, out = run_with_ports([com1, com2], ["display.exe", how], env)
        if code != 0 or out != "done\n":
            faults.append(f"exit {code}, printed {out!r}")
        for port, got, want in (("COM1", com1.take(), want1), ("COM2", com2.take(), want2)):
            if got != want:
                faults.append(f"{port} received {got or 'nothing'}, not {want or 'nothing'}")
        if speed and speed[0].speed() != speed[1]:
            faults.append(f"the port's speed is {speed[0].speed()}, not {speed[1]}")
        report(f"KIJELZO on {name} (frames, speed)", faults)

    # A port with no device behind it: the open error (XBN/21, the open error's general code
    # 21 too), and nothing sent anywhere.
    for name, how, env, want in (
            ('XBN_PORT(2, "COM7")', "missing", None,
             "error XBN/21 (21) XBN_PORT: COM2: cannot open COM7: no such device\n"),
            ("XBN_COM2=COM7", "env", dict(os.environ, XBN_COM2="COM7"),
             "error XBN/21 (21) KIJELZO: XBN_COM2: cannot open COM7: no such device\n")):
        faults = []
        code, out = run_with_ports([com1, com2], ["display.exe", how], env)
        if out != want:
            faults.append(f"printed {out!r}, not {want!r}")
        if com1.take() or com2.take():
            faults.append("a port received bytes")
        report(f"a port that cannot be opened ({name})", faults)


def eventually(cond, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if cond():
            return True
        time.sleep(0.05)
    return cond()


def read_screen(path):
    """The screen file screen_watch.prg writes, "" before it first is. The program replaces it
    by an erase and a rename, so for a moment it is missing: once it has been there, a read
    waits for the next one."""
    deadline = time.monotonic() + 5
    while True:
        try:
            with open(path, encoding="latin-1") as f:
                text = f.read()
            seen_screens.add(path)
            return text
        except FileNotFoundError:
            if path not in seen_screens or time.monotonic() > deadline:
                return ""
            time.sleep(0.01)


seen_screens = set()


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class ConsoleWindow:
    """A Windows program in a Wine console window of 80 x 25 cells (GTWIN), or in a window of
    its own (GTWVT: console=False), driven by xdotool like a person at it. Its screen is read
    from the file screen_watch.prg writes."""

    def __init__(self, x, program, *args, env=None, console=True):
        self.x = x
        env = dict(env or x.env, DISPLAY=x.display)
        self.screen_file = os.path.join(programs, program + ".screen")
        for f in (self.screen_file, self.screen_file + ".new"):
            if os.path.exists(f):
                os.remove(f)
        seen_screens.discard(self.screen_file)
        env["XBN_SCREEN"] = windows_path(self.screen_file)
        launcher = ["wineconsole"] if console else []
        self.process = x.start(["wine", *launcher, program + ".exe", *args], env=env,
                               cwd=programs)
        try:
            self.window = x.find_window(program + r"\.exe$" if console else f"^{program}$")
        except xsession.TimedOut:
            self.window = None
            return
        _, _, width, height = x.window_geometry(self.window)
        self.cell = (width // 80, height // 25)

    def screen(self):
        return read_screen(self.screen_file)

    def rows(self, first, last):
        """The characters and the attributes of rows first to last (from 0)."""
        lines = self.screen().split("\n")
        return lines[1 + first:2 + last] + lines[26 + first:27 + last]

    def wait_for(self, text, seconds=20):
        return eventually(lambda: text in self.screen(), seconds)

    def wait_gone(self, text, seconds=20):
        return eventually(lambda: text not in self.screen(), seconds)

    def keys(self, *names):
        # The focus without moving the pointer (a held button stays where it was pressed).
        self.x.xdotool("windowfocus", "--sync", self.window)
        self.x.xdotool("key", "--delay", 30, *names)

    def point(self, row, col):
        w, h = self.cell
        self.x.move_to(self.window, col * w + w // 2, row * h + h // 2)

    def press(self, button=1):
        self.x.xdotool("mousedown", button)

    def release(self, button=1):
        self.x.xdotool("mouseup", button)

    def ended(self, seconds=20):
        try:
            self.process.wait(seconds)
            return True
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return False


def console_settings():
    """Wine's console windows at 80 x 25 (its default buffer has 150 rows, which GTWIN takes
    as its screen), and a right click for the program, not for the console's menu."""
    for value, data in (("ScreenBufferSize", "0x00190050"), ("WindowSize", "0x00190050"),
                        ("MenuMask", "8")):
        subprocess.run(["wine", "reg", "add", r"HKCU\Console", "/v", value, "/t", "REG_DWORD",
                        "/d", data, "/f"], check=True, **quiet)


def pos_test(x, com2, program, where):
    """The till: the bread by Enter, two boxes of eggs, a click on the coffee, the help and a
    click that closes it, one box of eggs taken back, Esc and Y (the sale dropped: the last
    screen shows the basket empty, as the display is blank)."""
    faults = []
    frames = expected_sent(2, ["-1, 2", "350, 2", "1540, 2", "2730, 2", "4620, 2", "3430, 2",
                               "-1, 2"])
    name = f"point of sale {where} (keys, clicks, the help, COM2)"
    w = ConsoleWindow(x, program, env=dict(os.environ, XBN_COM2="COM2"),
                      console=program != "poswvt")

    def step(ok, what):
        if not ok:
            faults.append(what)
            faults.append("the screen:\n" + w.screen())
        return ok

    if not step(w.window and w.wait_for("Esc close"), "the till did not come up"):
        w.ended(0)
        return report(name, faults)
    step(w.screen().startswith("running 80x25"), "the screen is not 80 x 25")
    w.keys("Return")
    step(w.wait_for("Added Bread (white)"), "Enter added nothing")
    w.keys("Down", "Down", "Down", "Return", "Return")
    step(w.wait_for("2 x Eggs x10"), "the eggs were not added")
    w.point(9, 12)
    w.press()
    step(w.wait_for("Added Coffee 250g by a click"), "the click did not reach ADM_STATUS")
    w.release()
    behind = w.rows(7, 17)
    w.keys("F1")
    if step(w.wait_for("closes this help"), "the help pop-up did not show"):
        # The help closes at the release; the press is held until the program has seen it.
        w.point(12, 30)
        w.press()
        step(eventually(lambda: " held" in w.screen().split("\n")[0]), "the press was not seen")
        w.release()
        if step(w.wait_gone("closes this help"), "a click did not close the help"):
            step(w.rows(7, 17) == behind, "the screen behind the help did not come back")
    w.keys("Up", "Up", "Delete")
    step(w.wait_for("Took back Eggs x10"), "Del took nothing back")
    w.keys("Escape")
    step(w.wait_for("Y/N"), "Esc did not ask")
    w.keys("y")
    step(w.wait_for("exit 0 "), "the till did not end well")
    for text in ("Dropped the sale of 3 pieces, 3 430 Ft", "Total:                        0 Ft",
                 "Closed. Thank you"):
        if text not in w.screen():
            faults.append(f"the last screen lacks {text!r}")
    step(w.ended(), "the console window did not close")
    com2.read(0.3)
    got = com2.take()
    if got != frames:
        faults.append(f"COM2 received {got}, not {frames}")
    report(name, faults)


def clicks_test(x, program, where):
    """The till's clicks, the table of tests/scenarios/pos_clicks.table that every runtime
    runs: each row on a till started afresh."""
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scenarios",
                         "pos_clicks.table")
    keys = {"Enter": "Return"}  # tmux's key names where X's differ
    faults = []
    count = 0
    with open(table) as f:
        rows = [line for line in f if line.strip() and not line.startswith("#")]
    skipped = []
    for line in rows:
        name, steps, want = (p.strip() for p in line.split("|"))
        want = want.split(";")
        if "resize:" in steps:  # a console window here has no terminal to resize
            skipped.append(name)
            continue
        w = ConsoleWindow(x, program, console=program != "poswvt")
        ok = bool(w.window) and w.wait_for("Esc close")
        for step in steps.split():
            if not ok:
                break
            kind, _, arg = step.partition(":")
            if kind == "key":
                w.keys(keys.get(arg, arg))
            elif kind in ("click", "clicks"):
                r, c = map(int, arg.split(","))
                w.point(r, c)
                w.press()
                w.release()
                if kind == "clicks":
                    time.sleep(0.08)
                    w.press()
                    w.release()
            elif kind == "wait":
                ok = w.wait_for(arg.replace("_", " "))
            elif kind == "gone":
                ok = w.wait_gone(arg.replace("_", " "))
        lines = w.screen().split("\n")
        got = [" ".join(l[43:77].split()) for l in lines[5:15]]
        got = [g for g in got if g] + [" ".join(l[l.index("Total:"):].split())
                                       for l in lines[1:26] if "Total:" in l]
        if not ok or got != want:
            faults.append(f"{name}: got {got}, wanted {want}; the screen:\n" +
                          "\n".join(lines[1:26]))
        count += 1
        if w.window:  # closed as the assistant closes it: Esc, and Y when it asks
            w.keys("Escape")
            if w.wait_for("Y/N", 5):
                w.keys("y")
        if not w.ended():
            faults.append(f"{name}: the till did not end")
    report(f"the till's clicks {where} ({count} rows of the table"
           + (f"; not {', '.join(skipped)}, which resizes a terminal)" if skipped else ")"),
           faults)


def terminal_test():
    """The till under Wine on a terminal (tmux), built with wine_console.prg, which wakes the
    keyboard of Wine's console there: Enter adds the bread, Esc and Y close it."""
    socket = f"xbn-wine-harbour-{os.getpid()}"
    screen_file = os.path.join(programs, "posterm.screen")
    if os.path.exists(screen_file):
        os.remove(screen_file)
    seen_screens.discard(screen_file)

    def screen():
        return read_screen(screen_file)

    def tmux(*args):
        subprocess.run(["tmux", "-L", socket, *args], **quiet)

    env = dict(os.environ, XBN_SCREEN=windows_path(screen_file))
    env.pop("DISPLAY", None)  # Wine's console on the terminal, not in a window
    faults = []
    subprocess.run(["tmux", "-L", socket, "new-session", "-d", "-x", "80", "-y", "25",
                    "wine posterm.exe; sleep 60"], env=env, cwd=programs, **quiet)
    try:
        for keys, text, what in ((None, "Esc close", "the till did not come up"),
                                 ("Enter", "Added Bread (white)", "Enter did not reach it"),
                                 ("Escape", "Y/N", "Esc did not ask"),
                                 ("y", "exit 0 ", "Y did not close it")):
            if keys:
                tmux("send-keys", keys)
            if not eventually(lambda: text in screen()):
                faults += [what, "the screen:\n" + screen()]
                break
    finally:
        tmux("kill-server")
        # tmux leaves its socket behind.
        path = os.path.join(os.environ.get("TMUX_TMPDIR", "/tmp"), f"tmux-{os.getuid()}", socket)
        if os.path.exists(path):
            os.remove(path)
    report("point of sale under Wine on a terminal, with wine_console.prg", faults)


def mouse_test(x):
    """The mouse routines on GTWIN's mouse: presses and releases of the left and right
    buttons, inside and outside the limits (rows 2 to 10, columns 3 to 20): a press outside
    is not taken, for the cursor held at the limits is not where the pointer is."""
    lines_file = os.path.join(programs, "mouse.txt")
    if os.path.exists(lines_file):
        os.remove(lines_file)

    def lines():
        try:
            with open(lines_file) as f:
                return f.read().replace("\r\n", "\n").splitlines()
        except FileNotFoundError:
            return []

    w = ConsoleWindow(x, "mouse", windows_path(lines_file))
    faults = []
    if not (w.window and eventually(lambda: len(lines()) == 1)):
        faults.append("the program did not come up")
    else:
        def report_line():
            n = len(lines())
            w.keys("n")
            if not eventually(lambda: len(lines()) > n):
                faults.append(f"no line after {lines()}")

        report_line()
        w.point(7, 4)
        w.press()
        report_line()
        w.release()
        report_line()
        w.point(20, 67)
        w.press(3)
        report_line()
        w.release(3)
        w.point(0, 0)
        w.press()
        report_line()
        w.release()
        w.keys("q")
    expected = ["enable .T.",
                "status 0 0 5 6 row 5 column 6 button 0",
                "status 1 1 7 4 row 7 column 4 button 1",
                "status 0 0 7 4 row 7 column 4 button 0",
                "status 0 0 10 20 row 10 column 20 button 0",
                "status 0 0 2 3 row 2 column 3 button 0"]
    if lines() != expected:
        faults.append(f"got {lines()}")
    if not w.ended():
        faults.append("the program did not end")
    report("the mouse routines on GTWIN's mouse in a console window", faults)


# The X server first: Wine's desktop, started with the server, takes its display then.
absent = xsession.missing(("Xvfb", "xdotool"))
x = None if absent else xsession.XSession(width=1024, height=768)
if x:
    os.environ["DISPLAY"] = x.display
com1, com2 = Port(), Port()
try:
    map_ports([com1, com2])
    display_tests(com1, com2)
    terminal_test()
    if not x:
        report("the console window", [f"not installed: {' '.join(absent)}"])
    else:
        console_settings()
        pos_test(x, com2, "pos", "in a console window (GTWIN)")
        pos_test(x, com2, "poswvt", "in a window of its own (GTWVT)")
        clicks_test(x, "pos", "in a console window (GTWIN)")
        clicks_test(x, "poswvt", "in a window of its own (GTWVT)")
        mouse_test(x)
finally:
    if x:
        x.close()
    for n in (1, 2):
        subprocess.run(["wine", "reg", "delete", r"HKLM\Software\Wine\Ports", "/v", f"COM{n}",
                        "/f"], **quiet)
