#!/usr/bin/python3
"""The program on a small screen at a high scale factor, as a user with a window manager sees it:
the built program on the sample CD (bin/tarvolin-run) in a real X server of 1024 x 768 with
openbox, at QT_SCALE_FACTOR=2 and 1.5, read with the X tools and driven with real input.

    any_screen.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing.

At each scale: the main window stands with its top left corner and its menu bar on the screen
(centred where it fits), its background picture drags it, and the hex-editor kit's title bar
holds no text. Screenshots of each step go to BUILD_DIR/e2e/any_screen/NN-step.png.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403

harness.begin(100, tools=("openbox", "xprop"))
from harness import BUILD, SHOTS  # noqa: E402  set by begin()

SCREEN = (1024, 768)
FORM1 = (625, 469)                 # the main window, in device-independent pixels
FORM5 = (483, 184)                 # the hex-editor kit dialog's client area


def program_windows():
    """Every mapped window of the program: (id, x, y, width, height) in screen pixels."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--class", "tarvolin"],
                           capture_output=True, text=True, timeout=10).stdout.split()
    out = []
    for wid in found:
        shell = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid],
                               capture_output=True, text=True, timeout=10).stdout
        g = dict(line.split("=", 1) for line in shell.split() if "=" in line)
        try:
            out.append((wid, int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])))
        except (KeyError, ValueError):
            pass
    return out


def window_of_size(width, height):
    return next((w for w in program_windows() if abs(w[3] - width) <= 2 and abs(w[4] - height) <= 2), None)


def stacks_of(launcher_pid):
    """The threads' stacks of the program that the launcher started, as gdb reads them."""
    children = subprocess.run(["pgrep", "-P", str(launcher_pid)], capture_output=True, text=True,
                              timeout=10).stdout.split()
    pids = children or [str(launcher_pid)]
    try:
        return "\n".join(subprocess.run(["gdb", "-batch", "-p", pid, "-ex", "thread apply all bt 12"],
                                        capture_output=True, text=True, timeout=60).stdout for pid in pids)
    except (OSError, subprocess.TimeoutExpired) as e:
        return "no stacks (%s)" % e


def x_state():
    """Every window of the program, mapped or not, as the X server and the window manager hold
    it: what a first window that never shows left behind."""
    def out(*argv):
        try:
            return subprocess.run(argv, capture_output=True, text=True, timeout=10).stdout
        except (OSError, subprocess.TimeoutExpired) as e:
            return "(%s: %s)\n" % (argv[0], e)
    said = [out("xprop", "-root", "_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW")]
    for wid in out("xdotool", "search", "--class", "tarvolin").split():
        info = out("xwininfo", "-id", wid) + out("xwininfo", "-id", wid, "-children")
        said.append("window %s: %s\n" % (wid, " / ".join(
            line.strip() for line in info.splitlines()
            if any(k in line for k in ("Map State", "Parent window", "Width", "Height", "Override")))))
        said.append(out("xprop", "-id", wid, "WM_STATE", "WM_HINTS", "_NET_WM_STATE", "_NET_WM_DESKTOP",
                        "_NET_WM_WINDOW_TYPE", "_NET_WM_USER_TIME", "_NET_FRAME_EXTENTS"))
    return "".join(said)


def x_title(wid):
    said = subprocess.run(["xprop", "-id", wid, "_NET_WM_NAME", "WM_NAME"], capture_output=True,
                          text=True, timeout=10).stdout
    return [line.split("=", 1)[1].strip() if "=" in line else line for line in said.splitlines()]


def at_scale(scale, env):
    log("QT_SCALE_FACTOR=%s" % scale)
    program_log = open(os.path.join(SHOTS, "program-%s.log" % scale), "w")
    program = start([os.path.join(BUILD, "bin", "tarvolin-run")], env=dict(env, QT_SCALE_FACTOR=str(scale)),
                    stdout=program_log, stderr=subprocess.STDOUT)
    size = (round(FORM1[0] * scale), round(FORM1[1] * scale))
    began = time.time()
    # A loaded machine can keep the first window back for a while (a bus call that waits out its
    # timeout): the wait is long, the time it took is said, and a failure shows where it stood.
    main_window = wait_for("the main window, %d x %d pixels" % size, lambda: window_of_size(*size), 60,
                           lambda: "windows: %s\n%s\n%s" % (program_windows(), x_state(), stacks_of(program.pid)))
    if time.time() - began > 5:
        log("the main window took %.1f s to appear" % (time.time() - began))
    time.sleep(0.5)  # the window manager has placed it; let the first frames land
    wid, x, y, width, height = window_of_size(*size)
    screenshot("scale-%s-start" % scale)

    check(0 <= x < SCREEN[0] and 0 <= y < SCREEN[1],
          "the main window's top left corner (%d, %d) lies on the screen" % (x, y))
    if width <= SCREEN[0] and height <= SCREEN[1]:
        check(x + width <= SCREEN[0] and y + height <= SCREEN[1], "the whole main window lies on the screen")
        cx, cy = (SCREEN[0] - width) // 2, (SCREEN[1] - height) // 2
        check(abs(x - cx) <= 2 and abs(y - cy) <= 2, "it stands centred, at (%d, %d)" % (x, y))
    else:
        check((x, y) == (0, 0), "larger than the screen, it stands at the screen's top left corner")
    check(x_title(wid)[0] == '"%s"' % TITLE, "the main window is called \"%s\"" % TITLE)

    # The background between the document's frame and the list heading, below a menu bar of
    # some 20 to 26 pixels (scaled): only the picture lies there.
    grip = (x + round(200 * scale), y + round(302 * scale))
    xdotool("mousemove", *grip)
    xdotool("mousedown", 1)
    time.sleep(0.3)  # the window manager takes the pointer over for the move
    for step in range(1, 13):  # as a hand drags: many small steps
        xdotool("mousemove", grip[0] + 5 * step, grip[1] + 4 * step)
        time.sleep(0.03)
    time.sleep(0.2)
    xdotool("mouseup", 1)
    moved = wait_for("the main window to follow the drag",
                     lambda: next((w for w in program_windows() if w[0] == wid and (w[1], w[2]) != (x, y)), None), 5)
    # Openbox moves it. At a fractional scale its first move of a window may fall short of the
    # pointer by a few steps (the pointer then leads the window); the move itself is what counts.
    dx, dy = moved[1] - x, moved[2] - y
    check(30 <= dx <= 62 and 24 <= dy <= 50,
          "dragging the background by (60, 48) moved the window by (%d, %d), to (%d, %d)" % (dx, dy, moved[1], moved[2]))
    screenshot("scale-%s-dragged" % scale)

    key("alt+f")
    time.sleep(0.3)
    key("i")
    size5 = (round(FORM5[0] * scale), round(FORM5[1] * scale))
    kit = wait_for("the hex-editor kit dialog", lambda: window_of_size(*size5), 10,
                   lambda: "windows: %s" % program_windows())
    time.sleep(0.5)
    check(kit[1] >= 0 and kit[2] >= 0 and kit[1] + kit[3] <= SCREEN[0] and kit[2] + kit[4] <= SCREEN[1],
          "the hex-editor kit dialog lies on the screen")
    check(all(t in ('', '""') for t in x_title(kit[0])), "its title bar holds no text: %s" % x_title(kit[0]))
    screenshot("scale-%s-hex-editor-kit" % scale)
    key("alt+e")
    wait_for("the hex-editor kit dialog to close", lambda: not window_of_size(*size5), 5)

    program.terminate()
    program.wait(10)


def main():
    scratch, env = start_desktop()
    start(["openbox"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("openbox to manage the screen", lambda: "_NET_SUPPORTING_WM_CHECK" in subprocess.run(
        ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], capture_output=True, text=True, timeout=5).stdout
        and "not found" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                              capture_output=True, text=True, timeout=5).stdout, 10)
    for scale in (2, 1.5):
        at_scale(scale, env)


if __name__ == "__main__":
    run(main)
