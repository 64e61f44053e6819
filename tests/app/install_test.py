#!/usr/bin/env python3
"""`cmake --install` into DESTDIR puts the program, its desktop entry and its hicolor icons in
place, and the desktop entry names the program, its icon, its categories and its window class.

Usage: install_test.py BUILD_DIR
"""
import os
import shutil
import subprocess
import sys
import tempfile


def main():
    build = sys.argv[1]
    dest = tempfile.mkdtemp(prefix="kalvestrin-install-")
    try:
        env = dict(os.environ, DESTDIR=dest)
        # The program's own component: the rest of the tree need not be built.
        done = subprocess.run(["cmake", "--install", build, "--prefix", "/usr",
                               "--component", "kalvestrin"],
                              env=env, capture_output=True, text=True, timeout=120)
        if done.returncode != 0:
            print("FAILED: cmake --install:", done.stdout, done.stderr, file=sys.stderr)
            return 1
        root = os.path.join(dest, "usr")
        expected = ["bin/kalvestrin", "share/applications/KALVESTRIN.desktop",
                    "share/icons/hicolor/32x32/apps/kalvestrin.png",
                    "share/icons/hicolor/16x16/apps/kalvestrin.png"]
        missing = [p for p in expected if not os.path.isfile(os.path.join(root, p))]
        if missing:
            print("FAILED: not installed:", missing, file=sys.stderr)
            return 1
        if not os.access(os.path.join(root, "bin/kalvestrin"), os.X_OK):
            print("FAILED: the program is not executable", file=sys.stderr)
            return 1
        entry = {}
        with open(os.path.join(root, "share/applications/KALVESTRIN.desktop")) as f:
            lines = [line.rstrip("\n") for line in f]
        if lines[0] != "[Desktop Entry]":
            print("FAILED: the desktop entry does not begin with its group", file=sys.stderr)
            return 1
        for line in lines[1:]:
            if "=" in line:
                key, value = line.split("=", 1)
                entry[key] = value
        wanted = {"Type": "Application", "Exec": "kalvestrin", "Icon": "kalvestrin",
                  "Categories": "AudioVideo;Audio;", "StartupWMClass": "KALVESTRIN",
                  "Terminal": "false", "Name": "kalvestrin"}
        wrong = {k: entry.get(k) for k, v in wanted.items() if entry.get(k) != v}
        if wrong:
            print("FAILED: desktop entry values:", wrong, file=sys.stderr)
            return 1
        print("installed:", ", ".join(expected))
        return 0
    finally:
        shutil.rmtree(dest, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
