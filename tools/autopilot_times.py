#!/usr/bin/env python3
"""Measures the autopilot's time per mission with every catalogue bus and writes the slowest bus's time
of each mission to tools/autopilot_times.json, from which tools/make_levels.py sets the time limits.

The level scene is first written without limits (so that no limit cuts a measurement short), every bus
is validated, and the scene is written again with the new limits.
    python3 tools/autopilot_times.py [path/to/stopline] [--jobs N]

Missions run five at a time unless --jobs says otherwise (the machine is shared).
"""
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUSES = 10
LINE = re.compile(r"^mission (\S+) result (\w+) level=\S+ time=([0-9.]+)")


def main():
    args = sys.argv[1:]
    jobs = "5"
    if "--jobs" in args:
        at = args.index("--jobs")
        jobs = args[at + 1]
        del args[at:at + 2]
    binary = args[0] if args else os.path.join(ROOT, "build", "app", "stopline")
    make = [sys.executable, os.path.join(ROOT, "tools", "make_levels.py")]
    subprocess.run(make + ["--untimed"], check=True)
    slowest = {}
    failed = []
    for bus in range(BUSES):
        with tempfile.TemporaryDirectory() as data:
            run = subprocess.run([binary, "--validate-levels", "--bus", str(bus), "--jobs", jobs,
                                  "--data-dir", data,
                                  "--assets", os.path.join(ROOT, "assets")], capture_output=True, text=True)
        for line in run.stdout.splitlines():
            m = LINE.match(line)
            if not m:
                continue
            name, outcome, seconds = m.group(1), m.group(2), float(m.group(3))
            if outcome != "won":
                failed.append("bus %d mission %s %s" % (bus, name, outcome))
                continue
            slowest[name] = max(slowest.get(name, 0.0), round(seconds, 2))
        print("bus %d: %s" % (bus, run.stdout.strip().splitlines()[-1] if run.stdout.strip() else "no output"))
    if failed:
        # A limit from the buses that did win would be too short for the others: keep the old file.
        print("not written; missions lost without a limit:\n  " + "\n  ".join(failed))
        subprocess.run(make, check=True)
        return 1
    with open(os.path.join(ROOT, "tools", "autopilot_times.json"), "w") as f:
        json.dump(dict(sorted(slowest.items(), key=lambda kv: int(kv[0]))), f, indent=1)
        f.write("\n")
    subprocess.run(make, check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
