// Isobars of one data type for the current month: the per-month map cache,
// builds on demand under a progress dialog, and redraws that arrive while a
// build is still running.
#include <wx/progdlg.h>

#include <memory>

#include "engine/overlay_engine.h"
#include "query/units.h"
#include "render/zonalis_isobar_map.h"
#include "settings/display_settings.h"

namespace zonalis {

namespace {
constexpr int kProgressMaximum = 177;

class IsoBarProgressDialog : public IsoBarProgress {
 public:
  explicit IsoBarProgressDialog(wxWindow* parent) : m_parent(parent) {}
  ~IsoBarProgressDialog() override { Close(); }

  void Open(const wxString& name) override {
    if (m_dialog) return;
    m_dialog = new wxProgressDialog(_("Building Isobar Map"), name, kProgressMaximum, m_parent,
                                    wxPD_CAN_ABORT | wxPD_ELAPSED_TIME);
  }
  bool Update(int value) override { return !m_dialog || m_dialog->Update(value, wxEmptyString); }
  void Close() override {
    if (m_dialog) m_dialog->Destroy();
    m_dialog = nullptr;
  }

 private:
  wxWindow* m_parent;
  wxProgressDialog* m_dialog = nullptr;
};

bool IsValidFor(const ZonalisIsoBarMap& map, double spacing, double step, int units) {
  // A stopped build left an incomplete map behind; it never counts as valid.
  return map.RequestedSpacing() == spacing && map.Step() == step && map.Units() == units &&
         !map.AbortRequested();
}
}  // namespace

void ZonalisOverlayEngine::RenderIsoBars(int type, PlugIn_ViewPort* vp) {
  if (!IsValidDataType(type) || !m_displaySettings || !vp) return;
  ZonalisTypeSettings& settings = (*m_displaySettings)[type];
  // A redraw nested in a build stores its own context; ours is this one.
  wxDC* const dc = m_render.m_dc;

  for (;;) {
    // A stored spacing the spin control would never give (0 or less) would
    // put every value on its own isobar: nothing to draw.
    if (!settings.IsoBars || settings.IsoBarSpacing <= 0) return;
    const int slot = type == SEADEPTH_DATA ? 0 : m_selectedMonth;
    if (!IsValidMonth(slot)) return;
    const double spacing = settings.IsoBarSpacing;
    const double step = IsoBarStepDegrees(settings.IsoBarStep);
    const int units = settings.Units;

    std::shared_ptr<ZonalisIsoBarMap>& cached = settings.IsoBarMaps[slot];
    if (cached) {
      if (IsValidFor(*cached, spacing, step, units)) {
        cached->Plot(dc, vp, !m_render.m_hostProjection && HostAgreesWithMercator(vp));
        if (type == SEALEVELPRESSURE_DATA) DrawPressureCentres(*cached, vp);
        return;
      }
      if (cached->IsBuilding()) {
        cached->RequestAbort();
        return;
      }
      cached.reset();
    }

    // Our own reference keeps the map alive whatever a nested redraw does
    // to the slot.
    auto map = std::make_shared<ZonalisIsoBarMap>(DataTypeDisplayName(type), spacing, step, this,
                                                  type, units);
    cached = map;
    wxWindow* parent = DialogWindow();
    std::unique_ptr<IsoBarProgress> progress = m_isoBarProgressFactory
                                                   ? m_isoBarProgressFactory(parent)
                                                   : std::make_unique<IsoBarProgressDialog>(parent);
    const bool finished = map->Build(progress.get());
    map->ReleaseEstimate();
    progress.reset();
    m_render.m_dc = dc;

    if (!finished && !map->AbortRequested()) {
      // Cancelled by the user: forget the map and stop asking for it.
      if (settings.IsoBarMaps[slot] == map) settings.IsoBarMaps[slot].reset();
      if (!DisableIsoBarsInDialog(type)) settings.IsoBars = false;
      return;
    }
    // Finished: the next pass finds the map valid and plots it. Aborted
    // because the settings or the month moved: the next pass replaces it.
  }
}

}  // namespace zonalis
