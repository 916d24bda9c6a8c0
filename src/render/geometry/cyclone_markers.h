// What tells one drawn storm from another: a dot where its shown track
// begins, its year beside the dot when few storms are in view, and the key
// that explains the track colours.
#ifndef ZONALIS_RENDER_GEOMETRY_CYCLONE_MARKERS_H
#define ZONALIS_RENDER_GEOMETRY_CYCLONE_MARKERS_H

#include <wx/string.h>

#include <utility>
#include <vector>

#include "render/geometry/cyclone_filter.h"

namespace zonalis {

// The first point of a storm that passes the filter, and its local year.
// False when no point passes (nothing of the storm is drawn).
bool FirstShownPoint(const Cyclone& storm, const CycloneFilter& filter,
                     const ElNinoYears& elNinoYears, CycloneMonthCache* cache,
                     const CycloneState** first, int* year);

// One drawn track, as the renderer projected it.
struct TrackStart {
  double x, y;                     // pixel of the first shown point
  int year;                        // of that point
  bool inView;                     // some piece of the track was drawn on the canvas
  unsigned char red, green, blue;  // colour of the track's first piece, for the dot
};

struct TrackDot {
  int track;  // index into the starts
  double x, y;
};

struct TrackYearLabel {
  int track;
  double x, y;  // top-left corner of the text
  wxString text;
};

struct TrackMarkers {
  std::vector<TrackDot> dots;
  std::vector<TrackYearLabel> labels;
};

// Cosine and sine round a track start dot drawn as a polygon (in OpenGL),
// the first corner repeated at the end.
const std::vector<std::pair<double, double>>& TrackDotRim();

struct TrackMarkerStyle {
  double dotRadius = 3;
  double labelWidth = 28;  // measured text size of a four-digit year
  double labelHeight = 12;
  double labelGap = 2;  // between dot and text
  int maxLabelledTracks = 50;
};

// Dots for every start on the canvas (within the dot's radius of an edge);
// year labels only when at most style.maxLabelledTracks tracks are in view,
// each put in the first of eight places round its dot (right, left, above,
// below, then the corners) that stays on the canvas and clear of every dot
// and every label already placed; a year with no free place is left out.
TrackMarkers PlaceTrackMarkers(const std::vector<TrackStart>& starts, int canvasWidth,
                               int canvasHeight,
                               const TrackMarkerStyle& style = TrackMarkerStyle());

// The colour key: one row per storm type the filter shows, each a run of
// swatches from weak to strong, coloured exactly as the tracks are.
struct CycloneKeySwatch {
  double windSpeed;  // as stored (knots)
  unsigned char red, green, blue;
  wxString label;  // wind in the user's speed unit; the last one "+"
};

struct CycloneKeyRow {
  CycloneStateType type;
  wxString name;  // translated
  std::vector<CycloneKeySwatch> swatches;
};

struct CycloneKey {
  wxString title;     // translated
  wxString unitName;  // of the swatch labels
  std::vector<CycloneKeyRow> rows;
};

// Storm types in the key's order, when the filter lets them through.
// speedFactor and speedUnitName are the user's wind unit (knots: 1).
CycloneKey BuildCycloneKey(const CycloneFilter& filter, double speedFactor,
                           const wxString& speedUnitName);

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_CYCLONE_MARKERS_H
