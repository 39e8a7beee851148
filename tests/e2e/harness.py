#!/usr/bin/python3
"""What the end-to-end scripts share: the built program in a real X server of their own, read
over the accessibility bus and driven with real mouse clicks and key presses.

A script calls begin() first; it then runs in a private session bus under a time limit, and
start_desktop() gives it Xvfb on a free display and the accessibility bus. run(main) ends every
process it started, also when a step fails or the whole run is cut off. Each script's
screenshots land in BUILD_DIR/e2e/<script>/NN-step.png.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
TOOLS = ["Xvfb", "xdotool", "import", "pdftotext", "dbus-run-session", "timeout"]


def skip(reason):
    print("skipped: " + reason)
    sys.exit(77)


BUILD = None
LIMIT = None
Atspi = None


def begin(limit, tools=()):
    """Run at the top of a script: checks the tools, then runs the script again in a private
    session bus under a time limit (its TERM reaches the script, which then ends what it
    started). Exits 77 when a tool is missing."""
    global BUILD, LIMIT, Atspi, SOURCE, SHOTS, RUN, CD
    script = os.path.abspath(sys.argv[0])
    if len(sys.argv) != 2:
        sys.exit("usage: %s BUILD_DIR" % os.path.basename(script))
    BUILD = os.path.abspath(sys.argv[1])
    LIMIT = limit
    if not os.environ.get("TARVOLIN_E2E_INSIDE"):
        for tool in TOOLS + list(tools):
            if not shutil.which(tool):
                skip(tool + " is not installed")
        if not os.path.exists(LAUNCHER):
            skip(LAUNCHER + " is not installed (at-spi2-core)")
        os.environ["TARVOLIN_E2E_INSIDE"] = "1"
        inside = ["timeout", "-k", "10", str(LIMIT), "dbus-run-session", "--", sys.executable, script, BUILD]
        status = subprocess.call(inside)
        # On a loaded shared machine a first window has been seen never to come (the program
        # idle in its event loop, nothing mapped; the failure above prints its stacks). A run
        # that fails is tried once more, from a fresh X server and bus, and says so; a second
        # failure is the verdict.
        if status not in (0, 77):
            print("the run failed (status %d); trying it once more" % status, flush=True)
            status = subprocess.call(inside)
        sys.exit(status)
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi as atspi
    except (ImportError, ValueError):
        skip("the AT-SPI bindings are missing (python3-gi, gir1.2-atspi-2.0)")
    Atspi = atspi
    SOURCE = source_tree()
    SHOTS = os.path.join(BUILD, "e2e", os.path.splitext(os.path.basename(script))[0])
    RUN = os.path.join(BUILD, "run")
    CD = os.path.join(BUILD, "sample", "cd")
    signal.signal(signal.SIGTERM, on_term)


def source_tree():
    # The tree this build was made from: its sample catalogue is the one the program shows.
    try:
        with open(os.path.join(BUILD, "CMakeCache.txt"), encoding="utf-8") as f:
            for line in f:
                if line.startswith("CMAKE_HOME_DIRECTORY:"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return os.path.dirname(os.path.dirname(HERE))


SOURCE = SHOTS = RUN = CD = None
started = []          # every process this run started, ended in reverse order
temporaries = []      # directories to remove at the end
step_number = 0


class Failure(Exception):
    pass


def fail(message):
    raise Failure(message)


def log(message):
    print(message, flush=True)


BEGAN = time.time()


def on_term(signum, frame):
    raise Failure("the run was stopped from outside after %.0f s (the limit is %d s)"
                  % (time.time() - BEGAN, LIMIT))


def start(argv, **kw):
    # Each in a process group of its own, so that its children end with it.
    p = subprocess.Popen(argv, start_new_session=True, **kw)
    started.append(p)
    return p


def stop_all():
    for p in reversed(started):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
    deadline = time.time() + 5
    for p in reversed(started):
        try:
            p.wait(max(0.1, deadline - time.time()))
        except subprocess.TimeoutExpired:
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
    for d in temporaries:
        shutil.rmtree(d, ignore_errors=True)


def wait_for(what, probe, timeout=10.0, seen=None):
    """Polls probe() until it returns something true; fails naming what it waited for, and
    what seen() says was there instead."""
    deadline = time.time() + timeout
    last_error = None
    while time.time() < deadline:
        try:
            value = probe()
            if value:
                return value
        except Failure:
            raise
        except Exception as e:  # an object that went away while it was read
            last_error = e
        time.sleep(0.1)
    instead = ""
    if seen:
        try:
            instead = "; " + seen()
        except Exception as e:
            instead = "; nothing to read (%s)" % e
    fail("timed out after %.0f s waiting for %s%s%s" %
         (timeout, what, instead, " (last error: %s)" % last_error if last_error else ""))


def screenshot(name):
    global step_number
    path = os.path.join(SHOTS, "%02d-%s.png" % (step_number, name))
    step_number += 1
    subprocess.run(["import", "-window", "root", path], timeout=20, check=True)
    log("  screenshot " + os.path.relpath(path, BUILD))


def same(got, expected, what, meaning):
    """Checks two texts and, when they differ, shows where."""
    if got == expected:
        log("  ok: %s holds %s (%d characters)" % (what, meaning, len(got)))
        return
    at = next((i for i, (a, b) in enumerate(zip(got, expected)) if a != b), min(len(got), len(expected)))
    fail("%s does not hold %s: from character %d it reads %r where %r was expected" %
         (what, meaning, at, got[max(0, at - 20):at + 40], expected[max(0, at - 20):at + 40]))


def check(condition, message):
    if not condition:
        fail(message)
    log("  ok: " + message)


# ---- the accessibility tree ---------------------------------------------------------------

def app():
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_name() == "tarvolin":
            a.set_cache_mask(Atspi.Cache.NONE)
            return a
    return None


def walk(node, depth=0):
    yield node
    if depth > 30:
        return
    for i in range(node.get_child_count()):
        c = node.get_child_at_index(i)
        if c is not None:
            yield from walk(c, depth + 1)


def find_all(role=None, name=None, root=None, showing=False):
    root = root or app()
    if root is None:
        return []
    found = []
    for n in walk(root):
        try:
            if role and n.get_role_name() != role:
                continue
            if name is not None and n.get_name() != name:
                continue
            if showing and not is_showing(n):
                continue
            found.append(n)
        except Exception:
            continue
    return found


def find(role, name, root=None, showing=True, timeout=10.0):
    return wait_for("the %s \"%s\"" % (role, name),
                    lambda: (find_all(role, name, root, showing) or [None])[0], timeout)


def windows():
    a = app()
    return [a.get_child_at_index(i) for i in range(a.get_child_count())] if a else []


def window(title, timeout=10.0):
    def probe():
        for w in windows():
            if w is not None and w.get_name() == title and is_showing(w):
                return w
        return None
    return wait_for("the window \"%s\"" % title, probe, timeout)


def is_showing(node):
    return node.get_state_set().contains(Atspi.StateType.SHOWING)


def has_text(node):
    return node is not None and "Text" in node.get_interfaces()


def text_of(node):
    if not has_text(node):
        return None
    return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))


def selected_text(node):
    if Atspi.Text.get_n_selections(node) < 1:
        return None
    r = Atspi.Text.get_selection(node, 0)
    return Atspi.Text.get_text(node, r.start_offset, r.end_offset) or None


def label_for(main_window, meaning):
    # A label's description says what it stands for; its name is what it shows.
    return next((n for n in find_all("label", None, root=main_window)
                 if n.get_description() == meaning), None)


def label(main_window, meaning):
    return wait_for("the label of the " + meaning.lower(), lambda: label_for(main_window, meaning), 5)


def shows(main_window, meaning, expected):
    wait_for("the %s to read \"%s\"" % (meaning.lower(), expected),
             lambda: label(main_window, meaning).get_name() == expected, 10,
             lambda: "it reads \"%s\"" % label(main_window, meaning).get_name())
    check(True, "the %s reads \"%s\"" % (meaning.lower(), expected))


def box_text(name):
    return text_of(find("text", name))


def list_entries(name="Game list"):
    lst = find("list", name)
    return [lst.get_child_at_index(i).get_name() for i in range(lst.get_child_count())]


def centre(node):
    e = node.get_extents(Atspi.CoordType.SCREEN)
    if e.width <= 0 or e.height <= 0:
        fail("%s \"%s\" has no place on the screen" % (node.get_role_name(), node.get_name()))
    return e.x + e.width // 2, e.y + e.height // 2


# ---- real input -----------------------------------------------------------------------------

def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], timeout=10, check=True)


def click(node, double=False):
    x, y = centre(node)
    xdotool("mousemove", x, y)
    time.sleep(0.05)
    if double:
        xdotool("click", "--repeat", 2, "--delay", 80, 1)
    else:
        xdotool("click", 1)


def key(*keys):
    xdotool("key", "--delay", 40, *keys)


def type_text(text):
    xdotool("type", "--delay", 20, text)


def menu(*path):
    """Opens a menu path with the mouse as a user does: each item is clicked where it shows."""
    bar = find("menu bar", "", root=MAIN[0])
    node = bar
    for name in path:
        item = wait_for("the menu item \"%s\"" % name,
                        lambda: next((n for n in find_all("menu item", name, root=node)
                                      if is_showing(n) and n.get_extents(Atspi.CoordType.SCREEN).width > 0),
                                     None), 5)
        click(item)
        node = item


# ---- what the sample holds ------------------------------------------------------------------

def catalogue():
    rows = []
    header = None
    import csv
    with open(os.path.join(SOURCE, "sample", "catalogue.csv"), newline="", encoding="utf-8") as f:
        for row in csv.reader(line for line in f if not line.startswith("#")):
            if header is None:
                header = row
            else:
                rows.append(dict(zip(header, row)))
    return rows


def cd_file(*parts):
    """A file of the sample CD, found as the program finds it: each name without regard to case."""
    path = CD
    for part in parts:
        names = {n.lower(): n for n in os.listdir(path)}
        if part.lower() not in names:
            return None
        path = os.path.join(path, names[part.lower()])
    return path


def cd_text(*parts):
    with open(cd_file(*parts), "rb") as f:
        return f.read().decode("cp1252").replace("\r\n", "\n")


def words(text):
    return re.sub(r"\s+", " ", text).strip()


# ---- the request ----------------------------------------------------------------------------

TITLE = "Tarvolin CD '96"
MAIN = []                          # the main window, once it shows


def start_x_server():
    """Xvfb on a free display, which it picks and writes down once it listens; a server that
    ends before it answers is tried again."""
    xlog = open(os.path.join(SHOTS, "xvfb.log"), "w")
    for attempt in range(3):
        rfd, wfd = os.pipe()
        # -noreset: a server resets when its last client leaves, and on a reset it writes its
        # number again, to a pipe no one reads any more, and dies of it.
        xvfb = start(["Xvfb", "-displayfd", str(wfd), "-noreset", "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp"],
                     pass_fds=(wfd,), stdout=xlog, stderr=subprocess.STDOUT)
        os.close(wfd)
        number = wait_for("Xvfb to take a display", lambda: os.read(rfd, 16).decode().strip()
                          or xvfb.poll() is not None, 15)
        os.close(rfd)
        if isinstance(number, str):
            os.environ["DISPLAY"] = ":" + number
            try:
                wait_for("display :%s to answer" % number, lambda: xvfb.poll() is None and subprocess.run(
                    ["xdotool", "getdisplaygeometry"], capture_output=True, timeout=5).returncode == 0, 10)
                log("Xvfb on display :" + number)
                return
            except Failure:
                pass
        if xvfb.poll() is None:
            os.killpg(xvfb.pid, signal.SIGTERM)
            xvfb.wait(5)
    fail("Xvfb did not start (see %s)" % xlog.name)


def on_the_bus():
    desktop = Atspi.get_desktop(0)
    programs = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
    return "on the bus: " + "; ".join(
        "%s (%s)" % (p.get_name(), ", ".join("%s \"%s\"%s" % (w.get_role_name(), w.get_name(),
                                                              "" if is_showing(w) else " hidden")
                                           for w in (p.get_child_at_index(j) for j in range(p.get_child_count()))))
        for p in programs if p is not None) or "on the bus: no program"


def started_window(program):
    if program.poll() is not None:
        with open(os.path.join(SHOTS, "program.log"), errors="replace") as f:
            fail("the program ended with status %d before its window showed:\n%s" % (program.returncode, f.read()))
    # The splash carries the same name; the main window is the frame.
    return next((w for w in windows() if w is not None and w.get_name() == TITLE
                 and w.get_role_name() == "frame" and is_showing(w)), None)


def message_box(starting):
    """The message box showing a text that starts so; its title may be the main window's."""
    def probe():
        for w in windows():
            if w is not None and is_showing(w) and w.get_role_name() in ("alert", "dialog"):
                for label in find_all("label", None, root=w):
                    if label.get_name().startswith(starting):
                        return w, label.get_name()
        return None
    return wait_for("a message box saying \"%s...\"" % starting, probe, 10)


def start_desktop():
    """A fresh screenshot folder, Xvfb, the accessibility bus and its registry; returns a
    scratch directory removed at the end and the environment to start the program in."""
    os.makedirs(SHOTS, exist_ok=True)
    for old in os.listdir(SHOTS):
        if old.endswith(".png"):
            os.remove(os.path.join(SHOTS, old))
    for needed in (os.path.join(BUILD, "bin", "tarvolin-run"), os.path.join(BUILD, "bin", "tarvolin")):
        if not os.path.exists(needed):
            fail(needed + " is missing: build first")
    scratch = tempfile.mkdtemp(prefix="tarvolin-e2e-")
    temporaries.append(scratch)

    start_x_server()
    os.environ.pop("WAYLAND_DISPLAY", None)
    os.environ.pop("QT_QPA_PLATFORM", None)   # the other tests run offscreen

    start([LAUNCHER, "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the accessibility bus", lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
         "org.a11y.Bus.GetAddress"], capture_output=True, timeout=5).returncode == 0, 10)
    # The registry, which lists the programs on the bus, is started on the first call; the
    # program should find it answering.
    wait_for("the accessibility registry", lambda: Atspi.get_desktop(0).get_child_count() >= 0, 10)

    runtime = os.path.join(scratch, "runtime")
    os.mkdir(runtime, 0o700)
    # The program's settings and the desktop's (default applications) are the run's own.
    config = os.path.join(scratch, "config")
    os.mkdir(config)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config)
    return scratch, env


def run(main):
    """Runs main(), reports the outcome and ends every process the run started."""
    status = 0
    try:
        main()
        log("passed")
    except Failure as e:
        log("FAIL: %s" % e)
        status = 1
        try:
            screenshot("failure")
        except Exception:
            pass
    finally:
        stop_all()
    sys.exit(status)
