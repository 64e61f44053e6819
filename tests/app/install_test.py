#!/usr/bin/env python3
"""`cmake --install` into DESTDIR puts the programs, their desktop entry, AppStream metadata,
hicolor icons at every size and manual pages in place; the desktop entry names the program, its
icon, its categories and its window class; desktop-file-validate, `appstreamcli validate` and
groff and man find nothing to warn about.

Usage: install_test.py BUILD_DIR [--with-render]
"""
import os
import shutil
import subprocess
import sys
import tempfile

kIconSizes = (16, 22, 24, 32, 48, 64, 128, 256)
kMetainfo = "share/metainfo/io.github.kalvestrin.kalvestrin.metainfo.xml"


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=120, **kw)


def expected_files(with_render):
    files = ["bin/kalvestrin", "share/applications/KALVESTRIN.desktop", kMetainfo,
             "share/man/man1/kalvestrin.1.gz", "share/doc/kalvestrin/copyright",
             "share/doc/kalvestrin/changelog.gz"]
    files += [f"share/icons/hicolor/{s}x{s}/apps/kalvestrin.png" for s in kIconSizes]
    if with_render:
        files += ["bin/kalvestrin-render", "share/man/man1/kalvestrin-render.1.gz"]
    return files


def desktop_entry(path):
    """The entry's keys, or None when it does not begin with its group."""
    with open(path) as f:
        lines = [line.rstrip("\n") for line in f]
    if not lines or lines[0] != "[Desktop Entry]":
        return None
    return dict(line.split("=", 1) for line in lines[1:] if "=" in line)


def validator_failures(root, with_render):
    """What desktop-file-validate, appstreamcli and groff/man say of the installed files."""
    failures = []
    checks = [["desktop-file-validate", os.path.join(root, "share/applications/KALVESTRIN.desktop")],
              ["appstreamcli", "validate", "--no-net", os.path.join(root, kMetainfo)]]
    for check in checks:
        done = run(check)
        # desktop-file-validate prints only what it finds wrong, and hints go to standard output.
        if done.returncode != 0 or (check[0] == "desktop-file-validate" and done.stdout.strip()):
            failures.append(f"{check[0]}: {done.stdout}{done.stderr}")
    pages = ["kalvestrin"] + (["kalvestrin-render"] if with_render else [])
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    for page in pages:
        path = os.path.join(root, f"share/man/man1/{page}.1.gz")
        groff = run(["sh", "-c", f"gzip -dc '{path}' | groff -ww -z -man"], env=env)
        man = run(["man", "--warnings", "-E", "UTF-8", "-l", path], env=env)
        for name, done in (("groff", groff), ("man", man)):
            if done.returncode != 0 or done.stderr.strip():
                failures.append(f"{name} on {page}(1): {done.stderr}")
        if page.upper() not in man.stdout or "EXIT STATUS" not in man.stdout:
            failures.append(f"{page}(1) does not render as a manual page")
    return failures


def main():
    build = sys.argv[1]
    with_render = "--with-render" in sys.argv[2:]
    dest = tempfile.mkdtemp(prefix="kalvestrin-install-")
    try:
        env = dict(os.environ, DESTDIR=dest)
        # The program's own component: the rest of the tree need not be built.
        done = run(["cmake", "--install", build, "--prefix", "/usr", "--component", "kalvestrin"],
                   env=env)
        if done.returncode != 0:
            print("FAILED: cmake --install:", done.stdout, done.stderr, file=sys.stderr)
            return 1
        root = os.path.join(dest, "usr")
        expected = expected_files(with_render)
        missing = [p for p in expected if not os.path.isfile(os.path.join(root, p))]
        if missing:
            print("FAILED: not installed:", missing, file=sys.stderr)
            return 1
        programs = [p for p in expected if p.startswith("bin/")]
        if not all(os.access(os.path.join(root, p), os.X_OK) for p in programs):
            print("FAILED: a program is not executable", file=sys.stderr)
            return 1
        entry = desktop_entry(os.path.join(root, "share/applications/KALVESTRIN.desktop"))
        if entry is None:
            print("FAILED: the desktop entry does not begin with its group", file=sys.stderr)
            return 1
        wanted = {"Type": "Application", "Exec": "kalvestrin", "Icon": "kalvestrin",
                  "Categories": "AudioVideo;Audio;", "StartupWMClass": "KALVESTRIN",
                  "Terminal": "false", "Name": "kalvestrin"}
        wrong = {k: entry.get(k) for k, v in wanted.items() if entry.get(k) != v}
        if wrong:
            print("FAILED: desktop entry values:", wrong, file=sys.stderr)
            return 1
        failures = validator_failures(root, with_render)
        for failure in failures:
            print("FAILED:", failure, file=sys.stderr)
        if failures:
            return 1
        print("installed:", ", ".join(expected))
        return 0
    finally:
        shutil.rmtree(dest, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
