/*
 * Turns the command line into a ViewerOptions and finds bad input before the toolkit starts.
 * ParseViewerOptions judges the text of the arguments from left to right; CheckViewerPaths then
 * takes the filled options and tests the snapshot and configuration paths against the file system.
 * Both stop at the first problem, put one message into *error and return false, upon which main
 * prints it with the usage text and exits with 2. Because no toolkit is up yet, the path tests use
 * plain POSIX calls on UTF-8 bytes.
 */
#include "viewer_options.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>

#include "query/position_text.h"

namespace zonalis {

namespace {

// The smallest canvas the viewer's window can take with its menus and
// toolbar (below about 70 pixels of height the toolkit gives the canvas
// less than asked), with a margin for other themes; and the largest.
constexpr long kMinCanvasWidth = 120;
constexpr long kMinCanvasHeight = 80;
// The limits are also written out in ViewerUsage and in the --size error message, so the three
// must change together.
constexpr long kMaxCanvasSide = 8192;

// Reads WxH in either case, so 800X600 works too. *size is written only on success.
bool ParseSize(const wxString& text, wxSize* size) {
  long w = 0, h = 0;
  const wxString lower = text.Lower();
  // Without an x, AfterFirst gives an empty string, which ToLong refuses, so "800" fails. So does
  // "800x600x2", whose second part is "600x2".
  if (!lower.BeforeFirst('x').ToLong(&w) || !lower.AfterFirst('x').ToLong(&h)) return false;
  // Tested as long, before the casts below, so a huge number can't wrap into a valid int.
  if (w < kMinCanvasWidth || h < kMinCanvasHeight || w > kMaxCanvasSide || h > kMaxCanvasSide)
    return false;
  *size = wxSize(static_cast<int>(w), static_cast<int>(h));
  return true;
}

// Only the latitude is range-checked here; the longitude is passed on as ParseLatLon gave it. On
// failure the outputs keep their old values.
bool ParseCentre(const wxString& text, double* lat, double* lon) {
  zonalis::LatLon p;
  if (!zonalis::ParseLatLon(std::string(text.utf8_str()), &p) || std::fabs(p.lat) > 90)
    return false;
  *lat = p.lat;
  *lon = p.lon;
  return true;
}

// Paths as the file system spells them; the toolkit, which would know the
// file name encoding, has not started yet.
std::string Bytes(const wxString& path) { return std::string(path.utf8_str()); }

// stat follows symbolic links, so a link to a folder counts as one.
bool IsFolder(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

// Also false when stat fails for another reason, such as a link without a target or a parent
// folder that may not be searched.
bool Exists(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0;
}

// The folder holding `path` ("." for a bare name).
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // The root needs its own case, as substr(0, 0) would give an empty path. Both "/" and "." are
  // their own folder, which is what ends the climb in CheckConfig.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Checks without creating anything, from the name to the folder to the permissions, so that the
// message names the most basic problem.
bool CheckSnapshot(const wxString& snapshot, wxString* error) {
  if (SnapshotFormat(snapshot) == SnapshotType::Unknown) {
    *error = wxString::Format(
        "--snapshot %s: the name must end in .png, .jpg or .jpeg (the format written)", snapshot);
    return false;
  }
  const std::string path = Bytes(snapshot);
  // A folder may itself be called shots.png and so pass the test of the name.
  if (IsFolder(path)) {
    *error = wxString::Format("--snapshot %s: is a folder", snapshot);
    return false;
  }
  const std::string folder = FolderOf(path);
  if (!IsFolder(folder)) {
    *error = wxString::Format("--snapshot %s: the folder %s does not exist", snapshot,
                              wxString::FromUTF8(folder.c_str()));
    return false;
  }
  // A file that doesn't exist yet needs only a writable folder; an existing one must be writable
  // as well. The second access runs only if the first succeeded, so errno belongs to the one that
  // failed.
  if (access(folder.c_str(), W_OK) != 0 || (Exists(path) && access(path.c_str(), W_OK) != 0)) {
    *error = wxString::Format("--snapshot %s: cannot be written (%s)", snapshot,
                              wxString::FromUTF8(std::strerror(errno)));
    return false;
  }
  return true;
}

// Unlike a snapshot, the configuration file may lie in folders that don't exist yet.
bool CheckConfig(const wxString& config, wxString* error) {
  const std::string path = Bytes(config);
  if (IsFolder(path)) {
    *error = wxString::Format("--config %s: is a folder, not a configuration file", config);
    return false;
  }
  if (Exists(path)) {
    if (access(path.c_str(), R_OK | W_OK) != 0) {
      *error = wxString::Format("--config %s: cannot be read and written (%s)", config,
                                wxString::FromUTF8(std::strerror(errno)));
      return false;
    }
  }
  // Missing folders are made when the store opens; the nearest one that
  // exists must be a folder we may write in. The file itself is replaced
  // through a temporary file beside it, so its folder must be writable too.
  std::string folder = FolderOf(path);
  while (!Exists(folder) && folder != FolderOf(folder)) folder = FolderOf(folder);
  // With only /srv present, /srv/new/deep/z.conf climbs from /srv/new/deep over /srv/new to /srv,
  // which is then tested. If a plain file stands where a folder is needed, the climb stops at it
  // and it is refused here.
  if (!IsFolder(folder)) {
    *error = wxString::Format("--config %s: %s is not a folder", config,
                              wxString::FromUTF8(folder.c_str()));
    return false;
  }
  if (access(folder.c_str(), W_OK) != 0) {
    *error = wxString::Format("--config %s: cannot write in the folder %s (%s)", config,
                              wxString::FromUTF8(folder.c_str()),
                              wxString::FromUTF8(std::strerror(errno)));
    return false;
  }
  return true;
}

}  // namespace

// Goes by the last path component alone, in any case, without opening the file. The length tests
// demand something before the suffix: a.PNG is Png, but a file named just .png is Unknown.
SnapshotType SnapshotFormat(const wxString& path) {
  const wxString name = path.AfterLast('/').Lower();
  if (name.EndsWith(".png") && name.length() > 4) return SnapshotType::Png;
  if ((name.EndsWith(".jpg") && name.length() > 4) || (name.EndsWith(".jpeg") && name.length() > 5))
    return SnapshotType::Jpeg;
  return SnapshotType::Unknown;
}

// An empty path means there is nothing to check. The plug-in path isn't tested here; LoadPlugin
// reports on that itself.
bool CheckViewerPaths(const ViewerOptions& o, wxString* error) {
  if (!o.snapshot.empty() && !CheckSnapshot(o.snapshot, error)) return false;
  if (!o.config.empty() && !CheckConfig(o.config, error)) return false;
  return true;
}

// Printed to standard output for --help and to standard error after a bad option. The defaults and
// limits in it are plain text, not taken from the code, and have to be kept in step by hand.
wxString ViewerUsage() {
  return "usage: zonalis-viewer [options]\n"
         "  --plugin PATH          plug-in library to load\n"
         "  --config FILE          configuration store (default: none)\n"
         "  --data-root DIR        shared data location; a plug-in's data lives in\n"
         "                         DIR/plugins/NAME/data/\n"
         "  --gl | --no-gl         draw with OpenGL or a drawing context (default)\n"
         "  --size WxH             canvas size in pixels, 120x80 to 8192x8192 (default 1024x700)\n"
         "  --centre LAT,LON       view centre in degrees (default 20,-30)\n"
         "  --zoom Z               zoom level; the world is 256*2^Z pixels wide (default 2),\n"
         "                         never narrower than the canvas\n"
         "  --act ACTION           scripted action, in order (repeatable):\n"
         "                           tool, tick:LABEL, untick:LABEL, choose:TEXT,\n"
         "                           press:LABEL, cursor:LAT,LON, page:TITLE,\n"
         "                           save-image:FILE (File > Save Image... into FILE)\n"
         "  --answer yes|no        answer to every modal dialog in a scripted run (default no)\n"
         "  --route \"LAT,LON;...\" draw a passage: its legs and waypoints over the chart\n"
         "  --snapshot FILE        render one frame into FILE (.png or .jpg) and exit;\n"
         "                         its folder must exist\n"
         "  --snapshot-window T    snapshot the plug-in window titled T instead\n"
         "  --help                 this text\n"
         "  --version              the version of this program\n"
         "\n"
         "The plug-in's texts follow the language of the environment (LANG,\n"
         "LC_MESSAGES, LC_ALL), e.g. LANG=fr_FR.UTF-8 zonalis-viewer.\n";
}

// Expects the arguments without the program name. A repeated option overrides the earlier one,
// except --act, which adds up in order. On failure *o keeps what was set before the bad argument.
// --help doesn't end the parsing, so a bad option after it is still an error.
bool ParseViewerOptions(const wxArrayString& args, ViewerOptions* o, wxString* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    wxString name = args[i], value;
    bool hasValue = false;
    // Splits at the first = only, so --act=tick:a=b gives the value "tick:a=b".
    if (name.StartsWith("--") && name.Find('=') != wxNOT_FOUND) {
      value = name.AfterFirst('=');
      name = name.BeforeFirst('=');
      hasValue = true;
    }
    // Fetches the option's value, from behind the = or else from the next argument. The outer
    // value is filled too, because bad quotes it.
    auto take = [&](wxString* out) {
      if (!hasValue) {
        if (i + 1 >= args.size()) {
          *error = wxString::Format("option %s needs a value", name);
          return false;
        }
        // Advancing i keeps the loop from reading the value as an option. It is taken even if it
        // starts with a dash, which lets --centre -10,20 work.
        value = args[++i];
      }
      *out = value;
      return true;
    };
    // Returns false so that a caller can report and leave in one statement.
    auto bad = [&](const wxString& what) {
      *error = wxString::Format("option %s: %s, not \"%s\"", name, what, value);
      return false;
    };
    wxString v;
    if (name == "--help" || name == "-h") {
      o->help = true;
    } else if (name == "--version") {
      o->version = true;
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
      if (!ParseSize(v, &o->size)) return bad("expected WxH from 120x80 to 8192x8192");
    } else if (name == "--centre" || name == "--center") {
      if (!take(&v)) return false;
      if (!ParseCentre(v, &o->centreLat, &o->centreLon)) return bad("expected LAT,LON");
    } else if (name == "--zoom") {
      if (!take(&v)) return false;
      // ToCDouble expects a decimal point whatever the locale. The isfinite test is needed for
      // NaN, which would pass both comparisons because each is false for it.
      if (!v.ToCDouble(&o->zoom) || !std::isfinite(o->zoom) || o->zoom < 0 || o->zoom > 20)
        return bad("expected a zoom level from 0 to 20");
    } else if (name == "--route") {
      if (!take(&v)) return false;
      std::vector<zonalis::LatLon> points;
      std::string why;
      if (!zonalis::ParseLatLonList(std::string(v.utf8_str()), 2, &points, &why))
        return bad(wxString::FromUTF8(why.c_str()));
      // A second --route replaces the first and isn't appended to it.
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
      // Tells an explicit "no" from the default: with this set, the viewer answers dialogs itself
      // even in a run without a script, where it would otherwise ask the person.
      o->answerGiven = true;
    } else {
      *error = wxString::Format("unknown option %s", name);
      // Bare words such as a file name end here as well, since there are no positional arguments.
      return false;
    }
  }
  // Waits until all arguments are read, so the two options may come in either order.
  if (!o->snapshotWindow.empty() && o->snapshot.empty()) {
    *error = "--snapshot-window needs --snapshot FILE";
    return false;
  }
  return true;
}

}  // namespace zonalis
