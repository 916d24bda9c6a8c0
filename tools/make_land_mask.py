#!/usr/bin/env python3
"""Derives the land mask that zonalis-sample-data embeds.

Run once by hand; the build only reads the committed result. Input is the
Natural Earth 1:50m land layer (public domain) as TopoJSON, which the npm
package "world-atlas" carries:

    tmp=$(mktemp -d) && (cd "$tmp" && npm install --no-save world-atlas@2.0.2)
    tools/make_land_mask.py "$tmp/node_modules/world-atlas/land-50m.json" \
        tools/sample_data/land_mask.bin

Output: the 6-byte magic "ZLMASK", rows and columns as little-endian uint16,
then a zlib stream of rows * cols bits, row-major, most significant bit first,
1 = land. Row 0 is the band just south of 90 N, column 0 the band just east
of longitude 0; each cell is sampled at its centre.
"""

import json
import struct
import sys
import zlib

CELLS_PER_DEGREE = 6
ROWS = 180 * CELLS_PER_DEGREE
COLS = 360 * CELLS_PER_DEGREE


def decode_arcs(topology):
    """Absolute (lon, lat) points of every arc (quantised, delta-encoded)."""
    sx, sy = topology["transform"]["scale"]
    tx, ty = topology["transform"]["translate"]
    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x * sx + tx, y * sy + ty))
        arcs.append(points)
    return arcs


def ring_points(ring, arcs):
    points = []
    for index in ring:
        arc = arcs[index] if index >= 0 else arcs[~index][::-1]
        # Consecutive arcs share their joining point.
        points.extend(arc if not points else arc[1:])
    return points


def rings_of(topology):
    arcs = decode_arcs(topology)
    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"]
        if geometry["type"] == "Polygon":
            polygons = [polygons]
        for polygon in polygons:
            for ring in polygon:
                yield ring_points(ring, arcs)


def unwrap(ring):
    """Makes longitudes continuous where a ring steps across 180 degrees.

    A ring that runs around a pole (Antarctica) does not close once unwrapped;
    it is kept as it is, its edges along the cut at 180 degrees close it on
    the plane.
    """
    out = [ring[0]]
    for x, y in ring[1:]:
        previous = out[-1][0]
        while x - previous > 180:
            x -= 360
        while previous - x > 180:
            x += 360
        out.append((x, y))
    if abs(out[-1][0] - out[0][0]) >= 1e-6:
        return ring
    # Unwrapping may carry a ring a whole turn west (Eurasia, starting in
    # Chukotka, lands around -377..-170); moved back, its holes (the Caspian)
    # fall where their own rings are and are cut out again.
    shift = 0
    while min(x for x, _ in out) + shift < -180 - 1e-6:
        shift += 360
    return [(x + shift, y) for x, y in out]


def rasterise(rings):
    crossings = [[] for _ in range(ROWS)]
    for ring in map(unwrap, rings):
        for (x1, y1), (x2, y2) in zip(ring, ring[1:] + ring[:1]):
            if y1 == y2:
                continue
            low, high = min(y1, y2), max(y1, y2)
            # Rows whose centre latitude lies in [low, high).
            first = max(0, int((90 - high) * CELLS_PER_DEGREE - 0.5) - 1)
            last = min(ROWS - 1, int((90 - low) * CELLS_PER_DEGREE - 0.5) + 1)
            for row in range(first, last + 1):
                lat = 90 - (row + 0.5) / CELLS_PER_DEGREE
                if low <= lat < high:
                    crossings[row].append(x1 + (lat - y1) * (x2 - x1) / (y2 - y1))
    bits = bytearray(ROWS * COLS // 8)
    for row in range(ROWS):
        xs = sorted(crossings[row])
        # Even-odd rule: a centre is inside when an odd number of crossings
        # lie west of it, i.e. it falls in (xs[2k], xs[2k + 1]].
        for west, east in zip(xs[0::2], xs[1::2]):
            # Column counted from 180 W whose centre is the first one > west.
            first = int((west + 180) * CELLS_PER_DEGREE + 0.5)
            while -180 + (first - 0.5) / CELLS_PER_DEGREE > west:
                first -= 1
            while -180 + (first + 0.5) / CELLS_PER_DEGREE <= west:
                first += 1
            col = first
            while -180 + (col + 0.5) / CELLS_PER_DEGREE <= east:
                index = row * COLS + (col + COLS // 2) % COLS
                bits[index >> 3] |= 0x80 >> (index & 7)
                col += 1
    return bytes(bits)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_land_mask.py LAND_TOPOJSON OUTPUT")
    with open(sys.argv[1], encoding="utf-8") as f:
        topology = json.load(f)
    bits = rasterise(list(rings_of(topology)))
    with open(sys.argv[2], "wb") as f:
        f.write(b"ZLMASK" + struct.pack("<HH", ROWS, COLS) + zlib.compress(bits, 9))
    land = sum(bin(b).count("1") for b in bits)
    print(f"{ROWS} x {COLS} cells, {100.0 * land / (ROWS * COLS):.1f} % land")


if __name__ == "__main__":
    main()
