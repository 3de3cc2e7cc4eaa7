#!/usr/bin/env python3
"""Builds OUT/<run>/ for every whole run listed below:
replies.txt (one reply per line, as a user types them), run.txt (which
files the run takes and leaves) and the expected log file and new file,
written by the model in velmar_model.py. OUT is tests/e2e/expected
unless given; the data files come from tests/data.

    python3 tests/e2e/reference/make_expected.py [OUT]
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
E2E = os.path.dirname(HERE)
DATA = os.path.join(os.path.dirname(E2E), 'data')
sys.path.insert(0, HERE)

import velmar_model  # noqa: E402

# name: data file, its format, report, new file, target, include, exclude,
# and the replies in the order the program asks for them.
RUNS = {
    'ca533sel': dict(
        data='ca533.rwl', code='M', report=None, new='ca533sel.cmp',
        target=20, include=0, exclude=0,
        replies=['', 'ca533.rwl', '', '', 'ca533sel.cmp', '', '', '']),
    'ca533t10': dict(
        data='ca533.rwl', code='M', report=None, new='ca533t10.cmp',
        target=10, include=1000, exclude=200,
        replies=['', 'ca533.rwl', '', '', 'ca533t10.cmp', 'T', '10', '', '1000', '200']),
    'ca533x30': dict(
        data='ca533.rwl', code='M', report=None, new='ca533x30.cmp',
        target=20, include=900, exclude=300, weights=(2.5, 1.5, 0.5),
        replies=['', 'ca533.rwl', '', '', 'ca533x30.cmp', 'L', '2.5', '', '900', '300']),
    'co021sel': dict(
        data='co021.cmp', code='C', report=None, new='co021sel.cmp',
        target=20, include=0, exclude=0,
        replies=['', 'co021.cmp', '', '', 'co021sel.cmp', '', '', '']),
    'ca533rep': dict(
        data='ca533.rwl', code='M', report='ca533_report.txt', new='ca533rep.cmp',
        target=20, include=0, exclude=0,
        replies=['', 'ca533.rwl', '', 'ca533_report.txt', 'ca533rep.cmp', '', '', '']),
    'ca533r10': dict(
        data='ca533.rwl', code='M', report='ca533_report.txt', new='ca533r10.cmp',
        target=10, include=0, exclude=0,
        replies=['', 'ca533.rwl', '', 'ca533_report.txt', 'ca533r10.cmp', 'T', '10', '', '', '']),
    'ca533oth': dict(
        data='ca533.rwl', code='M', report='ca533_other.txt', new='ca533oth.cmp',
        target=20, include=0, exclude=0,
        replies=['', 'ca533.rwl', '', 'ca533_other.txt', 'ca533oth.cmp', '', '', '']),
    'mixed': dict(
        data='mixed.rwl', code='M', report=None, new='mixed.cmp',
        target=3, include=15, exclude=4,
        replies=['', 'mixed.rwl', '', '', 'mixed.cmp', 'T', '3', '', '15', '4']),
    'mixedall': dict(
        data='mixed.rwl', code='M', report=None, new='mixedall.cmp',
        target=3, include=15, exclude=0,
        replies=['', 'mixed.rwl', '', '', 'mixedall.cmp', 'T', '3', '', '15', '']),
    'three1': dict(
        data='three_sites.crn', code='I', report=None, new='three1.cmp',
        target=1, include=0, exclude=0,
        replies=['', 'three_sites.crn', '', '', 'three1.cmp', 'T', '1', '', '', '']),
    'gprwlsel': dict(
        data='gprwl.cmp', code='C', report=None, new='gprwlsel.cmp',
        target=20, include=0, exclude=0,
        replies=['', 'gprwl.cmp', '', '', 'gprwlsel.cmp', '', '', '']),
    'wa082t8': dict(
        data='wa082.rwl', code='M', report=None, new='wa082t8.cmp',
        target=8, include=250, exclude=100, weights=(1.0, 1.5, 0.5),
        replies=['', 'wa082.rwl', '', '', 'wa082t8.cmp', 'T', '8', '', '250', '100']),
}


def main():
    data_dir = DATA
    top = sys.argv[1] if len(sys.argv) > 1 else os.path.join(E2E, 'expected')
    for name, r in RUNS.items():
        out = os.path.join(top, name)
        os.makedirs(out, exist_ok=True)
        for f in os.listdir(out):
            os.remove(os.path.join(out, f))
        report = os.path.join(data_dir, r['report']) if r['report'] else None
        log_name, log, new = velmar_model.run(
            os.path.join(data_dir, r['data']), r['code'], r['new'], report,
            r['target'], r.get('weights', (1.0, 1.5, 0.5)), r['include'], r['exclude'])
        log_name = log_name.rstrip()
        with open(os.path.join(out, log_name), 'wb') as fh:
            fh.write(''.join(x + '\r\n' for x in log).encode('latin-1'))
        if new is not None:
            with open(os.path.join(out, r['new']), 'wb') as fh:
                fh.write(new)
        with open(os.path.join(out, 'replies.txt'), 'w', newline='\n') as fh:
            fh.write(''.join(x + '\n' for x in r['replies']))
        with open(os.path.join(out, 'run.txt'), 'w', newline='\n') as fh:
            fh.write('data=%s\n' % r['data'])
            fh.write('report=%s\n' % (r['report'] or ''))
            fh.write('log=%s\n' % log_name)
            fh.write('new=%s\n' % r['new'])
            fh.write('new_remains=%s\n' % ('yes' if new is not None else 'no'))
        print('%-10s %s %s' % (name, log_name, 'new file' if new is not None else 'no new file'))


if __name__ == '__main__':
    main()
