// Booleans that retry failed steps: the layer's difference and union with
// their "performed" flag, the fault seam, and the commands Trethind
// (several cutters, all or nothing), Braseitias (one cutter, every piece)
// and Rouraith (union in pick order). Volumes are those of the boxes: the
// base [0,10]³ holds 1000, the bar [4,6]×[4,6]×[-5,15] takes 2×2×10 = 40 of it.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <BRepAlgoAPI_Common.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>

#include "booleans/boolean_seam.h"
#include "brep/occt_bridge.h"
#include "kit/checks/boolean_ladder.h"
#include "kit/checks/boolean_picks.h"
#include "rhino_win32.h"
#include "support.h"

namespace {

using BrepPtr = std::unique_ptr<ON_Brep>;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

double Volume(const ON_Brep& b) {
  ON_MassProperties mp;
  EXPECT_TRUE(b.VolumeMassProperties(mp, true, false, false, false, ON_3dPoint::UnsetPoint, 1e-9, 1e-9));
  return mp.Volume();
}

double TotalVolume(const std::vector<const ON_Brep*>& breps) {
  double v = 0;
  for (const ON_Brep* b : breps) v += Volume(*b);
  return v;
}

// The platform generator, as the host documents it.
struct Generator {
  unsigned int seed;
  int Next() {
    seed = seed * 214013u + 2531011u;
    return (int)((seed >> 16) & 0x7FFF);
  }
};

std::string G(const char* format, double a, double b, double c, double d) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, a, b, c, d);
  return buf;
}

// Every test starts and ends with no forced faults.
class FaultsOff {
 public:
  FaultsOff() { Clear(); }
  ~FaultsOff() { Clear(); }
  static void Clear() { rhsdk::SetBooleanFaults(nullptr); }
};

// Forces the faults of the list (the test seam); the list must be well formed.
void Force(const char* list) { ASSERT_TRUE(rhsdk::SetBooleanFaults(list)) << list; }

// ---------------------------------------------------------------- the layer

TEST(RetryLayer, PerformedTellsWhetherTheOperationChangedAnything) {
  FaultsOff off;
  BrepPtr base(jtest::MakeBoxBrep({0, 0, 0}, {10, 10, 10}));
  struct Case {
    const char* name;
    ON_3dPoint min, max;
    bool performed;
    double volume;
  } cases[] = {
      {"bar through", {4, 4, -5}, {6, 6, 15}, true, 960},   // 1000 - 2·2·10
      {"cavity", {4, 4, 4}, {6, 6, 6}, true, 992},          // 1000 - 2³
      {"miss", {20, 20, 20}, {22, 22, 22}, false, 1000},    // nothing cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BrepPtr cutter(jtest::MakeBoxBrep(c.min, c.max));
    ON_SimpleArray<const ON_Brep*> first, second;
    first.Append(base.get());
    second.Append(cutter.get());
    ON_SimpleArray<ON_Brep*> out;
    ON_SimpleArray<int> index;
    bool performed = !c.performed;
    ASSERT_TRUE(RhinoBooleanDifference(first, second, 0.001, &performed, out, index, true));
    EXPECT_EQ(performed, c.performed);
    ASSERT_EQ(out.Count(), 1);
    EXPECT_NEAR(Volume(*out[0]), c.volume, c.volume * 1e-6);
    EXPECT_EQ(out[0]->SolidOrientation(), 1);
    EXPECT_NEAR(Volume(*cutter), (c.max - c.min).x * (c.max - c.min).y * (c.max - c.min).z, 1e-6);
    delete out[0];
  }
  EXPECT_NEAR(Volume(*base), 1000, 1e-6);

  // All cutters in one run, each told apart: the bar cuts, the far box does not.
  BrepPtr bar(jtest::MakeBoxBrep({4, 4, -5}, {6, 6, 15})), far(jtest::MakeBoxBrep({20, 0, 0}, {21, 1, 1}));
  ON_SimpleArray<const ON_Brep*> first, second;
  first.Append(base.get());
  second.Append(bar.get());
  second.Append(far.get());
  ON_SimpleArray<ON_Brep*> out;
  ON_SimpleArray<int> index;
  ON_SimpleArray<int> changed;
  bool performed = false;
  ASSERT_TRUE(RhinoBooleanDifferenceByCutter(first, second, 0.001, &performed, out, index, changed));
  EXPECT_TRUE(performed);
  ASSERT_EQ(changed.Count(), 2);
  EXPECT_TRUE(changed[0]);
  EXPECT_FALSE(changed[1]);
  for (int i = 0; i < out.Count(); i++) delete out[i];
}

TEST(RetryLayer, UnionIsPerformedOnlyWhenTheSolidsMeet) {
  FaultsOff off;
  BrepPtr a(jtest::MakeBoxBrep({0, 0, 0}, {2, 2, 2})), b(jtest::MakeBoxBrep({1, 0, 0}, {3, 2, 2})),
      far(jtest::MakeBoxBrep({5, 0, 0}, {6, 1, 1}));
  struct Case {
    const ON_Brep* second;
    bool performed;
    int pieces;
    double volume;
  } cases[] = {{b.get(), true, 1, 12},  // 8 + 8 - 1·2·2
               {far.get(), false, 2, 9}};  // 8 + 1, apart
  for (const Case& c : cases) {
    ON_SimpleArray<const ON_Brep*> list;
    list.Append(a.get());
    list.Append(c.second);
    ON_SimpleArray<ON_Brep*> out;
    bool performed = !c.performed;
    ASSERT_TRUE(RhinoBooleanUnion(list, 0.001, &performed, out));
    EXPECT_EQ(performed, c.performed);
    ASSERT_EQ(out.Count(), c.pieces);
    std::vector<const ON_Brep*> pieces;
    for (int i = 0; i < out.Count(); i++) pieces.push_back(out[i]);
    EXPECT_NEAR(TotalVolume(pieces), c.volume, 1e-6);
    for (int i = 0; i < out.Count(); i++) delete out[i];
  }
  // One brep is no union.
  ON_SimpleArray<const ON_Brep*> one;
  one.Append(a.get());
  ON_SimpleArray<ON_Brep*> out;
  EXPECT_FALSE(RhinoBooleanUnion(one, 0.001, nullptr, out));
  EXPECT_EQ(out.Count(), 0);
}

TEST(RetryLayer, FaultListNamesStepsAndAttempts) {
  FaultsOff off;
  EXPECT_FALSE(rhsdk::BooleanFaultsActive());
  ASSERT_TRUE(rhsdk::SetBooleanFaults("1.1, 2.4:broken"));
  EXPECT_TRUE(rhsdk::BooleanFaultsActive());
  EXPECT_EQ(rhsdk::BooleanFaultAt(1, 1), rhsdk::BooleanFault::fail);
  EXPECT_EQ(rhsdk::BooleanFaultAt(2, 4), rhsdk::BooleanFault::broken);
  EXPECT_EQ(rhsdk::BooleanFaultAt(2, 1), rhsdk::BooleanFault::none);
  for (const char* bad : {"1", "1.x", "0.1", "1.1:bent", "1.1,,2.2"}) EXPECT_FALSE(rhsdk::SetBooleanFaults(bad)) << bad;
  EXPECT_EQ(rhsdk::BooleanFaultAt(1, 1), rhsdk::BooleanFault::fail);  // a refused list changes nothing

  // A marked attempt fails, or gives an invalid first piece; calls outside
  // a marked attempt run as usual.
  BrepPtr base(jtest::MakeBoxBrep({0, 0, 0}, {10, 10, 10})), bar(jtest::MakeBoxBrep({4, 4, -5}, {6, 6, 15}));
  ON_SimpleArray<const ON_Brep*> first, second;
  first.Append(base.get());
  second.Append(bar.get());
  struct Case {
    int step, attempt;
    bool ok, valid;
  } cases[] = {{1, 1, false, false}, {2, 4, true, false}, {2, 1, true, true}, {0, 0, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step * 10 + c.attempt);
    rhsdk::SetBooleanAttempt(c.step, c.attempt);
    ON_SimpleArray<ON_Brep*> out;
    bool performed = true;
    EXPECT_EQ(RhinoBooleanDifference(first, second, 0.001, &performed, out), c.ok);
    EXPECT_EQ(performed, c.ok);
    EXPECT_EQ(out.Count() > 0 && out[0]->IsValid(), c.valid);
    for (int i = 0; i < out.Count(); i++) delete out[i];
  }
  rhsdk::SetBooleanAttempt(0, 0);
  ASSERT_TRUE(rhsdk::SetBooleanFaults(nullptr));
  EXPECT_FALSE(rhsdk::BooleanFaultsActive());
}

TEST(RetryNudge, DirectionFollowsTheTypeAndItsSignDraw) {
  // Type 1: (b, c, a) signed by a; type 2: (c, a, b) signed by b; else (a, b, c) signed by c.
  EXPECT_EQ(kit::NudgeDirection(1, 2, 3, 5), ON_3dVector(3, 5, 2));
  EXPECT_EQ(kit::NudgeDirection(1, 1, 3, 5), ON_3dVector(-3, -5, -1));
  EXPECT_EQ(kit::NudgeDirection(2, 2, 3, 5), ON_3dVector(-5, -2, -3));
  EXPECT_EQ(kit::NudgeDirection(3, 2, 3, 4), ON_3dVector(2, 3, 4));
  EXPECT_EQ(kit::NudgeDirection(7, 2, 3, 5), ON_3dVector(-2, -3, -5));
}

// ---------------------------------------------------------------- the commands

class RetryTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    FaultsOff::Clear();
    Doc().SetAbsoluteTolerance(0.001);
  }
  void TearDown() override {
    FaultsOff::Clear();
    HostTest::TearDown();
  }
  void BaseAndBar() {
    AddBox("base");
    AddBox("bar", {4, 4, -5}, {6, 6, 15});
  }
  bool Out(const std::string& part) const { return Has(Output(), part); }
  std::vector<const ON_Brep*> Added() const { return AddedBreps(); }
};

TEST_F(RetryTest, TrethindCutsTheBarOutAndReplacesBaseAndCutter) {
  // The base on its own layer; the result goes on the current one.
  ON_Layer metal, work;
  metal.m_name = L"metal";
  work.m_name = L"work";
  const int metal_layer = Doc().LayerTable().AddLayer(metal);
  const int work_layer = Doc().LayerTable().AddLayer(work);
  ASSERT_GT(work_layer, 0);
  AddNamed("base", *BrepPtr(jtest::MakeBoxBrep({0, 0, 0}, {10, 10, 10})), metal_layer);
  AddBox("bar", {4, 4, -5}, {6, 6, 15});
  ASSERT_TRUE(Doc().LayerTable().SetCurrentLayerIndex(work_layer));
  ASSERT_EQ(Run({"Trethind", "pick base", "pick bar", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Out("\nObject1 ")) << Output();
  EXPECT_FALSE(Out("rand[")) << Output();
  EXPECT_EQ(Named("base"), nullptr);
  EXPECT_EQ(Named("bar"), nullptr);
  const ON_Brep* result = OneAddedSolid();
  ASSERT_NE(result, nullptr);
  EXPECT_NEAR(Volume(*result), 960, 960e-6);
  EXPECT_EQ(LiveBreps()[0]->Attributes().m_layer_index, work_layer);

  // The STEP export reads back as one solid of the same volume.
  const std::string file = PublicDir() + "/cut.step";
  ASSERT_EQ(Run({("Export \"" + file + "\"").c_str()}), 0) << Output();
  ASSERT_EQ(Run({"SelAll", "Delete"}), 0) << Output();
  std::string err;
  ASSERT_TRUE(Host().Import(file, &err)) << err;
  const std::vector<const CRhinoObject*> breps = LiveBreps();
  ASSERT_EQ(breps.size(), 1u);
  const ON_Brep* back = ON_Brep::Cast(breps[0]->Geometry());
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->IsSolid());
  EXPECT_NEAR(Volume(*back), 960, 960e-6);
}

TEST_F(RetryTest, AFailedAttemptIsRetriedWithTheCutterNudgedByTheSeededGenerator) {
  BaseAndBar();
  const long long kTime = 1700000000;
  Generator gen{(unsigned int)kTime};
  const int a = gen.Next(), b = gen.Next(), c = gen.Next();
  // Type 1: v = σ (b, c, a), σ by the parity of a; t = 0.01 v / |v|.
  const double s = a % 2 == 0 ? 1 : -1;
  ON_3dVector v(s * b, s * c, s * a);
  const ON_3dVector t = v * (0.01 / v.Length());
  Force("1.1");
  ASSERT_EQ(Run({"Time 1700000000", "Trethind", "pick base", "pick bar", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  const std::string trace = "\nObject1 rand[1]=" + std::to_string(a) + ",rand[2]=" + std::to_string(b) +
                            ",rand[3]=" + std::to_string(c) + "," +
                            G("Movefactor x=%g,y=%g,z=%g,vectorlength=%g", t.x, t.y, t.z, 0.01);
  EXPECT_TRUE(Out(trace)) << Output() << "\nexpected " << trace;
  const ON_Brep* result = OneAddedSolid();
  ASSERT_NE(result, nullptr);
  EXPECT_NEAR(Volume(*result), 960, 960e-6);
  // The hole moved with the bar: its corner (4, 4, 10) is now at (4, 4, 10) + t in x and y.
  bool moved = false;
  for (const ON_BrepVertex* vx : result->m_V)
    if (vx->point.DistanceTo(ON_3dPoint(4 + t.x, 4 + t.y, 10)) < 1e-7) moved = true;
  EXPECT_TRUE(moved);
  EXPECT_NEAR(t.Length(), 0.01, 1e-15);

  // Attempts 1 and 2 failing: the third attempt shrinks by 1 - 0.01.
  Run({"Undo"});
  ASSERT_NE(Named("base"), nullptr);
  Host().ClearOutput();
  Force("1.1,1.2");
  ASSERT_EQ(Run({"Trethind", "pick base", "pick bar", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 2) << Output();
  EXPECT_TRUE(Out(",scalefactor=0.99")) << Output();

  // Attempts 1 to 3 failing: the fourth nudges along type 3, σ (a, b, c) signed by c,
  // and grows by 1 + 0.01: the hole is 2.02 wide, 1000 - 2.02² · 10 = 959.196.
  Run({"Undo"});
  Host().ClearOutput();
  Force("1.1,1.2,1.3");
  ASSERT_EQ(Run({"Time 1700000000", "Trethind", "pick base", "pick bar", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 3) << Output();
  const double s3 = c % 2 == 0 ? 1 : -1;
  const ON_3dVector v3(s3 * a, s3 * b, s3 * c);
  const ON_3dVector t3 = v3 * (0.01 / v3.Length());
  const std::string fourth = "rand[3]=" + std::to_string(c) + "," +
                             G("Movefactor x=%g,y=%g,z=%g,vectorlength=%g", t3.x, t3.y, t3.z, 0.01) +
                             ",scalefactor=1.01";
  EXPECT_TRUE(Out(fourth)) << Output() << "\nexpected " << fourth;
  const ON_Brep* grown = OneAddedSolid();
  ASSERT_NE(grown, nullptr);
  EXPECT_NEAR(Volume(*grown), 959.196, 1e-3);
}

TEST_F(RetryTest, AStepThatFailsFourTimesChangesNothingAndSelectsItsCutter) {
  AddBox("base");
  AddBox("c1", {1, 1, -1}, {2, 2, 11});
  AddBox("c2", {4, 4, -1}, {5, 5, 11});
  AddBox("c3", {7, 7, -1}, {8, 8, 11});
  const size_t before = Live().size();
  Force("2.1,2.2,2.3,2.4");
  ASSERT_EQ(Run({"SelNone", "Trethind => nothing", "pick base", "pick c1 c2 c3", "Enter"}), 0) << Output();
  EXPECT_TRUE(Out("\nObject1 \nObject2 ")) << Output();
  EXPECT_TRUE(Out("\nfailed to Boolean at Object2\n")) << Output();
  EXPECT_FALSE(Out("\nObject3 ")) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 3);
  EXPECT_EQ(Live().size(), before);
  EXPECT_TRUE(AddedBreps().empty());
  EXPECT_TRUE(Named("c2")->IsSelected());

  // A broken first piece is rejected like a failure: attempt 2 takes over.
  Host().ClearOutput();
  Force("1.1:broken");
  ASSERT_EQ(Run({"SelNone", "Trethind", "pick base", "pick c1 c2 c3", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 1) << Output();
  EXPECT_NEAR(Volume(*OneAddedSolid()), 970, 970e-6);  // 1000 - 3 · 1·1·10
}

TEST_F(RetryTest, ACutterThatMissesTheBaseIsRejectedFourTimes) {
  AddBox("base");
  AddBox("bar", {4, 4, -5}, {6, 6, 15});
  AddBox("far", {20, 20, 20}, {21, 21, 21});
  ASSERT_EQ(Run({"SelNone", "Trethind => nothing", "pick base", "pick bar far", "Enter"}), 0) << Output();
  EXPECT_TRUE(Out("\nObject1 \nObject2 ")) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 3) << Output();
  EXPECT_TRUE(Out("\nfailed to Boolean at Object2\n")) << Output();
  EXPECT_TRUE(Named("far")->IsSelected());
  EXPECT_NE(Named("base"), nullptr);
  EXPECT_TRUE(AddedBreps().empty());
}

// Symptom: a cut that split the base kept the first piece and lost the
// others, with everything cut from them.
TEST_F(RetryTest, EveryPieceOfASplitBaseIsCarriedToTheEnd) {
  struct Case {
    const char* faults;  // a harmless fault list forces the step-by-step run
  } cases[] = {{""}, {"9.9"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
    AddBox("base");
    AddBox("slab", {-5, -5, 4}, {15, 15, 6});
    AddBox("bar", {4, 4, 7}, {6, 6, 15});
    Force(c.faults);
    Host().ClearOutput();
    ASSERT_EQ(Run({"SelNone", "Trethind", "pick base", "pick slab bar", "Enter"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_TRUE(Out("\nObject1 \nObject2 ")) << Output();
    const std::vector<const ON_Brep*> added = Added();
    ASSERT_EQ(added.size(), 2u);
    // Two halves of 10·10·4 = 400; the upper one loses 2·2·3 = 12.
    EXPECT_NEAR(TotalVolume(added), 788, 788e-6);
    EXPECT_NEAR(std::min(Volume(*added[0]), Volume(*added[1])), 388, 388e-6);
    for (const ON_Brep* b : added) EXPECT_TRUE(b->IsSolid());
  }
}

TEST_F(RetryTest, BraseitiasKeepsEveryPiece) {
  AddBox("base");
  AddBox("slab", {-5, -5, 4}, {15, 15, 6});
  ASSERT_EQ(Run({"Braseitias", "pick base", "pick slab"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Out("\nObject1 "));
  const std::vector<const ON_Brep*> added = Added();
  ASSERT_EQ(added.size(), 2u);
  for (const ON_Brep* b : added) EXPECT_NEAR(Volume(*b), 400, 400e-6);  // 10·10·4
  EXPECT_EQ(Named("base"), nullptr);
  EXPECT_EQ(Named("slab"), nullptr);
}

TEST_F(RetryTest, RouraithUnitesInPickOrderOrStopsWhereTheSolidsDoNotMeet) {
  AddBox("a", {0, 0, 0}, {2, 2, 2});
  AddBox("b", {1, 0, 0}, {3, 2, 2});
  AddBox("c", {2, 0, 0}, {4, 2, 2});
  ASSERT_EQ(Run({"Rouraith", "pick a b c", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Out("\nObject1 \nObject2 ")) << Output();
  EXPECT_FALSE(Out("\nObject3 "));
  const ON_Brep* united = OneAddedSolid();
  ASSERT_NE(united, nullptr);
  EXPECT_NEAR(Volume(*united), 16, 16e-6);  // [0,4]×[0,2]×[0,2]
  for (const char* n : {"a", "b", "c"}) EXPECT_EQ(Named(n), nullptr) << n;

  AddBox("d", {10, 0, 0}, {11, 1, 1});
  AddBox("e", {20, 0, 0}, {21, 1, 1});
  const size_t before = Live().size();
  Host().ClearOutput();
  ASSERT_EQ(Run({"SelNone", "Rouraith => nothing", "pick d e", "Enter"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 3) << Output();
  EXPECT_TRUE(Out("\nfailed to Boolean at Object1\n")) << Output();
  EXPECT_TRUE(Named("e")->IsSelected());
  EXPECT_EQ(Live().size(), before);
}

TEST_F(RetryTest, JapaneseTextsHelpKeyAndBadInput) {
  BaseAndBar();
  ASSERT_EQ(Run({"Language 1041", "SelNone", "Trethind => failure", "h", "Esc"}), 0) << Output();
  EXPECT_TRUE(Out("差演算をする元のサーフェスまたはポリサーフェスを選択。コマンドヘルプは'H'キー。")) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_TRUE(Has(Host().Launcher().m_launched[0], "Halvik'sAnalyze/HalvikBoolean.htm#Trethind_command"))
      << Host().Launcher().m_launched[0];
  EXPECT_TRUE(Has(ON_WideToUtf8(kit::BrokenDifferenceMessage()), "BEIPOTH"));
  ASSERT_EQ(Run({"Language 1033"}), 0);

  // A pick of a missing object is malformed input: the host says so and the
  // document stays as it was.
  const size_t before = Live().size();
  EXPECT_NE(Run({"Trethind", "pick base", "pick nothing_here", "Enter"}), 0);
  EXPECT_EQ(Live().size(), before);
  EXPECT_NE(Named("base"), nullptr);
}

// Escape during a boolean: the engine is told to stop, the attempt is not
// retried, the command prints its cancel line and ends as cancelled, and the
// document is as it was. The `key Esc` line after the last answer is the key
// pressed while the command works.
TEST_F(RetryTest, EscapeDuringTheBooleanCancelsTheCommandAndChangesNothing) {
  struct Case {
    const char* name;
    const char* faults;  // "9.9" is harmless and makes Trethind run step by step
    std::vector<std::string> lines;
  } cases[] = {
      {"Trethind, all cutters at once", "", {"Trethind", "pick base", "pick c1 c2", "Enter", "key Esc"}},
      {"Trethind, step by step", "9.9", {"Trethind", "pick base", "pick c1 c2", "Enter", "key Esc"}},
      {"Braseitias", "", {"Braseitias", "pick base", "pick c1", "key Esc"}},
      {"Rouraith", "", {"Rouraith", "pick base c1 c2", "Enter", "key Esc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
    AddBox("base");
    AddBox("c1", {1, 1, -1}, {2, 2, 11});
    AddBox("c2", {4, 4, 4}, {12, 12, 12});
    std::vector<unsigned int> before;
    for (const CRhinoObject* o : Live()) before.push_back(o->RuntimeSerialNumber());
    Force(c.faults);
    Host().ClearOutput();
    std::vector<std::string> lines = {"SelNone"};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    ASSERT_EQ(Run(lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::cancel) << Output();
    EXPECT_TRUE(rhsdk::BooleanStopped());
    EXPECT_TRUE(Out("Command canceled.\n")) << Output();
    // On a line of its own, not after an open "Object1 ".
    EXPECT_EQ(jtest::CountOf(Output(), "\nCommand canceled.\n"), 1) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 0) << Output();  // not retried
    EXPECT_FALSE(Out("Object2")) << Output();                          // nor gone on
    std::vector<unsigned int> after;
    for (const CRhinoObject* o : Live()) after.push_back(o->RuntimeSerialNumber());
    EXPECT_EQ(after, before);
    EXPECT_NEAR(Volume(*ON_Brep::Cast(Named("base")->Geometry())), 1000, 1e-6);
  }

  // The layer's call: false, nothing appended, nothing performed; the next
  // call, with no Escape, runs as usual.
  FaultsOff::Clear();
  BrepPtr base(jtest::MakeBoxBrep({0, 0, 0}, {10, 10, 10})), bar(jtest::MakeBoxBrep({4, 4, -5}, {6, 6, 15}));
  ON_SimpleArray<const ON_Brep*> first, second;
  first.Append(base.get());
  second.Append(bar.get());
  for (bool escape : {true, false}) {
    SCOPED_TRACE(escape);
    if (escape) rhwin::QueueKey(VK_ESCAPE, false);
    ON_SimpleArray<ON_Brep*> out;
    bool performed = escape;
    EXPECT_EQ(RhinoBooleanDifference(first, second, 0.001, &performed, out), !escape);
    EXPECT_EQ(rhsdk::BooleanStopped(), escape);
    EXPECT_EQ(performed, !escape);
    EXPECT_EQ(out.Count(), escape ? 0 : 1);
    for (int i = 0; i < out.Count(); i++) delete out[i];
  }
}

// The program read JCAD_BOOLEAN_FAULTS from the environment and made its
// booleans fail on purpose. The variable set, the cut runs once and
// succeeds, here and in the program `jcad` as a user runs it.
TEST_F(RetryTest, TheProgramIgnoresAFaultListInTheEnvironment) {
  BaseAndBar();
  const std::string doc = PublicDir() + "/faults.jcd", out = PublicDir() + "/cut.jcd",
                    script = PublicDir() + "/cut.jcs";
  std::string err;
  ASSERT_TRUE(Host().Save(doc, &err)) << err;
  setenv("JCAD_BOOLEAN_FAULTS", "1.1,1.2,1.3,1.4", 1);
  ASSERT_EQ(Run({"Trethind", "pick base", "pick bar", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 0) << Output();

  std::ofstream(script) << "Trethind\npick base\npick bar\nEnter\n";
  char exe[4096];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  exe[n] = '\0';
  const std::string program = std::string(exe).substr(0, std::string(exe).rfind('/')) + "/jcad";
  const std::string command = program + " --plugins " JCAD_PLUGIN_DIR " --open " + doc + " --script " + script +
                              " --save " + out + " 2>&1";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string printed;
  char buf[4096];
  for (size_t got; (got = fread(buf, 1, sizeof buf, p)) > 0;) printed.append(buf, got);
  const int status = pclose(p);
  unsetenv("JCAD_BOOLEAN_FAULTS");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
  EXPECT_TRUE(Has(printed, "Object1")) << printed;
  EXPECT_FALSE(Has(printed, "Movefactor")) << printed;
  EXPECT_FALSE(Has(printed, "failed to Boolean")) << printed;
  ASSERT_TRUE(Host().Open(out, &err)) << err;
  const std::vector<const CRhinoObject*> breps = LiveBreps();
  ASSERT_EQ(breps.size(), 1u);
  EXPECT_NEAR(Volume(*ON_Brep::Cast(breps[0]->Geometry())), 960, 960e-6);  // 1000 - 2·2·10
}

// The engine's own cut of the base (a closed surface as the solid it
// bounds) by the cutters, and its volume (0 when nothing is left).
double EngineCutVolume(const ON_Brep& base, const std::vector<const ON_Brep*>& cutters, double tolerance) {
  TopTools_ListOfShape args, tools;
  args.Append(occt_bridge::CloseIntoSolid(occt_bridge::Shape(base)));
  for (const ON_Brep* c : cutters) tools.Append(occt_bridge::CloseIntoSolid(occt_bridge::Shape(*c)));
  BRepAlgoAPI_Cut cut;
  cut.SetArguments(args);
  cut.SetTools(tools);
  cut.SetFuzzyValue(tolerance);
  cut.SetNonDestructive(Standard_True);
  cut.Build();
  EXPECT_TRUE(cut.IsDone() && !cut.HasErrors());
  GProp_GProps props;
  BRepGProp::VolumeProperties(cut.Shape(), props, 1e-9);
  return props.Mass();
}

// The seat of a 1.5 stone on the flat band and its cutter, as a user makes
// them: the band named "band", the cutter "cutter".
class SeatedBandTest : public RetryTest {
 protected:
  void Name(const char* name) {
    std::vector<CRhinoObject*> unnamed;
    for (CRhinoObject* o : Live())
      if (o->Attributes().m_name.IsEmpty()) unnamed.push_back(o);
    ASSERT_EQ(unnamed.size(), 1u);
    CRhinoObjectAttributes a = unnamed[0]->Attributes();
    a.m_name = name;
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(unnamed[0]), a));
  }
  void SeatOneStone() {
    ASSERT_TRUE(ImportNamed("flat-band.brep", "band"));
    ASSERT_EQ(Run({"SelNone", "Neibreveis", "pick band/face:0", "1.5", "0,0,10.1", "Enter"}), 0) << Output();
    Name("stone");
    ASSERT_EQ(Run({"SelNone", "Thogialuth", "pick stone", "Enter", "pick band", "Enter"}), 0) << Output();
    Name("cutter");
    Host().ClearOutput();
  }
  const ON_Brep* BrepOf(const char* name) const {
    return Named(name) ? ON_Brep::Cast(Named(name)->Geometry()) : nullptr;
  }
};

// Symptom: the band picked again among its cutters (as a window round the
// ring picks it) was cut by a nudged copy of itself, and Trethind replaced
// band and cutter by a 1.745 mm3 sliver with success; Braseitias with the
// base as its cutter kept 1.753 mm3. The base is left out of the cutters
// with a line (and where it was the only one the command is refused); the
// cut is then the engine's own cut of the band by the seat cutter.
TEST_F(SeatedBandTest, TheBaseAmongItsCuttersIsLeftOut) {
  SeatOneStone();
  const ON_Brep* band = BrepOf("band");
  ASSERT_TRUE(band && BrepOf("cutter"));
  EXPECT_NEAR(Volume(*band), 373.975189, 1e-5);
  const double want = EngineCutVolume(*band, {BrepOf("cutter")}, Doc().AbsoluteTolerance());
  EXPECT_LT(want, 373.975189);
  EXPECT_GT(want, 0.9 * 373.975189);

  // Braseitias with the base as its cutter: refused, nothing changed.
  const std::vector<CRhinoObject*> before = Live();
  ASSERT_EQ(Run({"Time 1700000002", "SelNone", "Braseitias => failure", "pick band", "pick band"}), 0) << Output();
  EXPECT_TRUE(Out("The base cannot be subtracted from itself; nothing was changed.")) << Output();
  EXPECT_FALSE(Out("Movefactor")) << Output();
  EXPECT_EQ(Live(), before);
  ASSERT_EQ(Run({"SelNone", "Trethind => failure", "pick band", "pick band", "Enter"}), 0) << Output();
  EXPECT_EQ(Live(), before);

  // Trethind with the band among its cutters: left out, the seat cut alone.
  Host().ClearOutput();
  ASSERT_EQ(Run({"Time 1700000002", "SelNone", "Trethind", "pick band", "pick band cutter", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Out("The base is also among the cutters; it is left out of them.")) << Output();
  EXPECT_TRUE(Out("\nObject1 ")) << Output();
  EXPECT_FALSE(Out("\nObject2 ")) << Output();
  EXPECT_EQ(Named("band"), nullptr);
  EXPECT_EQ(Named("cutter"), nullptr);
  ASSERT_NE(Named("stone"), nullptr);
  const ON_Brep* cut = OneAddedSolid();
  ASSERT_NE(cut, nullptr);
  EXPECT_NEAR(Volume(*cut), want, want * 1e-6);
}

// Symptom: a copy of the band in the same place as the cutter: the engine's
// own cut leaves nothing, the nudged retries kept a 1.753 mm3 skin, and both
// objects were deleted, with success. A retry never keeps a result that has
// lost most of the base: the step fails, the document unchanged.
TEST_F(SeatedBandTest, ACopyOfTheBaseInPlaceCutsNothingAway) {
  ASSERT_TRUE(ImportNamed("flat-band.brep", "band"));
  ASSERT_TRUE(ImportNamed("flat-band.brep", "copy"));
  EXPECT_NEAR(EngineCutVolume(*BrepOf("band"), {BrepOf("copy")}, Doc().AbsoluteTolerance()), 0, 1e-6);
  const std::vector<CRhinoObject*> before = Live();
  struct Case {
    std::vector<std::string> lines;
  } cases[] = {
      {{"Time 1700000002", "SelNone", "Braseitias => nothing", "pick band", "pick copy"}},
      {{"Time 1700000002", "SelNone", "Trethind => nothing", "pick band", "pick copy", "Enter"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[2]);
    Host().ClearOutput();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 3) << Output();
    EXPECT_TRUE(Out("\nfailed to Boolean at Object1\n")) << Output();
    EXPECT_EQ(Live(), before);
    EXPECT_NEAR(Volume(*BrepOf("band")), 373.975189, 1e-5);
    EXPECT_NEAR(Volume(*BrepOf("copy")), 373.975189, 1e-5);
  }
}

// Symptom: the example ring (one closed torus surface) was cut as a sheet:
// Braseitias by one seat cutter kept an open skin with a hole (1 face, free
// edges, "Object is not solid"), and Trethind with all five cutters the same
// (10 free edges), with success. The ring is cut as the torus solid it
// bounds (2 pi^2 10 2^2 before the cut), each seat closed, its volume the
// engine's own cut of that solid.
TEST_F(RetryTest, AClosedSurfaceIsCutAsTheSolidItBounds) {
  std::string err;
  ASSERT_TRUE(Host().Open(std::string(JCAD_SOURCE_DIR) + "/examples/ring_stones.jcd", &err)) << err;
  const double tol = Doc().AbsoluteTolerance();
  auto brep = [&](unsigned int serial) {
    const CRhinoObject* o = Doc().LookupObjectByRuntimeSerialNumber(serial);
    return o ? ON_Brep::Cast(o->Geometry()) : nullptr;
  };
  const ON_Brep* ring = brep(1);
  ASSERT_NE(ring, nullptr);
  ASSERT_TRUE(ring->IsSolid());
  GProp_GProps whole;
  BRepGProp::VolumeProperties(occt_bridge::CloseIntoSolid(occt_bridge::Shape(*ring)), whole, 1e-9);
  EXPECT_NEAR(whole.Mass(), 2 * ON_PI * ON_PI * 10 * 2 * 2, 789.57 * 1e-8);
  ASSERT_EQ(Live().size(), 6u);  // the ring and five stones
  ASSERT_EQ(Run({"Thogialuth", "pick #2 #3 #4 #5 #6", "Enter", "pick #1", "Enter"}), 0) << Output();
  std::vector<const ON_Brep*> cutters;
  for (unsigned int sn = 7; sn <= 11; sn++) cutters.push_back(brep(sn));
  for (const ON_Brep* c : cutters) ASSERT_TRUE(c && c->IsSolid());
  const double one = EngineCutVolume(*ring, {cutters[3]}, tol);
  const double five = EngineCutVolume(*ring, cutters, tol);
  EXPECT_LT(five, one);
  EXPECT_LT(one, whole.Mass());
  struct Case {
    std::vector<std::string> lines;
    double volume;
  } cases[] = {
      {{"SelNone", "Braseitias", "pick #1", "pick #10"}, one},
      {{"SelNone", "Trethind", "pick #1", "pick #7 #8 #9 #10 #11", "Enter"}, five},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines[1]);
    const std::vector<CRhinoObject*> before = Live();
    Host().ClearOutput();
    ASSERT_EQ(Run(c.lines), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_FALSE(Out("Movefactor")) << Output();
    std::vector<const ON_Brep*> added;
    for (CRhinoObject* o : Live())
      if (std::find(before.begin(), before.end(), o) == before.end()) added.push_back(ON_Brep::Cast(o->Geometry()));
    ASSERT_EQ(added.size(), 1u);
    ASSERT_NE(added[0], nullptr);
    EXPECT_TRUE(added[0]->IsValid());
    EXPECT_TRUE(added[0]->IsSolid());
    EXPECT_NEAR(Volume(*added[0]), c.volume, c.volume * 1e-6);
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    EXPECT_EQ(Live(), before);
  }
}

// The volume of the engine's own boolean (no fuzzy value) of the first brep
// with the others, each closed surface as the solid it bounds.
enum class EngineOp { common, cut };
double EngineVolume(EngineOp kind, const ON_Brep& first, const std::vector<const ON_Brep*>& others) {
  TopTools_ListOfShape args, tools;
  args.Append(occt_bridge::CloseIntoSolid(occt_bridge::Shape(first)));
  for (const ON_Brep* b : others) tools.Append(occt_bridge::CloseIntoSolid(occt_bridge::Shape(*b)));
  BRepAlgoAPI_Common common;
  BRepAlgoAPI_Cut cut;
  BRepAlgoAPI_BooleanOperation& op = kind == EngineOp::common ? static_cast<BRepAlgoAPI_BooleanOperation&>(common)
                                                              : static_cast<BRepAlgoAPI_BooleanOperation&>(cut);
  op.SetArguments(args);
  op.SetTools(tools);
  op.SetNonDestructive(Standard_True);
  op.Build();
  EXPECT_TRUE(op.IsDone() && !op.HasErrors());
  GProp_GProps props;
  BRepGProp::VolumeProperties(op.Shape(), props, 1e-9);
  return props.Mass();
}

// A document of the shared fixtures opened in place of the test's own, its
// objects found by serial number.
class FixtureDocTest : public RetryTest {
 protected:
  void OpenDoc(const char* file) {
    std::string err;
    ASSERT_TRUE(Host().Open(std::string(JCAD_SOURCE_DIR) + "/tests/support/" + file, &err)) << err;
  }
  const ON_Brep* BrepAt(unsigned int serial) {
    const CRhinoObject* o = Doc().LookupObjectByRuntimeSerialNumber(serial);
    return o && !o->IsDeleted() ? ON_Brep::Cast(o->Geometry()) : nullptr;
  }
  void UniteAsTheEngineFuses(const char* file, const std::vector<unsigned int>& picks);
  // The breps added since `before`.
  std::vector<const ON_Brep*> AddedSince(const std::vector<CRhinoObject*>& before) const {
    std::vector<const ON_Brep*> added;
    for (CRhinoObject* o : Live())
      if (std::find(before.begin(), before.end(), o) == before.end()) added.push_back(ON_Brep::Cast(o->Geometry()));
    return added;
  }
};

// Runs Rouraith on the objects of `file` in pick order and checks the one
// solid it adds against the engine's fuse of them all: within the
// tolerance over the fuse's faces (a fuzzy run may move a face that far),
// far from the operands' sum (they overlap) and from the largest (a union
// that kept one of them); the picks are gone.
void FixtureDocTest::UniteAsTheEngineFuses(const char* file, const std::vector<unsigned int>& picks) {
  std::string trace = file;
  for (unsigned int sn : picks) trace += " #" + std::to_string(sn);
  SCOPED_TRACE(trace);
  OpenDoc(file);
  std::vector<const ON_Brep*> operands;
  for (unsigned int sn : picks) operands.push_back(BrepAt(sn));
  for (const ON_Brep* b : operands) ASSERT_NE(b, nullptr);
  TopTools_ListOfShape args, tools;
  args.Append(occt_bridge::CloseIntoSolid(occt_bridge::Shape(*operands[0])));
  for (size_t i = 1; i < operands.size(); i++) tools.Append(occt_bridge::CloseIntoSolid(occt_bridge::Shape(*operands[i])));
  BRepAlgoAPI_Fuse fuse;
  fuse.SetArguments(args);
  fuse.SetTools(tools);
  fuse.Build();
  ASSERT_TRUE(fuse.IsDone() && !fuse.HasErrors());
  GProp_GProps volume, area;
  BRepGProp::VolumeProperties(fuse.Shape(), volume, 1e-9);
  BRepGProp::SurfaceProperties(fuse.Shape(), area);
  const double want = volume.Mass(), slack = Doc().AbsoluteTolerance() * area.Mass();
  double sum = 0, largest = 0;
  for (const ON_Brep* b : operands) sum += Volume(*b), largest = std::max(largest, Volume(*b));
  EXPECT_LT(want + 2 * slack, sum);
  EXPECT_GT(want - 2 * slack, largest);

  const std::vector<CRhinoObject*> before = Live();
  std::vector<std::string> lines = {"Time 1700000002", "SelNone", "Rouraith"};
  for (unsigned int sn : picks) lines.push_back("pick #" + std::to_string(sn));
  lines.push_back("Enter");
  Host().ClearOutput();
  ASSERT_EQ(Run(lines), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success) << Output();
  EXPECT_FALSE(Out("failed to Boolean")) << Output();
  const std::vector<const ON_Brep*> added = AddedSince(before);
  ASSERT_EQ(added.size(), 1u);
  ASSERT_NE(added[0], nullptr);
  EXPECT_TRUE(added[0]->IsValid());
  EXPECT_TRUE(added[0]->IsSolid());
  EXPECT_NEAR(Volume(*added[0]), want, slack);
  for (unsigned int sn : picks) EXPECT_EQ(BrepAt(sn), nullptr) << sn;
  EXPECT_EQ(Live().size(), before.size() + 1 - picks.size());
}

// Symptom: Rouraith's union of Taifeikirk's band (#2, one closed surface)
// and Litoudrex's collet (#4) printed Object1 and ended with success, but
// the result was the band alone (61.10 mm3) and the collet was deleted;
// picked the other way round the collet alone was left. The engine's fuse
// of the two is one solid of 90.64 = 61.10 + 31.05 - 1.50. The same after
// the seat cut (#9 with #3).
// (One test a pick order, so that they run side by side.)
TEST_F(FixtureDocTest, RouraithUnitesTheBandAndItsColletAsTheEngineFusesThem) {
  UniteAsTheEngineFuses("solitaire-band-and-head.jcd", {2, 4});
}
TEST_F(FixtureDocTest, RouraithUnitesTheColletAndItsBandAsTheEngineFusesThem) {
  UniteAsTheEngineFuses("solitaire-band-and-head.jcd", {4, 2});
}
TEST_F(FixtureDocTest, RouraithUnitesTheSeatCutBandAndItsColletAsTheEngineFusesThem) {
  UniteAsTheEngineFuses("solitaire-with-its-seat-cut.jcd", {9, 3});
}

// Symptom: the union of band, collet and four prongs failed four times and
// ended with nothing. It is one solid, the engine's fuse of all six.
TEST_F(FixtureDocTest, RouraithUnitesTheBandWithTheColletAndEveryProng) {
  UniteAsTheEngineFuses("solitaire-band-and-head.jcd", {2, 4, 5, 6, 7, 8});
}

// Symptom: Braseitias of the bangle (#1) by a shape flowed onto it (#21,
// 5-6 mm3 inside it) ended with success, deleted the cutter and left the
// bangle uncut (22.8853 g before and after). A cut that removes nothing is
// refused like any failed step, and nothing is deleted.
TEST_F(FixtureDocTest, ACutThatRemovesNothingIsAFailedStep) {
  OpenDoc("bangle-with-twenty-flowed-cutters.jcd");
  ASSERT_TRUE(BrepAt(1) && BrepAt(21));
  const double bangle = Volume(*BrepAt(1)), cutter = Volume(*BrepAt(21));
  const std::vector<CRhinoObject*> before = Live();
  ASSERT_EQ(Run({"Time 1700000002", "SelNone", "Braseitias => nothing", "pick #1", "pick #21"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Movefactor"), 3) << Output();
  EXPECT_TRUE(Out("\nfailed to Boolean at Object1\n")) << Output();
  EXPECT_EQ(Live(), before);
  EXPECT_TRUE(Doc().LookupObjectByRuntimeSerialNumber(21)->IsSelected());
  EXPECT_EQ(Volume(*BrepAt(1)), bangle);
  EXPECT_EQ(Volume(*BrepAt(21)), cutter);
}

// Symptom: Trethind of the channel band (#3) by the seat cutters of its five
// stones (#14-#18) printed Object1 to Object5 and ended with success,
// leaving 186.0005 mm3 where the engine's own cut leaves 185.3844: the floor
// under the centre stone was not cut. The cut takes away exactly what the
// cutters hold of the band (the engine's common part).
TEST_F(FixtureDocTest, TheChannelBandLosesWhatItsSeatCuttersHold) {
  OpenDoc("channel-band-with-stones-and-cutters.jcd");
  const ON_Brep* band = BrepAt(3);
  ASSERT_NE(band, nullptr);
  std::vector<const ON_Brep*> cutters;
  for (unsigned int sn = 14; sn <= 18; sn++) cutters.push_back(BrepAt(sn));
  for (const ON_Brep* c : cutters) ASSERT_NE(c, nullptr);
  const double held = EngineVolume(EngineOp::common, *band, cutters);
  const double want = Volume(*band) - held;
  EXPECT_GT(held, 1.0);  // five seats of about a quarter of a cubic millimetre each
  EXPECT_NEAR(EngineVolume(EngineOp::cut, *band, cutters), want, want * 1e-6);

  const std::vector<CRhinoObject*> before = Live();
  ASSERT_EQ(Run({"Time 1700000002", "SelNone", "Trethind", "pick #3", "pick #14 #15 #16 #17 #18", "Enter"}), 0)
      << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success) << Output();
  const std::vector<const ON_Brep*> added = AddedSince(before);
  ASSERT_EQ(added.size(), 1u);
  ASSERT_NE(added[0], nullptr);
  EXPECT_TRUE(added[0]->IsSolid());
  EXPECT_NEAR(Volume(*added[0]), want, want * 1e-6);
  for (unsigned int sn : {3u, 14u, 15u, 16u, 17u, 18u}) EXPECT_EQ(BrepAt(sn), nullptr) << sn;
}

// The acceptance of one step, the boolean call played by the test: a piece
// that is open where the base is closed (from the first attempt on), or a
// union's result in more than one piece, is a rejected attempt.
TEST_F(RetryTest, TheLadderRefusesOpenPiecesOfAClosedBaseAndAUnionInPieces) {
  BrepPtr base(jtest::MakeBoxBrep({0, 0, 0}, {10, 10, 10})), bar(jtest::MakeBoxBrep({4, 4, -5}, {6, 6, 15}));
  enum Give { open_sheet, two_boxes, box };
  struct Case {
    const char* name;
    std::vector<Give> attempts;  // what each attempt gives (the last repeats)
    bool one_piece;
    kit::LadderOutcome outcome;
    int calls;
  } cases[] = {
      {"open on the first attempt, closed on the second", {open_sheet, box}, false, kit::LadderOutcome::accepted, 2},
      {"open on every attempt", {open_sheet}, false, kit::LadderOutcome::rejected, 4},
      {"a union in two pieces, then one", {two_boxes, box}, true, kit::LadderOutcome::accepted, 2},
      {"two pieces where more are kept", {two_boxes}, false, kit::LadderOutcome::accepted, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int calls = 0;
    const kit::LadderCall call = [&](const ON_Brep&, double, bool* performed, ON_SimpleArray<ON_Brep*>& pieces) {
      const Give give = c.attempts[std::min<size_t>(calls++, c.attempts.size() - 1)];
      *performed = true;
      if (give == open_sheet) pieces.Append(jtest::MakePlaneBrep(ON_Plane::World_xy, {0, 10}, {0, 10}));
      else pieces.Append(jtest::MakeBoxBrep({0, 0, 0}, {10, 10, 10}));
      if (give == two_boxes) pieces.Append(jtest::MakeBoxBrep({20, 0, 0}, {21, 1, 1}));
      return true;
    };
    std::vector<BrepPtr> pieces;
    EXPECT_EQ(kit::BooleanRetryLadder(1, *bar, kit::NudgeSettings(), 0.001, call,
                                      kit::StepOperands({base.get()}, c.one_piece), pieces),
              c.outcome);
    EXPECT_EQ(calls, c.calls);
    if (c.outcome == kit::LadderOutcome::accepted) {
      ASSERT_FALSE(pieces.empty());
      for (const BrepPtr& p : pieces) EXPECT_TRUE(p->IsSolid());
    } else {
      EXPECT_TRUE(pieces.empty());
    }
  }
}

}  // namespace
