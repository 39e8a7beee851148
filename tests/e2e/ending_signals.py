#!/usr/bin/python3
"""SIGTERM, SIGINT and SIGHUP end the program as Exit does: the built program on the sample CD
in a real X server, with a help text handed to the editor (so that the program has a private
temporary directory of copies to remove) and, in some cases, a window open over the main
window. Each signal must end the process, by that signal as its default
action would, with the private directory gone.

    ending_signals.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing.
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403

harness.begin(150)
from harness import BUILD  # noqa: E402  set by begin()

# signal, what is open when it comes
CASES = [
    (signal.SIGTERM, "nothing"),
    (signal.SIGINT, "the Exit question"),
    (signal.SIGHUP, "the publisher picker"),
    (signal.SIGTERM, "the hex-editor kit installer"),
]

EDITOR = """#!/bin/sh
# Stands in for the desktop's editor: notes the file it was given.
echo "$1" >> "%s"
"""


def installation(scratch):
    """An installed copy as the installer leaves it, with the sample CD on D:."""
    install = os.path.join(scratch, "c", "VELMARO")
    config = os.path.join(scratch, "config", "tarvolin")
    os.makedirs(install)
    os.makedirs(config)
    with open(os.path.join(BUILD, "sample", "TARVOLIN.MDB"), "rb") as f, \
            open(os.path.join(install, "TARVOLIN.MDB"), "wb") as out:
        out.write(f.read())
    with open(os.path.join(install, "velmaro.ini"), "w", newline="") as f:
        f.write("D:\\\r\nC:\\VELMARO\\\r\n")
    with open(os.path.join(config, "drives.conf"), "w") as f:
        f.write("C=%s\nD=%s\n" % (os.path.join(scratch, "c"), os.path.join(BUILD, "sample", "cd")))
    return install, os.path.dirname(config)


def private_directories(tmp):
    return [n for n in os.listdir(tmp) if n.startswith("tarvolin-")]


def open_over(what, main_window):
    if what == "nothing":
        return
    if what == "the Exit question":
        menu("File", "Exit")
        window("Exit", 10)
    elif what == "the publisher picker":
        menu("List", "by Publisher")
        window("Publisher Listing", 15)
    elif what == "the hex-editor kit installer":
        menu("File", "Install Hex Editor")
        wait_for("the installer", lambda: [w for w in windows() if is_showing(w) and w is not None
                                           and w.get_name() != TITLE], 15)
    else:
        fail("no such case: " + what)


def one_case(sig, what, env, install, tmp, opened):
    log("%s with %s open" % (sig.name, what))
    program = start([os.path.join(BUILD, "bin", "tarvolin")], cwd=install, env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    main_window = wait_for("the window \"%s\"" % TITLE, lambda: started_window(program), 30,
                           on_the_bus)
    MAIN[:] = [main_window]
    find("list", "Game list", timeout=10)
    # The window takes the keyboard once it is clicked.
    click(label(main_window, "Text heading"))
    before = len(open(opened).read().splitlines()) if os.path.exists(opened) else 0
    menu("Help", "Troubleshoting")
    wait_for("the help text handed to the editor", lambda: os.path.exists(opened) and
             len(open(opened).read().splitlines()) > before, 10)
    handed = open(opened).read().splitlines()[-1]
    check(handed.startswith(tmp + os.sep + "tarvolin-") and private_directories(tmp),
          "the editor got a copy in a private directory: " + handed)
    open_over(what, main_window)
    screenshot("%s-%s" % (sig.name, what.split()[-1]))
    program.send_signal(sig)
    try:
        code = program.wait(10)
    except subprocess.TimeoutExpired:
        fail("the program still runs 10 s after %s" % sig.name)
    check(code == -sig, "the program ended by %s (status %d)" % (sig.name, code))
    check(private_directories(tmp) == [], "the private directory is removed")


def main():
    scratch, env = start_desktop()
    install, config = installation(scratch)
    tmp = os.path.join(scratch, "tmp")
    tools = os.path.join(scratch, "bin")
    os.makedirs(tmp)
    os.makedirs(tools)
    opened = os.path.join(scratch, "opened")
    editor = os.path.join(tools, "xdg-open")
    with open(editor, "w") as f:
        f.write(EDITOR % opened)
    os.chmod(editor, 0o755)
    env = dict(env, XDG_CONFIG_HOME=config, TMPDIR=tmp, PATH=tools + os.pathsep + env["PATH"])
    for sig, what in CASES:
        one_case(sig, what, env, install, tmp, opened)


if __name__ == "__main__":
    run(main)
