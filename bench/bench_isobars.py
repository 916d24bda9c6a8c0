#!/usr/bin/python3
"""July sea-level pressure isobars at spacing 4, steps 1 and 0.25 degrees:
our IsoBarMap::Build (bench_isobars) beside GDAL's contour generator on the
very same grid values, in one run.

    bench/bench_isobars.py [BUILD_DIR]

Writes the sample data into a temporary directory, lets bench_isobars export
the grids its maps sample, contours them with gdal.ContourGenerate into a
memory layer, and prints median times, segment counts and ValueAt calls.
"""
import array
import json
import math
import os
import statistics
import subprocess
import sys
import tempfile
import time

from osgeo import gdal, ogr

gdal.UseExceptions()
# The machine may be busy: both sides are timed in alternating rounds and
# the median over all rounds is reported, so a burst of load hits both.
ROUNDS = 5
REPEATS = 3


class GdalGrid:
    """One exported grid in a GDAL memory raster."""

    def __init__(self, name):
        with open(name + ".txt") as f:
            words = f.read().split()
        header = dict(zip(words[0::2], words[1::2]))
        rows, cols = int(header["rows"]), int(header["cols"])
        step, north, west = float(header["step"]), float(header["north"]), float(header["west"])
        values = array.array("d")
        with open(name + ".bin", "rb") as f:
            values.frombytes(f.read())
        if sys.byteorder != "little":
            values.byteswap()
        self.nodata = -1.0e30
        values = array.array("d", (self.nodata if math.isnan(v) else v for v in values))
        self.raster = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float64)
        # Pixel centres on the grid points.
        self.raster.SetGeoTransform((west - step / 2, step, 0, north + step / 2, 0, -step))
        self.band = self.raster.GetRasterBand(1)
        self.band.WriteRaster(0, 0, cols, rows, values.tobytes(), cols, rows, gdal.GDT_Float64)
        self.band.SetNoDataValue(self.nodata)
        self.spacing = float(header["spacing"])
        self.points = rows * cols
        self.segments = 0

    def time_contours(self):
        """Seconds for one ContourGenerate into a fresh memory layer."""
        source = ogr.GetDriverByName("Memory").CreateDataSource("contours")
        layer = source.CreateLayer("contour", geom_type=ogr.wkbLineString)
        layer.CreateField(ogr.FieldDefn("id", ogr.OFTInteger))
        layer.CreateField(ogr.FieldDefn("value", ogr.OFTReal))
        start = time.perf_counter()
        gdal.ContourGenerate(self.band, self.spacing, 0, [], 1, self.nodata, layer, 0, 1)
        elapsed = time.perf_counter() - start
        self.segments = sum(max(f.GetGeometryRef().GetPointCount() - 1, 0) for f in layer)
        return elapsed


def run_ours(build, data, export=None):
    args = [os.path.join(build, "bench", "bench_isobars"), "--data=" + data,
            "--benchmark_format=json", "--benchmark_repetitions=%d" % REPEATS]
    if export:
        args.append("--export=" + export)
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    runs = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") == "iteration":
            name, arg = b["run_name"].split("/")
            runs.setdefault((name, int(arg)), []).append(b)
    return runs


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        subprocess.run([os.path.join(build, "tools", "zonalis-sample-data"), data], check=True,
                       stdout=subprocess.DEVNULL)
        ours = run_ours(build, data, export=tmp)  # also writes the grids
        grids = {arg: GdalGrid(os.path.join(tmp, "grid_%d" % arg)) for arg in (100, 25)}
        theirs = {arg: [] for arg in grids}
        for arg, grid in grids.items():
            theirs[arg] += [grid.time_contours() * 1000 for _ in range(REPEATS)]
        for _ in range(ROUNDS - 1):
            for key, runs in run_ours(build, data).items():
                ours[key] += runs
            for arg, grid in grids.items():
                theirs[arg] += [grid.time_contours() * 1000 for _ in range(REPEATS)]

        print("medians of %d runs each, alternating" % (ROUNDS * REPEATS))
        print("%-6s %-28s %10s %10s %8s %10s %10s %12s %14s" %
              ("step", "ours", "ours ms", "GDAL ms", "ratio", "ours segs", "GDAL segs",
               "grid points", "ValueAt calls"))
        for arg, step in ((100, 1.0), (25, 0.25)):
            g_ms = statistics.median(theirs[arg])
            for name, what in (("BM_BuildJulyPressure", "Build (look-up per value)"),
                               ("BM_ContourSampledGrid", "same grid as GDAL"),
                               ("BM_SampleGridOnly", "look-ups only, no contours")):
                runs = ours[(name, arg)]
                o_ms = statistics.median(r["real_time"] for r in runs)
                b = runs[0]
                print("%-6g %-28s %10.2f %10.2f %8.2f %10d %10d %12d %14d" %
                      (step, what, o_ms, g_ms, o_ms / g_ms, b.get("segments", 0),
                       grids[arg].segments, grids[arg].points, b["value_at_calls"]))


if __name__ == "__main__":
    main()
