#!/usr/bin/env python3
"""Runs the program with --statistics computed --target-eps 0.85 on every
real file of tests/data (those the differential test runs) and compares
with the model:

- the log and the new file byte for byte (velmar_model.run with the
  computed figures: the rankings, the EPS lines, the target);
- each series' correlation and sensitivity in LOG.series.csv, and r-bar and
  the EPS of the collection and of the selection year by year in
  LOG.depth.csv, within 1e-6 of eps_model (the program writes six decimals).

    check_statistics.py path/to/velmar
    check_statistics.py --archive path/to/velmar

With --archive, the files of tests/data/itrdb as researchers submitted them:
where the model's plain reader reads the same series table as the program
(identifiers aside, first years and lengths), the figures are compared as
above; where it does not (the program reads these files by the archive
rules: missing rings written as end markers, lines out of order, series
without an end marker), the note says so and the figures are not compared.
The logs are not compared there (the program's log has the reading
warnings, which the model does not write).

Names every series and year that disagrees; exits 1 when any does.
"""

import csv
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import differential as d  # noqa: E402
import eps_model  # noqa: E402
import velmar_model  # noqa: E402

ARCHIVE = os.path.join(d.DATA, 'itrdb')
TOLERANCE = 1e-6
WANTED = 0.85
problems = []


def near(got, want):
    if want is None or got == '':
        return want is None and got == ''
    return abs(float(got) - want) <= TOLERANCE


def run_program(velmar, work, data_path, format_reply, report_path, options):
    run_dir = tempfile.mkdtemp(dir=work)
    for path in filter(None, (data_path, report_path)):
        with open(path, 'rb') as src, open(os.path.join(run_dir, os.path.basename(path)), 'wb') as dst:
            dst.write(src.read())
    report = os.path.basename(report_path) if report_path else None
    replies = d.replies(os.path.basename(data_path), format_reply, report, 'sel.cmp', d.DEFAULTS)
    done = subprocess.run([velmar] + options, input=replies.encode(), cwd=run_dir,
                          env=dict(os.environ, HOME=run_dir), stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          timeout=300)
    return run_dir, done


def read_csv(path):
    with open(path, newline='', encoding='latin-1') as f:
        return list(csv.DictReader(f))


def check_figures(label, run_dir, data_path, code, computed):
    want = eps_model.collection(data_path, code)
    if computed:
        rows = read_csv(os.path.join(run_dir, 'sel.LOG.series.csv'))
        if len(rows) != len(want['corr']):
            problems.append('%s: series.csv has %d series, the model %d' % (label, len(rows), len(want['corr'])))
        for r, c, s in zip(rows, want['corr'], want['sens']):
            for name, got, w in (('corr', r['corr'], c), ('sens', r['sens'], s)):
                if not near(got, w):
                    problems.append('%s: series %s %s %s %r, the model %r' % (label, r['seq'], r['id'], name, got, w))
    years = read_csv(os.path.join(run_dir, 'sel.LOG.depth.csv'))
    if [int(r['year']) for r in years] != list(range(want['first'], want['last'] + 1)):
        problems.append('%s: depth.csv years differ from the model' % label)
        return
    wrong = []
    for r, depth, rbar in zip(years, want['depth'], want['rbar_by_year']):
        if int(r['collection']) != depth:
            wrong.append((r['year'], 'collection', r['collection'], depth))
        for name, w in (('rbar', rbar), ('eps_collection', eps_model.eps(depth, rbar)),
                        ('eps_selection', eps_model.eps(int(r['selection']), rbar))):
            if not near(r[name], w):
                wrong.append((r['year'], name, r[name], w))
    for year, name, got, w in wrong[:10]:
        problems.append('%s: year %s %s %r, the model %r' % (label, year, name, got, w))
    if len(wrong) > 10:
        problems.append('%s: %d more years differ' % (label, len(wrong) - 10))


def check_run(velmar, work, label, data_path, code, format_reply, report_path, computed):
    options = (['--statistics', 'computed'] if computed else []) + ['--target-eps', str(WANTED)]
    run_dir, done = run_program(velmar, work, data_path, format_reply, report_path, options)
    if done.returncode != 0:
        problems.append('%s: exit status %d: %s' % (label, done.returncode, done.stdout[-300:]))
        return
    log_name, log, new = velmar_model.run(data_path, code, 'sel.cmp', report_path, None, d.DEFAULTS['weights'], 0, 0,
                                          computed=computed, target_eps=WANTED)
    want_log = ''.join(x + '\r\n' for x in log).encode('latin-1')
    with open(os.path.join(run_dir, log_name.rstrip()), 'rb') as fh:
        got_log = fh.read()
    if got_log != want_log:
        problems.append('%s: log differs from the model at byte %d' % (label, d.first_difference(got_log, want_log)))
    new_path = os.path.join(run_dir, 'sel.cmp')
    if new is not None and (not os.path.exists(new_path) or open(new_path, 'rb').read() != new):
        problems.append('%s: new file differs from the model' % label)
    # With a report, series.csv holds the report's figures, which ranked.
    check_figures(label, run_dir, data_path, code, computed and not report_path)


def check_archive(velmar, work, name):
    """True when the figures were compared."""
    path = os.path.join(ARCHIVE, name)
    run_dir, done = run_program(velmar, work, path, '', None, ['--statistics', 'computed', '--target-eps', str(WANTED)])
    series_csv = os.path.join(run_dir, 'sel.LOG.series.csv')
    if done.returncode != 0 or not os.path.exists(series_csv):
        problems.append('itrdb/%s: exit status %d: %s' % (name, done.returncode, done.stdout[-300:]))
        return False
    rows = read_csv(series_csv)
    model = eps_model.read_series(path, 'M')
    if len(model) != len(rows) or any(int(r['first']) != first or int(r['length']) != len(vals)
                                      for r, (first, vals) in zip(rows, model)):
        print('itrdb/%s: not compared: the program reads %d series by the archive rules, the model\'s plain '
              'reader %d series or other years' % (name, len(rows), len(model)))
        return False
    check_figures('itrdb/' + name, run_dir, path, 'M', True)
    return True


def main_archive(velmar):
    compared = skipped = 0
    with tempfile.TemporaryDirectory(prefix='velmar-statistics-') as work:
        for name in sorted(n for n in os.listdir(ARCHIVE) if n.endswith('.rwl')):
            if check_archive(velmar, work, name):
                compared += 1
            else:
                skipped += 1
    for p in problems:
        print(p)
    print('%d archive files compared, %d not comparable, %d disagreements' % (compared, skipped, len(problems)))
    sys.exit(1 if problems or compared == 0 else 0)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == '--archive':
        main_archive(os.path.abspath(sys.argv[2]))
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    velmar = os.path.abspath(sys.argv[1])
    runs = 0
    with tempfile.TemporaryDirectory(prefix='velmar-statistics-') as work:
        for name, (code, reply) in d.REAL.items():
            runs += 1
            check_run(velmar, work, name, os.path.join(d.DATA, name), code, reply, None, True)
        # A report's figures stand; r-bar, EPS and the target still come from the series.
        runs += 1
        check_run(velmar, work, 'ca533.rwl+report', os.path.join(d.DATA, 'ca533.rwl'), 'M', '',
                  os.path.join(d.DATA, 'ca533_report.txt'), True)
    for p in problems:
        print(p)
    print('%d runs compared, %d disagreements' % (runs, len(problems)))
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
