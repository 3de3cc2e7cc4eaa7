#!/usr/bin/env python3
"""Writes tests/data/mixed.rwl: a small measurement file whose series
reach into negative years and whose values need every kind of compact
field: hundredths, tenths (field width 2), values of 10 and more (one
decimal fewer), thousandths ending in -9999, all zeros (width 1) and a
negative value (room for the sign), hundreds and thousands of millimetres
(field widths 5 and 6). The time span is 160 years, so that a share of 37
years is 23.125 % exactly and rounds away from zero.

    make_mixed.py OUT
"""

import sys


def series():
    # identifier, first year, values in hundredths as written, end marker
    out = []
    out.append(('NEG001', -25, [50 + (7 * i) % 90 for i in range(40)], 999))
    out.append(('NEG002', -8, [10 * (3 + (5 * i) % 11) for i in range(39)], 999))
    out.append(('BIG003', 0, [1000 + (37 * i) % 400 for i in range(26)], 999))
    out.append(('THO004', -15, [100 + (53 * i) % 700 for i in range(36)], -9999))
    out.append(('ZER005', 5, [0] * 15, 999))
    out.append(('NEGV06', 10, [-50 if i == 4 else 30 + 10 * (i % 7) for i in range(21)], 999))
    out.append(('SHRT07', 28, [88, 77, 66], 999))
    # hundreds of millimetres (field width 5) and thousands up to the
    # largest field, 9999.99 (field width 6)
    out.append(('HUN008', 31, [10000 + (4567 * i) % 89999 for i in range(30)], 999))
    out.append(('THS009', 100, [999999 if i == 7 else 100000 + (12345 * i) % 899999 for i in range(35)], 999))
    return out


def decade_left(year):
    if year >= 0:
        return 10 - year % 10
    r = abs(year) % 10
    return r if r != 0 else 10


def lines_of(ident, first, vals, marker):
    fields = [str(v) for v in vals] + [str(marker)]
    lines = []
    year = first
    n = decade_left(first)
    i = 0
    while i < len(fields):
        chunk = fields[i:i + n]
        lines.append('%-8s%4d' % (ident, year) + ''.join('%6s' % f for f in chunk))
        i += n
        year += n
        n = 10
    return lines


def main():
    out = []
    for ident, first, vals, marker in series():
        out += lines_of(ident, first, vals, marker)
    with open(sys.argv[1], 'wb') as fh:
        fh.write(''.join(l + '\r\n' for l in out).encode('ascii'))


if __name__ == '__main__':
    main()
