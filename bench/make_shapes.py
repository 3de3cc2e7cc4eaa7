#!/usr/bin/env python3
"""Writes measurement files of unusual shape from the long capacity
collection (bench/make_capacity.py --long), each with an ordinary file of
about its size to compare with:
  nomarkers.rwl        no end markers: each series ends at the next identifier
  nomarkers_blank.rwl  the same with an empty line after every data line
  reversed.rwl         each series' decade lines in reverse order
  missing.rwl          every value but a series' first and last a missing ring
  crs.rwl              half the series, then a run of lone carriage returns
and for each NAME.rwl an ordinary NAME_ref.rwl (the first series of the
collection, markers in place, as many as make up about the same size).
"""

import argparse
import os
import random

import make_capacity as mc

CRLF = "\r\n"


def lines_of(ident, start, fields):
    return [mc.measurement_prefix(ident, year) + "".join(chunk) for year, chunk, _ in mc.decade_lines(start, fields)]


def ordinary(series):
    out = []
    for ident, start, values in series:
        out += lines_of(ident, start, ["%6d" % v for v in values] + ["%6d" % 999])
    return out


def to_bytes(lines):
    return "".join(line + CRLF for line in lines)


def reference(series, size):
    """The ordinary file of the first series nearest size bytes."""
    parts = [to_bytes(ordinary([s])) for s in series]
    total, k = 0, 0
    while k < len(parts) and total + len(parts[k]) <= size:
        total += len(parts[k])
        k += 1
    if k < len(parts) and size - total > total + len(parts[k]) - size:
        k += 1
    return "".join(parts[:k])


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out")
    ap.add_argument("--seed", type=int, default=533)
    a = ap.parse_args()
    os.makedirs(a.out, exist_ok=True)
    series = mc.make_series(600, 4096, -2000, True, 1 << 30, random.Random(a.seed))
    # Leave room for the larger shapes' reference files.
    some = series[:560]
    shapes = {}

    # Whole decades: without a marker a blank field after the last value
    # would be a value 0.
    some_whole = [(i, s, v[:len(v) - (s + len(v)) % 10]) for i, s, v in some]
    lines = []
    for ident, start, values in some_whole:
        lines += lines_of(ident, start, ["%6d" % v for v in values])
    shapes["nomarkers"] = to_bytes(lines)
    shapes["nomarkers_blank"] = "".join(line + CRLF + CRLF for line in lines)

    lines = []
    for ident, start, values in some_whole:
        # The line of the last decade needs no marker.
        body = lines_of(ident, start, ["%6d" % v for v in values])
        lines += body[::-1] + [mc.measurement_prefix(ident, start + len(values)) + "%6d" % 999]
    shapes["reversed"] = to_bytes(lines)

    lines = []
    for ident, start, values in some:
        inner = [values[0]] + [999] * (len(values) - 2) + [values[-1]]
        lines += lines_of(ident, start, ["%6d" % v for v in inner] + ["%6d" % 999])
    shapes["missing"] = to_bytes(lines)

    full = to_bytes(ordinary(series))
    half = to_bytes(ordinary(series[:300]))
    shapes["crs"] = half + "\r" * (len(full) - len(half))

    for name, text in shapes.items():
        with open(os.path.join(a.out, name + ".rwl"), "w", newline="") as f:
            f.write(text)
        ref = full if name == "crs" else reference(series, len(text))
        with open(os.path.join(a.out, name + "_ref.rwl"), "w", newline="") as f:
            f.write(ref)
        print("%s: %d bytes, reference %d bytes" % (name, len(text), len(ref)))


if __name__ == "__main__":
    main()
