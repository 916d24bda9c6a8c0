#include "viewer_options.h"

#include <cmath>

#include "query/position_text.h"

namespace {

bool ParseSize(const wxString& text, wxSize* size) {
  long w = 0, h = 0;
  const wxString lower = text.Lower();
  if (!lower.BeforeFirst('x').ToLong(&w) || !lower.AfterFirst('x').ToLong(&h)) return false;
  if (w < 64 || h < 64 || w > 8192 || h > 8192) return false;
  *size = wxSize(static_cast<int>(w), static_cast<int>(h));
  return true;
}

bool ParseCentre(const wxString& text, double* lat, double* lon) {
  double a = NAN, b = NAN;
  if (!text.BeforeFirst(',').Strip(wxString::both).ToCDouble(&a) ||
      !text.AfterFirst(',').Strip(wxString::both).ToCDouble(&b))
    return false;
  if (!std::isfinite(a) || !std::isfinite(b) || std::fabs(a) > 90) return false;
  *lat = a;
  *lon = b;
  return true;
}

}  // namespace

wxString ViewerUsage() {
  return "usage: zonalis-viewer [options]\n"
         "  --plugin PATH          plug-in library to load\n"
         "  --config FILE          configuration store (default: none)\n"
         "  --data-root DIR        shared data location; a plug-in's data lives in\n"
         "                         DIR/plugins/NAME/data/\n"
         "  --gl | --no-gl         draw with OpenGL or a drawing context (default)\n"
         "  --size WxH             canvas size in pixels (default 1024x700)\n"
         "  --centre LAT,LON       view centre in degrees (default 20,-30)\n"
         "  --zoom Z               zoom level; the world is 256*2^Z pixels wide (default 2)\n"
         "  --act ACTION           scripted action, in order (repeatable):\n"
         "                           tool, tick:LABEL, untick:LABEL, choose:TEXT,\n"
         "                           press:LABEL, cursor:LAT,LON, page:TITLE\n"
         "  --answer yes|no        answer to every modal dialog in a scripted run (default no)\n"
         "  --route \"LAT,LON;...\" draw a passage: its legs and waypoints over the chart\n"
         "  --snapshot FILE.png    render one frame into FILE.png and exit\n"
         "  --snapshot-window T    snapshot the plug-in window titled T instead\n"
         "  --help                 this text\n";
}

bool ParseViewerOptions(const wxArrayString& args, ViewerOptions* o, wxString* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    wxString name = args[i], value;
    bool hasValue = false;
    if (name.StartsWith("--") && name.Find('=') != wxNOT_FOUND) {
      value = name.AfterFirst('=');
      name = name.BeforeFirst('=');
      hasValue = true;
    }
    auto take = [&](wxString* out) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          *error = wxString::Format("option %s needs a value", name);
          return false;
        }
        value = args[++i];
      }
      *out = value;
      return true;
    };
    auto bad = [&](const wxString& what) {
      *error = wxString::Format("option %s: %s, not \"%s\"", name, what, value);
      return false;
    };
    wxString v;
    if (name == "--help" || name == "-h") {
      o->help = true;
    } else if (name == "--gl") {
      o->gl = true;
    } else if (name == "--no-gl") {
      o->gl = false;
    } else if (name == "--config") {
      if (!take(&o->config)) return false;
    } else if (name == "--data-root") {
      if (!take(&o->dataRoot)) return false;
    } else if (name == "--plugin") {
      if (!take(&o->plugin)) return false;
    } else if (name == "--snapshot") {
      if (!take(&o->snapshot)) return false;
    } else if (name == "--snapshot-window") {
      if (!take(&o->snapshotWindow)) return false;
    } else if (name == "--act") {
      if (!take(&v)) return false;
      o->actions.Add(v);
    } else if (name == "--size") {
      if (!take(&v)) return false;
      if (!ParseSize(v, &o->size)) return bad("expected WxH between 64 and 8192");
    } else if (name == "--centre" || name == "--center") {
      if (!take(&v)) return false;
      if (!ParseCentre(v, &o->centreLat, &o->centreLon)) return bad("expected LAT,LON");
    } else if (name == "--zoom") {
      if (!take(&v)) return false;
      if (!v.ToCDouble(&o->zoom) || !std::isfinite(o->zoom) || o->zoom < 0 || o->zoom > 20)
        return bad("expected a zoom level from 0 to 20");
    } else if (name == "--route") {
      if (!take(&v)) return false;
      std::vector<zonalis::LatLon> points;
      std::string why;
      if (!zonalis::ParseLatLonList(std::string(v.utf8_str()), 2, &points, &why))
        return bad(wxString::FromUTF8(why.c_str()));
      o->route.clear();
      for (const zonalis::LatLon& p : points) o->route.push_back({p.lat, p.lon});
    } else if (name == "--answer") {
      if (!take(&v)) return false;
      if (v == "yes")
        o->answer = PlotaraModalAnswer::Yes;
      else if (v == "no")
        o->answer = PlotaraModalAnswer::No;
      else
        return bad("expected yes or no");
      o->answerGiven = true;
    } else {
      *error = wxString::Format("unknown option %s", name);
      return false;
    }
  }
  if (!o->snapshotWindow.empty() && o->snapshot.empty()) {
    *error = "--snapshot-window needs --snapshot FILE.png";
    return false;
  }
  return true;
}
