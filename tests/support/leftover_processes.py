"""Lists, and with --kill ends, the processes still running that carry a mark in their
environment: what a test run started and left behind, daemons that detached from the
process tree included.

    leftover_processes.py NAME=VALUE [--wait SECONDS] [--kill]

Prints "pid name" for each and exits 1 when there is any, 0 when there is none. With
--wait, processes are given that long to end by themselves first (a daemon may stay a
moment after its last client)."""

import os
import signal
import sys
import time


def marked(mark):
    needle = mark.encode()
    found = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if needle not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[0] == "Z":
                    continue  # ended; only its parent has yet to collect it
            with open(f"/proc/{entry}/comm") as comm:
                found[int(entry)] = comm.read().strip()
        except (OSError, IndexError):
            pass
    return found


def main(argv):
    mark, wait, kill = None, 0.0, False
    arguments = iter(argv)
    for argument in arguments:
        if argument == "--wait":
            wait = float(next(arguments))
        elif argument == "--kill":
            kill = True
        else:
            mark = argument
    if not mark or "=" not in mark:
        print(__doc__, file=sys.stderr)
        return 2
    deadline = time.monotonic() + wait
    left = marked(mark)
    while left and time.monotonic() < deadline:
        time.sleep(0.25)
        left = marked(mark)
    for pid, name in sorted(left.items()):
        print(pid, name)
        if kill:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
