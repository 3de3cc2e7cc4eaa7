#!/usr/bin/env python3
"""Checks the companions of one run against its log.

Usage: check_companions.py FOLDER LOG

- LOG.depth.csv: the years of the log's time span, the collection depth of
  its ORIGINAL annual table, the selection depth of its SELECTION table and
  its target, year by year.
- LOG.series.csv: one line per series of the log's series count; status and
  inclusion (TRUE/FALSE) as the log's status lines give them (or, when every
  series would be taken and the log has none, the counts selected for length
  and for depth); the score as the log's SCORE ranking shows it; corr and
  sens as its CORRELATION and SENSITIVITY rankings, empty without them.
- LOG.svg: parses as XML, SVG 1.1 at 800 x 400, nothing external; the title
  names the data file and the target, the subtitle the weights, the target
  and the report (or "no report"), the legend the series counts; the year
  and depth ticks lie on one straight scale each and the year ticks name the
  first and last years; on those scales the step lines give depth.csv's
  depths, the target line the target (or the target is said to be above
  the scale, which fits the depths), and the shaded spans exactly the years
  whose selection is below the target; the two curves and the target differ
  in line style, not only in colour.
- LOG.series.svg: SVG 1.1, 800 wide, nothing external; one bar per series in
  series order from the top, each over its years on the year scale, its
  class and fill those of its status (three fills, one per status); the
  labels give the identifiers of the bars they stand at, at least every
  tenth; the legend counts each status.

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
    for title, key in (("Sequence number and CORRELATION, ranked", "corr"),
                       ("Sequence number and SENSITIVITY, ranked", "sens")):
        values = {}
        if title in lines:
            for line in lines[lines.index(title) + 1:]:
                if not line.strip():
                    break
                for k in range(0, len(line), 9):
                    chunk = line[k:k + 9]
                    values[int(chunk[0:4])] = float(chunk[4:9])
        facts[key] = values
    facts["weights"] = [next(l for l in lines if l.startswith(start)).split()[-1]
                        for start in ("  L  Length", "  C  Correlation", "  S  Mean sensitivity")]
    m = re.search(r"MERIDAX output file:         (.*?) *\r\n", log_text)
    facts["report"] = m.group(1) if m else None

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
        if (r["included"] == "TRUE") != (r["status"] != "X") or r["included"] not in ("TRUE", "FALSE"):
            problem(f"series.csv {seq}: status {r['status']} and included {r['included']}")
        for key in ("corr", "sens"):
            want = facts[key].get(seq)
            if want is None:
                if r[key] != "":
                    problem(f"series.csv {seq} {key} {r[key]!r} without a report")
            elif not re.fullmatch(r"-?\d+\.\d{3}", r[key]) or float(r[key]) != want:
                problem(f"series.csv {seq} {key} {r[key]!r}; the ranking {want}")
        if int(r["last"]) - int(r["first"]) + 1 != int(r["length"]):
            problem(f"series.csv {seq}: first, last and length disagree")
        line = facts["status"].get(seq)
        if line is None:
            continue
        for key in ("id", "first", "last", "length", "status"):
            got = r[key] if key in ("id", "status") else int(r[key])
            if got != line[key]:
                problem(f"series.csv {seq} {key} {got!r}; the status line {line[key]!r}")
        if (r["included"] == "TRUE") != line["included"]:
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


def svg_root(path, name):
    """The parsed picture, checked to be SVG 1.1, 800 wide, self-contained."""
    root = ET.fromstring(path.read_bytes())
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        problem(f"{name}: root {root.tag} version {root.get('version')}")
    height = root.get("height")
    if root.get("width") != "800" or root.get("viewBox") != f"0 0 800 {height}":
        problem(f"{name} is not 800 wide with a matching viewBox")
    for e in root.iter():
        if e.tag in (SVG + "script", SVG + "image", SVG + "foreignObject", SVG + "style", SVG + "use"):
            problem(f"{name}: element {e.tag}")
        for k, v in e.attrib.items():
            # Only references inside the document (a pattern) are allowed.
            outside = re.sub(r"url\(#[\w-]+\)", "", v)
            if "href" in k or "url(" in outside or k.startswith("on"):
                problem(f"{name}: attribute {k}={v}")
    return root


def by_id(root, name):
    return next((e for e in root.iter() if e.get("id") == name), None)


def texts(element):
    return ["".join(t.itertext()) for t in element.iter(SVG + "text")] if element is not None else []


def check_headings(root, name, facts, series_rows):
    """Subtitle with the weights, target and report; the first and last years named."""
    sub = texts(root)[:0] + ["".join(e.itertext()) for e in root.iter() if e.get("id") == "subtitle"]
    w = facts["weights"]
    want = (f"Weights: length {w[0]}, correlation {w[1]}, sensitivity {w[2]}; target {facts['target']}; "
            + (f"report {facts['report']}" if facts["report"] else "no report"))
    if sub != [want]:
        problem(f"{name} subtitle {sub}; want {want!r}")
    years = [v for v, _ in ticks(root, "year-ticks", "x1")]
    if facts["first"] not in years or facts["last"] not in years:
        problem(f"{name} year labels {years} lack the first or last year {facts['first']}, {facts['last']}")


def style(element):
    return (element.get("stroke-dasharray"), element.get("stroke-width"))


def check_svg(path, depth_rows, facts, series_rows):
    root = svg_root(path, "LOG.svg")
    if root.get("height") != "400":
        problem("the picture is not 800 x 400")
    title = root.find(SVG + "title").text
    if facts["data"] not in title or f"target {facts['target']}" not in title:
        problem(f"title {title!r} does not name {facts['data']} and the target {facts['target']}")
    check_headings(root, "LOG.svg", facts, series_rows)
    selected = sum(r["included"] == "TRUE" for r in series_rows)
    legend = texts(by_id(root, "legend"))
    for label in (f"Collection, {facts['series']} series", f"Selection, {selected} series"):
        if label not in legend:
            problem(f"legend {legend} lacks {label!r}")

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

    curves = [by_id(root, "collection"), by_id(root, "selection")]
    group = by_id(root, "target")
    top = max(v for v, _ in ticks(root, "depth-ticks", "y1"))
    deepest = max(max(int(r["collection"]), int(r["selection"])) for r in depth_rows)
    if group.get("class") == "off-scale":
        # Above the scale, which then fits the depths: none is flattened.
        if f"Target {facts['target']} is above the scale" not in texts(group) or top >= facts["target"]:
            problem(f"target {facts['target']} said off the scale, which reaches {top}")
        if top > 2 * deepest + 10:
            problem(f"the scale reaches {top} for depths up to {deepest}")
    else:
        if deepest > 0 and facts["target"] >= 2 * deepest:
            problem(f"a target of {facts['target']} on the scale flattens depths up to {deepest}")
        target = group.find(SVG + "line")
        if whole(float(target.get("y1")), depth_scale, "target") != facts["target"]:
            problem("the target line is not at the target")
        curves.append(group)
    styles = [style(e) for e in curves]
    if len(set(styles)) != len(styles):
        problem(f"curves told apart by colour only: {styles}")

    shaded = set()
    for rect in next(e for e in root.iter() if e.get("id") == "below-target").iter(SVG + "rect"):
        x, w = float(rect.get("x")), float(rect.get("width"))
        shaded.update(range(whole(x, year_scale, "shade"), whole(x + w, year_scale, "shade")))
    below = {int(r["year"]) for r in depth_rows if int(r["selection"]) < facts["target"]}
    if shaded != below:
        problem(f"shaded {len(shaded)} years, {len(below)} are below target")


def check_series_svg(path, series_rows, facts):
    root = svg_root(path, "LOG.series.svg")
    check_headings(root, "LOG.series.svg", facts, series_rows)
    year_scale = line_through(ticks(root, "year-ticks", "x1"), "series picture year")
    if not year_scale:
        return
    bars = list(by_id(root, "bars").iter(SVG + "rect"))
    if [b.get("id") for b in bars] != [f"bar-{r['seq']}" for r in series_rows]:
        problem("series picture: the bars are not one per series in series order")
        return
    fill_of = {}
    previous = None
    for bar, r in zip(bars, series_rows):
        x, w, y = float(bar.get("x")), float(bar.get("width")), float(bar.get("y"))
        first = whole(x, year_scale, f"bar {r['seq']} start")
        end = whole(x + w, year_scale, f"bar {r['seq']} end")
        if (first, end - 1) != (int(r["first"]), int(r["last"])):
            problem(f"bar {r['seq']} over {first}..{end - 1}; the series {r['first']}..{r['last']}")
        if previous is not None and y <= previous:
            problem(f"bar {r['seq']} is not below the bar before it")
        previous = y
        fill_of.setdefault(r["status"], set()).add((bar.get("class"), bar.get("fill")))
    looks = [next(iter(v)) for v in fill_of.values()]
    if any(len(v) != 1 for v in fill_of.values()) or len(set(f for _, f in looks)) != len(looks):
        problem(f"series picture: fills by status {fill_of}")
    centres = [float(b.get("y")) + float(b.get("height")) / 2 for b in bars]
    group = by_id(root, "labels")
    labels = list(group.iter(SVG + "text"))
    # A label's baseline sits 0.35 of its size below the middle of its letters.
    lift = 0.35 * float(group.get("font-size"))
    if len(labels) * 10 < len(series_rows):
        problem(f"series picture: {len(labels)} labels for {len(series_rows)} series")
    for label in labels:
        y = float(label.get("y")) - lift
        at = min(range(len(bars)), key=lambda k: abs(centres[k] - y))
        if label.text != series_rows[at]["id"]:
            problem(f"series picture: label {label.text!r} at the bar of {series_rows[at]['id']!r}")
    legend = texts(by_id(root, "legend"))
    counts = [sum(r["status"] == s for r in series_rows) for s in "LNX"]
    want = [f"Taken for length, {counts[0]}", f"Taken for sample depth, {counts[1]}", f"Omitted, {counts[2]}"]
    if legend != want:
        problem(f"series picture legend {legend}; want {want}")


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
    check_svg(folder / (log + ".svg"), depth_rows, facts, series_rows)
    check_series_svg(folder / (log + ".series.svg"), series_rows, facts)
    for p in problems[:40]:
        print(p)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
