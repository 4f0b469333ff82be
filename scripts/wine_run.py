#!/usr/bin/env python3
"""Runs one Windows program under Wine for CTest, and makes sure that it ends.

    scripts/wine_run.py <program.exe> [args...]      (through scripts/wine-exec.sh)

The program's output passes through unchanged (less Wine's notice that its 32-bit half is
missing). Two things can keep CTest waiting on a program that has done its work, and neither
reaches CTest from here:

- the program goes on after its last result (a thread that never ends, a child it waits for):
  once GoogleTest has printed its closing "[==========] N tests ... ran." line, the program has
  QUORVEL_WINE_EXIT_GRACE seconds (default 30) to end. Otherwise it is stopped with every
  process of its group, and the runner names it, with what each of its threads was waiting on
  and the processes it had started; the run then counts as failed.
- processes that outlive the program hold its output open (Wine's own services inherit the
  standard handles of the process that started them): CTest would wait for them to close it.
  The program's output is a pipe of this runner's, not CTest's; once the program has ended, the
  runner reads what is left for a moment, names the processes that still hold it, and returns.

A program of the run (the test program or one it started, such as Quorvel.exe) that faults or
whose heap Wine finds damaged fails the run, even when every case passed: the test bed's prefix
checks Quorvel's and the pond's heap on every free (scripts/wine-prefix.sh) and reports what it
finds on the "heap" channel, and winedbg prints a fault's backtrace. Both reach this runner on the
program's standard error, since every process a test starts inherits it.

Exit status: the program's own, or 124 when it had to be stopped, or 1 when it passed but a
program of its run faulted or damaged its heap.
"""
import os
import re
import selectors
import signal
import subprocess
import sys
import time

LAST_RESULT = re.compile(rb"^\[=+\] \d+ tests? from \d+ test (?:suites?|cases?) ran\.")
WINE_NOISE = (b"wine32 is missing", b"multiarch needs", b"dpkg --add-architecture", b"apt-get install wine32")
# What Wine prints when a program of the run faults, and when a heap check finds a freed block
# written to or a block's tail overwritten.
FAULT = re.compile(rb"^wine: Unhandled |^Unhandled exception: ")
HEAP_ERROR = re.compile(rb"^[0-9a-f]{4}:err:heap:")
DRAIN_SECONDS = 2.0
STOPPED_STATUS = 124


def grace_seconds():
    try:
        return max(0.0, float(os.environ.get("QUORVEL_WINE_EXIT_GRACE", "30")))
    except ValueError:
        return 30.0


def read_text(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def describe_process(pid):
    args = read_text(f"/proc/{pid}/cmdline").replace("\0", " ").strip()
    return f"{pid} {args or read_text(f'/proc/{pid}/comm').strip()}"


# What the kernel function a Wine thread sleeps in means for the Windows program.
SLEEPS = {
    "anon_pipe_read": "a Windows wait (an object, a message, Sleep), answered by the Wine server",
    "pipe_read": "a Windows wait (an object, a message, Sleep), answered by the Wine server",
    "futex_wait_queue": "a lock (futex)",
    "futex_wait_queue_me": "a lock (futex)",
    "do_wait": "a child process to end",
}


def threads_of(pid):
    """One line per thread: its id, name, state and the kernel function it sleeps in."""
    lines = []
    try:
        tids = sorted(os.listdir(f"/proc/{pid}/task"), key=int)
    except OSError:
        return lines
    for tid in tids:
        base = f"/proc/{pid}/task/{tid}"
        name = read_text(f"{base}/comm").strip()
        stat = read_text(f"{base}/stat")
        state = stat.rsplit(")", 1)[-1].split()[0] if ")" in stat else "?"
        wchan = read_text(f"{base}/wchan").strip() or "-"
        meaning = SLEEPS.get(wchan)
        lines.append(f"thread {tid} '{name}' state {state} waiting in {wchan}" + (f": {meaning}" if meaning else ""))
    return lines


def processes_in_group(pgid, but=None):
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == but:
            continue
        try:
            if os.getpgid(int(entry)) == pgid:
                found.append(int(entry))
        except OSError:
            pass
    return sorted(found)


def holders_of(fds):
    """Processes other than this one that have one of these pipes open."""
    pipes = set()
    for fd in fds:
        try:
            pipes.add(os.readlink(f"/proc/self/fd/{fd}"))
        except OSError:
            pass
    holders = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            links = {os.readlink(f"/proc/{entry}/fd/{fd}") for fd in os.listdir(f"/proc/{entry}/fd")}
        except OSError:
            continue
        if links & pipes:
            holders.append(int(entry))
    return sorted(holders)


def stop_group(pgid):
    try:
        os.killpg(pgid, signal.SIGKILL)
    except OSError:
        pass


class Output:
    """Passes the program's two streams on, line by line, and notes its closing result line."""

    def __init__(self):
        self.pending = {}
        self.last_result_at = None
        self.faults = 0
        self.heap_errors = 0

    def take(self, name, data):
        buffered = self.pending.get(name, b"") + data
        *lines, rest = buffered.split(b"\n")
        self.pending[name] = rest
        for line in lines:
            self.emit(name, line + b"\n")

    def flush(self):
        for name, rest in self.pending.items():
            if rest:
                self.emit(name, rest)
        self.pending = {}

    def emit(self, name, line):
        if FAULT.match(line):
            self.faults += 1
        elif HEAP_ERROR.match(line):
            self.heap_errors += 1
        if name == "err":
            if any(noise in line for noise in WINE_NOISE):
                return
            sys.stderr.buffer.write(line)
            sys.stderr.buffer.flush()
            return
        if LAST_RESULT.match(line.lstrip(b"\r")):
            self.last_result_at = time.monotonic()
        sys.stdout.buffer.write(line)
        sys.stdout.buffer.flush()


def say(text):
    sys.stdout.flush()
    sys.stderr.write(f"wine-exec: {text}\n")
    sys.stderr.flush()


def main(argv):
    if len(argv) < 2:
        say("usage: wine_run.py <program.exe> [args...]")
        return 2
    program = os.path.basename(argv[1])
    grace = grace_seconds()
    child = subprocess.Popen(["wine", *argv[1:]], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, start_new_session=True)
    pgid = child.pid

    def on_signal(signum, _frame):
        # CTest's timeout or Ctrl-C: say where the program stood, and nothing of it outlives this runner.
        say(f"{program} was stopped from outside (signal {signum}) before it ended.")
        for line in threads_of(child.pid):
            say(f"  {program} {line}")
        stop_group(pgid)
        sys.exit(128 + signum)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    out = Output()
    selector = selectors.DefaultSelector()
    selector.register(child.stdout, selectors.EVENT_READ, "out")
    selector.register(child.stderr, selectors.EVENT_READ, "err")
    pipe_fds = [child.stdout.fileno(), child.stderr.fileno()]
    ended_at = None
    status = None
    while selector.get_map():
        if ended_at is None and child.poll() is not None:
            ended_at = time.monotonic()
            status = child.returncode
        now = time.monotonic()
        if ended_at is not None and now - ended_at >= DRAIN_SECONDS:
            break
        if ended_at is None and out.last_result_at is not None and now - out.last_result_at >= grace:
            waiting = threads_of(child.pid)
            started = [describe_process(p) for p in processes_in_group(pgid, but=child.pid)]
            stop_group(pgid)
            child.wait()
            out.flush()
            say(f"{program} printed its last result {grace:g} s ago and has not ended; it was stopped.")
            for line in waiting:
                say(f"  {program} {line}")
            for line in started:
                say(f"  process it had started: {line}")
            return STOPPED_STATUS
        for key, _ in selector.select(timeout=0.2):
            data = os.read(key.fileobj.fileno(), 65536)
            if data:
                out.take(key.data, data)
            else:
                selector.unregister(key.fileobj)
    if status is None:
        status = child.wait()
    out.flush()
    if selector.get_map():
        # The wineserver keeps a copy of every Wine process's standard handles: it is named only
        # when no process of the program's is left to blame.
        holders = [describe_process(p) for p in holders_of(pipe_fds)]
        programs = [h for h in holders if "wineserver" not in h]
        holders = programs or holders
        if holders:
            say(f"{program} ended, but processes it left still hold its output open: " + "; ".join(holders))
        # Whatever the program started and left in its own group goes with it.
        stop_group(pgid)
    status = status if status >= 0 else 128 - status
    if out.faults or out.heap_errors:
        say(f"{program}: a program of this run faulted ({out.faults} lines) or damaged its heap "
            f"({out.heap_errors} heap errors); see the lines above.")
        if status == 0:
            status = 1
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
