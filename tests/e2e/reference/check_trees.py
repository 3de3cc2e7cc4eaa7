#!/usr/bin/env python3
"""Runs the program with the tree options on real files of tests/data and
compares with tree_model:

- depth.csv: rbar_bt, rbar_wt, rbar_eff, the EPS of both, trees of both
  and SSS year by year (within 1e-6: the program writes six decimals);
- series.csv: each series' tree and core;
- the run record: each window's trees, rbar_bt, rbar_wt, c_eff and
  rbar_eff (within 1e-9: the record writes them in full), the reliable
  period (years exact) and the lowest SSS (1e-9);
- the chronology: FILE.csv (mean and biweight within 1e-6, cores, trees),
  and FILE read back by the model's index reader to the same values (in
  thousandths) with the cores of each year in its count fields;
- --target-sss: the target's selection keeps the SSS in every year the
  collection reaches the target, and the target one lower does not;
- --master scaled: each series' correlation in series.csv.

    check_trees.py path/to/velmar

Names every disagreement; exits 1 when any.
"""

import csv
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import differential as d  # noqa: E402
import tree_model as t  # noqa: E402
import velmar_model as m  # noqa: E402

TOLERANCE = 1e-6
# File, layout code, ids rule as given and as the model takes it, depth unit.
RUNS = [
    ('ca533.rwl', 'M', '3,2,1', (3, 2, 1), 'series'),
    ('ca533.rwl', 'M', '3,2,1', (3, 2, 1), 'trees'),
    ('wa082.rwl', 'M', '3,2,1', (3, 2, 1), 'series'),
    ('nm046.rwl', 'M', '3,2,1', (3, 2, 1), 'trees'),
    ('gprwl.cmp', 'C', 'auto', 'auto', 'trees'),
    ('co021.rwl', 'M', 'auto', 'auto', 'series'),
    ('ca533.cmp', 'C', None, None, 'series'),
]
SSS_WANTED = 0.95
problems = []


def near(got, want, tol=TOLERANCE):
    if want is None or got == '' or got is None:
        return want is None and (got is None or got == '')
    return abs(float(got) - want) <= tol


def read_csv(path):
    with open(path, newline='', encoding='latin-1') as f:
        return list(csv.DictReader(f))


def run(velmar, work, name, options):
    run_dir = tempfile.mkdtemp(dir=work)
    with open(os.path.join(d.DATA, name), 'rb') as src, open(os.path.join(run_dir, name), 'wb') as dst:
        dst.write(src.read())
    done = subprocess.run([velmar, 'select', name, '-o', 'sel.cmp', '--quiet'] + options, cwd=run_dir,
                          env=dict(os.environ, HOME=run_dir), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=300)
    return run_dir, done


def label_of(name, ids, unit):
    return '%s --ids %s --depth-unit %s' % (name, ids, unit)


def chosen_of(run_dir):
    return [r['included'] == 'TRUE' for r in read_csv(os.path.join(run_dir, 'sel.LOG.series.csv'))]


def compare_years(label, run_dir, want):
    years = read_csv(os.path.join(run_dir, 'sel.LOG.depth.csv'))
    if [int(r['year']) for r in years] != list(range(want['first'], want['last'] + 1)):
        problems.append('%s: depth.csv years differ from the model' % label)
        return
    wrong = []
    for k, r in enumerate(years):
        for column, key in (('rbar_bt', 'bt'), ('rbar_wt', 'wt'), ('rbar_eff', 'eff'), ('eps_collection', 'eps_c'),
                            ('eps_selection', 'eps_s'), ('sss', 'sss')):
            if not near(r[column], want[key][k]):
                wrong.append((r['year'], column, r[column], want[key][k]))
        for column, key in (('trees_collection', 'trees_c'), ('trees_selection', 'trees_s')):
            if int(r[column]) != want[key][k]:
                wrong.append((r['year'], column, r[column], want[key][k]))
    for year, column, got, w in wrong[:10]:
        problems.append('%s: year %s %s %r, the model %r' % (label, year, column, got, w))
    if len(wrong) > 10:
        problems.append('%s: %d more figures differ' % (label, len(wrong) - 10))
    return years


def compare_series(label, run_dir, want, rule):
    rows = read_csv(os.path.join(run_dir, 'sel.LOG.series.csv'))
    for k, r in enumerate(rows):
        tree, core = t.tree_core(want['ids'][k], rule) if rule is not None else (str(k + 1), '')
        if (r['tree'], r['core']) != (tree, core):
            problems.append('%s: series %s tree,core %s,%s, the model %s,%s' % (label, r['seq'], r['tree'],
                                                                                 r['core'], tree, core))


def compare_record(label, run_dir, want):
    with open(os.path.join(run_dir, 'sel.LOG.json')) as fh:
        record = json.load(fh)
    period = record['reliable_period']
    windows = record['tree_windows']
    if [(w['first'], w['last']) for w in windows] != [ab for ab, _ in want['windows']]:
        problems.append('%s: the record\'s windows differ from the model' % label)
    for w, (_, m) in zip(windows, want['windows']):
        for key, model_key in (('rbar_bt', 'bt'), ('rbar_wt', 'wt'), ('c_eff', 'c_eff'), ('rbar_eff', 'eff')):
            if not near(w[key], m[model_key], 1e-9):
                problems.append('%s: window %d-%d %s %r, the model %r' % (label, w['first'], w['last'], key, w[key],
                                                                         m[model_key]))
        if w['trees'] != m['trees']:
            problems.append('%s: window %d-%d counts %d trees, the model %d' % (label, w['first'], w['last'],
                                                                               w['trees'], m['trees']))
    c = 0.85
    want_c = t.reliable_from([want['eps_c']], c, want['first'])
    want_s = t.reliable_from([want['eps_s'], want['sss']], c, want['first'])
    lowest = min((v for v in want['sss'] if v is not None), default=None)
    if (period['from_collection'], period['from_selection']) != (want_c, want_s):
        problems.append('%s: reliable from %r and %r, the model %r and %r' % (
            label, period['from_collection'], period['from_selection'], want_c, want_s))
    if not near(period['sss_min'], lowest, 1e-9):
        problems.append('%s: lowest SSS %r, the model %r' % (label, period['sss_min'], lowest))


def compare_chronology(label, run_dir, want, chosen):
    model = t.chronology(want['coll'], want['tree'], chosen, want['first'], want['last'])
    rows = read_csv(os.path.join(run_dir, 'chr.crn.csv'))
    if [int(r['year']) for r in rows] != [y for y, *_ in model]:
        problems.append('%s: chronology years differ from the model' % label)
        return
    for r, (year, mean, bw, cores, trees) in zip(rows, model):
        if not near(r['mean'], mean) or not near(r['biweight'], bw) or int(r['cores']) != cores or \
                int(r['trees']) != trees:
            problems.append('%s: chronology year %d %r, the model %r' % (label, year, dict(r),
                                                                        (mean, bw, cores, trees)))
            return
    with open(os.path.join(run_dir, 'chr.crn'), 'rb') as fh:
        data = fh.read()
    f = m.LineFile(data)
    read = []
    while True:
        ident, vals, first = m.serpas(f, 'I')
        if not vals:
            break
        read.append((first, vals))
    covered = [x for x in model if x[1] is not None]
    if len(read) != 2:
        problems.append('%s: the chronology file reads as %d series, not 2' % (label, len(read)))
        return
    counts = {}
    for line in data.decode('latin-1').split('\r\n'):
        if len(line) < 80:
            continue
        decade = int(line[6:10])
        for k in range(10):
            index, count = int(line[10 + 7 * k:14 + 7 * k]), int(line[14 + 7 * k:17 + 7 * k])
            if index < 9990:
                counts.setdefault(decade + k, count)
    for (first, vals), column in zip(read, (1, 2)):
        if first != covered[0][0] or len(vals) != covered[-1][0] - covered[0][0] + 1:
            problems.append('%s: chronology read back from %d, %d years' % (label, first, len(vals)))
            continue
        for k, v in enumerate(vals):
            year = model[first - want['first'] + k]
            expected = m.nint(year[column] * 1000) / 1000 if year[column] is not None else 0
            if abs(v - expected) > 1e-6 or counts.get(first + k) != (year[3] if year[1] is not None else 0):
                problems.append('%s: chronology %d read back %r count %r, the model %r count %r' % (
                    label, first + k, v, counts.get(first + k), expected, year[3]))
                break


def check_target_sss(velmar, work, name, code, ids, rule, unit):
    label = label_of(name, ids, unit) + ' --target-sss %g' % SSS_WANTED
    options = (['--ids', ids] if ids else []) + ['--depth-unit', unit]
    run_dir, done = run(velmar, work, name, options + ['--target-sss', str(SSS_WANTED)])
    if done.returncode != 0:
        problems.append('%s: exit status %d: %s' % (label, done.returncode, done.stdout[-300:]))
        return
    with open(os.path.join(run_dir, 'sel.LOG.json')) as fh:
        target = json.load(fh)['target_sss']
    if not target['reached']:
        return

    def kept(run_dir, level):
        depth = [int(r['collection']) for r in read_csv(os.path.join(run_dir, 'sel.LOG.depth.csv'))]
        want = t.figures(os.path.join(d.DATA, name), code, rule, chosen_of(run_dir))
        return all(v is None or v >= SSS_WANTED for v, n in zip(want['sss'], depth) if n >= level)

    if not kept(run_dir, target['target']):
        problems.append('%s: target %d does not keep the SSS by the model' % (label, target['target']))
    if target['target'] > 1:
        lower_dir, done = run(velmar, work, name, options + ['--target', str(target['target'] - 1)])
        if done.returncode == 0 and kept(lower_dir, target['target'] - 1):
            problems.append('%s: target %d keeps the SSS by the model too' % (label, target['target'] - 1))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    velmar = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix='velmar-trees-') as work:
        for name, code, ids, rule, unit in RUNS:
            label = label_of(name, ids, unit)
            options = (['--ids', ids] if ids else []) + ['--depth-unit', unit, '--chronology', 'chr.crn',
                                                         '--target', '8']
            run_dir, done = run(velmar, work, name, options)
            if done.returncode != 0:
                problems.append('%s: exit status %d: %s' % (label, done.returncode, done.stdout[-300:]))
                continue
            chosen = chosen_of(run_dir)
            want = t.figures(os.path.join(d.DATA, name), code, rule, chosen)
            compare_years(label, run_dir, want)
            compare_series(label, run_dir, want, rule)
            compare_record(label, run_dir, want)
            compare_chronology(label, run_dir, want, chosen)
        for name, code, ids, rule, unit in RUNS[:3] + RUNS[4:5]:
            check_target_sss(velmar, work, name, code, ids, rule, unit)
        for name, code in (('ca533.rwl', 'M'), ('co021.cmp', 'C'), ('gprwl.cmp', 'C')):
            label = name + ' --master scaled'
            run_dir, done = run(velmar, work, name, ['--statistics', 'computed', '--master', 'scaled'])
            if done.returncode != 0:
                problems.append('%s: exit status %d: %s' % (label, done.returncode, done.stdout[-300:]))
                continue
            want = t.scaled_master_correlations(os.path.join(d.DATA, name), code)
            for r, w in zip(read_csv(os.path.join(run_dir, 'sel.LOG.series.csv')), want):
                if not near(r['corr'], w):
                    problems.append('%s: series %s corr %r, the model %r' % (label, r['seq'], r['corr'], w))
    for p in problems:
        print(p)
    print('%d runs compared, %d disagreements' % (len(RUNS), len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
