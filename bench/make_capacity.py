#!/usr/bin/env python3
"""Writes a collection of tree-ring series at the program's capacity.

Four files go to the output folder, all holding the same series (same
identifiers, years and lengths):
  capacity.rwl  measurement layout, hundredths, 999 end markers
  capacity.crn  index layout, 9990 markers and sample counts
  capacity.cmp  compact layout
  capacity.rpt  a crossdating report whose part 7 lists every series

Series 1 starts in the first year and series 2 ends in the last, and
series 1 covers the whole span unless --max-length is shorter, so the collection spans exactly --years
years; the others start and end at random years inside it. With --long
every series is nearly as long as the span (about 2.4 million rings at
600 series). Output is fully determined by the options and --seed.
"""

import argparse
import os
import random

CRLF = "\r\n"


def years_left_in_decade(year):
    # Decades run from a multiple of ten up, for negative years too.
    return 10 - year % 10


def make_series(n_series, n_years, first, long_mode, max_length, rng):
    """Returns a list of (id, first_year, values in hundredths)."""
    last = first + n_years - 1
    out = []
    for k in range(1, n_series + 1):
        ident = "C%04d" % k
        if k == 1:
            start, length = first, min(n_years, max_length)
        elif long_mode:
            length = rng.randint(max(1, min(n_years, max_length) - 200), min(n_years, max_length))
            start = rng.randint(first, last - length + 1)
        else:
            top = min(n_years, 700, max_length)
            length = rng.randint(min(top, 60), top)
            start = rng.randint(first, last - length + 1)
        if k == 2 and n_years > 1:
            start = last - length + 1  # reaches the last year
        values = [rng.randint(5, 399) for _ in range(length)]
        out.append((ident, start, values))
    return out


def decade_lines(first_year, items):
    """Yields (year, items on that line) with the first line cut to its decade."""
    year, i = first_year, 0
    n = years_left_in_decade(year)
    while i < len(items):
        yield year, items[i:i + n], n
        i += n
        year += n
        n = 10


def measurement_prefix(ident, year):
    if year < -999:
        return "%-7.7s%5d" % (ident, year)
    return "%-8.8s%4d" % (ident, year)


def index_prefix(ident, year):
    if year < -999:
        return "%-5.5s%5d" % (ident, year)
    return "%-6.6s%4d" % (ident, year)


def write_measurement(path, series):
    with open(path, "w", newline="") as f:
        for ident, start, values in series:
            fields = ["%6d" % v for v in values] + ["%6d" % 999]
            # The end marker takes the field after the last value.
            for year, chunk, _ in decade_lines(start, fields):
                f.write(measurement_prefix(ident, year) + "".join(chunk) + CRLF)


def write_index(path, series, rng):
    with open(path, "w", newline="") as f:
        for ident, start, values in series:
            pairs = ["%4d%3d" % (v * 10, rng.randint(1, 40)) for v in values] + ["9990  0"]
            for year, chunk, n in decade_lines(start, pairs):
                lead = ["9990  0"] * (10 - n)  # pairs before the first year
                f.write(index_prefix(ident, year) + "".join(lead + chunk) + CRLF)


def write_compact(path, series):
    with open(path, "w", newline="") as f:
        for ident, start, values in series:
            header = "%8d=N%8d=I %s" % (len(values), start, ident)
            header = header.ljust(68)[:68] + "%3d" % -2 + "(26F3.0)" + "~"
            f.write(header + CRLF)
            for i in range(0, len(values), 26):
                f.write("".join("%3d" % v for v in values[i:i + 26]) + CRLF)


def series_line(seq, ident, first, last, length, corr, sens):
    line = "%4d %-8.8s%5d%5d%7d" % (seq, ident, first, last, length)
    line += " " * 16                      # columns 31-46
    line += ("%6.3f" % corr).replace("0.", " .", 1).rjust(6)
    line += " " * 30                      # columns 53-82
    line += ("%5.3f" % sens).replace("0.", " .", 1).rjust(5)
    return line


def write_report(path, series, rng):
    with open(path, "w", newline="") as f:
        f.write("1" + CRLF)
        f.write(" Crossdating report of a generated collection" + CRLF)
        f.write(CRLF)
        f.write("PART 7:  DESCRIPTIVE STATISTICS" + CRLF)
        f.write(CRLF)
        f.write(" Seq Series   First  Last   Years" + " " * 14 + "Corr" + " " * 30 + "Sens" + CRLF)
        f.write(" --- -------- ----- ----- -------" + CRLF)
        total = 0
        firsts, lasts = [], []
        for seq, (ident, start, values) in enumerate(series, 1):
            last = start + len(values) - 1
            total += len(values)
            firsts.append(start)
            lasts.append(last)
            corr = rng.uniform(0.2, 0.8)
            sens = rng.uniform(0.1, 0.6)
            f.write(series_line(seq, ident, start, last, len(values), corr, sens) + CRLF)
        f.write(" --- -------- ----- ----- -------" + CRLF)
        # Series-shaped, so that it closes the table; its number is the next one.
        tail = series_line(len(series) + 1, "", min(firsts), max(lasts), total, 0.5, 0.3)
        f.write(tail + "  Total or mean:" + CRLF)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", help="output folder")
    ap.add_argument("--series", type=int, default=600)
    ap.add_argument("--years", type=int, default=4096)
    ap.add_argument("--first", type=int, default=-2000, help="first year of the span")
    ap.add_argument("--seed", type=int, default=533)
    ap.add_argument("--long", action="store_true", help="every series nearly as long as the span")
    ap.add_argument("--max-length", type=int, default=1 << 30,
                    help="no series longer than this (series 1 then no longer covers the span)")
    ap.add_argument("--name", default="capacity", help="base name of the files")
    a = ap.parse_args()
    if a.series < 1 or a.years < 1:
        ap.error("--series and --years must be at least 1")
    os.makedirs(a.out, exist_ok=True)
    rng = random.Random(a.seed)
    series = make_series(a.series, a.years, a.first, a.long, a.max_length, rng)
    base = os.path.join(a.out, a.name)
    write_measurement(base + ".rwl", series)
    write_index(base + ".crn", series, rng)
    write_compact(base + ".cmp", series)
    write_report(base + ".rpt", series, rng)
    rings = sum(len(v) for _, _, v in series)
    print("%s: %d series, %d rings, years %d to %d" % (base, len(series), rings, a.first, a.first + a.years - 1))


if __name__ == "__main__":
    main()
