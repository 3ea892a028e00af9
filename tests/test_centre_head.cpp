// The centre-diamond head dialog (Litoudrex) driven as a user drives it:
// the collet, stone and prongs seated on the published ring, the sliders
// that move them, carats and diameters, the arm information, and the two
// booleans that cut the finger hole out of the head and the head's seat out
// of the ring.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/shell/public_files.h"
#include "rhino_dialog_host.h"
#include "support.h"

namespace {

using jtest::CountOf;

const double kR12 = 14.0 / 6.0 + 6.0;           // inner radius of ring size 12
const double kTop = kR12 + 3.0 - 0.35;           // the collet's top at the defaults
const double kCaratFactor = 0.003565828125;     // carats = kCaratFactor x D^3, D in mm
const double kStone = std::cbrt(0.3 / kCaratFactor);  // 0.3 ct: 4.38181 mm
// The default collet (taper 1, depth 3, wall 0.6) by Pappus' rule: its
// profile A B C E F turned about the axis is the tube of radii R and R - w
// over the depth, less the ring of the seat bevel's triangle (legs w/2, area
// w^2 / 8, centroid at R - 5w/6 from the axis): about 20.908.
double ColletVolume(double w) {
  const double r = kStone / 2, h = 3.0;
  return ON_PI * (r * r - (r - w) * (r - w)) * h - 2 * ON_PI * (w * w / 8) * (r - 5 * w / 6);
}
const double kColletVolume = ColletVolume(0.6);

// A number as the dialog's edits show it.
std::string EditText(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

class CentreHeadTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    rhdlg::ClearModalRecords();
  }

  static const ON_Brep& B(const CRhinoObject* o) { return *ON_Brep::Cast(o->Geometry()); }
  static ON_BoundingBox Box(const CRhinoObject* o) {
    ON_BoundingBox box;
    B(o).GetTightBoundingBox(box);
    return box;
  }
  static void ExpectClosedSolid(const ON_Brep& b) {
    EXPECT_TRUE(b.IsValid());
    EXPECT_TRUE(b.IsSolid());
    EXPECT_EQ(b.SolidOrientation(), 1);
  }

  void WriteInfo(const std::vector<double>& values) {
    std::string bytes(values.size() * 8, '\0');
    std::memcpy(&bytes[0], values.data(), bytes.size());
    jtest::WriteBytes(PublicDir() + "/QD_3Info", bytes);
  }

  HWND Dialog() const { return rhdlg::FindDialog(11002); }
  // The hidden "リングをブール" runs as its button would if it were shown.
  void PressRingBoolean() {
    HWND button = rhdlg::FindControl(Dialog(), 11025);
    ASSERT_NE(button, nullptr);
    SendMessageW(Dialog(), WM_COMMAND, MAKEWPARAM(11025, BN_CLICKED), (LPARAM)button);
  }

  // The objects the head build made: collet first, then the rest in order.
  const CRhinoObject* Collet() const {
    const std::vector<const CRhinoObject*> b = LiveBreps();
    return b.empty() ? nullptr : b[0];
  }

  // The largest distance any point of the brep may lie from the Y axis is
  // not asked: the smallest, sampled by lines along Z over the head.
  static double ClosestToFingerAxis(const ON_Brep& b) {
    double closest = 1e9;
    for (double x = -3; x <= 3; x += 0.25)
      for (double y = -3; y <= 3; y += 0.25)
        for (const ON_3dPoint& p : jtest::LineHits(b, ON_3dPoint(x, y, 0), ON_3dVector(0, 0, 1)))
          closest = std::min(closest, std::hypot(p.x, p.z));
    return closest;
  }
};

// ---------------------------------------------------------------- builds

TEST_F(CentreHeadTest, TheDefaultColletSitsOnTheRing) {
  ASSERT_EQ(Run({"Litoudrex", "dialog expect 11021 12", "dialog expect 11002 0.3", "dialog expect 11015 checked",
                 "dialog expect 11017 checked", "dialog expect 11029 unchecked", "dialog expect 11012 0",
                 "dialog click 11023", "dialog expect 11002 0.3"}),
            0)
      << Output();
  const rhdlg::DialogState d = rhdlg::Describe(Dialog());
  EXPECT_EQ(d.caption, L"CenterRoundDiamond");
  for (const rhdlg::ControlState& c : d.controls) {
    if (c.id == 11025) {
      EXPECT_FALSE(c.visible) << "the ring boolean stays hidden";
    }
    if (c.cls == rhdlg::ControlClass::trackbar) {
      EXPECT_EQ(c.range_min, -10);
      EXPECT_EQ(c.range_max, 10);
    }
  }
  const std::vector<const CRhinoObject*> breps = LiveBreps();
  ASSERT_EQ(breps.size(), 1u);
  const ON_Brep& collet = B(breps[0]);
  ExpectClosedSolid(collet);
  EXPECT_NEAR(collet.Volume(), kColletVolume, 0.01);
  const ON_BoundingBox box = Box(breps[0]);
  EXPECT_NEAR(box.m_max.z, kTop, 1e-5);
  EXPECT_NEAR(box.m_min.z, kTop - 3, 1e-5);
  EXPECT_NEAR(box.m_max.x - box.m_min.x, kStone, 1e-5);
  EXPECT_NEAR(box.m_max.y + box.m_min.y, 0, 1e-6);
  EXPECT_TRUE(rhdlg::MessageBoxes().empty());
}

// Seen: a wall of -1 was refused with the range message and the collet was
// then built with it (53.097603 mm3 for the default's 20.907544); a prong
// count of 9 was refused and stored (no prongs). A refused value is not
// used: the field shows the last good value and the build goes on with it.
TEST_F(CentreHeadTest, AValueItsRangeRefusesIsNotUsed) {
  ASSERT_EQ(Run({"Litoudrex", "dialog set 11004 0.8", "dialog click 11023"}), 0) << Output();
  const struct {
    const char* field;
    const char* text;
    const char* message;
    const char* kept;
  } cases[] = {
      {"11004", "-1", "Please enter a number between 0 and 100.", "0.8"},
      {"11004", "-0.3", "Please enter a number between 0 and 100.", "0.8"},
      {"11004", "150", "Please enter a number between 0 and 100.", "0.8"},
      {"11010", "9", "Please enter an integer between 0 and 8.", "4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " " + c.text);
    Host().ClearOutput();
    rhdlg::ClearModalRecords();
    ASSERT_EQ(Run({std::string("dialog set ") + c.field + " \"" + c.text + "\"", "dialog click 11023", "OK",
                   "dialog click 11024", std::string("dialog expect ") + c.field + " " + c.kept}),
              0)
        << Output();
    // Said once: the field then shows 0.8 again, read well by the prongs.
    EXPECT_EQ(CountOf(Output(), std::string("[message] ") + c.message + "\n"), 1) << Output();
    // The collet of the wall 0.8 and its four prongs.
    const std::vector<const CRhinoObject*> breps = LiveBreps();
    ASSERT_EQ(breps.size(), 5u);
    EXPECT_NEAR(B(breps[0]).Volume(), ColletVolume(0.8), 0.01);
    const ON_BoundingBox box = Box(breps[0]);
    EXPECT_NEAR(box.m_max.x - box.m_min.x, kStone, 1e-5);
  }
}

TEST_F(CentreHeadTest, TheStoneGoesOnLayerZeroAndWithItsCheckBox) {
  ON_Layer metal;
  metal.m_name = L"metal";
  const int layer = Doc().LayerTable().AddLayer(metal);
  ASSERT_TRUE(Doc().LayerTable().SetCurrentLayerIndex(layer));
  ASSERT_EQ(Run({"Litoudrex", "dialog click 11029", "dialog click 11023"}), 0) << Output();
  std::vector<const CRhinoObject*> breps = LiveBreps();
  ASSERT_EQ(breps.size(), 2u);
  EXPECT_EQ(breps[0]->Attributes().m_layer_index, layer) << "the collet takes the current layer";
  const CRhinoObject* stone = breps[1];
  EXPECT_EQ(stone->Attributes().m_layer_index, 0);
  ExpectClosedSolid(B(stone));
  // Girdle 4.38181 across, its rim on the collet's top, the table 0.16 of
  // the girdle above it.
  const ON_BoundingBox box = Box(stone);
  EXPECT_NEAR(box.m_max.y - box.m_min.y, kStone, 1e-4);
  EXPECT_NEAR(box.m_max.z, 11.68442, 1e-4);
  std::vector<double> x;
  for (const ON_3dPoint& p : jtest::LineHits(B(stone), ON_3dPoint(0, 0, kTop + 0.01), ON_3dVector(1, 0, 0)))
    x.push_back(std::fabs(p.x));
  ASSERT_EQ(x.size(), 2u);
  EXPECT_NEAR(x[0], kStone / 2, 1e-4);

  // Unchecked and built again: the stone is gone, a new collet stands.
  ASSERT_EQ(Run({"dialog click 11029", "dialog click 11023"}), 0);
  breps = LiveBreps();
  ASSERT_EQ(breps.size(), 1u);
  EXPECT_TRUE(stone->IsDeleted());
}

TEST_F(CentreHeadTest, CaratsAndDiameterConvert) {
  // 5 mm: kCaratFactor x 125 ct; 1 ct: the cube root of 1 / kCaratFactor mm.
  const std::string carats = "dialog expect 11002 " + EditText(kCaratFactor * 5 * 5 * 5);
  const std::string diameter = "dialog expect 11031 " + EditText(std::cbrt(1 / kCaratFactor));
  ASSERT_EQ(Run({"Litoudrex", "dialog set 11031 5", "dialog click 11027", carats.c_str(), "dialog set 11002 1",
                 "dialog click 11028", diameter.c_str()}),
            0)
      << Output();
  EXPECT_TRUE(LiveBreps().empty());
}

// ---------------------------------------------------------------- sliders

TEST_F(CentreHeadTest, UpDownMovesColletStoneAndProngsAlongTheFinger) {
  ASSERT_EQ(Run({"Litoudrex", "dialog click 11029", "dialog click 11023", "dialog click 11024"}), 0) << Output();
  ASSERT_EQ(LiveBreps().size(), 6u);
  ON_BoundingBox before[3];  // collet, stone, prongs together
  auto boxes = [this](ON_BoundingBox* out) {
    const std::vector<const CRhinoObject*> b = LiveBreps();
    out[0] = Box(b[0]);
    out[1] = Box(b[1]);
    out[2] = Box(b[2]);
    for (size_t i = 3; i < b.size(); i++) out[2].Union(Box(b[i]));
  };
  boxes(before);
  ASSERT_EQ(Run({"dialog slide 11012 3"}), 0) << Output();
  ASSERT_EQ(LiveBreps().size(), 6u) << "each part replaced, none added";
  ON_BoundingBox after[3];
  boxes(after);
  for (int i = 0; i < 3; i++) {
    EXPECT_NEAR(after[i].m_min.y - before[i].m_min.y, -0.3, 1e-6) << i;
    EXPECT_NEAR(after[i].m_max.y - before[i].m_max.y, -0.3, 1e-6) << i;
    EXPECT_NEAR(after[i].m_max.z, before[i].m_max.z, 1e-6) << i;
  }
}

TEST_F(CentreHeadTest, TheHeadTurnsAboutTheFingerAndTheProngsAboutTheHead) {
  ASSERT_EQ(Run({"Litoudrex", "dialog click 11023", "dialog slide 11013 -10"}), 0) << Output();
  ASSERT_EQ(LiveBreps().size(), 1u);
  // The top centre turned -36 degrees about Y: just below it the line
  // across the head meets the tube symmetrically; just above, nothing.
  const double a = -0.2 * ON_PI;
  const ON_3dVector axis(std::sin(a), 0, std::cos(a));
  const ON_3dPoint top(-6.4558, 0, 8.8857);
  EXPECT_NEAR(top.x, kTop * std::sin(a), 1e-4);
  EXPECT_NEAR(top.z, kTop * std::cos(a), 1e-4);
  const ON_Brep& collet = B(LiveBreps()[0]);
  const std::vector<ON_3dPoint> below = jtest::LineHits(collet, top - axis * 1e-4, ON_3dVector(0, 1, 0));
  ASSERT_EQ(below.size(), 4u);
  EXPECT_NEAR(below.front().y + below.back().y, 0, 1e-4);
  EXPECT_NEAR(below.back().y - below.front().y, kStone, 1e-3);
  EXPECT_TRUE(jtest::LineHits(collet, top + axis * 1e-3, ON_3dVector(0, 1, 0)).empty());

  // Back to 0, four prongs, then the prong slider at 2: 18 degrees about the
  // head axis; the collet stays where it was.
  ASSERT_EQ(Run({"dialog slide 11013 0", "dialog click 11024"}), 0);
  const ON_BoundingBox collet_box = Box(LiveBreps()[0]);
  ASSERT_EQ(Run({"dialog slide 11014 2"}), 0);
  const std::vector<const CRhinoObject*> breps = LiveBreps();
  ASSERT_EQ(breps.size(), 5u);
  const ON_BoundingBox moved = Box(breps[0]);
  EXPECT_NEAR(moved.m_min.x, collet_box.m_min.x, 1e-6);
  EXPECT_NEAR(moved.m_max.z, collet_box.m_max.z, 1e-6);
  std::vector<double> angles;
  for (size_t i = 1; i < breps.size(); i++) {
    const ON_3dPoint c = B(breps[i]).Centroid();
    double deg = std::atan2(c.x, -c.y) * 180 / ON_PI;
    angles.push_back(deg < -1e-6 ? deg + 360 : deg);
  }
  std::sort(angles.begin(), angles.end());
  const double want[4] = {18, 108, 198, 288};
  for (int i = 0; i < 4; i++) EXPECT_NEAR(angles[i], want[i], 1e-3);
}

// ---------------------------------------------------------------- ring information

TEST_F(CentreHeadTest, ArmInformationPlacesTheNextBuild) {
  struct Case {
    const char* name;
    std::vector<double> file;  // empty: no file
    int radio;
    double size, offset;
  };
  const Case cases[] = {
      {"middle", {12, -1, -2}, 11018, 12, -1.5},
      {"right arm", {12, -1, -2}, 11017, 12, -1},
      {"left arm", {12, -1, -2}, 11019, 12, -2},
      {"closed ring's 16 bytes, left arm", {12, -1}, 11019, 12, 0},
      {"another size", {16, 0.5, 0.5}, 11017, 16, 0.5},
      {"no file", {}, 11017, 12, 0},
      // Offsets of 1e200 crashed the build: read as a missing file.
      {"damaged offsets", {12, 1e200, 1e200}, 11018, 12, 0},
      {"damaged size", {std::nan(""), 1, 1}, 11017, 12, 0},
      // A size outside the dialog's range (0-50) passed the reader and
      // popped the dialog's range error: read as a damaged one.
      {"size above the range", {50.5, 1, 1}, 11017, 12, 0},
      {"size below the range", {-0.5, 1, 1}, 11017, 12, 0},
  };
  for (const Case& k : cases) {
    std::remove((PublicDir() + "/QD_3Info").c_str());
    if (!k.file.empty()) WriteInfo(k.file);
    Host().ClearOutput();
    ASSERT_EQ(Run({"Litoudrex", "dialog set 11021 14", "dialog click " + std::to_string(k.radio), "dialog click 11022",
                   "dialog click 11023"}),
              0)
        << Output();
    const bool refused = k.file.empty() || !(k.file[0] >= 0 && k.file[0] <= 50) || std::fabs(k.file[1]) > 1e7;
    EXPECT_EQ(CountOf(Output(), "QD_3Infoの読み込みに失敗しました。"), refused ? 1 : 0) << k.name;
    const ON_BoundingBox box = Box(Collet());
    EXPECT_NEAR((box.m_min.y + box.m_max.y) / 2, k.offset, 1e-6) << k.name;
    EXPECT_NEAR(box.m_max.z, (k.size + 2) / 6 + 6 + 3 - 0.35, 1e-5) << k.name;
    ASSERT_EQ(Run({k.size == 16 ? "dialog expect 11021 16" : "dialog expect 11021 12", "dialog close", "SelAll",
                   "Delete"}),
              0)
        << k.name;
  }
}

// ---------------------------------------------------------------- collet boolean

TEST_F(CentreHeadTest, ColletBooleanCutsTheFingerHoleOutOfColletAndProngsAndCloses) {
  ASSERT_EQ(Run({"Litoudrex", "dialog click 11029", "dialog click 11023", "dialog click 11024"}), 0) << Output();
  std::vector<const CRhinoObject*> head = LiveBreps();
  ASSERT_EQ(head.size(), 6u);
  const CRhinoObject* stone = head[1];
  EXPECT_LT(ClosestToFingerAxis(B(head[0])), kR12 - 0.3) << "the collet reaches into the finger hole";
  ASSERT_EQ(Run({"dialog click 11026"}), 0) << Output();
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  EXPECT_EQ(rhdlg::LiveDialogObjectCount(), 0);
  EXPECT_FALSE(stone->IsDeleted()) << "the stone is never cut";
  for (size_t i = 0; i < head.size(); i++)
    if (head[i] != stone) {
      EXPECT_TRUE(head[i]->IsDeleted()) << i;
    }
  const std::vector<const CRhinoObject*> cut = LiveBreps();
  ASSERT_EQ(cut.size(), 6u);
  for (const CRhinoObject* o : cut) {
    if (o == stone) continue;
    ExpectClosedSolid(B(o));
    EXPECT_GE(ClosestToFingerAxis(B(o)), kR12 - 0.001);
  }
}

TEST_F(CentreHeadTest, AfterATwoStepBuildOnlyTheLowerRingAndTheProngsAreCut) {
  ASSERT_EQ(Run({"Litoudrex", "dialog click 11016", "dialog click 11023", "dialog click 11024"}), 0) << Output();
  const std::vector<const CRhinoObject*> head = LiveBreps();
  ASSERT_EQ(head.size(), 6u);
  ASSERT_EQ(Run({"dialog click 11026"}), 0) << Output();
  EXPECT_FALSE(head[0]->IsDeleted()) << "the upper ring stays uncut";
  for (size_t i = 1; i < head.size(); i++) EXPECT_TRUE(head[i]->IsDeleted()) << i;
  EXPECT_EQ(LiveBreps().size(), 6u);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
}

TEST_F(CentreHeadTest, ColletBooleanWithNothingBuiltOnlyCloses) {
  ASSERT_EQ(Run({"Litoudrex", "dialog click 11026"}), 0) << Output();
  EXPECT_TRUE(Live().empty());
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
}

// ---------------------------------------------------------------- ring boolean

TEST_F(CentreHeadTest, RingBooleanCutsTheLastVisibleUnlockedSolid) {
  struct Case {
    const char* name;
    ON::object_mode second;  // the mode of the block added after the first
    int cut;                 // which block is cut: 0 or 1
  };
  const Case cases[] = {
      {"the later block", ON::normal_object, 1},
      {"a locked later block is passed over", ON::locked_object, 0},
      {"a hidden later block is passed over", ON::hidden_object, 0},
  };
  for (const Case& k : cases) {
    Doc().SelectAll();
    Doc().UnselectAll();
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o, true, true);
    CRhinoObject* blocks[2] = {AddBox("first", {-3, -3, 8}, {3, 3, 10}), AddBox("second", {-3, -3, 8}, {3, 3, 10})};
    std::unique_ptr<ON_Mesh> mesh(ON_Brep::Cast(blocks[0]->Geometry())->CreateMesh());
    AddNamed("mesh", *mesh);  // meshes are never the ring
    CRhinoObjectAttributes a = blocks[1]->Attributes();
    a.m_mode = k.second;
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(blocks[1]), a));
    ASSERT_EQ(Run({"Litoudrex"}), 0);
    PressRingBoolean();
    EXPECT_TRUE(blocks[k.cut]->IsDeleted()) << k.name;
    EXPECT_FALSE(blocks[1 - k.cut]->IsDeleted()) << k.name;
    const CRhinoObject* cut = Live().back();
    ASSERT_EQ(cut->ObjectType(), ON::brep_object) << k.name;
    // The seat: a cone from radius 2.19 - 0.2 at the collet's top to the
    // same at its bottom (taper 1), through the block.
    const double hole = ON_PI * std::pow(kStone / 2 - 0.2, 2) * 2;
    EXPECT_NEAR(B(cut).Volume(), 72 - hole, 1e-3) << k.name;
    EXPECT_EQ(kit::ReadRingFlag(), 1) << k.name;
    ASSERT_EQ(Run({"dialog close"}), 0);
  }
}

// Without a ring the button changes nothing and leaves the flag alone (the
// ring makers would otherwise keep a ring nobody cut).
TEST_F(CentreHeadTest, RingBooleanWithoutARingChangesNothing) {
  AddLine("rail", {0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(Run({"Litoudrex"}), 0);
  const int objects = Doc().ObjectCount(true);
  PressRingBoolean();
  EXPECT_EQ(Doc().ObjectCount(true), objects);
  EXPECT_EQ(kit::ReadRingFlag(), 0);
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1) << "the dialog stays open";
}

TEST_F(CentreHeadTest, TheRingMakersKeepARingTheHeadHasCut) {
  ON_NurbsCurve section;
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(section);
  section.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  section.Translate(ON_3dVector(20, 5, 0));
  AddNamed("section", section)->Select(true);
  ASSERT_EQ(Run({"Taifeikirk", "dialog click 10002"}), 0) << Output();
  std::vector<const CRhinoObject*> rings = LiveBreps();
  ASSERT_EQ(rings.size(), 1u);
  const CRhinoObject* ring = rings[0];
  const double volume = B(ring).Volume();
  ASSERT_EQ(Run({"Litoudrex"}), 0);
  PressRingBoolean();
  EXPECT_TRUE(ring->IsDeleted());
  rings = LiveBreps();
  ASSERT_EQ(rings.size(), 1u);
  const CRhinoObject* cut = rings[0];
  ExpectClosedSolid(B(cut));
  EXPECT_LT(B(cut).Volume(), volume - 0.01);
  EXPECT_EQ(kit::ReadRingFlag(), 1);
  // The next closed-ring build leaves the cut ring in place.
  ASSERT_EQ(Run({"dialog @10002 click 10002"}), 0) << Output();
  EXPECT_FALSE(cut->IsDeleted());
  EXPECT_EQ(LiveBreps().size(), 2u);
  EXPECT_EQ(kit::ReadRingFlag(), 0);
}

}  // namespace
