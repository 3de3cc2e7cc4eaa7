#!/usr/bin/env python3
"""A small, plain model of one whole VELMAR run, written apart from the C++
program, so that the end-to-end tests compare the program's log file and new
file byte for byte against expectations that did not come from the program.

It covers what a run writes to disk: the log file and the new file of
selected series. The screen is not modelled.

Usage (one run):
    velmar_model.py --data FILE --format M|I|C --new NAME [--report FILE]
                    [--target N] [--weights L C S] [--include N] [--exclude N]
                    --out DIR
The data file and report are named in the log by their base names (the
program runs in a folder that holds them). The log and the new file are
written into DIR under the names the program gives them; when the run ends
before the new file is complete (a discrepancy, or every series selected),
no new file is written, as the program deletes it.
"""

import argparse
import math
import os
import re
import struct
from decimal import Decimal, ROUND_HALF_UP

# ---------------------------------------------------------------------------
# Single precision


def f32(x):
    """Round a Python float (double) to the nearest single-precision value."""
    return struct.unpack('<f', struct.pack('<f', x))[0]


def nint(x):
    """Nearest integer, halves away from zero, on the exact binary value."""
    return int(Decimal(x).quantize(Decimal(1), rounding=ROUND_HALF_UP))


# ---------------------------------------------------------------------------
# Record layouts: the one formatter every log line and file record goes
# through. Items: 'text', Iw, Iw.m, Fw.d, A, Aw, nX, Tn, /, $, and groups
# n(...) with reversion to the last top-level group.

class _Exhausted(Exception):
    pass


def _parse(fmt):
    pos = 0
    n = len(fmt)

    def parse_list(end_char):
        nonlocal pos
        items = []
        while pos < n:
            c = fmt[pos]
            if c in ' ,':
                pos += 1
                continue
            if c == end_char:
                pos += 1
                return items
            if c == '/':
                items.append(('/',))
                pos += 1
                continue
            if c == '$':
                items.append(('$',))
                pos += 1
                continue
            # optional repeat count
            m = re.compile(r'\d+').match(fmt, pos)
            count = None
            if m:
                count = int(m.group())
                pos = m.end()
                c = fmt[pos]
            if c == "'":
                j = fmt.index("'", pos + 1)
                text = fmt[pos + 1:j]
                pos = j + 1
                items.append(('group', count or 1, [('lit', text)]))
                continue
            if c == '(':
                pos += 1
                sub = parse_list(')')
                items.append(('group', count or 1, sub, 'paren'))
                continue
            if c == 'X':
                pos += 1
                items.append(('X', count if count is not None else 1))
                continue
            if c == 'T':
                m = re.compile(r'T(\d+)').match(fmt, pos)
                pos = m.end()
                items.append(('T', int(m.group(1))))
                continue
            m = re.compile(r'([IFA])(\d+)?(?:\.(\d+))?').match(fmt, pos)
            if not m:
                raise ValueError('bad layout at %r' % fmt[pos:])
            pos = m.end()
            kind, w, d = m.group(1), m.group(2), m.group(3)
            item = (kind, int(w) if w else None, int(d) if d is not None else None)
            if count and count > 1:
                items.append(('group', count, [item]))
            else:
                items.append(item)
        if end_char is not None:
            raise ValueError('unclosed group in %r' % fmt)
        return items

    return parse_list(None)


def fmt_int(v, w, m=None):
    s = str(abs(v))
    if m is not None:
        s = s.rjust(m, '0')
    if v < 0:
        s = '-' + s
    if len(s) > w:
        return '*' * w
    return s.rjust(w)


def fmt_fixed(v, w, d):
    """Fw.d: halves away from zero on the exact binary value; no leading zero
    when there is no room for it; a zero has no sign; d = 0 gives '1234.'."""
    q = Decimal(v).quantize(Decimal(1).scaleb(-d), rounding=ROUND_HALF_UP)
    neg = v < 0 and not (v == 0)
    mag = abs(q)
    digits = format(mag, 'f')
    if d == 0:
        digits = digits + '.'
    if '.' in digits:
        ip, fp = digits.split('.')
    else:
        ip, fp = digits, ''
    body = ip + '.' + fp
    s = ('-' if neg else '') + body
    if len(s) > w and ip == '0':
        s = ('-' if neg else '') + '.' + fp
    if len(s) > w:
        return '*' * w
    return s.rjust(w)


class _Writer:
    def __init__(self, values):
        self.values = list(values)
        self.idx = 0
        self.records = []
        self.rec = []
        self.pos = 0

    def put(self, text):
        end = self.pos + len(text)
        if len(self.rec) < end:
            self.rec.extend(' ' * (end - len(self.rec)))
        self.rec[self.pos:end] = list(text)
        self.pos = end

    def new_record(self):
        self.records.append(''.join(self.rec))
        self.rec = []
        self.pos = 0

    def next_value(self):
        if self.idx >= len(self.values):
            raise _Exhausted
        v = self.values[self.idx]
        self.idx += 1
        return v

    def run(self, items):
        for it in items:
            k = it[0]
            if k == 'group':
                for _ in range(it[1]):
                    self.run(it[2])
            elif k == 'lit':
                self.put(it[1])
            elif k == '/':
                self.new_record()
            elif k == '$':
                pass
            elif k == 'X':
                self.pos += it[1]
            elif k == 'T':
                self.pos = it[1] - 1
            elif k == 'I':
                self.put(fmt_int(int(self.next_value()), it[1], it[2]))
            elif k == 'F':
                self.put(fmt_fixed(self.next_value(), it[1], it[2]))
            elif k == 'A':
                s = str(self.next_value())
                w = it[1]
                if w is None:
                    self.put(s)
                elif len(s) >= w:
                    self.put(s[:w])
                else:
                    self.put(s.rjust(w))


def layout(fmt, *values):
    """Records (lines, without line ends) that the layout writes."""
    items = _parse(fmt)
    rev = 0
    for i, it in enumerate(items):
        if it[0] == 'group' and len(it) > 3:
            rev = i
    w = _Writer(values)
    try:
        w.run(items)
        while w.idx < len(w.values):
            w.new_record()
            w.run(items[rev:])
    except _Exhausted:
        pass
    w.new_record()
    return w.records


# ---------------------------------------------------------------------------
# Text files: lines as readers see them


def split_lines(data):
    """Line ends: LF, CR LF, any run of CRs before an LF, or a lone CR."""
    text = data.decode('latin-1')
    lines = re.split(r'\r*\n|\r+(?!\n)', text)
    if lines and lines[-1] == '':
        lines.pop()
    return lines


class LineFile:
    def __init__(self, data, width=80):
        self.lines = [ln[:width] for ln in split_lines(data)]
        self.i = 0

    def rewind(self):
        self.i = 0

    def read(self):
        if self.i >= len(self.lines):
            return None
        ln = self.lines[self.i]
        self.i += 1
        return ln

    def back(self):
        if self.i > 0:
            self.i -= 1


def lastnb(s):
    for i in range(len(s), 0, -1):
        if s[i - 1] not in ' \0\x1a':
            return i
    return 0


def col(s, a, b):
    """Columns a..b (1-based, inclusive), blank-padded."""
    s = s.ljust(b)
    return s[a - 1:b]


def read_int(field):
    t = field.replace(' ', '')
    if t == '':
        return 0
    if not re.fullmatch(r'[+-]?\d+', t):
        raise ValueError(field)
    return int(t)


def read_real(field, implied=0):
    """A real field: a written point is honoured, otherwise the integer is
    divided by 10 to the power of the implied decimals."""
    t = field.replace(' ', '')
    if t == '':
        return 0.0
    if '.' in t:
        if not re.fullmatch(r'[+-]?(\d+\.?\d*|\.\d+)', t):
            raise ValueError(field)
        return f32(float(t))
    if not re.fullmatch(r'[+-]?\d+', t):
        raise ValueError(field)
    return f32(int(t) / 10 ** implied)


# ---------------------------------------------------------------------------
# Series readers


def decade_left(year):
    if year >= 0:
        return 10 - year % 10
    r = abs(year) % 10
    return r if r != 0 else 10


def datr(f):
    """Next compact series: (identifier, values, first year); values empty at
    the end of the file."""
    while True:
        line = f.read()
        if line is None:
            return ('        ', [], 0)
        L = lastnb(line)
        if L <= 1:
            continue
        line = line.ljust(80)
        if line[L - 1] == '~':
            pass
        elif line[0] == '|':
            return _datr_free(f, line)
        elif line[L - 1] == '@':
            fmtx = line[L - 8:L - 5] + 'F' + line[L - 3] + '.0)'
            line = line[:L - 12] + '  0' + fmtx + line[L - 1:]
        else:
            continue
        e1 = line.find('=')
        if e1 < 0:
            continue
        e1 += 1
        try:
            n = read_int(line[max(1, e1 - 8) - 1:e1 - 1])
        except ValueError:
            continue
        line2 = line[:e1 - 1] + ' ' + line[e1:]
        e2 = line2.find('=')
        if e2 < 0:
            continue
        e2 += 1
        try:
            first = read_int(line2[max(e1 + 2, e2 - 8) - 1:e2 - 1])
            E = read_int(col(line2, L - 11, L - 9))
        except ValueError:
            continue
        vfmt = col(line2, L - 8, L - 1)
        ident = line2[e2 + 2:L - 11][:8].ljust(8)
        if n <= 0:
            return (ident, [], first)
        m = re.fullmatch(r'\((\d+)F(\d+)\.0\)', vfmt.strip())
        count, width = int(m.group(1)), int(m.group(2))
        vals = []
        while len(vals) < n:
            vl = f.read()
            if vl is None:
                break
            vl = vl.ljust(count * width)
            for k in range(count):
                if len(vals) >= n:
                    break
                vals.append(read_real(vl[k * width:(k + 1) * width]))
        vals = vals + [0.0] * (n - len(vals))
        scale = 10.0 ** E
        return (ident, [f32(v * scale) for v in vals], first)


def _datr_free(f, line):
    ident = col(line, 2, 9)
    n = read_int(col(line, 10, 17))
    first = read_int(col(line, 18, 25))
    rest = line[25:]
    toks = []
    while len(toks) < n:
        toks += [t for t in re.split(r'[ ,]+', rest) if t]
        if len(toks) >= n:
            break
        rest = f.read()
        if rest is None:
            break
    return (ident, [f32(float(t)) for t in toks[:n]], first)


def trrw(f, mode):
    vals = []
    ident = '        '
    first = 0
    lines_taken = 0
    while True:
        line = f.read()
        if line is None:
            return (ident, vals, first)
        L = lastnb(line)
        if L <= 8:
            continue
        if L == 14 and col(line, 11, 14) != '9990':
            continue
        p = line.ljust(80)
        try:
            if mode == 'IR':
                if p[5] == '-':
                    lid, yr = p[0:5].ljust(8), read_int(p[5:10])
                else:
                    lid, yr = p[0:6].ljust(8), read_int(p[6:10])
                pairs = []
                for k in range(10):
                    a = 10 + 7 * k
                    pairs.append(read_real(p[a:a + 4], 3))
                    read_int(p[a + 4:a + 7])
                fields = pairs
            else:
                if p[7] == '-':
                    lid, yr = p[0:7] + ' ', read_int(p[7:12])
                else:
                    lid, yr = p[0:8], read_int(p[8:12])
                fields = [read_real(p[12 + 6 * k:18 + 6 * k], 2) for k in range(10)]
        except ValueError:
            if p[L - 1] == '~' or p[0] == '|':
                f.back()
                return datr(f)
            continue  # text line (this model does not count them)
        lines_taken += 1
        n = 10
        if lines_taken == 1:
            ident, first = lid, yr
            n = decade_left(yr)
        if mode == 'MR':
            for v in fields[:n]:
                c = nint(v * 100.0)
                if c == -9999:
                    tenth = f32(0.1)
                    return (ident, [f32(x * tenth) for x in vals], first)
                if c in (999, -999):
                    return (ident, vals, first)
                vals.append(v)
        else:
            for v in fields[10 - n:]:
                if v >= f32(9.99):
                    if not vals:
                        first += 1
                        continue
                    return (ident, vals, first)
                vals.append(v)


def serpas(f, code):
    if code == 'C':
        return datr(f)
    if code == 'M':
        return trrw(f, 'MR')
    if code == 'I':
        return trrw(f, 'IR')
    return ('        ', [], 0)


# ---------------------------------------------------------------------------
# Series writer: compact layout


def wrtcmp(ident, vals, first):
    n = len(vals)
    if n <= 0:
        return []
    B, A, k = 1.0, 0.0, 0
    for i, v in enumerate(vals):
        B = max(B, v, f32(-10.0 * v))
        if abs(v) > A:
            A, k = abs(v), i
    P = None
    for p in range(16, -17, -1):
        if B * 10.0 ** p < 999999.5:
            P = p
            break
    ints = [nint(v * 10.0 ** P) for v in vals]
    D, w = 1, 1
    for j in range(1, 7):
        D *= 10
        if any(x % D != 0 for x in ints):
            D //= 10
            w = 7 - j
            break
    if D >= 10:
        ints = [x // D if x >= 0 else -((-x) // D) for x in ints]
    if ints[k] != 0:
        E = nint(math.log10(A / abs(ints[k])))
    else:
        E = 0
    nn = 80 // w
    vfmt = '(' + fmt_int(nn, 2) + 'F' + fmt_int(w, 1) + '.0)'
    name = ident[:40].rstrip(' ')
    recs = layout("I8,'=N',I8,'=I ',A,T69,I3,A8,'~'", n, first, name, E, vfmt)
    recs += layout('(%dI%d)' % (nn, w), *ints)
    return recs


# ---------------------------------------------------------------------------
# Sorting (selection sort, strict >, then flip for "A")


def sort_pair(n, key, comp, direction):
    """Entries 1..n of key (and its companion) in place; lists are 1-based
    (index 0 unused)."""
    for i in range(1, n + 1):
        mx, mp = key[i], i
        for j in range(i, n + 1):
            if key[j] > mx:
                mx, mp = key[j], j
        key[i], key[mp] = key[mp], key[i]
        if comp is not None:
            comp[i], comp[mp] = comp[mp], comp[i]
    if direction == 'A':
        for kk in range(1, n // 2 + 1):
            key[kk], key[n + 1 - kk] = key[n + 1 - kk], key[kk]
            if comp is not None:
                comp[kk], comp[n + 1 - kk] = comp[n + 1 - kk], comp[kk]


# ---------------------------------------------------------------------------
# The run


class Row:
    def __init__(self):
        self.ident = '        '
        self.first = 0
        self.last = 0
        self.length = 0
        self.corr = 0.0
        self.sens = 0.0
        self.score = 0.0


def name20(s):
    return s[:20].ljust(20)


def rdpt7(data, log):
    """Fills the series table from the report's Part 7."""
    rows = {}
    ns, rings, first, last = 0, 0, 32000, -32000
    lines = [ln for ln in split_lines(data)]
    i = 0
    found = False
    while i < len(lines):
        s = lines[i][:20]
        i += 1
        if 'PART 7:' in s:
            found = True
            break
    if found:
        while i < len(lines):
            t = lines[i][:132].ljust(132)
            i += 1
            try:
                seq = read_int(t[0:4])
            except ValueError:
                continue
            if seq <= 0:
                continue
            try:
                ident = t[5:13]
                fy = read_int(t[13:18])
                ly = read_int(t[18:23])
                ln = read_int(t[23:30])
                corr = read_real(t[46:52])
                sens = read_real(t[82:87])
            except ValueError:
                continue
            r = rows.setdefault(seq, Row())
            r.ident, r.first, r.last, r.length, r.corr, r.sens = ident, fy, ly, ln, corr, sens
            if 'Total or mean:' in t:
                break
            ns += 1
            rings += r.length
            first = min(first, r.first)
            last = max(last, r.last)
    return rows, ns, rings, first, last


def spnscn(f, reader):
    rows = {}
    ns, rings, first, last = 0, 0, 32000, -32000
    f.rewind()
    for i in range(1, 601):
        ident, vals, fy = reader(f)
        r = rows.setdefault(i, Row())
        r.ident = ident
        n = len(vals)
        if n < 1:
            break
        ns = i
        r.first, r.last, r.length = fy, fy + n - 1, n
        first = min(first, fy)
        last = max(last, r.last)
        rings += n
    return rows, first, last, last - first + 1, ns, rings


def anntab(log, title, first, last, vals):
    n = min(lastnb(title), 120)
    log += layout("/, 1X, A", title[:n])
    log += layout("26X, 'Annual values', /, ' Date ', 10I5", *range(10))
    if first < -10:
        log += layout("' Date    -0', 9I5", *range(-9, 0))
    y = first
    while y <= last:
        buf = [' '] * 128
        buf[0:5] = list(fmt_int(y, 5))
        while True:
            s = (y % 10) + 1 if y >= 0 else (11 - abs(y) % 10)
            if s == 11:
                s = 1
            v = fmt_int(nint(vals[y - first]), 5)
            buf[5 * s + 2:5 * s + 7] = list(v)
            y += 1
            if s == 10 or y > last:
                break
        line = ''.join(buf)
        log.append(line[:lastnb(line)])


def spanrp(log, first, last, target, depth):
    log += layout("/, 'Time spans at or above target sample depth of', I4, ' series:'", target)
    ok = low = 0

    def spans(pred):
        out = []
        y = first
        while y <= last:
            if pred(depth[y - first]):
                a = y
                while y + 1 <= last and pred(depth[y + 1 - first]):
                    y += 1
                out.append((a, y))
            y += 1
        return out

    for a, b in spans(lambda d: d >= target):
        log += layout("'  Depth is OK from', I6, ' to', 2I6, ' years'", a, b, b - a + 1)
        ok += b - a + 1
    log += layout("/, 'Time spans below target sample depth:'")
    for a, b in spans(lambda d: d < target):
        log += layout("'  Below depth from', I6, ' to', 2I6, ' years'", a, b, b - a + 1)
        low += b - a + 1
    total = last - first + 1
    okp = f32(f32(ok * 100) / f32(total)) if total != 0 else 0.0
    lowp = f32(f32(low * 100) / f32(total)) if total != 0 else 0.0
    log += layout("/, 'Sample depth OK in', I7, ' years', F7.2, ' %', /, "
                  "'Low sample depth in', I6, ' years', F7.2, ' %', /, "
                  "'Total time span is', I7, ' years'", ok, okp, low, lowp, total)
    if ok + low != total:
        log += layout("/, '>> Years=', I5, '; OK+Low=', I5", total, ok + low)


class RunStopped(Exception):
    pass


def run(data_path, code, new_name, report_path=None, target=20,
        weights=(1.0, 1.5, 0.5), include=0, exclude=0, computed=False, target_eps=None):
    """Returns (log name, log bytes, new-file bytes or None). computed: the
    correlation and sensitivity from the series (eps_model) where no report
    is given; target_eps: the first target from an EPS, used unless target
    is given (not None)."""
    data_name = os.path.basename(data_path)
    with open(data_path, 'rb') as fh:
        dfile = LineFile(fh.read())
    report_name = os.path.basename(report_path) if report_path else ''

    # log name
    nn20 = name20(new_name)
    dot = nn20.find('.')
    base = dot if dot >= 0 else lastnb(nn20)
    log_name = (nn20[:base] + '.LOG')[:20]

    log = []
    log += layout("'PROGRAM VELMAR: Selection of series for length and sample depth', /, /, "
                  "'Original file of series:     ', A, /, "
                  "'New file of selected series: ', A, /, "
                  "'Log file of program run:     ', A",
                  name20(data_name), nn20, name20(log_name))

    N = 600
    computed_ranking = computed and not report_path
    if computed_ranking:
        log += layout("'Correlation and sensitivity: computed from the series'")
    if report_path:
        log += layout("'MERIDAX output file:', 9X, A", name20(report_name))
        with open(report_path, 'rb') as fh:
            rows, ns, rings, first, last = rdpt7(fh.read(), log)
        span = last - first + 1
    else:
        rows, first, last, span, ns, rings = spnscn(dfile, lambda f: serpas(f, code))
    for i in range(1, N + 1):
        rows.setdefault(i, Row())

    figures = None
    if computed or target_eps is not None:
        import eps_model
        figures = eps_model.collection(data_path, code)
        if computed_ranking:
            for i in range(1, ns + 1):
                c, sv = figures['corr'][i - 1], figures['sens'][i - 1]
                rows[i].corr = f32(c) if c is not None else -9.0
                rows[i].sens = f32(sv) if sv is not None else -9.0
        if target_eps is not None:
            deepest = 0
            for y in range(first, last + 1):
                deepest = max(deepest, sum(1 for i in range(1, ns + 1) if rows[i].first <= y <= rows[i].last))
            eps_depth, reached = eps_model.target(target_eps, figures['rbar'], deepest)
            if target is None:
                target = eps_depth
    if target is None:
        target = 20
    ranked = bool(report_path) or computed_ranking

    # order tables, 1-based
    lord = list(range(N + 1))
    cord = list(range(N + 1))
    sord = list(range(N + 1))
    scord = list(range(N + 1))
    ccol = [0.0] + [rows[i].corr for i in range(1, N + 1)]
    scol = [0.0] + [rows[i].sens for i in range(1, N + 1)]
    if ranked:
        sort_pair(ns, ccol, cord, 'D')
        sort_pair(ns, scol, sord, 'D')

    wl, wc, ws = (f32(w) for w in weights)

    log += layout("/, 'Input data is detrended tree summary series from a tree-ring collection site.', /, "
                  "'Optional input is the Program MERIDAX file for printing (Part 7 is used);', /, "
                  "'this must be for the same series in the same order as the input data.', /, /, "
                  "'Output is a selection of series according to the criteria selected', /, "
                  "'by the user for TARGET SAMPLE DEPTH, and weights (relative importance)', /, "
                  "'for ranking the series by LENGTH in years, CORRELATION with', /, "
                  "'other series, and mean SENSITIVITY.'")
    log += layout("/, 'Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings'",
                  first, last, span, ns, rings)
    if target_eps is not None:
        log += layout("/, 'EPS wanted', T36, F7.3", target_eps)
        if figures['rbar'] is not None:
            log += layout("'r-bar of the whole span', T34, F9.6", figures['rbar'])
        else:
            log += layout("'r-bar of the whole span', T36, '   none'")
        if reached:
            log += layout("'Smallest sample depth reaching it', T36, I7", eps_depth)
        else:
            log += layout("'>> No sample depth of the collection reaches it; the target is the deepest,', I4",
                          eps_depth)
    log += layout("/, 'Target sample depth is', T36, I7, /, /, "
                  "'Weights (relative importance) for ranking of series by:', /, "
                  "'  L  Length in years', T36, F7.2, /, "
                  "'  C  Correlation with other series', T36, F7.2, /, "
                  "'  S  Mean sensitivity', T36, F7.2", target, wl, wc, ws)

    # ranking
    llist = [0] + [rows[i].length for i in range(1, N + 1)]
    sort_pair(ns, llist, lord, 'D')
    pairs = []
    for k in range(1, ns + 1):
        pairs += [lord[k], llist[k]]
    log += layout("/, 'Sequence number and LENGTH, ranked', /, (8(I4, I5))", *pairs)
    if ranked:
        pairs = []
        for k in range(1, ns + 1):
            pairs += [cord[k], ccol[k]]
        log += layout("/, 'Sequence number and CORRELATION, ranked', /, (8(I4, F5.3))", *pairs)
        pairs = []
        for k in range(1, ns + 1):
            pairs += [sord[k], scol[k]]
        log += layout("/, 'Sequence number and SENSITIVITY, ranked', /, (8(I4, F5.3))", *pairs)

    longest = llist[1] if ns >= 1 else 0
    if include <= 0:
        include = longest + 1
    if longest >= include:
        log += layout("/, 'Series of length', I5, ' or more are included'", include)
    else:
        log += layout("/, '(No long series are automatically included)'")
    shortest = llist[ns] if ns >= 1 else 0
    if shortest < exclude:
        log += layout("/, 'Series shorter than', I5, ' are excluded'", exclude)
    else:
        log += layout("/, '(No short series are automatically excluded)'")

    score = [0.0] * (N + 1)
    if wl != 0:
        for k in range(1, ns + 1):
            score[lord[k]] = f32(k * wl)
    if ranked:
        if wc != 0:
            for k in range(1, ns + 1):
                score[cord[k]] = f32(k * wc + score[cord[k]])
        if ws != 0:
            for k in range(1, ns + 1):
                score[sord[k]] = f32(k * ws + score[sord[k]])
    total = 0.0
    for i in range(1, ns + 1):
        total = f32(total + score[i])
    if total == 0:
        for i in range(1, ns + 1):
            score[i] = 1000.0
    else:
        factor = f32(ns / total)
        for i in range(1, ns + 1):
            score[i] = f32(score[i] * factor * 1000.0)
    sort_pair(ns, score, scord, 'A')
    pairs = []
    for k in range(1, ns + 1):
        pairs += [scord[k], score[k]]
    log += layout("/, 'Sequence number and SCORE, ranked (low score is better)', /, (6(I5, F7.0))", *pairs)
    # back to series order
    sort_pair(ns, scord, score, 'A')
    for i in range(1, ns + 1):
        rows[i].score = score[i]

    # selection
    nyears = last - first + 1
    status = {i: '_' for i in range(1, ns + 1)}

    def depcnt(mode):
        d = [0] * max(nyears, 0)
        for i in range(1, ns + 1):
            if status[i] != 'X':
                r = rows[i]
                for y in range(max(r.first, first), min(r.last, last) + 1):
                    d[y - first] += 1
        if mode == 'A':
            for i in range(1, ns + 1):
                status[i] = 'X'
        return d

    depth = depcnt('A')
    anntab(log, 'ORIGINAL Sample Depth', first, last, [float(x) for x in depth])
    spanrp(log, first, last, target, depth)
    ystat = ['<' if d < target else ('>' if d > target else '=') for d in depth]
    nlen = ndep = 0
    for i in range(1, ns + 1):
        if rows[i].length >= include:
            status[i] = 'L'
            nlen += 1
    for i in range(1, ns + 1):
        r = rows[i]
        if status[i] == 'X' and r.length >= exclude:
            if any(ystat[y - first] in '<=' for y in range(max(r.first, first), min(r.last, last) + 1)):
                status[i] = 'N'
                ndep += 1
    iters = 0
    while True:
        if iters > ns:
            break
        iters += 1
        depth = depcnt('S')
        found = None
        for y in range(first, last + 1):
            p = y - first
            if depth[p] < target and ystat[p] != '<':
                best, bscore = None, 8.0e12
                for i in range(1, ns + 1):
                    r = rows[i]
                    if status[i] == 'X' and r.first <= y <= r.last and r.length >= exclude:
                        if r.score < bscore:
                            best, bscore = i, r.score
                if best is not None:
                    found = best
                    break
        if found is None:
            break
        status[found] = 'N'
        ndep += 1
    anntab(log, 'SELECTION Sample Depth', first, last, [float(x) for x in depth])
    log += layout("/, I4, ' iterations', /, /, I6, ' series selected for length', /, "
                  "I6, ' series selected for sample depth', /, I6, ' total series selected', /, /, "
                  "'Selection status of each series  Key:  L  Selected for length', /, "
                  "39X, 'N  Selected for sample depth', /, 39X, 'X  Omitted', /, "
                  "' Seq  Ident    Start / End Years  Status'", iters, nlen, ndep, nlen + ndep)
    if nlen + ndep == 0:
        why = 'No series was selected'
        if max(rows[i].length for i in range(1, ns + 1)) < exclude:
            why += ': every series is shorter than the exclude length of %d years' % exclude
        log.append('>> Run ended: %s; no new file was written' % why)
        return log_name, log, None
    if all(status[i] != 'X' for i in range(1, ns + 1)):
        log += layout("/, 'New file would include all series; no new file was created'")
        return log_name, log, None

    # copy pass
    new = []
    dfile.rewind()
    for i in range(1, ns + 1):
        ident, vals, fy = serpas(dfile, code)
        n = len(vals)
        r = rows[i]
        if ident != r.ident or fy != r.first or n != r.length:
            log += layout("/, I4, ' >> Discrepancy: ', A, 2X, A, 4I5, /, "
                          "'Data file is not the same as the file used in MERIDAX; no ', "
                          "'new file was created'", i, ident, r.ident, fy, r.first, n, r.length)
            return log_name, log, None
        if status[i] != 'X':
            new += wrtcmp(r.ident, vals, fy)
            word = 'INCLUDED'
        else:
            word = ' omitted'
        log += layout("I4, 2X, A, 3I6, 2(4X, A)", i, r.ident, fy, fy + n - 1, n, status[i], word)
    new_bytes = ''.join(x + '\r\n' for x in new).encode('latin-1')

    # after the selection
    spanrp(log, first, last, target, depth)
    minrings = sum(min(depth[p], target) for p in range(0, span))
    nf = LineFile(new_bytes)
    rows2, first, last, span, nsel, selrings = spnscn(nf, datr)
    for i in range(1, nsel + 1):
        rows[i] = rows2[i]
    pser = f32(f32(nsel * 100) / f32(ns))
    prng = f32(f32(selrings * 100) / f32(rings))
    pmin = f32(f32(minrings * 100) / f32(rings))
    log += layout("/, 'New file of selected series: ', A, /, "
                  "'Time span', I6, ' to', 2I6, ' years,', I4, ' series,', I7, ' rings', /, "
                  "'Percent of series retained', F7.2, /, "
                  "'Percent of rings  retained', F7.2, /, "
                  "'Theoretical minimum pct', F10.2, I8, ' rings'",
                  nn20, first, last, span, nsel, selrings, pser, prng, pmin, minrings)
    work = [0] + [rows[i].length for i in range(1, nsel + 1)]
    sort_pair(nsel, work, None, 'D')
    log += layout("/, 'Length of selected series in years, ordered long to short:', /, (10I7)",
                  *work[1:nsel + 1])
    d2 = [0] * max(last - first + 1, 0)
    for i in range(1, nsel + 1):
        r = rows[i]
        for y in range(r.first, r.last + 1):
            d2[y - first] += 1
    spanrp(log, first, last, target, d2)
    return log_name, log, new_bytes


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--data', required=True)
    ap.add_argument('--format', required=True, choices=['C', 'M', 'I'])
    ap.add_argument('--new', required=True)
    ap.add_argument('--report')
    ap.add_argument('--target', type=int, default=None)
    ap.add_argument('--weights', type=float, nargs=3, default=[1.0, 1.5, 0.5])
    ap.add_argument('--include', type=int, default=0)
    ap.add_argument('--exclude', type=int, default=0)
    ap.add_argument('--statistics', choices=['computed'])
    ap.add_argument('--target-eps', type=float)
    ap.add_argument('--out', required=True)
    a = ap.parse_args()
    log_name, log, new = run(a.data, a.format, a.new, a.report, a.target,
                             tuple(a.weights), a.include, a.exclude, a.statistics == 'computed', a.target_eps)
    os.makedirs(a.out, exist_ok=True)
    with open(os.path.join(a.out, log_name.rstrip()), 'wb') as fh:
        fh.write(''.join(x + '\r\n' for x in log).encode('latin-1'))
    if new is not None:
        with open(os.path.join(a.out, a.new), 'wb') as fh:
            fh.write(new)


if __name__ == '__main__':
    main()
