#!/usr/bin/python3
"""The parts of a user's desktop that the program hands work to, each the real one, private to
this run and stopped at its end:

- a PulseAudio server with a null sink: the intro sound arrives as a stream, the sink's monitor
  hears it, and the stream ends with the sound (from the build tree and from an installed copy);
- xdg-open with a stand-in editor registered as the default for text/plain: it gets a UTF-8 copy
  of the help text and the start-up notification; with no application for text, the program
  says it cannot open the file;
- wine, where it is installed with mingw-w64 beside it: a small Windows program built here runs
  as the CD's catalog in its own directory, and a 32-bit one that this wine cannot run gives the
  catalog's failure message.

    desktop_parts.py BUILD_DIR

Exit status 0: passed; 1: failed; 77: skipped, because a tool it needs is missing. Screenshots
land in BUILD_DIR/e2e/desktop_parts/.
"""
import array
import os
import re
import shutil
import subprocess
import sys
import time
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import *  # noqa: E402,F401,F403

harness.begin(60, tools=("pulseaudio", "pactl", "parecord", "xdg-open", "cmake"))
from harness import BUILD, SHOTS, CD  # noqa: E402  set by begin()

SINK = "tarvolin_e2e"
HELP_FAILURE = ("Cannot open the file :help.txt\n"
                "You may view the file manually - it is located on\n"
                "the CD-ROM under D:\\help.txt")
CATALOG_FAILURE = "Problems reading catalog.exe file."

# A Windows program that writes its working directory to the file TARVOLIN_E2E_RAN names.
CWD_WRITER = r"""
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
int main(void)
{
    char dir[MAX_PATH];
    const char *out = getenv("TARVOLIN_E2E_RAN");
    FILE *f;
    if (!out || !GetCurrentDirectoryA(sizeof dir, dir) || !(f = fopen(out, "w")))
        return 1;
    fprintf(f, "%s\n", dir);
    fclose(f);
    return 0;
}
"""


def windows_path(path):
    # Wine's Z: is the root of the file system.
    return "Z:" + path.replace("/", "\\")


# ---- PulseAudio -----------------------------------------------------------------------------

def start_pulseaudio(scratch):
    """A user-mode server of our own: no default script, one null sink, a socket in a private
    runtime directory; clients are told not to start one of their own."""
    runtime = os.path.join(scratch, "pulse")
    home = os.path.join(scratch, "pulse-home")
    os.mkdir(runtime, 0o700)
    os.mkdir(home)
    socket = os.path.join(runtime, "native")
    client_conf = os.path.join(runtime, "client.conf")
    with open(client_conf, "w") as f:
        f.write("autospawn = no\n")
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=os.path.join(home, "config"),
               PULSE_RUNTIME_PATH=runtime)
    env.pop("PULSE_SERVER", None)
    start(["pulseaudio", "--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=-1",
           "--log-target=stderr", "--load=module-native-protocol-unix socket=%s auth-anonymous=1" % socket,
           "--load=module-null-sink sink_name=%s" % SINK],
          env=env, stdout=open(os.path.join(SHOTS, "pulseaudio.log"), "w"), stderr=subprocess.STDOUT)
    clients = {"PULSE_SERVER": "unix:" + socket, "PULSE_CLIENTCONFIG": client_conf}
    wait_for("the sound server to answer", lambda: pactl(clients, "info").returncode == 0, 10)
    log("PulseAudio on " + socket)
    return clients


def pactl(clients, *args):
    return subprocess.run(["pactl"] + list(args), env=dict(os.environ, **clients), capture_output=True,
                          text=True, timeout=10)


def streams_of(clients, pid):
    """The sink inputs that the process pid plays."""
    found = []
    for block in pactl(clients, "list", "sink-inputs").stdout.split("Sink Input #")[1:]:
        if re.search(r'application\.process\.id = "%d"' % pid, block):
            found.append(block.split("\n", 1)[0].strip())
    return found


def loud_span(samples, rate, threshold):
    """From the first to the last sample louder than threshold, in seconds, and where it ends."""
    loud = [i for i, s in enumerate(samples) if abs(s) > threshold]
    return ((loud[-1] - loud[0]) / rate, loud[-1]) if loud else (0.0, 0)


def intro():
    """The sample's intro: its length, rate, peak, and how long it is loud (a tenth of its peak)."""
    with wave.open(os.path.join(CD, "intro.wav")) as w:
        samples = array.array("h", w.readframes(w.getnframes()))
        rate = w.getframerate()
    peak = max(abs(s) for s in samples)
    return len(samples) / rate, rate, peak, loud_span(samples, rate, peak // 10)[0]


def hear_the_intro(clients, scratch, start_program, where):
    """Starts the program while the null sink's monitor is recorded: its stream appears, the
    recording holds the sound, and the stream is gone within 2 s of the sound's end. That end
    is reckoned in the sound server's own time (what the sink played after the sound until the
    stream closed), which a machine busy with other work does not stretch."""
    length, rate, peak, loud_length = intro()
    recording = os.path.join(scratch, "monitor-%d.raw" % len(os.listdir(scratch)))
    # A short latency: the sink then plays as the clock goes, in small steps.
    recorder = start(["parecord", "--device=%s.monitor" % SINK, "--latency-msec=50", "--raw", "--format=s16le",
                      "--channels=1", "--rate=%d" % rate, recording], env=dict(os.environ, **clients))
    wait_for("the recording to begin", lambda: pactl(clients, "list", "short", "source-outputs").stdout.strip(), 5)
    program = start_program()
    stream = wait_for("the intro sound's stream from " + where, lambda: streams_of(clients, program.pid), 15)
    check(True, "the intro sound plays as sink input #%s (%s)" % (stream[0], where))
    wait_for("the stream to end", lambda: not streams_of(clients, program.pid), length + 10)
    os.killpg(recorder.pid, 15)
    recorder.wait(5)
    with open(recording, "rb") as f:
        data = f.read()
    shutil.copy(recording, os.path.join(SHOTS, os.path.basename(recording)))
    samples = array.array("h", data[:len(data) // 2 * 2])
    heard_peak = max(map(abs, samples), default=0)
    check(heard_peak >= peak // 4, "the sink's monitor heard it: peak %d, the sound's own %d" % (heard_peak, peak))
    heard, loud_end = loud_span(samples, rate, peak // 10)
    # (A recorder on a busy machine may drop a little.)
    check(heard >= 0.8 * loud_length, "it heard the sound loud for %.2f s, the file for %.2f s" % (heard, loud_length))
    # The quiet tail of the sound itself counts as before the end.
    after = (len(samples) - loud_end) / rate - (length - loud_length)
    check(after <= 2.0, "the stream closed %.2f s after the sound's end" % after)
    return program


def sound_from_the_installed_copy(scratch, clients):
    """The same sound from an installed copy, whose sound module lies in libexec/tarvolin/,
    started as its menu entry starts it (on the sample, laid out in a data folder of our own)."""
    prefix = os.path.join(scratch, "prefix")
    subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, capture_output=True, timeout=60)
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_DATA_HOME=os.path.join(scratch, "installed-data"),
               **clients)
    program = hear_the_intro(clients, scratch, lambda: start(
        [os.path.join(prefix, "libexec", "tarvolin", "tarvolin-launch")], env=env,
        stdout=open(os.path.join(SHOTS, "installed.log"), "w"), stderr=subprocess.STDOUT), "the installed copy")
    program.terminate()
    program.wait(10)


# ---- xdg-open and a stand-in editor ---------------------------------------------------------

def editor_desktop(scratch):
    """A private desktop where a stand-in editor is the default for text/plain. It writes what
    it was handed and its start-up notification to editor/."""
    xdg = os.path.join(scratch, "xdg")
    out = os.path.join(scratch, "editor")
    for d in ("data/applications", "config", "none"):
        os.makedirs(os.path.join(xdg, d))
    os.makedirs(out)
    editor = os.path.join(xdg, "stand-in-editor")
    with open(editor, "w") as f:
        f.write("#!/bin/sh\ncp \"$1\" '%s/text'\n{ echo \"$1\"; echo \"${DESKTOP_STARTUP_ID-}\"; } > '%s/got.part'\n"
                "mv '%s/got.part' '%s/got'\n" % (out, out, out, out))
    os.chmod(editor, 0o755)
    entry = os.path.join(xdg, "data", "applications", "tarvolin-stand-in-editor.desktop")
    with open(entry, "w") as f:
        # No MimeType: only the user's mimeapps.list makes it the default, so it is found only
        # if XDG_CONFIG_HOME reaches xdg-open.
        f.write("[Desktop Entry]\nType=Application\nName=Stand-in editor\nExec=%s %%f\n" % editor)
    mimeapps = os.path.join(xdg, "config", "mimeapps.list")
    with open(mimeapps, "w") as f:
        f.write("[Default Applications]\ntext/plain=tarvolin-stand-in-editor.desktop\n")
    env = {"XDG_CONFIG_HOME": os.path.join(xdg, "config"), "XDG_DATA_HOME": os.path.join(xdg, "data"),
           "XDG_DATA_DIRS": os.path.join(xdg, "none"),
           # No browser either, whatever this machine has: it would be xdg-open's last resort.
           "BROWSER": "false"}
    return env, out, (entry, mimeapps)


def help_text_in_the_editor(main_window, out):
    menu("Help", "Troubleshoting")
    got = wait_for("the editor to get the help text", lambda: os.path.exists(os.path.join(out, "got")), 15)
    with open(os.path.join(out, "got")) as f:
        path, startup_id = (f.read().split("\n") + ["", ""])[:2]
    with open(os.path.join(out, "text"), "rb") as f:
        handed = f.read()
    with open(cd_file("help.txt"), "rb") as f:
        on_cd = f.read()
    check(got and handed == on_cd.decode("cp1252").encode("utf-8") and handed != on_cd,
          "the editor got the help text in UTF-8 (%d bytes from the CD's %d)" % (len(handed), len(on_cd)))
    check(os.path.basename(os.path.dirname(path)).startswith("tarvolin-text-"),
          "it got a copy in the private temporary directory: " + path)
    check(not os.stat(path).st_mode & 0o222, "the copy is read-only")
    time_stamp = re.search(r"_TIME(\d+)$", startup_id)
    check(time_stamp is not None and int(time_stamp.group(1)) > 0,
          "it got the start-up notification %s" % startup_id)
    return path


def no_editor_for_text(files):
    for f in files:
        os.remove(f)
    menu("Help", "Troubleshoting")
    box, said = message_box("Cannot open the file :")
    check(said == HELP_FAILURE, "with no application for text the program says: " + said.replace("\n", " / "))
    screenshot("no-editor")
    click(find("push button", "OK", root=box))


def exit_program(program):
    menu("File", "Exit")
    box = window("Exit", 5)
    click(find("push button", "Yes", root=box))
    try:
        program.wait(10)
    except subprocess.TimeoutExpired:
        fail("the program still runs 10 s after Exit was answered Yes")


# ---- wine -----------------------------------------------------------------------------------

def wine_missing():
    for tool, package in (("wine", "wine"), ("x86_64-w64-mingw32-gcc", "gcc-mingw-w64-x86-64"),
                          ("i686-w64-mingw32-gcc", "gcc-mingw-w64-i686")):
        if not shutil.which(tool):
            return "%s is not installed (%s)" % (tool, package)
    return None


def wine_environment(scratch):
    return {"WINEPREFIX": os.path.join(scratch, "wine"), "WINEDEBUG": "-all",
            # No Mono or Gecko installer asking on the first start of the prefix.
            "WINEDLLOVERRIDES": "mscoree,mshtml="}


def build_programs(scratch):
    source = os.path.join(scratch, "cwd.c")
    with open(source, "w") as f:
        f.write(CWD_WRITER)
    built = {}
    for bits, compiler in (("64", "x86_64-w64-mingw32-gcc"), ("32", "i686-w64-mingw32-gcc")):
        built[bits] = os.path.join(scratch, "cwd%s.exe" % bits)
        subprocess.run([compiler, "-O1", "-s", "-o", built[bits], source], check=True, timeout=60)
    return built


def fixture_cd(scratch, catalog):
    """C: with the installation (the sample's catalogue), D: a CD holding the given catalog."""
    cd = os.path.join(scratch, "cd")
    install = os.path.join(scratch, "c", "VELMARO")
    os.makedirs(cd)
    os.makedirs(install)
    shutil.copy(catalog, os.path.join(cd, "catalog.exe"))
    shutil.copy(os.path.join(BUILD, "sample", "TARVOLIN.MDB"), install)
    with open(os.path.join(install, "velmaro.ini"), "wb") as f:
        f.write(b"D:\\\r\nC:\\VELMARO\\\r\n")
    drives = os.path.join(scratch, "drives.conf")
    with open(drives, "w") as f:
        f.write("C=%s\nD=%s\n" % (os.path.join(scratch, "c"), cd))
    return cd, install, drives


def view_catalog():
    menu("File", "View Catalog")
    box = window("Norvessa Catalog", 5)
    click(find("push button", "OK", root=box))


def catalog_through_wine(scratch, env, wineboot):
    built = build_programs(scratch)
    cd, install, drives = fixture_cd(scratch, built["64"])
    ran = os.path.join(scratch, "ran.txt")
    wine = dict(wine_environment(scratch), TARVOLIN_E2E_RAN=windows_path(ran))
    wait_for("wine to make its prefix", lambda: wineboot.poll() is not None, 30)
    program = start([os.path.join(BUILD, "bin", "tarvolin")], cwd=install,
                    env=dict(env, TARVOLIN_DRIVES=drives, **wine),
                    stdout=open(os.path.join(SHOTS, "program-wine.log"), "w"), stderr=subprocess.STDOUT)
    main_window = wait_for("the main window", lambda: started_window(program), 30, on_the_bus)
    MAIN[:] = [main_window]
    click(label(main_window, "Text heading"))

    log("View Catalog: a 64-bit catalog.exe")
    view_catalog()
    wait_for("catalog.exe to run", lambda: os.path.exists(ran) and os.path.getsize(ran) > 0, 20)
    with open(ran) as f:
        cwd = f.read().strip()
    check(cwd.lower() == windows_path(cd).lower(), "catalog.exe ran in its own directory, " + cwd)
    check(not [w for w in windows() if is_showing(w) and w.get_role_name() == "alert"], "no message came up")

    # Does this wine run 32-bit programs? Asked of wine itself.
    probe = os.path.join(scratch, "probe32.txt")
    subprocess.run(["wine", built["32"]], env=dict(os.environ, **dict(wine, TARVOLIN_E2E_RAN=windows_path(probe))),
                   capture_output=True, timeout=30)
    if os.path.exists(probe):
        log("skipped: the 32-bit catalog, since this wine runs 32-bit programs")
    else:
        log("View Catalog: a 32-bit catalog.exe, which this wine cannot run")
        os.remove(ran)
        shutil.copy(built["32"], os.path.join(cd, "catalog.exe"))
        view_catalog()
        box, said = message_box(CATALOG_FAILURE)
        check(said.count("\n") == 4, "the program says: " + said.replace("\n", " / "))
        screenshot("catalog-32")
        click(find("push button", "OK", root=box))
        check(not os.path.exists(ran), "nothing ran")
    exit_program(program)


# ---- the run --------------------------------------------------------------------------------

def stop_wine(scratch):
    """Ends wine's server for our prefix and waits until it has saved the prefix and gone, so
    that the prefix can be removed."""
    for step in ("-k", "-w"):
        subprocess.run(["wineserver", step], env=dict(os.environ, **wine_environment(scratch)),
                       capture_output=True, timeout=20)


def main():
    scratch, env = start_desktop()
    for name in ("XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"):
        env.pop(name, None)
    # Wine makes its prefix in the meantime: it takes seconds.
    skip_wine = wine_missing()
    wineboot = None
    if not skip_wine:
        wineboot = start(["wineboot", "--init"], env=dict(env, **wine_environment(scratch)),
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        parts(scratch, env, skip_wine, wineboot)
    finally:
        if wineboot:
            stop_wine(scratch)


def parts(scratch, env, skip_wine, wineboot):
    clients = start_pulseaudio(scratch)
    editor_env, out, editor_files = editor_desktop(scratch)
    env = dict(env, **clients)

    log("the intro sound from the build tree")
    program = hear_the_intro(clients, scratch, lambda: start(
        [os.path.join(BUILD, "bin", "tarvolin-run")], env=dict(env, **editor_env),
        stdout=open(os.path.join(SHOTS, "program.log"), "w"), stderr=subprocess.STDOUT), "the build tree")

    log("the help text in the desktop's editor")
    main_window = wait_for("the main window", lambda: started_window(program), 30, on_the_bus)
    MAIN[:] = [main_window]
    screenshot("start")
    click(label(main_window, "Text heading"))
    copy = help_text_in_the_editor(main_window, out)
    no_editor_for_text(editor_files)
    exit_program(program)
    check(not os.path.exists(copy) and not os.path.exists(os.path.dirname(copy)),
          "the copy and its directory went with the program")

    log("the intro sound from an installed copy")
    sound_from_the_installed_copy(scratch, clients)

    if skip_wine:
        log("skipped: the catalog through wine, since " + skip_wine)
        return
    catalog_through_wine(scratch, env, wineboot)


if __name__ == "__main__":
    run(main)
