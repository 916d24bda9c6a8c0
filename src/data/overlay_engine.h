// The one object that holds all loaded data and draws every overlay.
#ifndef ZONALIS_DATA_OVERLAY_ENGINE_H
#define ZONALIS_DATA_OVERLAY_ENGINE_H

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
#include "plotara/plugin.h"
#include "render/geometry/arrow_geometry.h"
#include "render/geometry/isobar_map.h"

class ZonalisDialog;
class ZonalisConfigDialog;

// One cached colour-overlay texture (0 = not built yet).
struct OverlayTexture {
  unsigned int textureName = 0;
  int lastColumn = 0;
  int height = 0;
  // Set while its build runs: a redraw nested in the build's progress dialog
  // neither starts a second build nor draws the half-made texture.
  bool building = false;
};

// One circle outline about a screen point, in pixels.
struct OverlayCircle {
  double x, y, radius;
};

// A number label uploaded once as an OpenGL texture of its own.
struct NumberLabelTexture {
  unsigned int name = 0;
  int width = 0;
  int height = 0;
};

class ZonalisOverlayEngine;

namespace zonalis {
struct PolylineSet;
}

// Deletes the engine's textures when the engine is destroyed, whichever
// destructor body runs first.
class OverlayTextureReleaser {
 public:
  explicit OverlayTextureReleaser(ZonalisOverlayEngine* engine) : m_engine(engine) {}
  ~OverlayTextureReleaser();
  OverlayTextureReleaser(const OverlayTextureReleaser&) = delete;
  OverlayTextureReleaser& operator=(const OverlayTextureReleaser&) = delete;

 private:
  ZonalisOverlayEngine* m_engine;
};

class ZonalisOverlayEngine : public ZonalisDataStore {
 public:
  // Loads every data file under a cancellable progress dialog.
  explicit ZonalisOverlayEngine(ZonalisDialog* dialog);
  ~ZonalisOverlayEngine() override;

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
  void DrawNumbers(int type, PlugIn_ViewPort* vp);
  void DrawNumberLabel(int x, int y, const wxColour& colour, double value);
  wxImage& GetNumberLabel(double value);
  // The label's texture, made on first use with the OpenGL context current;
  // null when it cannot be made.
  const NumberLabelTexture* NumberLabelTextureFor(double value);
  // Deletes every label texture (with the overlay textures).
  void ReleaseNumberLabelTextures();
  void DrawDirectionArrows(int type, PlugIn_ViewPort* vp);
  void DrawWindAtlas(PlugIn_ViewPort* vp);
  void DrawCyclones(PlugIn_ViewPort* vp);
  void DrawCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp);

  ZonalisDialog* m_dialog = nullptr;  // not owned
  OverlayTexture m_overlayTextures[MONTH_SLOTS][DATA_TYPE_COUNT];
  wxDC* m_dc = nullptr;  // context of the redraw in progress; null with OpenGL
  // Label images by their text, which is all an image depends on.
  std::map<wxString, wxImage> m_numberLabels;
  // The same labels made into bitmaps for drawing contexts, once each.
  std::map<wxString, wxBitmap> m_numberLabelBitmaps;
  // And as OpenGL textures, once each.
  std::map<wxString, NumberLabelTexture> m_numberLabelTextures;
  // The drawing-context notice box, made once for its (translated) text.
  wxBitmap m_overlayMapNotice;
  wxString m_overlayMapNoticeText;
  OverlayTextureReleaser m_overlayTextureReleaser{this};  // after m_overlayTextures
  // Makes the progress reporter of an isobar build; unset, a progress
  // dialog over the given parent.
  std::function<std::unique_ptr<IsoBarProgress>(wxWindow* parent)> m_isoBarProgressFactory;

 protected:
  // Ticked in the main dialog and enabled in the type's settings.
  bool IsDataTypeShown(int type) const;

  void OnWindFileOpened() override;
  void OnCurrentFileOpened() override;
  void OnScalarGridLoaded(int type) override;
  void OnCyclonesLoaded(CycloneBasin basin, bool loaded) override;
  void OnAllCyclonesLoaded(bool anyLoaded) override;
  void OnElNinoYearsLoaded(bool loaded) override;

 private:
  ZonalisConfigDialog* ConfigDialog() const;
  // "MemoryBudgetMB" under the dialog group, when the store has one.
  void ReadMemoryBudget();
  // Offers the download page when a file was missing.
  void ShowMissingDataPrompt(const wxString& dir);
};

// OpenGL line and circle outline in the current colour and width.
void DrawGLLine(double x1, double y1, double x2, double y2);
void DrawGLCircle(double x, double y, double radius);

// The data directory under the host's shared data location, ending in "/".
wxString DataDirectory();

#endif  // ZONALIS_DATA_OVERLAY_ENGINE_H
