#!/usr/bin/python3
"""Runs every test program of a build folder whole: all of its tests in one process, the way a
developer runs one test program, instead of one test per process as ctest does. The programs and
how to start them (wrapper, environment, folder) come from ctest's own list.

Usage: run-test-programs.py BUILD_DIR [--times N] [--log FILE]
Exits non-zero when any run fails; with --times every program must pass N runs in a row.
"""

import argparse
import json
import os
import subprocess
import sys

# Output that means a sanitizer found something, whatever the exit status says.
REPORT_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                  "WARNING: AddressSanitizer", "ERROR: UndefinedBehaviorSanitizer")


def programs(build_dir):
    listing = subprocess.run(["ctest", "--show-only=json-v1"], cwd=build_dir, check=True,
                             capture_output=True, text=True).stdout
    seen = []
    for test in json.loads(listing)["tests"]:
        command = test.get("command")
        if not command or os.path.basename(command[0]).startswith("python"):
            # The engine's own suites already run whole under ctest.
            continue
        if "--gtest_also_run_disabled_tests" in command:
            # One discovered case: the whole program is the command without its filter.
            command = [part for part in command if not part.startswith("--gtest_")]
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        environment = dict(item.split("=", 1) for item in properties.get("ENVIRONMENT", []))
        entry = (tuple(command), tuple(sorted(environment.items())),
                 properties.get("WORKING_DIRECTORY", build_dir))
        if entry not in seen:
            seen.append(entry)
    return seen


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--times", type=int, default=1)
    parser.add_argument("--log")
    parser.add_argument("--timeout", type=int, default=1800)
    args = parser.parse_args()

    log = open(args.log, "w", encoding="utf-8") if args.log else None
    failed = []
    for command, environment, folder in programs(args.build_dir):
        name = " ".join(os.path.basename(part) for part in command)
        for run in range(1, args.times + 1):
            env = dict(os.environ)
            env.update(environment)
            try:
                done = subprocess.run(list(command), cwd=folder, env=env, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, timeout=args.timeout)
                output = done.stdout.decode("utf-8", "replace")
                status = done.returncode
            except subprocess.TimeoutExpired as expired:
                output = (expired.stdout or b"").decode("utf-8", "replace") + "\n(timed out)\n"
                status = "timeout"
            reported = [m for m in REPORT_MARKERS if m in output]
            ok = status == 0 and not reported
            line = "%s  run %d/%d: %s" % (name, run, args.times,
                                          "ok" if ok else "FAILED (status %s%s)" % (
                                              status, ", " + reported[0] if reported else ""))
            print(line, flush=True)
            if log:
                log.write("==== %s\n%s\n" % (line, output))
                log.flush()
            if not ok:
                tail = "\n".join(output.splitlines()[-60:])
                print(tail, flush=True)
                failed.append(name)
                break
    if failed:
        print("Falharam: " + ", ".join(failed), flush=True)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
