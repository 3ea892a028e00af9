// The grip edit frame: the pick variants' results and messages, the
// several-owner pick, rows, saved positions and the write-back.
#include <functional>
#include <memory>

#include "grip_fixtures.h"
#include "kit/grips/grip_frame.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using gfx::GripAt;
using jtest::HostTest;
using jtest::TestCommand;
using kit::GripVariant;

// The three error texts the pick variants print; each scenario row names at most one of them, and
// the check inside the loop also requires the other two to be absent from the output.
const char* kPlural = "Error!!! Control points of plural object were selected.!!!";
const char* kNonSurface = "Error!!! Non-surface control points were selected.\n";
const char* kNeitherA = "Error!!! Neither surface control nor morph control points were selected.\n";

// Builds a document with two surfaces, a curve, M2 and a box polysurface, and shows the control
// points of all five so scripts can pick grips by owner name and index.
class GripFrameTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    gfx::AddSurface(Doc(), "P5", gfx::P5());
    gfx::AddNamed(Doc(), "C6", gfx::C6());
    gfx::AddNamed(Doc(), "M2", gfx::M2());
    std::unique_ptr<ON_Brep> box(gfx::Box());
    gfx::AddNamed(Doc(), "BOX", *box);
    // Grips must be on before any "name/cv:i,j" or "name/grip:k" pick in the tests can resolve.
    ASSERT_EQ(Run({"PointsOn P4 P5 C6 M2 BOX"}), 0);
  }
  // Searches everything the host printed since the last ClearOutput, so tests clear it before a
  // run whose messages they check.
  bool Contains(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

TEST_F(GripFrameTest, VariantsEndTheirPicksWithTheirOwnResultsAndMessages) {
  GripVariant variant = GripVariant::A;
  kit::GripSelection sel;
  // Captures variant by reference, so this one registered command runs whichever variant the loop
  // has set before each Run.
  TestCommand pick(L"FramePick", [&](const CRhinoCommandContext&) {
    kit::GripPickRequest req = kit::GripPickRequest::Of(variant);
    req.prompt = {L"Select control points", L"コントロールポイントを選択"};
    const kit::GripPickOutcome out = kit::SingleSurfaceGripPick(req, sel);
    // A pick that proceeds maps to success; otherwise the command returns the outcome's own
    // result, which is what each row's result column checks.
    return out.proceed ? CRhinoCommand::success : out.result;
  });
  using R = CRhinoCommand::result;
  const R S = CRhinoCommand::success, F = CRhinoCommand::failure, C = CRhinoCommand::cancel,
          N = CRhinoCommand::nothing;
  // One variant's expected result for every scenario, plus the message it must print; poly_msg
  // defaults to null and only G's row sets it.
  struct Row {
    GripVariant v;
    R esc, two_surfaces, curve_then_surface, curve, polysurface, surface;
    const char *two_msg, *curve_then_msg, *curve_msg, *poly_msg = nullptr;
  };
  const Row rows[] = {
      {GripVariant::A, F, F, F, F, N, S, kPlural, kNeitherA, kNeitherA},
      {GripVariant::B, C, F, F, F, N, S, kPlural, kNeitherA, kNeitherA},
      // Exactly one grip: the second of a pick line is not taken.
      {GripVariant::C, C, S, F, F, N, S, nullptr, kNeitherA, kNeitherA},
      {GripVariant::D, F, F, F, F, S, S, kPlural, kNonSurface, kNonSurface},
      // No kind check; no work surface ends before the owner count.
      {GripVariant::E, F, F, N, N, N, S, kPlural, nullptr, nullptr},
      // The owner count comes before the kind.
      {GripVariant::F, C, F, F, F, S, S, kPlural, kPlural, kNonSurface},
      // A polysurface's control points have no surface to attach.
      {GripVariant::G, F, F, F, F, F, S, kPlural, kPlural, kNonSurface, kNonSurface},
  };
  // Each scenario pairs a pick script with member pointers into Row, so one table drives every
  // variant; a null message pointer means no error text may appear.
  const struct {
    const char* pick;
    R Row::*expect;
    const char* Row::*message;
  } scenarios[] = {
      {"Esc", &Row::esc, nullptr},
      {"pick P4/cv:0,0 P5/cv:0,0", &Row::two_surfaces, &Row::two_msg},
      {"pick C6/cv:0 P4/cv:0,0", &Row::curve_then_surface, &Row::curve_then_msg},
      {"pick C6/cv:0", &Row::curve, &Row::curve_msg},
      {"pick BOX/grip:0", &Row::polysurface, &Row::poly_msg},
      {"pick P4/cv:1,1", &Row::surface, nullptr},
  };
  for (const Row& row : rows) {
    variant = row.v;
    for (const auto& sc : scenarios) {
      // Labels failures with a letter counted from A by the enum's integer value, plus the pick
      // script.
      SCOPED_TRACE(std::string("variant ") + (char)('A' + (int)row.v) + ": " + sc.pick);
      Host().ClearOutput();
      // SelNone clears grips left selected by the previous scenario, and "=> any" lets the result
      // be checked against the row.
      ASSERT_EQ(Run({"SelNone", "FramePick => any", sc.pick, "Enter"}), 0) << Output();
      EXPECT_EQ(LastResult(), row.*(sc.expect)) << Output();
      // For example, variant C's two-surface pick reads two_msg, which is null, so none of the
      // three texts may appear.
      const char* message = sc.message ? row.*(sc.message) : nullptr;
      for (const char* m : {kPlural, kNonSurface, kNeitherA})
        EXPECT_EQ(Contains(m), message != nullptr && std::string(message) == m) << m << "\n" << Output();
    }
  }
  // The Japanese texts of A and B differ in the control's name.
  Host().ClearOutput();
  // Language 1041 switches the prompts to Japanese, where A's and B's curve-pick errors differ.
  variant = GripVariant::A;
  ASSERT_EQ(Run({"Language 1041", "SelNone", "FramePick => failure", "pick C6/cv:0", "Enter"}), 0);
  EXPECT_TRUE(Contains("Error!!! サーフェスでもケージコントロールでもないコントロールポイントが選ばれています。\n"));
  variant = GripVariant::B;
  ASSERT_EQ(Run({"SelNone", "FramePick => failure", "pick C6/cv:0", "Enter"}), 0);
  EXPECT_TRUE(Contains("Error!!! サーフェスでもモーフコントロールでもないコントロールポイントが選ばれています。\n"));
}

TEST_F(GripFrameTest, SelectionCarriesWorkSurfaceSavedPositionsAndRepeatPasses) {
  kit::GripSelection sel;
  kit::GripPickRequest req = kit::GripPickRequest::Of(GripVariant::D);
  // With save_positions set, each proceeding pass stores all 16 of P4's control point positions in
  // sel.saved.
  req.save_positions = true;
  const ON_Surface* expect_surface = CRhinoObjRef(Named("P4")).Surface();
  int passes = 0;
  TestCommand pick(L"FrameRepeat", [&](const CRhinoCommandContext&) {
    CRhinoGetObject go;
    // passes counts the passes that proceeded; every pass after the first is marked as a repeat.
    for (;; passes++) {
      req.repeat_pass = passes > 0;
      const kit::GripPickOutcome out = kit::SingleSurfaceGripPick(req, sel, &go);
      // Returns the first result that stops the pick, so passes ends up as the number of passes
      // that proceeded.
      if (!out.proceed) return out.result;
      EXPECT_EQ(sel.owner, Named("P4"));
      EXPECT_EQ(sel.work_surface, expect_surface);
      EXPECT_EQ(sel.saved.Count(), 16);
    }
  });
  // The first pass takes the selected grip at once; the second asks.
  ASSERT_EQ(Run({"Select P4/cv:2,2", "FrameRepeat => failure", "pick P4/cv:1,1", "Enter", "Esc"}), 0) << Output();
  // Pass 0 takes the preselected cv:2,2, pass 1 takes the picked cv:1,1, and the Esc on pass 2
  // ends the command.
  EXPECT_EQ(passes, 2);
  EXPECT_EQ(sel.GripCount(), 0);  // the ended pick leaves nothing
  // A reference surface becomes the work surface.
  expect_surface = req.reference_surface = CRhinoObjRef(Named("P5")).Surface();
  passes = 0;
  // With nothing preselected, pass 0 asks and takes cv:1,1, then Esc ends pass 1, giving one pass.
  ASSERT_EQ(Run({"SelNone", "FrameRepeat => failure", "pick P4/cv:1,1", "Enter", "Esc"}), 0);
  EXPECT_EQ(passes, 1);
}

TEST_F(GripFrameTest, SeveralOwnerPickGroupsAcceptedKindsAndLimitsTheirCount) {
  kit::GripGroups groups;
  int limit = 0;
  TestCommand pick(L"FrameMulti", [&](const CRhinoCommandContext&) {
    const kit::GripPickOutcome out = kit::MultiOwnerGripPick({L"Select control points", L""}, nullptr, limit, groups);
    return out.proceed ? CRhinoCommand::success : out.result;
  });
  // Picks two P4 grips, one each on C6, M2 and BOX; owners keep first-seen order.
  ASSERT_EQ(Run({"FrameMulti", "pick P4/cv:0,0 C6/cv:1 M2/cv:0 P4/cv:1,1 BOX/grip:2", "Enter"}), 0) << Output();
  ASSERT_EQ(groups.owners.size(), 3u);  // the mesh is not an accepted owner
  EXPECT_EQ(groups.owners[0], Named("P4"));
  EXPECT_EQ(groups.owners[1], Named("C6"));
  EXPECT_EQ(groups.owners[2], Named("BOX"));
  EXPECT_EQ(groups.grips[0].size(), 2u);
  EXPECT_EQ(groups.grips[0][1], GripAt(Named("P4"), 1, 1));
  // The list holds all five picked grips, the mesh's included, although only three owners were
  // grouped.
  EXPECT_EQ(groups.list.GripCount(), 5);

  // A pick holding only the mesh's grip leaves no accepted owner and fails with an error.
  ASSERT_EQ(Run({"SelNone", "FrameMulti => failure", "pick M2/cv:1", "Enter"}), 0);
  EXPECT_TRUE(Contains("Error!!!"));

  // 99 owners pass a limit of 100; 100 do not.
  std::string line = "pick";
  // Adds 100 lines but picks only the first 99, so appending L99 later makes exactly 100 owners.
  for (int k = 0; k < 100; k++) {
    const std::string name = "L" + std::to_string(k);
    AddLine(name.c_str(), ON_3dPoint(k, 0, 0), ON_3dPoint(k, 1, 0));
    if (k < 99) line += " " + name + "/cv:0";
  }
  std::string names = "PointsOn";
  for (int k = 0; k < 100; k++) names += " L" + std::to_string(k);
  // With limit 100, 99 owners pass and the 100th makes the pick fail.
  limit = 100;
  ASSERT_EQ(Run({names.c_str(), "SelNone", "FrameMulti", line.c_str(), "Enter"}), 0) << Output();
  EXPECT_EQ(groups.owners.size(), 99u);
  Host().ClearOutput();
  line += " L99/cv:0";
  ASSERT_EQ(Run({"SelNone", "FrameMulti => failure", line.c_str(), "Enter"}), 0);
  EXPECT_TRUE(Contains("Error!!! Owner count of grips must be under 100."));
}

TEST_F(GripFrameTest, RowsAndSavedPositions) {
  CRhinoObject* p4 = Named("P4");
  CRhinoGripObject* g = GripAt(p4, 1, 2);
  // Direction 0 varies the first index and direction 1 the second, so from (1, 2) the rows are (k,
  // 2) and (1, k).
  std::vector<CRhinoGripObject*> along_u = kit::GripRow(g, 0), along_v = kit::GripRow(g, 1);
  ASSERT_EQ(along_u.size(), 4u);
  ASSERT_EQ(along_v.size(), 4u);
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(along_u[k], GripAt(p4, k, 2));
    EXPECT_EQ(along_v[k], GripAt(p4, 1, k));
  }
  const ON_3dPointArray saved = kit::SaveGripPositions(p4);
  ASSERT_EQ(saved.Count(), 16);
  g->MoveGrip(ON_3dPoint(9, 9, 9));
  kit::RestoreGripPositions(p4, saved);
  // Restoring puts the grip back at its saved position (1, 2, 0), undoing the move to (9, 9, 9).
  EXPECT_EQ(g->Point().point, ON_3dPoint(1, 2, 0));
}

TEST_F(GripFrameTest, CommitRebuildsFallsBackOrSkips) {
  kit::CommitFlags flags = kit::CommitFlagsOf(GripVariant::D);
  std::function<void()> move;
  const char* owner_name = "P4";
  bool replaced = false;
  TestCommand commit(L"FrameCommit", [&](const CRhinoCommandContext& ctx) {
    if (move) move();
    // The result is true only when the owner was rebuilt in place; the box case returns false
    // after replacing the object.
    replaced = kit::GripOwnerCommit(*ctx.Document(), Named(owner_name), flags);
    return CRhinoCommand::success;
  });
  // A surface: rebuilt in place, two redraws.
  move = [&] { GripAt(Named("P4"), 1, 1)->MoveGrip(ON_3dVector(0, 0, 1)); };
  // Redraws are counted from here, so the expectation below measures only the commit.
  int redraws = Doc().RedrawCount();
  ASSERT_EQ(Run({"FrameCommit"}), 0) << Output();
  EXPECT_TRUE(replaced);
  EXPECT_EQ(ControlPoint(Named("P4"), 1, 1), ON_3dPoint(1, 1, 1));
  EXPECT_EQ(Doc().RedrawCount() - redraws, 2);

  // A polysurface with a moved vertex: its duplicate in its place, the message.
  owner_name = "BOX";
  // Moving a box vertex cannot rebuild a surface, so the fallback puts a duplicate in its place
  // and prints the message.
  move = [&] { Named("BOX")->m_grips->Grip(0)->MoveGrip(ON_3dVector(0, 0, 1)); };
  const CRhinoObject* box = Named("BOX");
  ASSERT_EQ(Run({"FrameCommit"}), 0) << Output();
  EXPECT_FALSE(replaced);
  EXPECT_NE(Named("BOX"), box);
  EXPECT_EQ(Named("BOX")->BoundingBox().m_max.z, 6.0);
  EXPECT_TRUE(Contains("Failed to make surface.\n"));

  // Without the fallback the owner is skipped, silently, without a redraw.
  flags.duplicate_fallback = false;
  owner_name = "M2";
  Named("M2")->EnableGrips(false);
  const CRhinoObject* m2 = Named("M2");
  move = nullptr;
  redraws = Doc().RedrawCount();
  ASSERT_EQ(Run({"FrameCommit"}), 0);
  EXPECT_EQ(Named("M2"), m2);
  EXPECT_EQ(Doc().RedrawCount(), redraws);
  // With it, an owner without grips gets one redraw.
  flags = kit::CommitFlagsOf(GripVariant::C);
  ASSERT_EQ(Run({"FrameCommit"}), 0);
  EXPECT_EQ(Doc().RedrawCount(), redraws + 1);
  // C unselects everything after writing.
  owner_name = "P5";
  // C6 and a P5 grip are selected before the commit, so the checks show that C clears both object
  // and grip selection.
  ASSERT_EQ(Run({"Select P5/cv:0,0 C6", "FrameCommit"}), 0);
  EXPECT_TRUE(Doc().SelectedObjects().empty());
  EXPECT_TRUE(RhinoSelectedGrips(Doc()).empty());
}

}  // namespace
