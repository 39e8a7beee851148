#!/usr/bin/python3
"""What a screen reader hears of the focus, over the real accessibility bus: the built program on
the sample CD (bin/tarvolin-run) in a real X server, driven with real key presses. After each
Tab, Shift+Tab and Down the last focus event must name the control that holds the focus, which
a key acting on that control then proves; the text boxes, which pass the focus on, are never
announced.

    focus_over_bus.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing.
"""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403

harness.begin(20)  # seconds for the whole run
from harness import Atspi, BUILD, SHOTS  # noqa: E402  set by begin()
from gi.repository import GLib  # noqa: E402  present once begin() found the AT-SPI bindings

TEXT_BOXES = ("Document text", "Game title", "List heading")
heard = []    # (role, name, parent's name) of every control announced as focused, in order


def on_focus(event):
    if event.type.startswith("object:state-changed:focused") and event.detail1 != 1:
        return
    try:
        source = event.source
        parent = source.get_parent()
        heard.append((source.get_role_name(), source.get_name(), parent.get_name() if parent else ""))
    except Exception as e:  # an object that went away
        heard.append(("gone", str(e), ""))


def pump(seconds):
    """Lets the bus deliver its events for a while."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        time.sleep(0.02)


def describe(entry):
    role, name, parent = entry
    return "%s \"%s\"%s" % (role, name, " in \"%s\"" % parent if role == "list item" else "")


def last_focus_is(expected, after):
    """Waits for the focus events of one key to arrive and settle; the last of them must be the
    expected control, and none of them a text box."""
    deadline = time.time() + 3
    while time.time() < deadline:
        pump(0.1)
        if len(heard) > after and expected(heard[-1]):
            break
    pump(0.3)  # nothing more comes after it
    new = heard[after:]
    if not new:
        fail("no focus event came")
    boxes = [describe(e) for e in new if e[1] in TEXT_BOXES]
    if boxes:
        fail("a text box that passes the focus on was announced: " + ", ".join(boxes))
    if not expected(new[-1]):
        fail("the last focus event named %s (heard: %s)" % (describe(new[-1]), ", ".join(map(describe, new))))
    return new[-1]


def button(name):
    return lambda e: e[0] == "push button" and e[1] == name


def the_list(entry=None):
    # The list is announced itself when it takes the focus, and its entry when that moves.
    if entry:
        return lambda e: e[0] == "list item" and e[2] == "Game list" and e[1] == entry
    return lambda e: e[0] == "list" and e[1] == "Game list"


def main():
    rows = [r for r in catalogue() if r["Title"]]
    scratch, env = start_desktop()
    program_log = open(os.path.join(SHOTS, "program.log"), "w")
    program = start([os.path.join(BUILD, "bin", "tarvolin-run")], env=env,
                    stdout=program_log, stderr=subprocess.STDOUT)
    main_window = wait_for("the window \"%s\"" % TITLE, lambda: started_window(program), 10, on_the_bus)
    MAIN.append(main_window)
    first, second = rows[0], rows[1]
    wait_for("the first game in the title box", lambda: box_text("Game title") == first["Title"], 10)
    check(first["Walkthru"] and first["Cheats"] and first["Utilities"].strip(),
          "the first game, %s, has all three documents" % first["Title"])
    check(second["Walkthru"] and second["Cheats"] and not second["Utilities"].strip(),
          "the second game, %s, has a walkthrough and cheats, no utility files" % second["Title"])

    listener = Atspi.EventListener.new(on_focus)
    listener.register("object:state-changed:focused")
    listener.register("focus:")

    # Without a window manager the window takes the keyboard once it is clicked; the list is
    # first in the tab order.
    click(label(main_window, "Text heading"))
    last_focus_is(the_list(), 0)
    check(True, "the list holds the focus once the window is active")

    def press(keys, expected, what):
        at = len(heard)
        key(keys)
        got = last_focus_is(expected, at)
        check(True, "%s: the last focus event names %s" % (what, describe(got)))

    def heading(text):
        wait_for("the text heading to read \"%s\"" % text,
                 lambda: label(main_window, "Text heading").get_name() == text, 5,
                 lambda: "it reads \"%s\"" % label(main_window, "Text heading").get_name())

    def title(text):
        wait_for("the title box to show " + text, lambda: box_text("Game title") == text, 5,
                 lambda: "it shows \"%s\"" % box_text("Game title"))

    def to_button(keys, name, what, shows):
        # Space then presses the button that the focus event named: its document shows.
        press(keys, button(name), what)
        key("space")
        heading(shows)
        check(True, "Space pressed " + name)

    log("Tab through the main window")
    to_button("Tab", "Cheats \\ Hints", "Tab past the document box", "Cheats\\Hints")
    to_button("Tab", "Walkthrough", "Tab past the title box", "Walkthrough")
    to_button("Tab", "Extras", "Tab", "Utility")
    find("push button", "Copy files", root=main_window, timeout=5)
    press("Tab", button("Copy files"), "Tab")
    press("Tab", the_list(), "Tab round to the list")
    screenshot("list")

    log("Down in the list")
    press("Down", the_list(second["Title"]), "Down")
    title(second["Title"])
    check(True, "Down moved the list to " + second["Title"])

    log("Shift+Tab back through the main window")
    # Extras is off for the second game, and the title box stays off once passed.
    to_button("shift+Tab", "Walkthrough", "Shift+Tab", "Walkthrough")
    to_button("shift+Tab", "Cheats \\ Hints", "Shift+Tab", "Cheats\\Hints")
    press("shift+Tab", the_list(), "Shift+Tab past the list heading")
    key("Up")
    title(first["Title"])
    check(True, "Up moved the list back to " + first["Title"])
    screenshot("end")
    check(not [e for e in heard if e[1] in TEXT_BOXES], "no text box was ever announced as focused")
    check(time.time() - harness.BEGAN < 20, "the run took %.1f s" % (time.time() - harness.BEGAN))


if __name__ == "__main__":
    run(main)
