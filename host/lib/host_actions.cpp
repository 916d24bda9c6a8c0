// Scripted user actions on the plug-ins' controls, and the answers given to
// modal dialogs in place of a person.
#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

#include <cmath>

#include "chart_canvas.h"
#include "plotara_host.h"
#include "query/position_text.h"

namespace zonalis {

namespace {

// What a person can see: the window and every parent up to its top-level
// window are shown, and where one of them is a notebook page, it is the page
// selected (the toolkit leaves the other pages "shown").
bool ShownUpToTop(const wxWindow* w) {
  for (; w; w = w->GetParent()) {
    if (!w->IsShown()) return false;
    if (w->IsTopLevel()) return true;
    auto* book = dynamic_cast<const wxBookCtrlBase*>(w->GetParent());
    if (book && book->FindPage(w) != wxNOT_FOUND && book->GetCurrentPage() != w) return false;
  }
  // Reached when the parent chain ends without a top-level window, or for a null window; both
  // count as shown.
  return true;
}

// Gives the label as a person reads it, without the mnemonic marker: "&Open" is matched as "Open".
wxString VisibleLabel(wxWindow* w) {
  if (auto* control = dynamic_cast<wxControl*>(w)) return control->GetLabelText();
  return wxControl::RemoveMnemonics(w->GetLabel());
}

bool SameText(const wxString& a, const wxString& b, bool ignoreCase) {
  // Blanks are stripped only in the lenient mode; the exact mode compares the strings untouched.
  return ignoreCase ? a.Strip(wxString::both).IsSameAs(b.Strip(wxString::both), false) : a == b;
}

// Walks every window below `root` (not into other top-level windows).
template <typename Visit>
bool Walk(wxWindow* root, Visit&& visit) {
  // Visits a window before its children and stops at the first visit that returns true, so a
  // parent is found before anything inside it.
  if (visit(root)) return true;
  for (wxWindow* child : root->GetChildren())
    if (!child->IsTopLevel() && Walk(child, visit)) return true;
  return false;
}

// The one search behind every look-up by label: the first window below
// `windows` that match(w, ignoreCase) accepts. What a person can see wins
// over hidden rows and windows; exact labels over ones that differ only in
// case or surrounding blanks.
template <typename Match>
wxWindow* FindFirst(const std::vector<wxWindow*>& windows, Match&& match) {
  // Exactness is the outer loop, so the order is exact and shown, exact and hidden, lenient and
  // shown, lenient and hidden. An exact match on a hidden control therefore beats a shown one that
  // differs in case, and callers still have to check Reachable.
  for (bool ignoreCase : {false, true}) {
    for (bool mustBeShown : {true, false}) {
      wxWindow* found = nullptr;
      for (wxWindow* top : windows) {
        // The lambda tests visibility before calling match, so a matcher that records details, as
        // in ActChoose and ActPage, records them only for the window that is returned.
        if (Walk(top, [&](wxWindow* w) {
              if (mustBeShown && !ShownUpToTop(w)) return false;
              if (!match(w, ignoreCase)) return false;
              found = w;
              return true;
            }))
          return found;
      }
    }
  }
  return nullptr;
}

void CollectTexts(wxWindow* root, wxString* out) {
  Walk(root, [out](wxWindow* w) {
    if (auto* text = dynamic_cast<wxStaticText*>(w)) {
      if (!out->empty()) *out += "\n";
      *out += text->GetLabelText();
    }
    // Returning false keeps the walk going, so the texts of the whole dialog are gathered, one per
    // line, hidden ones included.
    return false;
  });
}

}  // namespace

// Lists the roots for every search by label. The order decides ties: shown top-level windows, then
// hidden ones, then panels placed directly on the canvas.
std::vector<wxWindow*> PlotaraHost::GetPluginWindows() const {
  std::vector<wxWindow*> shown, hidden;
  for (wxWindow* w : wxTopLevelWindows) {
    // The host's own frame is left out so its controls are not found by label; windows awaiting
    // deletion must not be acted on.
    if (w == m_frame || w->IsBeingDeleted()) continue;
    (w->IsShown() ? shown : hidden).push_back(w);
  }
  shown.insert(shown.end(), hidden.begin(), hidden.end());
  if (m_canvas) {
    // Top-level children are already in the list from the loop above, and the OpenGL child belongs
    // to the host.
    for (wxWindow* child : m_canvas->GetChildren())
      if (!child->IsTopLevel() && !dynamic_cast<wxGLCanvas*>(child)) shown.push_back(child);
  }
  return shown;
}

// Matches by class as well as label, subclasses included, which is why callers can cast the result
// to the class they asked for. Null when nothing matches.
wxWindow* PlotaraHost::FindControl(const wxString& label, wxClassInfo* kind) const {
  return FindFirst(GetPluginWindows(), [&](wxWindow* w, bool ignoreCase) {
    return w->IsKindOf(kind) && SameText(VisibleLabel(w), label, ignoreCase);
  });
}

// The title must match exactly. A shown window wins over a hidden one with the same title, and
// among hidden ones the first is kept.
wxTopLevelWindow* PlotaraHost::FindTopLevelWindow(const wxString& title) const {
  wxTopLevelWindow* hidden = nullptr;
  for (wxWindow* w : wxTopLevelWindows) {
    auto* top = dynamic_cast<wxTopLevelWindow*>(w);
    if (!top || top->IsBeingDeleted() || top->GetTitle() != title) continue;
    if (top->IsShown()) return top;
    if (!hidden) hidden = top;
  }
  return hidden;
}

// With m_actOnShownOnly off, hidden controls can be operated too; with it on, the search still
// finds them so that the error can say "not shown" rather than "not found".
bool PlotaraHost::Reachable(const wxWindow* control) const {
  return !m_actOnShownOnly || ShownUpToTop(control);
}

namespace {
// One row per verb of the action language. A new verb needs a row here, a member function of this
// signature, and a mention in the "unknown action" text.
struct ActVerb {
  const char* name;
  const char* withoutArgument;  // the error when nothing follows the colon; null: none needed
  bool (PlotaraHost::*run)(const wxString& verb, const wxString& arg, wxString* why);
};
}  // namespace

// Splits "verb:argument" at the first colon, so "press:Go: now" has the argument "Go: now". Only
// the verb is trimmed; the argument keeps its blanks for the exact match. On failure the text in
// error names the whole action.
bool PlotaraHost::Act(const wxString& action, wxString* error) {
  static const ActVerb kVerbs[] = {
      {"tool", nullptr, &PlotaraHost::ActTool},
      {"tick", "no label given", &PlotaraHost::ActTick},
      {"untick", "no label given", &PlotaraHost::ActTick},
      {"choose", "no text given", &PlotaraHost::ActChoose},
      {"press", "no label given", &PlotaraHost::ActPress},
      {"cursor", nullptr, &PlotaraHost::ActCursor},
      {"page", "no title given", &PlotaraHost::ActPage},
  };
  // Callers may pass a null error; pointing it at a scratch string lets the code below write
  // without testing.
  wxString scratch;
  if (!error) error = &scratch;
  const wxString verb = action.BeforeFirst(':').Strip(wxString::both);
  const wxString arg = action.Find(':') == wxNOT_FOUND ? wxString() : action.AfterFirst(':');
  auto fail = [&](const wxString& why) {
    *error = wxString::Format("action \"%s\": %s", action, why);
    return false;
  };
  for (const ActVerb& v : kVerbs) {
    if (verb != v.name) continue;
    if (v.withoutArgument && arg.empty()) return fail(v.withoutArgument);
    wxString why;
    if (!(this->*v.run)(verb, arg, &why)) return fail(why);
    // The action's consequences, such as a dialog opening or a repaint, are handled before
    // returning, so the next scripted action sees their result.
    ProcessEvents();
    return true;
  }
  return fail("unknown action (expected tool, tick:, untick:, choose:, press:, cursor:, page:)");
}

bool PlotaraHost::ActTool(const wxString&, const wxString&, wxString* why) {
  if (m_tools.empty()) {
    *why = "no plug-in has a toolbar tool";
    return false;
  }
  // Takes the tool that was added first, whichever plug-in owns it.
  PressTool(m_tools.front().id);
  return true;
}

bool PlotaraHost::ActTick(const wxString& verb, const wxString& arg, wxString* why) {
  auto* box = dynamic_cast<wxCheckBox*>(FindControl(arg, CLASSINFO(wxCheckBox)));
  if (!box)
    *why = wxString::Format("no check box labelled \"%s\"", arg);
  else if (!Reachable(box))
    *why = wxString::Format("the check box \"%s\" is not shown", arg);
  else if (!box->IsEnabled())
    *why = wxString::Format("the check box \"%s\" is disabled", arg);
  else {
    // The handler serves both verbs, so the verb decides the state. Ticking a box that is already
    // ticked leaves it ticked but still sends the event.
    const bool on = verb == "tick";
    // SetValue sends no event, so the one a click would cause is built and delivered below, after
    // the value is set because handlers may read the box.
    box->SetValue(on);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(on ? 1 : 0);
    box->HandleWindowEvent(event);
    return true;
  }
  return false;
}

// Finds a list by one of its entries, not by a label: "choose:Metres" picks the first choice or
// combo box that offers "Metres".
bool PlotaraHost::ActChoose(const wxString&, const wxString& arg, wxString* why) {
  wxItemContainer* items = nullptr;
  int index = wxNOT_FOUND;
  wxWindow* found = FindFirst(GetPluginWindows(), [&](wxWindow* w, bool ignoreCase) {
    if (!dynamic_cast<wxChoice*>(w) && !dynamic_cast<wxComboBox*>(w)) return false;
    auto* list = dynamic_cast<wxItemContainer*>(w);
    if (!list) return false;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
      if (SameText(list->GetString(i), arg, ignoreCase)) {
        // Recorded inside the matcher because FindFirst returns only the window; both are set
        // exactly when a match is accepted.
        items = list;
        index = static_cast<int>(i);
        return true;
      }
    }
    return false;
  });
  if (!found)
    *why = wxString::Format("no choice offers \"%s\"", arg);
  else if (!Reachable(found))
    *why = wxString::Format("the choice offering \"%s\" is not shown", arg);
  else if (!found->IsEnabled())
    *why = wxString::Format("the choice offering \"%s\" is disabled", arg);
  else {
    items->SetSelection(index);
    // The two controls announce a selection with different event types, and a plug-in's handler is
    // bound to just one of them. SetSelection itself sends nothing.
    wxCommandEvent event(dynamic_cast<wxComboBox*>(found) ? wxEVT_COMBOBOX : wxEVT_CHOICE,
                         found->GetId());
    event.SetEventObject(found);
    event.SetInt(index);
    event.SetString(items->GetString(index));
    found->HandleWindowEvent(event);
    return true;
  }
  return false;
}

bool PlotaraHost::ActPress(const wxString&, const wxString& arg, wxString* why) {
  wxWindow* w = FindControl(arg, CLASSINFO(wxButton));
  wxEventType type = wxEVT_BUTTON;
  if (!w) {
    // Toggle buttons are tried only when no push button has the label, even a hidden one, and they
    // need their own event type.
    w = FindControl(arg, CLASSINFO(wxToggleButton));
    type = wxEVT_TOGGLEBUTTON;
  }
  if (!w)
    *why = wxString::Format("no button labelled \"%s\"", arg);
  else if (!Reachable(w))
    *why = wxString::Format("the button \"%s\" is not shown", arg);
  else if (!w->IsEnabled())
    *why = wxString::Format("the button \"%s\" is disabled", arg);
  else {
    wxCommandEvent event(type, w->GetId());
    event.SetEventObject(w);
    if (auto* toggle = dynamic_cast<wxToggleButton*>(w)) {
      // A click flips a toggle button before its event is sent, so the same is done here and the
      // new state goes into the event.
      toggle->SetValue(!toggle->GetValue());
      event.SetInt(toggle->GetValue() ? 1 : 0);
    }
    w->HandleWindowEvent(event);
    return true;
  }
  return false;
}

bool PlotaraHost::ActCursor(const wxString&, const wxString& arg, wxString* why) {
  zonalis::LatLon p;
  // Latitude is range-checked here because ReportCursor would clamp it silently: 95 would become
  // 90 instead of an error. Longitude is left for ReportCursor to normalise.
  if (!zonalis::ParseLatLon(std::string(arg.utf8_str()), &p) || std::fabs(p.lat) > 90) {
    *why = "expected cursor:LAT,LON with latitude in -90..90";
    return false;
  }
  ReportCursor(p.lat, p.lon);
  return true;
}

// Searches notebooks by page title rather than by the notebook's own label, recording the page
// index as the match is made. The page may be one that is not currently selected.
bool PlotaraHost::ActPage(const wxString&, const wxString& arg, wxString* why) {
  int index = wxNOT_FOUND;
  auto* book =
      static_cast<wxBookCtrlBase*>(FindFirst(GetPluginWindows(), [&](wxWindow* w, bool ignoreCase) {
        auto* b = dynamic_cast<wxBookCtrlBase*>(w);
        if (!b) return false;
        for (size_t i = 0; i < b->GetPageCount(); ++i) {
          if (SameText(wxControl::RemoveMnemonics(b->GetPageText(i)), arg, ignoreCase)) {
            index = static_cast<int>(i);
            return true;
          }
        }
        return false;
      }));
  if (!book)
    *why = wxString::Format("no notebook page titled \"%s\"", arg);
  else if (!Reachable(book))
    *why = wxString::Format("the notebook with the page \"%s\" is not shown", arg);
  else {
    book->SetSelection(index);  // sends the page-changing and page-changed events
    return true;
  }
  return false;
}

// --- modal dialogs ------------------------------------------------------------

void PlotaraHost::SetModalAnswer(PlotaraModalAnswer answer) { m_answer = answer; }

// Called by the modal hook as a dialog is about to be shown. Returning wxID_NONE lets it appear as
// usual; any other value becomes the result of ShowModal and the dialog never opens.
int PlotaraHost::AnswerDialog(wxDialog* dialog) {
  if (m_answer == PlotaraModalAnswer::Ask || !dialog) return wxID_NONE;
  const bool yes = m_answer == PlotaraModalAnswer::Yes;
  PlotaraAnsweredDialog answered;
  answered.title = dialog->GetTitle();
  if (auto* box = dynamic_cast<wxMessageDialogBase*>(dialog)) {
    answered.message = box->GetMessage();
    if (!box->GetExtendedMessage().empty()) answered.message += "\n" + box->GetExtendedMessage();
    const long style = box->GetMessageDialogStyle();
    // The answer must be a button the box has. With "No" as the setting, a Yes/No box gives No, an
    // OK/Cancel box gives Cancel, and a box with OK alone gives OK.
    if (style & wxYES_NO)
      answered.answer = yes ? wxID_YES : wxID_NO;
    else if ((style & wxCANCEL) && !yes)
      answered.answer = wxID_CANCEL;
    else
      answered.answer = wxID_OK;
  } else {
    // Other dialogs have no message to ask for, so their static texts stand in for it.
    CollectTexts(dialog, &answered.message);
    answered.answer = yes ? wxID_OK : wxID_CANCEL;
  }
  // Recorded before the listener runs, so the listener already finds this dialog in the list.
  m_answered.push_back(answered);
  if (m_answerListener) m_answerListener(answered);
  return answered.answer;
}

}  // namespace zonalis
