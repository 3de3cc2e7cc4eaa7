#!/usr/bin/env python3
"""The figures a run computes from the series, modelled apart from the C++
program: each series' correlation with the mean of the other series and its
mean sensitivity, r-bar in running windows and over the whole span, EPS and
the target depth for an EPS.

The values are those the model's own readers give (velmar_model.serpas),
as stored; a missing ring is the value 0 and counts. Correlations come from
the standard library (statistics.correlation), not from a formula of ours.

Rules, as the program's documentation states them:
- a correlation needs at least 30 shared years; a series' others are every
  other series with a value in the year; no variance gives no value;
- sensitivity: mean of |2(x(t) - x(t-1)) / (x(t) + x(t-1))|, pairs summing
  to 0 left out;
- windows of 50 years from the first year, moved by 25, while they fit; one
  more ending at the last year when they do not reach it; a span of 50
  years or less is one window; a year takes the window whose centre is
  nearest (the earlier of two);
- EPS = n r / (1 + (n - 1) r), none when the denominator is 0 or below;
- target: the smallest n from 1 to the deepest year's depth with EPS >= E at
  the whole span's r-bar (positive); else the deepest depth, not reached.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velmar_model as m  # noqa: E402

MIN_SHARED = 30
WINDOW = 50
STEP = 25


def read_series(path, code):
    """[(first year, [values])] in file order, as the model reads them."""
    with open(path, 'rb') as fh:
        f = m.LineFile(fh.read())
    out = []
    for _ in range(600):
        ident, vals, first = m.serpas(f, code)
        if not vals:
            break
        out.append((first, vals))
    return out


def corr(xs, ys):
    if len(xs) < 2:
        return None
    try:
        return statistics.correlation(xs, ys)
    except statistics.StatisticsError:
        return None


def value(series, year):
    first, vals = series
    k = year - first
    return vals[k] if 0 <= k < len(vals) else None


def series_correlation(coll, i):
    first, vals = coll[i]
    xs, ms = [], []
    for k, v in enumerate(vals):
        others = [value(s, first + k) for j, s in enumerate(coll) if j != i]
        others = [o for o in others if o is not None]
        if others:
            xs.append(v)
            ms.append(sum(others) / len(others))
    if len(xs) < MIN_SHARED:
        return None
    return corr(xs, ms)


def sensitivity(vals):
    terms = [abs(2 * (b - a) / (b + a)) for a, b in zip(vals, vals[1:]) if a + b != 0]
    return sum(terms) / len(terms) if terms else None


def rbar(coll, start, end):
    rs = []
    for i, (fi, vi) in enumerate(coll):
        for fj, vj in coll[i + 1:]:
            # A series covers the years from its first on, one value each.
            a, b = max(fi, fj, start), min(fi + len(vi) - 1, fj + len(vj) - 1, end)
            if b - a + 1 < MIN_SHARED:
                continue
            r = corr(vi[a - fi:b - fi + 1], vj[a - fj:b - fj + 1])
            if r is not None:
                rs.append(r)
    return sum(rs) / len(rs) if rs else None


def windows(first, last):
    if last - first + 1 <= WINDOW:
        return [(first, last)]
    out = []
    start = first
    while start + WINDOW - 1 <= last:
        out.append((start, start + WINDOW - 1))
        start += STEP
    if out[-1][1] < last:
        out.append((last - WINDOW + 1, last))
    return out


def window_for(ws, year):
    best = None
    for k, (a, b) in enumerate(ws):
        d = abs(year - (a + b) / 2)
        if best is None or d < best[0]:
            best = (d, k)
    return best[1]


def rbar_by_year(coll, first, last):
    ws = windows(first, last)
    rs = [rbar(coll, a, b) for a, b in ws]
    return [rs[window_for(ws, y)] for y in range(first, last + 1)]


def eps(n, r):
    if r is None:
        return None
    den = 1 + (n - 1) * r
    if den <= 0:
        return None
    return n * r / den


def target(wanted, r, deepest):
    """(depth, reached)."""
    if r is not None and r > 0:
        for n in range(1, deepest + 1):
            e = eps(n, r)
            if e is not None and e >= wanted:
                return n, True
    return deepest, False


def collection(path, code):
    """Every figure of one data file: a dict."""
    coll = read_series(path, code)
    first = min(s[0] for s in coll)
    last = max(s[0] + len(s[1]) - 1 for s in coll)
    depth = [sum(1 for s in coll if value(s, y) is not None) for y in range(first, last + 1)]
    return {
        'first': first, 'last': last, 'depth': depth,
        'corr': [series_correlation(coll, i) for i in range(len(coll))],
        'sens': [sensitivity(s[1]) for s in coll],
        'rbar': rbar(coll, first, last),
        'rbar_by_year': rbar_by_year(coll, first, last),
    }
