#!/usr/bin/python3
"""Exit, the ending signals and the window's longest stall, timed as whole processes on a
desktop like a user's: Xvfb, a session bus with the accessibility bus, and a PulseAudio server
(with a null output).

    desktop_times.py BUILD_DIR     (runs of each: $TARVOLIN_BENCH_RUNS, 11 unless set)

Exit: the program on the sample CD is started, File, Exit is chosen and the Yes button of the
question is clicked with the mouse (X test events); timed from the button's release, where the
answer is given, to the end of the process. The peer: a bare Qt window that asks the same
question in a Qt message box and ends on Yes. A signal (TERM, INT, HUP): from the signal sent to
the end of the process, beside a bare Qt window that the signal ends at once. Ours and the peer
run in turn; each line gives the medians and the median of the pairwise difference.
The longest stall: the end-to-end typical request (tests/e2e/typical_request.py) run with the
program's stall probe, beside the same probe in a bare Qt window left idle as long on a desktop
of its own (the floor that the machine's load gives a 10 ms timer).
"""
import ctypes
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                                "tests", "e2e"))
import harness  # noqa: E402
from harness import fail, is_showing, start, wait_for  # noqa: E402

harness.begin(900, tools=("pulseaudio",))
from harness import Atspi, BUILD  # noqa: E402  set by begin()

RUNS = int(os.environ.get("TARVOLIN_BENCH_RUNS", "11"))
WARMUP = 2
EXIT_BUDGET_MS = 100
STALL_BUDGET_MS = 50


class Pointer:
    """The mouse, through the X test extension: no helper process between the press and the
    clock."""

    def __init__(self):
        self.x11 = ctypes.CDLL("libX11.so.6")
        self.xtst = ctypes.CDLL("libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XFlush.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = self.x11.XOpenDisplay(None)
        if not self.display:
            fail("no connection to the X server")

    def move(self, x, y):
        self.xtst.XTestFakeMotionEvent(self.display, -1, x, y, 0)
        self.x11.XFlush(self.display)

    def button(self, down):
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1 if down else 0, 0)
        self.x11.XFlush(self.display)


def program_named(name):
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        a = desktop.get_child_at_index(i)
        if a is not None and a.get_name() == name:
            a.set_cache_mask(Atspi.Cache.NONE)
            return a
    return None


def shown_window(program, name, role=None):
    a = program_named(program)
    if a is None:
        return None
    for i in range(a.get_child_count()):
        w = a.get_child_at_index(i)
        if w is not None and name in (None, w.get_name()) and is_showing(w) and (role is None or w.get_role_name() == role):
            return w
    return None


def walk(node, depth=0):
    # Not into the game list: at 100,000 rows its entries alone would take minutes to list.
    yield node
    if depth > 30 or node.get_role_name() == "list":
        return
    for i in range(node.get_child_count()):
        c = node.get_child_at_index(i)
        if c is not None:
            yield from walk(c, depth + 1)


def first(root, role, name):
    def probe():
        for n in walk(root):
            try:
                if n.get_role_name() == role and n.get_name() == name and is_showing(n) \
                        and n.get_extents(Atspi.CoordType.SCREEN).width > 0:
                    return n
            except Exception:
                continue
        return None
    return wait_for("the %s \"%s\"" % (role, name), probe, 10)


def click(pointer, node):
    x, y = harness.centre(node)
    pointer.move(x, y)
    time.sleep(0.05)
    pointer.button(True)
    pointer.button(False)


def started(process, what):
    if process.poll() is not None:
        fail("%s ended with status %d before its window showed" % (what, process.returncode))


def reaped_after(process, start_ms):
    # A blocking wait: returns as soon as the process has ended.
    os.waitid(os.P_PID, process.pid, os.WEXITED | os.WNOWAIT)
    end = time.monotonic() * 1e3
    process.wait()
    return end - start_ms


def installation(scratch, catalogue):
    """An installed copy as the installer leaves it, on the sample CD, with the catalogue given."""
    run = os.path.join(scratch, os.path.splitext(os.path.basename(catalogue))[0] + "-installed")
    install = os.path.join(run, "c", "VELMARO")
    config = os.path.join(run, "config", "tarvolin")
    os.makedirs(install)
    os.makedirs(config)
    shutil.copyfile(catalogue, os.path.join(install, "TARVOLIN.MDB"))
    with open(os.path.join(install, "velmaro.ini"), "w", newline="") as f:
        f.write("D:\\\r\nC:\\VELMARO\\\r\n")
    with open(os.path.join(config, "drives.conf"), "w") as f:
        f.write("C=%s\nD=%s\n" % (os.path.join(run, "c"), os.path.join(BUILD, "sample", "cd")))
    return install, os.path.join(run, "config")


def start_ours(env, where):
    install, config = where
    return start([os.path.join(BUILD, "bin", "tarvolin")], cwd=install,
                 env=dict(env, XDG_CONFIG_HOME=config),
                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def ours_exit(pointer, env, where):
    p = start_ours(env, where)
    main = wait_for("the main window", lambda: started(p, "the program") or
                    shown_window("tarvolin", harness.TITLE, "frame"), 30)
    # The first frame and the intro sound's start are behind it once the list is there.
    first(main, "list", "Game list")
    time.sleep(0.3)
    file_menu = first(main, "menu item", "File")
    click(pointer, file_menu)
    click(pointer, first(file_menu, "menu item", "Exit"))
    box = wait_for("the Exit question", lambda: shown_window("tarvolin", "Exit"), 10)
    yes = first(box, "push button", "Yes")
    return press_and_time(pointer, yes, p)


def peer_exit(pointer, env):
    p = start([os.path.join(BUILD, "bin", "bare_window"), "exit"], env=env,
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    box = wait_for("the peer's question", lambda: started(p, "the peer") or
                   shown_window("bare_window", "Exit"), 30)
    yes = first(box, "push button", "Yes")
    time.sleep(0.3)
    return press_and_time(pointer, yes, p)


def press_and_time(pointer, node, process):
    x, y = harness.centre(node)
    pointer.move(x, y)
    time.sleep(0.05)
    pointer.button(True)
    time.sleep(0.05)
    t0 = time.monotonic() * 1e3
    pointer.button(False)
    ms = reaped_after(process, t0)
    if process.returncode != 0:
        fail("ended with status %d after Yes" % process.returncode)
    return ms


def ours_signal(sig, env, where):
    p = start_ours(env, where)
    main = wait_for("the main window", lambda: started(p, "the program") or
                    shown_window("tarvolin", harness.TITLE, "frame"), 30)
    first(main, "list", "Game list")
    time.sleep(0.3)
    t0 = time.monotonic() * 1e3
    p.send_signal(sig)
    return reaped_after(p, t0)


def peer_signal(sig, env):
    p = start([os.path.join(BUILD, "bin", "bare_window"), "stay"], env=env,
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the peer's window", lambda: started(p, "the peer") or
             shown_window("bare_window", None), 30, harness.on_the_bus)
    time.sleep(0.3)
    t0 = time.monotonic() * 1e3
    p.send_signal(sig)
    return reaped_after(p, t0)


def in_turns(ours, peer):
    a, b = [], []
    for k in range(WARMUP + RUNS):
        x, y = ours(), peer()
        if k >= WARMUP:
            a.append(x)
            b.append(y)
    return statistics.median(a), statistics.median(b), statistics.median(x - y for x, y in zip(a, b)), max(a)


def start_sound_server(env):
    runtime = env["XDG_RUNTIME_DIR"]
    p = start(["pulseaudio", "--daemonize=no", "-n", "--load=module-null-sink",
               "--load=module-native-protocol-unix", "--exit-idle-time=-1", "--disallow-exit"],
              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the sound server", lambda: p.poll() is None and
             os.path.exists(os.path.join(runtime, "pulse", "native")), 10)


def main():
    scratch, env = harness.start_desktop()
    start_sound_server(env)
    pointer = Pointer()
    sample = installation(scratch, os.path.join(BUILD, "sample", "TARVOLIN.MDB"))
    big_file = os.path.join(scratch, "big.mdb")
    subprocess.run([os.path.join(BUILD, "bin", "write_catalogue"), big_file, "100000"], check=True,
                   stdout=subprocess.DEVNULL)
    big = installation(scratch, big_file)
    for what, where in (("sample catalogue", sample), ("100,000 rows", big)):
        ours, peer, diff, worst = in_turns(lambda: ours_exit(pointer, env, where),
                                           lambda: peer_exit(pointer, env))
        print("exit, from the answer Yes to the end of the process, %s: ours %.1f ms (slowest %.1f), "
              "peer %.1f ms (bare Qt window with a message box), ours - peer %.1f ms  [budget <= %d ms: %s]"
              % (what, ours, worst, peer, diff, EXIT_BUDGET_MS,
                 "ok" if ours <= EXIT_BUDGET_MS else "OVER BUDGET"), flush=True)
    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        ours, peer, diff, worst = in_turns(lambda: ours_signal(sig, env, sample), lambda: peer_signal(sig, env))
        print("%s, from the signal to the end of the process: ours %.1f ms (slowest %.1f), peer %.1f ms "
              "(bare Qt window, which the signal kills), ours - peer %.1f ms  [budget <= %d ms: %s]"
              % (sig.name, ours, worst, peer, diff, EXIT_BUDGET_MS,
                 "ok" if ours <= EXIT_BUDGET_MS else "OVER BUDGET"), flush=True)
    whole, outside, seconds = typical_request_stalls()
    peer = idle_peer_stall(env, seconds, scratch)
    print("longest stall of the window over the typical request (%.0f s): ours %.1f ms outside the "
          "hourglass (%.1f ms with it), peer %.1f ms (bare Qt window idle as long)  [budget <= %d ms: %s]"
          % (seconds, outside, whole, peer, STALL_BUDGET_MS,
             "ok" if outside <= STALL_BUDGET_MS else "OVER BUDGET"), flush=True)


def longest(report, kind):
    """The longest gap of that kind in a stall report ("gap" or "gap outside the hourglass")."""
    gaps = [float(line.split(": ", 1)[1].split(" ms", 1)[0]) for line in report
            if line.startswith(kind + ": ")]
    return max(gaps) if gaps else None


def typical_request_stalls():
    script = os.path.join(harness.SOURCE, "tests", "e2e", "typical_request.py")
    env = {k: v for k, v in os.environ.items() if k != "TARVOLIN_E2E_INSIDE"}
    out = subprocess.run([script, BUILD], env=env, capture_output=True, text=True, timeout=200)
    if out.returncode != 0:
        fail("the typical request did not pass:\n" + out.stdout[-2000:])
    report_file = os.path.join(BUILD, "e2e", "typical_request", "stalls.txt")
    with open(report_file) as f:
        report = f.read().splitlines()
    seconds = float(report[0].split("run ", 1)[1].split(" s", 1)[0])
    return longest(report, "gap"), longest(report, "gap outside the hourglass"), seconds


def idle_peer_stall(env, seconds, scratch):
    report_file = os.path.join(scratch, "peer-stalls.txt")
    p = start([os.path.join(BUILD, "bin", "idle_window"), "stay", str(int(seconds + 0.5))],
              env=dict(env, TARVOLIN_STALL_PROBE=report_file),
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if p.wait(seconds + 30) != 0:
        fail("the idle peer ended with status %d" % p.returncode)
    with open(report_file) as f:
        return longest(f.read().splitlines(), "gap")


if __name__ == "__main__":
    harness.run(main)
