#!/usr/bin/env python3
"""The program as a screen reader meets it, over the AT-SPI bus.

Starts a session bus, Xvfb, openbox and the accessibility bus, runs quillon
on the demo book with Qt's accessibility bridge on, gives it keys through
the X server (xdotool) and reads the accessible tree with pyatspi: the
headword list and its rows, the entry window's text and selection, and that
Alt+F, C in an entry window leaves the book open. Bounded to a minute.

    atspi_test.py --quillon BIN --book DEMO.vlx
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

from private_home import private_env

SKIP = 77
LIMIT = 60.0
SYSTEM_PYTHON = "/usr/bin/python3"


def reexec_if_needed():
    """pyatspi is a Debian package: run under the system's Python, in a
    session bus of our own."""
    try:
        import pyatspi  # noqa: F401
        have = True
    except ImportError:
        have = False
    if not have:
        if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        print("skipped: python3-pyatspi is missing")
        sys.exit(SKIP)
    if os.environ.get("QUILLON_ATSPI_BUS") != "1":
        if shutil.which("dbus-run-session") is None:
            print("skipped: dbus-run-session is missing")
            sys.exit(SKIP)
        env = dict(os.environ, QUILLON_ATSPI_BUS="1")
        os.execvpe("dbus-run-session", ["dbus-run-session", "--", sys.executable] + sys.argv, env)


class Failure(Exception):
    pass


def until(what, fn, deadline):
    while time.time() < deadline:
        try:
            value = fn()
        except Exception:  # the tree changes under the reader
            value = None
        if value:
            return value
        time.sleep(0.2)
    raise Failure("timed out waiting for " + what)


def walk(node, depth=0):
    if node is None or depth > 12:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    # A list's rows are many: the walk visits lists' first rows only.
    limit = 3 if node.getRoleName() in ("list", "table") else 200
    for i in range(min(count, limit)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from walk(child, depth + 1)


def find(app, role, name=None, prefix=None):
    for n in walk(app):
        try:
            if n.getRoleName() != role:
                continue
            if name is not None and n.name != name:
                continue
            if prefix is not None and not (n.name or "").startswith(prefix):
                continue
            return n
        except Exception:
            continue
    return None


def main():
    reexec_if_needed()
    import pyatspi

    ap = argparse.ArgumentParser()
    ap.add_argument("--quillon", required=True)
    ap.add_argument("--book", required=True)
    args = ap.parse_args()
    launcher = "/usr/libexec/at-spi-bus-launcher"
    for tool in ("Xvfb", "openbox", "xdotool"):
        if shutil.which(tool) is None:
            print("skipped: %s is missing" % tool)
            return SKIP
    if not os.path.exists(launcher):
        print("skipped: at-spi2-core is missing")
        return SKIP

    deadline = time.time() + LIMIT
    procs = []
    config = None
    try:
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        procs.append(xvfb)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        display = ":" + number.decode().strip()
        os.environ["DISPLAY"] = display
        env = dict(os.environ, DISPLAY=display)
        # The window manager keeps its state in a home of its own: other
        # sessions run openbox in parallel.
        wm_home = os.path.join(os.environ.get("TMPDIR", "/tmp"), "quillon-atspi-wm-%d" % os.getpid())
        os.makedirs(wm_home, exist_ok=True)
        procs.append(subprocess.Popen(["openbox"], env=dict(env, HOME=wm_home, XDG_CONFIG_HOME=wm_home,
                                                            XDG_CACHE_HOME=wm_home),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        procs.append(subprocess.Popen([launcher, "--launch-immediately"], env=env,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
        time.sleep(1.0)
        config = tempfile.mkdtemp(prefix="quillon-atspi-")
        qenv = dict(private_env(env, config), QT_QPA_PLATFORM="xcb",
                    QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        # libxkbcommon reads keymap names past their end, which AddressSanitizer's
        # strict string checks report; the program's own strings stay checked
        # in the other tests.
        if "ASAN_OPTIONS" in qenv:
            qenv["ASAN_OPTIONS"] = qenv["ASAN_OPTIONS"].replace("strict_string_checks=1",
                                                                "strict_string_checks=0")
        errors = open(os.path.join(config, "stderr.txt"), "w+")
        quillon = subprocess.Popen([args.quillon, args.book], env=qenv,
                                   stdout=subprocess.DEVNULL, stderr=errors)
        procs.append(quillon)

        def the_app():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                a = desktop.getChildAtIndex(i)
                if a is not None and find(a, "frame", prefix="Velmor Orvane") is not None:
                    return a
            return None

        app = until("the program on the accessibility bus", the_app, deadline)

        # The headword list: every headword a row, named with it.
        lst = until("the headword list", lambda: find(app, "list", name="Quillon Glossary"), deadline)
        if lst.childCount != 304:
            raise Failure("the list has %d rows, not 304" % lst.childCount)
        if lst.getChildAtIndex(0).name != "abridgement":
            raise Failure("row 0 is %r" % lst.getChildAtIndex(0).name)
        field = find(app, "text", name="Search for")
        if field is None:
            raise Failure("no field named 'Search for'")

        # The entry window: its lines, the first word selected.
        win = until("the program's window",
                    lambda: subprocess.run(["xdotool", "search", "--name", "Velmor Orvane"],
                                           capture_output=True, text=True, env=env).stdout.split(),
                    deadline)
        subprocess.run(["xdotool", "windowactivate", "--sync", win[0]], env=env)
        subprocess.run(["xdotool", "type", "--delay", "30", "abridgement"], env=env)
        subprocess.run(["xdotool", "key", "Return"], env=env)
        entry = until("the entry window's text",
                      lambda: find(app, "text", name="Quillon Glossary: abridgement"), deadline)
        text = entry.queryText()
        body = text.getText(0, text.characterCount)
        if "A shortened edition of a dictionary" not in body:
            raise Failure("the entry's text lacks its definition: %r" % body[:200])
        if text.getNSelections() != 1:
            raise Failure("the entry has %d selections" % text.getNSelections())
        start, end = text.getSelection(0)
        if body[start:end] != "abridgement":
            raise Failure("the selection is %r" % body[start:end])
        states = entry.getState()
        if not states.contains(pyatspi.STATE_MULTI_LINE) or states.contains(pyatspi.STATE_EDITABLE):
            raise Failure("the entry is not a read-only multi-line text")

        # Alt+F, C in the entry window closes the entry, not the book.
        subprocess.run(["xdotool", "key", "alt+f"], env=env)
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "c"], env=env)
        until("the entry window to close",
              lambda: find(app, "text", name="Quillon Glossary: abridgement") is None or
              not find(app, "text", name="Quillon Glossary: abridgement").getState().contains(
                  pyatspi.STATE_SHOWING), deadline)
        time.sleep(0.5)
        if find(app, "list", name="Quillon Glossary") is None:
            raise Failure("Alt+F, C in the entry window closed the book")
        if quillon.poll() is not None:
            raise Failure("the program ended with %s" % quillon.returncode)
        errors.flush()
        errors.seek(0)
        report = errors.read()
        if "Sanitizer" in report or "runtime error:" in report:
            raise Failure("the program reported an error")
        print("atspi: all checks passed")
        return 0
    except Failure as f:
        print("FAILED:", f)
        if config is not None and os.path.exists(os.path.join(config, "stderr.txt")):
            with open(os.path.join(config, "stderr.txt")) as e:
                print(e.read()[:6000])
        return 1
    finally:
        for p in reversed(procs):
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    p.kill()
        if config is not None:
            shutil.rmtree(config, ignore_errors=True)
        shutil.rmtree(os.path.join(os.environ.get("TMPDIR", "/tmp"), "quillon-atspi-wm-%d" % os.getpid()),
                      ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
