#!/usr/bin/env python3
"""Runs a program on a private X server with the openbox window manager, which frames and
places windows as a user's desktop does, or with no window manager at all; returns the
program's exit status.

Usage: on_private_display.py [--no-window-manager] PROGRAM [ARGUMENT]...
"""
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

kScreen = "1288x808"
kStartSeconds = 20


def start_xvfb(log):
    """A private X server on a free display, found by Xvfb itself; returns (process, display)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", kScreen + "x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=log, stderr=log, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + kStartSeconds
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            raise RuntimeError("Xvfb did not report its display")
        chunk = os.read(read_end, 16)
        if not chunk:
            raise RuntimeError("Xvfb ended before it reported its display")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def wait_for_window_manager(env):
    """Until a window manager has announced itself on the root window."""
    deadline = time.monotonic() + kStartSeconds
    while time.monotonic() < deadline:
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=env,
                              capture_output=True, text=True, timeout=30).stdout
        if "window id" in root:
            return
        time.sleep(0.1)
    raise RuntimeError("openbox did not start")


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    args = sys.argv[1:]
    window_manager = not (args and args[0] == "--no-window-manager")
    if not window_manager:
        args = args[1:]
    tmp = tempfile.mkdtemp(prefix="kalvestrin-openbox-")
    log = open(os.path.join(tmp, "servers.log"), "w")
    xvfb = openbox = None
    try:
        xvfb, display = start_xvfb(log)
        runtime = os.path.join(tmp, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_SCALE_FACTOR",
                            "DBUS_SESSION_BUS_ADDRESS")}
        env.update(DISPLAY=display, XDG_RUNTIME_DIR=runtime, HOME=os.path.join(tmp, "home"),
                   QT_QPA_PLATFORM="xcb")
        os.makedirs(env["HOME"])
        if window_manager:
            openbox = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=log,
                                       stderr=log, start_new_session=True)
            wait_for_window_manager(env)
        return subprocess.run(args, env=env, timeout=300).returncode
    except (RuntimeError, subprocess.TimeoutExpired) as e:
        log.flush()
        with open(log.name) as f:
            sys.stderr.write(f.read())
        print("FAILED:", e, file=sys.stderr)
        return 1
    finally:
        stop(openbox)
        stop(xvfb)
        log.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
