#!/usr/bin/env python3
"""Generates the small sound clips of the bundled scenes (8 kHz, mono, 16-bit WAV).

Only the standard library is used. The output is deterministic: running the script again
writes the same bytes, so the generated files are kept in the repository.

    python3 scripts/make_sounds.py            # writes scenes/assets/sounds/*.wav
    python3 scripts/make_sounds.py --out DIR
"""
import argparse
import math
import os
import random
import struct
import wave

RATE = 8000


def envelope(i, n, attack=0.01, release=0.08):
    """Linear attack and release, in seconds, so that clips start and end silent."""
    t = i / RATE
    end = n / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    r = min(1.0, (end - t) / release) if release > 0 else 1.0
    return max(0.0, min(a, r))


def tone(freqs, seconds, volume=0.5):
    """One tone per entry of `freqs`, played one after the other, each `seconds` long."""
    out = []
    for f in freqs:
        n = int(RATE * seconds)
        for i in range(n):
            out.append(volume * envelope(i, n) * math.sin(2 * math.pi * f * i / RATE))
    return out


def sweep(f0, f1, seconds, volume=0.5):
    n = int(RATE * seconds)
    out = []
    phase = 0.0
    for i in range(n):
        f = f0 + (f1 - f0) * i / n
        phase += 2 * math.pi * f / RATE
        out.append(volume * envelope(i, n) * math.sin(phase))
    return out


def click(seconds, seed, volume=0.6, decay=40.0):
    """A burst of seeded noise that dies away quickly (a plug or fuse seating)."""
    rng = random.Random(seed)
    n = int(RATE * seconds)
    return [volume * math.exp(-decay * i / RATE) * (rng.random() * 2 - 1) for i in range(n)]


def buzz(freq, seconds, volume=0.4):
    """A square wave: the wrong-key buzz."""
    n = int(RATE * seconds)
    return [volume * envelope(i, n) * (1.0 if math.sin(2 * math.pi * freq * i / RATE) >= 0 else -1.0) for i in range(n)]


SOUNDS = {
    "fuse_insert": lambda: click(0.12, seed=1) + tone([880], 0.08, 0.3),
    "fuse_remove": lambda: tone([660], 0.06, 0.3) + click(0.10, seed=2),
    "plug_insert": lambda: click(0.15, seed=3, decay=25.0),
    "plug_remove": lambda: click(0.10, seed=4, decay=60.0),
    "fuse_box_power_on": lambda: sweep(120, 480, 0.6, 0.5),
    "door_unlock": lambda: tone([523, 659, 784], 0.15, 0.5),
    "key_wrong": lambda: buzz(110, 0.3),
    "key_unlock": lambda: click(0.05, seed=5) + tone([988, 1319], 0.1, 0.4),
    "key_remove": lambda: click(0.08, seed=6, decay=50.0),
    # The audio-visual gallery: a loopable hum, three jukebox tones and a short blip.
    "hum": lambda: [0.3 * math.sin(2 * math.pi * 110 * i / RATE) + 0.15 * math.sin(2 * math.pi * 220 * i / RATE)
                    for i in range(RATE)],
    "tone_a": lambda: tone([440], 0.5, 0.4),
    "tone_b": lambda: tone([554], 0.5, 0.4),
    "tone_c": lambda: tone([659], 0.5, 0.4),
    "blip": lambda: tone([1760], 0.05, 0.4),
}


def write(path, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(max(-1.0, min(1.0, s)) * 32767)) for s in samples))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", default=os.path.join(here, "..", "scenes", "assets", "sounds"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    for name, make in sorted(SOUNDS.items()):
        path = os.path.join(args.out, name + ".wav")
        write(path, make())
        print(f"{os.path.relpath(path)}: {os.path.getsize(path)} bytes")


if __name__ == "__main__":
    main()
