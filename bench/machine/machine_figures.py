#!/usr/bin/env python3
"""Helper of run-machine-figures.sh: samples processes from /proc and prints the tables.

  machine_figures.py sample SECONDS NAME=PID[,PID...] ...
      CPU time (utime + stime of the whole process) and voluntary context switches (summed
      over all of its threads) of each group over SECONDS; prints one line a group:
      NAME CPU_PERCENT_OF_A_CORE WAKEUPS_PER_SECOND
  machine_figures.py calls STRACE_C_FILE
      the total number of system calls in the summary of strace -c
  machine_figures.py table RESULTS [CONFIG]
      the table of one configuration (or of all) from the lines that the script collected:
      CONFIG<TAB>PHASE<TAB>WHO<TAB>CPU<TAB>WAKEUPS<TAB>CALLS_PER_FRAME ('-' when not measured)
"""
import glob
import os
import sys
import time

kTicks = os.sysconf("SC_CLK_TCK")


def cpu_ticks(pid):
    """utime + stime of the process, its ended threads included; None when it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return int(fields[11]) + int(fields[12])


def wakeups(pid):
    """Voluntary context switches of the process's threads that still run."""
    total = 0
    for status in glob.glob(f"/proc/{pid}/task/*/status"):
        try:
            with open(status) as f:
                for line in f:
                    if line.startswith("voluntary_ctxt_switches:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def snapshot(groups):
    return {name: [(cpu_ticks(p), wakeups(p)) for p in pids] for name, pids in groups}


def sample(seconds, specs):
    groups = []
    for spec in specs:
        name, pids = spec.split("=", 1)
        groups.append((name, [int(p) for p in pids.split(",") if p]))
    start = snapshot(groups)
    t0 = time.monotonic()
    time.sleep(seconds)
    end = snapshot(groups)
    elapsed = time.monotonic() - t0
    for name, _ in groups:
        ticks = wake = 0
        for (c0, w0), (c1, w1) in zip(start[name], end[name]):
            if c0 is None or c1 is None:
                sys.exit(f"machine_figures.py: a process of {name} ended during the measurement")
            ticks += c1 - c0
            wake += w1 - w0
        print(f"{name} {100.0 * ticks / kTicks / elapsed:.2f} {wake / elapsed:.1f}")


def calls(path):
    with open(path) as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] == "total":
                print(fields[3])
                return
    print(0)


kWho = [("kalvestrin", "kalvestrin"), ("kalvestrin-daemon", "  its sound server"),
        ("cava", "cava"), ("cava-daemon", "  its sound server")]


def number(text):
    return None if text == "-" else float(text)


def show(value, digits):
    return "-" if value is None else f"{value:.{digits}f}"


def ratio(a, b):
    return "-" if a is None or b is None or b == 0 else f"{a / b:.2f}"


def table(results, only):
    rows = {}
    configs = []
    with open(results) as f:
        for line in f:
            config, phase, who, cpu, wake, per_frame = line.rstrip("\n").split("\t")
            if only and config != only:
                continue
            if config not in configs:
                configs.append(config)
            rows[(config, phase, who)] = (number(cpu), number(wake), number(per_frame))
    empty = (None, None, None)
    for config in configs:
        print(f"== {config}")
        print(f"{'':20}{'playing':^34}{'silence':^34}")
        head = f"{'CPU %':>9}{'wake-ups/s':>12}{'calls/frame':>13}"
        print(f"{'':20}{head}{head}")
        for who, label in kWho:
            line = f"{label:20}"
            for phase in ("playing", "silence"):
                cpu, wake, per_frame = rows.get((config, phase, who), empty)
                line += f"{show(cpu, 2):>9}{show(wake, 1):>12}{show(per_frame, 2):>13}"
            print(line)

        def cpu(phase, who):
            return rows.get((config, phase, who), empty)[0]

        def both(phase, program):
            a, b = cpu(phase, program), cpu(phase, program + "-daemon")
            return None if a is None or b is None else a + b

        print(f"{'(kalvestrin + server) / (cava + server), CPU':52}"
              f"{ratio(both('playing', 'kalvestrin'), both('playing', 'cava')):>8}"
              f"{ratio(both('silence', 'kalvestrin'), both('silence', 'cava')):>8}"
              "   (playing, silence)")
        print(f"{'kalvestrin / cava, CPU of the process':52}"
              f"{ratio(cpu('playing', 'kalvestrin'), cpu('playing', 'cava')):>8}"
              f"{ratio(cpu('silence', 'kalvestrin'), cpu('silence', 'cava')):>8}")
        frames = 200.0 / 3.0
        wake = [rows.get((config, p, "kalvestrin"), empty)[1] for p in ("playing", "silence")]
        print(f"{'kalvestrin wake-ups a frame (200/3 frames a second)':52}"
              f"{show(None if wake[0] is None else wake[0] / frames, 2):>8}"
              f"{show(None if wake[1] is None else wake[1] / frames, 2):>8}")
        print()


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "sample":
        sample(float(sys.argv[2]), sys.argv[3:])
    elif len(sys.argv) == 3 and sys.argv[1] == "calls":
        calls(sys.argv[2])
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "table":
        table(sys.argv[2], sys.argv[3] if len(sys.argv) == 4 else None)
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
