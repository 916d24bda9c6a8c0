// The windgram: one column per month with the points of sail stacked, the
// gale share and the storms per year marked and the best months picked out.
#ifndef ZONALIS_TOOLS_PASSAGE_WINDGRAM_H
#define ZONALIS_TOOLS_PASSAGE_WINDGRAM_H

#include <wx/image.h>

#include <string>

#include "passage_analysis.h"

namespace zonalis::passage {

// Drawn with the toolkit's graphics context on an image. The months are
// those of the result (the whole year last when present).
wxImage DrawWindgram(const PassageResult& result, const std::string& title,
                     const std::string& subtitle, double radiusNm);

}  // namespace zonalis::passage

#endif  // ZONALIS_TOOLS_PASSAGE_WINDGRAM_H
