#!/usr/bin/env python3
"""Runs the program and the model with the same replies and compares the
log and the new file byte for byte: every real file of tests/data (the
archive files in tests/data/itrdb aside) under a few sets of parameters,
and generated collections in the three layouts (bench/make_capacity.py at
small sizes, a few seeds), with and without their crossdating report.

    differential.py path/to/velmar

Prints one line per run that differs and a closing count; exits 1 when any
run differs.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
DATA = os.path.join(ROOT, 'tests', 'data')
sys.path.insert(0, HERE)

import velmar_model  # noqa: E402

# Real files: layout code, and the reply to the layout question (empty when
# the program's guess is right; the code when the first lines give no
# marker and the program shows its layout menu).
REAL = {
    'ca533.rwl': ('M', ''), 'ca533_thou.rwl': ('M', ''), 'ca533.cmp': ('C', ''), 'ca533.crn': ('I', ''),
    'co021.rwl': ('M', ''), 'co021_thou.rwl': ('M', ''), 'co021.cmp': ('C', ''),
    'gprwl.cmp': ('C', ''), 'nm046.rwl': ('M', ''), 'wa082.rwl': ('M', ''),
    'cana157.crn': ('I', 'I'), 'three_sites.crn': ('I', ''), 'mixed.rwl': ('M', ''),
}
# The reports that belong to the ca533 series, whatever their layout.
REPORTS = {'ca533.rwl': ['ca533_report.txt', 'ca533_other.txt'],
           'ca533_thou.rwl': ['ca533_report.txt'], 'ca533.cmp': ['ca533_report.txt']}

# Parameter sets: target, weights, include, exclude.
DEFAULTS = dict(target=20, weights=(1.0, 1.5, 0.5), include=0, exclude=0)
PARAMETERS = [
    DEFAULTS,
    dict(target=10, weights=(1.0, 1.5, 0.5), include=500, exclude=150),
    dict(target=4, weights=(2.5, 0.0, 3.0), include=0, exclude=100),
    dict(target=1, weights=(1.0, 1.5, 0.5), include=0, exclude=0),
]

# Generated collections: series, years, seeds.
COLLECTIONS = [(30, 400), (80, 1200)]
SEEDS = [1, 2, 3]
# The index layout's markers stand only at series ends, beyond the lines the
# layout guess looks at: the menu is answered with I.
LAYOUTS = [('rwl', 'M', ''), ('crn', 'I', 'I'), ('cmp', 'C', '')]


def fmt_number(x):
    # A zero reply keeps the weight as it is; -9 asks for zero.
    return '-9' if x == 0 else ('%.4f' % x).rstrip('0').rstrip('.')


def replies(data, format_reply, report, new, p):
    """The replies in the order the program asks for them."""
    r = ['', data, format_reply, report or '', new]
    if p['target'] != DEFAULTS['target']:
        r += ['T', str(p['target'])]
    for letter, value, default in zip('LCS', p['weights'], DEFAULTS['weights']):
        if value != default:
            r += [letter, fmt_number(value)]
    r.append('')
    r.append(str(p['include']) if p['include'] else '')
    r.append(str(p['exclude']) if p['exclude'] else '')
    return ''.join(x + '\n' for x in r)


def compare(velmar, work, data_path, code, format_reply, report_path, p):
    """Runs both; returns (what differs or None, whether a new file was made)."""
    why, want_new = run_both(velmar, work, data_path, code, format_reply, report_path, p)
    return why, want_new is not None


def run_both(velmar, work, data_path, code, format_reply, report_path, p):
    new = 'sel.cmp'
    run_dir = tempfile.mkdtemp(dir=work)
    data = os.path.basename(data_path)
    with open(data_path, 'rb') as src, open(os.path.join(run_dir, data), 'wb') as dst:
        dst.write(src.read())
    report = None
    if report_path:
        report = os.path.basename(report_path)
        with open(report_path, 'rb') as src, open(os.path.join(run_dir, report), 'wb') as dst:
            dst.write(src.read())
    done = subprocess.run([velmar], input=replies(data, format_reply, report, new, p).encode(), cwd=run_dir,
                          env=dict(os.environ, HOME=run_dir), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=120)
    log_name, log, want_new = velmar_model.run(data_path, code, new, report_path, p['target'], p['weights'],
                                               p['include'], p['exclude'])
    # A run that ends before its result (nothing selected) is a failure.
    want_status = 1 if log and log[-1].startswith('>> Run ended: ') else 0
    if done.returncode != want_status:
        return 'program exit status %d: %s' % (done.returncode, done.stdout[-300:]), None
    want_log = ''.join(x + '\r\n' for x in log).encode('latin-1')
    log_path = os.path.join(run_dir, log_name.rstrip())
    if not os.path.exists(log_path):
        return 'no log %s' % log_name.rstrip(), want_new
    with open(log_path, 'rb') as fh:
        got_log = fh.read()
    if got_log != want_log:
        return 'log differs from the model at byte %d' % first_difference(got_log, want_log), want_new
    new_path = os.path.join(run_dir, new)
    if want_new is None:
        return ('a new file the model does not make' if os.path.exists(new_path) else None), None
    if not os.path.exists(new_path):
        return 'no new file', want_new
    with open(new_path, 'rb') as fh:
        got_new = fh.read()
    if got_new != want_new:
        return 'new file differs from the model at byte %d' % first_difference(got_new, want_new), want_new
    return None, want_new


def first_difference(a, b):
    return next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))


def cases(work):
    """(label, data path, code, format reply, report path or None, parameters)."""
    for name, (code, reply) in REAL.items():
        for k, p in enumerate(PARAMETERS):
            yield '%s/p%d' % (name, k), os.path.join(DATA, name), code, reply, None, p
        for report in REPORTS.get(name, []):
            for k, p in enumerate(PARAMETERS[:2]):
                yield '%s+%s/p%d' % (name, report, k), os.path.join(DATA, name), code, reply, \
                    os.path.join(DATA, report), p
    generator = os.path.join(ROOT, 'bench', 'make_capacity.py')
    for series, years in COLLECTIONS:
        for seed in SEEDS:
            base = 's%dy%ds%d' % (series, years, seed)
            folder = os.path.join(work, base)
            subprocess.run([sys.executable, generator, '--series', str(series), '--years', str(years), '--first',
                            '-300', '--seed', str(seed), '--name', base, folder], check=True,
                           stdout=subprocess.DEVNULL)
            for ext, code, reply in LAYOUTS:
                data = os.path.join(folder, base + '.' + ext)
                for k, p in enumerate(PARAMETERS[:2]):
                    yield '%s.%s/p%d' % (base, ext, k), data, code, reply, None, p
                yield '%s.%s+rpt/p0' % (base, ext), data, code, reply, os.path.join(folder, base + '.rpt'), DEFAULTS


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    velmar = os.path.abspath(sys.argv[1])
    runs = failed = with_new = 0
    with tempfile.TemporaryDirectory(prefix='velmar-differential-') as work:
        for label, data, code, reply, report, p in cases(work):
            runs += 1
            why, made_new = compare(velmar, work, data, code, reply, report, p)
            with_new += made_new
            if why:
                failed += 1
                print('DIFFERS %s: %s' % (label, why))
    print('%d runs compared (%d with a new file), %d differ' % (runs, with_new, failed))
    sys.exit(1 if failed or runs == 0 else 0)


if __name__ == '__main__':
    main()
