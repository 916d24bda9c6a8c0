// Carrying one time step of a source grid onto a regular target grid whose
// cell centres are where the plug-in's lookup reads each stored value. A
// source finer than the target gives each target cell the cos-latitude
// weighted mean of the valid source cells inside it (and can be fed a band
// of rows at a time); otherwise each centre is interpolated bilinearly
// between the valid source neighbours, their weights renormalised.
#ifndef ZONALIS_TOOLS_CONVERT_GRID_RESAMPLE_H
#define ZONALIS_TOOLS_CONVERT_GRID_RESAMPLE_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "netcdf_grid.h"
#include "worker_pool.h"

namespace zonalis::convert {

// Row r lies at latitude firstLat - r * latStep, column c at longitude
// firstLon + c * lonStep; a cell reaches half a step either side.
struct TargetGrid {
  int rows = 0;
  int cols = 0;
  double firstLat = 0;
  double latStep = 1;
  double firstLon = 0;
  double lonStep = 1;
  double Latitude(int r) const { return firstLat - r * latStep; }
  double Longitude(int c) const { return firstLon + c * lonStep; }
};

class GridResampler {
 public:
  // The source axes as read (either direction, any longitude range).
  GridResampler(const NetcdfAxis& latitudes, const NetcdfAxis& longitudes,
                const TargetGrid& target);

  // True when the source is finer than the target in both directions: the
  // step may then be given a band of rows at a time.
  bool averaging() const { return m_averaging; }
  const TargetGrid& target() const { return m_target; }

  // Starts a new step.
  void Begin();
  // Source rows [firstRow, firstRow + rowCount), row-major in file order,
  // NaN where missing. Without averaging, the whole step in one call.
  void AddRows(const float* values, int firstRow, int rowCount);
  // The same where two more values (fillA, fillB; NaN for none) mean "no
  // data", so a reader need not turn them into NaN first. Averaging only.
  void AddRows(const float* values, int firstRow, int rowCount, float fillA, float fillB);
  // Fills rowCount source rows from firstRow at out; false when it cannot.
  using RowReader = std::function<bool(int firstRow, int rowCount, float* out)>;
  // AddRows of a whole step (averaging only), its target rows shared out
  // among `threads` threads, the calling one included, each of which reads
  // its own rows with `read` (which must be safe to call from several
  // threads at once) about partValues values at a time, parts that end
  // where target rows do and are summed while they are in cache. Each
  // target row is summed by one thread exactly as AddRows sums it, so the
  // result is the same. With `out`, the threads also finish the step: *out
  // then holds what Finish would give, and the step needs no Finish. False
  // when a read failed.
  bool AddStepReading(const RowReader& read, size_t partValues, float fillA, float fillB,
                      int threads, std::vector<float>* out = nullptr);
  // The first source row at or after firstRow + wanted, and at most end,
  // where a new target row begins: rows given to AddRows in parts that end
  // there are summed as in one call.
  int RowsEnd(int firstRow, int wanted, int end) const;
  // The target values of the step, rows x cols, NaN where no valid source
  // value reaches.
  void Finish(std::vector<float>* out);

 private:
  struct Bracket {
    int i0 = -1, i1 = -1;  // source indices; -1 when outside the source
    double t = 0;          // weight of i1
  };
  static Bracket Locate(const std::vector<double>& axis, bool wrap, double x);

  TargetGrid m_target;
  bool m_averaging = false;
  int m_sourceRows = 0, m_sourceCols = 0;
  // Averaging: the target row and column of every source row and column
  // (-1 outside, or a longitude repeated 360 degrees on), and row weights.
  std::vector<int> m_rowTarget, m_colTarget;
  std::vector<double> m_rowWeight;
  std::vector<double> m_sum, m_weight;
  // Source rows of one target row summed column by column before they are
  // folded into target columns: a loop without dependencies between values,
  // in float (a handful of rows per target row) so it runs four wide.
  std::vector<float> m_rowSum, m_rowWeight2;
  // The same for the other threads of AddStepReading, two rows each, and
  // every thread's part of the step as read.
  std::vector<std::vector<float>> m_threadRows;
  std::vector<std::vector<float>> m_threadParts;
  std::unique_ptr<WorkerPool> m_pool;
  int m_pendingRow = -1;
  // Runs of consecutive source columns with one target column.
  struct ColumnRun {
    int first, end, target;
  };
  std::vector<ColumnRun> m_runs;
  void FlushRow();
  // Adds source rows: the column sums of each target row's rows go to
  // rowSum/rowWeight (room for one source row), then are folded into the
  // target.
  void Accumulate(const float* values, int firstRow, int rowCount, float fillA, float fillB,
                  float* rowSum, float* rowWeight);
  void Fold(int targetRow, float* rowSum, float* rowWeight);
  // The means of target cells [first, first + count) into out[first...],
  // NaN where no weight; their sums are cleared as they are read, for the
  // next step.
  void MeansOfCells(size_t first, size_t count, float* out);
  // Stores (add: adds) the weighted column sums of rowCount consecutive
  // source rows from firstRow, which share a target row, at sum/weight.
  void SumRows(const float* rows, int firstRow, int rowCount, float fillA, float fillB, bool add,
               float* sum, float* weight) const;
  bool m_sumsClear = true;  // m_sum and m_weight all zero
  // Interpolation: the source neighbours of every target row and column.
  std::vector<Bracket> m_rowBracket, m_colBracket;
  const float* m_step = nullptr;
};

}  // namespace zonalis::convert

#endif  // ZONALIS_TOOLS_CONVERT_GRID_RESAMPLE_H
