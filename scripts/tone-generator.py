#!/usr/bin/env python3
"""Writes generated 44100 Hz stereo s16le audio to stdout: a tone, or a music-like signal."""
import argparse
import math
import random
import sys
from array import array

kRate = 44100
kChunkFrames = 441  # 10 ms
kAmplitude = 16384  # about half scale


def tone(freq, left_only):
    phase = 0.0
    step = 2.0 * math.pi * freq / kRate
    while True:
        out = array("h")
        for _ in range(kChunkFrames):
            v = int(kAmplitude * math.sin(phase))
            phase += step
            out.append(v)
            out.append(0 if left_only else v)
        phase %= 2.0 * math.pi
        yield out


def music(left_only):
    """A chord of a few tones plus noise whose level rises and falls every few seconds."""
    rng = random.Random(7)
    freqs = [110.0, 440.0, 660.0, 1250.0, 2500.0]
    phases = [0.0] * len(freqs)
    n = 0
    while True:
        out = array("h")
        for _ in range(kChunkFrames):
            t = n / kRate
            level = 0.55 + 0.45 * math.sin(2.0 * math.pi * t / 3.0)
            s = 0.0
            for i, f in enumerate(freqs):
                phases[i] += 2.0 * math.pi * f * (1.0 + 0.01 * math.sin(t * (i + 1))) / kRate
                s += math.sin(phases[i]) / len(freqs)
            s = 0.8 * s + 0.2 * (rng.random() * 2.0 - 1.0)
            left = int(kAmplitude * level * s)
            right = int(kAmplitude * (1.0 - 0.5 * level) * s)
            out.append(left)
            out.append(0 if left_only else right)
            n += 1
        for i in range(len(phases)):
            phases[i] %= 2.0 * math.pi
        yield out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--freq", type=float, default=1000.0)
    parser.add_argument("--seconds", type=float, default=None)
    parser.add_argument("--left-only", action="store_true")
    parser.add_argument("--music", action="store_true")
    args = parser.parse_args()
    if not (0.0 < args.freq < kRate / 2):
        sys.exit("tone-generator.py: --freq must lie between 0 and 22050 Hz")
    if args.seconds is not None and args.seconds < 0:
        sys.exit("tone-generator.py: --seconds must not be negative")
    chunks = None if args.seconds is None else int(round(args.seconds * kRate / kChunkFrames))
    source = music(args.left_only) if args.music else tone(args.freq, args.left_only)
    out = sys.stdout.buffer
    written = 0
    try:
        for chunk in source:
            if chunks is not None and written >= chunks:
                break
            out.write(chunk.tobytes())
            written += 1
        out.flush()
    except (BrokenPipeError, KeyboardInterrupt):
        pass


if __name__ == "__main__":
    main()
