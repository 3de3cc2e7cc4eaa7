#!/usr/bin/env python3
"""Checks that the scripts still make the committed bytes: make_expected.py
the expected runs in tests/e2e/expected, make_report.py and make_mixed.py
the fixtures they wrote into tests/data. Prints what differs; exits 1 when
anything does."""

import filecmp
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.dirname(HERE)
DATA = os.path.join(os.path.dirname(E2E), 'data')
EXPECTED = os.path.join(E2E, 'expected')


def script(name, *args):
    subprocess.run([sys.executable, os.path.join(HERE, name), *args], check=True, stdout=subprocess.DEVNULL)


def differences(made, committed):
    """Files that differ, or stand on one side only, between two folders."""
    out = []
    cmp = filecmp.dircmp(made, committed)
    out += ['only made: ' + os.path.join(made, x) for x in cmp.left_only]
    out += ['only committed: ' + os.path.join(committed, x) for x in cmp.right_only]
    for name in cmp.common_files:
        if not filecmp.cmp(os.path.join(made, name), os.path.join(committed, name), shallow=False):
            out.append('differs: ' + os.path.join(committed, name))
    for sub in cmp.common_dirs:
        out += differences(os.path.join(made, sub), os.path.join(committed, sub))
    return out


def main():
    problems = []
    with tempfile.TemporaryDirectory(prefix='velmar-regenerated-') as work:
        runs = os.path.join(work, 'expected')
        script('make_expected.py', runs)
        made = sorted(os.listdir(runs))
        committed = sorted(d for d in os.listdir(EXPECTED) if os.path.isdir(os.path.join(EXPECTED, d)))
        if not made:
            problems.append('make_expected.py made no runs')
        problems += ['run only made: ' + d for d in made if d not in committed]
        problems += ['run only committed: ' + d for d in committed if d not in made]
        for d in made:
            if d in committed:
                problems += differences(os.path.join(runs, d), os.path.join(EXPECTED, d))

        fixtures = os.path.join(work, 'data')
        os.makedirs(fixtures)
        script('make_report.py', os.path.join(DATA, 'ca533.values.csv'), os.path.join(fixtures, 'ca533_report.txt'),
               os.path.join(fixtures, 'ca533_other.txt'))
        script('make_mixed.py', os.path.join(fixtures, 'mixed.rwl'))
        for name in sorted(os.listdir(fixtures)):
            if not filecmp.cmp(os.path.join(fixtures, name), os.path.join(DATA, name), shallow=False):
                problems.append('differs: ' + os.path.join(DATA, name))
        print('%d expected runs and %d fixtures regenerated' % (len(made), len(os.listdir(fixtures))))
    for p in problems:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == '__main__':
    main()
