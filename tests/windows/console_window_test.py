"""The shell in a Wine console window (wineconsole), which has no escape-sequence mode: the
till of --tty drawn through the console's own calls, with keys and a click put into the
console's input, and the lines of --show; both read from the console's own screen by
console-peek.exe, which runs in the same console. Under Xvfb; skipped (exit 77) without it.
The Wine server is started again once the X server runs, so that Wine's desktop, which
starts with the server, has the display (the suite's other tests start it without one).
The scripts saved in UTF-8 with a byte-order mark, CP1250 and CP852 (tests/scripts/encoding_*)
print "6 Kenyér" on the console, whatever its code page.
Usage: console_window_test.py WINE WINESERVER PEEK XBN POS_PRG SESSION_PRG SCRIPTS_DIR"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "x11"))
import xsession  # noqa: E402

wine, wineserver, peek, xbn, pos, session, scripts = sys.argv[1:8]
quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
FRAMES = "═║╔╗╚╝─│┌┐└┘"


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(work, script, *args):
    """Runs xbn with ARGS in a console window by SCRIPT; the screen files console-peek wrote."""
    script_file = os.path.join(work, "script")
    with open(script_file, "w") as f:
        f.write("\n".join(script) + "\n")
    out = os.path.join(work, "screen")
    subprocess.run([wine, "wineconsole", win(peek), win(script_file), win(out), win(xbn), *args],
                   timeout=90, **quiet)
    return out


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return ""


def faults_of(screen, wanted):
    text = "\n".join(screen.split("\n")[1:26])
    faults = [f"the screen lacks {w!r}" for w in wanted if w not in text]
    if not any(c in text for c in FRAMES):
        faults.append("no frame drawn with lines")
    for junk in ("\x1b", "[0m", "[0;", "Γ"):
        if junk in text:
            faults.append(f"the screen shows {junk!r}")
    return faults


absent = xsession.missing(("Xvfb",))
if absent:
    print(f"skipped: not installed: {' '.join(absent)}")
    sys.exit(77)
failed = 0
with xsession.XSession(width=1024, height=768) as x, tempfile.TemporaryDirectory() as work:
    os.environ["DISPLAY"] = x.display
    subprocess.run([wineserver, "-k"], **quiet)
    subprocess.run([wineserver, "-p"], check=True, **quiet)
    subprocess.run([wine, "wineboot"], **quiet)
    for value, data in (("ScreenBufferSize", "0x00190050"), ("WindowSize", "0x00190050")):
        subprocess.run([wine, "reg", "add", r"HKCU\Console", "/v", value, "/t", "REG_DWORD",
                        "/d", data, "/f"], check=True, **quiet)
    # The till: Enter adds the bread, a click on the coffee's row adds it, Esc and Y close.
    out = run(work, ["wait Esc close", "key 13 13", "wait Added Bread (white)", "click 9 12",
                     "wait Added Coffee 250g by a click", "wait 1 x Coffee 250g", "key 27 27", "wait Y/N", "text y",
                     "end"], "--tty", win(pos))
    faults = []
    if not read(out).startswith("exit 0"):
        faults += ["the till did not end well", read(out)]
    after_click = read(out + ".6")
    faults += faults_of(after_click, ["1 x Bread (white)", "1 x Coffee 250g", "Ft"])
    if faults:
        failed += 1
        print("console window: the till with --tty FAILED")
        print("  " + "\n  ".join(faults))
        print(after_click)
    else:
        print("console window: the till with --tty ok")
    # --show: the scripted session's last screen as lines on the console.
    out = run(work, ["end"], "--show", win(session), win(pos))
    shown = read(out)
    faults = [] if shown.startswith("exit 0") else ["xbn --show did not end well"]
    faults += faults_of(shown, ["Closed. Thank you"])
    if faults:
        failed += 1
        print("console window: --show FAILED")
        print("  " + "\n  ".join(faults))
        print(shown)
    else:
        print("console window: --show ok")
    # Scripts in the encodings Windows users save, printing to the console.
    for name, args in (("encoding_utf_8_bom", []), ("encoding_cp1250", ["--codepage", "852", "--encoding", "cp1250"]),
                       ("encoding_cp852", ["--codepage", "852"])):
        out = run(work, ["end"], *args, win(os.path.join(scripts, name + ".prg")))
        shown = read(out)
        if shown.startswith("exit 0") and "6 Kenyér" in shown:
            print(f"console window: {name} ok")
        else:
            failed += 1
            print(f"console window: {name} FAILED")
            print(shown)
sys.exit(1 if failed else 0)
