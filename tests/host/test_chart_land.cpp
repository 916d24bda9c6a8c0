// Land on the host's chart: the built-in outlines, what is land and sea in
// the picture in both modes and schemes, agreement with the sample data's
// land mask, graticule labels above the overlays, unusable land files, and
// saving the picture.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "land_outlines.h"
#include "land_painter.h"
#include "mercator.h"
#include "plotara_host.h"

namespace zonalis {

namespace {

constexpr unsigned char kCoverRgb[3] = {200, 0, 200};

// Covers the whole canvas with one opaque colour, as a dense overlay would.
class CoverPlugin : public plotara_plugin_19 {
 public:
  explicit CoverPlugin(void* pmgr) : plotara_plugin_19(pmgr) {}
  int Init() override { return WANTS_OVERLAY_CALLBACK | WANTS_OPENGL_OVERLAY_CALLBACK; }
  bool DeInit() override { return true; }
  bool RenderOverlay(wxDC& dc, PlugIn_ViewPort* vp) override {
    const wxColour c(kCoverRgb[0], kCoverRgb[1], kCoverRgb[2]);
    dc.SetPen(wxPen(c));
    dc.SetBrush(wxBrush(c));
    dc.DrawRectangle(0, 0, vp->canvasWidth, vp->canvasHeight);
    return true;
  }
  bool RenderGLOverlay(wxGLContext*, PlugIn_ViewPort* vp) override {
    glColor3ub(kCoverRgb[0], kCoverRgb[1], kCoverRgb[2]);
    glBegin(GL_QUADS);
    glVertex2i(0, 0);
    glVertex2i(vp->canvasWidth, 0);
    glVertex2i(vp->canvasWidth, vp->canvasHeight);
    glVertex2i(0, vp->canvasHeight);
    glEnd();
    return true;
  }
};

plotara_plugin* CreateCover(void* pmgr) { return new CoverPlugin(pmgr); }
void DestroyCover(plotara_plugin* p) { delete p; }

wxString TempPath(const wxString& name) {
  const char* root = std::getenv("ZONALIS_TEST_TMP");
  wxString dir = wxString(root ? root : "/tmp") + "/chart_land";
  wxFileName::Mkdir(dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  return dir + "/" + name;
}

bool Near(const wxImage& image, const wxPoint& p, const wxColour& c, int tolerance = 3) {
  return std::abs(image.GetRed(p.x, p.y) - c.Red()) <= tolerance &&
         std::abs(image.GetGreen(p.x, p.y) - c.Green()) <= tolerance &&
         std::abs(image.GetBlue(p.x, p.y) - c.Blue()) <= tolerance;
}

std::string Describe(const wxImage& image, const wxPoint& p) {
  return "pixel (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") is " +
         std::to_string(image.GetRed(p.x, p.y)) + "," + std::to_string(image.GetGreen(p.x, p.y)) +
         "," + std::to_string(image.GetBlue(p.x, p.y));
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  wxFFile file(path, "rb");
  std::vector<unsigned char> bytes(file.IsOpened() ? file.Length() : 0);
  if (!bytes.empty()) file.Read(bytes.data(), bytes.size());
  return bytes;
}

void WriteBytes(const wxString& path, const std::vector<unsigned char>& bytes) {
  wxFFile file(path, "wb");
  file.Write(bytes.data(), bytes.size());
}

// The sample data's land mask (tools/make_land_mask.py): rows from 90 N,
// columns from 0 E, 1 = land.
struct LandMask {
  int rows = 0, cols = 0;
  std::vector<unsigned char> bits;
  bool Load() {
    const std::vector<unsigned char> file =
        ReadBytes(ZONALIS_SOURCE_DIR "/tools/sample_data/land_mask.bin");
    if (file.size() < 10 || std::string(file.begin(), file.begin() + 6) != "ZLMASK") return false;
    rows = file[6] | file[7] << 8;
    cols = file[8] | file[9] << 8;
    bits.resize(static_cast<size_t>(rows) * cols / 8);
    uLongf size = bits.size();
    return uncompress(bits.data(), &size, file.data() + 10, file.size() - 10) == Z_OK &&
           size == bits.size();
  }
  bool Land(int row, int col) const {
    const size_t i = static_cast<size_t>(row) * cols + col;
    return bits[i >> 3] & (0x80 >> (i & 7));
  }
  double Lat(int row) const { return 90 - (row + 0.5) * 180.0 / rows; }
  double Lon(int col) const { return (col + 0.5) * 360.0 / cols; }
};

TEST(ChartLand, BuiltInOutlinesHaveBothScalesCoarsestFirst) {
  zonalis::LandOutlines land;
  wxString error;
  ASSERT_TRUE(land.Decode(zonalis::EmbeddedLandData(), zonalis::EmbeddedLandSize(), &error))
      << error;
  ASSERT_EQ(land.Levels().size(), 2u);
  EXPECT_EQ(land.Levels()[0].denominator, 110000000);
  EXPECT_EQ(land.Levels()[1].denominator, 50000000);
  EXPECT_GT(land.Levels()[1].points, 5 * land.Levels()[0].points);
  EXPECT_LT(zonalis::EmbeddedLandSize(), 400u * 1024) << "a compact file";
  // World scales draw the coarse outline, harbour scales the fine one.
  EXPECT_EQ(land.LevelFor(2), &land.Levels()[0]);
  EXPECT_EQ(land.LevelFor(1000), &land.Levels()[1]);

  struct Place {
    const char* name;
    double lat, lon;
    bool land;
  } const places[] = {
      {"Sahara", 23, 10, true},
      {"mid-Atlantic", 25, -40, false},
      {"Siberia", 65, 100, true},
      {"Chukotka across 180", 66, -175, true},
      {"Wrangel Island across 180", 71.2, -179.5, true},
      {"Pacific", 0, -150, false},
      {"Antarctica", -80, 30, true},
      {"Caspian Sea", 42, 50.5, false},
      {"Australia", -25, 135, true},
      {"Gulf of Guinea", 2.5, 2.5, false},
  };
  for (const zonalis::LandLevel& level : land.Levels()) {
    for (const Place& p : places)
      EXPECT_EQ(zonalis::LandOutlines::Contains(level, p.lat, p.lon), p.land)
          << p.name << " at 1:" << level.denominator;
  }
}

TEST(ChartLand, OutlinesAgreeWithTheSampleDataLandMask) {
  LandMask mask;
  ASSERT_TRUE(mask.Load());
  zonalis::LandOutlines land;
  ASSERT_TRUE(land.Decode(zonalis::EmbeddedLandData(), zonalis::EmbeddedLandSize(), nullptr));
  // Every 7th row and 13th column: cells all over the world, coasts included.
  for (size_t l = 0; l < land.Levels().size(); ++l) {
    int same = 0, total = 0;
    std::string differing;
    for (int row = 3; row < mask.rows; row += 7)
      for (int col = 5; col < mask.cols; col += 13) {
        ++total;
        const bool agree = zonalis::LandOutlines::Contains(land.Levels()[l], mask.Lat(row),
                                                           mask.Lon(col)) == mask.Land(row, col);
        same += agree;
        if (!agree && differing.size() < 200)
          differing +=
              " (" + std::to_string(mask.Lat(row)) + ", " + std::to_string(mask.Lon(col)) + ")";
      }
    const double agreement = static_cast<double>(same) / total;
    // The mask comes from the 1:50m layer itself; 1:110m differs along coasts.
    EXPECT_GE(agreement, l == 1 ? 0.9995 : 0.97)
        << "1:" << land.Levels()[l].denominator << ", differing at" << differing;
  }
}

struct ModeCase {
  PlotaraRenderMode mode;
  const char* name;
};
const ModeCase kModes[] = {{PlotaraRenderMode::DrawingContext, "drawing context"},
                           {PlotaraRenderMode::OpenGL, "OpenGL"}};

TEST(ChartLand, SaharaIsLandAndMidAtlanticIsSeaInBothModesAndEverySchemeAndScale) {
  const PI_ColorScheme schemes[] = {PI_GLOBAL_COLOR_SCHEME_DAY, PI_GLOBAL_COLOR_SCHEME_DUSK,
                                    PI_GLOBAL_COLOR_SCHEME_NIGHT};
  struct View {
    double lat, lon, zoom;
  } const views[] = {{20, -15, 2.5}, {24, -15, 5}};  // 1:110m, then 1:50m
  for (const ModeCase& m : kModes) {
    PlotaraHost host;
    host.CreateCanvas(wxSize(640, 400), m.mode);
    ASSERT_EQ(host.GetRenderMode(), m.mode) << "no OpenGL on this display";
    for (const View& v : views) {
      host.SetView(v.lat, v.lon, v.zoom);
      for (PI_ColorScheme scheme : schemes) {
        SCOPED_TRACE(std::string(m.name) + ", scheme " + std::to_string(scheme) + ", zoom " +
                     std::to_string(v.zoom));
        host.SetColorScheme(scheme);
        const wxImage frame = host.RenderFrame();
        ASSERT_TRUE(frame.IsOk());
        const PlugIn_ViewPort vp = host.GetViewPort();
        const PlotaraChartColours& colours = PlotaraChartColoursFor(scheme);
        const wxPoint sahara = plotara::PixelFromLatLon(vp, 23.3, -7.3);
        const wxPoint atlantic = plotara::PixelFromLatLon(vp, 25.7, -37.3);
        EXPECT_TRUE(Near(frame, sahara, colours.land)) << Describe(frame, sahara);
        if (v.zoom < 3) {
          EXPECT_TRUE(Near(frame, atlantic, colours.sea)) << Describe(frame, atlantic);
        }
        EXPECT_TRUE(host.IsLandAt(23.3, -7.3));
        EXPECT_FALSE(host.IsLandAt(25.7, -37.3));
      }
    }
    // Mid-ocean at the finer scale has its own view.
    host.SetColorScheme(PI_GLOBAL_COLOR_SCHEME_DAY);
    host.SetView(25, -40, 5);
    const wxImage ocean = host.RenderFrame();
    const wxPoint mid = plotara::PixelFromLatLon(host.GetViewPort(), 25.7, -37.3);
    EXPECT_TRUE(Near(ocean, mid, PlotaraSeaColour())) << m.name << ": " << Describe(ocean, mid);
    // Without land the Sahara is sea, as the bare chart always was.
    host.SetView(24, -15, 5);
    host.SetShowLand(false);
    const wxImage bare = host.RenderFrame();
    const wxPoint sahara = plotara::PixelFromLatLon(host.GetViewPort(), 23.3, -7.3);
    EXPECT_TRUE(Near(bare, sahara, PlotaraSeaColour())) << m.name << ": " << Describe(bare, sahara);
  }
}

TEST(ChartLand, DrawnLandAgreesWithTheLandMaskAwayFromCoasts) {
  LandMask mask;
  ASSERT_TRUE(mask.Load());
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.name);
    PlotaraHost host;
    host.CreateCanvas(wxSize(1024, 700), m.mode);
    host.SetView(20, 0, 2);  // the world, 1:110m
    const wxImage frame = host.RenderFrame();
    ASSERT_TRUE(frame.IsOk());
    const PlugIn_ViewPort vp = host.GetViewPort();
    int checked = 0, agreeing = 0;
    for (int row = 20; row < mask.rows - 20; row += 17) {
      for (int col = 0; col < mask.cols; col += 17) {
        // Cells whose neighbours within half a degree agree: clear of any coast.
        const bool land = mask.Land(row, col);
        bool clear = true;
        for (int d = -3; d <= 3 && clear; ++d)
          clear = mask.Land(row + d, col) == land &&
                  mask.Land(row, (col + d + mask.cols) % mask.cols) == land;
        if (!clear || std::fabs(mask.Lat(row)) > 75) continue;
        const wxPoint p = plotara::PixelFromLatLon(vp, mask.Lat(row), mask.Lon(col));
        if (p.x < 0 || p.y < 0 || p.x >= frame.GetWidth() || p.y >= frame.GetHeight()) continue;
        ++checked;
        agreeing += Near(frame, p, land ? PlotaraLandColour() : PlotaraSeaColour());
      }
    }
    ASSERT_GT(checked, 500);
    // A few fall on graticule lines or on small islands 1:110m leaves out.
    EXPECT_GE(static_cast<double>(agreeing) / checked, 0.97) << agreeing << " of " << checked;
  }
}

TEST(ChartLand, GraticuleLabelsStayReadableAboveAnOverlayThatCoversEverything) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.name);
    PlotaraHost host;
    host.CreateCanvas(wxSize(400, 300), m.mode);
    host.SetView(0, 0, 3);
    ASSERT_TRUE(host.LoadPlugin(CreateCover, DestroyCover));
    const wxImage frame = host.RenderFrame();
    ASSERT_TRUE(frame.IsOk());
    // Along the top edge the meridian labels sit: ink and halo, not the cover.
    int label = 0, cover = 0;
    for (int y = 0; y < 14; ++y)
      for (int x = 0; x < frame.GetWidth(); ++x) {
        const wxPoint p(x, y);
        if (Near(frame, p, wxColour(kCoverRgb[0], kCoverRgb[1], kCoverRgb[2]), 8))
          ++cover;
        else
          ++label;
      }
    EXPECT_GT(label, 100) << "labels are drawn above the overlay";
    EXPECT_GT(cover, 100) << "the overlay is there between the labels";
    const wxPoint middle(frame.GetWidth() / 2 + 50, frame.GetHeight() / 2 + 40);
    EXPECT_TRUE(Near(frame, middle, wxColour(kCoverRgb[0], kCoverRgb[1], kCoverRgb[2]), 8))
        << "the land and the lines stay under the overlay: " << Describe(frame, middle);
  }
}

TEST(ChartLand, UnusableLandFilesDrawTheChartWithoutLandAndSaySoOnce) {
  const std::vector<unsigned char> good(zonalis::EmbeddedLandData(),
                                        zonalis::EmbeddedLandData() + zonalis::EmbeddedLandSize());
  const std::vector<unsigned char> empty;
  std::vector<unsigned char> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<unsigned char> flipped = good;
  for (size_t i = 40; i < flipped.size(); i += 97) flipped[i] ^= 0x5A;
  std::vector<unsigned char> wrongMagic = good;
  wrongMagic[0] = 'X';
  std::vector<unsigned char> hugeSize = good;
  hugeSize[11] = 0x7F;  // claims a body of about 2 GB
  // A body that decompresses but whose ring claims more points than it has.
  std::vector<unsigned char> lying;
  {
    const unsigned char body[] = {1, 0x80, 0x80, 0x80, 0x80, 0x01};  // one level, cut short
    std::vector<unsigned char> packed(64);
    uLongf size = packed.size();
    compress(packed.data(), &size, body, sizeof(body));
    lying = {'Z', 'L', 'A', 'N', 'D', 0, 1, 0, sizeof(body), 0, 0, 0};
    lying.insert(lying.end(), packed.begin(), packed.begin() + size);
  }
  struct Case {
    const char* name;
    const std::vector<unsigned char>* bytes;  // null: no file at all
  } const cases[] = {{"missing", nullptr},      {"empty", &empty},
                     {"truncated", &truncated}, {"bytes flipped", &flipped},
                     {"not ours", &wrongMagic}, {"huge size", &hugeSize},
                     {"body cut short", &lying}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const wxString path = TempPath(wxString("land-") + c.name + ".bin");
    if (wxFileExists(path)) wxRemoveFile(path);
    if (c.bytes) WriteBytes(path, *c.bytes);
    PlotaraHost host;
    host.CreateCanvas(wxSize(320, 240), PlotaraRenderMode::DrawingContext);
    host.SetView(23, -7, 5);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(host.SetLandFile(path));
    const wxImage first = host.RenderFrame();
    const wxImage second = host.RenderFrame();
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(first.IsOk() && second.IsOk());
    EXPECT_FALSE(host.HasLand());
    const wxPoint sahara = plotara::PixelFromLatLon(host.GetViewPort(), 23.3, -7.3);
    EXPECT_TRUE(Near(first, sahara, PlotaraSeaColour())) << Describe(first, sahara);
    const std::string name = path.ToStdString();
    const size_t at = said.find(name);
    EXPECT_NE(at, std::string::npos) << said;
    EXPECT_EQ(said.find(name, at + 1), std::string::npos) << "said once: " << said;
    EXPECT_EQ(said.rfind("zonalis_pi: ", 0), 0u) << said;
  }
  // A good file works, and an empty path goes back to the built-in outlines.
  const wxString path = TempPath("land-good.bin");
  WriteBytes(path, good);
  PlotaraHost host;
  EXPECT_TRUE(host.SetLandFile(path));
  EXPECT_TRUE(host.HasLand());
  EXPECT_TRUE(host.SetLandFile(""));
  EXPECT_TRUE(host.HasLand());
}

// Damage inside the compressed stream passes zlib's checks: every count and
// coordinate read must still be checked. Mutated bodies, packed again.
TEST(ChartLand, DamagedBodiesAreRefusedOrDecodedNeverReadPastTheirEnd) {
  const unsigned char* data = zonalis::EmbeddedLandData();
  const uLongf bodySize = data[8] | data[9] << 8 | data[10] << 16 | data[11] << 24;
  std::vector<unsigned char> body(bodySize);
  uLongf have = bodySize;
  ASSERT_EQ(uncompress(body.data(), &have, data + 12, zonalis::EmbeddedLandSize() - 12), Z_OK);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  int refused = 0;
  for (int round = 0; round < 60; ++round) {
    std::vector<unsigned char> mutated(
        body.begin(), body.begin() + (round % 3 == 0 ? next() % body.size() : body.size()));
    for (int k = 0; k < 4 && !mutated.empty(); ++k)
      mutated[next() % std::min<size_t>(mutated.size(), 4000)] = next() & 0xFF;
    std::vector<unsigned char> file = {'Z', 'L', 'A', 'N', 'D', 0, 1, 0};
    const std::uint32_t size = mutated.size();
    for (int b = 0; b < 4; ++b) file.push_back((size >> (8 * b)) & 0xFF);
    std::vector<unsigned char> packed(compressBound(mutated.size()));
    uLongf packedSize = packed.size();
    ASSERT_EQ(compress(packed.data(), &packedSize, mutated.data(), mutated.size()), Z_OK);
    file.insert(file.end(), packed.begin(), packed.begin() + packedSize);
    zonalis::LandOutlines land;
    wxString error;
    const bool ok = land.Decode(file.data(), file.size(), &error);
    EXPECT_EQ(ok, !land.Empty());
    if (!ok) {
      ++refused;
      EXPECT_FALSE(error.empty());
    }
  }
  EXPECT_GT(refused, 20);
}

TEST(ChartLand, SavedFrameIsTheRenderedPictureAtTheCanvasSize) {
  for (const ModeCase& m : kModes) {
    SCOPED_TRACE(m.name);
    PlotaraHost host;
    host.CreateCanvas(wxSize(360, 250), m.mode);
    host.SetView(20, -15, 3);
    const wxString png =
        TempPath(wxString("saved-") + (m.mode == PlotaraRenderMode::OpenGL ? "gl.png" : "dc.png"));
    wxString error;
    ASSERT_TRUE(host.SaveFrame(png, &error)) << error;
    wxImage saved;
    ASSERT_TRUE(saved.LoadFile(png, wxBITMAP_TYPE_PNG));
    EXPECT_EQ(saved.GetSize(), wxSize(360, 250));
    const wxImage rendered = host.RenderFrame();
    ASSERT_EQ(rendered.GetSize(), saved.GetSize());
    EXPECT_EQ(0, std::memcmp(rendered.GetData(), saved.GetData(), 360 * 250 * 3));
    EXPECT_FALSE(host.SaveFrame(TempPath("no-such-folder/x.png"), &error));
    EXPECT_NE(error.Find("no-such-folder"), wxNOT_FOUND) << error;
  }
}

// Views dragged across the chart by whole pixels, as a mouse drags it.
struct PanCase {
  const char* name;
  double lat, lon, zoom;
  int dx, dy;    // each step of the drag, in pixels
  bool layered;  // false: close in, the land is drawn on the view itself
};
const PanCase kPans[] = {{"world", 20, 0, 2.91, 23, -9, true},
                         {"ocean", 35, -40, 4.5, -31, 17, true},
                         {"harbour", 43.3, 5.35, 13, 40, 25, false}};

// The rasteriser's antialiasing is not quite the same for a shape placed
// elsewhere on a larger picture: coverage of a few edge pixels may round to
// a neighbouring level. A land edge in the wrong place would differ by the
// whole step from sea to land (60 and more) along the coast.
constexpr int kAntialiasingLevels = 16;
constexpr double kAntialiasedShare = 0.005;

// How far two pictures of the same size differ: pixels that differ at all,
// and the largest difference of one channel.
struct Difference {
  long pixels = 0;
  int largest = 0;
};
Difference Compare(const wxImage& a, const wxImage& b) {
  Difference d;
  const size_t n = static_cast<size_t>(a.GetWidth()) * a.GetHeight();
  for (size_t i = 0; i < n; ++i) {
    int most = 0;
    for (int c = 0; c < 3; ++c)
      most = std::max(most, std::abs(a.GetData()[3 * i + c] - b.GetData()[3 * i + c]));
    if (most == 0) continue;
    ++d.pixels;
    d.largest = std::max(d.largest, most);
  }
  return d;
}

TEST(ChartLand, DraggingTheChartGivesTheSamePixelsAsDrawingTheViewAfresh) {
  for (const ModeCase& m : kModes) {
    for (const PanCase& c : kPans) {
      SCOPED_TRACE(std::string(m.name) + ", " + c.name);
      PlotaraHost dragged;
      dragged.CreateCanvas(wxSize(480, 320), m.mode);
      ASSERT_EQ(dragged.GetRenderMode(), m.mode) << "no OpenGL on this display";
      dragged.SetView(c.lat, c.lon, c.zoom);
      ASSERT_TRUE(dragged.RenderFrame().IsOk());
      const int drawsBefore = dragged.GetLandLayerDraws();
      for (int step = 0; step < 4; ++step) {
        dragged.PanByPixels(c.dx, c.dy);
        const wxImage frame = dragged.RenderFrame();
        const PlugIn_ViewPort vp = dragged.GetViewPort();
        PlotaraHost fresh;
        fresh.CreateCanvas(wxSize(480, 320), m.mode);
        fresh.SetViewScale(vp.centreLat, vp.centreLon, vp.viewScalePpm);
        const wxImage expected = fresh.RenderFrame();
        ASSERT_EQ(frame.GetSize(), expected.GetSize());
        const Difference d = Compare(frame, expected);
        SCOPED_TRACE("step " + std::to_string(step) + ": " + std::to_string(d.pixels) +
                     " pixels differ, by up to " + std::to_string(d.largest));
        if (c.layered) {
          EXPECT_LE(d.largest, kAntialiasingLevels);
          EXPECT_LE(d.pixels, kAntialiasedShare * frame.GetWidth() * frame.GetHeight());
        } else {
          EXPECT_EQ(0, d.pixels);
        }
      }
      // Four steps stay within the margin kept round the view: no outline
      // was rasterised again while dragging.
      if (c.layered) {
        EXPECT_EQ(dragged.GetLandLayerDraws(), drawsBefore);
      }
      // Dragged on far beyond it: what the layer kept moves with the view
      // and only what comes into it is drawn; still the view's own pixels.
      if (!c.layered) continue;
      // (Not across 180 degrees, where the longitudes wrap round and the
      // layer is drawn afresh.)
      for (int step = 0; step < 12; ++step) {
        dragged.PanByPixels(2 * c.dx, 2 * c.dy);
        const wxImage frame = dragged.RenderFrame();
        if (step % 4 != 3) continue;
        const PlugIn_ViewPort vp = dragged.GetViewPort();
        PlotaraHost fresh;
        fresh.CreateCanvas(wxSize(480, 320), m.mode);
        fresh.SetViewScale(vp.centreLat, vp.centreLon, vp.viewScalePpm);
        const Difference d = Compare(frame, fresh.RenderFrame());
        SCOPED_TRACE("far step " + std::to_string(step) + ": " + std::to_string(d.pixels) +
                     " pixels differ, by up to " + std::to_string(d.largest));
        EXPECT_LE(d.largest, kAntialiasingLevels);
        EXPECT_LE(d.pixels, kAntialiasedShare * frame.GetWidth() * frame.GetHeight());
      }
      EXPECT_GT(dragged.GetLandLayerScrolls(), 0);
      EXPECT_EQ(dragged.GetLandLayerDraws(), drawsBefore);
    }
  }
}

// The land copied out of the layer is the land the painter draws straight
// on a canvas of the view's size.
TEST(ChartLand, LandCopiedFromTheLayerIsTheLandDrawnStraightOnTheView) {
  for (const PanCase& c : kPans) {
    SCOPED_TRACE(c.name);
    PlotaraHost host;
    host.CreateCanvas(wxSize(480, 320), PlotaraRenderMode::DrawingContext);
    host.SetView(c.lat, c.lon, c.zoom);
    host.PanByPixels(c.dx, c.dy);
    const wxImage frame = host.RenderFrame();
    const PlugIn_ViewPort vp = host.GetViewPort();
    zonalis::LandOutlines land;
    wxString error;
    ASSERT_TRUE(land.Decode(zonalis::EmbeddedLandData(), zonalis::EmbeddedLandSize(), &error));
    wxBitmap bitmap(vp.canvasWidth, vp.canvasHeight, 24);
    {
      wxMemoryDC dc(bitmap);
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.SetBrush(wxBrush(PlotaraSeaColour()));
      dc.DrawRectangle(0, 0, vp.canvasWidth, vp.canvasHeight);
      zonalis::LandPainter painter;
      const PlotaraChartColours& colours = PlotaraChartColoursFor(PI_GLOBAL_COLOR_SCHEME_DAY);
      painter.Draw(dc, vp, land, colours.land, colours.coast);
    }
    const wxImage direct = bitmap.ConvertToImage();
    // The graticule and its labels lie over the land: left out, where the
    // same view without land shows something other than sea.
    host.SetShowLand(false);
    const wxImage bare = host.RenderFrame();
    const wxColour sea = PlotaraSeaColour();
    wxImage masked = frame.Copy();
    for (int y = 0; y < bare.GetHeight(); ++y)
      for (int x = 0; x < bare.GetWidth(); ++x)
        if (!Near(bare, wxPoint(x, y), sea, 0))
          masked.SetRGB(x, y, direct.GetRed(x, y), direct.GetGreen(x, y), direct.GetBlue(x, y));
    const Difference d = Compare(masked, direct);
    SCOPED_TRACE(std::to_string(d.pixels) + " pixels differ, by up to " +
                 std::to_string(d.largest));
    if (c.layered) {
      EXPECT_LE(d.largest, kAntialiasingLevels);
      EXPECT_LE(d.pixels, kAntialiasedShare * frame.GetWidth() * frame.GetHeight());
    } else {
      EXPECT_EQ(0, d.pixels);
    }
  }
}

}  // namespace

}  // namespace zonalis
