/*
 * Paints the whole-route months as stacked percentage bars into an off-screen image, with storms
 * per year as a line over them on a scale of its own; the statistics of single legs are not drawn.
 * The storm scale is worked out first, because the right axis and the dots both depend on it.
 * After that the order of the calls is the order of the layers: highlights of the best months,
 * grid, bars with their gale marks, storm line, axes and key. If no graphics context can be made,
 * the result is an invalid wxImage, which a caller can detect with IsOk().
 */
#include "windgram.h"

#include <wx/brush.h>
#include <wx/graphics.h>
#include <wx/pen.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "passage_options.h"
#include "query/angles.h"

namespace zonalis::passage {

namespace {

constexpr int kWidth = 960, kHeight = 560;
// The margins leave a plot of 810 by 362 pixels. The top one also holds the titles and the labels
// above the columns, the bottom one the month names and the key.
constexpr int kLeft = 70, kRight = 80, kTop = 78, kBottom = 120;

// The plot and the key take their colours from here, so the two cannot drift apart.
const wxColour kBeating(214, 76, 62), kReaching(240, 176, 60), kRunning(70, 140, 200),
    kCalm(190, 190, 190), kGale(20, 20, 20), kStorms(128, 40, 160), kBest(255, 244, 170),
    kAxis(60, 60, 60);

}  // namespace

wxImage DrawWindgram(const PassageResult& result, const std::string& title,
                     const std::string& subtitle, double radiusNm) {
  wxImage image(kWidth, kHeight);
  image.SetRGB(wxRect(0, 0, kWidth, kHeight), 255, 255, 255);
  std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(image));
  if (!gc) return wxImage();
  gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);

  const wxFont titleFont(wxFontInfo(13).Family(wxFONTFAMILY_SWISS).Bold());
  const wxFont textFont(wxFontInfo(9).Family(wxFONTFAMILY_SWISS));
  const wxFont smallFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS));
  // The anchor is the part of the text's width that lies before the given point: 0 starts there,
  // 0.5 centres, 1 ends there. Turned by a quarter circle the text runs upwards, so the shift
  // moves to y: a label 40 wide with anchor 0.5 starts 20 pixels below the point.
  auto text = [&](const wxString& s, double x, double y, const wxFont& font, const wxColour& colour,
                  double anchor = 0, double angle = 0) {
    gc->SetFont(font, colour);
    double w = 0, h = 0;
    gc->GetTextExtent(s, &w, &h);
    if (angle != 0) {
      gc->DrawText(s, x, y + w * anchor, angle);
    } else {
      gc->DrawText(s, x - w * anchor, y);
    }
  };
  text(wxString::FromUTF8(title), kWidth / 2.0, 10, titleFont, *wxBLACK, 0.5);
  text(wxString::FromUTF8(subtitle), kWidth / 2.0, 34, textFont, kAxis, 0.5);

  const double plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
  const double x0 = kLeft, y0 = kTop, yBase = kTop + plotH;
  // At least one column, so that an empty result draws bare axes and does not divide by zero.
  const size_t n = std::max<size_t>(1, result.route.size());
  const double column = plotW / n, bar = column * 0.62;

  double maxStorms = 0;
  // The whole year adds up every month; it is written, not plotted, so that
  // it does not flatten the months.
  for (const PassageStats& s : result.route)
    if (s.month < 12 && std::isfinite(s.stormsPerYear))
      maxStorms = std::max(maxStorms, s.stormsPerYear);
  // Rounds up to the next half, so 1.2 gives 1.5. The floor of 0.5 keeps the division for the dots
  // valid when no storms were counted.
  const double stormTop = std::max(0.5, std::ceil(maxStorms * 2) / 2);

  // Best months first, behind everything.
  for (size_t i = 0; i < result.route.size(); ++i) {
    // Looked up by month number, not by column, so the highlight stays right whatever the order of
    // the rows.
    auto found =
        std::find(result.bestMonths.begin(), result.bestMonths.end(), result.route[i].month);
    if (found == result.bestMonths.end()) continue;
    gc->SetPen(*wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(kBest));
    gc->DrawRectangle(x0 + i * column + 1, y0 - 16, column - 2, plotH + 16);
    text(wxString::Format("best %d", int(found - result.bestMonths.begin()) + 1),
         x0 + (i + 0.5) * column, y0 - 15, smallFont, *wxBLACK, 0.5);
  }

  // Grid lines and the left axis (percent).
  gc->SetPen(wxPen(wxColour(225, 225, 225), 1));
  for (int p = 0; p <= 100; p += 20) {
    // Image y grows downwards, so values are subtracted from the base line: 20 percent lies 72.4
    // pixels above it.
    const double y = yBase - plotH * p / 100;
    gc->StrokeLine(x0, y, x0 + plotW, y);
    text(wxString::Format("%d", p), x0 - 8, y - 7, smallFont, kAxis, 1);
  }
  text("percent of observations", 16, y0 + plotH / 2, textFont, kAxis, 0.5, zonalis::kPi / 2);
  // Five labels at quarters of the storm scale, 0.00 to 2.00 in steps of 0.50 for a top of 2. The
  // grid lines stand at fifths and belong to the left axis only.
  for (int k = 0; k <= 4; ++k) {
    const double value = stormTop * k / 4, y = yBase - plotH * k / 4;
    text(wxString::Format("%.2f", value), x0 + plotW + 8, y - 7, smallFont, kStorms);
  }
  text(wxString::Format("storms per year within %.0f nm", radiusNm), kWidth - 22, y0 + plotH / 2,
       textFont, kStorms, 0.5, zonalis::kPi / 2);

  // The bars: points of sail share what is not calm; calm on top.
  std::vector<wxPoint2DDouble> stormPoints;
  for (size_t i = 0; i < result.route.size(); ++i) {
    const PassageStats& s = result.route[i];
    const double left = x0 + i * column + (column - bar) / 2;
    double y = yBase;
    const double calm = std::isfinite(s.calm) ? s.calm : 0;
    // Scales shares of the non-calm winds to shares of all observations, so that the stack fits
    // 100. With 10 percent calm, shares of 30, 40 and 30 become 27, 36 and 27, and calm fills the
    // last 10.
    const double open = (100 - calm) / 100;
    // Listed from the bottom up. Calm is dropped when the points of sail are missing, so such a
    // month shows its "no wind" label and not a lone grey block.
    const struct {
      double share;
      const wxColour& colour;
    } layers[] = {{s.beating * open, kBeating},
                  {s.reaching * open, kReaching},
                  {s.running * open, kRunning},
                  {std::isfinite(s.calm) && std::isfinite(s.beating) ? calm : NAN, kCalm}};
    gc->SetPen(*wxTRANSPARENT_PEN);
    for (const auto& layer : layers) {
      // A skipped layer leaves y alone, so the next one sits directly on the last one drawn.
      if (!std::isfinite(layer.share) || layer.share <= 0) continue;
      const double h = plotH * layer.share / 100;
      gc->SetBrush(wxBrush(layer.colour));
      gc->DrawRectangle(left, y - h, bar, h);
      y -= h;
    }
    if (!std::isfinite(s.beating))
      text("no wind", left + bar / 2, yBase - 20, smallFont, kAxis, 0.5);
    if (std::isfinite(s.gale)) {
      // Measured from the base line and not stacked, because gales are a share of all observations
      // and overlap the layers. The mark sticks out 4 pixels on both sides to stay visible against
      // the bar.
      const double gy = yBase - plotH * s.gale / 100;
      gc->SetPen(wxPen(kGale, 3));
      gc->StrokeLine(left - 4, gy, left + bar + 4, gy);
      text(wxString::Format("%.1f", s.gale), left + bar + 5, gy - 13, smallFont, kGale);
    }
    // The year's total would not fit a scale made from single months, so it is written above its
    // column. The other values are collected here and drawn after the loop, which keeps later bars
    // from covering the line. A month without a value adds no point, and the line runs straight
    // across its column.
    if (std::isfinite(s.stormsPerYear) && s.month == 12)
      text(wxString::Format("%.2f storms/yr", s.stormsPerYear), x0 + (i + 0.5) * column, y0 - 15,
           smallFont, kStorms, 0.5);
    else if (std::isfinite(s.stormsPerYear))
      stormPoints.emplace_back(x0 + (i + 0.5) * column,
                               yBase - plotH * std::min(1.0, s.stormsPerYear / stormTop));
    text(MonthAbbreviation(s.month), x0 + (i + 0.5) * column, yBase + 6, textFont, *wxBLACK, 0.5);
    if (std::isfinite(s.windSpeed))
      text(wxString::Format("%.0f kn", s.windSpeed), x0 + (i + 0.5) * column, yBase + 22, smallFont,
           kAxis, 0.5);
  }
  if (!stormPoints.empty()) {
    gc->SetPen(wxPen(kStorms, 2));
    // A line needs two points; a single month shows as a dot alone.
    if (stormPoints.size() > 1) gc->StrokeLines(stormPoints.size(), stormPoints.data());
    gc->SetBrush(wxBrush(kStorms));
    for (const wxPoint2DDouble& p : stormPoints) gc->DrawEllipse(p.m_x - 4, p.m_y - 4, 8, 8);
  }
  // Drawn after the bars, whose lower edges would otherwise cover the base line.
  gc->SetPen(wxPen(kAxis, 1));
  gc->StrokeLine(x0, yBase, x0 + plotW, yBase);
  gc->StrokeLine(x0, y0, x0, yBase);
  gc->StrokeLine(x0 + plotW, y0, x0 + plotW, yBase);
  text("month (mean wind speed below)", x0 + plotW / 2, yBase + 40, textFont, kAxis, 0.5);

  // The key.
  const struct {
    const char* label;
    wxColour colour;
    int kind;  // 0 box, 1 bar mark, 2 dot
  } key[] = {{"beating", kBeating, 0}, {"reaching", kReaching, 0}, {"running", kRunning, 0},
             {"calm", kCalm, 0},       {"gale %", kGale, 1},       {"storms per year", kStorms, 2},
             {"best month", kBest, 0}};
  double kx = kLeft;
  const double ky = kHeight - 40;
  for (const auto& k : key) {
    // A bar mark is a stroke and needs the pen; boxes and dots are filled and would get an outline
    // from it.
    gc->SetPen(k.kind == 1 ? wxPen(k.colour, 3) : *wxTRANSPARENT_PEN);
    gc->SetBrush(wxBrush(k.colour));
    if (k.kind == 0) gc->DrawRectangle(kx, ky, 14, 14);
    if (k.kind == 1) gc->StrokeLine(kx, ky + 7, kx + 14, ky + 7);
    if (k.kind == 2) gc->DrawEllipse(kx + 3, ky + 3, 8, 8);
    gc->SetFont(textFont, *wxBLACK);
    double w = 0, h = 0;
    gc->GetTextExtent(k.label, &w, &h);
    gc->DrawText(k.label, kx + 19, ky);
    // Moves on by the mark and its gap, the measured width of the label and a space of 22, so
    // labels do not overlap whatever font is in use.
    kx += 19 + w + 22;
  }
  gc.reset();  // flushes the drawing into the image
  return image;
}

}  // namespace zonalis::passage
