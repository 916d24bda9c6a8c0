// Which cyclone track points are shown, and the coloured polyline pieces
// that join the ones that pass.
#ifndef ZONALIS_RENDER_GEOMETRY_CYCLONE_FILTER_H
#define ZONALIS_RENDER_GEOMETRY_CYCLONE_FILTER_H

#include <wx/datetime.h>

#include <array>
#include <map>
#include <vector>

#include "data/cyclones.h"

namespace zonalis {

// The filter as the dialogs hold it, read once per redraw.
struct CycloneFilter {
  int month = 12;    // 0..11, or 12 for every month
  wxDateTime start;  // earliest point time, included
  wxDateTime end;    // latest point time, included
  bool elNino = true;
  bool laNina = true;
  bool neutral = true;
  bool notAvailable = false;
  bool tropical = true;
  bool subTropical = true;
  bool extraTropical = true;
  bool remanent = false;
  int minWindSpeed = 0;
  int maxPressure = 1200;
};

using ElNinoYears = std::map<int, std::array<double, 12>>;

// Local month (0 = January) and year of a point's time. Storm points come in
// time order, so the month last found is kept and a time inside it costs a
// comparison instead of a calendar breakdown.
class CycloneMonthCache {
 public:
  void MonthOf(const wxDateTime& time, int* month, int* year);

 private:
  wxLongLong m_from = 0, m_to = 0;  // [from, to) in milliseconds
  bool m_valid = false;
  int m_month = 0, m_year = 0;
};

// The El Nino class of a month: index at least 1.0 is El Nino, at most -1.0
// La Nina, anything between neutral; a year missing from the table or a
// month without a number is not available.
enum class ElNinoClass { ElNino, Neutral, LaNina, NotAvailable };

ElNinoClass ClassifyElNino(const ElNinoYears& elNinoYears, int year, int month);

// Every filter of the dialogs, in the order the user thinks of them: month,
// dates, El Nino class, storm type, wind, pressure.
bool CyclonePointPasses(const CycloneState& point, const CycloneFilter& filter,
                        const ElNinoYears& elNinoYears, CycloneMonthCache* cache);

// The track colour of a point: hue by storm type, brightness twice the wind,
// at most 255. Types never drawn give black.
void CycloneColour(const CycloneState& point, unsigned char* red, unsigned char* green,
                   unsigned char* blue);

// True when a step from longitude `from` to `to` crosses the meridian
// opposite the view's centre, where the chart wraps.
bool CrossesOppositeMeridian(double centreLon, double from, double to);

struct TrackPiece {
  double x1, y1, x2, y2;
  unsigned char red, green, blue;
};

// True when a piece lies wholly beyond one edge of a width x height canvas
// (by more than margin pixels), so drawing it would change nothing.
inline bool PieceOffCanvas(const TrackPiece& p, int width, int height, double margin) {
  return (p.x1 < -margin && p.x2 < -margin) || (p.y1 < -margin && p.y2 < -margin) ||
         (p.x1 > width + margin && p.x2 > width + margin) ||
         (p.y1 > height + margin && p.y2 > height + margin);
}

// Builds one storm's pieces: each passing point is joined to the previous
// passing point, whatever failed between them. project(lat, lon, &x, &y)
// gives the pixel of a position.
template <typename Project>
void BuildCycloneTrack(const Cyclone& storm, const CycloneFilter& filter,
                       const ElNinoYears& elNinoYears, double centreLon, Project&& project,
                       CycloneMonthCache* cache, std::vector<TrackPiece>* out) {
  bool havePrevious = false;
  double prevLon = 0, prevX = 0, prevY = 0;
  for (const CycloneState& point : storm.states) {
    if (!CyclonePointPasses(point, filter, elNinoYears, cache)) continue;
    double x = 0, y = 0;
    project(point.lat, point.lon, &x, &y);
    if (havePrevious && !CrossesOppositeMeridian(centreLon, prevLon, point.lon)) {
      TrackPiece piece{prevX, prevY, x, y, 0, 0, 0};
      CycloneColour(point, &piece.red, &piece.green, &piece.blue);
      out->push_back(piece);
    }
    havePrevious = true;
    prevLon = point.lon;
    prevX = x;
    prevY = y;
  }
}

}  // namespace zonalis

#endif  // ZONALIS_RENDER_GEOMETRY_CYCLONE_FILTER_H
