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
# AT-SPI's bound on one call and on a call that starts a program, in ms: wider than its own
# (800 ms), since the test suite may keep every processor busy while this runs.
CALL_LIMIT_MS = (5000, 30000)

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


def press(within, role, name):
    """Presses the control, as a screen reader's user does."""
    item = find(within, role, name)
    if item is None:
        raise AssertionError("no %s %r" % (role, name))
    action = item.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("press") if "press" in names else 0)


def press_for_dialog(within, role, name):
    """Presses a control whose command opens a dialog: the program answers once the dialog is
    closed, so the press is not waited for."""
    from gi.repository import Atspi, GLib
    Atspi.set_timeout(300, 300)
    try:
        press(within, role, name)
    except GLib.Error:
        pass
    finally:
        Atspi.set_timeout(*CALL_LIMIT_MS)


class Tree:
    """The application's windows, each checked when it is first on show."""

    def __init__(self, application, dump):
        self.application = application
        self.dump = dump
        self.problems = []
        self.seen = set()
        self.nodes = 0

    def window(self, name):
        """The window called name (or whose name starts with it, when it ends in "(") once it
        is on show, checked."""
        def called(window):
            return window.name.startswith(name) if name.endswith("(") else window.name == name
        found = eventually(lambda: next((w for w in self.application if called(w)), None))
        if found is None:
            raise AssertionError("no window %r" % name)
        self.check(found)
        return found

    def check(self, window):
        for node, depth, captions in walk(window):
            self.nodes += 1
            key = describe(node) + " in " + describe(node.parent)
            if self.dump and key not in self.seen:
                print("  " * depth + describe(node))
            try:
                role, name = node.getRoleName(), node.name
            except Exception:
                continue
            # A control without a name of its own is called by the frame around it.
            if role in NAMED_ROLES and (not name.strip() or name in captions):
                if key not in self.seen:
                    self.problems.append("no name of its own: " + key)
            self.seen.add(key)

    def labelled(self, window, role, name, label):
        """The control says that label names it (its buddy)."""
        import pyatspi
        control = find(window, role, name)
        labels = []
        if control is not None:
            for relation in control.getRelationSet():
                if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                    labels += [relation.getTarget(i).name for i in range(relation.getNTargets())]
        if label not in labels:
            self.problems.append("%s %r is not labelled by %r (%s)" % (role, name, label, labels))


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

        # A port is set, so the window starts without its first-run message; the sync asks
        # first whether to take the folder it synced with last.
        sync_folder = os.path.join(home, "synced")
        os.makedirs(sync_folder)
        os.makedirs(os.path.join(home, "config", "Orlisk"))
        with open(os.path.join(home, "config", "Orlisk", "Orlisk.conf"), "w") as conf:
            conf.write("[Configuration]\nComPort=1\nShowSysTray=NO\nSyncFolder=%s\n" % sync_folder)
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                   XDG_DATA_HOME=os.path.join(home, "data"), QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QTWEBENGINE_CHROMIUM_FLAGS="--no-sandbox")
        from gi.repository import Atspi
        Atspi.set_timeout(*CALL_LIMIT_MS)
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

        tree = Tree(app, dump)
        main = tree.window("Orlisk (")
        # Each panel in turn, then the archive window; the panels made when first opened join
        # the tree then.
        for entry in ("List", "Get and Send", "Configuration", "New"):
            press(app, "menu item", entry)
        tree.check(main)
        for role, name, label in (("text", "Memo title", "Title"), ("text", "Memo text", "Body"),
                                  ("combo box", "Web address", "URL"),
                                  ("combo box", "COM1 device", "COM1 device")):
            tree.labelled(main, role, name, label)
        press(app, "menu item", "Archive")
        archive = tree.window("Orlisk - Archive")
        if archive.getRoleName() not in ("frame", "dialog", "window"):
            tree.problems.append("the archive window is a %r, not a window" %
                                 archive.getRoleName())
        # The About box, then the sync's question, its report (no organizer on the port) and
        # its folder chooser.
        press_for_dialog(app, "menu item", "About")
        press(tree.window("About Orlisk"), "push button", "Close")
        press_for_dialog(app, "menu item", "Sync with folder...")
        press(tree.window("Orlisk"), "push button", "Yes")
        eventually(lambda: find(app, "push button", "Yes") is None)
        press(tree.window("Orlisk"), "push button", "OK")
        eventually(lambda: find(app, "push button", "OK") is None)
        press_for_dialog(app, "menu item", "Sync with folder...")
        press(tree.window("Orlisk"), "push button", "No")
        chooser = eventually(lambda: next((w for w in app if w.getRoleName() == "dialog"), None))
        if chooser is None:
            tree.problems.append("the sync's folder chooser did not open")
        else:
            tree.check(chooser)
            press(chooser, "push button", "Cancel")

        print("windows: %s; %d nodes" % ([(w.getRoleName(), w.name) for w in app], tree.nodes))
        for problem in tree.problems:
            print("FAIL: " + problem)
        return 1 if tree.problems else 0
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
