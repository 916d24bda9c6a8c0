// Layout of "Zonalis Display Control".
#include "ui/main_dialog_base.h"

#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "zonalis_types.h"

namespace zonalis {

namespace {

// Builds the month group, the check box and value field rows and the Config button, then binds
// their events to virtual handlers, so a derived class reacts by overriding and needs no binding
// of its own. CheckBoxes() ties the parts together: the constructor and destructor walk it to bind
// and unbind, and DataTypeCheckBox() indexes it by data type. It returns the member pointers as
// they stand, so it may be called only once the controls exist.
const wxEventTypeTag<wxScrollEvent> kSliderEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

// Position is the month index: 0 is January and 12, equal to WHOLE_YEAR, is "All". wxTRANSLATE
// only marks the text for the catalogue.
const char* const kMonthNames[MONTH_SLOTS] = {
    wxTRANSLATE("January"), wxTRANSLATE("Febuary"),  wxTRANSLATE("March"),
    wxTRANSLATE("April"),   wxTRANSLATE("May"),      wxTRANSLATE("June"),
    wxTRANSLATE("July"),    wxTRANSLATE("August"),   wxTRANSLATE("September"),
    wxTRANSLATE("October"), wxTRANSLATE("November"), wxTRANSLATE("December"),
    wxTRANSLATE("All"),
};

constexpr int kBorder = 5;

}  // namespace

ZonalisDialogBase::ZonalisDialogBase(wxWindow* parent, wxWindowID id, const wxString& title,
                                     const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  auto* mainSizer = new wxFlexGridSizer(1, 0, 0);

  // Month.
  auto* monthBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Month"));
  wxArrayString months;
  // Translated here and not in the table, because the table is set up before a catalogue can have
  // been loaded.
  for (const char* name : kMonthNames) months.Add(wxGetTranslation(name));
  m_month =
      new wxChoice(monthBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, months);
  m_month->SetSelection(0);
  monthBox->Add(m_month, 0, wxALL | wxEXPAND, kBorder);
  // The range 0..12 matches the positions of the choice above, so one index serves both controls;
  // both start at 0, January.
  m_monthSlider = new wxSlider(monthBox->GetStaticBox(), wxID_ANY, 0, 0, WHOLE_YEAR,
                               wxDefaultPosition, wxDefaultSize, wxSL_HORIZONTAL);
  monthBox->Add(m_monthSlider, 0, wxEXPAND, 0);
  mainSizer->Add(monthBox, 1, wxEXPAND, 0);

  // Quantities.
  auto* dataBox = new wxStaticBoxSizer(wxVERTICAL, this, _("Zonalis Data"));
  wxWindow* box = dataBox->GetStaticBox();
  auto* dataGrid = new wxFlexGridSizer(1, 0, 0);

  // Boxes start cleared and disabled, so the user can tick one only after other code enables it.
  auto check = [box](const wxString& label) {
    auto* c = new wxCheckBox(box, wxID_ANY, label);
    c->SetValue(false);
    c->Enable(false);
    return c;
  };
  auto field = [box](int width) {
    return new wxTextCtrl(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(width, -1));
  };

  auto* vectorGrid = new wxFlexGridSizer(3, 0, 0);
  m_showWind = check(_("Wind"));
  m_windSpeed = field(70);
  m_windDirection = field(60);
  m_showCurrent = check(_("Current"));
  m_currentSpeed = field(70);
  m_currentDirection = field(60);
  // The grid fills row by row, so with three columns these six controls make two rows of check
  // box, speed, direction. The casts give the braced list a single element type, without which the
  // loop does not compile.
  for (wxWindow* w :
       {static_cast<wxWindow*>(m_showWind), static_cast<wxWindow*>(m_windSpeed),
        static_cast<wxWindow*>(m_windDirection), static_cast<wxWindow*>(m_showCurrent),
        static_cast<wxWindow*>(m_currentSpeed), static_cast<wxWindow*>(m_currentDirection)})
    vectorGrid->Add(w, 0, wxALL, kBorder);
  dataGrid->Add(vectorGrid, 1, wxEXPAND, 0);

  auto* scalarGrid = new wxFlexGridSizer(2, 0, 0);
  // Holds the addresses of the member pointers, because the controls do not exist yet when the
  // table is built; the loop creates them and stores them through these.
  struct Row {
    wxCheckBox** check;
    wxTextCtrl** value;
    const wxString label;
  };
  const Row rows[] = {
      {&m_showPressure, &m_pressureValue, _("Pressure")},
      {&m_showSeaTemperature, &m_seaTemperatureValue, _("Sea Temperature")},
      {&m_showAirTemperature, &m_airTemperatureValue, _("Air Temperature")},
      {&m_showCloudCover, &m_cloudCoverValue, _("Cloud Cover")},
      {&m_showPrecipitation, &m_precipitationValue, _("Precipitation")},
      {&m_showRelHumidity, &m_relHumidityValue, _("Rel Humidity")},
      {&m_showSeaDepth, &m_seaDepthValue, _("Sea Depth")},
  };
  for (const Row& row : rows) {
    *row.check = check(row.label);
    *row.value = field(-1);
    scalarGrid->Add(*row.check, 0, wxALL, kBorder);
    scalarGrid->Add(*row.value, 0, wxALL, kBorder);
  }
  // Cyclones have no value field, so this box takes the first cell of the eighth row, after seven
  // rows of two cells.
  m_showCyclones = check(_("Cyclones"));
  scalarGrid->Add(m_showCyclones, 0, wxALL, kBorder);
  dataGrid->Add(scalarGrid, 1, wxEXPAND, 0);
  dataBox->Add(dataGrid, 1, wxEXPAND, 0);
  mainSizer->Add(dataBox, 1, wxEXPAND, 0);

  m_configButton = new wxButton(this, wxID_ANY, _("Config"));
  mainSizer->Add(m_configButton, 0, wxALL, kBorder);

  SetSizer(mainSizer);
  Layout();
  // Fit() resizes the dialog to what the sizer needs, replacing the size passed to the
  // constructor. Centring comes after it because it depends on the final size.
  mainSizer->Fit(this);
  Centre(wxBOTH);

  // One drag of the thumb can raise several of these events, so OnMonthSlider() must cope with
  // repeated calls for the same position.
  for (const auto& type : kSliderEvents)
    m_monthSlider->Bind(type, &ZonalisDialogBase::OnMonthSlider, this);
  m_month->Bind(wxEVT_CHOICE, &ZonalisDialogBase::OnMonthChoice, this);
  for (wxCheckBox* c : CheckBoxes())
    c->Bind(wxEVT_CHECKBOX, &ZonalisDialogBase::OnDataTypeCheck, this);
  m_configButton->Bind(wxEVT_BUTTON, &ZonalisDialogBase::OnConfig, this);
}

// Each Unbind() must name the same event, method and object as its Bind(), or it finds nothing to
// remove. The controls are still alive here: wxWindow destroys its children later, in its own
// destructor.
ZonalisDialogBase::~ZonalisDialogBase() {
  for (const auto& type : kSliderEvents)
    m_monthSlider->Unbind(type, &ZonalisDialogBase::OnMonthSlider, this);
  m_month->Unbind(wxEVT_CHOICE, &ZonalisDialogBase::OnMonthChoice, this);
  for (wxCheckBox* c : CheckBoxes())
    c->Unbind(wxEVT_CHECKBOX, &ZonalisDialogBase::OnDataTypeCheck, this);
  m_configButton->Unbind(wxEVT_BUTTON, &ZonalisDialogBase::OnConfig, this);
}

// The order must follow ZonalisDataType, for example entry 4 is air temperature as
// AIRTEMPERATURE_DATA is 4. A box inserted in the middle would shift the types after it.
std::vector<wxCheckBox*> ZonalisDialogBase::CheckBoxes() const {
  return {m_showWind,           m_showCurrent,    m_showPressure,      m_showSeaTemperature,
          m_showAirTemperature, m_showCloudCover, m_showPrecipitation, m_showRelHumidity,
          m_showSeaDepth,       m_showCyclones};
}

// The check also shuts out index 9, which the list does hold: that is the Cyclones box, and
// cyclones are not a data type.
wxCheckBox* ZonalisDialogBase::DataTypeCheckBox(int type) const {
  if (!IsValidDataType(type)) return nullptr;
  return CheckBoxes()[type];
}

std::vector<wxTextCtrl*> ZonalisDialogBase::ValueFields(int type) const {
  switch (type) {
    case WIND_DATA:
      return {m_windSpeed, m_windDirection};
    case CURRENT_DATA:
      return {m_currentSpeed, m_currentDirection};
    case SEALEVELPRESSURE_DATA:
      return {m_pressureValue};
    case SEASURFACETEMPERATURE_DATA:
      return {m_seaTemperatureValue};
    case AIRTEMPERATURE_DATA:
      return {m_airTemperatureValue};
    case CLOUDCOVER_DATA:
      return {m_cloudCoverValue};
    case PRECIPITATION_DATA:
      return {m_precipitationValue};
    case RELATIVEHUMIDITY_DATA:
      return {m_relHumidityValue};
    case SEADEPTH_DATA:
      return {m_seaDepthValue};
    default:
      return {};
  }
}

}  // namespace zonalis
