#!/usr/bin/env python3
"""The real program on a real X server with a real window manager.

Starts Xvfb and openbox, runs quillon in script mode on them and gives it
input through the X server with xdotool, the way a user's mouse and keyboard
reach it: title bars clicked, dragged and double-clicked, the minimize,
maximize, restore and close boxes, corners dragged, clicks between windows,
menus opened with the mouse. The offscreen platform sees none of the window
manager's activation and focus traffic; this does.

The program's script waits for files this test creates ("wait-file"), so
each checkpoint's dump shows the state the X input left, without timing
guesses. Every session ends with a check that the program is still alive
and, at its end, exits with 0 and without a sanitizer report.

    realx_test.py --quillon BIN --vlx VLX --book DEMO.vlx SESSION
"""

import argparse
import json
import os
import queue
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from private_home import private_env

CHECKPOINT_TIMEOUT = 30.0


class Failure(Exception):
    pass


def run(*cmd, **kw):
    return subprocess.run(cmd, check=False, capture_output=True, text=True, **kw)


class Display:
    """An Xvfb server on a free display number, with openbox managing it."""

    def __init__(self, scale, home):
        self.scale = scale
        read_fd, write_fd = os.pipe()
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise Failure("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()
        # Each session's window manager has a home of its own: sessions run
        # in parallel, and openbox keeps its state there.
        self.env = dict(os.environ, DISPLAY=self.name, HOME=home, XDG_CONFIG_HOME=home,
                        XDG_CACHE_HOME=home, XDG_RUNTIME_DIR=home)
        self.env.pop("QT_QPA_PLATFORM", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.wm = None
        # A loaded machine can be slow to start it; one that fails is
        # started again.
        deadline = time.time() + 60
        while time.time() < deadline:
            if self.wm is None or self.wm.poll() is not None:
                self.wm = subprocess.Popen(["openbox"], env=self.env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root", env=self.env).stdout:
                # Let the window manager finish starting (it sets the focus
                # as its last step) before a program maps its windows.
                time.sleep(1.0)
                return
            time.sleep(0.1)
        raise Failure("openbox did not start")

    def close(self):
        for p in (self.wm, self.xvfb):
            if p is None:
                continue
            p.terminate()
            try:
                p.wait(5)
            except subprocess.TimeoutExpired:
                p.kill()

    def xdotool(self, *args):
        r = run("xdotool", *[str(a) for a in args], env=self.env)
        if r.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(map(str, args)), r.stderr.strip()))
        return r.stdout

    def click(self, x, y, repeat=1):
        # The pointer comes from nearby, as a hand moves it: a window's title
        # bar learns which of its parts is under the pointer from motion.
        self.xdotool("mousemove", "--sync", x - 6, y - 6, "sleep", "0.05",
                     "mousemove", "--sync", x, y, "sleep", "0.05",
                     "click", "--repeat", repeat, "--delay", 120, 1)
        time.sleep(0.3)

    def drag(self, x, y, dx, dy):
        self.xdotool("mousemove", "--sync", x, y, "sleep", "0.05", "mousedown", 1,
                     "sleep", "0.1", "mousemove", "--sync", x + dx // 2, y + dy // 2,
                     "sleep", "0.1", "mousemove", "--sync", x + dx, y + dy,
                     "sleep", "0.1", "mouseup", 1)
        time.sleep(0.3)

    def key(self, *keys):
        self.xdotool("key", "--delay", 60, *keys)
        time.sleep(0.2)

    def top_level(self, title):
        """Frame geometry (x, y, w, h, frame extents) of the top-level window
        whose title is exactly `title`."""
        out = self.xdotool("search", "--sync", "--onlyvisible", "--name", "^%s$" % title)
        wid = out.split()[0]
        # xwininfo gives the client's true place inside the frame (xdotool's
        # geometry counts the frame twice under a reparenting manager).
        info = {}
        for line in run("xwininfo", "-id", wid, env=self.env).stdout.splitlines():
            key, _, value = line.strip().partition(":")
            info[key] = value.strip()
        extents = run("xprop", "-id", wid, "_NET_FRAME_EXTENTS", env=self.env).stdout
        left, right, top, bottom = [int(v) for v in extents.split("=")[1].split(",")]
        return wid, int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"]), \
            int(info["Width"]), int(info["Height"]), (left, right, top, bottom)


class Program:
    """quillon in script mode: a checkpoint creates the file the script
    waits for and returns the dump that follows it."""

    def __init__(self, args, display, work, books, before="", checkpoints=400):
        self.display = display
        self.count = checkpoints
        self.work = work
        lines = [before] if before else []
        for n in range(checkpoints):
            lines.append("wait-file %s %d" % (self.go(n), CHECKPOINT_TIMEOUT * 1000 * 4))
            lines.append("dump")
        script = os.path.join(work, "script.txt")
        with open(script, "w") as f:
            f.write("\n".join(lines) + "\n")
        self.next = 0
        env = dict(private_env(display.env, os.path.join(work, "program")),
                   QT_SCALE_FACTOR=str(display.scale), XDG_RUNTIME_DIR=work)
        # xkbcommon's X11 keymap reader strndup()s bounded, unterminated
        # names, which AddressSanitizer's strict string checks take for an
        # overflow: the check stays on for our code in every other test.
        if "ASAN_OPTIONS" in env:
            env["ASAN_OPTIONS"] = env["ASAN_OPTIONS"].replace("strict_string_checks=1",
                                                              "strict_string_checks=0")
        self.stderr = open(os.path.join(work, "stderr.txt"), "w+")
        self.proc = subprocess.Popen([args.quillon, "--script", script] + books, cwd=work, env=env,
                                     stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()

    def started(self):
        """The first dump once the main window is up and has the focus, as
        the window manager gives it to a new window (asked again if it has
        not yet, which a loaded machine can delay)."""
        deadline = time.time() + 20
        while True:
            dump = self.checkpoint("start")
            if dump["focus"] is not None:
                time.sleep(0.5)
                dump = self.checkpoint("start")
                if dump["focus"] is not None:
                    return dump
            if time.time() > deadline:
                expect(False, "the program never got the focus", dump)
            self.display.xdotool("search", "--name", "^Velmor Orvane", "windowactivate")
            time.sleep(0.5)

    def go(self, n):
        return os.path.join(self.work, "go%d" % n)

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def alive(self, what):
        time.sleep(0.2)
        if self.proc.poll() is not None:
            raise Failure("the program died after %s (exit %s)\n%s" % (what, self.proc.returncode,
                                                                        self.errors()))

    def checkpoint(self, what):
        self.alive(what)
        open(self.go(self.next), "w").close()
        self.next += 1
        try:
            line = self.lines.get(timeout=CHECKPOINT_TIMEOUT)
        except queue.Empty:
            raise Failure("no dump after %s" % what)
        if line is None:
            raise Failure("the program ended after %s (exit %s)\n%s" % (
                what, self.proc.wait(), self.errors()))
        return json.loads(line)

    def until(self, what, cond, failure):
        """Checkpoints until `cond` holds of the dump: the window manager
        and the X server may still be passing the input on."""
        deadline = time.time() + 10
        while True:
            dump = self.checkpoint(what)
            try:
                if cond(dump):
                    return dump
            except (TypeError, KeyError):
                pass
            if time.time() > deadline:
                expect(False, "%s, after %s" % (failure, what), dump)
            time.sleep(0.2)

    def errors(self):
        self.stderr.seek(0)
        return self.stderr.read()

    def finish(self, what):
        try:
            code = self.proc.wait(20)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            raise Failure("the program did not end after %s" % what)
        err = self.errors()
        if code != 0 or "Sanitizer" in err or "runtime error" in err:
            raise Failure("exit %d after %s\n%s" % (code, what, err))


def window(dump, target):
    for w in dump["windows"]:
        if w["target"] == target:
            return w
    return None


def expect(cond, what, dump=None):
    if not cond:
        raise Failure(what + ("\nfocus %s, windows %s" % (dump["focus"], json.dumps(dump["windows"]))
                              if dump else ""))


class Frame:
    """Where a document window's title bar and boxes are on the screen."""

    def __init__(self, w, scale):
        self.top, self.left, self.bottom, self.right = w["screen"]
        self.s = scale

    def title(self):
        # Near the right end, left of the boxes: the part least often under
        # another window cascaded below and to the right.
        return max(self.left + int(10 * self.s), self.right - int(80 * self.s)), \
            self.top + int(10 * self.s)

    def box(self, n):
        # Close, maximize, minimize from the right.
        return self.right - int((15 + 20 * n) * self.s), self.top + int(10 * self.s)


def focus_in_book(dump, slot):
    return dump["focus"] in ("field:%d" % slot, "list:%d" % slot, "index:%d" % slot,
                             "entry:%d" % slot)


def document_gestures(d, p, target, slot, s, resizable=True):
    """The gestures every document window must survive, with the state
    each leaves."""
    dump = p.started()
    w = window(dump, target)
    expect(w is not None and w["visible"], "%s is not shown" % target, dump)
    f = Frame(w, s)
    d.click(*f.title())
    dump = p.until("a click on the title bar of " + target, lambda dump: focus_in_book(dump, slot),
                    "the focus left book %d" % slot)

    x, y = f.title()
    d.drag(x, y, int(90 * s), int(60 * s))
    def followed(dump):
        moved = window(dump, target)["screen"]
        return abs(moved[1] - f.left - int(90 * s)) <= 2 and abs(moved[0] - f.top - int(60 * s)) <= 2
    dump = p.until("dragging " + target, followed, "%s did not follow the drag" % target)
    f = Frame(window(dump, target), s)

    d.click(*f.title(), repeat=2)
    dump = p.until("a double click on the title bar of " + target, lambda dump: window(dump, target)["state"] == "maximized",
                    "%s is not maximized" % target)
    main = Frame(window(dump, "main"), s)
    # A maximized document window's boxes sit at the right of the menu bar.
    d.click(main.right - int(32 * s), main.top - int(10 * s))
    dump = p.until("the restore box of " + target, lambda dump: window(dump, target)["state"] == "normal",
                    "%s was not restored" % target)
    f = Frame(window(dump, target), s)

    d.click(*f.box(1))
    dump = p.until("the maximize box of " + target, lambda dump: window(dump, target)["state"] == "maximized",
                    "%s is not maximized" % target)
    d.click(main.right - int(32 * s), main.top - int(10 * s))
    dump = p.until("restoring " + target, lambda dump: window(dump, target)["state"] == "normal",
                   "%s was not restored" % target)
    f = Frame(window(dump, target), s)

    d.click(*f.box(2))
    dump = p.until("the minimize box of " + target,
                   lambda dump: window(dump, target)["state"] == "minimized",
                   "%s is not minimized" % target)
    mini = window(dump, target)
    d.click(*Frame(mini, s).title(), repeat=2)
    dump = p.until("a double click on minimized " + target, lambda dump: window(dump, target)["state"] == "normal",
                    "%s was not restored" % target)
    f = Frame(window(dump, target), s)

    if resizable:
        corners = {"top left": (-1, -1), "top right": (1, -1), "bottom left": (-1, 1),
                   "bottom right": (1, 1)}
        for name, (sx, sy) in corners.items():
            f = Frame(window(dump, target), s)
            cx = f.right - 4 if sx > 0 else f.left + 3
            cy = f.bottom - 4 if sy > 0 else f.top + 3
            before = window(dump, target)["screen"]
            d.drag(cx, cy, int(12 * sx * s), int(12 * sy * s))
            dump = p.until("resizing %s from the %s corner" % (target, name),
                           lambda dump: window(dump, target)["screen"] != before,
                           "%s kept its size" % target)

    # The empty main window: the focus goes back to a book.
    main = window(dump, "main")
    d.click(main["screen"][3] - int(40 * s), main["screen"][2] - int(40 * s))
    dump = p.until("a click into the empty main window", lambda dump: dump["focus"] is not None and dump["focus"] != "main",
                    "the main window kept the focus")
    return dump


def menus_with_the_mouse(d, p, s):
    dump = p.checkpoint("before the menus")
    main = window(dump, "main")["screen"]
    for x in (20, 60, 110):
        d.click(main[1] + int(x * s), main[0] - int(10 * s))
        d.key("Escape")
    return p.checkpoint("menus opened with the mouse")


def session_index(args, d, work, s):
    second = os.path.join(work, "second.vlx")
    src = os.path.join(work, "second.jsonl")
    with open(src, "w") as f:
        for word in ("alpha", "beta", "gamma", "delta"):
            f.write(json.dumps({"headword": word, "text": "the word " + word}) + "\n")
    r = run(args.vlx, "import", "jsonl", src, "-o", second, "--title", "Second")
    expect(r.returncode == 0, "cannot build the second book: " + r.stderr)
    p = Program(args, d, work, [args.book, second])
    dump = document_gestures(d, p, "index:0", 0, s)
    # Between the windows of two books, side by side.
    x, y = Frame(window(dump, "index:0"), s).title()
    d.drag(x, y, int(400 * s), int(120 * s))
    dump = p.checkpoint("moving book 0 aside")
    for slot in (1, 0, 1):
        f = Frame(window(dump, "index:%d" % slot), s)
        d.click(*f.title())
        dump = p.until("a click on book %d's title bar" % slot, lambda dump: focus_in_book(dump, slot),
                        "book %d did not get the focus" % slot)
    dump = menus_with_the_mouse(d, p, s)
    f = Frame(window(dump, "index:1"), s)
    d.click(*f.box(0))
    dump = p.until("the close box of book 1", lambda dump: dump["openCount"] == 1 and window(dump, "index:1") is None,
                    "book 1 did not close")
    expect(focus_in_book(dump, 0), "book 0 did not get the focus", dump)
    return p


def session_entry(args, d, work, s):
    p = Program(args, d, work, [args.book], before="type agate\nkey Enter\nwait 300")
    dump = document_gestures(d, p, "entry:0", 0, s)
    f = Frame(window(dump, "entry:0"), s)
    d.click(*f.box(0))
    dump = p.until("the close box of the entry window",
                   lambda dump: window(dump, "entry:0") is None
                   or not window(dump, "entry:0")["visible"], "the entry window is still shown")
    expect(dump["openCount"] == 1, "closing the entry window closed the book", dump)
    return p


def top_level_gestures(d, p, title, s):
    wid, x, y, w, h, (left, right, top, bottom) = d.top_level(title)
    tx, ty = x + w // 2, y - top // 2
    d.click(tx, ty)
    p.alive("a click on the title bar of " + title)
    d.drag(tx, ty, 60, 40)
    wid, x2, y2, w, h, _ = d.top_level(title)
    expect(abs(x2 - x - 60) <= 2 and abs(y2 - y - 40) <= 2, "%s did not follow the drag" % title)
    d.click(x2 + w // 2, y2 - top // 2, repeat=2)
    p.alive("a double click on the title bar of " + title)
    wid, x, y, w, h, _ = d.top_level(title)
    d.click(x + w // 2, y - top // 2, repeat=2)
    p.alive("a second double click on the title bar of " + title)
    wid, x, y, w, h, _ = d.top_level(title)
    d.drag(x + w + right - 1, y + h + bottom - 1, 20, 20)
    p.alive("dragging the corner of " + title)
    d.xdotool("windowminimize", "--sync", wid)
    p.alive("minimizing " + title)
    d.xdotool("windowactivate", "--sync", wid)
    p.alive("restoring " + title)
    wid, x, y, w, h, _ = d.top_level(title)
    # openbox's close box is the rightmost button of the title bar.
    d.click(x + w + right - int(top * 0.6), y - top // 2)


def session_help(args, d, work, s):
    p = Program(args, d, work, [args.book], before="key F1\nwait 300")
    dump = p.until("opening Help Topics", lambda dump: [h["title"] for h in dump["help"]] == ["Help Topics"],
                    "no Help Topics")
    top_level_gestures(d, p, "Help Topics", s)
    dump = p.until("the close box of Help Topics", lambda dump: dump["help"] == [],
                    "Help Topics is still open")
    dump = p.until("after the help", lambda dump: focus_in_book(dump, 0),
                    "the focus did not go back to the book")
    return p


def session_book_menu(args, d, work, s):
    p = Program(args, d, work, [args.book], before="menu 1281\nwait 300")
    dump = p.until("opening Modify Book Menu", lambda dump: dump["dialog"] is not None and dump["dialog"]["title"] == "Modify Book Menu",
                    "no Modify Book Menu")
    # Clicks on the main window while the dialog is modal go nowhere.
    main = window(dump, "main")["screen"]
    d.click(main[3] - 40, main[2] - 40)
    p.alive("a click on the main window under a modal dialog")
    top_level_gestures(d, p, "Modify Book Menu", s)
    dump = p.until("the close box of Modify Book Menu", lambda dump: dump["dialog"] is None,
                    "Modify Book Menu is still open")
    p.checkpoint("after the dialog")
    return p


def session_search(args, d, work, s):
    src = os.path.join(work, "big.jsonl")
    book = os.path.join(work, "big.vlx")
    with open(src, "w") as f:
        for i in range(100000):
            f.write('{"headword":"w%06dq","text":"entry %d"}\n' % (i, i))
    r = run(args.vlx, "import", "jsonl", src, "-o", book, "--title", "Big")
    expect(r.returncode == 0, "cannot build the big book: " + r.stderr)
    p = Program(args, d, work, [book])
    dump = p.started()
    wid, x, y, w, h, (left, right, top, bottom) = d.top_level("Velmor Orvane")
    d.xdotool("type", "--delay", 30, "*777*q")
    # Enter starts the search; the close box is pressed while it runs.
    d.xdotool("key", "Return", "mousemove", x + w + right - int(top * 0.6), y - top // 2,
              "click", 1)
    p.finish("closing the main window during a search")
    return None


def session_keyboard(args, d, work, s):
    p = Program(args, d, work, [args.book], before="type agate\nkey Enter\nwait 300")
    dump = p.started()
    dump = p.until("opening the entry", lambda dump: dump["focus"] == "entry:0",
                   "the entry window does not have the focus")
    # A menu opened from the keyboard is for the window the user is in.
    d.key("alt+s")
    dump = p.until("Alt+S in the entry window", lambda dump: dump["menus"]["769"]["enabled"],
                   "Find Selection is grayed")
    d.key("Escape", "Escape")
    dump = p.until("closing the menu", lambda dump: dump["focus"] == "entry:0",
                   "the focus left the entry window")
    # Ctrl+F6 and Ctrl+Tab go round the document windows, Shift back.
    d.key("ctrl+F6")
    dump = p.until("Ctrl+F6 in the entry window",
                   lambda dump: dump["focus"] not in ("entry:0", None, ""),
                   "Ctrl+F6 left the focus in the entry window")
    d.key("ctrl+shift+Tab")
    dump = p.until("Ctrl+Shift+Tab back", lambda dump: dump["focus"] == "entry:0",
                   "Ctrl+Shift+Tab did not return to the entry window")
    d.key("alt+f")
    time.sleep(0.7)  # the menu opens before its item's letter is typed
    d.key("c")
    dump = p.until("Alt+F, C in the entry window",
                   lambda dump: not window(dump, "entry:0")["visible"],
                   "the entry window is still shown")
    expect(dump["openCount"] == 1, "Close from the entry window closed the book", dump)
    return p


SESSIONS = {
    "keyboard": session_keyboard,
    "index": session_index,
    "entry": session_entry,
    "help": session_help,
    "bookmenu": session_book_menu,
    "search": session_search,
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--quillon", required=True)
    ap.add_argument("--vlx", required=True)
    ap.add_argument("--book", required=True)
    ap.add_argument("--scale", type=int, default=1)
    ap.add_argument("session", choices=sorted(SESSIONS))
    args = ap.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo"):
        if shutil.which(tool) is None:
            print("skipped: %s is not installed" % tool)
            return 77
    args.book = os.path.abspath(args.book)
    args.quillon = os.path.abspath(args.quillon)
    args.vlx = os.path.abspath(args.vlx)
    work = tempfile.mkdtemp(prefix="quillon-realx-")
    wm_home = os.path.join(work, "wm")
    os.makedirs(wm_home)
    try:
        d = Display(args.scale, wm_home)
    except Failure as e:
        print("FAILED: %s" % e)
        shutil.rmtree(work, ignore_errors=True)
        return 1
    p = None
    try:
        p = SESSIONS[args.session](args, d, work, args.scale)
        if p is not None:
            # Whatever checkpoints are left run at once; the script then quits.
            while p.next < p.count and p.proc.poll() is None:
                open(p.go(p.next), "w").close()
                p.next += 1
            p.finish("the session " + args.session)
        print("ok: %s" % args.session)
        return 0
    except Failure as e:
        shot = os.path.join(tempfile.gettempdir(), "quillon-realx-%s.xwd" % args.session)
        run("xwd", "-root", "-silent", "-out", shot, env=d.env)
        print("FAILED: %s (screen: %s)" % (e, shot))
        return 1
    finally:
        if p is not None and p.proc.poll() is None:
            p.proc.send_signal(signal.SIGKILL)
        d.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
