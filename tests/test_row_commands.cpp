// The control-point row commands: twist (Toufeimund), scale (Stiakifir),
// turn in the row's plane (Fiavepoum), flatten onto cross planes
// (Taveboum), close the end rows (Sikidreil) and the iso-average control
// curve (Trounitrial), with their remembered values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "grip_fixtures.h"
#include "morph_fixtures.h"
#include "rational_fixtures.h"
#include "row_fixtures.h"
#include "support.h"

namespace {

using gfx::ControlPoint;

// The point at angle a (degrees) on the circle of radius r about the X axis at x.
ON_3dPoint Round(double x, double r, double a) {
  const double t = a * ON_PI / 180.0;
  return ON_3dPoint(x, r * std::cos(t), r * std::sin(t));
}

// TUBE10 with row i = 0 gathered into one point at the origin (a pole).
ON_NurbsSurface Capped() {
  ON_NurbsSurface s = rfx::Tube10();
  for (int l = 0; l < s.CVCount(1); l++) s.SetCV(0, l, ON_3dPoint(0, 0, 0));
  return s;
}

class RowCommandTest : public mfx::MorphHostTest {
 protected:
  void SetUp() override {
    MorphHostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    gfx::AddSurface(Doc(), "TUBE10", rfx::Tube10());
    gfx::AddSurface(Doc(), "TUBE2", rfx::Tube2());
    gfx::AddSurface(Doc(), "TUBE10T", rfx::Tube10T());
    gfx::AddSurface(Doc(), "CAP", Capped());
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
    ASSERT_EQ(Run({"PointsOn P4 TUBE10 TUBE2 TUBE10T CAP BOX"}), 0) << Output();
  }
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
  std::string SettingsPath() const { return PublicDir() + "/Tressumin_Info"; }
  // The settings file as doubles; empty when there is none.
  std::vector<double> Settings() const {
    std::ifstream f(SettingsPath(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<double> v(bytes.size() / 8);
    for (size_t i = 0; i < v.size(); i++) std::memcpy(&v[i], bytes.data() + 8 * i, 8);
    if (bytes.size() % 8) v.push_back(NAN);  // a torn file shows as NaN
    return v;
  }
  void WriteSettings(const std::vector<double>& v) const {
    std::ofstream f(SettingsPath(), std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(v.data()), (std::streamsize)(v.size() * 8));
  }
  void ExpectAt(const char* owner, int i, int j, const ON_3dPoint& want, double tol = 1e-6) const {
    const ON_3dPoint p = ControlPoint(Named(owner), i, j);
    EXPECT_LT(p.DistanceTo(want), tol) << owner << " (" << i << ", " << j << ") at " << gfx::Str(p);
  }
  // Every control point of TUBE10's rows other than `row` where TUBE10 has it.
  void ExpectTubeRowsKept(const char* owner, int row) const {
    for (int i = 0; i < 6; i++)
      if (i != row)
        for (int l = 0; l < 10; l++) ExpectAt(owner, i, l, Round(2.0 * i, 5, 36.0 * l));
  }
  static std::string RowPicks(const char* owner, int i) {
    std::string s = "pick";
    for (int l = 0; l < 10; l++) s += " " + std::string(owner) + "/cv:" + std::to_string(i) + "," + std::to_string(l);
    return s;
  }
};

// ---------------------------------------------------------------- twist and scale

TEST_F(RowCommandTest, ScaleWithoutSettingsOffersOneAndKeepsTheAngleInTheFile) {
  ASSERT_EQ(Run({"Stiakifir => any", RowPicks("TUBE10", 2).c_str(), "Enter", "Enter", "2", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("Failed to read Tressumin_Info.")) << Output();
  EXPECT_TRUE(Contains("Default scale factor <1>")) << Output();
  for (int l = 0; l < 10; l++) ExpectAt("TUBE10", 2, l, Round(4, 10, 36.0 * l));
  ExpectTubeRowsKept("TUBE10", 2);
  EXPECT_EQ(Settings(), (std::vector<double>{2.0, 0.0}));

  // The twist keeps the factor; the rotation then offers the angle.
  ASSERT_EQ(Run({"Toufeimund => any", "pick TUBE10/cv:3,0", "Enter", "Enter", "30", "Esc"}), 0) << Output();
  ExpectAt("TUBE10", 3, 0, Round(6, 5, 30));
  EXPECT_EQ(Settings(), (std::vector<double>{2.0, 30.0}));
  ASSERT_EQ(Run({"Fiavepoum => nothing", "pick TUBE10/cv:4,0", "Enter", "Enter", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("Default angle <30>")) << Output();
  EXPECT_EQ(Settings(), (std::vector<double>{2.0, 30.0}));
}

// In Japanese a settings file that cannot be made is reported in Japanese;
// the scale is still done.
TEST_F(RowCommandTest, AnUnwritableSettingsFileIsReportedInJapanese) {
  WriteSettings({1.0, 0.0});
  rhwin::FailNextOpens(L"C:\\Users\\Public\\Tressumin_Info", 1000);
  const int rc = Run({"Language 1041", "Stiakifir => any", RowPicks("TUBE10", 2).c_str(), "Enter", "Enter", "2", "Esc"});
  rhwin::FailNextOpens(L"C:\\Users\\Public\\Tressumin_Info", 0);
  ASSERT_EQ(rc, 0) << Output();
  EXPECT_TRUE(Contains("Tressumin_Infoの作成に失敗しました。")) << Output();
  EXPECT_FALSE(Contains("Failed to make Tressumin_Info")) << Output();
  for (int l = 0; l < 10; l++) ExpectAt("TUBE10", 2, l, Round(4, 10, 36.0 * l));
  EXPECT_EQ(Settings(), (std::vector<double>{1.0, 0.0})) << "the old file stays";
}

TEST_F(RowCommandTest, AStoredZeroFactorIsOfferedAsOne) {
  // What a rotation pass used to leave behind: bytes 0-7 zero.
  WriteSettings({0.0, 45.0});
  ASSERT_EQ(Run({"Stiakifir => any", "pick TUBE10/cv:2,0", "Enter", "Enter", "Enter", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("Default scale factor <1>")) << Output();
  ExpectAt("TUBE10", 2, 0, Round(4, 5, 0));
  EXPECT_EQ(Settings(), (std::vector<double>{1.0, 45.0}));
}

TEST_F(RowCommandTest, ScaleSelectAllTakesTheWholeRowAndAsksTheDirectionAgain) {
  ASSERT_EQ(Run({"Stiakifir => any", "pick TUBE10/cv:2,0", "Enter", "Enter", "SelectAll", "Enter", "2", "Esc"}), 0)
      << Output();
  const std::string o = Output();
  const size_t first = o.find("Confirm UV direction"), second = o.find("Confirm UV direction", first + 1);
  EXPECT_NE(second, std::string::npos) << "the picker is asked again\n" << o;
  for (int l = 0; l < 10; l++) ExpectAt("TUBE10", 2, l, Round(4, 10, 36.0 * l));
  ExpectTubeRowsKept("TUBE10", 2);
}

TEST_F(RowCommandTest, TwistTurnsPickedPointsAboutTheAxis) {
  const struct {
    std::vector<std::string> answers;  // after the pick of grip (2, 0) and Enter
    const char* printed;
  } cases[] = {
      {{"Enter", "30"}, ""},
      // 0 asks for a drag measured from the world origin: 3 units, 30 degrees.
      {{"Enter", "0", "3,0,0"}, "Rotate angle is 30.000000"},
      // Typed at the drag prompt.
      {{"Enter", "0", "30"}, ""},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    std::vector<std::string> lines = {"Toufeimund => any", "pick TUBE10/cv:2,0", "Enter"};
    lines.insert(lines.end(), c.answers.begin(), c.answers.end());
    lines.push_back("Esc");
    ASSERT_EQ(Run(lines), 0) << Output();
    ExpectAt("TUBE10", 2, 0, {4, 4.330127, 2.5});
    for (int l = 1; l < 10; l++) ExpectAt("TUBE10", 2, l, Round(4, 5, 36.0 * l));
    ExpectTubeRowsKept("TUBE10", 2);
    EXPECT_TRUE(Contains(c.printed)) << Output();
  }
}

TEST_F(RowCommandTest, DragPreviewsMoveTheRealGripsAndEscapeAppliesTheNeutralValue) {
  const struct {
    const char* command;
    const char* first;  // at the first value prompt
    const char* label;  // the preview's text for a cursor 3 units right of the origin
    ON_3dPoint grip;    // where grip (2, 0) stands in that frame
    std::vector<double> file;
  } cases[] = {
      {"Toufeimund => any", "0", "rotation angle 30.0000", Round(4, 5, 30), {1.0, 0.0}},
      {"Stiakifir => any", "0,0,0", "scale factor 1.30000", {4, 6.5, 0}, {1.0, 0.0}},
      {"Fiavepoum => any", "0", "rotation angle 30.000", Round(4, 5, 30), {1.0, 0.0}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    ASSERT_EQ(Run({c.command, "pick TUBE10/cv:2,0", "Enter", "Enter", c.first, "cursor 3,0,0", "Esc", "Esc"}), 0)
        << Output();
    ASSERT_FALSE(Frames().empty()) << c.command;
    bool label = false, grip = false;
    for (const CRhinoDrawRecord& r : Frames().back().records) {
      label = label || (r.kind == CRhinoDrawRecord::String && ON_wString(r.text.c_str()) == ON_wString(c.label));
      grip = grip || (r.kind == CRhinoDrawRecord::Point && r.points[0].DistanceTo(c.grip) < 1e-3);
    }
    EXPECT_TRUE(label) << c.command;
    EXPECT_TRUE(grip) << c.command;
    // Escape at the drag prompt: nothing turns or scales, and the neutral
    // value is written.
    ExpectAt("TUBE10", 2, 0, Round(4, 5, 0));
    EXPECT_EQ(Settings(), c.file) << c.command;
  }
}

TEST_F(RowCommandTest, AValueTypedAfterAPreviewLandsWhereTheSameValueTypedAtOnceDoes) {
  // The preview moves the picked grip; the row centre is still measured
  // where the grips were picked.
  const struct {
    const char* command;
    const char* first;
    const char* typed;
    ON_3dPoint want;
  } cases[] = {
      {"Stiakifir => any", "0,0,0", "2", {4, 10, 0}},
      {"Toufeimund => any", "0", "30", {4, 4.330127, 2.5}},
  };
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    ASSERT_EQ(Run({c.command, "pick TUBE10/cv:2,0", "Enter", "Enter", c.first, "cursor 3,0,0", "cursor 7,1,0", c.typed,
                   "Esc"}),
              0)
        << Output();
    ExpectAt("TUBE10", 2, 0, c.want);
    for (int l = 1; l < 10; l++) ExpectAt("TUBE10", 2, l, Round(4, 5, 36.0 * l));
  }
}

TEST_F(RowCommandTest, TwistSelectAllTurnsWholeRowsAndEscapeWritesNothing) {
  ASSERT_EQ(Run({"Toufeimund => any", "pick TUBE10/cv:2,0", "Enter", "SelectAll", "Enter", "30", "Esc"}), 0)
      << Output();
  for (int l = 0; l < 10; l++) ExpectAt("TUBE10", 2, l, Round(4, 5, 36.0 * l + 30));
  ExpectTubeRowsKept("TUBE10", 2);

  std::remove(SettingsPath().c_str());
  ASSERT_EQ(Run({"Toufeimund => nothing", "pick TUBE10/cv:3,0", "Enter", "Enter", "Esc"}), 0) << Output();
  ExpectAt("TUBE10", 3, 0, Round(6, 5, 0));
  EXPECT_TRUE(Settings().empty());
}

TEST_F(RowCommandTest, AControlSurfaceHandsTheScaleOnToItsCaptives) {
  CRhinoObject* pt = AddPoint("PT", {4, 2.5, 0});
  auto* mc = new ON_MorphControl();
  mc->m_kind = ON_MorphControl::surface_control;
  mc->m_surface[ON_MorphControl::rest] = rfx::Tube10();
  mc->m_surface[ON_MorphControl::current] = rfx::Tube10();
  ASSERT_TRUE(AddControl("CTRL", mc, {pt}));
  ASSERT_EQ(Run({"Stiakifir => any", RowPicks("CTRL", 2).c_str(), "Enter", "Enter", "2", "Esc"}), 0) << Output();
  const CRhinoMorphControl* control = CRhinoMorphControl::Cast(Named("CTRL"));
  ASSERT_TRUE(control);
  ON_3dPoint p;
  control->Control()->m_surface[ON_MorphControl::current].GetCV(2, 0, p);
  EXPECT_LT(p.DistanceTo({4, 10, 0}), 1e-6) << gfx::Str(p);
  ASSERT_EQ(Captives("CTRL").size(), 1u);
  const ON_Point* moved = ON_Point::Cast(Captives("CTRL")[0]->Geometry());
  ASSERT_TRUE(moved);
  EXPECT_GT(moved->point.y, 2.5 + 1e-3) << "the captive follows its widened row";
}

TEST_F(RowCommandTest, PointsOfAPolysurfaceAreRefused) {
  for (const char* cmd : {"Toufeimund => failure", "Stiakifir => failure", "Fiavepoum => failure"}) {
    ASSERT_EQ(Run({"SelNone", cmd, "pick BOX/grip:0", "Enter"}), 0) << Output();
    EXPECT_TRUE(Contains("Error!!! Neither surface control nor morph control points were selected.")) << cmd;
  }
  EXPECT_TRUE(Settings().empty());
}

// ---------------------------------------------------------------- rows turned in their plane

TEST_F(RowCommandTest, RotationTurnsEachPickedRowInItsPlane) {
  ASSERT_EQ(Run({"Fiavepoum => any", "pick TUBE10/cv:2,0 TUBE10/cv:2,4", "Enter", "Enter", "90", "Esc"}), 0)
      << Output();
  // Row 2 about (4, 0, 0) once, however many of its points were picked.
  for (int l = 0; l < 10; l++) ExpectAt("TUBE10", 2, l, Round(4, 5, 36.0 * l + 90), 1e-3);
  ExpectTubeRowsKept("TUBE10", 2);
  EXPECT_EQ(Settings(), (std::vector<double>{1.0, 90.0}));
}

TEST_F(RowCommandTest, RotationOfAStraightRowFailsAndARowWithoutACurveStays) {
  ASSERT_EQ(Run({"Fiavepoum => failure", "pick P4/cv:1,1", "Enter", "Enter", "90"}), 0) << Output();
  EXPECT_TRUE(Contains("The points of row 1 lie on one line, with no plane to turn in; nothing was turned.\n"))
      << Output();
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) ExpectAt("P4", i, j, ON_3dPoint(i, j, 0));

  // The pole row has no curve through it: it stays, the other row turns.
  // (The failed run leaves its row selected.)
  ASSERT_EQ(Run({"SelNone", "Fiavepoum => any", "pick CAP/cv:0,0 CAP/cv:2,0", "Enter", "Enter", "90", "Esc"}), 0) << Output();
  ExpectAt("CAP", 0, 0, {0, 0, 0});
  ExpectAt("CAP", 2, 0, {4, 0, 5}, 1e-3);
}

// Seen: on the imported square tube (degree 1 round the tube, its first
// control point repeated at the end) and on a clamped rational torus,
// turning a row that closes on itself ended with failure, said nothing and
// moved nothing: the first point was appended after a last point that
// already repeats it, and no curve runs through two equal points.
TEST_F(RowCommandTest, RowsThatRepeatTheirFirstPointTurnRigidlyAboutTheirCentre) {
  // The square tube's end row (U, j = 0): its four corners turn 30 degrees
  // about their mean, round the normal (P1 - P0) x (P2 - P1) of the
  // direction they run in; the repeat at the end turns with the first.
  ASSERT_EQ(Run({("Import " + std::string(JCAD_SHARED_FIXTURES) + "/square-tube.brep").c_str()}), 0) << Output();
  const std::string tube = "#" + std::to_string(LiveBreps().back()->RuntimeSerialNumber());
  ON_3dPoint end[5], far[5];
  for (int i = 0; i < 5; i++) end[i] = ControlPoint(LiveBreps().back(), i, 0), far[i] = ControlPoint(LiveBreps().back(), i, 1);
  ASSERT_LT(end[0].DistanceTo(end[4]), 1e-12);
  const ON_3dPoint centre = 0.25 * (end[0] + end[1] + end[2] + end[3]);
  ON_3dVector normal = ON_CrossProduct(end[1] - end[0], end[2] - end[1]);
  normal.Unitize();
  const ON_Xform square_turn = ON_Xform::RotationTransformation(ON_PI / 6, normal, centre);
  // Its rows in V (i = 1) have two points each: no plane, so it says why and
  // nothing turns.
  ASSERT_EQ(Run({("PointsOn " + tube).c_str(), "Fiavepoum => failure", ("pick " + tube + "/cv:1,0").c_str(), "Enter",
                 "Enter", "30"}),
            0)
      << Output();
  EXPECT_TRUE(Contains("Row 1 has only two distinct points and no plane to turn in; nothing was turned.\n")) << Output();
  for (int i = 0; i < 5; i++) EXPECT_EQ(ControlPoint(LiveBreps().back(), i, 0), end[i]) << i;
  ASSERT_EQ(Run({"SelNone", "Fiavepoum => any", ("pick " + tube + "/cv:1,0").c_str(), "Enter", "Direction", "Enter",
                 "30", "Esc"}),
            0)
      << Output();
  for (int i = 0; i < 5; i++) {
    SCOPED_TRACE(i);
    EXPECT_LT(ControlPoint(LiveBreps().back(), i, 0).DistanceTo(square_turn * end[i]), 1e-9);
    EXPECT_LT(ControlPoint(LiveBreps().back(), i, 1).DistanceTo(far[i]), 1e-12);
  }

  // A torus (R 6, r 1.5) tilted and off the origin, clamped and rational, 7 x
  // 7 points with the last of each row repeating the first: row j = 2 (U)
  // is a circle round the torus axis, turned 30 degrees about the axis.
  const ON_Plane frame = wfx::Frame({3, -2, 5}, {0.2, -0.4, 0.9});
  const ON_NurbsSurface torus = wfx::ThirdsTorus(frame, 6, 1.5);
  gfx::AddSurface(Doc(), "TORUS", torus);
  const ON_Xform axis_turn = ON_Xform::RotationTransformation(ON_PI / 6, frame.zaxis, frame.origin);
  ASSERT_EQ(Run({"PointsOn TORUS", "Fiavepoum => any", "pick TORUS/cv:0,2", "Enter", "Direction", "Enter", "30",
                 "Esc"}),
            0)
      << Output();
  for (int i = 0; i < 7; i++)
    for (int j = 0; j < 7; j++) {
      ON_3dPoint p;
      torus.GetCV(i, j, p);
      ExpectAt("TORUS", i, j, j == 2 ? axis_turn * p : p, 1e-6);
    }
}

TEST_F(RowCommandTest, JapanesePickerNamesFollowEachCommand) {
  const struct {
    const char* command;
    const char* picker;
  } cases[] = {
      {"Fiavepoum => nothing", "回転方向を確認 ( UV方向=V方向 )"},
      {"Toufeimund => nothing", "回転方向を確認 ( UＶ方向=Ｖ方向 いまの方向のコントロールポイントをすべて選択=いいえ )"},
      {"Stiakifir => nothing", "ＵＶ方向を確認 ( ＵＶ方向=Ｖ方向 )"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"Language 1041", "SelNone", c.command, "pick TUBE10/cv:2,0", "Enter", "Enter", "Esc"}), 0)
        << Output();
    EXPECT_TRUE(Contains(c.picker)) << Output();
  }
  EXPECT_TRUE(Contains("Tressumin_Infoの読み込みに失敗しました。")) << Output();
  EXPECT_TRUE(Contains("スケールをかけるサーフェスまたはモーフのポイントを選択。コマンドヘルプは'H'キー。")) << Output();
}

// ---------------------------------------------------------------- rows onto cross planes

TEST_F(RowCommandTest, CrossPlanesFlattenEachPickedRowOnce) {
  for (const char* picks : {"pick TUBE2/cv:2,0", "pick TUBE2/cv:2,0 TUBE2/cv:2,5"}) {
    TearDown();
    SetUp();
    ASSERT_EQ(Run({"Taveboum => any", picks, "Enter", "Enter", "Esc"}), 0) << Output();
    for (int l = 0; l < 10; l++) ExpectAt("TUBE2", 2, l, Round(4, 5, 36.0 * l));
    ExpectTubeRowsKept("TUBE2", 2);
  }
}

// ---------------------------------------------------------------- rational nets

// The angle (radians) of the point at v in [0, 3] of the unit three-arc
// circle: arc m = floor(v) has its middle at 60 + 120 m degrees, and a
// rational quadratic arc of half angle 60 degrees (middle weight cos 60)
// meets the angle psi from its middle where tan(psi / 2) = (2t - 1) tan 30
// (t = v - m; t = 0.3 gives 33.99 degrees, not 36).
double ThirdsAngle(double v) {
  const int m = std::min((int)std::floor(v), 2);
  return (60.0 + 120.0 * m) * ON_PI / 180.0 + 2.0 * std::atan((2.0 * (v - m) - 1.0) * std::tan(ON_PI / 6));
}

TEST_F(RowCommandTest, RowEditsOfARationalTorusDoNotDependOnWhereItLies) {
  // Seen: on a rational torus (R 6, r 1.5, weights 1, 0.5, 0.25) moved by
  // (3, -2, 5), Taveboum moved a row's control points by 0.045 to 0.559 and
  // Toufeimund turned a point about an axis 3.765 from the torus axis: the
  // mean curves summed the weighted points and wrote them with weight 1,
  // which pulls them towards the world origin.
  constexpr double R = 6, r = 1.5;
  const double c30 = std::cos(ON_PI / 6), s30 = 0.5;
  // Toufeimund's axis: the mean of the circles round the axis at the ten
  // stations v = 0.3 k of the closed tube direction, radius R + r cos(angle)
  // at height r sin(angle): radius R + r (sum of cos) / 10 = 5.99931, height
  // 0 (the stations pair off as v and 3 - v).
  double mean_cos = 0;
  for (int k = 0; k < 10; k++) mean_cos += std::cos(ThirdsAngle(0.3 * k)) / 10;
  const double axis_radius = R + r * mean_cos;
  const ON_Plane frames[] = {ON_Plane::World_xy, ON_Plane(ON_3dPoint(3, -2, 5), ON_3dVector(0, 0, 1)),
                             wfx::Frame({3, -2, 5}, {0.2, -0.4, 0.9})};
  const char* names[] = {"at the origin", "moved by (3, -2, 5)", "moved and tilted"};
  for (int f = 0; f < 3; f++) {
    SCOPED_TRACE(names[f]);
    const ON_Plane& frame = frames[f];
    const ON_NurbsSurface torus = wfx::ThirdsTorus(frame, R, r);
    auto cv = [&](int i, int j) {
      ON_3dPoint p;
      torus.GetCV(i, j, p);
      return p;
    };
    auto expect_kept = [&](int skip_i, int skip_j) {
      for (int i = 0; i < 7; i++)
        for (int j = 0; j < 7; j++)
          if (i != skip_i || j != skip_j) ExpectAt("TORUS", i, j, cv(i, j));
    };

    // Taveboum: the mean curve is a circle about the axis, so the plane
    // across it at row 1 is the row's own meridian plane: nothing moves.
    TearDown();
    SetUp();
    gfx::AddSurface(Doc(), "TORUS", torus);
    ASSERT_EQ(Run({"PointsOn TORUS", "Taveboum => any", "pick TORUS/cv:1,0", "Enter", "Enter", "Esc"}), 0)
        << Output();
    expect_kept(-1, -1);

    // Toufeimund, 30 degrees: point (1, 2) turns in the meridian plane of
    // row 1 (direction a = (cos 60, sin 60) of the frame) about the axis
    // point Q = axis_radius a, the tangent z x a its axis. In (s along a,
    // h along z): the point is s = 2 (R - r / 2) = 10.5 (the middle point of
    // an arc lies 2 out), h = r sin 120; relative to Q it turns to
    // s' = ds cos 30 + h sin 30, h' = h cos 30 - ds sin 30.
    TearDown();
    SetUp();
    gfx::AddSurface(Doc(), "TORUS", torus);
    ASSERT_EQ(Run({"PointsOn TORUS"}), 0) << Output();
    ExpectAt("TORUS", 1, 2, cv(1, 2));  // the indices as the fixture has them
    ASSERT_EQ(Run({"Toufeimund => any", "pick TORUS/cv:1,2", "Enter", "Enter", "30", "Esc"}), 0) << Output();
    const ON_3dVector a = 0.5 * frame.xaxis + c30 * frame.yaxis;
    const double ds = 2 * (R - 0.5 * r) - axis_radius, h = r * c30;
    const ON_3dPoint want =
        frame.origin + (axis_radius + ds * c30 + h * s30) * a + (h * c30 - ds * s30) * frame.zaxis;
    ExpectAt("TORUS", 1, 2, want);
    expect_kept(1, 2);
  }
}

// ---------------------------------------------------------------- end rows closed

TEST_F(RowCommandTest, ClosingEndRowsReplacesTheSurfaceByAClosedCopy) {
  const CRhinoObject* before = Named("TUBE10T");
  ASSERT_EQ(Run({"Sikidreil", "pick TUBE10T", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Choose UorV direction ( Direction=Direction=U )")) << Output();
  const CRhinoObject* after = Named("TUBE10T");
  ASSERT_TRUE(after);
  EXPECT_NE(after, before);
  for (int i = 0; i < 10; i++) {
    ExpectAt("TUBE10T", i, 0, {0, 0, 0});
    ExpectAt("TUBE10T", i, 5, {10, 0, 0});
    ExpectAt("TUBE10T", i, 2, Round(4, 5, 36.0 * i));
  }

  // Rows that wrap round in the chosen direction have no last row to close:
  // only the first one gathers.
  ASSERT_EQ(Run({"Sikidreil", "pick TUBE10", "Enter"}), 0) << Output();
  for (int i = 0; i < 6; i++) {
    ExpectAt("TUBE10", i, 0, {5, 5, 0});
    ExpectAt("TUBE10", i, 9, Round(2.0 * i, 5, 324));
  }

  ASSERT_EQ(Run({"Sikidreil => success", "pick BOX/face:0", "Enter"}), 0) << Output();
  EXPECT_TRUE(Contains("Error!!!Polysurface can not be selected.")) << Output();
  ASSERT_TRUE(Named("BOX"));
}

// ---------------------------------------------------------------- iso-average control curve

TEST_F(RowCommandTest, IsoAverageControlRunsAlongTheTubeCentre) {
  ASSERT_EQ(Run({"Trounitrial", "pick TUBE10", "Enter"}), 0) << Output();
  const std::vector<const CRhinoMorphControl*> controls = Controls();
  ASSERT_EQ(controls.size(), 1u);
  const ON_NurbsCurve& c = controls[0]->Control()->m_curve[ON_MorphControl::current];
  ASSERT_EQ(c.CVCount(), 4);
  for (int k = 0; k < 4; k++) {
    ON_3dPoint p;
    c.GetCV(k, p);
    EXPECT_NEAR(p.y, 0.0, 1e-9);
    EXPECT_NEAR(p.z, 0.0, 1e-9);
  }
  EXPECT_LT(c.PointAtStart().DistanceTo({0, 0, 0}), 1e-9);
  EXPECT_LT(c.PointAtEnd().DistanceTo({10, 0, 0}), 1e-9);
  const std::vector<const CRhinoObject*> captives = CaptivesOf(controls[0]);
  ASSERT_EQ(captives.size(), 1u);
  EXPECT_EQ(captives[0], Named("TUBE10"));
  EXPECT_TRUE(Doc().SelectedObjects().empty());

  ASSERT_EQ(Run({"Trounitrial => nothing", "Degree", "4", "Esc"}), 0) << Output();
  EXPECT_TRUE(Contains("PointCount=5")) << Output();
}

// Seen: Direction U on the ring with the default 4 points made one clamped
// cubic span pinned at the seam, straying 7.74 to 10.95 from the axis about
// a centre circle of about 9.55, with control points 39 from the axis. A
// closed iso curve rebuilds to a periodic curve of 4 distinct points, whose
// distance from its centre swings between 2/3 and 22 sqrt(2) / 48 = 0.648 of
// its control points' (a cubic through a square): +-1.45 % about the
// best circle, 1.6 % from the centre circle.
TEST_F(RowCommandTest, ClosedIsoCurvesGiveARoundPeriodicControl) {
  const ON_NurbsSurface ring = rfx::Ring();
  gfx::AddSurface(Doc(), "RING", ring);
  // The centre circle: the mean distance from the axis of the eight iso
  // curves round the axis.
  double centre = 0.0;
  for (int k = 0; k < 8; k++) {
    std::unique_ptr<ON_Curve> iso(ring.IsoCurve(0, ring.Domain(1).ParameterAt(k / 8.0)));
    ASSERT_TRUE(iso);
    for (int i = 0; i < 96; i++) {
      const ON_3dPoint p = iso->PointAt(iso->Domain().ParameterAt(i / 96.0));
      centre += std::hypot(p.x, p.z) / (8 * 96);
    }
  }
  ASSERT_EQ(Run({"Trounitrial", "pick RING", "Enter", "Direction", "Enter"}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  const ON_NurbsCurve& c = Controls()[0]->Control()->m_curve[ON_MorphControl::current];
  EXPECT_TRUE(c.IsPeriodic());
  EXPECT_EQ(c.CVCount() - c.Degree(), 4) << "4 distinct control points";
  for (int i = 0; i < 200; i++) {
    const ON_3dPoint p = c.PointAt(c.Domain().ParameterAt(i / 200.0));
    EXPECT_NEAR(std::hypot(p.x, p.z), centre, 0.016 * centre) << i;
    EXPECT_NEAR(p.y, 0.0, 1e-6) << i;
  }
}

TEST_F(RowCommandTest, IsoAverageOnARingAndAnOpenPatch) {
  gfx::AddSurface(Doc(), "RING", rfx::Ring());
  const size_t objects = Live().size();
  ASSERT_EQ(Run({"Trounitrial", "pick RING", "Enter", "Enter"}), 0) << Output();
  EXPECT_EQ(Live().size(), objects + 9) << "eight rebuilt iso curves and the control";

  TearDown();
  SetUp();
  gfx::AddSurface(Doc(), "RING", rfx::Ring());
  const size_t fresh = Live().size();
  ASSERT_EQ(Run({"Trounitrial", "pick RING", "Enter", "Direction", "Enter"}), 0) << Output();
  EXPECT_EQ(Live().size(), fresh + 1) << "the control only";

  // The open patch ends the command once the tube has its control.
  TearDown();
  SetUp();
  ASSERT_EQ(Run({"Trounitrial => nothing", "pick TUBE10 P4", "Enter"}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  EXPECT_EQ(CaptivesOf(Controls()[0]).size(), 1u);
}

}  // namespace
