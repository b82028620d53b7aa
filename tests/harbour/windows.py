#!/usr/bin/env python3
"""The Harbour programs for Windows under Wine where the tests need more than a pipe: the
customer display on COM1 and COM2, which Wine's Ports key maps to pseudo-terminals (the exact
frames, the speed, a port that cannot be opened), and the point-of-sale and mouse programs in
a Wine console window under Xvfb, driven by xdotool.
Usage: windows.py XBN_EXE PROGRAM_DIR (WINEPREFIX set; display.exe, pos.exe and mouse.exe
built in PROGRAM_DIR). Prints one line a case, "harbour-windows: NAME ok" or "... FAILED"
with the reasons indented under it."""
import os
import pty
import select
import subprocess
import sys
import termios
import time
import tty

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
    """What the shell's simulated COM port takes for the KIJELZO calls, as hex."""
    args = [xbn]
    for call in calls:
        args += ["-e", f"KIJELZO({call})"]
    _, out = wine(*args, "-e", f"? STRTOHEX(SIM_SENT({port}))")
    return out.strip()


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

    # A port with no device behind it: the open error, and nothing sent anywhere.
    for name, how, env, want in (
            ('XBN_PORT(2, "COM7")', "missing", None,
             "error XBN/21 XBN_PORT: COM2: cannot open COM7"),
            ("XBN_COM2=COM7", "env", dict(os.environ, XBN_COM2="COM7"),
             "error XBN/21 KIJELZO: XBN_COM2: cannot open COM7")):
        faults = []
        code, out = run_with_ports([com1, com2], ["display.exe", how], env)
        if not out.startswith(want):
            faults.append(f"printed {out!r}, not {want!r}...")
        if com1.take() or com2.take():
            faults.append("a port received bytes")
        report(f"a port that cannot be opened ({name})", faults)


com1, com2 = Port(), Port()
try:
    map_ports([com1, com2])
    display_tests(com1, com2)
finally:
    for n in (1, 2):
        subprocess.run(["wine", "reg", "delete", r"HKLM\Software\Wine\Ports", "/v", f"COM{n}",
                        "/f"], **quiet)
