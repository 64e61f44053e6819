#!/usr/bin/env python3
"""The built program answers --help and --version with one line each and status 0, without a
display; an unknown argument does not stop it from starting (it then needs a display, which
Qt's offscreen platform stands in for here).

Usage: program_arguments_test.py PROGRAM
"""
import os
import subprocess
import sys
import tempfile


def main():
    program = sys.argv[1]
    failures = []
    bare = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    for arg, starts in (("--help", "Usage: kalvestrin"), ("--version", "kalvestrin ")):
        done = subprocess.run([program, arg], env=bare, capture_output=True, text=True, timeout=30)
        lines = done.stdout.splitlines()
        if done.returncode != 0 or len(lines) != 1 or not lines[0].startswith(starts):
            failures.append(f"{arg}: status {done.returncode}, output {done.stdout!r}")

    # With an unknown argument the window opens and runs until it is stopped.
    with tempfile.TemporaryDirectory() as runtime:
        os.chmod(runtime, 0o700)
        env = dict(bare, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=runtime,
                   PULSE_SERVER="unix:" + os.path.join(runtime, "no-server"))
        started = subprocess.Popen([program, "--no-such-option", "extra"], env=env,
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            started.wait(timeout=5)
            failures.append(f"an unknown argument ended the program, status {started.returncode}")
        except subprocess.TimeoutExpired:
            started.terminate()
            started.wait(timeout=30)
        if started.stdout.read():
            failures.append("an unknown argument printed something")
    for failure in failures:
        print("FAILED:", failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
