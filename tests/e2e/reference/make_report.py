#!/usr/bin/env python3
"""Writes the crossdating report fixtures for the ca533 runs.

Part 7 lists the series of ca533 in file order, with their identifiers,
years and lengths from ca533.values.csv. Correlation is computed against
the mean of the other series in each year, mean sensitivity as the mean of
|2(x[t+1] - x[t]) / (x[t+1] + x[t])| over the pairs whose sum is not zero;
both written to three decimals. A few values are set equal so that the
rankings meet ties.

    make_report.py VALUES_CSV OUT_REPORT OUT_OTHER_REPORT
"""

import math
import sys
from decimal import Decimal, ROUND_HALF_UP

# Rows (1-based) whose correlation / sensitivity copies that of another row,
# so that equal keys meet in the rankings.
CORR_TIES = {9: 3, 27: 3, 30: 12}
SENS_TIES = {11: 2, 25: 19}
# The report of other series: these two rows swap identifiers.
SWAP = (4, 5)


def dec3(x):
    """Three decimals, halves away from zero; no leading zero (.612)."""
    q = Decimal(x).quantize(Decimal('0.001'), rounding=ROUND_HALF_UP)
    s = format(q, 'f')
    if s.startswith('0.'):
        s = s[1:]
    elif s.startswith('-0.'):
        s = '-' + s[2:]
    return s


def load(path):
    series = []
    for line in open(path):
        ident, first, last, vals = line.rstrip('\n').split(',', 3)
        series.append((ident, int(first), int(last), [float(v) for v in vals.split()]))
    return series


def statistics(series):
    by_year = {}
    for ident, first, last, vals in series:
        for i, v in enumerate(vals):
            by_year.setdefault(first + i, []).append(v)
    corr, sens = [], []
    for ident, first, last, vals in series:
        xs, ms = [], []
        for i, v in enumerate(vals):
            y = first + i
            others = list(by_year[y])
            others.remove(v)
            if others:
                xs.append(v)
                ms.append(sum(others) / len(others))
        n = len(xs)
        mx, mm = sum(xs) / n, sum(ms) / n
        sxy = sum((a - mx) * (b - mm) for a, b in zip(xs, ms))
        sxx = sum((a - mx) ** 2 for a in xs)
        smm = sum((b - mm) ** 2 for b in ms)
        corr.append(sxy / math.sqrt(sxx * smm))
        terms = [abs(2 * (b - a) / (b + a)) for a, b in zip(vals, vals[1:]) if a + b != 0]
        sens.append(sum(terms) / len(terms))
    return corr, sens


def part7_line(seq, ident, first, last, corr, sens, mean, maxv, sd, auto):
    line = '%4d %-8s%5d%5d%7d' % (seq, ident, first, last, last - first + 1)
    line += '%8d%8d' % ((last - first + 1) // 50, 0)          # 31-46
    line += '%6s' % corr                                       # 47-52
    line += '%7s%7s%8s%8s' % (mean, maxv, sd, auto)            # 53-82
    line += '%5s' % sens                                       # 83-87
    line += '%7s' % '.00'
    assert line[46:52].strip() == corr and line[82:87].strip() == sens
    return line


def report(series, corr, sens, idents):
    out = [
        'PROGRAM MERIDAX  Crossdating and quality control of tree-ring series',
        '',
        'Title of run:   CAMPITO MOUNTAIN BRISTLECONE PINE (CA533)',
        'File of DATED series:   ca533.rwl',
        '',
        'Contents:     PART 7: Descriptive statistics',
        '  Part 1:  Title page, options selected, summary, ...',
        '',
        'PART 6:  CORRELATION BY SEGMENT OF EACH SERIES WITH MASTER',
        '    (not reproduced in this fixture)',
        '',
        'PART 7:  DESCRIPTIVE STATISTICS',
        '',
        '                                     Corr   //------- Unfiltered --------\\\\ //--- Filtered -----\\\\',
        '                        No.    No.    No.   with   Mean   Max     Std   Auto   Mean   Max     Std',
        'Seq Series  Interval   Years  Segmt  Flags  Master  msmt  msmt    dev   corr   sens  value    dev',
        '',
    ]
    tot_years = 0
    for k, (ident, first, last, vals) in enumerate(series):
        mean = sum(vals) / len(vals)
        sd = math.sqrt(sum((v - mean) ** 2 for v in vals) / (len(vals) - 1))
        auto = sum((a - mean) * (b - mean) for a, b in zip(vals, vals[1:])) / sum((v - mean) ** 2 for v in vals)
        out.append(part7_line(k + 1, idents[k], first, last, dec3(corr[k]), dec3(sens[k]),
                              '%.2f' % mean, '%.2f' % max(vals), dec3(sd), dec3(auto)))
        tot_years += last - first + 1
    mc = sum(float(dec3(c)) for c in corr) / len(corr)
    msn = sum(float(dec3(s)) for s in sens) / len(sens)
    total = '%4d %-8s%5s%5s%7d' % (len(series) + 1, '', '', '', tot_years)
    total += ' Total or mean: '
    total += '%6s' % dec3(mc) + ' ' * 30 + '%5s' % dec3(msn)
    out.append(total)
    out.append('')
    out.append('                                            = [  MERIDAX  ] =')
    return ''.join(l + '\r\n' for l in out).encode('ascii')


def main():
    series = load(sys.argv[1])
    corr, sens = statistics(series)
    corr = [float(dec3(c)) for c in corr]
    sens = [float(dec3(s)) for s in sens]
    for row, src in CORR_TIES.items():
        corr[row - 1] = corr[src - 1]
    for row, src in SENS_TIES.items():
        sens[row - 1] = sens[src - 1]
    idents = [s[0] for s in series]
    with open(sys.argv[2], 'wb') as fh:
        fh.write(report(series, corr, sens, idents))
    a, b = SWAP
    idents[a - 1], idents[b - 1] = idents[b - 1], idents[a - 1]
    with open(sys.argv[3], 'wb') as fh:
        fh.write(report(series, corr, sens, idents))


if __name__ == '__main__':
    main()
