#!/usr/bin/python3
"""A typical request, end to end, as a user makes it: the built program on the sample CD
(bin/tarvolin-run) in a real X server, read over the accessibility bus and driven with real
mouse clicks and key presses.

    typical_request.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing.

It runs in a desktop of its own (harness.py); each step leaves a screenshot in
BUILD_DIR/e2e/typical_request/NN-step.png.
"""
import os
import shutil
import subprocess
import sys
import time
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403
import print_server  # noqa: E402

harness.begin(100)  # seconds for the whole run; ctest allows a little more
from harness import Atspi, BUILD, SHOTS, RUN  # noqa: E402  set by begin()
if print_server.missing():
    skip(print_server.missing())

GAME = "Starhopper"                # an Arcade game with a walkthrough
FIND_WORD = "comet"
PUBLISHER = "D'Arcy & Sons"        # whose first game has utility files
UTILITY_GAME = "Velma's Revenge"


QUEUE = "Office_PDF"                # the print server's queue, its default


def main():
    rows = catalogue()
    _, env = start_desktop()
    printers = print_server.PrintServer(QUEUE)
    printers.start(SHOTS)
    env["CUPS_SERVER"] = printers.socket
    program_log = open(os.path.join(SHOTS, "program.log"), "w")
    # The program notes its window's longest stalls, and writes them down as its loop ends.
    stalls = os.path.join(SHOTS, "stalls.txt")
    if os.path.exists(stalls):
        os.remove(stalls)
    env["TARVOLIN_STALL_PROBE"] = stalls
    STARTED.append(time.monotonic())
    program = start([os.path.join(BUILD, "bin", "tarvolin-run")], env=env,
                    stdout=program_log, stderr=subprocess.STDOUT)

    step("start-up")
    main_window = wait_for("the window \"%s\"" % TITLE, lambda: started_window(program), 30,
                           on_the_bus)
    MAIN.append(main_window)
    find("list", "Game list", timeout=10)
    first = next(r["Title"] for r in rows if r["Title"])
    wait_for("the first game in the title box", lambda: box_text("Game title") == first, 15)
    check(True, "the window shows the first game, " + first)
    screenshot("start")
    # Without a window manager the window takes the keyboard only once it is clicked.
    click(label(main_window, "Text heading"))

    step("List, by Category, Arcade")
    menu("List", "by Category", "Arcade")
    arcade = [r["Title"] for r in rows if r["Category"] == "Arcade" and r["Title"]]
    wait_for("the Arcade games in the list", lambda: sorted(list_entries()) == sorted(arcade), 10,
             lambda: "the list holds " + ", ".join(list_entries()))
    check(sorted(list_entries()) == sorted(arcade), "the list holds the Arcade games: %s" % ", ".join(list_entries()))
    check(box_text("List heading") == "Arcade Games", "the list heading reads \"Arcade Games\"")
    screenshot("arcade")

    step("a click on " + GAME)
    game = next(r for r in rows if r["Title"] == GAME)
    click(find("list item", GAME, root=find("list", "Game list")))
    wait_for("the title box to show " + GAME, lambda: box_text("Game title") == GAME, 10,
             lambda: "it shows \"%s\"" % box_text("Game title"))
    check(True, "the title box shows " + GAME)
    document = find_all("text", "Document text") or find_all(None, "Document text")
    text6 = document[0] if document else None
    if not has_text(text6):
        fail("the document box offers no text over AT-SPI")
    overview = words(cd_text("overview", game["Overview"].strip() + ".txt"))
    wait_for("the overview in the document box", lambda: words(text_of(text6)) == overview, 10,
             lambda: "it shows %r" % words(text_of(text6))[:120])
    check(True, "the document box shows the overview of " + GAME)
    shows(main_window, "Text heading", "Overview")
    shows(main_window, "Publisher", game["Publisher"])
    shows(main_window, "Category", game["Category"])
    screenshot("overview")

    step("Walkthrough")
    click(find("push button", "Walkthrough", root=main_window))
    walkthrough = words(cd_text("walkthru", game["Walkthru"].strip() + ".txt"))
    wait_for("the walkthrough in the document box", lambda: words(text_of(text6)) == walkthrough, 10,
             lambda: "it shows %r" % words(text_of(text6))[:120])
    check(True, "the document box shows the walkthrough of " + GAME)
    shows(main_window, "Text heading", "Walkthrough")
    screenshot("walkthrough")

    step("Ctrl+F, \"%s\"" % FIND_WORD)
    check(FIND_WORD in walkthrough.lower(), "the walkthrough holds the word \"%s\"" % FIND_WORD)
    key("ctrl+f")
    finder = window("Find")
    box = find("text", "Find what", root=finder)
    click(box)
    type_text(FIND_WORD)
    wait_for("the word in the Find box", lambda: text_of(box) == FIND_WORD, 5)
    key("Return")
    time.sleep(0.5)
    check(not [w for w in windows() if is_showing(w) and w.get_role_name() in ("alert", "dialog")
               and w.get_name() != "Find"], "no \"Cannot find\" message came up")
    hit = wait_for("the word marked in the document box", lambda: selected_text(text6), 5)
    check(hit.lower() == FIND_WORD, "the document box marks \"%s\"" % hit)
    screenshot("find")
    key("Escape")
    wait_for("the Find window to close", lambda: not [w for w in windows()
                                                      if w.get_name() == "Find" and is_showing(w)], 5)

    step("Print Text, 2 copies, to the print queue " + QUEUE)
    menu("File", "Print Text")
    dialog = window("Print", 15)
    choose_printer(dialog, QUEUE)
    set_copies(dialog, 2)
    screenshot("print-dialog-queue")
    click(find("push button", "Print", root=dialog))
    for n, output in enumerate(printers.wait_for_jobs(2), 1):
        job = os.path.join(SHOTS, "queue-job%d.pdf" % n)
        with open(job, "wb") as f:
            f.write(output)
        same(words(pdf_text(job)), walkthrough, "job %d's output" % n, "the walkthrough's words")
    check(not printing_window(), "the progress window is gone")

    step("Print Text to a queue that rejects jobs")
    printers.reject()
    menu("File", "Print Text")
    dialog = window("Print", 15)
    choose_printer(dialog, QUEUE)
    click(find("push button", "Print", root=dialog))
    box, said = message_box("The text could not be printed: ")
    check(said == "The text could not be printed: the printer \"%s\" did not take the job "
          "(Destination \"%s\" is not accepting jobs)." % (QUEUE, QUEUE), "the program says: " + said)
    screenshot("print-rejected")
    click(find("push button", "OK", root=box))
    wait_for("the message to close", lambda: not [w for w in windows() if is_showing(w)
                                                  and w.get_role_name() in ("alert", "dialog")], 5)
    check(not printing_window(), "the progress window is gone")
    check(len(printers.jobs("completed")) == 2, "the queue printed nothing more")
    printers.accept()

    step("Print Text, 2 copies, to a PDF")
    # Beside the screenshots: the name box's completer lists each folder on the way, and a
    # crowded /tmp is slow to list over the accessibility bus.
    pdf = os.path.join(SHOTS, "printout.pdf")
    if os.path.exists(pdf):
        os.remove(pdf)
    menu("File", "Print Text")
    print_to_pdf(window("Print", 15), pdf)
    wait_for("the PDF to be written", lambda: os.path.exists(pdf) and os.path.getsize(pdf) > 0
             and not printing_window(), 30)
    printed = pdf_text(pdf)
    same(words(printed), walkthrough + " " + walkthrough, "the PDF's text", "the walkthrough's words twice")
    check(all(len(l.strip()) <= 70 for l in printed.splitlines()), "no printed line is over 70 characters")
    screenshot("print")

    step("Extras for " + GAME)
    extras = find("push button", "Extras", root=main_window)
    check(not extras.get_state_set().contains(Atspi.StateType.ENABLED),
          "Extras is off for %s, which has no utility files" % GAME)

    step("List, by Publisher, " + PUBLISHER)
    menu("List", "by Publisher")
    picker = window("Publisher Listing", 15)
    lists = find_all("list", None, root=picker)
    check(len(lists) == 1, "the picker shows one list")
    entry = wait_for("the entry " + PUBLISHER, lambda: next(
        (n for n in find_all("list item", PUBLISHER, root=lists[0]) if is_showing(n)), None), 5)
    screenshot("picker")
    click(entry, double=True)
    expected = [r["Title"] for r in rows if r["Publisher"] == PUBLISHER and r["Title"]]
    wait_for("the games of " + PUBLISHER, lambda: sorted(list_entries()) == sorted(expected), 10,
             lambda: "the list holds " + ", ".join(list_entries()))
    check(True, "the list holds the games of %s: %s" % (PUBLISHER, ", ".join(list_entries())))
    check(box_text("List heading") == "Games By " + PUBLISHER,
          "the list heading reads \"Games By %s\"" % PUBLISHER)
    screenshot("publisher")

    step("a click on %s, Extras" % UTILITY_GAME)
    utility = next(r for r in rows if r["Title"] == UTILITY_GAME)
    udir = utility["Utilities"].strip()
    wait_for("the first of them in the title box", lambda: box_text("Game title") == expected[0], 10)
    check(True, "the first of them is chosen: " + expected[0])
    if expected[0] != UTILITY_GAME:
        click(find("list item", UTILITY_GAME, root=find("list", "Game list")))
        wait_for("the title box to show " + UTILITY_GAME, lambda: box_text("Game title") == UTILITY_GAME, 10)
    click(find("push button", "Extras", root=main_window))
    description = words(cd_text("utility", udir, "velma.txt"))
    shows(main_window, "Text heading", "Utility")
    # Under a line naming where the files lie on the CD.
    wait_for("the utility description", lambda: description in words(text_of(text6)), 10)
    check(True, "the document box shows the utility description of " + UTILITY_GAME)
    copy_button = find("push button", "Copy files", root=main_window, timeout=5)
    check(True, "\"Copy files\" is shown")
    screenshot("extras")

    step("Copy files")
    click(copy_button)
    copy_files(window("Utility", 15), udir)
    screenshot("copy")

    step("Exit, Yes")
    menu("File", "Exit")
    box = window("Exit", 5)
    check(find_all("label", "Are you sure you want to Exit ?", root=box) != [],
          "the Exit box asks \"Are you sure you want to Exit ?\"")
    screenshot("exit")
    click(find("push button", "Yes", root=box))
    try:
        code = program.wait(10)
    except subprocess.TimeoutExpired:
        fail("the program still runs 10 s after Exit was answered Yes")
    check(code == 0, "the program ended with status 0")
    report_stalls(stalls)


STARTED = []   # when the program was started, on the monotonic clock


def step(name):
    # Each step with its time, so that a stall in the report below can be placed.
    log("%5.2f s  %s" % (time.monotonic() - STARTED[0], name))


def report_stalls(stalls):
    """Prints what the program's stall probe wrote: the longest gaps between its 10 ms ticks over
    the whole run, and the same without the time the hourglass showed (a long step that says so),
    each with when it ended, in s after the program was started."""
    check(os.path.exists(stalls), "the program wrote its stall report")
    with open(stalls) as f:
        lines = f.read().splitlines()
    log("the window's longest stalls (%s):" % lines[0])
    for line in lines[1:]:
        what, at = line.rsplit(" ending at ", 1)
        log("  %s ending at %.2f s" % (what, float(at) - STARTED[0]))


def pdf_text(path):
    text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, timeout=20,
                          text=True).stdout
    # The PDF's fonts join "fi" into one glyph; NFKC splits it again.
    return unicodedata.normalize("NFKC", text)


def printing_window():
    return [w for w in windows() if is_showing(w) and w.get_name() == "Printing ..."]


def choose_printer(dialog, name):
    printers = find("combo box", None, root=find("panel", "Printer", root=dialog))
    if printers.get_name() != name:
        click(printers)
        click(find("list item", name, root=printers))
        wait_for("the printer %s to be chosen" % name, lambda: printers.get_name() == name, 5)
    check(True, "the print dialog prints to " + name)


def set_copies(dialog, n):
    copies = find("spin button", "Copies:", root=dialog, showing=False)
    check(Atspi.Value.get_current_value(copies) == 1, "the dialog offers 1 copy")
    if not is_showing(copies):
        click(find("push button", "Options >>", root=dialog))
        wait_for("the dialog's options", lambda: is_showing(copies), 5)
    click(copies)
    key("ctrl+a")
    type_text(str(n))
    wait_for("%d copies" % n, lambda: Atspi.Value.get_current_value(copies) == n, 5)
    check(True, "the dialog is set to %d copies" % n)


def print_to_pdf(dialog, pdf):
    # Qt's own dialog: the PDF printer is one of the printers, with a box for the file name.
    choose_printer(dialog, "Print to File (PDF)")
    set_copies(dialog, 2)
    output = find("text", "Output file:", root=dialog)
    # Found before the name is typed: the box's completer then lists the folders it passes.
    print_button = find("push button", "Print", root=dialog)
    click(output)
    key("ctrl+a")
    type_text(pdf)
    wait_for("the PDF's name in the dialog", lambda: text_of(output) == pdf, 10,
             lambda: "it reads %r" % text_of(output))
    screenshot("print-dialog")
    click(print_button)


def copy_files(copier, udir):
    source = cd_file("utility", udir)
    files = sorted(n for n in os.listdir(source) if os.path.isfile(os.path.join(source, n)))
    shown = [n.get_name().strip() for n in find_all("list item", None, root=find("list", "Utility files", root=copier))]
    check(sorted(shown) == files, "the copier lists the utility files: " + ", ".join(shown))
    # A directory of our own on drive C: (the run's c/ folder), made by the copy itself.
    name = "E2E%05d" % (os.getpid() % 100000)
    target = os.path.join(RUN, "c", name)
    shutil.rmtree(target, ignore_errors=True)
    temporaries.append(target)
    destination = find("text", "Destination directory", root=copier)
    click(destination)
    key("ctrl+a")
    type_text("C:\\" + name)
    wait_for("the destination typed", lambda: text_of(destination) == "C:\\" + name, 5)
    click(find("push button", "Copy files to:", root=copier))
    box, said = message_box("Files copied successfully to: ")
    check(said == "Files copied successfully to: C:\\" + name, "the copier says: " + said)
    screenshot("copied")
    click(find("push button", "OK", root=box))
    wait_for("the copier to close", lambda: not [w for w in windows()
                                                 if w.get_name() == "Utility" and is_showing(w)], 5)
    copied = sorted(os.listdir(target)) if os.path.isdir(target) else []
    check(copied == files, "the destination holds the utility files: " + ", ".join(copied))
    for f in files:
        with open(os.path.join(source, f), "rb") as a, open(os.path.join(target, f), "rb") as b:
            check(a.read() == b.read(), f + " is copied byte for byte")
    check(not find_all("push button", "Copy files", showing=True), "\"Copy files\" is hidden again")


if __name__ == "__main__":
    run(main)
