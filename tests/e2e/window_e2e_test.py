#!/usr/bin/env python3
"""kalvestrin as a user sees it, started with no arguments beside a private sound server.

Scenarios:
  x11       Xvfb, PulseAudio playing a left-only 1 kHz tone: band 4's left bar in striped blue and
            a black right half; View > Colors, chosen with the keyboard, turns the bars solid and
            another color; Alt + "?" shows About; File > Exit ends the program with status 0.
  pipewire  the same picture with PipeWire (pipewire-pulse and WirePlumber) as the sound server.
  wayland   weston's headless compositor: the left-only tone's bars, on the left only.
  hung      a PulseAudio daemon stopped (SIGSTOP) before the program starts: the menu is painted
            at once, About opens, and File > Exit ends the program within a second.

Usage: window_e2e_test.py --program PATH --scripts DIR [--scenario NAME] [--screenshot PATH]
"""
import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

kTitle = "kalvestrin 2.0 - FFT Stereo Spectrum Analyzer"
kBarBlue = (0, 91, 242)
kBlack = (0, 0, 0)
kBarAreaHeight = 131
kBand = 4
kSettleSeconds = 2.0
kScreen = "1288x808"  # a size of our own, to tell our X server from any other


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def start_xvfb(log):
    """A private X server on a free display, found by Xvfb itself; returns (process, display)."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        # The abstract socket stays on: a display whose socket file was removed is still taken.
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", kScreen + "x24",
         "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=log, stderr=log, start_new_session=True)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + 20
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        check(ready, "Xvfb did not report its display")
        chunk = os.read(read_end, 16)
        check(chunk, "Xvfb ended before it reported its display")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def run(args, env, **kw):
    return subprocess.run(args, env=env, capture_output=True, text=True, timeout=30, **kw)


def wait_for_window(name_regex, env, seconds=20):
    """The first visible window whose name matches, looked for at least once; None if none."""
    deadline = time.monotonic() + seconds
    while True:
        found = run(["xdotool", "search", "--onlyvisible", "--name", name_regex],
                    env).stdout.split()
        if found:
            return found[0]
        if time.monotonic() >= deadline:
            return None
        time.sleep(0.1)


def screenshot(window, env, png_path=None):
    """The window's pixels: (width, height, rows of (r, g, b))."""
    if png_path:
        subprocess.run(["/usr/bin/import", "-window", window, png_path], env=env, check=True,
                       timeout=30)
        source = ["/usr/bin/convert", png_path, "-depth", "8", "ppm:-"]
    else:
        source = ["/usr/bin/import", "-window", window, "-depth", "8", "ppm:-"]
    data = subprocess.run(source, env=env, capture_output=True, check=True, timeout=30).stdout
    return ppm_pixels(data)


def bar_area(shot):
    """The bar area: the bottom rows of the window, below the menu bar."""
    width, height, rows = shot
    check(height > kBarAreaHeight, f"the window is {width} x {height}, too low for the bar area")
    return width, rows[height - kBarAreaHeight:]


def band_columns(width):
    pitch, bar_width = width // 39, width // 45
    return range(kBand * pitch, kBand * pitch + bar_width)


def bar_rows(area_rows, x):
    """From the bottom up, the colors of column x until the first black run above the bar."""
    return [row[x] for row in reversed(area_rows)]


def check_default_picture(shot):
    width, rows = bar_area(shot)
    x = band_columns(width)[len(band_columns(width)) // 2]
    column = bar_rows(rows, x)
    lit = [c for c in column if c != kBlack]
    check(len(lit) >= 6, f"band {kBand}'s left bar is not there: {len(lit)} lit rows")
    check(all(c == kBarBlue for c in lit), f"band {kBand}'s bar is not all bar blue: {set(lit)}")
    # Striped: the lowest rows are two lit rows, then a dark one.
    check(column[0] == kBarBlue and column[1] == kBarBlue and column[2] == kBlack,
          f"band {kBand}'s bar is not striped: {column[:6]}")
    right_lit = sum(1 for row in rows for c in row[width // 2:] if c != kBlack)
    check(right_lit == 0, f"the right half is not black: {right_lit} lit pixels")


def colored_bar(shot):
    """True when band 4's left bar is solid and not the default blue."""
    width, rows = bar_area(shot)
    x = band_columns(width)[len(band_columns(width)) // 2]
    column = bar_rows(rows, x)
    lit = 0
    while lit < len(column) and column[lit] != kBlack:
        lit += 1
    return lit >= 6 and all(c != kBarBlue and c == column[0] for c in column[:lit])


def focus(window, env):
    run(["xdotool", "windowfocus", "--sync", window], env)


def key(env, *keys):
    for k in keys:
        run(["xdotool", "key", "--clearmodifiers", k], env)
        time.sleep(0.2)


def ppm_pixels(data):
    header = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    check(header, "the screenshot is no PPM")
    width, height, maximum = (int(v) for v in header.groups())
    check(maximum == 255, "the screenshot is not 8 bits per channel")
    pixels = data[header.end():]
    rows = [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
            for y in range(height)]
    return width, height, rows


def light(c):
    return min(c) > 200


def menu_painted(shot):
    """True when the rows above the bar area hold a light menu bar with dark text on it."""
    width, height, rows = shot
    menu = rows[:max(0, height - kBarAreaHeight)]
    pixels = [c for row in menu for c in row]
    return (sum(1 for c in pixels if light(c)) > len(pixels) // 2 and
            any(max(c) < 100 for c in pixels))


def weston_window(env, shots_dir, png_path=None):
    """Our window in a picture of weston's whole output, found by its light menu bar: (width,
    height, rows) of the menu bar and the bar area below it."""
    for old in os.listdir(shots_dir):
        os.remove(os.path.join(shots_dir, old))
    subprocess.run(["weston-screenshooter"], env=env, cwd=shots_dir, capture_output=True,
                   timeout=30)
    taken = [f for f in os.listdir(shots_dir) if f.endswith(".png")]
    check(taken, "weston-screenshooter took no picture")
    png = os.path.join(shots_dir, taken[0])
    if png_path:
        shutil.copy(png, png_path)
    data = subprocess.run(["/usr/bin/convert", png, "-depth", "8", "ppm:-"],
                          capture_output=True, check=True, timeout=30).stdout
    width, height, rows = ppm_pixels(data)
    menu_rows = [y for y in range(height) if sum(1 for c in rows[y] if light(c)) >= 300]
    check(menu_rows, "no window with a menu bar on weston's output")
    top, bottom = menu_rows[0], menu_rows[-1]
    lit = [x for x in range(width) if light(rows[top + 1][x])]
    left, right = lit[0], lit[-1] + 1
    area = [row[left:right] for row in rows[top:bottom + 1 + kBarAreaHeight]]
    check(len(area) > kBarAreaHeight, "the window's bar area lies off weston's output")
    return right - left, len(area), area


def start_sound_server(kind, opts, directory, log):
    script = "pipewire-start.sh" if kind == "pipewire" else "pulse-start.sh"
    started = subprocess.run(["bash", os.path.join(opts.scripts, script), directory],
                             capture_output=True, text=True, timeout=120)
    check(started.returncode == 0, f"the sound server did not start: {started.stderr}")
    return started.stdout.strip().splitlines()[-1].split("=", 1)[1]


def stop_sound_server(kind, opts, directory):
    script = "pipewire-stop.sh" if kind == "pipewire" else "pulse-stop.sh"
    subprocess.run(["bash", os.path.join(opts.scripts, script), directory], timeout=60)


def wait_for_picture(take, check_picture, seconds=8):
    """Takes pictures until one passes the check; a loaded machine (ctest -j) may take a little
    longer to deliver the first sound."""
    deadline = time.monotonic() + seconds
    while True:
        shot = take()
        try:
            check_picture(shot)
            return shot
        except Failure:
            if time.monotonic() > deadline:
                raise
        time.sleep(0.25)


def exercise_menus(window, env, program, exit_within):
    """Colors, About and Exit through the keyboard, as on X11."""
    if window is None:
        return
    focus(window, env)
    # The menu opens on its first item, Colors.
    key(env, "alt+v", "Return")
    deadline = time.monotonic() + 10
    while not colored_bar(screenshot(window, env)):
        check(time.monotonic() < deadline, "View > Colors did not turn the bars solid and colored")
        time.sleep(0.2)
    check_about_and_exit(window, env, program, exit_within)


def check_about_and_exit(window, env, program, exit_within):
    focus(window, env)
    key(env, "alt+question")
    about = wait_for_window("^About kalvestrin$", env, 10)
    check(about, 'Alt + "?" did not show "About kalvestrin"')
    focus(about, env)
    key(env, "Escape")
    deadline = time.monotonic() + 10
    while wait_for_window("^About kalvestrin$", env, 0):
        check(time.monotonic() < deadline, "Escape did not close About")
        time.sleep(0.1)
    focus(window, env)
    key(env, "alt+f")
    run(["xdotool", "key", "--clearmodifiers", "x"], env)
    try:
        status = program.wait(timeout=exit_within)
    except subprocess.TimeoutExpired:
        raise Failure(f"File > Exit did not end the program within {exit_within} s")
    check(status == 0, f"the program ended with status {status}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--scripts", required=True)
    parser.add_argument("--scenario", default="x11", choices=["x11", "pipewire", "wayland", "hung"])
    parser.add_argument("--screenshot")
    opts = parser.parse_args()
    scenario = opts.scenario
    sound_kind = "pipewire" if scenario == "pipewire" else "pulseaudio"

    tmp = tempfile.mkdtemp(prefix="kalvestrin-e2e-")
    log = open(os.path.join(tmp, "servers.log"), "w")
    xvfb = tone = program = None
    sound_dir = os.path.join(tmp, "sound")
    weston_dir = os.path.join(tmp, "weston")
    try:
        env = {k: v for k, v in os.environ.items()
               if k not in ("PULSE_SOURCE", "PULSE_SINK", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY",
                            "DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR")}
        env["HOME"] = os.path.join(tmp, "home")
        os.makedirs(env["HOME"])
        if scenario == "wayland":
            started = subprocess.run(["bash", os.path.join(opts.scripts, "weston-start.sh"),
                                      weston_dir, "1288x808"],
                                     capture_output=True, text=True, timeout=60)
            check(started.returncode == 0, "weston did not start: " + started.stderr)
            for line in started.stdout.split():
                name, value = line.split("=", 1)
                env[name] = value
            # Qt's own window decorations would add a title bar above the menu.
            env.update(QT_QPA_PLATFORM="wayland", QT_WAYLAND_DISABLE_WINDOWDECORATION="1")
        else:
            xvfb, display = start_xvfb(log)
            info = subprocess.run(["xdpyinfo", "-display", display], capture_output=True,
                                  text=True, timeout=30).stdout
            check(f"dimensions:    {kScreen} pixels" in info,
                  f"display {display} is not our X server")
            runtime = os.path.join(tmp, "runtime")
            os.makedirs(runtime, mode=0o700)
            env.update(DISPLAY=display, XDG_RUNTIME_DIR=runtime)
        env["PULSE_SERVER"] = start_sound_server(sound_kind, opts, sound_dir, log)

        if scenario == "hung":
            pid = int(open(os.path.join(sound_dir, "pid")).read())
            os.kill(pid, signal.SIGSTOP)
        else:
            tone = subprocess.Popen(["bash", os.path.join(opts.scripts, "play-tone.sh"),
                                     "--left-only", "--freq", "1000"], env=env, stdout=log,
                                    stderr=log, start_new_session=True)
        program = subprocess.Popen([os.path.abspath(opts.program)], env=env, cwd=tmp,
                                   stdout=log, stderr=log)

        if scenario == "wayland":
            shots = os.path.join(tmp, "shots")
            os.makedirs(shots)
            time.sleep(kSettleSeconds)
            shot = wait_for_picture(lambda: weston_window(env, shots, opts.screenshot),
                                    check_default_picture, 15)
            check(shot[0] == 644, f"the bar area is {shot[0]} pixels wide, not 644")
            program.terminate()
            program.wait(timeout=10)
            print("kalvestrin end to end (wayland): all checks passed")
            return 0

        launched = time.monotonic()
        window = wait_for_window("^" + re.escape(kTitle) + "$", env)
        check(window, "the main window did not appear")
        if scenario == "hung":
            # Painted before any sound set-up: a picture taken at once shows the menu.
            shot = wait_for_picture(lambda: screenshot(window, env),
                                    lambda s: check(menu_painted(s), "the menu is not painted"),
                                    1.0)
            check(shot[0] == 644, f"the bar area is {shot[0]} pixels wide, not 644")
            check_about_and_exit(window, env, program, 1.0)
            print("kalvestrin end to end (hung server): all checks passed")
            return 0

        time.sleep(max(0.0, kSettleSeconds - (time.monotonic() - launched)))
        shot = wait_for_picture(lambda: screenshot(window, env, opts.screenshot),
                                check_default_picture)
        check(shot[0] == 644, f"the bar area is {shot[0]} pixels wide, not 644")
        exercise_menus(window, env, program, 10)
        print(f"kalvestrin end to end ({scenario}): all checks passed")
        return 0
    except Failure as failure:
        print("FAILED:", failure, file=sys.stderr)
        log.flush()
        with open(os.path.join(tmp, "servers.log")) as f:
            sys.stderr.write(f.read()[-4000:])
        return 1
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        if tone and tone.poll() is None:
            os.killpg(tone.pid, signal.SIGTERM)
            tone.wait()
        if scenario == "hung" and os.path.exists(os.path.join(sound_dir, "pid")):
            os.kill(int(open(os.path.join(sound_dir, "pid")).read()), signal.SIGCONT)
        stop_sound_server(sound_kind, opts, sound_dir)
        subprocess.run(["bash", os.path.join(opts.scripts, "weston-stop.sh"), weston_dir],
                       timeout=60)
        if xvfb and xvfb.poll() is None:
            xvfb.terminate()
            xvfb.wait()
        log.close()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
