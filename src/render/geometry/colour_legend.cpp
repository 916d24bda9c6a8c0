// Legend contents and layout for the colour maps.
#include "render/geometry/colour_legend.h"

#include <wx/intl.h>

#include <algorithm>
#include <cmath>

#include "query/units.h"
#include "zonalis_types.h"

namespace zonalis {
namespace {

constexpr int kMinTicks = 5;
constexpr int kMaxTicks = 8;

const char* const kMonthNames[MONTH_COUNT] = {
    wxTRANSLATE("January"), wxTRANSLATE("February"), wxTRANSLATE("March"),
    wxTRANSLATE("April"),   wxTRANSLATE("May"),      wxTRANSLATE("June"),
    wxTRANSLATE("July"),    wxTRANSLATE("August"),   wxTRANSLATE("September"),
    wxTRANSLATE("October"), wxTRANSLATE("November"), wxTRANSLATE("December"),
};

// Multiples of step within [low, high], with a little slack so that a range
// end that is itself a multiple (32 F, 0 C) is not lost to rounding.
int MultiplesIn(double low, double high, double step, double* first) {
  const double slack = step * 1e-9;
  const double a = std::ceil((low - slack) / step);
  const double b = std::floor((high + slack) / step);
  *first = a;
  return b >= a ? static_cast<int>(b - a) + 1 : 0;
}

}  // namespace

std::vector<double> RoundTicks(double low, double high, double* step) {
  std::vector<double> ticks;
  if (step) *step = 0;
  if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) return ticks;

  // The roundest mantissa that gives an acceptable count wins; a decade is
  // tried from the one that gives about kMaxTicks upwards.
  const double mantissas[] = {1, 2, 5, 2.5};
  const double span = high - low;
  const double baseDecade = std::floor(std::log10(span / kMaxTicks));
  double bestStep = 0;
  int bestMiss = 1 << 30;
  for (double mantissa : mantissas) {
    for (int d = -1; d <= 2; ++d) {
      const double s = mantissa * std::pow(10.0, baseDecade + d);
      double first = 0;
      const int count = MultiplesIn(low, high, s, &first);
      const int miss =
          count < kMinTicks ? kMinTicks - count : (count > kMaxTicks ? count - kMaxTicks : 0);
      if (miss < bestMiss) {
        bestMiss = miss;
        bestStep = s;
      }
      if (miss == 0) break;
    }
    if (bestMiss == 0) break;
  }
  double first = 0;
  const int count = MultiplesIn(low, high, bestStep, &first);
  for (int i = 0; i < count; ++i) {
    double v = (first + i) * bestStep;
    if (std::fabs(v) < bestStep * 1e-9) v = 0;  // no -0
    ticks.push_back(v);
  }
  if (step) *step = bestStep;
  return ticks;
}

wxString FormatTickValue(double value, double step) {
  int decimals = 0;
  if (step > 0 && std::isfinite(step)) {
    // Enough decimals that every multiple of the step is written exactly:
    // 0.25 needs two, 2.5 one, 20 none.
    while (decimals < 6) {
      const double scaled = step * std::pow(10.0, decimals);
      if (std::fabs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) break;
      ++decimals;
    }
  }
  const double shown = std::fabs(value) < 0.5 * std::pow(10.0, -decimals) ? 0.0 : value;
  return wxString::Format(wxString::Format("%%.%df", decimals), shown);
}

ColourLegend BuildColourLegend(int type, int month, int units) {
  ColourLegend legend;
  const ColourMap& map = ColourMapForType(type);
  if (!IsValidDataType(type) || map.count < 2) return legend;

  const UnitFamily family = DataTypeUnitFamily(type);
  const double factor = UnitFactor(family, units);
  const double offset = UnitOffset(family, units);
  const int unit = units >= 0 && units < UnitCount(family) ? units : 0;
  legend.unitName = wxGetTranslation(UnitNames[static_cast<int>(family)][unit].name);

  const wxString name = DataTypeDisplayName(type);
  if (type == SEADEPTH_DATA) {
    legend.title = name;
  } else {
    const wxString when =
        month >= 0 && month < MONTH_COUNT ? wxGetTranslation(kMonthNames[month]) : _("All months");
    // TRANSLATORS: legend title, the quantity then the month.
    legend.title = wxString::Format(_("%s, %s"), name, when);
  }

  const double low = map.entries[0].value;
  const double high = map.entries[map.count - 1].value;
  const double span = high - low;
  for (int i = 0; i < map.count; ++i) {
    const ColourMapEntry& e = map.entries[i];
    legend.stops.push_back(LegendStop{
        (e.value - low) / span,
        MapColour{uint8_t(e.rgb >> 16), uint8_t(e.rgb >> 8), uint8_t(e.rgb), e.transparency}});
    if (e.transparency != 0) legend.translucent = true;
  }

  // Ticks are chosen where the user reads them and taken back to the
  // table's unit for their place and colour. The conversion is increasing
  // for every unit, so the bar's ends convert to the display range's ends.
  const double displayLow = (low + offset) * factor;
  const double displayHigh = (high + offset) * factor;
  for (double v : RoundTicks(displayLow, displayHigh, &legend.tickStep)) {
    LegendTick tick;
    tick.displayValue = v;
    tick.baseValue = v / factor - offset;
    tick.position = std::clamp((tick.baseValue - low) / span, 0.0, 1.0);
    tick.colour = MapColourForValue(type, tick.baseValue);
    tick.label = FormatTickValue(v, legend.tickStep);
    legend.ticks.push_back(tick);
  }
  legend.valid = !legend.ticks.empty();
  return legend;
}

LegendBoxLayout LayoutLegendBox(const ColourLegend& legend, const LegendTextSize& title,
                                const LegendTextSize& unit,
                                const std::vector<LegendTextSize>& labels, const LegendMetrics& m) {
  LegendBoxLayout box;
  // Labels hang centred under their ticks, so the first and last may reach
  // past the bar's ends; the bar moves in to keep them inside the box.
  int overhangLeft = 0, overhangRight = 0, labelHeight = 0;
  const size_t n = legend.ticks.size();
  for (size_t i = 0; i < n && i < labels.size(); ++i) {
    const int centre = static_cast<int>(std::lround(legend.ticks[i].position * m.barWidth));
    overhangLeft = std::max(overhangLeft, labels[i].width / 2 - centre);
    overhangRight = std::max(overhangRight, centre + (labels[i].width + 1) / 2 - m.barWidth);
    labelHeight = std::max(labelHeight, labels[i].height);
  }

  const int barX = m.padding + overhangLeft;
  box.titleX = m.padding;
  box.titleY = m.padding;
  const int barY = m.padding + title.height + m.lineGap;
  box.bar = LegendRect{barX, barY, m.barWidth, m.barHeight};
  box.unitX = barX + m.barWidth + std::max(overhangRight, 0) + m.lineGap * 2;
  box.unitY = barY + (m.barHeight - unit.height) / 2;
  box.tickTop = barY + m.barHeight;
  box.tickBottom = box.tickTop + m.tickLength;
  box.labelY = box.tickBottom + m.lineGap;
  for (size_t i = 0; i < n; ++i) {
    const int x = barX + static_cast<int>(std::lround(legend.ticks[i].position * m.barWidth));
    box.tickX.push_back(x);
    const int w = i < labels.size() ? labels[i].width : 0;
    box.labelX.push_back(x - w / 2);
  }
  const int contentRight = std::max(box.unitX + unit.width, m.padding + title.width);
  box.width = contentRight + m.padding;
  const int unitBottom = box.unitY + unit.height;
  box.height = std::max(box.labelY + labelHeight, unitBottom) + m.padding;
  return box;
}

std::vector<LegendPlacement> StackLegends(const std::vector<LegendTextSize>& boxes, int canvasWidth,
                                          int canvasHeight, int chartbarHeight,
                                          const std::vector<LegendRect>& keepOut, int margin,
                                          int gap) {
  std::vector<LegendPlacement> out(boxes.size());
  const int baseline = canvasHeight - std::max(chartbarHeight, 0) - margin;
  int x = margin;
  int bottom = baseline;
  int columnRight = x;  // right edge of the widest box in this column
  bool columnUsed = false;
  for (size_t i = 0; i < boxes.size(); ++i) {
    const LegendTextSize& size = boxes[i];
    if (size.width <= 0 || size.height <= 0) continue;
    // Every pass moves x right or places the box, so this ends; the cap is
    // a guard against a keep-out list that is not sane.
    for (int pass = 0; pass < 64; ++pass) {
      if (x + size.width > canvasWidth - margin) break;  // no room to the right
      LegendRect r{x, bottom - size.height, size.width, size.height};
      if (r.y < margin) {
        if (!columnUsed) break;  // too tall for the canvas at all
        x = columnRight + gap;
        bottom = baseline;
        columnRight = x;
        columnUsed = false;
        continue;
      }
      const LegendRect* blocker = nullptr;
      for (const LegendRect& k : keepOut)
        if (r.Intersects(k) && (!blocker || k.Right() > blocker->Right())) blocker = &k;
      if (blocker) {
        // Start a fresh column right of the dialog; the boxes already in
        // this column stay where they are.
        x = std::max(blocker->Right() + gap, columnUsed ? columnRight + gap : x + 1);
        bottom = baseline;
        columnRight = x;
        columnUsed = false;
        continue;
      }
      out[i].placed = true;
      out[i].rect = r;
      bottom = r.y - gap;
      columnRight = std::max(columnRight, r.Right());
      columnUsed = true;
      break;
    }
  }
  return out;
}

}  // namespace zonalis
