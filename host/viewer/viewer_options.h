// Command line of zonalis-viewer.
#ifndef ZONALIS_VIEWER_OPTIONS_H
#define ZONALIS_VIEWER_OPTIONS_H

#include <wx/arrstr.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

#include "plotara_host.h"

namespace zonalis {

struct ViewerOptions {
  wxString config;    // empty: no configuration store
  wxString dataRoot;  // empty: the installed shared data location
  wxString plugin;    // empty: the build's plug-in, else the installed one
  bool gl = false;
  wxSize size{1024, 700};
  double centreLat = 20, centreLon = -30, zoom = 2;
  wxString snapshot, snapshotWindow;
  wxArrayString actions;
  PlotaraModalAnswer answer = PlotaraModalAnswer::No;
  bool answerGiven = false;
  std::vector<PlotaraWaypoint> route;  // --route, drawn over the chart
  bool help = false;
  bool version = false;

  // Scripted runs never wait for a person.
  bool Scripted() const { return !actions.empty() || !snapshot.empty(); }
};

// False with `*error` for an unknown option, a missing or malformed value.
bool ParseViewerOptions(const wxArrayString& args, ViewerOptions* options, wxString* error);

wxString ViewerUsage();

enum class SnapshotType { Unknown, Png, Jpeg };
// By the file name's extension, in any case: .png, .jpg or .jpeg.
SnapshotType SnapshotFormat(const wxString& path);

// The files the options name, checked before anything starts: the snapshot
// must go into a folder that exists and have a format we write; the
// configuration file must not be a folder and must be writable (or
// creatable). False with `*error` otherwise.
bool CheckViewerPaths(const ViewerOptions& options, wxString* error);

}  // namespace zonalis

#endif  // ZONALIS_VIEWER_OPTIONS_H
