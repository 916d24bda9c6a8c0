// "Zonalis Configuration": owns the display settings, edits them live.
#ifndef ZONALIS_UI_CONFIG_DIALOG_H
#define ZONALIS_UI_CONFIG_DIALOG_H

#include "ui/config_dialog_base.h"
#include "ui/display_settings.h"

class ZonalisDialog;

class ZonalisConfigDialog : public ZonalisConfigDialogBase {
 public:
  explicit ZonalisConfigDialog(ZonalisDialog* parent);
  ~ZonalisConfigDialog() override;

  // Clears the type's IsoBars setting (its map failed or was cancelled).
  void DisableIsoBars(int type);

  ZonalisDisplaySettings m_settings;
  int m_lastDataType = 0;
  ZonalisDialog* m_dialog = nullptr;
};

#endif  // ZONALIS_UI_CONFIG_DIALOG_H
