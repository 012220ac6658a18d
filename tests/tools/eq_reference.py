#!/usr/bin/python3
"""An independent reference for filter lists: the RBJ Audio EQ Cookbook
biquads of a list, evaluated by scipy at the analysis grid.

  eq_reference.py LIST --rate HZ [--device CURVE]

Prints 241 lines, the list's level in dB at each grid frequency (its
filters that are ON, plus its Preamp). With --device, CURVE holds 241 lines
"FREQ DB" (qb760ctl response), and a last line "deviation X" gives the
largest difference between the two.

The list is read the way system-wide equalisers read it, with regular
expressions over the line after "Filter N:", a comma taken as the decimal
mark, and an Fc such as 1.276 taken as 1276 Hz. It knows the filter types
the QB760 can hold; any other line is passed over.
"""

import argparse
import math
import re
import sys

import numpy as np
from scipy import signal

GRID_EXCEPTIONS = {72: 158, 76: 179, 99: 344, 105: 409, 137: 1030, 138: 1060, 139: 1090,
                   140: 1123, 142: 1190, 182: 3776, 217: 10374, 222: 11987, 240: 20000}

FILTER = re.compile(r"^\s*Filter\s*\d*\s*:\s*ON\s+([A-Za-z]+)(.*)$")
SLOPE = re.compile(r"^\s*([-+0-9.eE]+)\s*dB", re.IGNORECASE)
FREQ = re.compile(r"\sFc\s*([-+0-9.eE\u00a0]+)\s*Hz", re.IGNORECASE)
GAIN = re.compile(r"\sGain\s*([-+0-9.eE]+)\s*dB", re.IGNORECASE)
Q = re.compile(r"\sQ\s*([-+0-9.eE]+)")
BW = re.compile(r"\sBW\s+Oct\s*([-+0-9.eE]+)")
PREAMP = re.compile(r"^\s*Preamp\s*:\s*([-+0-9.eE]+)\s*dB")


def freq_grid():
    grid = []
    for i in range(241):
        f = 1000.0 * 2.0 ** ((i - 136) / 24.0)
        grid.append(math.floor(f * 10 + 0.5) / 10 if f < 100 else math.floor(f + 0.5))
    for i, hz in GRID_EXCEPTIONS.items():
        grid[i] = float(hz)
    return np.array(grid)


def frequency(text):
    value = float(text)
    if len(text) >= 5 and "e" not in text.lower() and text[-4] == ".":
        value *= 1000  # thousands, as lists write them
    return value


def section(kind, fc, gain, q, bw, s, rate):
    """One cookbook biquad as [b0, b1, b2, a0, a1, a2]."""
    w0 = 2 * math.pi * fc / rate
    cw, sw = math.cos(w0), math.sin(w0)
    a = 10 ** (gain / 40)
    if s is not None:
        alpha = sw / 2 * math.sqrt((a + 1 / a) * (1 / s - 1) + 2)
    elif bw is not None:
        alpha = sw * math.sinh(math.log(2) / 2 * bw * w0 / sw)
    else:
        alpha = sw / (2 * q)
    if kind == "peak":
        return [1 + alpha * a, -2 * cw, 1 - alpha * a, 1 + alpha / a, -2 * cw, 1 - alpha / a]
    k = 2 * math.sqrt(a) * alpha
    if kind == "low shelf":
        return [a * ((a + 1) - (a - 1) * cw + k), 2 * a * ((a - 1) - (a + 1) * cw),
                a * ((a + 1) - (a - 1) * cw - k), (a + 1) + (a - 1) * cw + k,
                -2 * ((a - 1) + (a + 1) * cw), (a + 1) + (a - 1) * cw - k]
    if kind == "high shelf":
        return [a * ((a + 1) + (a - 1) * cw + k), -2 * a * ((a - 1) + (a + 1) * cw),
                a * ((a + 1) + (a - 1) * cw - k), (a + 1) - (a - 1) * cw + k,
                2 * ((a - 1) - (a + 1) * cw), (a + 1) - (a - 1) * cw - k]
    if kind == "high-pass":
        return [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2, 1 + alpha, -2 * cw, 1 - alpha]
    return [(1 - cw) / 2, 1 - cw, (1 - cw) / 2, 1 + alpha, -2 * cw, 1 - alpha]


KINDS = {"PK": "peak", "PEQ": "peak", "Modal": "peak", "LS": "low shelf", "LSC": "low shelf",
         "HS": "high shelf", "HSC": "high shelf", "HP": "high-pass", "HPQ": "high-pass",
         "LP": "low-pass", "LPQ": "low-pass"}


def read(text, rate):
    """The list's sections (normalised to a0) and its Preamp."""
    sections, preamp = [], 0.0
    for line in text.splitlines():
        line = line.replace(",", ".")
        m = PREAMP.match(line)
        if m:
            preamp = float(m.group(1))
            continue
        m = FILTER.match(line)
        if not m or m.group(1) not in KINDS:
            continue
        name, rest = m.group(1), " " + m.group(2)
        kind = KINDS[name]
        fc = frequency(FREQ.search(rest).group(1).replace("\u00a0", ""))
        gain = float(GAIN.search(rest).group(1)) if kind not in ("high-pass", "low-pass") else 0.0
        q = float(Q.search(rest).group(1)) if Q.search(rest) else None
        bw = float(BW.search(rest).group(1)) if BW.search(rest) else None
        s = None
        slope = SLOPE.match(rest)
        if "shelf" in kind:
            if slope:
                s = float(slope.group(1)) / 12
            elif q is None:
                s = 0.9
            # LS and HS with a slope name the corner, which lies |gain| / (80 S)
            # decades outside the centre.
            if slope and not name.endswith("C"):
                factor = 10 ** (abs(gain) / 80 / s)
                fc = fc * factor if kind == "low shelf" else fc / factor
        elif q is None and bw is None:
            q = 1 / math.sqrt(2)
        sections.append(section(kind, fc, gain, q, bw, s, rate))
    return sections, preamp


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("list")
    parser.add_argument("--rate", type=float, default=48000)
    parser.add_argument("--device")
    args = parser.parse_args()
    with open(args.list, encoding="utf-8-sig") as f:
        sections, preamp = read(f.read(), args.rate)
    w = 2 * math.pi * freq_grid() / args.rate
    level = np.full(241, preamp)
    for s in sections:
        sos = np.array([[s[0] / s[3], s[1] / s[3], s[2] / s[3], 1.0, s[4] / s[3], s[5] / s[3]]])
        level += 20 * np.log10(np.abs(signal.sosfreqz(sos, worN=w)[1]))
    for db in level:
        print(f"{db:.12f}")
    if args.device:
        with open(args.device) as f:
            device = np.array([float(line.split()[1]) for line in f if line.strip()])
        print(f"deviation {np.max(np.abs(level - device)):.12f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
