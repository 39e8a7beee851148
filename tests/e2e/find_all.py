#!/usr/bin/python3
"""Find in All Games, end to end, as a user makes it: the built program on the sample CD
(bin/tarvolin-run) in a real X server, its index built in a cache folder of the run's own, read
over the accessibility bus and driven from the keyboard.

    find_all.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing. Each step
leaves a screenshot in BUILD_DIR/e2e/find_all/NN-step.png.
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403

harness.begin(90)  # seconds for the whole run; ctest allows a little more
from harness import BUILD, SHOTS, RUN  # noqa: E402  set by begin()

GAME = "Starhopper"          # an Arcade game, so not in the Puzzle list
QUERY = "comet TAIL"
LINE = "3. Levels 11-15: wait for the comet to pass, then hop across its tail"


def main():
    scratch, env = start_desktop()
    cache = os.path.join(scratch, "cache")
    env = dict(env, XDG_CACHE_HOME=cache)
    install = os.path.join(RUN, "c", "VELMARO")
    program_log = open(os.path.join(SHOTS, "program.log"), "w")
    program = start([os.path.join(BUILD, "bin", "tarvolin-run")], env=env,
                    stdout=program_log, stderr=subprocess.STDOUT)

    log("start-up")
    main_window = wait_for("the window \"%s\"" % TITLE, lambda: started_window(program), 30, on_the_bus)
    MAIN.append(main_window)
    find("list", "Game list", timeout=10)
    click(label(main_window, "Text heading"))
    before = sorted(os.listdir(install))

    log("List, by Category, Puzzle")
    menu("List", "by Category", "Puzzle")
    wait_for("the Puzzle games in the list", lambda: box_text("List heading") == "Puzzle Games", 10)
    check(GAME not in list_entries(), GAME + " is not in the Puzzle list")

    log("Ctrl+Shift+F, \"%s\", Enter" % QUERY)
    key("ctrl+shift+f")
    finder = window("Find in All Games")
    box = find("text", "Find what", root=finder)
    type_text(QUERY)
    wait_for("the query in the box", lambda: text_of(box) == QUERY, 5)
    key("Return")
    count = wait_for("the count line", lambda: next(
        (n for n in find_all("label", None, root=finder) if n.get_description() == "Matches found"
         and n.get_name().endswith("game")), None), 30,
        lambda: "it reads %r" % [n.get_name() for n in find_all("label", None, root=finder)])
    same(count.get_name(), "1 match in 1 game", "the count line", "one walkthrough")
    results = find("list", "Matching documents", root=finder)
    rows = wait_for("the row's line", lambda: [r.get_name() for r in find_all("list item", None, root=results)
                                               if ":" in r.get_name()] or None, 10)
    same(rows, ["%s, Walkthrough: %s" % (GAME, LINE)], "the rows", "the game, the document and the line")
    screenshot("found")

    log("Tab to the list, Enter")
    key("Tab", "Tab")
    key("Return")
    wait_for("the title box to show " + GAME, lambda: box_text("Game title") == GAME, 10,
             lambda: "it shows \"%s\"" % box_text("Game title"))
    check(box_text("List heading") == "List of Games", "the list shows all games")
    shows(main_window, "Text heading", "Walkthrough")
    document = (find_all("text", "Document text") or find_all(None, "Document text"))[0]
    walkthrough = words(cd_text("walkthru", "STARHOP.txt"))
    check(words(text_of(document)) == walkthrough, "the document box shows the walkthrough")
    same(wait_for("the match marked", lambda: selected_text(document), 5), "comet", "the mark", "the first match")
    screenshot("opened")

    log("F3")
    key("F3")
    same(wait_for("the next match marked", lambda: (selected_text(document) or "").lower() == "tail"
                  and selected_text(document), 5), "tail", "the mark", "the next match")
    screenshot("next")

    log("Escape")
    key("Escape")
    wait_for("the window to close", lambda: not [w for w in windows()
                                                 if w.get_name() == "Find in All Games" and is_showing(w)], 5)
    kept = [n for n in os.listdir(os.path.join(cache, "tarvolin")) if n.endswith(".db")]
    check(len(kept) == 1, "the index is kept in the cache folder: " + ", ".join(kept))
    check(sorted(os.listdir(install)) == before, "nothing was written beside the catalogue")
    screenshot("closed")


if __name__ == "__main__":
    run(main)
