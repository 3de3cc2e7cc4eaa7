#!/usr/bin/env python3
"""Checks the companions of one run against its log.

Usage: check_companions.py FOLDER LOG

- LOG.depth.csv: the years of the log's time span, the collection depth of
  its ORIGINAL annual table, the selection depth of its SELECTION table and
  its target, year by year.
- LOG.series.csv: one line per series of the log's series count; status and
  inclusion as the log's status lines give them (or, when every series would
  be taken and the log has none, the counts selected for length and for
  depth); the score as the log's SCORE ranking shows it.
- LOG.svg: parses as XML, SVG 1.1 at 800 x 400, nothing external; the title
  names the data file and the target; the year and depth ticks lie on one
  straight scale each, and on those scales the step lines give depth.csv's
  depths, the target line the target, and the shaded spans exactly the
  years whose selection is below the target.

Prints what disagrees and exits 1; exits 0 when everything agrees.
"""
import csv
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

SVG = "{http://www.w3.org/2000/svg}"
problems = []


def problem(text):
    problems.append(text)


def slot(y):
    """Column slot 1..10 of a year in the log's annual tables."""
    if y >= 0:
        return y % 10 + 1
    s = 11 - (-y % 10)
    return 1 if s == 11 else s


def annual_table(lines, title):
    """{year: value} of the annual table under the line ' ' + title."""
    at = lines.index(" " + title)
    values = {}
    for line in lines[at + 1:]:
        if line.strip() in ("Annual values",) or line.startswith(" Date "):
            continue
        if not line.strip():
            break
        first = int(line[0:5])
        start = first - (slot(first) - 1)
        for s in range(1, 11):
            field = line[5 * s + 2:5 * s + 7]
            if field.strip():
                values[start + s - 1] = int(field)
    return values


def log_facts(log_text):
    lines = log_text.split("\r\n")
    facts = {}
    span = next(l for l in lines if l.startswith("Time span"))
    m = re.match(r"Time span\s*(-?\d+) to\s*(-?\d+)\s+(\d+) years,\s*(\d+) series", span)
    facts["first"], facts["last"], facts["series"] = int(m.group(1)), int(m.group(2)), int(m.group(4))
    facts["target"] = int(next(l for l in lines if l.startswith("Target sample depth is")).split()[-1])
    facts["original"] = annual_table(lines, "ORIGINAL Sample Depth")
    facts["selection"] = annual_table(lines, "SELECTION Sample Depth")
    facts["by_length"] = int(next(l for l in lines if l.endswith("series selected for length")).split()[0])
    facts["by_depth"] = int(next(l for l in lines if l.endswith("series selected for sample depth")).split()[0])

    scores = {}
    at = lines.index("Sequence number and SCORE, ranked (low score is better)")
    for line in lines[at + 1:]:
        if not line.strip():
            break
        for k in range(0, len(line), 12):
            chunk = line[k:k + 12]
            scores[int(chunk[0:5])] = int(float(chunk[5:12]))
    facts["scores"] = scores

    status = {}
    at = lines.index(" Seq  Ident    Start / End Years  Status")
    for line in lines[at + 1:]:
        if len(line) != 49 or line[41:49] not in ("INCLUDED", " omitted"):
            break
        seq = int(line[0:4])
        status[seq] = {"id": line[6:14].rstrip(), "first": int(line[14:20]), "last": int(line[20:26]),
                       "length": int(line[26:32]), "status": line[36], "included": line[41:49] == "INCLUDED"}
    facts["status"] = status
    facts["all_taken"] = "New file would include all series; no new file was created" in lines
    m = re.search(r"Original file of series:     (.*?) *\r\n", log_text)
    facts["data"] = m.group(1)
    return facts


def check_depth(rows, facts):
    years = [int(r["year"]) for r in rows]
    if years != list(range(facts["first"], facts["last"] + 1)):
        problem(f"depth.csv years {years[:1]}..{years[-1:]} are not {facts['first']}..{facts['last']}")
    for r in rows:
        y = int(r["year"])
        for column, table in (("collection", "original"), ("selection", "selection")):
            if int(r[column]) != facts[table].get(y):
                problem(f"depth.csv {y} {column} {r[column]}; the log's {table} table {facts[table].get(y)}")
        if int(r["target"]) != facts["target"]:
            problem(f"depth.csv {y} target {r['target']}")


def check_series(rows, facts):
    if len(rows) != facts["series"]:
        problem(f"series.csv has {len(rows)} series; the log {facts['series']}")
    for r in rows:
        seq = int(r["seq"])
        if int(r["score"]) != facts["scores"].get(seq):
            problem(f"series.csv {seq} score {r['score']}; the ranking {facts['scores'].get(seq)}")
        if (r["included"] == "yes") != (r["status"] != "X") or r["included"] not in ("yes", "no"):
            problem(f"series.csv {seq}: status {r['status']} and included {r['included']}")
        if int(r["last"]) - int(r["first"]) + 1 != int(r["length"]):
            problem(f"series.csv {seq}: first, last and length disagree")
        line = facts["status"].get(seq)
        if line is None:
            continue
        for key in ("id", "first", "last", "length", "status"):
            got = r[key] if key in ("id", "status") else int(r[key])
            if got != line[key]:
                problem(f"series.csv {seq} {key} {got!r}; the status line {line[key]!r}")
        if (r["included"] == "yes") != line["included"]:
            problem(f"series.csv {seq} included {r['included']}; the status line says otherwise")
    if facts["status"]:
        if len(facts["status"]) != len(rows):
            problem(f"{len(facts['status'])} status lines for {len(rows)} series")
    elif facts["all_taken"]:
        # No status lines: the counts of the selection say what was taken.
        letters = [r["status"] for r in rows]
        if letters.count("L") != facts["by_length"] or letters.count("N") != facts["by_depth"]:
            problem(f"series.csv status letters {letters}; the log {facts['by_length']} L, {facts['by_depth']} N")
    else:
        problem("the log has no status lines and did not take every series")


def line_through(points, what):
    """Scale and offset of the straight line through (value, coordinate) pairs."""
    if len(points) < 2:
        problem(f"fewer than two {what} ticks")
        return None
    (v0, c0), (v1, c1) = points[0], points[-1]
    a = (c1 - c0) / (v1 - v0)
    for v, c in points:
        if abs(c0 + a * (v - v0) - c) > SLACK:
            problem(f"{what} tick {v} at {c} is off the scale")
    return lambda v: c0 + a * (v - v0), lambda c: v0 + (c - c0) / a


def ticks(root, group, attribute):
    g = next((e for e in root.iter() if e.get("id") == group), None)
    if g is None:
        problem(f"no {group} group")
        return []
    found = []
    for tick in g.iter(SVG + "g"):
        if tick.get("class") != "tick":
            continue
        lines = list(tick.iter(SVG + "line"))
        text = tick.find(SVG + "text")
        found.append((int(text.text), float(lines[-1].get(attribute))))
    return found


# Coordinates carry two decimals, and so do the ticks the scales come from:
# a point may lie this far from where its whole year or depth belongs (at
# 4096 years a year is 0.17 units wide).
SLACK = 0.011


def whole(coordinate, scale, what):
    """The whole year or depth at a coordinate, which must lie on one."""
    forward, inverse = scale
    value = round(inverse(coordinate))
    if abs(forward(value) - coordinate) > SLACK:
        problem(f"{what} at {coordinate} is no whole number ({inverse(coordinate)})")
    return value


def step_depths(root, name, year_scale, depth_scale):
    """{year: depth} as the step line draws it."""
    line = next((e for e in root.iter(SVG + "polyline") if e.get("id") == name), None)
    if line is None:
        problem(f"no {name} line")
        return {}
    pts = [tuple(float(v) for v in p.split(",")) for p in line.get("points").split()]
    depths = {}
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if abs(y0 - y1) < 1e-9:
            if x1 <= x0:
                problem(f"{name} line runs backwards at x {x0}")
            d = whole(y0, depth_scale, f"{name} depth")
            for y in range(whole(x0, year_scale, f"{name} year"), whole(x1, year_scale, f"{name} year")):
                if y in depths:
                    problem(f"{name} line draws {y} twice")
                depths[y] = d
        elif abs(x0 - x1) > 1e-9:
            problem(f"{name} line has a slanted segment at x {x0}")
    return depths


def check_svg(path, depth_rows, facts):
    text = path.read_text(encoding="utf-8")
    root = ET.fromstring(text.encode("utf-8"))
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        problem(f"root {root.tag} version {root.get('version')}")
    if (root.get("width"), root.get("height"), root.get("viewBox")) != ("800", "400", "0 0 800 400"):
        problem("the picture is not 800 x 400")
    for e in root.iter():
        if e.tag in (SVG + "script", SVG + "image", SVG + "foreignObject", SVG + "style", SVG + "use"):
            problem(f"element {e.tag}")
        for k, v in e.attrib.items():
            if "href" in k or "url(" in v or k.startswith("on"):
                problem(f"attribute {k}={v}")
    title = root.find(SVG + "title").text
    if facts["data"] not in title or f"target {facts['target']}" not in title:
        problem(f"title {title!r} does not name {facts['data']} and the target {facts['target']}")

    year_scale = line_through(ticks(root, "year-ticks", "x1"), "year")
    depth_scale = line_through(ticks(root, "depth-ticks", "y1"), "depth")
    if not year_scale or not depth_scale:
        return
    for name in ("collection", "selection"):
        want = {int(r["year"]): int(r[name]) for r in depth_rows}
        got = step_depths(root, name, year_scale, depth_scale)
        if got != want:
            wrong = sorted(y for y in set(want) | set(got) if want.get(y) != got.get(y))
            problem(f"{name} line differs from depth.csv in {len(wrong)} years, first {wrong[:3]}")

    target = next(e for e in root.iter() if e.get("id") == "target").find(SVG + "line")
    if whole(float(target.get("y1")), depth_scale, "target") != facts["target"]:
        problem("the target line is not at the target")

    shaded = set()
    for rect in next(e for e in root.iter() if e.get("id") == "below-target").iter(SVG + "rect"):
        x, w = float(rect.get("x")), float(rect.get("width"))
        shaded.update(range(whole(x, year_scale, "shade"), whole(x + w, year_scale, "shade")))
    below = {int(r["year"]) for r in depth_rows if int(r["selection"]) < facts["target"]}
    if shaded != below:
        problem(f"shaded {len(shaded)} years, {len(below)} are below target")


def main():
    folder, log = Path(sys.argv[1]), sys.argv[2]
    facts = log_facts((folder / log).read_bytes().decode("latin-1"))
    for name in (".depth.csv", ".series.csv"):
        raw = (folder / (log + name)).read_bytes()
        if b"\r" in raw or not raw.endswith(b"\n"):
            problem(f"{name} does not end its lines with LF alone")
    with open(folder / (log + ".depth.csv"), newline="", encoding="latin-1") as f:
        depth_rows = list(csv.DictReader(f))
    with open(folder / (log + ".series.csv"), newline="", encoding="latin-1") as f:
        series_rows = list(csv.DictReader(f))
    check_depth(depth_rows, facts)
    check_series(series_rows, facts)
    check_svg(folder / (log + ".svg"), depth_rows, facts)
    for p in problems[:40]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
