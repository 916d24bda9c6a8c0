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
// The same metrics lay out the box and paint its checkerboard, so layout and picture agree.
const zonalis::LegendMetrics kMetrics;

// The bar's colour at a position along it: the stops blend linearly, as the
// map does between table entries.
MapColour BarColour(const std::vector<zonalis::LegendStop>& stops, double position) {
  // Without stops the result has transparency 255, which MakeLegendPicture turns into alpha 0, so
  // the bar stays invisible.
  if (stops.empty()) return MapColour{0, 0, 0, 255};
  if (position <= stops.front().position) return stops.front().colour;
  for (size_t i = 1; i < stops.size(); ++i) {
    // Stops must be in ascending order of position. Two at one position make a hard step: that
    // position itself takes the earlier stop's colour, and anything past it blends away from the
    // later one.
    if (position > stops[i].position) continue;
    const zonalis::LegendStop& a = stops[i - 1];
    const zonalis::LegendStop& b = stops[i];
    const double span = b.position - a.position;
    const double t = span > 0 ? (position - a.position) / span : 1;
    auto mix = [t](uint8_t x, uint8_t y) {
      // The difference is taken as int, so falling channels work too: 200 towards 100 at t = 0.25
      // gives 175.
      return static_cast<uint8_t>(std::lround(x + (y - x) * t));
    };
    return MapColour{mix(a.colour.red, b.colour.red), mix(a.colour.green, b.colour.green),
                     mix(a.colour.blue, b.colour.blue),
                     mix(a.colour.transparency, b.colour.transparency)};
  }
  return stops.back().colour;
}

// Straight-alpha "over": `src` laid on `dst` with its top-left corner at
// (x0, y0), as blending draws one picture over another.
void CompositeOver(wxImage& dst, const wxImage& src, int x0, int y0) {
  // dst must already have an alpha channel, because its alpha is read and written below.
  const int w = dst.GetWidth(), h = dst.GetHeight();
  // The loops start inside src when the corner lies off dst: with y0 = -3 the first three source
  // rows are skipped.
  for (int y = std::max(0, -y0); y < src.GetHeight() && y0 + y < h; ++y)
    for (int x = std::max(0, -x0); x < src.GetWidth() && x0 + x < w; ++x) {
      const double sa = src.HasAlpha() ? src.GetAlpha(x, y) / 255.0 : 1;
      // Besides saving work, this keeps oa above zero for the division in mix.
      if (sa <= 0) continue;
      const int dx = x0 + x, dy = y0 + y;
      const double da = dst.GetAlpha(dx, dy) / 255.0;
      // Source alpha 51 over the box's 220 gives 51 + 220 * 0.8 = 227. Colours are weighted by
      // their alphas and divided by oa again, since wxImage stores them unmultiplied: black over
      // white there gives 198.
      const double oa = sa + da * (1 - sa);
      auto mix = [&](int s, int d) {
        return static_cast<unsigned char>(std::lround((s * sa + d * da * (1 - sa)) / oa));
      };
      dst.SetRGB(dx, dy, mix(src.GetRed(x, y), dst.GetRed(dx, dy)),
                 mix(src.GetGreen(x, y), dst.GetGreen(dx, dy)),
                 mix(src.GetBlue(x, y), dst.GetBlue(dx, dy)));
      dst.SetAlpha(dx, dy, static_cast<unsigned char>(std::lround(oa * 255)));
    }
}

// Replaces colour and alpha instead of blending, clipped to the image, which needs an alpha
// channel.
void FillOpaque(wxImage& image, int x0, int y0, int w, int h, unsigned char r, unsigned char g,
                unsigned char b) {
  for (int y = std::max(0, y0); y < std::min(image.GetHeight(), y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(image.GetWidth(), x0 + w); ++x) {
      image.SetRGB(x, y, r, g, b);
      image.SetAlpha(x, y, 255);
    }
}

// Where DrawTextMark puts the left (or top) edge of a text of `size` pixels
// centred half its size past `offset`.
int MarkEdge(int offset, int size) {
  // The centre is rounded first and the whole half size taken off after, so an odd size lands one
  // pixel further on: offset 10 gives 10 for size 4, but 11 for size 5.
  return static_cast<int>(std::lround(offset + size / 2.0)) - size / 2;
}

}  // namespace

// A slot below MONTH_COUNT asks for that month alone; a valid slot beyond it is satisfied by any
// loaded month.
bool ZonalisOverlayEngine::HasMapData(int type, int slot) const {
  if (!IsValidDataType(type) || !IsValidMonth(slot)) return false;
  auto any = [slot](const std::array<LoadState, MONTH_COUNT>& states) {
    if (slot < MONTH_COUNT) return states[slot] == LoadState::Loaded;
    return std::any_of(states.begin(), states.end(),
                       [](LoadState s) { return s == LoadState::Loaded; });
  };
  if (type == WIND_DATA) return any(m_windState);
  if (type == CURRENT_DATA) return any(m_currentState);
  // The other types have a single load state for all their months, so the slot plays no part here.
  return m_gridState[type] == LoadState::Loaded;
}

// Collects or builds one box per type, refreshes the area to keep clear of, then stacks the boxes
// and draws those that found a place.
void ZonalisOverlayEngine::DrawColourLegends(const std::vector<int>& types, PlugIn_ViewPort* vp) {
  if (!vp || types.empty() || !m_displaySettings || !m_view.Current().showLegend) return;
  std::vector<const ZonalisRenderState::LegendBox*> boxes;
  std::vector<zonalis::LegendTextSize> sizes;
  for (int type : types) {
    // Sea depth does not vary by month; a fixed slot lets its box survive a change of month.
    const int slot = type == SEADEPTH_DATA ? 0 : m_selectedMonth;
    const int units = (*m_displaySettings)[type].Units;
    // Pointers to these entries are kept while later types insert more, so the container must not
    // move its elements.
    ZonalisRenderState::LegendBox& box = m_render.m_legendBoxes[std::make_tuple(type, slot, units)];
    // An empty key marks a box not built yet. It is set last, after legend and layout are
    // complete, and from then on the box is reused as it stands.
    if (box.pictureKey.empty()) {
      box.legend = zonalis::BuildColourLegend(type, slot, units);
      if (!box.legend.valid || box.legend.ticks.empty()) continue;  // tried again next frame
      auto measure = [this](const wxString& text) {
        const wxSize s = TextMarkSize(text, kLegendPointSize);
        return zonalis::LegendTextSize{s.x, s.y};
      };
      std::vector<zonalis::LegendTextSize> labels;
      for (const zonalis::LegendTick& tick : box.legend.ticks)
        labels.push_back(measure(tick.label));
      box.layout = zonalis::LayoutLegendBox(box.legend, measure(box.legend.title),
                                            measure(box.legend.unitName), labels, kMetrics);
      box.pictureKey = wxString::Format("\x02legend %d %d %d ", type, slot, units) +
                       box.legend.title + "\n" + box.legend.unitName;
    }
    // Both lists grow together, and a skipped type enters neither, so index i means the same
    // legend in both.
    sizes.push_back(zonalis::LegendTextSize{box.layout.width, box.layout.height});
    boxes.push_back(&box);
  }
  if (boxes.empty()) return;

  // The main dialog's place, when it is open over the chart; looked up again
  // only when it or the chart's window has moved.
  ZonalisRenderState::LegendKeepOut& keep = m_render.m_legendKeepOut;
  wxWindow* dialog = DialogWindow();
  wxWindow* canvas = dialog ? dialog->GetParent() : nullptr;
  wxWindow* frame = canvas ? wxGetTopLevelParent(canvas) : nullptr;
  const bool shown = dialog && canvas && dialog->IsShown();
  // This rectangle is relative to the parent, so it stays the same when the whole window moves;
  // the frame's rectangle shows that case.
  const wxRect dialogRect = shown ? dialog->GetRect() : wxRect();
  const wxRect frameRect = frame ? frame->GetRect() : wxRect();
  if (!keep.known || keep.shown != shown || keep.dialog != dialogRect || keep.frame != frameRect) {
    keep.rects.clear();
    if (shown) {
      const wxRect r = dialog->GetScreenRect();
      // The legends are placed in the chart window's own coordinates, so the dialog's screen
      // position is converted to them.
      const wxPoint at = canvas->ScreenToClient(r.GetPosition());
      keep.rects.push_back(zonalis::LegendRect{at.x, at.y, r.width, r.height});
    }
    keep.known = true;
    keep.shown = shown;
    keep.dialog = dialogRect;
    keep.frame = frameRect;
  }
  const std::vector<zonalis::LegendPlacement> placed = zonalis::StackLegends(
      sizes, vp->viewRectWidth, vp->viewRectHeight, GetChartbarHeight(), keep.rects);

  // Placements come back in the order of the sizes; a legend without room is left out for this
  // frame.
  for (size_t i = 0; i < boxes.size() && i < placed.size(); ++i) {
    if (!placed[i].placed) continue;
    const ZonalisRenderState::LegendBox& box = *boxes[i];
    DrawCachedPicture(placed[i].rect.x, placed[i].rect.y, box.pictureKey,
                      [this, &box] { return MakeLegendPicture(box.legend, box.layout); });
  }
}

// Paints from back to front: white box, checkerboard, colours, then ticks and texts. Each step
// covers or blends with what is already there, so the order matters.
wxImage ZonalisOverlayEngine::MakeLegendPicture(const zonalis::ColourLegend& legend,
                                                const zonalis::LegendBoxLayout& layout) {
  if (layout.width <= 0 || layout.height <= 0) return wxImage();
  // The box: white, a little translucent over the chart.
  wxImage box(layout.width, layout.height, false);
  box.InitAlpha();
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x) {
      box.SetRGB(x, y, 255, 255, 255);
      box.SetAlpha(x, y, 220);
    }
  // The bar: a checkerboard under a translucent table, then the colours
  // with the table's opacity, blending linearly between its entries.
  const zonalis::LegendRect& bar = layout.bar;
  if (legend.translucent) {
    // At least 1, since a step of zero would never end the loops below.
    const int cell = std::max(1, kMetrics.checkerCell);
    for (int y = 0; y < bar.height; y += cell)
      for (int x = 0; x < bar.width; x += cell) {
        const unsigned char v = ((x / cell + y / cell) % 2) ? 150 : 255;
        // The last cell is cut at the bar's edge: cells of 4 on a bar 10 wide end with one of 2.
        FillOpaque(box, bar.x + x, bar.y + y, std::min(cell, bar.width - x),
                   std::min(cell, bar.height - y), v, v, v);
      }
  }
  if (bar.width > 0 && bar.height > 0) {
    wxImage colours(bar.width, bar.height, false);
    colours.InitAlpha();
    for (int x = 0; x < bar.width; ++x) {
      // The first column is position 0 and the last exactly 1, so both end colours show; a bar one
      // pixel wide would divide by zero.
      const double position = bar.width > 1 ? x / double(bar.width - 1) : 0;
      const MapColour c = BarColour(legend.stops, position);
      for (int y = 0; y < bar.height; ++y) {
        colours.SetRGB(x, y, c.red, c.green, c.blue);
        // Tables store transparency, images store opacity, hence the inversion.
        colours.SetAlpha(x, y, static_cast<unsigned char>(255 - c.transparency));
      }
    }
    CompositeOver(box, colours, bar.x, bar.y);
  }
  // Ticks, their values, the title and the unit, in black.
  for (size_t t = 0; t < legend.ticks.size() && t < layout.tickX.size(); ++t) {
    // A tick is one pixel wide and at least one high, even if the layout gives it no height.
    FillOpaque(box, layout.tickX[t], layout.tickTop, 1,
               std::max(1, layout.tickBottom - layout.tickTop), 0, 0, 0);
    // A tick without a label position still keeps its mark.
    if (t >= layout.labelX.size()) continue;
    const wxImage& label = TextMarkImage(legend.ticks[t].label, *wxBLACK, kLegendPointSize);
    if (label.IsOk())
      CompositeOver(box, label, MarkEdge(layout.labelX[t], label.GetWidth()),
                    MarkEdge(layout.labelY, label.GetHeight()));
  }
  auto text = [&](const wxString& s, int x, int y) {
    const wxImage& image = TextMarkImage(s, *wxBLACK, kLegendPointSize);
    if (image.IsOk())
      CompositeOver(box, image, MarkEdge(x, image.GetWidth()), MarkEdge(y, image.GetHeight()));
  };
  text(legend.title, layout.titleX, layout.titleY);
  text(legend.unitName, layout.unitX, layout.unitY);
  return box;
}

}  // namespace zonalis
