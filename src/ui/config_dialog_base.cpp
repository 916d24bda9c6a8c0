// Layout of "Zonalis Configuration": the four notebook pages and the OK row.
#include "ui/config_dialog_base.h"

#include <wx/html/htmlwin.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include "data/cyclones.h"
#include "render/geometry/isobar_map.h"

namespace zonalis {

namespace {

// Builds the dialog's controls and connects their events to virtual handlers that a derived class
// can override. The constructor creates the notebook, runs one builder per page, picks the page to
// open on and binds the events last, when the control pointers are set. Each builder creates a
// panel, places its controls in nested sizers and adds the panel as a tab. The destructor undoes
// the event connections through the same BindEvents. Windows belong to their parent windows and
// sizers to the window or sizer that holds them, so nothing is deleted here.
constexpr int kBorder = 5;
// Room for the information page and its scroll bars.
const wxSize kInformationMinSize(200, 100);

// A slider reports movement through separate event types, and BindEvents connects OnScroll to each
// one listed. A single drag sends many of them, so the handler must bear being called repeatedly.
const wxEventTypeTag<wxScrollEvent> kScrollEvents[] = {
    wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,       wxEVT_SCROLL_LINEUP,
    wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,       wxEVT_SCROLL_PAGEDOWN,
    wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
};

// Binding and unbinding go through one function because Unbind finds a connection only when it is
// given the same event type, handler and target. The shared Event parameter makes the compiler
// reject a handler whose argument does not fit the event type.
template <typename Event>
void Route(wxEvtHandler* source, const wxEventTypeTag<Event>& type,
           void (ZonalisConfigDialogBase::*handler)(Event&), ZonalisConfigDialogBase* target,
           bool bind) {
  if (bind)
    source->Bind(type, handler, target);
  else
    source->Unbind(type, handler, target);
}

wxSpinCtrl* Spin(wxWindow* parent, int min, int max, int initial) {
  return new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                        wxSP_ARROW_KEYS, min, max, initial);
}

// Takes its arguments in the same order as Spin, whereas wxSlider wants the initial value before
// the range.
wxSlider* Slider(wxWindow* parent, int min, int max, int initial) {
  return new wxSlider(parent, wxID_ANY, initial, min, max, wxDefaultPosition, wxDefaultSize,
                      wxSL_HORIZONTAL);
}

wxCheckBox* Check(wxWindow* parent, const wxString& label, bool ticked) {
  auto* box = new wxCheckBox(parent, wxID_ANY, label);
  box->SetValue(ticked);
  return box;
}

void Label(wxWindow* parent, wxSizer* sizer, const wxString& text) {
  sizer->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALL | wxALIGN_CENTER_VERTICAL, kBorder);
}

void Control(wxSizer* sizer, wxWindow* control, bool expand = false) {
  // An item is either stretched or centred, since wxEXPAND leaves no room to align in. The casts
  // give both branches one type, as wx declares the two flags in different enumerations.
  const int flags = expand ? static_cast<int>(wxEXPAND) : static_cast<int>(wxALIGN_CENTER_VERTICAL);
  sizer->Add(control, expand ? 1 : 0, wxALL | flags, kBorder);
}

// A static box holding a two-column grid of check boxes.
wxStaticBoxSizer* CheckBoxGroup(
    wxWindow* parent, const wxString& title,
    std::initializer_list<std::pair<wxCheckBox**, std::pair<const wxString, bool>>> boxes) {
  // Each entry holds the address of a member pointer, a label and the initial tick. The loop
  // creates the box and writes it through that address, so the member is set as soon as the group
  // is built.
  auto* sizer = new wxStaticBoxSizer(wxVERTICAL, parent, title);
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  for (const auto& entry : boxes) {
    *entry.first = Check(sizer->GetStaticBox(), entry.second.first, entry.second.second);
    // The boxes fill the grid row by row in list order: six of them make three rows of two.
    Control(grid, *entry.first);
  }
  sizer->Add(grid, 1, wxEXPAND, 0);
  return sizer;
}

}  // namespace

ZonalisConfigDialogBase::ZonalisConfigDialogBase(wxWindow* parent, wxWindowID id,
                                                 const wxString& title, const wxPoint& pos,
                                                 const wxSize& size, long style)
    : wxDialog(parent, id, title, pos, size, style) {
  // The three-argument form gives the columns and the two gaps and leaves the number of rows open.
  // The notebook lands in row 0, which takes the spare height, and the buttons in row 1.
  auto* mainSizer = new wxFlexGridSizer(1, 0, 0);
  mainSizer->AddGrowableRow(0);
  mainSizer->AddGrowableCol(0);

  m_notebook = new wxNotebook(this, wxID_ANY);

  // One builder per page, in the order the tabs show.
  BuildCyclonesPage();
  BuildWindPage();
  BuildStandardDisplaysPage();
  BuildAboutPage();

  // ChangeSelection sends no page event, unlike SetSelection. The pages must have been added by
  // now, or the index would name no page.
  m_notebook->ChangeSelection(STANDARD_DISPLAYS_PAGE);
  mainSizer->Add(m_notebook, 1, wxALL | wxEXPAND, kBorder);

  // No handler is bound for wxID_OK: wxDialog's own one hides a dialog opened with Show, so the
  // object and its settings live on.
  auto* buttons = new wxStdDialogButtonSizer();
  buttons->AddButton(new wxButton(this, wxID_OK));
  // Realize puts the buttons in the platform's order and has to follow the last AddButton.
  buttons->Realize();
  mainSizer->Add(buttons, 0, wxALL | wxEXPAND, kBorder);

  SetSizer(mainSizer);
  Layout();

  // BindEvents uses controls from all four pages, so it cannot run before the builders have
  // finished.
  BindEvents(true);
}

// "Cyclones".
void ZonalisConfigDialogBase::BuildCyclonesPage() {
  auto* page = new wxPanel(m_notebook, wxID_ANY);
  // The order of the Add calls decides the place of each item: the two dates share the first row,
  // each spin control follows its label, and the three groups come last, with the storm types
  // alone in the final row.
  auto* grid = new wxFlexGridSizer(2, 0, 0);

  auto* startBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Start Date"));
  // An invalid initial date makes the picker start at today. The start date can lie in the last
  // century, so this picker shows four-digit years.
  m_startDate =
      new wxDatePickerCtrl(startBox->GetStaticBox(), wxID_ANY, wxDefaultDateTime, wxDefaultPosition,
                           wxDefaultSize, wxDP_DEFAULT | wxDP_SHOWCENTURY);
  startBox->Add(m_startDate, 0, wxALL | wxEXPAND, kBorder);
  grid->Add(startBox, 1, wxALL | wxEXPAND, kBorder);

  auto* endBox = new wxStaticBoxSizer(wxVERTICAL, page, _("End Date"));
  m_endDate = new wxDatePickerCtrl(endBox->GetStaticBox(), wxID_ANY, wxDefaultDateTime,
                                   wxDefaultPosition, wxDefaultSize, wxDP_DEFAULT);
  endBox->Add(m_endDate, 0, wxALL | wxEXPAND, kBorder);
  grid->Add(endBox, 1, wxALL | wxEXPAND, kBorder);

  Label(page, grid, _("Min Windspeed"));
  // The derived dialog does not load this limit or the pressure below from the store, so each new
  // dialog begins with 60 and 1000.
  m_minWindSpeed = Spin(page, 0, 200, 60);
  Control(grid, m_minWindSpeed);
  Label(page, grid, _("Max Pressure"));
  m_maxPressure = Spin(page, 0, 1200, 1000);
  Control(grid, m_maxPressure);

  // TRANSLATORS: the ocean basins cyclones are tracked in.
  grid->Add(CheckBoxGroup(page, _("Theatre"),
                          {{&m_eastPacific, {_("East Pacific"), true}},
                           {&m_westPacific, {_("West Pacific"), true}},
                           {&m_southPacific, {_("South Pacific"), true}},
                           {&m_atlantic, {_("Atlantic"), true}},
                           {&m_northIndian, {_("North Indian"), true}},
                           {&m_southIndian, {_("South Indian"), true}}}),
            1, wxALL | wxEXPAND, kBorder);
  grid->Add(CheckBoxGroup(page, _("El Nino Period"),
                          {{&m_elNino, {_("El Nino"), true}},
                           {&m_laNina, {_("La Nina"), true}},
                           {&m_neutral, {_("Neutral"), true}},
                           // TRANSLATORS: not available: a value that is missing, or
                           // the years the El Nino table does not classify.
                           {&m_notAvailable, {_("N/A"), false}}}),
            1, wxALL | wxEXPAND, kBorder);
  grid->Add(CheckBoxGroup(page, _("Storm Types"),
                          {{&m_tropical, {_("Tropical"), true}},
                           {&m_subTropical, {_("Sub Tropical"), true}},
                           {&m_extraTropical, {_("ExtraTropical"), true}},
                           // TRANSLATORS: what is left of a storm that has lost its
                           // cyclone character (a remnant low).
                           {&m_remanent, {_("Remanent"), false}}}),
            1, wxALL | wxEXPAND, kBorder);

  page->SetSizer(grid);
  // A tab's index is its place in the order of AddPage calls, and it has to agree with the Page
  // enumeration.
  m_notebook->AddPage(page, _("Cyclones"), false);
}

// "Wind".
void ZonalisConfigDialogBase::BuildWindPage() {
  auto* page = new wxPanel(m_notebook, wxID_ANY);
  auto* grid = new wxFlexGridSizer(2, 0, 0);
  grid->AddGrowableCol(1);

  auto* atlasBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Wind Atlas"));
  wxWindow* box = atlasBox->GetStaticBox();
  auto* atlasGrid = new wxFlexGridSizer(2, 0, 0);
  // The second column takes the spare width, which the opacity slider uses, as the only control
  // here added with expand.
  atlasGrid->AddGrowableCol(1);
  m_windAtlas = Check(box, _("Enable"), false);
  Control(atlasGrid, m_windAtlas);
  // Fills the second cell of the first row; without it the Size label would sit beside the check
  // box and shift each later pair by one cell.
  atlasGrid->AddStretchSpacer();
  Label(box, atlasGrid, _("Size"));
  // The initial values in this box hold only without a config object; otherwise
  // ZonalisConfigDialog replaces them with stored values or its own defaults.
  m_windAtlasSize = Spin(box, 5, 500, 60);
  Control(atlasGrid, m_windAtlasSize);
  Label(box, atlasGrid, _("Spacing"));
  m_windAtlasSpacing = Spin(box, 10, 1000, 80);
  Control(atlasGrid, m_windAtlasSpacing);
  Label(box, atlasGrid, _("Opacity"));
  m_windAtlasOpacity = Slider(box, 0, 255, 205);
  Control(atlasGrid, m_windAtlasOpacity, true);
  atlasBox->Add(atlasGrid, 1, wxEXPAND, 0);
  grid->Add(atlasBox, 1, wxALL | wxEXPAND, kBorder);

  page->SetSizer(grid);
  m_notebook->AddPage(page, _("Wind"), false);
}

// "Standard Displays".
void ZonalisConfigDialogBase::BuildStandardDisplaysPage() {
  auto* page = new wxPanel(m_notebook, wxID_ANY);
  // Each line of controls is a grid of its own inside this single column, so a wide control in one
  // line does not push the columns of another apart.
  auto* grid = new wxFlexGridSizer(1, 0, 0);
  grid->AddGrowableCol(0);

  // The four-argument form gives rows first and columns second: one row of four items.
  auto* row1 = new wxFlexGridSizer(1, 4, 0, 0);
  // This choice and the unit choice start empty. The derived dialog fills the types once and the
  // units again whenever another type is shown.
  m_dataType = new wxChoice(page, wxID_ANY);
  Control(row1, m_dataType);
  Label(page, row1, _("Units"));
  m_units = new wxChoice(page, wxID_ANY);
  Control(row1, m_units);
  m_enabled = Check(page, _("Enabled"), false);
  Control(row1, m_enabled);
  grid->Add(row1, 1, wxEXPAND, 0);

  auto* row2 = new wxFlexGridSizer(1, 4, 0, 0);
  // Counted from 0, column 2 is the transparency slider, after the check box and the label.
  row2->AddGrowableCol(2);
  // TRANSLATORS: the coloured map of the values laid over the chart.
  m_overlayMap = Check(page, _("OverlayMap"), false);
  Control(row2, m_overlayMap);
  Label(page, row2, _("Transparency"));
  m_overlayTransparency = Slider(page, 0, 100, 0);
  Control(row2, m_overlayTransparency, true);
  // TRANSLATORS: shows a key to each colour map: its colours and values.
  m_showLegend = Check(page, _("Legend"), true);
  Control(row2, m_showLegend);
  grid->Add(row2, 1, wxEXPAND, 0);

  auto* row3 = new wxFlexGridSizer(1, 5, 0, 0);
  m_isoBars = Check(page, _("Iso Bars"), false);
  Control(row3, m_isoBars);
  Label(page, row3, _("Spacing"));
  m_isoBarSpacing = Spin(page, 1, 10000, 1);
  // Both numbers in the text come from IsoBarMap::MAX_LEVELS, so the tooltip follows the constant.
  m_isoBarSpacing->SetToolTip(wxString::Format(
      _("Distance between isobar levels, in the chosen unit. A spacing that would give more "
        "than %d levels over the data's range is drawn at the finest of 2, 5, 10, 20, 50... "
        "times it that gives %d or fewer; a very rough field is drawn coarser still."),
      IsoBarMap::MAX_LEVELS, IsoBarMap::MAX_LEVELS));
  Control(row3, m_isoBarSpacing);
  Label(page, row3, _("Step"));
  wxArrayString steps;
  // How far apart the isobar contouring samples the grid, coarsest first.
  static const char* const kSteps[] = {
      // TRANSLATORS: isobar step, the coarsest; "Course" stands for "coarse".
      wxTRANSLATE("Very Course"),
      // TRANSLATORS: isobar step; "Course" stands for "coarse".
      wxTRANSLATE("Course"),
      wxTRANSLATE("Normal"),
      wxTRANSLATE("Fine"),
      wxTRANSLATE("Very Fine"),
  };
  // wxTRANSLATE only marks the strings for the catalogue, so the translation is looked up here at
  // run time. The index of an entry is what gets stored as IsoBarStep, so the order of the list
  // must not change.
  for (const char* step : kSteps) steps.Add(wxGetTranslation(step));
  m_isoBarStep = new wxChoice(page, wxID_ANY, wxDefaultPosition, wxDefaultSize, steps);
  Control(row3, m_isoBarStep);
  grid->Add(row3, 1, wxEXPAND, 0);

  auto* row4 = new wxFlexGridSizer(1, 3, 0, 0);
  m_numbers = Check(page, _("Numbers"), false);
  Control(row4, m_numbers);
  Label(page, row4, _("Spacing"));
  // LoadTypeSettings fits a stored spacing into this range, so narrowing it changes which stored
  // values can be shown.
  m_numbersSpacing = Spin(page, 10, 1000, 50);
  Control(row4, m_numbersSpacing);
  grid->Add(row4, 1, wxEXPAND, 0);

  auto* arrowsHolder = new wxFlexGridSizer(1, 0, 0);
  arrowsHolder->AddGrowableCol(0);
  arrowsHolder->AddGrowableRow(0);
  auto* arrowsBox = new wxStaticBoxSizer(wxVERTICAL, page, _("Direction Arrows"));
  wxWindow* box = arrowsBox->GetStaticBox();
  auto* arrows = new wxFlexGridSizer(4, 0, 0);
  // Column 1 holds the opacity slider, which stretches with it.
  arrows->AddGrowableCol(1);
  m_directionArrows = Check(box, _("Enable"), false);
  Control(arrows, m_directionArrows);
  // The first row of four is the check box, this gap and the two radio buttons. From the next row
  // on, label and control pairs stand two to a row.
  arrows->AddStretchSpacer();
  // wxRB_GROUP starts a new group and the Length button created next joins it, so choosing one
  // clears the other. A radio button created between them would join as well.
  m_arrowsBarbs =
      new wxRadioButton(box, wxID_ANY, _("Barbs"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
  Control(arrows, m_arrowsBarbs);
  // TRANSLATORS: arrows whose length shows the speed, beside "Barbs".
  m_arrowsLength = new wxRadioButton(box, wxID_ANY, _("Length"));
  Control(arrows, m_arrowsLength);
  Label(box, arrows, _("Width"));
  m_arrowsWidth = Spin(box, 1, 5, 3);
  Control(arrows, m_arrowsWidth);
  Label(box, arrows, _("Color"));
  m_arrowsColor = new wxColourPickerCtrl(box, wxID_ANY, wxColour(0, 221, 0));
  Control(arrows, m_arrowsColor);
  Label(box, arrows, _("Opacity"));
  m_arrowsOpacity = Slider(box, 0, 255, 205);
  Control(arrows, m_arrowsOpacity, true);
  Label(box, arrows, _("Size"));
  m_arrowsSize = Spin(box, 1, 100, 30);
  Control(arrows, m_arrowsSize);
  Label(box, arrows, _("Spacing"));
  m_arrowsSpacing = Spin(box, 0, 1000, 100);
  Control(arrows, m_arrowsSpacing);
  arrowsBox->Add(arrows, 1, wxEXPAND, 0);
  arrowsHolder->Add(arrowsBox, 1, wxALL | wxEXPAND, kBorder);
  grid->Add(arrowsHolder, 1, wxEXPAND, 0);
  // Row 4 is the arrows box, below the four lines of controls, and it takes the spare height.
  grid->AddGrowableRow(4);

  page->SetSizer(grid);
  m_notebook->AddPage(page, _("Standard Displays"), false);
}

// "About".
void ZonalisConfigDialogBase::BuildAboutPage() {
  auto* page = new wxPanel(m_notebook, wxID_ANY);
  auto* grid = new wxFlexGridSizer(1, 0, 0);
  grid->AddGrowableCol(0);
  // Row 1 is the information window, between the facts and the Donate button.
  grid->AddGrowableRow(1);

  auto* facts = new wxFlexGridSizer(2, 0, 0);
  facts->AddGrowableCol(1);
  Label(page, facts, _("Zonalis Plugin Version"));
  // The version and the directory are empty until the derived constructor fills them in.
  m_pluginVersion = new wxStaticText(page, wxID_ANY, wxEmptyString);
  Control(facts, m_pluginVersion);
  Label(page, facts, _("Zonalis Data Directory"));
  // A read-only field still lets the user scroll through a long path and copy it.
  m_dataDirectory = new wxTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                   wxTE_READONLY);
  Control(facts, m_dataDirectory, true);
  grid->Add(facts, 1, wxEXPAND, 0);

  // The page is laid out only once the dialog is shown; until then the
  // window keeps its creation size, and the toolkit cannot fit its scroll
  // bars into a window smaller than they are.
  m_information = new wxHtmlWindow(page, wxID_ANY, wxDefaultPosition, kInformationMinSize,
                                   wxHW_SCROLLBAR_AUTO, "htmlWindow");
  Control(grid, m_information, true);

  m_donate = new wxButton(page, wxID_ANY, _("Donate"));
  Control(grid, m_donate);

  page->SetSizer(grid);
  m_notebook->AddPage(page, _("About"), false);
}

// The child windows are destroyed later, by the wxDialog part, so the control pointers are still
// valid here. The derived part is already gone, and its overrides can no longer be reached.
ZonalisConfigDialogBase::~ZonalisConfigDialogBase() { BindEvents(false); }

// The handlers are given as pointers to virtual members, so an event reaches the override in the
// derived dialog although only the base class is named here.
void ZonalisConfigDialogBase::BindEvents(bool bind) {
  using Base = ZonalisConfigDialogBase;
  Route(m_notebook, wxEVT_NOTEBOOK_PAGE_CHANGED, &Base::OnPageChanged, this, bind);
  Route(m_arrowsColor, wxEVT_COLOURPICKER_CHANGED, &Base::OnColourChanged, this, bind);
  // Three sliders with nine event types each make 27 connections.
  for (wxSlider* slider : {m_windAtlasOpacity, m_overlayTransparency, m_arrowsOpacity})
    for (const auto& type : kScrollEvents) Route(slider, type, &Base::OnScroll, this, bind);
  // m_enabled is not in this list because its handler, bound below, also has to update the rows of
  // the main dialog.
  for (wxCheckBox* box :
       {m_eastPacific, m_westPacific, m_southPacific, m_atlantic, m_northIndian, m_southIndian,
        m_elNino, m_laNina, m_neutral, m_notAvailable, m_tropical, m_subTropical, m_extraTropical,
        m_remanent, m_windAtlas, m_overlayMap, m_showLegend, m_isoBars, m_numbers,
        m_directionArrows})
    Route(box, wxEVT_CHECKBOX, &Base::OnOptionChanged, this, bind);
  // m_dataType must stay out of this list. OnOptionChanged would store the controls, which still
  // show the old type, into the record of the newly selected one.
  for (wxChoice* choice : {m_units, m_isoBarStep})
    Route(choice, wxEVT_CHOICE, &Base::OnOptionChanged, this, bind);
  for (wxRadioButton* radio : {m_arrowsBarbs, m_arrowsLength})
    Route(radio, wxEVT_RADIOBUTTON, &Base::OnOptionChanged, this, bind);
  for (wxSpinCtrl* spin :
       {m_minWindSpeed, m_maxPressure, m_windAtlasSize, m_windAtlasSpacing, m_isoBarSpacing,
        m_numbersSpacing, m_arrowsWidth, m_arrowsSize, m_arrowsSpacing})
    Route(spin, wxEVT_SPINCTRL, &Base::OnSpin, this, bind);
  for (wxDatePickerCtrl* date : {m_startDate, m_endDate})
    Route(date, wxEVT_DATE_CHANGED, &Base::OnDateChanged, this, bind);
  Route(m_dataType, wxEVT_CHOICE, &Base::OnDataType, this, bind);
  Route(m_enabled, wxEVT_CHECKBOX, &Base::OnEnabled, this, bind);
  Route(m_donate, wxEVT_BUTTON, &Base::OnDonate, this, bind);
}

// Takes a plain number so that callers can loop over the basins. A value that matches no basin
// gives null, which callers have to check.
wxCheckBox* ZonalisConfigDialogBase::BasinCheckBox(int basin) const {
  switch (static_cast<CycloneBasin>(basin)) {
    case CycloneBasin::EastPacific:
      return m_eastPacific;
    case CycloneBasin::WestPacific:
      return m_westPacific;
    case CycloneBasin::SouthPacific:
      return m_southPacific;
    case CycloneBasin::Atlantic:
      return m_atlantic;
    case CycloneBasin::NorthIndian:
      return m_northIndian;
    case CycloneBasin::SouthIndian:
      return m_southIndian;
    default:
      return nullptr;
  }
}

}  // namespace zonalis
