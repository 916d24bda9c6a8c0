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
REPEATS = 7


def gdal_contour(name):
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
    nodata = -1.0e30
    values = array.array("d", (nodata if math.isnan(v) else v for v in values))

    raster = gdal.GetDriverByName("MEM").Create("", cols, rows, 1, gdal.GDT_Float64)
    # Pixel centres on the grid points.
    raster.SetGeoTransform((west - step / 2, step, 0, north + step / 2, 0, -step))
    band = raster.GetRasterBand(1)
    band.WriteRaster(0, 0, cols, rows, values.tobytes(), cols, rows, gdal.GDT_Float64)
    band.SetNoDataValue(nodata)

    times, segments = [], 0
    for _ in range(REPEATS):
        source = ogr.GetDriverByName("Memory").CreateDataSource("contours")
        layer = source.CreateLayer("contour", geom_type=ogr.wkbLineString)
        layer.CreateField(ogr.FieldDefn("id", ogr.OFTInteger))
        layer.CreateField(ogr.FieldDefn("value", ogr.OFTReal))
        start = time.perf_counter()
        gdal.ContourGenerate(band, float(header["spacing"]), 0, [], 1, nodata, layer, 0, 1)
        times.append(time.perf_counter() - start)
        segments = sum(max(f.GetGeometryRef().GetPointCount() - 1, 0) for f in layer)
    return statistics.median(times) * 1000, segments, rows * cols


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    with tempfile.TemporaryDirectory() as tmp:
        data = os.path.join(tmp, "data")
        subprocess.run([os.path.join(build, "tools", "zonalis-sample-data"), data], check=True,
                       stdout=subprocess.DEVNULL)
        out = subprocess.run(
            [os.path.join(build, "bench", "bench_isobars"), "--data=" + data, "--export=" + tmp,
             "--benchmark_format=json", "--benchmark_repetitions=%d" % REPEATS,
             "--benchmark_report_aggregates_only=true"],
            check=True, capture_output=True, text=True).stdout
        ours = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                name, arg = b["run_name"].split("/")
                ours[(name, int(arg))] = b

        print("%-6s %-28s %10s %10s %8s %10s %10s %12s %14s" %
              ("step", "ours", "ours ms", "GDAL ms", "ratio", "ours segs", "GDAL segs",
               "grid points", "ValueAt calls"))
        for arg, step in ((100, 1.0), (25, 0.25)):
            g_ms, g_segs, points = gdal_contour(os.path.join(tmp, "grid_%d" % arg))
            for name, what in (("BM_BuildJulyPressure", "Build (look-up per value)"),
                               ("BM_ContourSampledGrid", "same grid as GDAL"),
                               ("BM_SampleGridOnly", "look-ups only, no contours")):
                b = ours[(name, arg)]
                o_ms = b["real_time"]
                print("%-6g %-28s %10.2f %10.2f %8.2f %10d %10d %12d %14d" %
                      (step, what, o_ms, g_ms, o_ms / g_ms, b.get("segments", 0), g_segs,
                       points, b["value_at_calls"]))

if __name__ == "__main__":
    main()
