// What the engine and the dialogs need of each other, so that neither knows
// the other's insides: the engine talks to an EngineUi (the main dialog and
// its configuration dialog, in src/ui), the main dialog to an EngineValues
// (the engine, once it has loaded).
#ifndef ZONALIS_ENGINE_ENGINE_UI_H
#define ZONALIS_ENGINE_ENGINE_UI_H

#include <wx/datetime.h>
#include <wx/string.h>

#include "data/cyclones.h"
#include "zonalis_types.h"

class wxWindow;

namespace zonalis {

class ZonalisDisplaySettings;

struct ViewSettings;

class EngineUi {
 public:
  virtual ~EngineUi() = default;

  // The parent of the engine's progress and message dialogs.
  virtual wxWindow* ProgressParent() = 0;
  // The per-type display records the renderers and look-ups read; null
  // when there is no configuration dialog to hold them.
  virtual ZonalisDisplaySettings* DisplaySettings() = 0;
  // Writes what the dialogs show into the settings model.
  virtual void PublishView(ViewSettings* view) const = 0;
  // A cancelled isobar build unticks the type's isobars on the Standard
  // Displays page; false when there is no such page.
  virtual bool UntickIsoBars(int type) = 0;
  // Offers the download page after a file failed to load; `dir` is where
  // the data belongs.
  virtual void ShowMissingDataPrompt(const wxString& dir) = 0;

  // What loading found, for the controls that depend on it.
  virtual void DataTypeLoaded(int type) = 0;
  virtual void CyclonesLoaded() = 0;
  virtual void BasinMissing(CycloneBasin basin) = 0;
  virtual void ElNinoYearsMissing() = 0;
  // The first day the cyclone filter starts on, after a complete load.
  virtual void SetStartDate(const wxDateTime& date) = 0;
};

// What the main dialog reads of the engine for the values under the cursor.
class EngineValues {
 public:
  virtual ~EngineValues() = default;
  virtual void SelectMonth(int month) = 0;
  virtual double DisplayValueAt(ValueKind kind, int type, double lat, double lon) const = 0;
};

}  // namespace zonalis

#endif  // ZONALIS_ENGINE_ENGINE_UI_H
