// The one object that holds all loaded data and draws every overlay.
#ifndef ZONALIS_ENGINE_OVERLAY_ENGINE_H
#define ZONALIS_ENGINE_OVERLAY_ENGINE_H

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "data/data_store.h"
#include "engine/data_directory.h"
#include "engine/engine_ui.h"
#include "plotara/plugin.h"
#include "render/geometry/arrow_geometry.h"
#include "render/geometry/isobar_map.h"
#include "render/render_state.h"
#include "settings/view_settings.h"

namespace zonalis {

class ZonalisIsoBarMap;

// One circle outline about a screen point, in pixels.
struct OverlayCircle {
  double x, y, radius;
};

struct PolylineSet;

// The small interface comes first: a base placed after the store's hundreds
// of megabytes would lie further from the object's start than the
// sanitizers' type checks accept.
class ZonalisOverlayEngine : public zonalis::EngineValues, public ZonalisDataStore {
 public:
  // Loads every data file under a cancellable progress dialog over `dialog`,
  // which may be null (no dialogs: nothing to enable, prompt or untick).
  explicit ZonalisOverlayEngine(zonalis::EngineUi* dialog);
  ~ZonalisOverlayEngine() override;

  // --- what the main dialog reads -----------------------------------------
  void SelectMonth(int month) override { m_selectedMonth = month; }
  double DisplayValueAt(ValueKind kind, int type, double lat, double lon) const override {
    return LookupDisplayValue(kind, type, lat, lon);
  }

  // --- render dispatch and primitives ----------------------------------
  bool Render(wxDC* dc, PlugIn_ViewPort* vp);
  void DrawOverlayLine(double x1, double y1, double x2, double y2, const wxColour& colour,
                       int opacity, double width);
  void DrawOverlayCircle(double x, double y, double radius, const wxColour& colour, int opacity,
                         double width);
  // Many lines of one colour and width, as DrawOverlayLine draws each, but
  // stroked together on a drawing context.
  void DrawOverlayLines(const std::vector<OverlaySegment>& segments, const wxColour& colour,
                        int opacity, double width);
  // Many circles as DrawOverlayCircle draws each, stroked together likewise.
  void DrawOverlayCircles(const std::vector<OverlayCircle>& circles, const wxColour& colour,
                          int opacity, double width);
  // Polylines of one colour and width as DrawOverlayLine draws each of their
  // pieces: one path on a drawing context, one primitive in OpenGL.
  void DrawOverlayPolylines(const zonalis::PolylineSet& lines, const wxColour& colour, int opacity,
                            double width);

  // --- overlays ---------------------------------------------------------
  void DrawOverlayMap(int type, PlugIn_ViewPort* vp);
  void BuildOverlayTexture(OverlayTexture& record, int type, int slot);
  void DrawOverlayTexture(const OverlayTexture& record, PlugIn_ViewPort* vp, double transparency);
  void ReleaseOverlayTexture(OverlayTexture& record);
  // All 117 records; safe to call more than once.
  void ReleaseOverlayTextures();
  // In drawing-context mode: says, above the chart bar, that maps need OpenGL.
  void DrawOverlayMapNotice(PlugIn_ViewPort* vp);
  void RenderIsoBars(int type, PlugIn_ViewPort* vp);
  // "H" and "L" with their values over a sea-level pressure isobar map.
  void DrawPressureCentres(ZonalisIsoBarMap& map, PlugIn_ViewPort* vp);
  // A small text image centred on a pixel, in its own colours, in either
  // mode; lines are separated by "\n", the first one bold and larger.
  void DrawTextMark(double x, double y, const wxString& text, const wxColour& colour,
                    int pointSize = 14);
  // The pixel size DrawTextMark gives the text.
  wxSize TextMarkSize(const wxString& text, int pointSize = 14);
  // The image DrawTextMark draws for the text (kept with the labels).
  const wxImage& TextMarkImage(const wxString& text, const wxColour& colour, int pointSize = 14);
  // A picture kept in the label caches under `key` (made by `make` on first
  // use), drawn with its top-left corner on a pixel and blended by its alpha,
  // in either mode; its bitmap and texture go with the labels'.
  void DrawCachedPicture(int left, int top, const wxString& key,
                         const std::function<wxImage()>& make);
  void DrawNumbers(int type, PlugIn_ViewPort* vp);
  void DrawNumberLabel(int x, int y, const wxColour& colour, double value);
  // The labels in their order, as DrawNumberLabel draws each; in OpenGL
  // from the label atlas in one primitive where they fit in it.
  void DrawNumberLabels(const std::vector<NumberLabelPlacement>& labels);
  // The label's place in the atlas, packed on first use with the OpenGL
  // context current; null when the atlas is full or cannot be made.
  const NumberLabelAtlas::Slot* NumberLabelAtlasSlotFor(double value);
  wxImage& GetNumberLabel(double value);
  // The label's texture, made on first use with the OpenGL context current;
  // null when it cannot be made.
  const NumberLabelTexture* NumberLabelTextureFor(double value);
  // Deletes every label texture (with the overlay textures).
  void ReleaseNumberLabelTextures();
  void DrawDirectionArrows(int type, PlugIn_ViewPort* vp);
  void DrawWindAtlas(PlugIn_ViewPort* vp);
  void DrawCyclones(PlugIn_ViewPort* vp);
  // One basin's tracks, as DrawCyclones draws each basin when no layer
  // stands in for them.
  void DrawCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp);
  // Brings the basin's kept tracks up to the view, the filter and the
  // storms and adds its track starts; true when its polylines were made
  // anew.
  bool PrepareCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp);
  // True when this view is north-up Mercator and the host's pixels agree
  // with working them out here (checked once per view).
  bool HostAgreesWithMercator(PlugIn_ViewPort* vp);
  // The threads that share the work of drawing the tracks.
  zonalis::WorkerPool& TrackWorkers();
  // The basin's shown points brought up to its storms (whose fingerprint
  // is dataKey) and the filter, and their northings for a projection done
  // here; false when there is nothing to show.
  bool RefreshShownTracks(CycloneBasin basin, PlugIn_ViewPort* vp, bool mercator, uint64_t dataKey);
  // The basin's polylines and track starts for this view.
  void ProjectCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp, bool mercator);
  void StrokeCycloneBasin(CycloneBasin basin);
  // The lines of every basin in `basins`, from the kept raster where the
  // target allows it, stroked otherwise; true when the track start dots
  // came with them.
  bool DrawTrackLines(unsigned basins, PlugIn_ViewPort* vp);
  bool RasteriseTracks(unsigned basins, PlugIn_ViewPort* vp, bool smooth);
  // Strokes the basins and draws the track start dots into a new track
  // layer; false when the context cannot give one.
  bool MakeTrackLayer(unsigned basins, PlugIn_ViewPort* vp);
  // The same in OpenGL, for the current viewport; false when framebuffers
  // are not available or incomplete.
  bool MakeGLTrackLayer(unsigned basins, const int viewport[4], PlugIn_ViewPort* vp);
  void DrawGLTrackLayer();
  void ReleaseGLTrackLayer();
  // Over the tracks DrawCyclones drew: a dot where each begins, the years
  // when few are in view, and the key to their colours.
  void DrawCycloneMarkers(PlugIn_ViewPort* vp);
  zonalis::TrackMarkers PlaceCycloneMarkers(PlugIn_ViewPort* vp, zonalis::TrackMarkerStyle* style);
  void DrawTrackDots(const zonalis::TrackMarkers& markers);
  // The legends of the colour maps of these types, drawn this frame.
  void DrawColourLegends(const std::vector<int>& types, PlugIn_ViewPort* vp);
  // A legend's whole box as one picture: what a frame draws of it.
  wxImage MakeLegendPicture(const zonalis::ColourLegend& legend,
                            const zonalis::LegendBoxLayout& layout);
  // Whether the type has data for the month slot (any month for 12).
  bool HasMapData(int type, int slot) const;
  // A filled circle and a filled rectangle, in either mode.
  void DrawFilledDot(double x, double y, double radius, const wxColour& colour);
  void DrawFilledRect(double x, double y, double w, double h, const wxColour& colour, int opacity);

  // The main dialog, as what the engine needs of the dialogs; not owned.
  EngineUi* m_dialog = nullptr;
  // What the dialogs show, published by the main dialog when a frame reads it.
  zonalis::ViewSettingsModel m_view;
  // The drawing context of the frame and what drawing keeps between frames.
  ZonalisRenderState m_render;
  // Makes the progress reporter of an isobar build; unset, a progress
  // dialog over the given parent.
  std::function<std::unique_ptr<IsoBarProgress>(wxWindow* parent)> m_isoBarProgressFactory;

 protected:
  // Ticked in the main dialog and enabled in the type's settings.
  bool IsDataTypeShown(int type) const;
  // The main dialog as the parent of progress dialogs (null without one).
  wxWindow* DialogWindow() const { return m_dialog ? m_dialog->ProgressParent() : nullptr; }
  // A cancelled isobar build unticks the type's isobars on the Standard
  // Displays page; false when there is no such page.
  bool DisableIsoBarsInDialog(int type);

  void OnWindFileOpened() override;
  void OnCurrentFileOpened() override;
  void OnScalarGridLoaded(int type) override;
  void OnCyclonesLoaded(CycloneBasin basin, bool loaded) override;
  void OnAllCyclonesLoaded(bool anyLoaded) override;
  void OnElNinoYearsLoaded(bool loaded) override;

 private:
  // "MemoryBudgetMB" under the dialog group, when the store has one.
  void ReadMemoryBudget();
};

// OpenGL line and circle outline in the current colour and width.
void DrawGLLine(double x1, double y1, double x2, double y2);
void DrawGLCircle(double x, double y, double radius);

}  // namespace zonalis

#endif  // ZONALIS_ENGINE_OVERLAY_ENGINE_H
