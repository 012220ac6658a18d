#!/usr/bin/python3
"""Times scipy.signal.sosfreqz on the image of bench/ResponseBench.cpp.

The 48 sections (six channels: six peaking bands and a 12 dB high-pass and
low-pass each) are rebuilt here from the same parameters and the same design
formulas, and evaluated at the 241 grid frequencies with the program's own
angle w = 6.2831852 f / 96000, including the conversion to dB.

  scripts/bench-scipy.py [--bench PATH/qb760-bench]

With --bench the C++ benchmarks run in the same session and the ratios are
printed. Needs Debian's python3-scipy (scripts/setup installs it).
"""

import argparse
import json
import math
import subprocess
import sys
import time
import timeit

import numpy as np
import scipy
from scipy import signal

GRID_EXCEPTIONS = {72: 158, 76: 179, 99: 344, 105: 409, 137: 1030, 138: 1060, 139: 1090,
                   140: 1123, 142: 1190, 182: 3776, 217: 10374, 222: 11987, 240: 20000}
DESIGN_ANGLE = 6.544985e-05
EVAL_TWO_PI = 6.2831852


def freq_grid():
    grid = []
    for i in range(241):
        f = 1000.0 * 2.0 ** ((i - 136) / 24.0)
        grid.append(math.floor(f * 10 + 0.5) / 10 if f < 100 else math.floor(f + 0.5))
    for i, hz in GRID_EXCEPTIONS.items():
        grid[i] = float(hz)
    return np.array(grid)


def peaking(freq, gain, bandwidth):
    w0 = freq * DESIGN_ANGLE
    c0, s0 = math.cos(w0), math.sin(w0)
    a = 10.0 ** (gain / 40.0)
    alpha = s0 * math.sinh(0.69314718 * bandwidth * w0 / s0)
    a0 = 1 + alpha / a
    return [(1 + alpha * a) / a0, -2 * c0 / a0, (1 - alpha * a) / a0, 1.0, -2 * c0 / a0, (1 - alpha / a) / a0]


def crossover_12db(high_pass, freq, xover_type):
    """One section: L-R (0), Bessel (1) or Butterworth (2) at 12 dB."""
    if not high_pass and xover_type == 1:
        w0 = freq / 1.3616541287 * DESIGN_ANGLE
        t = math.tan(w0 / 2)
        t2 = t * t
        b, e = 1.0, 0.3333333333
        a0 = b * t + t2 + e
        return [t2 / a0, 2 * t2 / a0, t2 / a0, 1.0, (2 * t2 - 2 * e) / a0, (t2 - b * t + e) / a0]
    d = 1.0 if xover_type == 0 else 0.70422535
    divisor = 1.2683112435 if (high_pass and xover_type == 1) else 1.0
    w0 = freq / divisor * DESIGN_ANGLE
    c0, s0 = math.cos(w0), math.sin(w0)
    alpha = s0 * d
    a0 = 1 + alpha
    b0 = (1 + c0) / 2 if high_pass else (1 - c0) / 2
    b1 = -2 * b0 if high_pass else 2 * b0
    return [b0 / a0, b1 / a0, b0 / a0, 1.0, -2 * c0 / a0, (1 - alpha) / a0]


def image_channels():
    """Per channel the eight filters' sections, as MakeImage in bench/ResponseBench.cpp builds them."""
    band_hz = [40, 120, 400, 1200, 4000, 12000]
    channels = []
    for n in range(6):
        sections = []
        for k in range(6):
            freq = band_hz[k] * (10 + n) // 10
            bandwidth = (20 + 40 * k + 5 * n) * 0.01 + 0.05
            gain = (300 + (-1 if (k + n) % 2 else 1) * (20 + 15 * k)) * 0.1 - 30
            sections.append(peaking(freq, gain, bandwidth))
        sections.append(crossover_12db(True, 30 + 15 * n, n % 3))
        sections.append(crossover_12db(False, 16000 - 1500 * n, (n + 1) % 3))
        channels.append(np.array(sections))
    return channels


def plain_db(sos, w):
    """The program's own per-section formula, summed, as a check on scipy's figures."""
    cw, sw = np.cos(w), np.sin(w)
    total = np.zeros_like(w)
    for b0, b1, b2, _, a1, a2 in sos:
        dr, di = cw + a1 + a2 * cw, sw - a2 * sw
        nr, ni = b0 * cw + b1 + b2 * cw, b0 * sw - b2 * sw
        total += 20 * np.log10(np.sqrt((nr * nr + ni * ni) / (dr * dr + di * di)))
    return total


def per_channel(channels, w):
    return [20 * np.log10(np.abs(signal.sosfreqz(sos, worN=w)[1])) for sos in channels]


def per_filter(channels, w):
    curves = []
    for sos in channels:
        total = np.zeros_like(w)
        for section in sos:
            total += 20 * np.log10(np.abs(signal.sosfreqz(section[np.newaxis, :], worN=w)[1]))
        curves.append(total)
    return curves


# Processor time on both sides, so that other work on a shared machine does not count.
def best_us(fn, repeat=7):
    timer = timeit.Timer(fn, timer=time.process_time)
    runs, _ = timer.autorange()
    runs = max(runs, 5)
    return min(timer.repeat(number=runs, repeat=repeat)) / runs * 1e6


def cpp_medians(bench):
    out = subprocess.run([bench, "--benchmark_filter=BM_FullImageResponse|BM_DragOneBand",
                          "--benchmark_repetitions=7", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
            medians[b["run_name"]] = b["cpu_time"] * scale
    return medians


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", help="path of qb760-bench, to time the C++ side in the same run")
    args = parser.parse_args()

    w = EVAL_TWO_PI * freq_grid() / 96000.0
    channels = image_channels()
    assert sum(len(sos) for sos in channels) == 48
    worst = max(np.max(np.abs(c - plain_db(sos, w))) for c, sos in zip(per_channel(channels, w), channels))
    assert worst < 1e-6, f"scipy and the plain formula differ by {worst} dB"

    channel_us = best_us(lambda: per_channel(channels, w))
    filter_us = best_us(lambda: per_filter(channels, w))
    print(f"scipy {scipy.__version__} sosfreqz, 48 sections, 241 points, to dB:")
    print(f"  one call per channel (6 calls):  {channel_us:10.1f} us per image")
    print(f"  one call per filter (48 calls):  {filter_us:10.1f} us per image")

    if args.bench:
        medians = cpp_medians(args.bench)
        full = medians["BM_FullImageResponse"]
        drag = medians["BM_DragOneBand"]
        print(f"C++ full image (48 filters, 6 curves): {full:8.2f} us   "
              f"{channel_us / full:6.1f}x faster than scipy's per-channel figure")
        print(f"C++ one dragged band and its curve:    {drag:8.2f} us   1/{full / drag:.1f} of the full image")
    return 0


if __name__ == "__main__":
    sys.exit(main())
