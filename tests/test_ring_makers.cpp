// The ring-maker dialogs driven as a user drives them: the open maker
// (Raikinax) and the closed maker (Taifeikirk), their builds, the ring they
// replace, the ring info they publish and their slider presets.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "kit/shell/public_files.h"
#include "rhino_brepbuild.h"
#include "rhino_dialog_host.h"
#include "support.h"

namespace fs = std::filesystem;

namespace {

using jtest::CountOf;

const double kR12 = 14.0 / 6.0 + 6.0;  // inner radius of size 12
// Ring dimensions are checked far inside half a ring size (1/12 mm of radius:
// diameters run 13 + (N - 1) / 3): at the rail the sweep meets its stations
// to rounding; across a section at a station, to the sweep's tolerance.
const double kAtRail = 1e-9;
const double kAcross = 1e-3;

class RingMakerTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rhdlg::ClearModalRecords();
  }

  // The section: an ellipse in its rational form, 1.6 along x and 1.0
  // along y, drawn in world XY and selected.
  CRhinoObject* AddSection(const char* name = "section", const ON_3dPoint& centre = ON_3dPoint(20, 5, 0),
                           double ax = 0.8, double ay = 0.5) {
    ON_NurbsCurve nc;
    ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(nc);
    nc.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), ax, ay, 1.0));
    nc.Translate(ON_3dVector(centre.x, centre.y, centre.z));
    CRhinoObject* o = AddNamed(name, nc);
    o->Select(true);
    return o;
  }

  std::vector<CRhinoObject*> Rings() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::brep_object) out.push_back(o);
    return out;
  }
  static const ON_Brep& BrepOf(const CRhinoObject* o) { return *ON_Brep::Cast(o->Geometry()); }

  std::string InfoPath() const { return PublicDir() + "/QD_3Info"; }
  std::vector<double> Info() const {
    const std::string bytes = jtest::FileBytes(InfoPath());
    std::vector<double> v(bytes.size() / 8);
    if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * 8);
    return v;
  }

  // Heights (or y values) where the line through p along dir meets the brep.
  static std::vector<double> Hits(const ON_Brep& b, const ON_3dPoint& p, const ON_3dVector& dir) {
    std::vector<double> v;
    for (const ON_3dPoint& q : jtest::LineHits(b, p, dir)) v.push_back(dir.z != 0 ? q.z : q.y);
    return v;
  }

  std::string Preset(const char* name) const { return PublicDir() + "/" + name; }
};

// ---------------------------------------------------------------- the open maker

TEST_F(RingMakerTest, RaikinaxOpensWithItsTemplateAndDefaults) {
  ASSERT_EQ(Run({"Raikinax", "dialog expect 9008 12", "dialog expect 9009 0.7", "dialog expect 9006 checked",
                 "dialog expect 9005 unchecked", "dialog expect 9010 0", "dialog expect 9041 1", "dialog expect 9042 1",
                 "dialog expect 9002 \"RING MAKE\"", "Raikinax"}),
            0)
      << Output();
  const rhdlg::DialogState d = rhdlg::Describe(rhdlg::FindDialog(9002));
  EXPECT_EQ(d.caption, L"RAIKINAX");
  EXPECT_EQ(d.cx, 230);
  EXPECT_EQ(d.cy, 316);
  EXPECT_TRUE(d.visible);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1) << "a second run only focuses the dialog";
  std::map<int, std::pair<int, int>> ranges;
  int trackbars = 0;
  bool tickness = false;
  for (const rhdlg::ControlState& c : d.controls) {
    if (c.cls == rhdlg::ControlClass::trackbar) {
      trackbars++;
      ranges[c.id] = {c.range_min, c.range_max};
      EXPECT_EQ(c.page, 1);
      EXPECT_EQ(c.tic_freq, 2);
    }
    if (c.text == L"TICKNESS") tickness = true;
  }
  EXPECT_EQ(trackbars, 25);
  EXPECT_TRUE(tickness);
  EXPECT_EQ(ranges[9010], std::make_pair(-15, 15));
  EXPECT_EQ(ranges[9029], std::make_pair(-10, 10));
  EXPECT_EQ(ranges[9040], std::make_pair(-10, 10));
  EXPECT_EQ(ranges[9041], std::make_pair(-9, 11));
  EXPECT_TRUE(Rings().empty()) << "opening builds nothing";
}

TEST_F(RingMakerTest, RingMakeBuildsOneOpenRingAndPublishesItsSize) {
  CRhinoObject* section = AddSection();
  const ON_NurbsCurve before = *ON_NurbsCurve::Cast(section->Geometry());
  ASSERT_EQ(Run({"Raikinax", "dialog click 9002"}), 0) << Output();
  const std::vector<CRhinoObject*> rings = Rings();
  ASSERT_EQ(rings.size(), 1u);
  const ON_Brep& b = BrepOf(rings[0]);
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.FaceCount(), 1);
  EXPECT_FALSE(b.IsSolid()) << "open at both arm ends";
  // At the bottom in the plane x = 0: outer side 0.7 * 1.6 below the inner
  // circle, 0.7 wide.
  const std::vector<double> z = Hits(b, ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1));
  ASSERT_EQ(z.size(), 2u);
  EXPECT_NEAR(z[0], -kR12 - 0.7 * 1.6, kAcross);
  EXPECT_NEAR(z[1], -kR12, kAtRail);
  const std::vector<double> y = Hits(b, ON_3dPoint(0, 0, -kR12 - 0.56), ON_3dVector(0, 1, 0));
  ASSERT_EQ(y.size(), 2u);
  EXPECT_NEAR(y[1] - y[0], 0.7, kAcross);
  // The ring info: size as typed, both offsets -0.0 (24 bytes).
  EXPECT_EQ(fs::file_size(InfoPath()), 24u);
  const std::vector<double> info = Info();
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[0], 12.0);
  EXPECT_EQ(info[1], 0.0);
  EXPECT_EQ(info[2], 0.0);
  // The section stays selected and as it was.
  EXPECT_TRUE(section->IsSelected());
  EXPECT_EQ(ON_NurbsCurve::Cast(section->Geometry())->m_cv, before.m_cv);
}

TEST_F(RingMakerTest, EndStylesAndCoefficientShapeTheBottom) {
  AddSection();
  const struct {
    std::vector<std::string> lines;
    double outer;
  } cases[] = {
      {{"dialog click 9005", "dialog set 9009 \"1\"", "dialog click 9002"}, -kR12 - 1.6},
      {{"dialog click 9007", "dialog set 9009 \"0.5\"", "dialog click 9002"}, -kR12 - 0.5 * 1.6 * (0.915 + 4 + 0.915) / 6},
      {{"dialog click 9006", "dialog set 9009 \"0.7\"", "dialog click 9002"}, -kR12 - 0.7 * 1.6},
  };
  ASSERT_EQ(Run({"Raikinax"}), 0);
  for (const auto& c : cases) {
    ASSERT_EQ(Run(c.lines), 0) << Output();
    const std::vector<CRhinoObject*> rings = Rings();
    ASSERT_EQ(rings.size(), 1u) << "each build replaces the last";
    const std::vector<double> z = Hits(BrepOf(rings[0]), ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1));
    ASSERT_EQ(z.size(), 2u);
    EXPECT_NEAR(z[0], c.outer, kAcross) << c.lines[0];
    EXPECT_NEAR(z[1], -kR12, kAtRail);
  }
}

TEST_F(RingMakerTest, ReleasedSlidersRebuildAndTheRingFlagKeepsAUsedRing) {
  AddSection();
  ASSERT_EQ(Run({"Raikinax", "dialog click 9002", "dialog click 9002"}), 0) << Output();
  EXPECT_EQ(Rings().size(), 1u);

  // A channel click moves a page and builds; a keyboard move waits for the
  // next build.
  const CRhinoObject* before = Rings()[0];
  ASSERT_EQ(Run({"dialog keymove 9018 3"}), 0);
  EXPECT_EQ(Rings()[0], before);
  ASSERT_EQ(Run({"dialog page 9018 +1", "dialog expect 9018 4"}), 0) << Output();
  ASSERT_EQ(Rings().size(), 1u);
  EXPECT_NE(Rings()[0], before);
  std::vector<double> y = Hits(BrepOf(Rings()[0]), ON_3dPoint(0, 0, -kR12 - 0.5), ON_3dVector(0, 1, 0));
  ASSERT_EQ(y.size(), 2u);
  EXPECT_NEAR(0.5 * (y[0] + y[1]), -2.0, 0.01) << "the bottom section shifted by -0.5 * 4";

  ASSERT_EQ(Run({"dialog slide 9018 0", "dialog slide 9010 4"}), 0) << Output();
  EXPECT_EQ(Rings().size(), 1u);
  std::vector<double> info = Info();
  ASSERT_EQ(info.size(), 3u);
  EXPECT_EQ(info[1], -2.0);
  EXPECT_EQ(info[2], 0.0);

  // The head dialog marked the ring as used: it stays, the new ring joins
  // it and the flag is back at 0.
  kit::SetRingFlag();
  ASSERT_EQ(Run({"dialog click 9002"}), 0) << Output();
  EXPECT_EQ(Rings().size(), 2u);
  EXPECT_EQ(kit::ReadRingFlag(), 0);
  ASSERT_EQ(Run({"dialog click 9002"}), 0);
  EXPECT_EQ(Rings().size(), 2u) << "only the dialog's own last ring is replaced";

  // ROTATION -9 takes the right arm end past the top to 137 degrees.
  ASSERT_EQ(Run({"dialog slide 9041 -9"}), 0);
  ASSERT_EQ(Rings().size(), 2u);
  const ON_BrepFace& f = *BrepOf(Rings().back()).Face(0);
  for (int k = 0; k <= 8; k++) {
    const ON_3dPoint p = f.PointAt(f.Domain(0)[0], f.Domain(1).ParameterAt(k / 8.0));
    EXPECT_LT(p.x, 0.0);
    const double angle = std::atan2(-p.x, -p.z) * 180 / ON_PI;
    EXPECT_NEAR(angle, 136.5, 1.5);
  }
}

// Seen: a sweep that failed kept the old ring but wrote the new ring's
// offsets to the ring info file (a head placed from it sat off the ring that
// remained), and nothing was said. Each build throws the remembered ring away
// first; the info file then speaks of what the document holds.
TEST_F(RingMakerTest, EachBuildThrowsAwayTheRememberedRingFirst) {
  CRhinoObject* section = AddSection();
  ASSERT_EQ(Run({"Raikinax", "dialog click 9002"}), 0) << Output();
  ASSERT_EQ(Rings().size(), 1u);
  fs::remove(InfoPath());

  // Nothing selected: the message, no file, the ring already gone.
  section->Select(false);
  ASSERT_EQ(Run({"dialog click 9002", "OK"}), 0) << Output();
  ASSERT_EQ(rhdlg::MessageBoxes().size(), 1u);
  EXPECT_EQ(rhdlg::MessageBoxes()[0].request.text, L"断面線を先に選択してください。");
  EXPECT_EQ(rhdlg::MessageBoxes()[0].request.type & 0xF, (UINT)MB_OK);
  EXPECT_FALSE(fs::exists(InfoPath()));
  EXPECT_TRUE(Rings().empty());

  // A rail that cannot be made (size -38: radius 0): the ring goes, no file.
  section->Select(true);
  ASSERT_EQ(Run({"dialog click 9002"}), 0) << Output();
  ASSERT_EQ(Rings().size(), 1u);
  fs::remove(InfoPath());
  ASSERT_EQ(Run({"dialog set 9008 \"-38\"", "dialog click 9002"}), 0) << Output();
  EXPECT_FALSE(fs::exists(InfoPath()));
  EXPECT_TRUE(Rings().empty());

  // After a good ring, an open section with the default ends cannot be
  // swept: one clear line, no ring, and the file holds the new offsets
  // (-0.5 x 4 = -2 on the right).
  ASSERT_EQ(Run({"dialog set 9008 \"12\"", "dialog click 9002"}), 0) << Output();
  ASSERT_EQ(Rings().size(), 1u);
  section->Select(false);
  AddNamed("open", ON_LineCurve(ON_3dPoint(-5, 0, 0), ON_3dPoint(-5, 1, 0)))->Select(true);
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog slide 9010 4"}), 0) << Output();
  EXPECT_EQ(CountOf(Output(), "The section could not be swept into a ring.\n"), 1) << Output();
  EXPECT_TRUE(Rings().empty());
  EXPECT_EQ(Info(), (std::vector<double>{12.0, -2.0, 0.0}));
  Named("open")->Select(false);
  section->Select(true);
  ASSERT_EQ(Run({"dialog slide 9010 0"}), 0) << Output();
  ASSERT_EQ(Rings().size(), 1u);
  EXPECT_EQ(Info(), (std::vector<double>{12.0, 0.0, 0.0}));

  // A ring the user deleted, or moved since (a new object), is not touched.
  ASSERT_EQ(Run({"dialog slide 9029 10"}), 0);
  ASSERT_EQ(Rings().size(), 1u);
  EXPECT_TRUE(BrepOf(Rings()[0]).IsValid());
  Doc().DeleteObject(Rings()[0]);
  ASSERT_EQ(Run({"dialog click 9002"}), 0);
  ASSERT_EQ(Rings().size(), 1u);
  Doc().TransformObject(Rings()[0], ON_Xform::TranslationTransformation(0, 0, 30));
  ASSERT_EQ(Run({"dialog click 9002"}), 0);
  EXPECT_EQ(Rings().size(), 2u);
}

// Seen: all seven WIDTH sliders at 10 flatten every shape to a line, and the
// sweep added a ribbon that encloses nothing. Such a sweep is refused.
TEST_F(RingMakerTest, ShapesWithNoWidthMakeNoRing) {
  AddSection();
  ASSERT_EQ(Run({"Raikinax", "dialog keymove 9023 10", "dialog keymove 9024 10", "dialog keymove 9025 10",
                 "dialog keymove 9026 10", "dialog keymove 9027 10", "dialog keymove 9028 10",
                 "dialog slide 9029 10"}),
            0)
      << Output();
  EXPECT_TRUE(Rings().empty());
  EXPECT_EQ(CountOf(Output(), "The section could not be swept into a ring.\n"), 1) << Output();
}

TEST_F(RingMakerTest, BadEditTextIsReportedAndTheBuildGoesOn) {
  AddSection();
  ASSERT_EQ(Run({"Raikinax", "dialog set 9008 \"abc\"", "dialog click 9002", "OK"}), 0) << Output();
  ASSERT_EQ(rhdlg::MessageBoxes().size(), 1u);
  EXPECT_EQ(rhdlg::MessageBoxes()[0].request.text, L"Please enter a number.");
  EXPECT_EQ(Rings().size(), 1u);
  EXPECT_EQ(Info()[0], 12.0) << "the size read last";
}

TEST_F(RingMakerTest, CopyButtonsMirrorTheSidesAndRebuild) {
  AddSection();
  ASSERT_EQ(Run({"Raikinax", "dialog keymove 9010 3", "dialog keymove 9011 -2", "dialog keymove 9014 5",
                 "dialog keymove 9016 -7", "dialog click 9019", "dialog expect 9012 -3", "dialog expect 9013 2",
                 "dialog expect 9015 -5", "dialog expect 9017 7"}),
            0)
      << Output();
  EXPECT_EQ(Rings().size(), 1u) << "the copy built the ring";
  ASSERT_EQ(Run({"dialog keymove 9010 0", "dialog keymove 9011 0", "dialog keymove 9014 0", "dialog keymove 9016 0",
                 "dialog click 9022", "dialog expect 9010 3", "dialog expect 9011 -2", "dialog expect 9014 5",
                 "dialog expect 9016 -7"}),
            0)
      << Output();
  const struct {
    int button;
    std::vector<std::pair<int, int>> set, expect;
  } cases[] = {
      {9020, {{9010, 4}, {9011, 1}, {9014, -2}, {9016, 6}}, {{9012, 4}, {9013, 1}, {9015, -2}, {9017, 6}}},
      {9021, {{9012, -4}, {9013, 2}, {9015, 3}, {9017, 0}}, {{9010, -4}, {9011, 2}, {9014, 3}, {9016, 0}}},
      {9030, {{9023, 2}, {9025, -3}, {9027, 5}, {9029, 4}}, {{9024, 2}, {9026, -3}, {9028, 5}, {9029, 4}}},
      {9031, {{9024, -1}, {9026, 6}, {9028, -5}}, {{9023, -1}, {9025, 6}, {9027, -5}}},
      {9032, {{9034, 3}, {9036, -4}, {9038, 2}, {9040, 7}}, {{9035, 3}, {9037, -4}, {9039, 2}, {9040, 7}}},
      {9033, {{9035, -6}, {9037, 1}, {9039, 8}}, {{9034, -6}, {9036, 1}, {9038, 8}}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> lines;
    for (const auto& s : c.set) lines.push_back("dialog keymove " + std::to_string(s.first) + " " + std::to_string(s.second));
    lines.push_back("dialog click " + std::to_string(c.button));
    for (const auto& e : c.expect)
      lines.push_back("dialog expect " + std::to_string(e.first) + " " + std::to_string(e.second));
    EXPECT_EQ(Run(lines), 0) << c.button << "\n" << Output();
  }
  // Text typed since the last build is put back from the members.
  ASSERT_EQ(Run({"dialog set 9008 \"15\"", "dialog click 9020", "dialog expect 9008 12"}), 0) << Output();
  EXPECT_EQ(Info()[0], 12.0);
  EXPECT_EQ(Rings().size(), 1u);
}

// ---------------------------------------------------------------- presets

TEST_F(RingMakerTest, PresetsSaveAndLoadEveryTrackbar) {
  AddSection();
  const std::string file = Preset("set.qd3");
  ASSERT_EQ(Run({"Raikinax", "dialog keymove 9042 -9", "dialog keymove 9018 15", "dialog click 9003",
                 ("file " + Preset("set")).c_str()}),
            0)
      << Output();
  const std::string bytes = jtest::FileBytes(file);
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(bytes.substr(92, 4), std::string("\x01\x00\x00\x00", 4));
  EXPECT_EQ(bytes.substr(96, 4), std::string("\xf7\xff\xff\xff", 4));
  EXPECT_EQ(bytes.substr(32, 4), std::string("\x0f\x00\x00\x00", 4)) << "9018, the ninth value";
  ASSERT_EQ(rhdlg::FileDialogs().size(), 1u);
  const rhdlg::FileDialogRequest& save = rhdlg::FileDialogs()[0].request;
  EXPECT_FALSE(save.open);
  EXPECT_EQ(save.default_ext, L"qd3");
  EXPECT_EQ(save.proposed_name, L"無題");
  EXPECT_TRUE(save.flags & OFN_OVERWRITEPROMPT);
  ASSERT_EQ(save.filters.size(), 2u);
  EXPECT_EQ(save.filters[0].first, L"HALIVK QD3ファイル (*.qd3)");
  EXPECT_EQ(save.filters[0].second, L"*.qd3");
  EXPECT_TRUE(Rings().empty()) << "saving builds nothing";

  // Load puts every position back and builds nothing.
  ASSERT_EQ(Run({"dialog keymove 9042 3", "dialog keymove 9018 0", "dialog set 9008 \"20\"", "dialog click 9004",
                 ("file " + file).c_str(), "dialog expect 9042 -9", "dialog expect 9018 15", "dialog expect 9041 1",
                 "dialog expect 9008 12"}),
            0)
      << Output();
  EXPECT_TRUE(Rings().empty());
  EXPECT_FALSE(fs::exists(InfoPath()));
  const rhdlg::FileDialogRequest& load = rhdlg::FileDialogs().back().request;
  EXPECT_TRUE(load.open);
  EXPECT_TRUE(load.proposed_name.empty());
  EXPECT_TRUE(load.flags & OFN_HIDEREADONLY);

  // Cancel changes nothing.
  ASSERT_EQ(Run({"dialog keymove 9018 2", "dialog click 9004", "Esc", "dialog click 9003", "Esc",
                 "dialog expect 9018 2"}),
            0);
  EXPECT_EQ(jtest::FileBytes(file), bytes);
}

// On a full disk a ring build left an empty QD_3Info without a word, and
// a preset save a cut file: the old files stay and each failure is said.
// A temporary file a killed write left beside the info goes at the next
// write.
TEST_F(RingMakerTest, AFullDiskKeepsTheOldInfoAndPresetAndSaysSo) {
  AddSection();
  const std::string old_info = std::string(24, '\x11'), old_preset = std::string(100, '\x22');
  jtest::WriteBytes(InfoPath(), old_info);
  jtest::WriteBytes(Preset("set.qd3"), old_preset);
  const std::string stale = PublicDir() + "/.QD_3Info.k1ll3d";
  jtest::WriteBytes(stale, "half");
  struct rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  signal(SIGXFSZ, SIG_IGN);
  struct rlimit full = saved;
  full.rlim_cur = 12;  // the first value and half of the next: a disk that fills mid-file
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
  const int rc = Run({"Raikinax", "dialog click 9002", "dialog click 9003", ("file " + Preset("set")).c_str(), "Yes"});
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(rc, 0) << Output();
  EXPECT_EQ(Rings().size(), 1u) << "the ring is built";
  EXPECT_EQ(jtest::FileBytes(InfoPath()), old_info);
  EXPECT_EQ(jtest::CountOf(Output(), "QD_3Infoの作成に失敗しました。"), 1) << Output();
  EXPECT_EQ(jtest::FileBytes(Preset("set.qd3")), old_preset);
  EXPECT_EQ(jtest::CountOf(Output(), "ファイルの作成に失敗しました。"), 1) << Output();
  EXPECT_FALSE(fs::exists(stale));
  for (const auto& e : fs::directory_iterator(PublicDir()))
    EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file stays: " << e.path();
  // With room again both are written.
  ASSERT_EQ(Run({"dialog click 9002", "dialog click 9003", ("file " + Preset("set")).c_str(), "Yes"}), 0) << Output();
  EXPECT_EQ(Info().size(), 3u);
  EXPECT_EQ(Info()[0], 12.0);
  EXPECT_EQ(fs::file_size(Preset("set.qd3")), 100u);
}

TEST_F(RingMakerTest, ShortAndReadOnlyPresetsLoad) {
  // 18 values of a closed ring's preset: the first 18 trackbars take them,
  // the others keep their positions.
  std::string qd2;
  for (int i = 0; i < 18; i++) {
    const int v = (i % 5) - 2;
    qd2.append(reinterpret_cast<const char*>(&v), 4);
  }
  const std::string path = Preset("closed.qd2");
  jtest::WriteBytes(path, qd2);
  // Read-only, and held open elsewhere by a reader that lets nobody write.
  chmod(path.c_str(), 0444);
  const std::wstring wpath(path.begin(), path.end());
  HANDLE held = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_EQ(Run({"Raikinax", "dialog keymove 9035 5", "dialog keymove 9038 7", "dialog keymove 9040 -3",
                 "dialog click 9004", ("file " + path).c_str(), "dialog expect 9010 -2", "dialog expect 9029 -2",
                 "dialog expect 9034 -1", "dialog expect 9035 0", "dialog expect 9038 7", "dialog expect 9040 -3",
                 "dialog expect 9041 1", "dialog expect 9042 1"}),
            0)
      << Output();
  CloseHandle(held);
  EXPECT_EQ(Output().find("ファイルのオーブンに失敗しました。"), std::string::npos);
}

TEST_F(RingMakerTest, PresetFilesThatCannotBeMadeOrFoundAreReported) {
  ASSERT_EQ(Run({"Raikinax", "dialog click 9003", ("file " + Preset("no-such-folder/set.qd3")).c_str(),
                 "dialog click 9004", ("file " + Preset("missing.qd3")).c_str(), "Yes", "dialog expect 9041 1"}),
            0)
      << Output();
  EXPECT_EQ(CountOf(Output(), "ファイルの作成に失敗しました。"), 1);
  EXPECT_EQ(CountOf(Output(), "ファイルのオーブンに失敗しました。"), 1);
  EXPECT_FALSE(fs::exists(Preset("no-such-folder")));
}

// ---------------------------------------------------------------- the closed maker

TEST_F(RingMakerTest, TaifeikirkBuildsAClosedSolidRing) {
  ASSERT_EQ(Run({"Taifeikirk", "dialog expect 10006 checked", "dialog expect 10010 0", "dialog expect 10009 0.7"}), 0)
      << Output();
  const rhdlg::DialogState d = rhdlg::Describe(rhdlg::FindDialog(10002));
  EXPECT_EQ(d.caption, L"TAIFEIKIRK");
  EXPECT_EQ(d.cx, 194);
  EXPECT_EQ(d.cy, 270);
  int trackbars = 0;
  for (const rhdlg::ControlState& c : d.controls) trackbars += c.cls == rhdlg::ControlClass::trackbar;
  EXPECT_EQ(trackbars, 18);

  // Nothing selected: the message and no file.
  ASSERT_EQ(Run({"dialog click 10002", "OK"}), 0) << Output();
  ASSERT_EQ(rhdlg::MessageBoxes().size(), 1u);
  EXPECT_EQ(rhdlg::MessageBoxes()[0].request.text, L"断面線を先に選択してください。");
  EXPECT_FALSE(fs::exists(InfoPath()));

  AddSection();
  ASSERT_EQ(Run({"dialog click 10002"}), 0) << Output();
  ASSERT_EQ(Rings().size(), 1u);
  const ON_Brep& b = BrepOf(Rings()[0]);
  EXPECT_TRUE(b.IsValid());
  EXPECT_EQ(b.FaceCount(), 1);
  EXPECT_TRUE(b.IsSolid());
  EXPECT_GT(b.Volume(), 0.0);
  // Bottom: the end profile 0.7 * 1.6 deep; top: the section itself.
  const std::vector<double> z = Hits(b, ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1));
  ASSERT_EQ(z.size(), 4u);
  EXPECT_NEAR(z[0], -kR12 - 0.7 * 1.6, kAcross);
  EXPECT_NEAR(z[1], -kR12, kAtRail);
  EXPECT_NEAR(z[2], kR12, kAtRail);
  EXPECT_NEAR(z[3], kR12 + 1.6, kAcross);
  EXPECT_EQ(fs::file_size(InfoPath()), 16u);
  EXPECT_EQ(Info(), (std::vector<double>{12.0, 0.0}));

  ASSERT_EQ(Run({"dialog slide 10010 -2"}), 0);
  EXPECT_EQ(Info(), (std::vector<double>{12.0, 1.0}));
  EXPECT_EQ(Rings().size(), 1u);

  // Its presets hold 18 values.
  ASSERT_EQ(Run({"dialog click 10003", ("file " + Preset("closed")).c_str()}), 0) << Output();
  EXPECT_EQ(fs::file_size(Preset("closed.qd2")), 72u);
  EXPECT_EQ(rhdlg::FileDialogs().back().request.filters[0].first, L"HALIVK QD2ファイル (*.qd2)");
}

// ---------------------------------------------------------------- sections

// Seen: a rectangle section swept by either maker (straight ends) lost the
// corner before its seam at every station, a pentagon of area 1.5 where the
// rectangle has 2, and the closed maker's ring came out an open surface; an
// L lost its corner too. With the default ends the rectangle was refused.
// Each section now sweeps whole: with straight ends and coefficient 1 every
// station holds the same section, so the ring is the section turned about
// the finger axis and its volume is Pappus's: area x 2 pi x the radius of
// the area's centroid (of the open ring, the part of the turn its rail
// spans: 186 to 174 degrees round the bottom, 348 of 360).
TEST_F(RingMakerTest, SectionsOfStraightSidesSweepWholeByPappussRule) {
  // Drawn in world XY off the origin; the side of smallest x becomes the
  // ring's inner side at radius R, so a point's radius is R + (x - 20).
  auto polyline = [](std::initializer_list<ON_2dPoint> corners) {
    ON_3dPointArray p;
    for (const ON_2dPoint& c : corners) p.Append(ON_3dPoint(c.x, c.y, 0));
    p.Append(p[0]);
    return std::make_unique<ON_PolylineCurve>(p);
  };
  auto circle = [] {
    auto nc = std::make_unique<ON_NurbsCurve>();
    ON_Circle(ON_3dPoint(20.5, 5, 0), 0.5).GetNurbForm(*nc);  // rational
    return nc;
  };
  const struct {
    const char* name;
    std::unique_ptr<ON_Curve> section;
    double area, moment;  // moment: area x the centroid's x - 20
  } sections[] = {
      // 2 x 1: centroid 1 in.
      {"rectangle", polyline({{20, 5}, {22, 5}, {22, 6}, {20, 6}}), 2.0, 2.0 * 1.0},
      // An arm 2 x 0.5 (centroid 1 in) and a leg 0.5 x 1 (0.25 in): area
      // 1 + 0.5, moment 1 x 1 + 0.5 x 0.25.
      {"L", polyline({{20, 5}, {22, 5}, {22, 5.5}, {20.5, 5.5}, {20.5, 6.5}, {20, 6.5}}), 1.5, 1.125},
      // Radius 0.5: pi / 4, centroid 0.5 in.
      {"circle", circle(), ON_PI / 4, ON_PI / 8},
  };
  const struct {
    const char* command;
    int straight, coefficient, make;
    double turn;  // part of the full turn
    bool capped;  // the arm ends are capped to measure the volume
  } makers[] = {{"Taifeikirk", 10005, 10009, 10002, 1.0, false}, {"Raikinax", 9005, 9009, 9002, 348.0 / 360, true}};
  for (const auto& m : makers)
    for (const auto& s : sections) {
      SCOPED_TRACE(std::string(m.command) + " " + s.name);
      AddNamed(s.name, *s.section)->Select(true);
      const std::string straight = "dialog click " + std::to_string(m.straight);
      const std::string coefficient = "dialog set " + std::to_string(m.coefficient) + " \"1\"";
      const std::string make = "dialog click " + std::to_string(m.make);
      ASSERT_EQ(Run({m.command, straight.c_str(), coefficient.c_str(), make.c_str(), "dialog close"}), 0) << Output();
      ASSERT_EQ(Rings().size(), 1u) << Output();
      const ON_Brep& ring = BrepOf(Rings()[0]);
      EXPECT_TRUE(ring.IsValid());
      std::unique_ptr<ON_Brep> capped;
      if (m.capped) {
        capped.reset(RhinoBrepCapPlanarHoles(&ring, 0.001));
        ASSERT_TRUE(capped);
      }
      const ON_Brep& solid = capped ? *capped : ring;
      EXPECT_TRUE(solid.IsSolid());
      // The rails are cubics through six (nine) points of their circles,
      // not the circles: held to 0.5 %, where a corner lost next to the
      // seam takes an eighth of the L or more and a quarter of the
      // rectangle.
      const double pappus = 2 * ON_PI * (s.area * kR12 + s.moment) * m.turn;
      EXPECT_NEAR(solid.Volume(), pappus, 0.005 * pappus);
      ASSERT_EQ(Run({"SelAll", "Delete"}), 0);
    }
}

// The rectangle with the makers' default ends: a ring whose section
// stations hold the whole rectangle, 1 wide at its inner and outer sides.
TEST_F(RingMakerTest, ARectangleSweepsWithTheDefaultEnds) {
  ON_3dPointArray corners;
  for (const ON_3dPoint& p : {ON_3dPoint(20, 5, 0), ON_3dPoint(22, 5, 0), ON_3dPoint(22, 6, 0), ON_3dPoint(20, 6, 0),
                              ON_3dPoint(20, 5, 0)})
    corners.Append(p);
  const ON_PolylineCurve rectangle(corners);
  const struct {
    const char* command;
    const char* make;
    double angle;  // degrees: a station of the section (the top; the right upper)
  } makers[] = {{"Taifeikirk", "dialog click 10002", 180}, {"Raikinax", "dialog click 9002", -120}};
  for (const auto& m : makers) {
    SCOPED_TRACE(m.command);
    AddNamed("rectangle", rectangle)->Select(true);
    ASSERT_EQ(Run({m.command, m.make, "dialog close"}), 0) << Output();
    ASSERT_EQ(Rings().size(), 1u) << Output();
    const ON_Brep& ring = BrepOf(Rings()[0]);
    EXPECT_TRUE(ring.IsValid());
    // The point (0, 0, -r) turned by the angle: (-r sin a, 0, -r cos a).
    const double a = m.angle * ON_PI / 180;
    for (const double r : {kR12 + 0.05, kR12 + 1.95}) {
      const std::vector<double> y =
          Hits(ring, ON_3dPoint(-r * std::sin(a), 0, -r * std::cos(a)), ON_3dVector(0, 1, 0));
      ASSERT_EQ(y.size(), 2u) << r;
      EXPECT_NEAR(y[0], -0.5, kAcross) << r;
      EXPECT_NEAR(y[1], 0.5, kAcross) << r;
    }
    ASSERT_EQ(Run({"SelAll", "Delete"}), 0);
  }
}

// ---------------------------------------------------------------- exports

// A ring folded by the sliders at their ends (from the shipped section)
// exported to STL in 36.8 s of CPU with 362,170 triangles and no line: the
// budget counted the knot grid, not the triangles the mesher makes. A trial
// mesh now foretells them; over the budget the ring is meshed coarser and
// one line says so. The default ring stays as fine as it was.
TEST_F(RingMakerTest, AFoldedRingExportsWithinItsTriangleBudgetAndSaysSo) {
  const std::string section = (fs::path(JCAD_SOURCE_DIR) / "examples" / "section.jcd").string();
  const std::string stl = PublicDir() + "/ring.stl";
  // The triangle count of a binary STL file: 4 bytes after the 80-byte header.
  auto triangles = [&] {
    const std::string bytes = jtest::FileBytes(stl);
    uint32_t n = 0;
    if (bytes.size() >= 84) std::memcpy(&n, bytes.data() + 80, 4);
    return n;
  };
  const std::vector<int> ids = {9010, 9011, 9012, 9013, 9014, 9015, 9016, 9017, 9018, 9023, 9024, 9025, 9026,
                                9027, 9028, 9029, 9034, 9035, 9036, 9037, 9038, 9039, 9040, 9041, 9042};
  const std::vector<int> ends = {-15, -15, 15,  15, -15, 15, -15, -15, 15, -10, -10, 10, 10,
                                 10,  10,  10,  -10, -10, 10, -10, -10, 10, 10,  11,  11};
  for (const bool folded : {false, true}) {
    SCOPED_TRACE(folded ? "folded" : "default");
    Host().ClearOutput();
    std::vector<std::string> lines = {"Open " + section, "Select section", "Raikinax"};
    if (folded)
      for (size_t i = 0; i < ids.size(); i++)
        lines.push_back("dialog slide " + std::to_string(ids[i]) + " " + std::to_string(ends[i]));
    lines.insert(lines.end(), {"dialog click 9002", "Delete", "Export " + stl});
    ASSERT_EQ(Run(lines), 0) << Output();
    ASSERT_EQ(Rings().size(), 1u);
    const bool said = Output().find(" is meshed coarser (a trial mesh foretells ") != std::string::npos &&
                      Output().find(" triangles, over its budget of 100000).\n") != std::string::npos;
    EXPECT_EQ(said, folded) << Output();
    // Folded: at most the budget. Default: meshed as asked, far above a
    // coarse ring's few thousand triangles.
    if (folded) EXPECT_LE(triangles(), 100000u);
    else EXPECT_GT(triangles(), 10000u);
    ASSERT_EQ(Run({"SelAll", "Delete"}), 0);
  }
}

// ---------------------------------------------------------------- the demo

TEST_F(RingMakerTest, DemoBuildsARingFromTheShippedSectionAndWritesItsFiles) {
  const fs::path dir = fs::path(PublicDir()) / "demo";
  fs::create_directories(dir / "examples");
  fs::create_directories(dir / "out");
  for (const char* f : {"section.jcd", "ring_maker.jcs"})
    fs::copy_file(fs::path(JCAD_SOURCE_DIR) / "examples" / f, dir / "examples" / f);
  const fs::path here = fs::current_path();
  fs::current_path(dir);
  const int rc = Host().RunScriptFile("examples/ring_maker.jcs");
  fs::current_path(here);
  ASSERT_EQ(rc, 0) << Output();

  // The dialog's picture: a PNG as large as the dialog's 230 x 316 units.
  const std::string png = jtest::FileBytes((dir / "out" / "raikinax.png").string());
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto be32 = [&](size_t at) {
    return (unsigned)(unsigned char)png[at] << 24 | (unsigned)(unsigned char)png[at + 1] << 16 |
           (unsigned)(unsigned char)png[at + 2] << 8 | (unsigned)(unsigned char)png[at + 3];
  };
  EXPECT_EQ(be32(16), (unsigned)rhdlg::DluToPixelsX(230));
  EXPECT_EQ(be32(20), (unsigned)rhdlg::DluToPixelsY(316));
  for (const char* f : {"raikinax-ring.jcd", "raikinax-ring.svg", "raikinax-ring.step", "raikinax-ring.stl"}) {
    ASSERT_TRUE(fs::exists(dir / "out" / f)) << f;
    EXPECT_GT(fs::file_size(dir / "out" / f), 0u) << f;
  }
  // The ring alone is left, and read back from STEP it is the same band.
  ASSERT_EQ(Live().size(), 1u);
  ASSERT_EQ(Rings().size(), 1u);
  ASSERT_EQ(Run({"SelAll", "Delete", ("Import " + (dir / "out" / "raikinax-ring.step").string()).c_str()}), 0) << Output();
  ASSERT_EQ(Rings().size(), 1u);
  const std::vector<double> z = Hits(BrepOf(Rings()[0]), ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, 1));
  ASSERT_EQ(z.size(), 2u);
  EXPECT_NEAR(z[0], -kR12 - 0.7 * 1.6, kAcross);
  EXPECT_NEAR(z[1], -kR12, kAtRail);
}

}  // namespace
