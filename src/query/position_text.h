// Positions typed by people: "LAT,LON" in degrees, and routes of them
// separated by semicolons. Shared by the tools and the viewer so that every
// command line reads a position the same way.
#ifndef ZONALIS_QUERY_POSITION_TEXT_H
#define ZONALIS_QUERY_POSITION_TEXT_H

#include <string>
#include <vector>

namespace zonalis {

struct LatLon {
  double lat = 0;
  double lon = 0;
};

// "LAT,LON": two finite decimal numbers around one comma, blanks allowed
// around each. No range check, so callers decide what a latitude may be.
bool ParseLatLon(const std::string& text, LatLon* position);

// "LAT,LON;LAT,LON;...": at least minimumCount positions, every latitude
// within +-90. False with a one-line reason naming the offending text.
bool ParseLatLonList(const std::string& text, size_t minimumCount, std::vector<LatLon>* positions,
                     std::string* error);

}  // namespace zonalis

#endif  // ZONALIS_QUERY_POSITION_TEXT_H
