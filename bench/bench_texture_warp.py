#!/usr/bin/python3
"""The current texture's build (bench_render's texel pass: 1081 x 1080 texels,
look-up, colour scale and packing) beside gdal.Warp resampling a grid of the
same size (a third of a degree, 80 N to 80 S, land missing) bilinearly into
Web Mercator at 1081 x 1080, in alternating rounds of one run.

    bench/bench_texture_warp.py [BUILD_DIR]

The texture build needs a display for bench_render's toolkit: run it under
xvfb-run when there is none.
"""
import json
import math
import os
import statistics
import subprocess
import sys
import time

import numpy
from osgeo import gdal, osr

gdal.UseExceptions()
ROUNDS = 5
REPEATS = 3
MERCATOR_EDGE = 20037508.342789244


def current_speed_grid():
    """Speeds of bench_render's field (without its noise): 481 rows, 1080 columns."""
    rows, cols = 481, 1080
    lat = 80 - numpy.arange(rows)[:, None] / 3.0
    lon = numpy.arange(cols)[None, :] / 3.0
    land = numpy.sin(lon * math.pi / 60) * numpy.cos(lat * math.pi / 45) > 0.45
    u = 1.2 * numpy.cos(lat * math.pi / 30) * numpy.sin(lon * math.pi / 90)
    v = 0.6 * numpy.sin(lat * math.pi / 40) * numpy.cos(lon * math.pi / 70)
    speed = numpy.hypot(u, v).astype(numpy.float32)
    speed[land] = numpy.nan
    return speed


def source_dataset(speed):
    rows, cols = speed.shape
    ds = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float32)
    # Columns from 0 E eastwards; the cell centres lie on the grid points.
    ds.SetGeoTransform((-180 - 1 / 6.0, 1 / 3.0, 0, 80 + 1 / 6.0, 0, -1 / 3.0))
    srs = osr.SpatialReference()
    srs.ImportFromEPSG(4326)
    ds.SetProjection(srs.ExportToWkt())
    band = ds.GetRasterBand(1)
    band.SetNoDataValue(float("nan"))
    band.WriteArray(speed)
    return ds


def time_warp(ds):
    start = time.perf_counter()
    out = gdal.Warp("", ds, format="MEM", dstSRS="EPSG:3857", width=1081, height=1080,
                    outputBounds=(-MERCATOR_EDGE, -MERCATOR_EDGE, MERCATOR_EDGE, MERCATOR_EDGE),
                    resampleAlg="bilinear")
    out.GetRasterBand(1).ReadAsArray()
    return (time.perf_counter() - start) * 1000


def ours(build):
    args = [os.path.join(build, "bench", "bench_render"),
            "--benchmark_filter=BM_CurrentTextureTexels/3$", "--benchmark_format=json",
            "--benchmark_repetitions=%d" % REPEATS]
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return [b["texels_ms"] for b in json.loads(out)["benchmarks"]
            if b.get("run_type") == "iteration"]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    ds = source_dataset(current_speed_grid())
    mine, theirs = [], []
    for _ in range(ROUNDS):
        mine += ours(build)
        theirs += [time_warp(ds) for _ in range(REPEATS)]
    o, g = statistics.median(mine), statistics.median(theirs)
    print("medians of %d runs each, alternating" % (ROUNDS * REPEATS))
    print("%-34s %10s %10s" % ("", "median ms", "range ms"))
    print("%-34s %10.2f %5.2f-%.2f" % ("texture texels (ours)", o, min(mine), max(mine)))
    print("%-34s %10.2f %5.2f-%.2f" % ("gdal.Warp bilinear, Web Mercator", g, min(theirs),
                                       max(theirs)))
    print("ours / gdal.Warp: %.2f" % (o / g))


if __name__ == "__main__":
    main()
