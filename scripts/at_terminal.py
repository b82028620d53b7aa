#!/usr/bin/env python3
"""Runs a command as at a terminal where nobody types: its standard input (and controlling
terminal) a pseudo-terminal that stays open and silent, its output where this script's goes.
A test that reads its standard input by mistake then waits, as at a person's terminal, until
its time limit fails it by name. CI runs make test so (.ci/run).
Usage: at_terminal.py COMMAND [ARG...]"""
import os
import pty
import sys

if len(sys.argv) < 2:
    sys.exit("usage: at_terminal.py COMMAND [ARG...]")
master, slave = pty.openpty()
pid = os.fork()
if pid == 0:
    os.close(master)
    os.setsid()
    import fcntl
    import termios
    fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
    os.dup2(slave, 0)
    os.close(slave)
    try:
        os.execvp(sys.argv[1], sys.argv[1:])
    except OSError as e:
        print(f"at_terminal.py: cannot run {sys.argv[1]}: {e.strerror}", file=sys.stderr)
        os._exit(127)
os.close(slave)
_, status = os.waitpid(pid, 0)
os.close(master)
sys.exit(os.waitstatus_to_exitcode(status) if status & 0x7F == 0 else 128 + (status & 0x7F))
