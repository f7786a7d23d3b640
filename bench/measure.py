#!/usr/bin/env python3
"""Runs one command and prints what it cost, as /usr/bin/time would.

    python3 -I -S bench/measure.py DIR STDOUT STDERR COMMAND [ARG...]

runs COMMAND in the folder DIR, with its standard output into the file STDOUT
and its standard error into the file STDERR, waits for it and prints one line:

    STATUS WALL USER SYS PEAK OWN

STATUS is the exit status as a shell reports it (128 + n for signal n); WALL,
USER and SYS are the elapsed, user and system seconds; PEAK is the command's
peak resident memory in KiB; OWN is this program's own resident memory in KiB
when it started the command.

Why a program of its own: the kernel counts a process's peak memory
(ru_maxrss) from the memory it had before it started COMMAND, which is a copy
of its parent's after a fork and the parent's whole peak after a vfork or
posix_spawn. scripts/bench reads whole archives into memory, so it starts each
run from this small interpreter (-I -S: nothing is imported but os, sys and
time), which forks: PEAK is the command's own whenever it exceeds OWN, which
scripts/bench checks.
"""

import os
import sys
import time


def resident_kib():
    with open("/proc/self/statm") as statm:
        pages = int(statm.read().split()[1])
    return pages * os.sysconf("SC_PAGE_SIZE") // 1024


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__.split("\n\n")[1])
    folder, stdout_path, stderr_path = sys.argv[1:4]
    command = sys.argv[4:]
    own = resident_kib()
    start = time.monotonic()
    pid = os.fork()
    if pid == 0:
        try:
            flags = os.O_WRONLY | os.O_CREAT | os.O_TRUNC
            os.dup2(os.open(stdout_path, flags, 0o644), 1)
            os.dup2(os.open(stderr_path, flags, 0o644), 2)
            os.chdir(folder)
            os.execv(command[0], command)
        except OSError as err:
            os.write(2, ("measure: %s: %s\n" %
                         (err.filename or command[0], err.strerror)).encode())
        os._exit(127)
    _, status, usage = os.wait4(pid, 0)
    wall = time.monotonic() - start
    code = os.waitstatus_to_exitcode(status)
    if code < 0:
        code = 128 - code
    print("%d %.6f %.6f %.6f %d %d" % (code, wall, usage.ru_utime,
                                       usage.ru_stime, usage.ru_maxrss, own))


if __name__ == "__main__":
    main()
