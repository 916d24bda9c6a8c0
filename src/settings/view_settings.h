// What the dialogs show, as plain values: the settings model the renderers
// read instead of the dialogs' controls.
//
// The dialog is the publisher. The engine asks it to bring the model up to
// date whenever a frame reads it, so a control set by the program (which
// sends no event) is seen at the next frame exactly as a click is.
#ifndef ZONALIS_SETTINGS_VIEW_SETTINGS_H
#define ZONALIS_SETTINGS_VIEW_SETTINGS_H

#include <functional>

#include "data/cyclones.h"
#include "render/geometry/cyclone_filter.h"
#include "zonalis_types.h"

namespace zonalis {

// The wind atlas part of the Wind page.
struct AtlasSettings {
  bool shown = false;
  int size = 100;
  int spacing = 100;
  int opacity = 205;
};

struct ViewSettings {
  // The main dialog exists; without it nothing is drawn.
  bool controls = false;
  // And its configuration dialog; without it no atlas and no tracks.
  bool configuration = false;
  // The main dialog's check box of each data type, in data-type order.
  bool ticked[DATA_TYPE_COUNT] = {};
  bool cyclonesTicked = false;
  // The Cyclones page: which basins, and the filter with the dialog's month.
  bool basins[CYCLONE_BASIN_COUNT] = {};
  CycloneFilter cycloneFilter;
  AtlasSettings atlas;
  // The Standard Displays page's "Legend": keys to the colour maps drawn.
  bool showLegend = true;
};

// Holds the copy and the publisher that fills it.
class ViewSettingsModel {
 public:
  using Publisher = std::function<void(ViewSettings*)>;

  // Unset (or published by nobody), the model says there are no controls.
  void SetPublisher(Publisher publisher) { m_publisher = std::move(publisher); }

  // The values as the dialogs show them now.
  const ViewSettings& Current() const {
    m_current = ViewSettings();
    if (m_publisher) m_publisher(&m_current);
    return m_current;
  }

 private:
  Publisher m_publisher;
  mutable ViewSettings m_current;
};

}  // namespace zonalis

#endif  // ZONALIS_SETTINGS_VIEW_SETTINGS_H
