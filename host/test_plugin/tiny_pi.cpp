// A tiny loadable plug-in for the viewer's own tests: one toolbar tool that
// toggles a "Tiny Control" dialog, a check box that draws a red square at
// 10 N 20 E, a choice, a button that asks a question in a message box and a
// hidden check box.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "plotara/plugin.h"

namespace zonalis {

namespace {

constexpr double kSquareLat = 10, kSquareLon = 20;

// The dialog's handlers set m_square and both overlay callbacks read it, so the two drawing modes
// show the same state. The dialog and its position label don't exist until the first tool click.
class TinyPlugin : public plotara_plugin_19 {
 public:
  explicit TinyPlugin(void* pmgr) : plotara_plugin_19(pmgr) {}

  int Init() override {
    wxImage image(32, 32);
    image.SetRGB(wxRect(0, 0, 32, 32), 200, 40, 40);
    m_bitmap = wxBitmap(image);
    // The tool gets the address of m_bitmap, which as a member stays valid as long as the plug-in
    // object does.
    InsertPlugInTool("", &m_bitmap, &m_bitmap, wxITEM_NORMAL, "Tiny", "", nullptr, -1, 0, this);
    // Without INSTALLS_TOOLBAR_TOOL the host's Initialise would remove the tool just inserted.
    return WANTS_OVERLAY_CALLBACK | WANTS_OPENGL_OVERLAY_CALLBACK | WANTS_TOOLBAR_CALLBACK |
           INSTALLS_TOOLBAR_TOOL | WANTS_CURSOR_LATLON;
  }
  bool DeInit() override {
    if (m_dialog) m_dialog->Destroy();
    m_dialog = nullptr;
    return true;
  }
  // A new dialog starts hidden, so the first click builds and shows it and the second hides it.
  // Hiding keeps the controls, so the square stays on while the dialog is out of sight.
  void OnToolbarToolCallback(int) override {
    if (!m_dialog) Build();
    m_dialog->Show(!m_dialog->IsShown());
    RequestRefresh(GetPlotaraCanvasWindow());
  }
  void SetCursorLatLon(double lat, double lon) override {
    // The cursor may move before the dialog has been built.
    if (m_position) m_position->SetLabel(wxString::Format("%.2f %.2f", lat, lon));
  }
  bool RenderOverlay(wxDC& dc, PlugIn_ViewPort* vp) override {
    if (!m_square) return false;
    wxPoint p;
    GetCanvasPixLL(vp, &p, kSquareLat, kSquareLon);
    dc.SetPen(*wxRED_PEN);
    dc.SetBrush(*wxRED_BRUSH);
    // Centred on the point: with p.x = 100 it covers pixels 92 to 108, 17 in all.
    dc.DrawRectangle(p.x - 8, p.y - 8, 17, 17);
    return true;
  }
  bool RenderGLOverlay(wxGLContext*, PlugIn_ViewPort* vp) override {
    if (!m_square) return false;
    wxPoint p;
    GetCanvasPixLL(vp, &p, kSquareLat, kSquareLon);
    glColor3ub(255, 0, 0);
    glBegin(GL_QUADS);
    glVertex2i(p.x - 8, p.y - 8);
    // These are edges, not pixels, hence 9 here against 8 on the left: from 92 to 109 is again 17
    // wide, matching RenderOverlay.
    glVertex2i(p.x + 9, p.y - 8);
    glVertex2i(p.x + 9, p.y + 9);
    glVertex2i(p.x - 8, p.y + 9);
    glEnd();
    return true;
  }

 private:
  void Build() {
    // The dialog owns the controls created below and deletes them with itself, so the raw pointers
    // need no cleanup.
    m_dialog = new wxDialog(GetPlotaraCanvasWindow(), wxID_ANY, "Tiny Control", wxPoint(40, 40));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* square = new wxCheckBox(m_dialog, wxID_ANY, "Red square");
    square->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
      m_square = e.IsChecked();
      RequestRefresh(GetPlotaraCanvasWindow());
    });
    auto* month = new wxChoice(m_dialog, wxID_ANY);
    month->Append("January");
    month->Append("July");
    auto* ask = new wxButton(m_dialog, wxID_ANY, "Ask");
    ask->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
      const int answer = wxMessageBox("Draw the square?", "Tiny Question", wxYES_NO, m_dialog);
      // wxMessageBox returns wxYES or wxNO, not the wxID_ values of ShowModal. Anything but yes
      // turns the square off.
      m_square = answer == wxYES;
    });
    m_position = new wxStaticText(m_dialog, wxID_ANY, "no position");
    auto* hidden = new wxCheckBox(m_dialog, wxID_ANY, "Hidden row");  // as a disabled quantity's
    hidden->Hide();
    // The element type is spelled out because the pointers differ in type and none could be
    // deduced. The sizer gives the hidden box no room.
    for (wxWindow* w : std::initializer_list<wxWindow*>{square, month, ask, m_position, hidden})
      sizer->Add(w, 0, wxALL, 4);
    m_dialog->SetSizerAndFit(sizer);
  }

  wxBitmap m_bitmap;
  wxDialog* m_dialog = nullptr;
  wxStaticText* m_position = nullptr;
  bool m_square = false;
};

}  // namespace

}  // namespace zonalis

// C linkage keeps the plain name that the loader passes to dlsym, and the visibility attribute
// exports it even when the build hides symbols by default.
extern "C" __attribute__((visibility("default"))) plotara_plugin* create_pi(void* pmgr) {
  using namespace zonalis;
  return new TinyPlugin(pmgr);
}

// Deletes in the same library that did the new, so both use the same allocator.
extern "C" __attribute__((visibility("default"))) void destroy_pi(plotara_plugin* p) { delete p; }
