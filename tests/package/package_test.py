#!/usr/bin/env python3
"""The Debian package as a user meets it: cpack builds it from a build folder; it holds both
programs, the desktop entry, the AppStream metadata, the icons at every size and the manual pages,
and depends on the libraries the programs link; lintian finds no error; apt-get installs it; both
programs run from /usr/bin and man finds their pages; apt-get removes it again and leaves the
machine as it was: no file or folder of the package is left, and the same packages are installed.

Needs root (or sudo) and changes the machine while it runs; not part of ctest.

Usage: package_test.py BUILD_DIR
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile

kIconSizes = (16, 22, 24, 32, 48, 64, 128, 256)
kFiles = ["/usr/bin/kalvestrin", "/usr/bin/kalvestrin-render",
          "/usr/share/applications/KALVESTRIN.desktop",
          "/usr/share/metainfo/io.github.kalvestrin.kalvestrin.metainfo.xml",
          "/usr/share/man/man1/kalvestrin.1.gz", "/usr/share/man/man1/kalvestrin-render.1.gz",
          "/usr/share/doc/kalvestrin/copyright", "/usr/share/doc/kalvestrin/changelog.gz"] + [
    f"/usr/share/icons/hicolor/{s}x{s}/apps/kalvestrin.png" for s in kIconSizes]
# What the programs link, which dpkg-shlibdeps must have found.
kDepends = ["libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libpulse0",
            "libasound2", "libsndfile1", "libsamplerate0", "libpng16-16"]
kAptEnv = dict(os.environ, DEBIAN_FRONTEND="noninteractive")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kw)


def as_root(args):
    return args if os.geteuid() == 0 else ["sudo", "env", "DEBIAN_FRONTEND=noninteractive"] + args


def installed_packages():
    listed = run(["dpkg-query", "-W", "-f", "${Package}:${Architecture} ${db:Status-Abbrev}\n"])
    return {line.split()[0] for line in listed.stdout.splitlines()
            if len(line.split()) > 1 and line.split()[1].startswith("i")}


def build_package(build, out):
    done = run(["cpack", "-G", "DEB", "--config", os.path.join(build, "CPackConfig.cmake"),
                "-B", out])
    check(done.returncode == 0, f"cpack failed: {done.stdout}{done.stderr}")
    debs = glob.glob(os.path.join(out, "kalvestrin_*.deb"))
    check(len(debs) == 1, f"cpack made {debs}, not one kalvestrin_*.deb")
    return debs[0]


def check_contents(deb):
    """The package's paths, checked for the files it must hold."""
    listed = run(["dpkg-deb", "-c", deb])
    check(listed.returncode == 0, f"dpkg-deb -c: {listed.stderr}")
    entries = [line.split()[-1].lstrip(".") for line in listed.stdout.splitlines()]
    files = {p for p in entries if not p.endswith("/")}
    paths = [os.path.normpath(p or "/") for p in entries]
    missing = [f for f in kFiles if f not in files]
    check(not missing, f"the package lacks {missing}")
    outside = [p for p in paths if p not in ("/", "/usr") and not p.startswith("/usr/")]
    check(not outside, f"the package has paths outside /usr: {outside}")
    depends = run(["dpkg-deb", "-f", deb, "Depends"]).stdout
    print("Depends:", depends.strip())
    named = {d.strip().split()[0] for d in depends.split(",") if d.strip()}
    absent = [d for d in kDepends if d not in named]
    check(not absent, f"Depends does not name {absent}")
    return paths


def check_lintian(deb):
    done = run(["lintian", "--fail-on", "error", "--display-info", deb])
    tags = [line for line in done.stdout.splitlines() if line[:2] in ("E:", "W:", "I:")]
    print("lintian:", "\n  ".join(["no tags"] if not tags else tags))
    check(done.returncode == 0 and not any(t.startswith("E:") for t in tags),
          f"lintian found errors: {done.stdout}{done.stderr}")


def check_installed(paths):
    """Runs the installed programs and looks up their manual pages."""
    listed = [os.path.normpath(p) for p in run(["dpkg", "-L", "kalvestrin"]).stdout.split()]
    check(all(f in listed for f in kFiles), "dpkg -L does not list every file of the package")
    check(all(os.path.exists(p) for p in paths), "a file of the package is not on the disk")
    bare = {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    bare["PATH"] = "/usr/bin:/bin"
    version = run(["kalvestrin", "--version"], env=bare, cwd="/")
    check(version.returncode == 0 and version.stdout.startswith("kalvestrin "),
          f"kalvestrin --version: status {version.returncode}, {version.stdout!r}"
          f" {version.stderr!r}")
    print("installed kalvestrin --version:", version.stdout.strip())
    usage = run(["kalvestrin-render", "--help"], env=bare, cwd="/")
    check(usage.returncode == 0 and usage.stdout.startswith("Usage: kalvestrin-render"),
          f"kalvestrin-render --help: status {usage.returncode}, {usage.stdout!r}")
    for page in ("kalvestrin", "kalvestrin-render"):
        where = run(["man", "-w", page]).stdout.strip()
        check(where == f"/usr/share/man/man1/{page}.1.gz", f"man -w {page}: {where!r}")
    return listed


def check_removed(listed, existed_before, packages_before):
    """Nothing of the package is left; folders it made are gone; the same packages remain."""
    status = run(["dpkg-query", "-W", "-f", "${db:Status-Abbrev}", "kalvestrin"]).stdout
    check(not status.startswith("i") and "c" not in status[:2],
          f"kalvestrin is still known to dpkg as {status!r}")
    left = [p for p in listed if os.path.lexists(p) and p not in existed_before]
    check(not left, f"left on the disk: {left}")
    check(installed_packages() == packages_before,
          "the installed packages differ from before: "
          f"{sorted(installed_packages() ^ packages_before)}")


def main():
    build = os.path.abspath(sys.argv[1])
    out = tempfile.mkdtemp(prefix="kalvestrin-package-")
    # apt's own user reads the file it installs.
    os.chmod(out, 0o755)
    installed = False
    try:
        deb = build_package(build, out)
        print("package:", os.path.basename(deb))
        paths = check_contents(deb)
        check_lintian(deb)

        packages_before = installed_packages()
        check(not any(p.startswith("kalvestrin:") for p in packages_before),
              "kalvestrin is installed already; remove it first")
        present = [f for f in kFiles if os.path.lexists(f)]
        check(not present, f"files of the package are there before it: {present}")
        existed_before = {p for p in paths if os.path.lexists(p)}

        done = run(as_root(["apt-get", "install", "-y", "-q", deb]), env=kAptEnv)
        installed = done.returncode == 0
        check(installed, f"apt-get install failed: {done.stdout}{done.stderr}")
        pulled = {p for p in installed_packages() - packages_before
                  if not p.startswith("kalvestrin:")}
        if pulled:
            print("apt-get also installed:", " ".join(sorted(pulled)))
        listed = check_installed(paths)

        done = run(as_root(["apt-get", "remove", "-y", "-q", "kalvestrin"]), env=kAptEnv)
        installed = done.returncode != 0
        check(not installed, f"apt-get remove failed: {done.stdout}{done.stderr}")
        if pulled:
            # What came only for the package goes with it.
            run(as_root(["apt-get", "purge", "-y", "-q"] + sorted(pulled)), env=kAptEnv)
        check_removed(listed, existed_before, packages_before)
        print("package: built, installed, run and removed, leaving the machine as it was")
        return 0
    except Failure as e:
        print("FAILED:", e, file=sys.stderr)
        return 1
    finally:
        if installed:
            run(as_root(["apt-get", "remove", "-y", "-q", "kalvestrin"]), env=kAptEnv)
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
