// Contour lines ("isobars") of any gridded quantity, computed by recursive
// subdivision of a regular latitude/longitude grid. The map only produces
// segments, value ranges and label placement decisions; drawing them is the
// business of whoever consumes the map, so the whole algorithm runs without
// a window.
#ifndef ZONALIS_RENDER_GEOMETRY_ISOBAR_MAP_H
#define ZONALIS_RENDER_GEOMETRY_ISOBAR_MAP_H

#include <wx/string.h>

#include <cmath>
#include <vector>

namespace zonalis {

// One straight piece of an isobar; positions in degrees, value in the
// quantity's display unit.
struct IsoBarSegment {
  double lat1, lon1, lat2, lon2;
  double value;
};

// How a build reports progress and learns that the user gave up. The default
// clock is the local wall clock at whole-second resolution; tests supply
// their own.
class IsoBarProgress {
 public:
  virtual ~IsoBarProgress() = default;
  virtual long long NowMilliseconds() const;
  virtual void Open(const wxString& name) = 0;
  // value runs 0..177 (degrees of latitude done); false: the user cancelled.
  virtual bool Update(int value) = 0;
  virtual void Close() = 0;
};

class IsoBarMap {
 public:
  static constexpr int LAT_BANDS = 22;
  static constexpr int LON_BANDS = 45;
  static constexpr int CELL_COUNT = LAT_BANDS * LON_BANDS;
  static constexpr double BAND_DEGREES = 8;
  static constexpr double SOUTH_LIMIT = -88;
  static constexpr double NORTH_LIMIT = 88;
  // Levels of one map at most: more than this many over the field's range
  // cannot be told apart, and each costs segments and drawing in every
  // frame. A finer spacing is drawn at the finest of 2, 5, 10, 20, 50, ...
  // times it that stays within the cap, so that every drawn level is one
  // the user asked for.
  static constexpr int MAX_LEVELS = 50;
  // Segments of one map at most; a field too rough for the capped levels
  // (a damaged grid of random values) is drawn with coarser levels still.
  static constexpr size_t MAX_SEGMENTS = 400000;

  IsoBarMap(const wxString& name, double spacing, double step);
  virtual ~IsoBarMap();
  IsoBarMap(const IsoBarMap&) = delete;
  IsoBarMap& operator=(const IsoBarMap&) = delete;

  // NaN: no value at that point.
  virtual double ValueAt(double lat, double lon) = 0;
  // A quick estimate of the field's smallest and largest value, taken before
  // the build so that it starts at the spacing the level cap allows; NaN
  // (the default) when there is none, and the build finds out as it goes.
  virtual void EstimateRange(double* low, double* high) {
    *low = NAN;
    *high = NAN;
  }

  // Contours the whole grid. True when finished; false when the user
  // cancelled, an abort was requested, or spacing or step cannot make a grid
  // (not positive, not finite, a step outside 0.01..90 degrees). Segments
  // found before a stop stay. A null progress builds silently and cannot be
  // cancelled.
  bool Build(IsoBarProgress* progress);
  void Clear();

  void RequestAbort() { m_abortRequest = true; }
  bool AbortRequested() const { return m_abortRequest; }
  bool IsBuilding() const { return m_building; }

  const wxString& Name() const { return m_name; }
  // The spacing the levels are drawn at: the one asked for, or a multiple
  // of it once a build found too many levels (see MAX_LEVELS).
  double Spacing() const { return m_spacing; }
  // The spacing the map was made for, which decides whether it still fits
  // the settings.
  double RequestedSpacing() const { return m_requestedSpacing; }
  // The finest of spacing times 1, 2, 5, 10, 20, 50, ... that gives at most
  // maxLevels levels between low and high; spacing itself when the range is
  // unknown.
  static double CappedSpacing(double spacing, double low, double high, double maxLevels);
  double Step() const { return m_step; }
  double Minimum() const { return m_minimum; }
  double Maximum() const { return m_maximum; }
  int LabelCount() const { return static_cast<int>(m_labels.size()); }
  double LabelValue(int index) const { return m_minimum + index * m_spacing; }

  // Segments of one 8-degree cell of the index.
  const std::vector<IsoBarSegment>& Cell(int latBand, int lonBand) const {
    return m_cells[latBand * LON_BANDS + lonBand];
  }
  size_t SegmentCount() const;

  // Label index of an isobar value, or -1 when the map has no label for it
  // (always so while the map is still being built).
  int LabelIndex(double value) const;
  // The two distance rules for a label candidate at pixel (x, y): not near
  // where the same value was labelled last, not near the label drawn just
  // before. When it may be drawn, the position is remembered and true
  // returned.
  bool ClaimLabelPosition(int labelIndex, int x, int y);

  // Cell indices (latitude band * 45 + longitude band) that a view with
  // these bounds covers, in drawing order: latitude bands south to north,
  // longitude bands from the western edge eastward across the 180 seam.
  static std::vector<int> VisibleCells(double latMin, double latMax, double lonMin, double lonMax);
  // True when the meridian opposite the view centre lies between the two
  // longitudes or under one end: such a segment could be drawn across the
  // whole view.
  static bool StraddlesOppositeMeridian(double centreLon, double lon1, double lon2);

 protected:
  struct RowCache {
    std::vector<double> values;
    // floor(value / spacing) beside each value: a rectangle whose four
    // corners share it has no crossing on any edge, the common case.
    std::vector<double> levels;
    std::vector<double> units;  // each value / spacing, the floor of which is its level
    double sizedForStep = 0;
    size_t filled = 0;  // values a row fills (see FillRow)
    double lat = EMPTY_ROW;
    bool Lookup(double atLat, double lon, double* value) const;
  };
  struct Crossing {
    bool resolved;
    double pos;    // NaN: the edge is not crossed
    double level;  // isobar value / spacing
  };
  // Which coordinate varies along an edge.
  enum class Edge { AlongLongitude, AlongLatitude };

  static constexpr double EMPTY_ROW = 100;
  // Grids the map can hold: a row of 360 / step values must fit in memory.
  static constexpr double MIN_STEP = 0.01;
  static constexpr double MAX_STEP = 90;
  static constexpr int MAX_LABELS = 100000;
  static constexpr double EDGE_EPSILON = 0.0001;
  static constexpr double LEVEL_TOLERANCE = 0.00001;
  // False position normally ends within a handful of samples; this only
  // stops a pathological value function from spinning forever.
  static constexpr int MAX_REFINEMENTS = 64;

  // ValueAt(lat, lon) for count longitudes from -180 onward, each the last
  // plus the step (accumulated, as the cell loop steps).
  virtual void SampleRow(double lat, size_t count, double* out);
  // ValueAt(lats[i], lons[i]) for i below count.
  virtual void SamplePoints(const double* lats, const double* lons, size_t count, double* out);
  double SampleValue(double lat, double lon);
  // Widens the range met so far by v.
  void NoteValue(double v);
  void PrepareRow(RowCache& row);
  void FillRow(RowCache& row, double lat);
  double CornerValue(double lat, double lon);
  struct Corners {
    double sw, se, nw, ne;
    double swLevel, seLevel, nwLevel, neLevel;  // as in the row caches
  };
  // An edge of one grid rectangle is an edge of its neighbour too; the
  // crossing found on it serves both. `valid` only when it was found on the
  // whole edge.
  struct SharedEdge {
    bool valid = false;
    Crossing crossing{true, 0, 0};
  };
  // An edge crossed by exactly one level: its ends ordered by value, in
  // units of the spacing, and the level.
  struct Bracket {
    double p1, u1, p2, u2, level;
  };
  // The first false-position sample on an edge of a grid rectangle crossed
  // by one level, looked up together with the row's others before its
  // rectangles are worked through (pos NaN: none).
  struct EdgeSample {
    double pos = NAN;
    double value = NAN;
    Bracket bracket;
  };
  struct SharedEdges {
    const SharedEdge* south;  // the north edge of the rectangle below
    const SharedEdge* west;   // the east edge of the rectangle to the west
    SharedEdge* north;
    SharedEdge* east;
    const EdgeSample* southSample;
    const EdgeSample* northSample;
    const EdgeSample* westSample;
    const EdgeSample* eastSample;
  };
  enum class Crosses { None, One, Several };
  Crosses BracketLevel(double p1, double value1, double p2, double value2, Bracket* b) const;
  // `known` and `shared` apply to the first rectangle only (a grid
  // rectangle, whose corners come straight from the row caches).
  void ProcessCell(std::vector<IsoBarSegment>& list, double lat0, double lon0, double lat1,
                   double lon1, const Corners* known = nullptr,
                   const SharedEdges* shared = nullptr);
  Crossing FindCrossing(double p1, double value1, double p2, double value2, Edge edge, double fixed,
                        const EdgeSample* sample = nullptr);
  // Queues the first sample of a grid edge for the row's batch; nothing
  // when the edge is not crossed by exactly one level. Values as units and
  // levels of the row caches.
  void QueueEdgeSample(EdgeSample* slot, double p1, double u1, double level1, double p2, double u2,
                       double level2, Edge edge, double fixed);
  // Looks the queued samples up in one call.
  void SampleQueued();
  // Forgets the queued samples, whose positions belong to one row.
  void ClearQueued();
  void AddSegment(std::vector<IsoBarSegment>& list, double lat1, double lon1, double lat2,
                  double lon2, double value1, double value2);
  void FinishRange();

  struct LabelPosition {
    int x, y;
  };

  void ClearSegments();

  wxString m_name;
  double m_requestedSpacing;
  double m_spacing;
  double m_step;
  bool m_abortRequest = false;
  bool m_building = false;
  RowCache m_rows[2];
  std::vector<SharedEdge> m_southEdges, m_northEdges;  // one per column
  // Per column: the edge samples of the row's south and north edges, and
  // of the edge along the column's longitude.
  std::vector<EdgeSample> m_southSamples, m_northSamples, m_columnSamples;
  std::vector<EdgeSample*> m_queuedSlots;
  std::vector<double> m_queuedLats, m_queuedLons, m_queuedValues;
  // The rectangles of a row that need working through, west to east.
  // Its corners are in the row caches unless it is the last column's.
  struct RowCell {
    size_t column;
    double lon;
  };
  std::vector<RowCell> m_rowCells;
  std::vector<IsoBarSegment> m_cells[CELL_COUNT];
  size_t m_segmentCount = 0;  // in all of m_cells
  double m_minimum;
  double m_maximum;
  std::vector<LabelPosition> m_labels;  // where each value was labelled last
  LabelPosition m_lastLabel;            // the last label of any value
};

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_ISOBAR_MAP_H
