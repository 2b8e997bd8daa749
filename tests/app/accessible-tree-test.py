#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

"""The window as a screen reader meets it: the real program under Xvfb with a desktop bus and
the accessibility bus, its tree read through AT-SPI (pyatspi). Every panel and the archive
window are opened from the menus; every control a person can reach (a button, a box, a list,
a menu entry...) must have a name, and the archive window must be a window.

    accessible-tree-test.py ORLISK [--dump]

Exits 77 when pyatspi, Xvfb, dbus-run-session or the accessibility bus cannot be had."""

import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
SYSTEM_PYTHON = "/usr/bin/python3"  # where Debian's python3-pyatspi is importable
BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
PATIENCE = 15.0  # seconds for the program or a window to appear

# What a person reaches with the keyboard or a pointer: each must be named.
NAMED_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "entry", "spin button", "slider", "table", "tree table", "list",
    "list box", "tree", "page tab", "page tab list", "menu item", "check menu item",
    "radio menu item", "menu", "link",
}
# Their parts, named by what they hold: a table's cells and headers, a list's entries.
PARTS_OF = {"table", "tree table", "list", "list box", "tree"}


def skip(why):
    print("SKIPPED: " + why + " (scripts/deps.sh)")
    sys.exit(SKIPPED)


def outer():
    """Checks what the test needs, then runs it again inside a desktop bus of its own."""
    if importlib.util.find_spec("pyatspi") is None:
        if os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != os.path.realpath(
                SYSTEM_PYTHON):
            os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON] + sys.argv)
        skip("pyatspi is not installed (python3-pyatspi)")
    for program in ("Xvfb", "dbus-run-session"):
        if shutil.which(program) is None:
            skip(program + " is not installed")
    if not os.access(BUS_LAUNCHER, os.X_OK):
        skip("the accessibility bus is not installed (at-spi2-core)")
    env = dict(os.environ, ORLISK_ACCESSIBLE_TREE_INNER="1")
    return subprocess.run(["dbus-run-session", "--", sys.executable] + sys.argv,
                          env=env).returncode


class Processes:
    """The test's own children, ended (SIGTERM, then SIGKILL) in the reverse order."""

    def __init__(self):
        self.children = []

    def start(self, argv, **kwargs):
        child = subprocess.Popen(argv, **kwargs)
        self.children.append(child)
        return child

    def end(self):
        for child in reversed(self.children):
            if child.poll() is None:
                child.send_signal(signal.SIGTERM)
                try:
                    child.wait(5)
                except subprocess.TimeoutExpired:
                    child.kill()
                    child.wait()


def start_display(processes):
    read, write = os.pipe()
    processes.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                     "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        skip("Xvfb did not start")
    return ":" + number


def eventually(condition, limit=PATIENCE):
    deadline = time.monotonic() + limit
    while True:
        found = condition()
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.1)


def walk(node, depth=0, captions=()):
    """Every node under node with its depth and the names of the panels around it; a control's
    parts are left out."""
    yield node, depth, captions
    try:
        role = node.getRoleName()
        count = node.childCount
    except Exception:  # a node that went away meanwhile
        return
    if role in PARTS_OF or role == "combo box":
        return
    if role in ("panel", "filler", "frame", "dialog", "split pane"):
        captions = captions + (node.name,)
    for i in range(min(count, 500)):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from walk(child, depth + 1, captions)


def describe(node):
    try:
        name, role, description = node.name, node.getRoleName(), node.description
    except Exception:
        return "(gone)"
    text = "%s %r" % (role, name)
    return text + (" (%s)" % description if description else "")


def find(application, role, name):
    for node, _, _ in walk(application):
        try:
            if node.getRoleName() == role and node.name == name:
                return node
        except Exception:
            continue
    return None


def press(application, menu_item):
    item = find(application, "menu item", menu_item)
    if item is None:
        raise AssertionError("no menu entry %r" % menu_item)
    action = item.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("press", "click", "toggle"):
            action.doAction(i)
            return
    action.doAction(0)


def inner(orlisk, dump):
    processes = Processes()
    program = None
    home = tempfile.mkdtemp(prefix="orlisk-a11y-")
    try:
        display = start_display(processes)
        os.environ["DISPLAY"] = display
        processes.start([BUS_LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL,
                        stderr=subprocess.DEVNULL)
        import pyatspi  # after the display and the buses: it reads them as it starts

        # A port is set, so the window starts without its first-run message.
        os.makedirs(os.path.join(home, "config", "Orlisk"))
        with open(os.path.join(home, "config", "Orlisk", "Orlisk.conf"), "w") as conf:
            conf.write("[Configuration]\nComPort=1\nShowSysTray=NO\n")
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"), QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox")
        log = open(os.path.join(home, "orlisk.log"), "w")
        program = processes.start([orlisk], env=env, stdout=log, stderr=subprocess.STDOUT)

        def application():
            if program.poll() is not None:
                raise AssertionError("orlisk ended (%d)" % program.returncode)
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.name.lower() == "orlisk":
                    if find(app, "menu item", "List") is not None:
                        return app
            return None

        app = eventually(application)
        if app is None:
            print("The program's tree did not appear on the accessibility bus")
            return 1

        # Each panel in turn, then the archive window; the lazily made ones join the tree.
        for entry in ("List", "Get and Send", "Configuration", "New", "Archive"):
            press(app, entry)
        eventually(lambda: any(w.name == "Orlisk - Archive" for w in app))

        unnamed = []
        seen = 0
        for window in app:
            for node, depth, captions in walk(window):
                seen += 1
                if dump:
                    print("  " * depth + describe(node))
                try:
                    role, name = node.getRoleName(), node.name
                except Exception:
                    continue
                # A control without a name of its own is called by the frame around it.
                if role in NAMED_ROLES and (not name.strip() or name in captions):
                    unnamed.append(describe(node) + " in " + describe(node.parent))
        windows = [(w.getRoleName(), w.name) for w in app]
        print("windows: %s; %d nodes" % (windows, seen))
        failed = False
        archive = [w for w in app if w.name == "Orlisk - Archive"]
        if not archive:
            print("FAIL: the archive window is not in the tree")
            failed = True
        elif archive[0].getRoleName() not in ("frame", "dialog", "window"):
            print("FAIL: the archive window is a %r, not a window" % archive[0].getRoleName())
            failed = True
        for control in unnamed:
            print("FAIL: no name of its own: " + control)
            failed = True
        return 1 if failed else 0
    finally:
        if program is not None and eventually(lambda: program.poll() is not None, 2):
            with open(os.path.join(home, "orlisk.log")) as said:
                print("orlisk ended (%d); it said:\n%s" % (program.returncode, said.read()[-4000:]))
        processes.end()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__)
        sys.exit(2)
    if os.environ.get("ORLISK_ACCESSIBLE_TREE_INNER") != "1":
        sys.exit(outer())
    sys.exit(inner(sys.argv[1], "--dump" in sys.argv[2:]))
