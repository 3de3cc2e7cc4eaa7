#!/usr/bin/env python3
"""The figures by trees, modelled apart from the C++ program on top of
eps_model: each series' tree and core, r-bar between and within trees,
the effective r-bar, EPS by trees, the SSS of a selection, the reliable
period and the chronology (mean and biweight mean) of a selection.

Rules, as the program's documentation states them:
- --ids S,T,C: the tree is the first S + T characters of the identifier
  (blanks at either end dropped), the core the next C; --ids auto: a
  trailing run of letters is the core, else the last digit of a trailing
  run of two digits or more, else there is no core; without --ids every
  series is its own tree;
- in each running window, from the pairs sharing at least 30 years:
  rbar_bt the mean r of pairs of different trees; the trees counted are
  those in such a pair; c_i = 0.5 + sqrt(0.25 + 2 p_i) for the p_i pairs
  within tree i (1 without any); c_eff = 1 / mean(1 / c_i); rbar_wt the
  mean r of the pairs within counted trees; r_eff = rbar_bt / (rbar_wt +
  (1 - rbar_wt) / c_eff), or rbar_bt without a pair within a tree;
- EPS = n r / (1 + (n - 1) r) with n the trees of the year and r its
  window's r_eff; SSS = n (1 + (N - 1) r) / (N (1 + (n - 1) r)), n the
  selection's trees, N the collection's;
- the reliable period starts at the first year from which every list
  holds a value of at least the threshold to the end;
- biweight: u = (x - median) / (9 MAD + 1e-6), weight (1 - u^2)^2 for
  |u| <= 1, else 0, one step from the median;
- --master scaled: a series' correlation with the mean of the other series,
  each divided by its own mean (a series whose mean is 0 left out).
"""

import math
import os
import statistics
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import eps_model as e  # noqa: E402
import velmar_model as m  # noqa: E402


def read_series(path, code):
    """[(identifier, first year, [values])] in file order."""
    with open(path, 'rb') as fh:
        f = m.LineFile(fh.read())
    out = []
    for _ in range(600):
        ident, vals, first = m.serpas(f, code)
        if not vals:
            break
        out.append((ident, first, vals))
    return out


def tree_core(ident, rule):
    s = ident.strip(' ')
    if rule is None:
        return None
    if rule == 'auto':
        end = len(s)
        while end > 0 and s[end - 1].isalpha():
            end -= 1
        if 0 < end < len(s):
            return s[:end], s[end:]
        digits = len(s)
        while digits > 0 and s[digits - 1].isdigit():
            digits -= 1
        if len(s) - digits >= 2:
            return s[:-1], s[-1:]
        return s, ''
    site, tree, core = rule
    return s[:site + tree].strip(' '), s[site + tree:site + tree + core].strip(' ')


def grouping(idents, rule):
    """Tree number of each series, numbered in order of first appearance."""
    if rule is None:
        return list(range(len(idents)))
    names = {}
    return [names.setdefault(tree_core(i, rule)[0], len(names)) for i in idents]


def pairs(coll, start, end):
    out = []
    for i, (fi, vi) in enumerate(coll):
        for j in range(i + 1, len(coll)):
            fj, vj = coll[j]
            a, b = max(fi, fj, start), min(fi + len(vi) - 1, fj + len(vj) - 1, end)
            if b - a + 1 < e.MIN_SHARED:
                continue
            r = e.corr(vi[a - fi:b - fi + 1], vj[a - fj:b - fj + 1])
            if r is not None:
                out.append((i, j, r))
    return out


def window_figures(prs, tree):
    between = [r for i, j, r in prs if tree[i] != tree[j]]
    if not between:
        return dict(bt=None, wt=None, eff=None, c_eff=None, trees=0)
    counted = {tree[i] for i, j, r in prs if tree[i] != tree[j]} | {tree[j] for i, j, r in prs if tree[i] != tree[j]}
    within = {}
    for i, j, r in prs:
        if tree[i] == tree[j]:
            within[tree[i]] = within.get(tree[i], 0) + 1
    cores = [0.5 + math.sqrt(0.25 + 2 * within[t]) if within.get(t) else 1.0 for t in counted]
    c_eff = len(cores) / sum(1 / c for c in cores)
    wt = [r for i, j, r in prs if tree[i] == tree[j] and tree[i] in counted]
    bt = sum(between) / len(between)
    if not wt:
        return dict(bt=bt, wt=None, eff=bt, c_eff=c_eff, trees=len(cores))
    rwt = sum(wt) / len(wt)
    return dict(bt=bt, wt=rwt, eff=bt / (rwt + (1 - rwt) / c_eff), c_eff=c_eff, trees=len(cores))


def trees_in_year(coll, tree, year, chosen=None):
    return len({tree[k] for k, (f, v) in enumerate(coll)
                if (chosen is None or chosen[k]) and f <= year <= f + len(v) - 1})


def sss(n, big_n, r):
    if r is None or big_n <= 0:
        return None
    den = big_n * (1 + (n - 1) * r)
    if den <= 0:
        return None
    return n * (1 + (big_n - 1) * r) / den


def reliable_from(lists, c, first):
    start = None
    for k in range(len(lists[0]) - 1, -1, -1):
        if any(lst[k] is None or lst[k] < c for lst in lists):
            break
        start = first + k
    return start


def biweight(xs):
    med = statistics.median(xs)
    mad = statistics.median([abs(x - med) for x in xs])
    num = den = 0.0
    for x in xs:
        u = (x - med) / (9 * mad + 1e-6)
        if abs(u) <= 1:
            w = (1 - u * u) ** 2
            num += w * x
            den += w
    return num / den if den else med


def figures(path, code, rule, chosen=None):
    """Year by year: rbar_bt, rbar_wt, rbar_eff, trees of collection and
    selection, EPS of both and SSS; chosen: True per selected series."""
    series = read_series(path, code)
    coll = [(f, v) for _, f, v in series]
    tree = grouping([i for i, _, _ in series], rule)
    first = min(f for f, _ in coll)
    last = max(f + len(v) - 1 for f, v in coll)
    ws = e.windows(first, last)
    per_window = [window_figures(pairs(coll, a, b), tree) for a, b in ws]
    out = dict(first=first, last=last, tree=tree, ids=[i for i, _, _ in series], coll=coll,
               windows=list(zip(ws, per_window)),
               bt=[], wt=[], eff=[], trees_c=[], trees_s=[], eps_c=[], eps_s=[], sss=[])
    for y in range(first, last + 1):
        w = per_window[e.window_for(ws, y)]
        big_n = trees_in_year(coll, tree, y)
        n = trees_in_year(coll, tree, y, chosen) if chosen is not None else big_n
        out['bt'].append(w['bt'])
        out['wt'].append(w['wt'])
        out['eff'].append(w['eff'])
        out['trees_c'].append(big_n)
        out['trees_s'].append(n)
        out['eps_c'].append(e.eps(big_n, w['eff']))
        out['eps_s'].append(e.eps(n, w['eff']))
        out['sss'].append(sss(n, big_n, w['eff']))
    return out


def chronology(coll, tree, chosen, first, last):
    """[(year, mean, biweight, cores, trees)]."""
    out = []
    for y in range(first, last + 1):
        xs = [v[y - f] for k, (f, v) in enumerate(coll) if chosen[k] and f <= y <= f + len(v) - 1]
        mean = sum(xs) / len(xs) if xs else None
        out.append((y, mean, biweight(xs) if xs else None, len(xs), trees_in_year(coll, tree, y, chosen)))
    return out


def scaled_master_correlations(path, code):
    coll = [(f, v) for _, f, v in read_series(path, code)]
    means = [sum(v) / len(v) for f, v in coll]
    out = []
    for i, (first, vals) in enumerate(coll):
        xs, ms = [], []
        for k, x in enumerate(vals):
            others = [e.value(s, first + k) / means[j] for j, s in enumerate(coll)
                      if j != i and means[j] != 0 and e.value(s, first + k) is not None]
            if others:
                xs.append(x)
                ms.append(sum(others) / len(others))
        out.append(e.corr(xs, ms) if len(xs) >= e.MIN_SHARED else None)
    return out
