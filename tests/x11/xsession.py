"""A desktop of its own for tests: an X server with no screen (Xvfb), windows on it driven with
real key presses and mouse clicks (xdotool), and what they show read back, as pixels from the
server's frame buffer or, for an xterm, as the text of its screen.

    with XSession() as x:
        term = x.xterm(["build/xbn", "--tty", "examples/pos.prg"], cols=80, rows=25)
        x.wait(lambda: "point of sale" in term.text(), "the till's title")
        term.click(8, 10)                 # row 8, column 10 (from 0), left button
        x.window_pixel(term.window, 5, 5)  # (r, g, b) of a pixel of the window

A window of another program (a Wine console, say) is found with find_window and driven with
key, type_text and click_at; pixels and window_geometry read what it shows.

missing() names the programs that are not installed, so that a test can skip with the reason.
"""
import os
import re
import shutil
import signal
import struct
import subprocess
import tempfile
import time

SGR = re.compile(r"\x1b\[[0-9;]*m")
PROGRAMS = ("Xvfb", "xdotool", "xterm")


def missing(programs=PROGRAMS):
    """The programs of the list that are not on PATH."""
    return [p for p in programs if shutil.which(p) is None]


class TimedOut(AssertionError):
    pass


class XSession:
    """Xvfb on a free display number, with its frame buffer in a temporary folder; everything
    started through it is ended with it."""

    def __init__(self, width=1280, height=800, timeout=20.0):
        self.timeout = timeout
        self.tmp = tempfile.mkdtemp(prefix="xsession-")
        self.children = []
        read_fd, write_fd = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24",
             "-fbdir", self.tmp, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as f:
            while not number.endswith(b"\n"):
                b = f.read(1)
                if not b:
                    break
                number += b
        if not number.strip():
            self.close()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()
        self.env = dict(os.environ, DISPLAY=self.display)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        for p in reversed(self.children + [self.server]):
            if p.poll() is None:
                p.send_signal(signal.SIGTERM)
                try:
                    p.wait(5)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.children = []
        shutil.rmtree(self.tmp, ignore_errors=True)

    def start(self, argv, **kwargs):
        """A program on this display, ended with the session."""
        p = subprocess.Popen(argv, env=kwargs.pop("env", self.env), stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)
        self.children.append(p)
        return p

    def xdotool(self, *args):
        r = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True,
                           text=True, timeout=self.timeout)
        return r.stdout.strip()

    def wait(self, cond, what, timeout=None):
        """Waits until cond() is true; fails naming what was awaited."""
        deadline = time.monotonic() + (timeout or self.timeout)
        while time.monotonic() < deadline:
            if cond():
                return
            time.sleep(0.05)
        if not cond():
            raise TimedOut(f"timed out waiting for {what}")

    # Windows

    def find_window(self, name, timeout=None):
        """The id of the first window whose title matches the regular expression name."""
        found = []

        def search():
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                                 env=self.env, capture_output=True, text=True).stdout.split()
            found[:] = out
            return bool(out)

        self.wait(search, f"a window named {name!r}", timeout)
        return found[0]

    def window_geometry(self, window):
        """(x, y, width, height) of the window on the screen."""
        values = {}
        for line in self.xdotool("getwindowgeometry", "--shell", window).splitlines():
            k, _, v = line.partition("=")
            values[k] = int(v) if v.lstrip("-").isdigit() else v
        return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]

    def focus(self, window):
        # No window manager: the keyboard goes to the window given the focus, wherever the
        # pointer is (the pointer stays put, as a program may follow it).
        self.xdotool("windowfocus", "--sync", window)

    def key(self, window, *keys):
        """Key presses by X key name: Return, Escape, Down, F1, alt+x, ctrl+l."""
        self.focus(window)
        self.xdotool("key", "--clearmodifiers", "--delay", 30, *keys)

    def type_text(self, window, text):
        self.focus(window)
        self.xdotool("type", "--delay", 30, text)

    def move_to(self, window, x, y):
        """The pointer to a pixel of the window."""
        self.xdotool("mousemove", "--window", window, x, y)

    def click_at(self, window, x, y, button=1):
        """A press and a release of the button at a pixel of the window."""
        self.move_to(window, x, y)
        self.xdotool("click", button)

    def resize(self, window, width, height):
        self.xdotool("windowsize", "--sync", window, width, height)

    # Pixels

    def screenshot(self):
        """The whole screen, read from the server's frame buffer (an XWD image)."""
        with open(os.path.join(self.tmp, "Xvfb_screen0"), "rb") as f:
            data = f.read()
        return Image(data)

    def window_pixel(self, window, x, y):
        wx, wy, _, _ = self.window_geometry(window)
        return self.screenshot().pixel(wx + x, wy + y)

    # An xterm

    def xterm(self, argv, cols=80, rows=25, font="DejaVu Sans Mono", size=10, resources=(),
              env=None):
        """An xterm running argv; env, when given, is added to the session's environment (a
        locale: LANG=C gives an xterm that is not UTF-8)."""
        return Xterm(self, argv, cols, rows, font, size, resources, env)


class Image:
    """A 24-bit XWD image as Xvfb keeps its screen: pixel(x, y) is (red, green, blue)."""

    def __init__(self, data):
        header = struct.unpack(">25I", data[:100])
        (header_size, _, _, _, self.width, self.height, _, byte_order, _, _, _, bits,
         self.stride, _, _, _, _, _, _, ncolours) = header[:20]
        if bits != 32:
            raise ValueError(f"frame buffer of {bits} bits a pixel, not 32")
        self.little = byte_order == 0
        self.data = data
        self.offset = header_size + ncolours * 12

    def pixel(self, x, y):
        at = self.offset + y * self.stride + x * 4
        b = self.data[at:at + 4]
        v = int.from_bytes(b, "little" if self.little else "big")
        return (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF

    def save_png(self, path, box=None):
        """The image, or the box (x, y, width, height) of it, as a PNG file: to look at what
        a failing test saw."""
        import zlib
        x0, y0, w, h = box or (0, 0, self.width, self.height)
        rows = b"".join(b"\0" + bytes(c for x in range(x0, x0 + w) for c in self.pixel(x, y))
                        for y in range(y0, y0 + h))

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                    chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


class Xterm:
    """An xterm of cols x rows running argv, with no border, black on white as it comes."""

    PRINT_KEY = "ctrl+shift+F12"  # bound to print-immediate: the screen's text to a file

    def __init__(self, x, argv, cols, rows, font, size, resources, env=None):
        self.x = x
        self.cols, self.rows = cols, rows
        self.title = f"xsession-xterm-{os.getpid()}-{len(x.children)}"
        self.prints = tempfile.mkdtemp(prefix="prints-", dir=x.tmp)
        settings = [
            f"XTerm*printFileImmediate: {self.prints}/screen",
            "XTerm*printOptsImmediate: 1",  # the screen shown, normal or alternate
            "XTerm*printModeImmediate: 2",  # with the colours, as escape sequences
            "XTerm*allowTitleOps: false",   # the title stays ours, to find the window by
            "XTerm*VT100.translations: #override Ctrl Shift <Key>F12: print-immediate()",
            *resources,
        ]
        argv_xterm = ["xterm", "-b", "0", "-bw", "0", "+sb", "-geometry", f"{cols}x{rows}+0+0",
                      "-title", self.title, "-fa", font, "-fs", str(size)]
        for r in settings:
            argv_xterm += ["-xrm", r]
        self.process = x.start(argv_xterm + ["-e", *argv], env=dict(x.env, **(env or {})))
        self.window = x.find_window(self.title)
        self.measure()

    def measure(self):
        """The size of a cell in pixels, from the window's size (there is no border)."""
        _, _, w, h = self.x.window_geometry(self.window)
        self.cell_w, self.cell_h = w // self.cols, h // self.rows

    def styled(self):
        """The screen's lines with the escape sequences of their colours and attributes."""
        for name in os.listdir(self.prints):
            os.unlink(os.path.join(self.prints, name))
        self.x.key(self.window, self.PRINT_KEY)
        printed = []

        def done():
            names = os.listdir(self.prints)
            if not names:
                return False
            with open(os.path.join(self.prints, names[0]), "rb") as f:
                data = f.read()
            # Complete once it holds every row (xterm ends each with a carriage return).
            if data.count(b"\r") < self.rows:
                return False
            printed[:] = [data]
            return True

        self.x.wait(done, "xterm to print its screen")
        text = printed[0].decode("utf-8", "replace")
        return [line.replace("\x1b#5", "") for line in text.split("\r")[:self.rows]]

    def text(self):
        """The screen as plain text, one line a row, joined with newlines."""
        return "\n".join(SGR.sub("", line).lstrip("\n") for line in self.styled())

    def cell_pixel(self, row, col, dx=None, dy=None):
        """A pixel of a cell (by default its centre), relative to the window."""
        return (col * self.cell_w + (self.cell_w // 2 if dx is None else dx),
                row * self.cell_h + (self.cell_h // 2 if dy is None else dy))

    def cell_colour(self, row, col):
        """The colour at the cell's top left corner: its background, in a monospaced font."""
        x, y = self.cell_pixel(row, col, 0, 0)
        return self.x.window_pixel(self.window, x, y)

    def key(self, *keys):
        self.x.key(self.window, *keys)

    def type_text(self, text):
        self.x.type_text(self.window, text)

    def move(self, row, col):
        self.x.move_to(self.window, *self.cell_pixel(row, col))

    def click(self, row, col, button=1):
        self.x.click_at(self.window, *self.cell_pixel(row, col), button)

    def resize(self, cols, rows):
        self.x.resize(self.window, cols * self.cell_w, rows * self.cell_h)
        self.cols, self.rows = cols, rows

    def alive(self):
        return self.process.poll() is None
