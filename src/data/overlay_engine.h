// The one object that holds all loaded data and draws every overlay.
#ifndef ZONALIS_DATA_OVERLAY_ENGINE_H
#define ZONALIS_DATA_OVERLAY_ENGINE_H

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/string.h>

#include <functional>
#include <map>
#include <memory>

#include "data/data_store.h"
#include "plotara/plugin.h"
#include "render/geometry/isobar_map.h"

class ZonalisDialog;

// One cached colour-overlay texture (0 = not built yet).
struct OverlayTexture {
  unsigned int textureName = 0;
  int lastColumn = 0;
  int height = 0;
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

  // --- overlays ---------------------------------------------------------
  void DrawOverlayMap(int type, PlugIn_ViewPort* vp);
  void RenderIsoBars(int type, PlugIn_ViewPort* vp);
  void DrawNumbers(int type, PlugIn_ViewPort* vp);
  void DrawNumberLabel(int x, int y, const wxColour& colour, double value);
  wxImage& GetNumberLabel(double value);
  void DrawDirectionArrows(int type, PlugIn_ViewPort* vp);
  void DrawWindAtlas(PlugIn_ViewPort* vp);
  void DrawCyclones(PlugIn_ViewPort* vp);
  void DrawCycloneBasin(CycloneBasin basin, PlugIn_ViewPort* vp);

  ZonalisDialog* m_dialog = nullptr;  // not owned
  OverlayTexture m_overlayTextures[MONTH_SLOTS][DATA_TYPE_COUNT];
  wxDC* m_dc = nullptr;  // context of the redraw in progress; null with OpenGL
  std::map<wxString, wxImage> m_numberLabels;
  // Makes the progress reporter of an isobar build; unset, a progress
  // dialog over the given parent.
  std::function<std::unique_ptr<IsoBarProgress>(wxWindow* parent)> m_isoBarProgressFactory;

 protected:
  void OnWindFileOpened() override;
  void OnCurrentFileOpened() override;
  void OnScalarGridLoaded(int type) override;
};

// The data directory under the host's shared data location, ending in "/".
wxString DataDirectory();

#endif  // ZONALIS_DATA_OVERLAY_ENGINE_H
