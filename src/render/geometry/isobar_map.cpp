#include "render/geometry/isobar_map.h"

#include <wx/time.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zonalis {

namespace {
// Before a label has been drawn its remembered position lies so far off any
// screen that both distance rules let the first candidate through.
constexpr int kFarAway = -1000000;
constexpr double kSameValueDistance2 = 100000;  // about 316 pixels
constexpr double kAnyLabelDistance2 = 40000;    // 200 pixels
constexpr long long kProgressDelayMs = 500;

// The edges of a cell that no contour level crosses, one bit each; a cell
// crossed on exactly two edges is one straight piece between them.
enum ClearEdge : int {
  kSouthClear = 1,
  kNorthClear = 2,
  kWestClear = 4,
  kEastClear = 8,
};
constexpr int kCrossesWestEast = kSouthClear | kNorthClear;
constexpr int kCrossesNorthEast = kSouthClear | kWestClear;
constexpr int kCrossesSouthEast = kNorthClear | kWestClear;
constexpr int kCrossesWestNorth = kSouthClear | kEastClear;
constexpr int kCrossesWestSouth = kNorthClear | kEastClear;
constexpr int kCrossesSouthNorth = kWestClear | kEastClear;

double FalsePosition(double p1, double u1, double p2, double u2, double level) {
  return (p1 * (u2 - level) - p2 * (u1 - level)) / (u2 - u1);
}

}  // namespace

long long IsoBarProgress::NowMilliseconds() const {
  return static_cast<long long>(wxGetLocalTime()) * 1000;
}

IsoBarMap::IsoBarMap(const wxString& name, double spacing, double step)
    : m_name(name),
      m_requestedSpacing(spacing),
      m_spacing(spacing),
      m_step(step),
      m_minimum(NAN),
      m_maximum(NAN),
      m_lastLabel{kFarAway, kFarAway} {}

IsoBarMap::~IsoBarMap() = default;

void IsoBarMap::ClearSegments() {
  for (auto& list : m_cells) {
    list.clear();
    list.shrink_to_fit();
  }
  m_segmentCount = 0;
}

void IsoBarMap::Clear() {
  ClearSegments();
  m_labels.clear();
  m_lastLabel = {kFarAway, kFarAway};
  m_minimum = NAN;
  m_maximum = NAN;
}

size_t IsoBarMap::SegmentCount() const {
  size_t n = 0;
  for (const auto& list : m_cells) n += list.size();
  return n;
}

void IsoBarMap::NoteValue(double v) {
  if (std::isnan(m_minimum) || m_minimum > v) m_minimum = v;
  if (std::isnan(m_maximum) || m_maximum < v) m_maximum = v;
}

double IsoBarMap::SampleValue(double lat, double lon) {
  const double v = ValueAt(lat, lon);
  NoteValue(v);
  return v;
}

void IsoBarMap::PrepareRow(RowCache& row) {
  if (row.sizedForStep != m_step || row.values.empty()) {
    row.values.assign(static_cast<size_t>(360 / m_step), NAN);
    row.levels.assign(row.values.size(), NAN);
    row.units.assign(row.values.size(), NAN);
    row.sizedForStep = m_step;
    // Accumulated like the cell loop so that the cached longitudes are
    // exactly the corners the cells ask for. The bound only matters for
    // steps that do not divide 360, where accumulation may overshoot the
    // array.
    row.filled = 0;
    for (double lon = -180; lon < 180 && row.filled < row.values.size(); lon += m_step)
      ++row.filled;
  }
  row.lat = EMPTY_ROW;
}

void IsoBarMap::FillRow(RowCache& row, double lat) {
  const size_t count = row.filled;
  SampleRow(lat, count, row.values.data());
  // NoteValue's rule, kept in registers over the row.
  double low = m_minimum, high = m_maximum;
  const double spacing = m_spacing;
  const double* values = row.values.data();
  double* units = row.units.data();
  double* levels = row.levels.data();
  for (size_t i = 0; i < count; ++i) {
    const double v = values[i];
    if (std::isnan(low) || low > v) low = v;
    if (std::isnan(high) || high < v) high = v;
    const double u = v / spacing;
    units[i] = u;
    levels[i] = std::floor(u);
  }
  m_minimum = low;
  m_maximum = high;
  row.lat = lat;
}

void IsoBarMap::SampleRow(double lat, size_t count, double* out) {
  double lon = -180;
  for (size_t i = 0; i < count; ++i, lon += m_step) out[i] = ValueAt(lat, lon);
}

void IsoBarMap::SamplePoints(const double* lats, const double* lons, size_t count, double* out) {
  for (size_t i = 0; i < count; ++i) out[i] = ValueAt(lats[i], lons[i]);
}

bool IsoBarMap::RowCache::Lookup(double atLat, double lon, double* value) const {
  if (lat != atLat || values.empty()) return false;
  double c = lon + 180;
  if (c > 360) c -= 360;
  if (!(c >= 0 && c < 360)) return false;
  double q = c / sizedForStep;
  if (q != std::floor(q) || q >= static_cast<double>(values.size())) return false;
  *value = values[static_cast<size_t>(q)];
  return true;
}

double IsoBarMap::CornerValue(double lat, double lon) {
  double v;
  if (m_rows[0].Lookup(lat, lon, &v) || m_rows[1].Lookup(lat, lon, &v)) return v;
  return SampleValue(lat, lon);
}

bool IsoBarMap::Build(IsoBarProgress* progress) {
  Clear();
  if (!(m_requestedSpacing > 0) || !std::isfinite(m_requestedSpacing) || !(m_step >= MIN_STEP) ||
      !(m_step <= MAX_STEP))
    return false;
  m_building = true;
  const long long start = progress ? progress->NowMilliseconds() : 0;
  double low, high;
  EstimateRange(&low, &high);
  m_spacing = CappedSpacing(m_requestedSpacing, low, high, MAX_LEVELS);

  bool dialogOpen = false;
  auto stop = [&]() {
    if (dialogOpen) progress->Close();
    m_building = false;
    return false;
  };
  for (;;) {
    PrepareRow(m_rows[0]);
    PrepareRow(m_rows[1]);
    int current = 0;
    FillRow(m_rows[current], SOUTH_LIMIT);
    m_northEdges.assign(m_rows[0].values.size(), SharedEdge());
    m_southSamples.assign(m_rows[0].values.size(), EdgeSample());
    m_northSamples.assign(m_rows[0].values.size(), EdgeSample());
    m_columnSamples.assign(m_rows[0].values.size(), EdgeSample());

    double lat = SOUTH_LIMIT;
    double lastProgressLat = SOUTH_LIMIT;
    // Too many levels over the range met so far, or too many segments: the
    // build starts again with coarser levels (the values met stay known).
    bool tooRough = false;

    while (lat + m_step <= NORTH_LIMIT) {
      if (m_abortRequest) return stop();
      if (lat - lastProgressLat > BAND_DEGREES) {
        lastProgressLat = lat;
        if (dialogOpen) {
          if (!progress->Update(static_cast<int>(lat - SOUTH_LIMIT))) return stop();
        } else if (progress && progress->NowMilliseconds() > start + kProgressDelayMs &&
                   lat < NORTH_LIMIT) {
          progress->Open(m_name);
          dialogOpen = true;
        }
      }
      current = 1 - current;
      FillRow(m_rows[current], lat + m_step);
      if ((m_maximum - m_minimum) / m_spacing > MAX_LEVELS) {
        tooRough = true;
        break;
      }

      int latBand = static_cast<int>(std::floor((lat - SOUTH_LIMIT) / BAND_DEGREES));
      if (latBand > LAT_BANDS - 1) latBand = LAT_BANDS - 1;
      const RowCache& south = m_rows[1 - current];
      const RowCache& north = m_rows[current];
      const size_t cached = south.values.size();
      m_southEdges.swap(m_northEdges);
      m_northEdges.assign(cached, SharedEdge());
      const double lat1 = lat + m_step;
      // First the rectangles some level crosses, and the first sample of
      // each of their edges, looked up at once; then the rectangles, in the
      // same order and with the same samples as one by one.
      m_rowCells.clear();
      size_t i = 0;
      for (double lon = -180; lon + m_step <= 180; lon += m_step, ++i) {
        // The row caches were filled along the same accumulated longitudes,
        // so element i is this rectangle's western corner. The eastern corner
        // at 180 degrees is not cached and goes the general way.
        if (i + 1 >= cached) {
          m_rowCells.push_back(RowCell{i, lon});
          continue;
        }
        const double level = south.levels[i];
        // NaN never compares equal, so a rectangle touching no value falls
        // through to ProcessCell, which skips it.
        if (level == south.levels[i + 1] && level == north.levels[i] &&
            level == north.levels[i + 1])
          continue;
        // Cells before i are all cached.
        const bool westQueued = !m_rowCells.empty() && m_rowCells.back().column + 1 == i;
        m_rowCells.push_back(RowCell{i, lon});
        if (!m_southEdges[i].valid)
          QueueEdgeSample(&m_southSamples[i], lon, south.units[i], south.levels[i], lon + m_step,
                          south.units[i + 1], south.levels[i + 1], Edge::AlongLongitude, lat);
        QueueEdgeSample(&m_northSamples[i], lon, north.units[i], north.levels[i], lon + m_step,
                        north.units[i + 1], north.levels[i + 1], Edge::AlongLongitude, lat1);
        if (!westQueued)
          QueueEdgeSample(&m_columnSamples[i], lat, south.units[i], south.levels[i], lat1,
                          north.units[i], north.levels[i], Edge::AlongLatitude, lon);
        QueueEdgeSample(&m_columnSamples[i + 1], lat, south.units[i + 1], south.levels[i + 1], lat1,
                        north.units[i + 1], north.levels[i + 1], Edge::AlongLatitude, lon + m_step);
      }
      SampleQueued();
      SharedEdge west;
      size_t previous = cached;  // no rectangle to the west yet
      for (const RowCell& cell : m_rowCells) {
        const size_t c = cell.column;
        const double lon = cell.lon;
        int lonBand = static_cast<int>(std::floor((lon + 180) / BAND_DEGREES));
        if (lonBand > LON_BANDS - 1) lonBand = LON_BANDS - 1;
        std::vector<IsoBarSegment>& list = m_cells[latBand * LON_BANDS + lonBand];
        // A rectangle skipped in between shares no edge.
        if (previous == cached || previous + 1 != c) west.valid = false;
        previous = c;
        if (c + 1 < cached) {
          const Corners corners{south.values[c],     south.values[c + 1], north.values[c],
                                north.values[c + 1], south.levels[c],     south.levels[c + 1],
                                north.levels[c],     north.levels[c + 1]};
          SharedEdge east;
          const SharedEdges shared{&m_southEdges[c],    &west,
                                   &m_northEdges[c],    &east,
                                   &m_southSamples[c],  &m_northSamples[c],
                                   &m_columnSamples[c], &m_columnSamples[c + 1]};
          ProcessCell(list, lat, lon, lat1, lon + m_step, &corners, &shared);
          west = east;
        } else {
          ProcessCell(list, lat, lon, lat1, lon + m_step);
          west.valid = false;
        }
      }
      ClearQueued();
      lat += m_step;
      // Past a tenth of the rows the count so far tells how the whole map
      // will end: give up early on a map that would be far over budget.
      const size_t segments = m_segmentCount;
      const double done = (lat - SOUTH_LIMIT) / (NORTH_LIMIT - SOUTH_LIMIT);
      if (segments > MAX_SEGMENTS ||
          (done >= 0.1 && static_cast<double>(segments) / done > 2.0 * MAX_SEGMENTS)) {
        tooRough = true;
        break;
      }
    }

    if (!tooRough) break;
    const double low = m_minimum, high = m_maximum;
    if ((high - low) / m_spacing > MAX_LEVELS) {
      m_spacing = CappedSpacing(m_requestedSpacing, low, high, MAX_LEVELS);
      ClearSegments();
      continue;
    }
    // Segments grow with the levels a field crosses: start again with the
    // levels thinned by at least the share of the budget overrun, as
    // projected from the rows done so far.
    const double done = (lat - SOUTH_LIMIT) / (NORTH_LIMIT - SOUTH_LIMIT);
    const double projected = static_cast<double>(SegmentCount()) / (done > 0 ? done : 1);
    double wanted =
        std::max(m_spacing * projected / static_cast<double>(MAX_SEGMENTS), 2 * m_spacing);
    // A projection from the first rows can overshoot; keep a couple of
    // levels over the field's range at least.
    if (std::isfinite(high - low) && wanted > (high - low) / 2)
      wanted = std::max((high - low) / 2, 2 * m_spacing);
    m_spacing = CappedSpacing(m_requestedSpacing, 0, wanted, 1);
    ClearSegments();
  }

  if (dialogOpen) progress->Close();
  m_building = false;
  FinishRange();
  return true;
}

double IsoBarMap::CappedSpacing(double spacing, double low, double high, double maxLevels) {
  const double range = high - low;
  if (!(spacing > 0) || !std::isfinite(range) || !(maxLevels >= 1)) return spacing;
  static const double kFactors[] = {1, 2, 5};
  for (double decade = 1; decade < 1e300; decade *= 10)
    for (double f : kFactors)
      if (range / (spacing * f * decade) <= maxLevels) return spacing * f * decade;
  return spacing;
}

void IsoBarMap::FinishRange() {
  m_minimum = std::floor(m_minimum / m_spacing) * m_spacing;
  m_maximum = std::ceil(m_maximum / m_spacing) * m_spacing;
  int count = 0;
  if (!std::isnan(m_minimum) && !std::isnan(m_maximum)) {
    // Values beyond the last label simply go unlabelled.
    const double n = (m_maximum - m_minimum) / m_spacing + 1;
    count = n < MAX_LABELS ? static_cast<int>(n) : MAX_LABELS;
  }
  m_labels.assign(static_cast<size_t>(count), LabelPosition{kFarAway, kFarAway});
}

void IsoBarMap::ProcessCell(std::vector<IsoBarSegment>& list, double lat0, double lon0, double lat1,
                            double lon1, const Corners* known, const SharedEdges* shared) {
  // Splitting recurses into the first part and carries on here with the
  // rest, which keeps the depth to one frame per halving.
  for (;; known = nullptr, shared = nullptr) {
    const double sw = known ? known->sw : CornerValue(lat0, lon0);
    const double se = known ? known->se : CornerValue(lat0, lon1);
    const double nw = known ? known->nw : CornerValue(lat1, lon0);
    const double ne = known ? known->ne : CornerValue(lat1, lon1);
    if (std::isnan(sw) || std::isnan(se) || std::isnan(nw) || std::isnan(ne)) return;

    // The neighbour asked the same question of the same values already.
    // A grid rectangle's levels answer for an edge with one level at both
    // ends as FindCrossing would: not crossed.
    auto edge = [&](const SharedEdge* from, SharedEdge* to, const EdgeSample* sample, double p1,
                    double v1, double p2, double v2, Edge along, double fixed, bool sameLevel) {
      if (from && from->valid) return from->crossing;
      const Crossing c =
          sameLevel ? Crossing{true, NAN, NAN} : FindCrossing(p1, v1, p2, v2, along, fixed, sample);
      if (to) *to = SharedEdge{true, c};
      return c;
    };
    Crossing south = edge(shared ? shared->south : nullptr, nullptr,
                          shared ? shared->southSample : nullptr, lon0, sw, lon1, se,
                          Edge::AlongLongitude, lat0, known && known->swLevel == known->seLevel);
    if (!south.resolved) {
      double m = (lon0 + lon1) / 2;
      ProcessCell(list, lat0, lon0, lat1, m);
      lon0 = m;
      continue;
    }
    Crossing north = edge(nullptr, shared ? shared->north : nullptr,
                          shared ? shared->northSample : nullptr, lon0, nw, lon1, ne,
                          Edge::AlongLongitude, lat1, known && known->nwLevel == known->neLevel);
    if (!north.resolved) {
      double m = (lon0 + lon1) / 2;
      ProcessCell(list, lat0, lon0, lat1, m);
      lon0 = m;
      continue;
    }
    Crossing west =
        edge(shared ? shared->west : nullptr, nullptr, shared ? shared->westSample : nullptr, lat0,
             sw, lat1, nw, Edge::AlongLatitude, lon0, known && known->swLevel == known->nwLevel);
    if (!west.resolved) {
      double m = (lat0 + lat1) / 2;
      ProcessCell(list, lat0, lon0, m, lon1);
      lat0 = m;
      continue;
    }
    Crossing east =
        edge(nullptr, shared ? shared->east : nullptr, shared ? shared->eastSample : nullptr, lat0,
             se, lat1, ne, Edge::AlongLatitude, lon1, known && known->seLevel == known->neLevel);
    if (!east.resolved) {
      double m = (lat0 + lat1) / 2;
      ProcessCell(list, lat0, lon0, m, lon1);
      lat0 = m;
      continue;
    }

    const double southValue = south.level * m_spacing;
    const double northValue = north.level * m_spacing;
    const double westValue = west.level * m_spacing;
    const double eastValue = east.level * m_spacing;
    const int clear =
        (std::isnan(south.pos) ? kSouthClear : 0) | (std::isnan(north.pos) ? kNorthClear : 0) |
        (std::isnan(west.pos) ? kWestClear : 0) | (std::isnan(east.pos) ? kEastClear : 0);
    switch (clear) {
      case 0: {  // all four edges crossed: one straight piece cannot tell
        const double mlat = (lat0 + lat1) / 2;
        const double mlon = (lon0 + lon1) / 2;
        ProcessCell(list, lat0, lon0, mlat, mlon);
        ProcessCell(list, lat0, mlon, mlat, lon1);
        ProcessCell(list, mlat, lon0, lat1, mlon);
        lat0 = mlat;
        lon0 = mlon;
        continue;
      }
      case kCrossesWestEast:
        AddSegment(list, west.pos, lon0, east.pos, lon1, westValue, eastValue);
        return;
      case kCrossesNorthEast:
        AddSegment(list, lat1, north.pos, east.pos, lon1, northValue, eastValue);
        return;
      case kCrossesSouthEast:
        AddSegment(list, lat0, south.pos, east.pos, lon1, southValue, eastValue);
        return;
      case kCrossesWestNorth:
        AddSegment(list, west.pos, lon0, lat1, north.pos, westValue, northValue);
        return;
      case kCrossesWestSouth:
        AddSegment(list, west.pos, lon0, lat0, south.pos, westValue, southValue);
        return;
      case kCrossesSouthNorth:
        AddSegment(list, lat0, south.pos, lat1, north.pos, southValue, northValue);
        return;
      default:  // one or three edges crossed, or none
        return;
    }
  }
}

IsoBarMap::Crosses IsoBarMap::BracketLevel(double p1, double value1, double p2, double value2,
                                           Bracket* b) const {
  if (std::fabs(p1 - p2) < EDGE_EPSILON) return Crosses::None;
  double u1 = value1 / m_spacing;
  double u2 = value2 / m_spacing;
  const double f1 = std::floor(u1);
  const double f2 = std::floor(u2);
  if (f1 == f2) return Crosses::None;
  if (std::fabs(f1 - f2) > 1) return Crosses::Several;
  if (u1 > u2) {
    std::swap(u1, u2);
    std::swap(p1, p2);
  }
  *b = Bracket{p1, u1, p2, u2, std::floor(u2)};
  return Crosses::One;
}

void IsoBarMap::QueueEdgeSample(EdgeSample* slot, double p1, double u1, double level1, double p2,
                                double u2, double level2, Edge edge, double fixed) {
  // BracketLevel's answer from the levels at hand: one level crossed when
  // they are one apart (never so with a missing end, which the edge's own
  // search never samples).
  if (!(std::fabs(level1 - level2) == 1) || std::fabs(p1 - p2) < EDGE_EPSILON) return;
  Bracket& b = slot->bracket;
  b = u1 > u2 ? Bracket{p2, u2, p1, u1, level1} : Bracket{p1, u1, p2, u2, level2};
  const double pos = FalsePosition(b.p1, b.u1, b.p2, b.u2, b.level);
  slot->pos = pos;
  m_queuedSlots.push_back(slot);
  m_queuedLats.push_back(edge == Edge::AlongLongitude ? fixed : pos);
  m_queuedLons.push_back(edge == Edge::AlongLongitude ? pos : fixed);
}

void IsoBarMap::SampleQueued() {
  const size_t n = m_queuedSlots.size();
  if (n == 0) return;
  m_queuedValues.resize(n);
  SamplePoints(m_queuedLats.data(), m_queuedLons.data(), n, m_queuedValues.data());
  for (size_t k = 0; k < n; ++k) m_queuedSlots[k]->value = m_queuedValues[k];
}

void IsoBarMap::ClearQueued() {
  for (EdgeSample* slot : m_queuedSlots) *slot = EdgeSample();
  m_queuedSlots.clear();
  m_queuedLats.clear();
  m_queuedLons.clear();
}

IsoBarMap::Crossing IsoBarMap::FindCrossing(double p1, double value1, double p2, double value2,
                                            Edge edge, double fixed, const EdgeSample* sample) {
  // A queued sample belongs to this edge of this row, its bracket to these
  // values.
  const bool queued = sample && !std::isnan(sample->pos) &&
                      ((sample->bracket.p1 == p1 && sample->bracket.p2 == p2) ||
                       (sample->bracket.p1 == p2 && sample->bracket.p2 == p1));
  Bracket b;
  if (queued) {
    b = sample->bracket;
  } else {
    switch (BracketLevel(p1, value1, p2, value2, &b)) {
      case Crosses::None:
        return Crossing{true, NAN, NAN};
      case Crosses::Several:
        return Crossing{false, NAN, NAN};
      case Crosses::One:
        break;
    }
  }
  p1 = b.p1;
  p2 = b.p2;
  double u1 = b.u1, u2 = b.u2;
  const double level = b.level;
  double pos = queued ? sample->pos : FalsePosition(p1, u1, p2, u2, level);
  for (int n = 0; std::fabs(p1 - p2) >= EDGE_EPSILON && n < MAX_REFINEMENTS; ++n) {
    double w;
    if (n == 0 && queued) {
      // Looked up with the row's other first samples; the range takes it
      // now, where the search would have sampled it.
      w = sample->value;
      NoteValue(w);
    } else {
      w = edge == Edge::AlongLongitude ? SampleValue(fixed, pos) : SampleValue(pos, fixed);
    }
    if (std::isnan(w)) break;
    const double ws = w / m_spacing;
    if (std::fabs(ws - level) < LEVEL_TOLERANCE || ws == u1 || ws == u2) break;
    if (ws < level) {
      if (ws < u1) return Crossing{false, NAN, NAN};  // not monotonic along the edge
      p1 = pos;
      u1 = ws;
    } else {
      if (ws > u2) return Crossing{false, NAN, NAN};
      p2 = pos;
      u2 = ws;
    }
    pos = FalsePosition(p1, u1, p2, u2, level);
  }
  return Crossing{true, pos, level};
}

void IsoBarMap::AddSegment(std::vector<IsoBarSegment>& list, double lat1, double lon1, double lat2,
                           double lon2, double value1, double value2) {
  if (value1 != value2) return;
  list.push_back(IsoBarSegment{lat1, lon1, lat2, lon2, value1});
  ++m_segmentCount;
}

int IsoBarMap::LabelIndex(double value) const {
  if (m_labels.empty()) return -1;
  const double i = std::trunc((value - m_minimum) / m_spacing);
  if (!(i >= 0) || i >= static_cast<double>(m_labels.size())) return -1;
  return static_cast<int>(i);
}

bool IsoBarMap::ClaimLabelPosition(int labelIndex, int x, int y) {
  if (labelIndex < 0 || labelIndex >= LabelCount()) return false;
  auto distance2 = [x, y](const LabelPosition& p) {
    const double dx = static_cast<double>(x) - p.x;
    const double dy = static_cast<double>(y) - p.y;
    return dx * dx + dy * dy;
  };
  LabelPosition& same = m_labels[static_cast<size_t>(labelIndex)];
  if (distance2(same) < kSameValueDistance2) return false;
  if (distance2(m_lastLabel) < kAnyLabelDistance2) return false;
  same = {x, y};
  m_lastLabel = {x, y};
  return true;
}

std::vector<int> IsoBarMap::VisibleCells(double latMin, double latMax, double lonMin,
                                         double lonMax) {
  std::vector<int> cells;
  int first = static_cast<int>(std::floor((latMin - SOUTH_LIMIT) / BAND_DEGREES));
  int last = static_cast<int>(std::floor((latMax - SOUTH_LIMIT) / BAND_DEGREES));
  if (first < 0) first = 0;
  if (last > LAT_BANDS - 1) last = LAT_BANDS - 1;
  if (first > last) return cells;

  auto lonBand = [](double lon) {
    if (lon < -180)
      lon += 360;
    else if (lon >= 180)
      lon -= 360;
    const double b = std::floor((lon + 180) / BAND_DEGREES);
    if (!(b >= 0)) return LON_BANDS - 1;
    if (b > LON_BANDS - 1) return 0;
    return static_cast<int>(b);
  };
  const int west = lonBand(lonMin);
  const int east = lonBand(lonMax);
  // A view spanning nearly the whole world can bring both edges into one
  // band (or wrap past its own western edge); it needs every band.
  const bool wholeWorld = lonMax - lonMin >= 360 - BAND_DEGREES;

  for (int b = first; b <= last; ++b) {
    if (wholeWorld) {
      for (int k = 0; k < LON_BANDS; ++k) cells.push_back(b * LON_BANDS + k);
      continue;
    }
    for (int k = west;; k = (k + 1) % LON_BANDS) {
      cells.push_back(b * LON_BANDS + k);
      if (k == east) break;
    }
  }
  return cells;
}

bool IsoBarMap::StraddlesOppositeMeridian(double c, double lon1, double lon2) {
  if (lon1 == lon2) return false;
  // Longitude relative to the centre, in [-180, 180].
  auto relative = [c](double lon) {
    double d = std::fmod(lon - c, 360.0);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return d;
  };
  const double d1 = relative(lon1), d2 = relative(lon2);
  // An end exactly on the opposite meridian may be put on either edge of
  // the view by the host; drawn, the piece could span the whole chart. It
  // lies 180 degrees from the centre, so nothing visible is lost.
  if (std::fabs(d1) == 180 || std::fabs(d2) == 180) return true;
  // Pieces are a few degrees long: ends far apart in relative longitude lie
  // on either side of the opposite meridian.
  return std::fabs(d1 - d2) > 180;
}

}  // namespace zonalis
