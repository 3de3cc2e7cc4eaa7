#!/usr/bin/env python3
"""Checks the model against the worked examples of the system's own
documentation: layouts, fixed-point rounding, the compact writer and the
ranking sort with ties. Prints '9 passed, 0 failed' style summary."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velmar_model as m  # noqa: E402

checks = []


def check(name):
    def deco(fn):
        checks.append((name, fn))
        return fn
    return deco


@check('fixed point')
def _():
    assert m.fmt_fixed(-0.123, 5, 3) == '-.123'
    assert m.fmt_fixed(1234.0, 7, 0) == '  1234.'
    assert m.fmt_fixed(0.125, 5, 2) == ' 0.13'
    assert m.fmt_fixed(-0.0, 7, 2) == '   0.00'
    assert m.fmt_fixed(-0.001, 7, 2) == '  -0.00'
    assert m.fmt_fixed(35.0, 7, 2) == '  35.00'
    assert m.fmt_fixed(123456.0, 5, 1) == '*****'


@check('integers')
def _():
    assert m.fmt_int(600, 26) == ' ' * 23 + '600'
    assert m.fmt_int(7, 3, 3) == '007'
    assert m.fmt_int(-63999, 5) == '*****'


@check('reversion')
def _():
    recs = m.layout("/, 'Length of selected series in years, ordered long to short:', /, (10I7)", *range(1, 13))
    assert recs[0] == '' and len(recs) == 4 and recs[3] == '     11     12'
    recs = m.layout("/, 'x', /, (8(I4, F5.3))", 1, m.f32(0.612), 2, m.f32(-0.123))
    assert recs[2] == '   10.612   2-.123'


@check('tab back and forth')
def _():
    assert m.layout("'Target sample depth is', T36, I7", 20) == ['Target sample depth is' + ' ' * 13 + '     20']
    assert m.layout("'abcdef', T3, 'X'") == ['abXdef']


@check('compact writer, worked example')
def _():
    recs = m.wrtcmp('ABC1', [m.f32(1.23), m.f32(0.45), m.f32(2.5)], 1950)
    assert recs[0] == '       3=N    1950=I ABC1' + ' ' * 43 + ' -2(26F3.0)~'
    assert recs[1] == '123 45250'


@check('compact writer, edge cases')
def _():
    assert m.wrtcmp('Z', [0.0, 0.0], 1)[0].endswith('  0(80F1.0)~')
    assert m.wrtcmp('Z', [m.f32(-0.5)], 1) == [m.wrtcmp('Z', [m.f32(-0.5)], 1)[0], '-5']
    assert m.wrtcmp('Z', [m.f32(-0.5)], 1)[0].endswith(' -1(40F2.0)~')
    r = m.wrtcmp('Z', [12.0, 7.0, 130.0], 1)
    assert r[0].endswith('  0(26F3.0)~') and r[1] == ' 12  7130'
    assert len(m.wrtcmp('Z', [0.5] * 30, 1)) == 2  # 0.5 alone gives w = 1, nn = 80
    assert [len(x) for x in m.wrtcmp('Z', [m.f32(1.23)] * 30, 1)[1:]] == [78, 12]


@check('sort ties')
def _():
    key, comp = [0, 5, 5, 7], [0, 1, 2, 3]
    m.sort_pair(3, key, comp, 'D')
    assert key == [0, 7, 5, 5] and comp == [0, 3, 2, 1]
    key, comp = [0, 5, 7, 5], [0, 1, 2, 3]
    m.sort_pair(3, key, comp, 'D')
    assert comp == [0, 2, 1, 3]
    key, comp = [0, 5, 5, 7], [0, 1, 2, 3]
    m.sort_pair(3, key, comp, 'A')
    assert comp == [0, 1, 2, 3]
    key, comp = [0, 5, 7, 5], [0, 1, 2, 3]
    m.sort_pair(3, key, comp, 'A')
    assert comp == [0, 3, 1, 2]


@check('readers against the values lists')
def _():
    base = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data')
    for fn, code, csv in [('ca533.rwl', 'M', 'ca533'), ('ca533_thou.rwl', 'M', 'ca533'), ('co021.cmp', 'C', 'co021')]:
        f = m.LineFile(open(os.path.join(base, fn), 'rb').read())
        for line in open(os.path.join(base, csv + '.values.csv')):
            ident, first, last, vals = line.strip().split(',', 3)
            i, v, y = m.serpas(f, code)
            want = [float(x) for x in vals.split()]
            assert i.strip() == ident and y == int(first) and len(v) == len(want)
            assert max(abs(a - b) for a, b in zip(v, want)) < 6e-4


@check('annual table slots')
def _():
    log = []
    m.anntab(log, 'T', 1652, 1671, [1.0] * 20)
    assert log[4].startswith(' 1652') and log[4].endswith('    1') and len(log[4]) == 57
    assert log[6] == ' 1670      1    1'
    log = []
    m.anntab(log, 'T', -25, 3, [2.0] * 29)
    assert log[4] == ' Date    -0   -9   -8   -7   -6   -5   -4   -3   -2   -1'
    assert log[5].startswith('  -25' + ' ' * 27 + '    2')


@check('statistics, the worked example of the unit tests')
def _():
    import eps_model as e
    saved = e.MIN_SHARED, e.WINDOW, e.STEP
    e.MIN_SHARED, e.WINDOW, e.STEP = 3, 4, 2
    try:
        coll = [(1, [1, 2, 3, 4]), (1, [2, 1, 4, 3]), (1, [1, 1, 2, 2])]
        assert abs(e.series_correlation(coll, 0) - 2 ** -0.5) < 1e-12
        assert abs(e.sensitivity([1, 2, 3, 4]) - (2 / 3 + 2 / 5 + 2 / 7) / 3) < 1e-12
        assert e.sensitivity([0, 0, 2]) == 2 and e.sensitivity([5]) is None
        r = e.rbar(coll, 1, 4)
        assert abs(r - 0.796284794) < 1e-9
        assert abs(e.eps(3, r) - 0.921423438) < 1e-9
        assert e.target(0.9, r, 3) == (3, True) and e.target(0.9, r, 2) == (2, False)
        assert e.target(0.85, 0.5, 30) == (6, True) and e.target(0.75, 0.5, 30) == (3, True)
        assert e.windows(1, 11) == [(1, 4), (3, 6), (5, 8), (7, 10), (8, 11)]
        assert [e.window_for(e.windows(1, 11), y) for y in range(1, 12)] == [0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4]
        coll.append((3, [5, 1, 7]))
        assert e.series_correlation(coll, 3) is None
    finally:
        e.MIN_SHARED, e.WINDOW, e.STEP = saved


passed = failed = 0
for name, fn in checks:
    try:
        fn()
        passed += 1
    except AssertionError as e:
        failed += 1
        print('FAILED:', name, e)
print('%d passed, %d failed' % (passed, failed))
sys.exit(1 if failed else 0)
