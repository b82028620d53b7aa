#!/usr/bin/env python3
"""COM1 of a Wine prefix mapped to a pseudo-terminal through the registry (Wine's Ports key):
the shell under Wine drives it as --com2 COM1, and this side, the customer display, reads the
pseudo-terminal. The exact frame bytes and the line settings, a full device, a hang-up.
Usage: com_port_test.py WINE WINESERVER XBN_EXE (WINEPREFIX set)."""
import os
import pty
import select
import subprocess
import sys
import termios
import time
import tty

wine, wineserver, xbn = sys.argv[1:4]
quiet = {"stdout": subprocess.DEVNULL, "stderr": subprocess.DEVNULL}
failures = []


def check(what, got, want):
    if got != want:
        failures.append(f"{what}: got {got!r}, want {want!r}")


def read_for(fd, seconds):
    """Everything that comes on fd within seconds of quiet."""
    got = b""
    while select.select([fd], [], [], seconds)[0]:
        try:
            chunk = os.read(fd, 4096)
        except OSError:
            break
        if not chunk:
            break
        got += chunk
    return got


def run(statements, reader=None, options=()):
    """Runs the shell with COM1 as its COM2; reader(process) drives the display side while it
    runs. Returns the exit code, standard output, and the seconds taken."""
    args = [wine, xbn, "--com2", "COM1", *options]
    for s in statements:
        args += ["-e", s]
    start = time.monotonic()
    p = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if reader:
        reader(p)
    try:
        out, err = p.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        p.kill()
        out, err = p.communicate()
        failures.append(f"{statements}: the shell hung")
    if err:
        failures.append(f"{statements}: {err.decode(errors='replace')}")
    return p.returncode, out.decode(errors="replace"), time.monotonic() - start


master, slave = pty.openpty()
tty.setraw(slave)
device = os.ttyname(slave)
os.set_blocking(master, False)

# Wine's mount manager maps the port when the server starts: map it, then start a server kept
# for the rest of the suite, its output (an object table on a hang-up) sent nowhere.
subprocess.run([wine, "reg", "add", r"HKLM\Software\Wine\Ports", "/v", "COM1", "/t", "REG_SZ",
                "/d", device, "/f"], check=True, **quiet)
subprocess.run([wineserver, "-k"], **quiet)
subprocess.run([wineserver, "-p"], check=True, **quiet)
subprocess.run([wine, "wineboot"], **quiet)

# The frames exactly, LF, CR and NUL among them, and the port set raw at 9600 8N1.
code, out, _ = run(["KIJELZO(1649, 2)", "KIJELZO(1048, 2)", "KIJELZO(1234, 2)", "KIJELZO(0, 2)"])
check("exit", code, 0)
check("frames", read_for(master, 2).hex(" ").upper(),
      "FF 16 49 0A FF 10 48 0D FF 12 34 73 FF FF 00 AA")
attrs = termios.tcgetattr(slave)
check("speed", attrs[5], termios.B9600)
check("size and parity", attrs[2] & (termios.CSIZE | termios.PARENB | termios.CSTOPB),
      termios.CS8)
check("output processing", attrs[1] & termios.OPOST, 0)
check("flow control", attrs[0] & (termios.IXON | termios.IXOFF), 0)

# A full device: nobody reads. Each frame waits at most a second and is dropped whole.
filler = os.open(device, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
filled = 0
while True:
    try:
        filled += os.write(filler, b"x" * 512)
    except BlockingIOError:
        try:
            filled += os.write(filler, b"x")
            continue
        except BlockingIOError:
            if not select.select([], [filler], [], 0.2)[1]:
                break
os.close(filler)
# Once the display reads again, the next frame goes out. The display starts reading once the
# shell has given both frames up: then it sends a frame on COM1 (simulated), which its trace
# shows.
trace = "com_port_trace.txt"
if os.path.exists(trace):
    os.remove(trace)


def drain(p):
    deadline = time.monotonic() + 30
    while p.poll() is None and time.monotonic() < deadline:
        with open(trace, errors="replace") if os.path.exists(trace) else open(os.devnull) as f:
            if "out 03F8" in f.read():
                break
        time.sleep(0.05)
    check("the filler read back", read_for(master, 1), b"x" * filled)


code, out, seconds = run(["KIJELZO(1234, 2)", "KIJELZO(7, 2)", "KIJELZO(0, 1)",
                          "t := SECONDS()\nDO WHILE SECONDS() < t + 3\nENDDO",
                          "KIJELZO(5, 2)", "?? STRTOHEX(SIM_SENT(2))"], drain,
                         ["--trace=" + trace])
check("exit on a full device", code, 0)
check("sent after the full device", out, "FFFF05AF\n")
check("the frame after the full device", read_for(master, 1).hex(" ").upper(), "FF FF 05 AF")
if seconds > 10:
    failures.append(f"a full device took {seconds:.1f} s")

# A hang-up between frames: the first arrives, the rest is dropped, the shell ends well.
def hang_up(p):
    global master
    got = b""
    deadline = time.monotonic() + 20
    while len(got) < 4 and time.monotonic() < deadline:
        got += read_for(master, 0.5)
    check("frame before the hang-up", got.hex(" ").upper(), "FF FF 05 AF")
    os.close(master)
    master = -1


os.close(slave)
code, out, _ = run(["KIJELZO(5, 2)", "t := SECONDS()\nDO WHILE SECONDS() < t + 2\nENDDO",
                    "KIJELZO(1234, 2)", "KIJELZO(99, 2)", "?? STRTOHEX(SIM_SENT(2))"], hang_up)
check("exit after a hang-up", code, 0)
check("sent before the hang-up", out, "FFFF05AF\n")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
