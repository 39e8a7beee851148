#!/usr/bin/python3
"""From a CD to the menu entry, as a new user goes: the build installed into a scratch prefix,
`tarvolin --setup` run on a CD tree and then on an ISO 9660 image of it (made here by xorriso)
into scratch XDG directories, and each time the program started from the menu entry's own
command line, in a real X server: it must show the CD's games and copy the hex-editor kit to its
default destination. Then a user who never ran the setup: the menu entry starts the sample,
whose kit dialog lists drives C: and D: and copies to its default destination as well.

    setup_from_cd.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing.
"""
import filecmp
import os
import shutil
import subprocess
import sqlite3
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403

harness.begin(150, tools=["xorriso", "cmake"])
from harness import BUILD, SHOTS  # noqa: E402  set by begin()

LEFT_OUT = "Starhopper"
KIT = ["hex.cfg", "hex.exe", "hex.hlp", "howtouse.txt", "readme.txt", "delete.exe", "insert.exe",
       "joiner.exe", "splitter.exe"]


def main():
    titles = [r["Title"] for r in catalogue() if r["Title"]]
    scratch, env = start_desktop()
    prefix = os.path.join(scratch, "prefix")
    installed = subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix],
                               capture_output=True, text=True, timeout=60)
    check(installed.returncode == 0, "the build is installed into a scratch prefix" +
          ("" if installed.returncode == 0 else ": " + installed.stderr))
    with open(os.path.join(prefix, "share", "applications", "org.tarvolin.cd96.desktop")) as f:
        exec_line = next(l[5:].strip() for l in f if l.startswith("Exec="))
    log("the menu entry runs: " + exec_line)

    # The CD as a user has it: the sample CD with its catalogue on it, in its own letter case.
    cd = os.path.join(scratch, "cdrom")
    shutil.copytree(os.path.join(BUILD, "sample", "cd"), cd)
    os.mkdir(os.path.join(cd, "Setup"))
    on_cd = os.path.join(cd, "Setup", "tarvolin.mdb")
    shutil.copy(os.path.join(BUILD, "sample", "TARVOLIN.MDB"), on_cd)
    # One game fewer than the sample, so that the list shows which catalogue the program read.
    with sqlite3.connect(on_cd) as db:
        db.execute("delete from tarvolin where Title = ?", (LEFT_OUT,))
    db.close()
    cd_titles = [t for t in titles if t != LEFT_OUT]
    image = os.path.join(scratch, "tarvolin.iso")
    subprocess.run(["xorriso", "-as", "mkisofs", "-quiet", "-J", "-R", "-o", image, cd],
                   check=True, timeout=60, capture_output=True)

    user = dict(env, HOME=os.path.join(scratch, "home"), XDG_DATA_HOME=os.path.join(scratch, "data"),
                XDG_CONFIG_HOME=os.path.join(scratch, "config"))
    user.pop("TARVOLIN_DRIVES", None)
    os.mkdir(user["HOME"])
    program = os.path.join(prefix, "bin", "tarvolin")
    install = os.path.join(user["XDG_DATA_HOME"], "tarvolin", "c", "VELMARO")
    drives_conf = os.path.join(user["XDG_CONFIG_HOME"], "tarvolin", "drives.conf")

    for source, what in ((cd, "the mounted CD"), (image, "an image of the CD")):
        log("tarvolin --setup on " + what)
        ran = subprocess.run([program, "--setup", source], env=user, capture_output=True, text=True, timeout=60)
        check(ran.returncode == 0, "the setup ends with status 0" + ("" if ran.returncode == 0 else ": " + ran.stderr))
        lines = ran.stdout.splitlines()
        check([l.split(":")[0] for l in lines] ==
              ["wrote " + os.path.join(install, "TARVOLIN.MDB"), "wrote " + os.path.join(install, "velmaro.ini"),
               "wrote " + drives_conf], "it says in one line for each file what it wrote")
        with open(drives_conf) as f:
            check("D=%s\n" % source in f.read(), "drives.conf names the source as drive D:")
        shutil.rmtree(os.path.join(install, "hexedit"), ignore_errors=True)
        menu_session(exec_line, user, cd_titles, os.path.join(install, "hexedit"), what.replace(" ", "-"))

    log("a user without a setup: the sample")
    fresh = dict(user, HOME=os.path.join(scratch, "home2"), XDG_DATA_HOME=os.path.join(scratch, "data2"),
                 XDG_CONFIG_HOME=os.path.join(scratch, "config2"))
    os.mkdir(fresh["HOME"])
    menu_session(exec_line, fresh, titles,
                 os.path.join(fresh["XDG_DATA_HOME"], "tarvolin", "sample", "c", "VELMARO", "hexedit"), "sample",
                 drives=True)
    check(not os.path.exists(os.path.join(fresh["XDG_CONFIG_HOME"], "tarvolin", "drives.conf")),
          "the sample leaves the user's own drive map alone")


def menu_session(exec_line, env, titles, kit_target, name, drives=False):
    """The program started as the menu entry starts it: its games, the kit copied to the
    default destination, then Exit."""
    program_log = open(os.path.join(SHOTS, "program.log"), "w")
    program = start(exec_line.split(), env=env, cwd="/", stdout=program_log, stderr=subprocess.STDOUT)
    main_window = wait_for("the window \"%s\"" % TITLE, lambda: started_window(program), 30, on_the_bus)
    MAIN[:] = [main_window]
    wait_for("the CD's games in the list", lambda: list_entries() == titles, 15,
             lambda: "the list holds " + ", ".join(list_entries()))
    check(True, "the list holds the catalogue's %d games" % len(titles))
    wait_for("the first game in the title box", lambda: box_text("Game title") == titles[0], 10)
    check(True, "the first game is shown: " + titles[0])
    screenshot(name + "-start")
    click(label(main_window, "Text heading"))

    menu("File", "Install Hex Editor")
    kit = window("Install Hex Editor", 15)
    destination = find("text", "Destination directory", root=kit)
    check(text_of(destination) == "C:\\VELMARO\\hexedit", "the kit's default destination is C:\\VELMARO\\hexedit")
    if drives:
        # A combo box is named by the entry it shows.
        combo = find("combo box", None, root=kit)
        letters = sorted(n.get_name()[:2] for n in find_all("list item", None, root=combo) if n.get_name())
        check(letters == ["c:", "d:"], "the kit lists drives c: and d: (%s)" % ", ".join(letters))
    screenshot(name + "-kit")
    click(find("push button", "OK", root=kit))
    box, said = message_box("Files copied successfully to: ")
    check(said == "Files copied successfully to: C:\\VELMARO\\hexedit", "the kit says: " + said)
    click(find("push button", "OK", root=box))
    wait_for("the kit dialog to close",
             lambda: not [w for w in windows() if w.get_name() == "Install Hex Editor" and is_showing(w)], 5)
    for f in KIT:
        check(filecmp.cmp(cd_file("hexedit", f), os.path.join(kit_target, f), shallow=False),
              "%s is copied to %s" % (os.path.basename(cd_file("hexedit", f)), os.path.join(kit_target, f)))
    check(sorted(os.listdir(kit_target)) == sorted(KIT), "the destination holds the kit, no more")

    menu("File", "Exit")
    click(find("push button", "Yes", root=window("Exit", 5)))
    try:
        code = program.wait(10)
    except subprocess.TimeoutExpired:
        fail("the program still runs 10 s after Exit was answered Yes")
    check(code == 0, "the program ended with status 0")


if __name__ == "__main__":
    run(main)
