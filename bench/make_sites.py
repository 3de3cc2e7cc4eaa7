#!/usr/bin/env python3
"""Writes N collections of archive size in the measurement layout:
15 to 80 series over 300 to 800 years, as the public archive's
measurement files mostly are. site0000.rwl, site0001.rwl, ... into OUT;
file k is the same for every N.
  bench/make_sites.py OUT N
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_capacity as mc  # noqa: E402

out, n = sys.argv[1], int(sys.argv[2])
os.makedirs(out, exist_ok=True)
for k in range(n):
    rng = random.Random(k)
    series = mc.make_series(rng.randint(15, 80), rng.randint(300, 800), 1200, False, 1 << 30, rng)
    mc.write_measurement(os.path.join(out, "site%04d.rwl" % k), series)
