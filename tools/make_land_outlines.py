#!/usr/bin/env python3
"""Derives the land outlines the chart host draws.

Run once by hand; the build only reads the committed result. Input is the
Natural Earth land layer (public domain) at 1:110m and 1:50m as TopoJSON,
which the npm package "world-atlas" carries:

    tmp=$(mktemp -d) && (cd "$tmp" && npm install --no-save world-atlas@2.0.2)
    tools/make_land_outlines.py "$tmp/node_modules/world-atlas/land-110m.json" \
        "$tmp/node_modules/world-atlas/land-50m.json" host/data/land_outlines.bin

The rings are read exactly as make_land_mask.py reads them (the sample
data's land mask comes from the same 1:50m layer), so the mask and the
drawn land agree.

Output: the 8-byte magic "ZLAND\\x00\\x01\\x00" (format 1), the length of the
uncompressed body as a little-endian uint32, then a zlib stream of the body.
The body holds a varint count of levels, coarsest first; each level is

    varint   scale denominator (110000000 for 1:110m)
    4 x f64  x scale, y scale, x offset, y offset (degrees = q * scale + offset)
    varint   ring count
    per ring:
      varint   point count n (at least 3; the ring closes from the last
               point back to the first)
      2n x zigzag varint: quantised x, y of the first point, then the
               differences to the previous point
      varint   count of stretches that are not coastline, then per stretch
               varint first segment (segment i runs from point i to i + 1),
               varint segment count

Varints are unsigned LEB128. Longitudes run on past 180 where a ring
crosses the antimeridian, so that every ring is one piece on the plane.
Borders that are not coast (where Natural Earth cut a polygon: the
antimeridian, the pole, the cut through Antarctica) are filled but not
stroked: they are the arcs two rings share, and edges along 180 degrees or
the pole.
"""

import json
import struct
import sys
import zlib

import make_land_mask

MAGIC = b"ZLAND\x00\x01\x00"


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def zigzag(value):
    return varint((value << 1) if value >= 0 else ((-value << 1) - 1))


def quantised_rings(topology):
    """Rings as quantised (x, y) integers with a coast flag per segment."""
    uses = {}
    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"]
        if geometry["type"] == "Polygon":
            polygons = [polygons]
        for polygon in polygons:
            for ring in polygon:
                for index in ring:
                    arc = index if index >= 0 else ~index
                    uses[arc] = uses.get(arc, 0) + 1

    arcs = []
    for arc in topology["arcs"]:
        x = y = 0
        points = []
        for dx, dy in arc:
            x += dx
            y += dy
            points.append((x, y))
        arcs.append(points)

    sx, sy = topology["transform"]["scale"]
    tx, ty = topology["transform"]["translate"]
    full_turn = round(360 / sx)
    antimeridian = (round((-180 - tx) / sx), round((180 - tx) / sx))
    pole = round((-90 + 0.01 - ty) / sy)

    for geometry in topology["objects"]["land"]["geometries"]:
        polygons = geometry["arcs"]
        if geometry["type"] == "Polygon":
            polygons = [polygons]
        for polygon in polygons:
            for ring in polygon:
                points, coast = [], []
                for index in ring:
                    arc = arcs[index] if index >= 0 else arcs[~index][::-1]
                    shared = uses[index if index >= 0 else ~index] > 1
                    # Consecutive arcs share their joining point.
                    part = arc if not points else arc[1:]
                    coast.extend([not shared] * (len(arc) - 1))
                    points.extend(part)
                if len(points) > 1 and points[0] == points[-1]:
                    points.pop()
                coast = coast[: len(points)]
                while len(coast) < len(points):
                    coast.append(True)
                if len(points) < 3:
                    continue
                points = unwrap(points, full_turn)
                for i, (a, b) in enumerate(zip(points, points[1:] + points[:1])):
                    on_cut = (a[0] % full_turn in antimeridian and b[0] % full_turn in antimeridian
                              and a[0] == b[0])
                    along_pole = a[1] <= pole and b[1] <= pole
                    jump = abs(a[0] - b[0]) > full_turn // 2
                    if on_cut or along_pole or jump:
                        coast[i] = False
                yield points, coast


def unwrap(points, full_turn):
    """As make_land_mask.unwrap, on quantised longitudes."""
    out = [points[0]]
    for x, y in points[1:]:
        previous = out[-1][0]
        while x - previous > full_turn // 2:
            x -= full_turn
        while previous - x > full_turn // 2:
            x += full_turn
        out.append((x, y))
    if abs(out[-1][0] - out[0][0]) > full_turn // 2:
        return points
    # Back within a turn east of 180 W, as make_land_mask.unwrap does.
    shift = 0
    while min(x for x, _ in out) + shift < 0:
        shift += full_turn
    return [(x + shift, y) for x, y in out]


def stretches(coast):
    out, start = [], None
    for i, is_coast in enumerate(coast + [True]):
        if not is_coast and start is None:
            start = i
        elif is_coast and start is not None:
            out.append((start, i - start))
            start = None
    return out


def encode_level(topology, denominator):
    sx, sy = topology["transform"]["scale"]
    tx, ty = topology["transform"]["translate"]
    rings = list(quantised_rings(topology))
    body = bytearray(varint(denominator))
    body += struct.pack("<4d", sx, sy, tx, ty)
    body += varint(len(rings))
    points_total = 0
    for points, coast in rings:
        body += varint(len(points))
        px = py = 0
        for x, y in points:
            body += zigzag(x - px) + zigzag(y - py)
            px, py = x, y
        cuts = stretches(coast)
        body += varint(len(cuts))
        for first, count in cuts:
            body += varint(first) + varint(count)
        points_total += len(points)
    return bytes(body), len(rings), points_total


def check_against_mask(topology):
    """The rings read here are the ones the land mask was made from."""
    mine = sum(len(points) for points, _ in quantised_rings(topology))
    theirs = sum(len(ring) - (ring[0] == ring[-1]) for ring in make_land_mask.rings_of(topology))
    return mine == theirs


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: make_land_outlines.py LAND_110M_TOPOJSON LAND_50M_TOPOJSON OUTPUT")
    body = bytearray(varint(2))
    for path, denominator in ((sys.argv[1], 110_000_000), (sys.argv[2], 50_000_000)):
        with open(path, encoding="utf-8") as f:
            topology = json.load(f)
        level, rings, points = encode_level(topology, denominator)
        body += level
        same = "same rings as the land mask" if check_against_mask(topology) else "RINGS DIFFER"
        print(f"1:{denominator // 1_000_000}m: {rings} rings, {points} points ({same})")
    with open(sys.argv[3], "wb") as f:
        f.write(MAGIC + struct.pack("<I", len(body)) + zlib.compress(bytes(body), 9))
    print(f"{len(body)} bytes, {len(zlib.compress(bytes(body), 9))} compressed")


if __name__ == "__main__":
    main()
