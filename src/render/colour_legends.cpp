// The legends of the colour maps drawn this frame: the quantity and month,
// the map's colours along a bar and round values in the user's unit, in the
// lower left corner above the chart bar, stacked.
#include <wx/window.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/overlay_engine.h"
#include "render/geometry/colour_legend.h"
#include "settings/display_settings.h"
#include "settings/view_settings.h"

namespace zonalis {

namespace {

constexpr int kLegendPointSize = 8;
const zonalis::LegendMetrics kMetrics;

// The bar's colour at a position along it: the stops blend linearly, as the
// map does between table entries.
MapColour BarColour(const std::vector<zonalis::LegendStop>& stops, double position) {
  if (stops.empty()) return MapColour{0, 0, 0, 255};
  if (position <= stops.front().position) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    if (position > stops[i].position) continue;
    const zonalis::LegendStop& a = stops[i - 1];
    const zonalis::LegendStop& b = stops[i];
    const double span = b.position - a.position;
    const double t = span > 0 ? (position - a.position) / span : 1;
    auto mix = [t](uint8_t x, uint8_t y) {
      return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return MapColour{mix(a.colour.red, b.colour.red), mix(a.colour.green, b.colour.green),
                     mix(a.colour.blue, b.colour.blue),
                     mix(a.colour.transparency, b.colour.transparency)};
  }
  return stops.back().colour;
}

}  // namespace

bool ZonalisOverlayEngine::HasMapData(int type, int slot) const {
  if (!IsValidDataType(type) || !IsValidMonth(slot)) return false;
  auto any = [slot](const std::array<LoadState, MONTH_COUNT>& states) {
    if (slot < MONTH_COUNT) return states[slot] == LoadState::Loaded;
    return std::any_of(states.begin(), states.end(),
                       [](LoadState s) { return s == LoadState::Loaded; });
  };
  if (type == WIND_DATA) return any(m_windState);
  if (type == CURRENT_DATA) return any(m_currentState);
  return m_gridState[type] == LoadState::Loaded;
}

void ZonalisOverlayEngine::DrawColourLegends(const std::vector<int>& types, PlugIn_ViewPort* vp) {
  if (!vp || types.empty() || !m_displaySettings || !m_view.Current().showLegend) return;
  struct Box {
    zonalis::ColourLegend legend;
    zonalis::LegendBoxLayout layout;
  };
  std::vector<Box> boxes;
  std::vector<zonalis::LegendTextSize> sizes;
  auto measure = [this](const wxString& text) {
    const wxSize s = TextMarkSize(text, kLegendPointSize);
    return zonalis::LegendTextSize{s.x, s.y};
  };
  for (int type : types) {
    const int slot = type == SEADEPTH_DATA ? 0 : m_selectedMonth;
    zonalis::ColourLegend legend =
        zonalis::BuildColourLegend(type, slot, (*m_displaySettings)[type].Units);
    if (!legend.valid || legend.ticks.empty()) continue;
    std::vector<zonalis::LegendTextSize> labels;
    for (const zonalis::LegendTick& tick : legend.ticks) labels.push_back(measure(tick.label));
    zonalis::LegendBoxLayout layout = zonalis::LayoutLegendBox(
        legend, measure(legend.title), measure(legend.unitName), labels, kMetrics);
    sizes.push_back(zonalis::LegendTextSize{layout.width, layout.height});
    boxes.push_back(Box{std::move(legend), std::move(layout)});
  }
  if (boxes.empty()) return;

  // The main dialog's place, when it is open over the chart.
  std::vector<zonalis::LegendRect> keepOut;
  if (wxWindow* dialog = DialogWindow()) {
    wxWindow* canvas = dialog->GetParent();
    if (dialog->IsShown() && canvas) {
      const wxRect r = dialog->GetScreenRect();
      const wxPoint at = canvas->ScreenToClient(r.GetPosition());
      keepOut.push_back(zonalis::LegendRect{at.x, at.y, r.width, r.height});
    }
  }
  const std::vector<zonalis::LegendPlacement> placed = zonalis::StackLegends(
      sizes, vp->viewRectWidth, vp->viewRectHeight, GetChartbarHeight(), keepOut);

  for (size_t i = 0; i < boxes.size() && i < placed.size(); ++i) {
    if (!placed[i].placed) continue;
    const zonalis::ColourLegend& legend = boxes[i].legend;
    const zonalis::LegendBoxLayout& layout = boxes[i].layout;
    const double left = placed[i].rect.x, top = placed[i].rect.y;
    DrawFilledRect(left, top, layout.width, layout.height, *wxWHITE, 220);

    const zonalis::LegendRect& bar = layout.bar;
    if (legend.translucent) {
      const int cell = std::max(1, kMetrics.checkerCell);
      for (int y = 0; y < bar.height; y += cell)
        for (int x = 0; x < bar.width; x += cell)
          DrawFilledRect(left + bar.x + x, top + bar.y + y, std::min(cell, bar.width - x),
                         std::min(cell, bar.height - y),
                         ((x / cell + y / cell) % 2) ? wxColour(150, 150, 150) : *wxWHITE, 255);
    }
    for (int x = 0; x < bar.width; ++x) {
      const double position = bar.width > 1 ? x / double(bar.width - 1) : 0;
      const MapColour c = BarColour(legend.stops, position);
      DrawFilledRect(left + bar.x + x, top + bar.y, 1, bar.height, wxColour(c.red, c.green, c.blue),
                     255 - c.transparency);
    }
    for (size_t t = 0; t < legend.ticks.size() && t < layout.tickX.size(); ++t) {
      DrawFilledRect(left + layout.tickX[t], top + layout.tickTop, 1,
                     std::max(1, layout.tickBottom - layout.tickTop), *wxBLACK, 255);
      const wxSize s = TextMarkSize(legend.ticks[t].label, kLegendPointSize);
      if (t < layout.labelX.size())
        DrawTextMark(left + layout.labelX[t] + s.x / 2.0, top + layout.labelY + s.y / 2.0,
                     legend.ticks[t].label, *wxBLACK, kLegendPointSize);
    }
    const wxSize title = TextMarkSize(legend.title, kLegendPointSize);
    DrawTextMark(left + layout.titleX + title.x / 2.0, top + layout.titleY + title.y / 2.0,
                 legend.title, *wxBLACK, kLegendPointSize);
    const wxSize unit = TextMarkSize(legend.unitName, kLegendPointSize);
    DrawTextMark(left + layout.unitX + unit.x / 2.0, top + layout.unitY + unit.y / 2.0,
                 legend.unitName, *wxBLACK, kLegendPointSize);
  }
}

}  // namespace zonalis
