#!/usr/bin/env python3
"""Checks that a picture's legend swatches, and the bars of a series picture,
stay apart when printed in grey.

Usage: check_greyscale.py SVG PNG ZOOM

PNG is SVG rendered at ZOOM times its size (rsvg-convert -z ZOOM). The PNG is
read here with zlib alone and turned to grey (Rec. 601 luma, on white).
Every swatch of the legend (elements of class "swatch") must differ from
every other by a clear step of grey, of width or of dash pattern; in a
series picture, bars of different status must differ in mean grey by a
larger step.
Prints each problem and exits 1 when there is one.
"""
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

SVG = "{http://www.w3.org/2000/svg}"
GREY_STEP = 40  # of 255
# A bar two units high shows no pattern, only its grey: the step is larger.
BAR_GREY_STEP = 60
WIDTH_STEP = 0.8  # user units
RUN_STEP = 1.5  # user units

problems = []


def read_png(path, last_row=None):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit(f"{path}: not a PNG")
    at, idat, head = 8, b"", None
    while at < len(data):
        n, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + n]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + n
    width, height, depth, colour, _, _, interlace = head
    channels = {2: 3, 6: 4, 0: 1, 4: 2}[colour]
    if depth != 8 or interlace != 0:
        raise SystemExit(f"{path}: only 8-bit, non-interlaced PNGs are read")
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height if last_row is None else min(height, last_row + 1)):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = previous[i]
            c = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        previous = line
        grey = []
        for x in range(width):
            px = line[x * channels:(x + 1) * channels]
            if channels >= 3:
                r, g, b = px[0], px[1], px[2]
                alpha = px[3] if channels == 4 else 255
            else:
                r = g = b = px[0]
                alpha = px[1] if channels == 2 else 255
            luma = 0.299 * r + 0.587 * g + 0.114 * b
            grey.append((luma * alpha + 255 * (255 - alpha)) / 255)
        rows.append(grey)
    return rows


def line_signature(img, zoom, x1, x2, y):
    """Grey, width and dash runs (in user units) of a horizontal line swatch."""
    xs = range(int(x1 * zoom) + 1, int(x2 * zoom) - 1)
    band = range(max(0, int((y - 5) * zoom)), int((y + 5) * zoom))
    darkness = {r: [255 - img[r][x] for x in xs] for r in band}
    centre = max(band, key=lambda r: sum(darkness[r]))
    peak = max(darkness[centre])
    on = [d > peak / 2 for d in darkness[centre]]
    runs, count = [], 1
    for a, b in zip(on, on[1:]):
        if a == b:
            count += 1
        else:
            runs.append(count / zoom)
            count = 1
    runs.append(count / zoom)
    grey = 255 - sum(d for d, o in zip(darkness[centre], on) if o) / max(1, sum(on))
    # Ink across the band over the line's own darkness: its width.
    inked = [k for k, o in enumerate(on) if o]
    width = sum(sum(darkness[r][k] for r in band) for k in inked) / max(1, len(inked)) / max(1, 255 - grey) / zoom
    return {"kind": "line", "grey": grey, "width": width, "runs": runs[1:-1] if len(runs) > 2 else runs}


def box_signature(img, zoom, x, y, w, h):
    cells = [img[r][c] for r in range(int((y + 1.5) * zoom), int((y + h - 1.5) * zoom))
             for c in range(int((x + 1.5) * zoom), int((x + w - 1.5) * zoom))]
    return {"kind": "box", "grey": sum(cells) / len(cells), "width": h, "runs": []}


def apart(a, b):
    if a["kind"] != b["kind"]:
        return True
    if abs(a["grey"] - b["grey"]) >= GREY_STEP or abs(a["width"] - b["width"]) >= WIDTH_STEP:
        return True
    ra, rb = a["runs"], b["runs"]
    return len(ra) != len(rb) or any(abs(p - q) >= RUN_STEP for p, q in zip(ra, rb))


def main():
    svg_path, png_path, zoom = sys.argv[1], sys.argv[2], float(sys.argv[3])
    root = ET.parse(svg_path).getroot()
    legend = next(e for e in root.iter() if e.get("id") == "legend")
    bars = next((e for e in root.iter() if e.get("id") == "bars"), None)
    # Only the rows down to the legend, unless there are bars to look at.
    lowest = max(float(t.get("y")) for t in legend.iter(SVG + "text")) + 10
    img = read_png(png_path, None if bars is not None else int(lowest * zoom))
    labels = [t.text for t in legend.iter(SVG + "text")]
    swatches = [e for e in legend if e.get("class") == "swatch"]
    if len(swatches) != len(labels):
        problems.append(f"{len(labels)} legend labels, {len(swatches)} swatches")
    signatures = []
    for e in swatches:
        if e.tag == SVG + "rect":
            sig = box_signature(img, zoom, *(float(e.get(k)) for k in ("x", "y", "width", "height")))
        else:
            ln = e.find(SVG + "line")
            sig = line_signature(img, zoom, float(ln.get("x1")), float(ln.get("x2")), float(ln.get("y1")))
        signatures.append(sig)
    for i in range(len(signatures)):
        for j in range(i + 1, len(signatures)):
            if not apart(signatures[i], signatures[j]):
                problems.append(f"in grey, '{labels[i]}' {signatures[i]} looks like '{labels[j]}' {signatures[j]}")
    if bars is not None:
        greys = {}
        for b in bars.iter(SVG + "rect"):
            y = (float(b.get("y")) + float(b.get("height")) / 2) * zoom
            x0, x1 = float(b.get("x")) * zoom, (float(b.get("x")) + float(b.get("width"))) * zoom
            row = img[int(y)][int(x0) + 1:int(x1) - 1]
            if row:
                greys.setdefault(b.get("class"), []).extend(row)
        means = {k: sum(v) / len(v) for k, v in greys.items()}
        names = sorted(means)
        for i in range(len(names)):
            for j in range(i + 1, len(names)):
                if abs(means[names[i]] - means[names[j]]) < BAR_GREY_STEP:
                    problems.append(f"in grey, {names[i]} bars ({means[names[i]]:.0f}) look like "
                                    f"{names[j]} bars ({means[names[j]]:.0f})")
    if "-v" in sys.argv:
        for label, sig in zip(labels, signatures):
            print(label, sig)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
