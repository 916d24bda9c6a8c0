// Track start dots, year labels and the colour key of the cyclone tracks.
#include "render/geometry/cyclone_markers.h"

#include <wx/intl.h>

#include <cmath>

namespace zonalis {

// Works out what is drawn with the storm tracks besides their lines. FirstShownPoint finds a
// storm's start with the same CyclonePointPasses test that BuildCycloneTrack applies, so a dot
// falls where the visible track begins. PlaceTrackMarkers takes such starts once projected and
// works purely in pixels, settling all dots before fitting year labels round them. BuildCycloneKey
// needs neither and depends only on the filter and the speed unit. Nothing is kept between calls
// except the rim's unit circle, computed on first use.
const std::vector<std::pair<double, double>>& TrackDotRim() {
  static const std::vector<std::pair<double, double>> rim = [] {
    constexpr int kSides = 16;
    std::vector<std::pair<double, double>> r;
    for (int i = 0; i <= kSides; ++i) {
      const double a = 2 * M_PI * i / kSides;
      r.emplace_back(std::cos(a), std::sin(a));
    }
    return r;
  }();
  return rim;
}

namespace {

struct Box {
  double x0, y0, x1, y1;
  // Strict comparisons let boxes that merely touch count as clear; the corner places right of a
  // dot start exactly at its box's edge.
  bool Overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Winds of the key's swatches, in knots: a tropical storm, a hurricane, a
// major one, and where the colour stops getting brighter (twice the wind
// reaches 255 at 127.5).
constexpr double kKeyWinds[] = {34, 64, 96, 128};

struct KeyType {
  CycloneStateType type;
  const char* name;  // the Cyclones page's own words for it
  bool CycloneFilter::*shown;
};
const KeyType kKeyTypes[] = {
    {CycloneStateType::Tropical, wxTRANSLATE("Tropical"), &CycloneFilter::tropical},
    {CycloneStateType::SubTropical, wxTRANSLATE("Sub Tropical"), &CycloneFilter::subTropical},
    {CycloneStateType::ExtraTropical, wxTRANSLATE("ExtraTropical"), &CycloneFilter::extraTropical},
    {CycloneStateType::Remanent, wxTRANSLATE("Remanent"), &CycloneFilter::remanent},
};

}  // namespace

bool FirstShownPoint(const Cyclone& storm, const CycloneFilter& filter,
                     const ElNinoYears& elNinoYears, CycloneMonthCache* cache,
                     const CycloneState** first, int* year) {
  CycloneMonthCache local;  // the filter needs one; a caller's saves calendar work
  if (!cache) cache = &local;
  for (const CycloneState& point : storm.states) {
    if (!CyclonePointPasses(point, filter, elNinoYears, cache)) continue;
    // Points into storm.states, so it is good only while that vector stays unchanged; when no
    // point passes, neither output is written.
    if (first) *first = &point;
    if (year) {
      int month = 0;
      // The filter has just looked up this same time, so the cache normally answers without
      // calendar work.
      cache->MonthOf(point.time, &month, year);
    }
    return true;
  }
  return false;
}

TrackMarkers PlaceTrackMarkers(const std::vector<TrackStart>& starts, int canvasWidth,
                               int canvasHeight, const TrackMarkerStyle& style) {
  TrackMarkers out;
  const double r = style.dotRadius;
  int inView = 0;
  for (size_t i = 0; i < starts.size(); ++i) {
    const TrackStart& s = starts[i];
    // Counted before the position checks: a track that starts off the canvas gets no dot but still
    // uses up the label limit.
    if (s.inView) ++inView;
    // NaN would slip through the edge tests below, since each comparison with it is false.
    if (!std::isfinite(s.x) || !std::isfinite(s.y)) continue;
    if (s.x < -r || s.y < -r || s.x > canvasWidth + r || s.y > canvasHeight + r) continue;
    out.dots.push_back(TrackDot{static_cast<int>(i), s.x, s.y});
  }
  if (inView > style.maxLabelledTracks) return out;

  std::vector<Box> taken;
  // Every dot is reserved before the first label, so no label can cover a dot that comes later in
  // the list.
  for (const TrackDot& d : out.dots) taken.push_back(Box{d.x - r, d.y - r, d.x + r, d.y + r});
  const double w = style.labelWidth, h = style.labelHeight, g = style.labelGap;
  for (const TrackDot& d : out.dots) {
    // Top-left corners of the places round the dot, in order of preference.
    const double places[8][2] = {
        {d.x + r + g, d.y - h / 2}, {d.x - r - g - w, d.y - h / 2}, {d.x - w / 2, d.y - r - g - h},
        {d.x - w / 2, d.y + r + g}, {d.x + r, d.y - r - h},         {d.x - r - w, d.y - r - h},
        {d.x + r, d.y + r},         {d.x - r - w, d.y + r},
    };
    for (const auto& p : places) {
      // With the default style a dot at (100, 100) first tries (105, 94) to (133, 106); on a
      // canvas 120 wide that fails, and the left place, x 67 to 95, is next.
      const Box box{p[0], p[1], p[0] + w, p[1] + h};
      if (box.x0 < 0 || box.y0 < 0 || box.x1 > canvasWidth || box.y1 > canvasHeight) continue;
      bool clear = true;
      for (const Box& t : taken)
        if (box.Overlaps(t)) {
          clear = false;
          break;
        }
      if (!clear) continue;
      taken.push_back(box);
      out.labels.push_back(
          TrackYearLabel{d.track, p[0], p[1], wxString::Format("%d", starts[d.track].year)});
      break;
    }
  }
  return out;
}

CycloneKey BuildCycloneKey(const CycloneFilter& filter, double speedFactor,
                           const wxString& speedUnitName) {
  CycloneKey key;
  key.title = _("Cyclone tracks");
  key.unitName = speedUnitName;
  // Negated so that NaN is caught as well as zero and negatives; the labels then show the stored
  // winds.
  if (!(speedFactor > 0) || !std::isfinite(speedFactor)) speedFactor = 1;
  const size_t last = sizeof kKeyWinds / sizeof kKeyWinds[0] - 1;
  for (const KeyType& t : kKeyTypes) {
    if (!(filter.*t.shown)) continue;
    CycloneKeyRow row;
    row.type = t.type;
    row.name = wxGetTranslation(t.name);
    for (size_t i = 0; i <= last; ++i) {
      CycloneState point;
      point.type = t.type;
      point.windSpeed = kKeyWinds[i];
      CycloneKeySwatch swatch;
      swatch.windSpeed = kKeyWinds[i];
      // The tracks' own colour rule, so the key cannot disagree with them.
      CycloneColour(point, &swatch.red, &swatch.green, &swatch.blue);
      // A factor of 1.852 turns 34 into 62.968, shown as 63, and the last swatch into "237+".
      swatch.label = wxString::Format("%.0f", std::round(kKeyWinds[i] * speedFactor));
      if (i == last) swatch.label += "+";
      row.swatches.push_back(swatch);
    }
    key.rows.push_back(row);
  }
  return key;
}

}  // namespace zonalis
