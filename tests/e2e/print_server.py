"""A print server of the run's own: cupsd from a temporary configuration and spool, listening
on a private socket (CUPS_SERVER names it), with one PDF queue as the default. Each job the
queue prints is caught as it comes out, one output a job.

It changes nothing of the machine's own CUPS, and runs as root (cupsd then hands the jobs to
its filters as the user lp) or as a plain user alike. harness.stop_all() ends it.
"""
import os
import shutil
import subprocess
import tempfile
import threading

import harness

PPD = "/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"
TOOLS = ["cupsd", "lpadmin", "lpstat", "cupsreject", "cupsaccept"]
# Where Debian puts the server and its administration tools, also outside a plain user's PATH.
SEARCH = os.environ.get("PATH", "") + ":/usr/sbin:/sbin"
# Each job's output begins with the queue's job header.
JOB_START = b"\x1b%-12345X@PJL JOB"


def missing():
    for tool in TOOLS:
        if not shutil.which(tool, path=SEARCH):
            return tool + " is not installed (cups-daemon, cups-client)"
    if not os.path.exists(PPD):
        return PPD + " is not installed (cups-filters)"
    return None


def tool(*args, check=True):
    r = subprocess.run([shutil.which(args[0], path=SEARCH)] + list(args[1:]), capture_output=True,
                       text=True, timeout=20)
    if check and r.returncode != 0:
        harness.fail("%s failed: %s" % (" ".join(args), (r.stderr or r.stdout).strip()))
    return r.stdout


class PrintServer:
    def __init__(self, queue):
        self.queue = queue
        self.folder = tempfile.mkdtemp(prefix="tarvolin-cups-")
        harness.temporaries.append(self.folder)
        # Run as root, cupsd hands jobs to its filters as the user lp, who must reach them.
        os.chmod(self.folder, 0o755)
        for sub in ("conf", "log", "out", "tmp"):
            os.mkdir(os.path.join(self.folder, sub))
        os.chmod(os.path.join(self.folder, "tmp"), 0o1777)
        self.socket = os.path.join(self.folder, "cups.sock")
        self.outputs = []          # what each job printed, in order
        self.fifo = os.path.join(self.folder, "out", queue + ".fifo")

    def write(self, name, text):
        with open(os.path.join(self.folder, name), "w") as f:
            f.write(text)

    def start(self, log_folder):
        f = self.folder
        self.write("conf/cupsd.conf", "\n".join([
            "Listen " + self.socket, "Browsing No", "WebInterface No", "LogLevel info",
            "ErrorPolicy abort-job",
            "<Policy default>", "  <Limit All>", "    Order allow,deny", "    Allow all",
            "  </Limit>", "</Policy>", ""]))
        self.write("conf/cups-files.conf", "\n".join([
            "FileDevice Yes", "ServerRoot %s/conf" % f, "RequestRoot %s/spool" % f,
            "CacheDir %s/cache" % f, "StateDir %s/state" % f, "TempDir %s/tmp" % f,
            "AccessLog %s/log/access_log" % f, "ErrorLog %s/log/error_log" % f,
            "PageLog %s/log/page_log" % f, ""]))
        os.environ["CUPS_SERVER"] = self.socket
        self.log = open(os.path.join(log_folder, "cupsd.log"), "w")
        cupsd = harness.start([shutil.which("cupsd", path=SEARCH), "-f",
                               "-c", f + "/conf/cupsd.conf", "-s", f + "/conf/cups-files.conf"],
                              stdout=self.log, stderr=subprocess.STDOUT)

        def answers():
            if cupsd.poll() is not None:
                harness.fail("cupsd ended with status %d (see %s)" % (cupsd.returncode, self.log.name))
            return tool("lpstat", "-r", check=False).startswith("scheduler is running")
        harness.wait_for("the print server to answer", answers, 10)
        # The queue's output is a pipe read here: each job opens it, writes and closes it.
        os.mkfifo(self.fifo)
        os.chmod(self.fifo, 0o666)
        threading.Thread(target=self.catch_outputs, daemon=True).start()
        tool("lpadmin", "-p", self.queue, "-v", "file://" + self.fifo, "-P", PPD, "-E")
        tool("lpadmin", "-d", self.queue)
        harness.log("print server on %s, queue %s" % (self.socket, self.queue))

    def catch_outputs(self):
        while True:
            with open(self.fifo, "rb") as pipe:
                data = pipe.read()
            # A job that opened the pipe before the last one's end was read shares its read.
            pieces = [JOB_START + p for p in data.split(JOB_START)[1:]] or [data]
            self.outputs.extend(p for p in pieces if p)

    def jobs(self, which):
        return [line.split()[0] for line in tool("lpstat", "-W", which, "-o", self.queue).splitlines()
                if line.strip()]

    def wait_for_jobs(self, count, timeout=15):
        """Waits until `count` jobs are done and nothing is left in the queue, and until their
        outputs were read; returns those outputs."""
        harness.wait_for("%d completed jobs on %s" % (count, self.queue),
                         lambda: len(self.jobs("completed")) >= count and not self.jobs("not-completed")
                         and len(self.outputs) >= count, timeout,
                         lambda: "completed: %s, waiting: %s, outputs read: %d" %
                         (self.jobs("completed"), self.jobs("not-completed"), len(self.outputs)))
        return self.outputs[:count]

    def reject(self):
        tool("cupsreject", self.queue)

    def accept(self):
        tool("cupsaccept", self.queue)
