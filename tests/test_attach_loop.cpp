// The attach loop with scripted turn steps: its outcomes, the turn limit,
// Escape between turns, progress, what stays alive, and moves committed
// inside a step.
#include <algorithm>
#include <memory>

#include "grip_fixtures.h"
#include "kit/grips/attach_loop.h"
#include "support.h"

namespace {

using gfx::ControlPoint;
using jtest::HostTest;

// Reports R from a list (the last entry repeats) and moves every worked
// grip up by `lift` times R.
class ScriptedStep : public kit::AttachTurnStep {
 public:
  std::vector<double> r;
  double lift = 1.0;
  std::vector<CRhinoObject*> worked;                 // per turn
  std::vector<std::weak_ptr<ON_Geometry>> built;     // geometry of every candidate worked on
  int most_alive = 0;                                // candidates alive at once, at most
  std::vector<std::string> history_at;               // the history when each turn began

  double Turn(kit::AttachTurn& turn) override {
    const int j = turn.Number();
    worked.push_back(turn.WorkedObject());
    history_at.push_back(RhinoApp().History());
    if (j >= 1) built.push_back(turn.WorkedObject()->m_geometry);
    int alive = 0;
    for (const auto& w : built) alive += w.expired() ? 0 : 1;
    most_alive = std::max(most_alive, alive);
    const double R = r[std::min<size_t>((size_t)j, r.size() - 1)];
    for (CRhinoGripObject* g : turn.Grips()) g->MoveGrip(ON_3dVector(0, 0, lift * R));
    return R;
  }
};

class AttachLoopTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gfx::AddSurface(Doc(), "P4", gfx::P4());
    ASSERT_EQ(Run({"PointsOn P4"}), 0) << Output();
  }

  // Runs the loop inside a command on grip (1, 2) of P4 (grips on). What
  // the owner's grips showed right after the loop is kept, before the
  // host's end-of-command tidying.
  kit::AttachOutcome RunLoop(kit::AttachTurnStep& step, kit::AttachLoopSettings settings,
                             std::vector<std::string> extra = {}, int escape_at_wait = 0,
                             const char* expected = "success") {
    kit::AttachOutcome out;
    jtest::TestCommand probe(L"AttachProbe", [&](const CRhinoCommandContext& c) {
      CRhinoObject* owner = Named("P4");
      ON_SimpleArray<CRhinoGripObject*> picked;
      picked.Append(gfx::GripAt(owner, 1, 2));
      if (escape_at_wait > 0) rhwin::QueueKeyAtWait(VK_ESCAPE, false, escape_at_wait);
      out = kit::AttachRevolutionLoop(*c.Document(), owner, picked, step, settings);
      owner_grip_z.clear();
      ON_SimpleArray<CRhinoGripObject*> grips;
      owner->GetGrips(grips);
      for (CRhinoGripObject* g : grips) owner_grip_z.push_back(g->Point().point.z);
      if (out.replacement) {
        replacement_grips_moved = out.replacement->m_grips && out.replacement->m_grips->GripsMoved();
      }
      return out.result;
    });
    std::vector<std::string> script = {std::string("AttachProbe => ") + expected};
    script.insert(script.end(), extra.begin(), extra.end());
    EXPECT_EQ(Run(script), 0) << Output();
    return out;
  }
  std::vector<double> owner_grip_z;
  bool replacement_grips_moved = false;
};

std::string Report(int j, const char* r) {
  return "Calculating..." + std::to_string(j) + " revolution.Current maximam deviation " + r +
         " Press Esc to cancel\n";
}

// The outcomes by the sequence of R: what is printed, which candidate
// replaces the owner (the one turn k worked on; -1: the owner stays) and
// where the moved control point ends.
TEST_F(AttachLoopTest, OutcomesFollowTheSequenceOfDeviations) {
  struct Case {
    std::vector<double> r;
    int reports;
    bool worse_message;
    kit::AttachEnd end;
    CRhinoCommand::result result;
    int replaced_by_turn;  // the worked object of that turn replaces the owner
    double z;              // of control point (1, 2) afterwards
  };
  const Case cases[] = {
      {{0.005}, 1, false, kit::AttachEnd::attached, CRhinoCommand::failure, -1, 0},
      {{0.01}, 1, false, kit::AttachEnd::attached, CRhinoCommand::failure, -1, 0},  // the threshold itself
      {{1, 0.001}, 2, false, kit::AttachEnd::converged, CRhinoCommand::success, 1, 1},
      {{1, 2}, 2, true, kit::AttachEnd::worse, CRhinoCommand::success, -1, 0},
      {{1, 0.5, 0.8}, 3, true, kit::AttachEnd::worse, CRhinoCommand::success, 1, 1},
      {{1, 0.5, 0.5, 0.001}, 4, false, kit::AttachEnd::converged, CRhinoCommand::success, 3, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.r));
    const CRhinoObject* before = Named("P4");
    const ON_UUID id = before->Id();
    const int undo_records = Doc().UndoRecordCount();
    Host().ClearOutput();
    ScriptedStep step;
    step.r = c.r;
    const kit::AttachOutcome out = RunLoop(step, kit::AttachLoopSettings::Surfaces(), {}, 0,
                                           c.result == CRhinoCommand::success ? "success" : "failure");
    EXPECT_EQ(out.turns, c.reports);
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(LastResult(), c.result);
    EXPECT_EQ(jtest::CountOf(Output(), "Calculating..."), c.reports);
    EXPECT_EQ(jtest::CountOf(Output(), "Last revolution was canceled.\n"), c.worse_message ? 1 : 0);
    CRhinoObject* now = Named("P4");
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->Id(), id);
    EXPECT_EQ(ControlPoint(now, 1, 2).z, c.z);
    EXPECT_EQ(ControlPoint(now, 2, 1).z, 0.0);  // not worked
    if (c.replaced_by_turn < 0) {
      EXPECT_EQ(now, before);
      EXPECT_EQ(out.replacement, nullptr);
      // The grips the first turn moved are back where they were.
      ASSERT_EQ(owner_grip_z.size(), 16u);
      for (double z : owner_grip_z) EXPECT_EQ(z, 0.0);
    } else {
      EXPECT_EQ(now, step.worked[(size_t)c.replaced_by_turn]);
      EXPECT_EQ(out.replacement, now);
      EXPECT_TRUE(now->GripsOn());
      EXPECT_FALSE(replacement_grips_moved);  // on its control points
      EXPECT_EQ(Doc().UndoRecordCount(), undo_records + 1);
      // One undo brings the surface back.
      ASSERT_EQ(Run({"Undo"}), 0) << Output();
      EXPECT_EQ(ControlPoint(Named("P4"), 1, 2).z, 0.0);
    }
  }
}

TEST_F(AttachLoopTest, TheTurnLimitKeepsTheLastMeasuredCandidateAndNoMoreThanTwoLive) {
  ScriptedStep step;
  step.r = {0.5};
  step.lift = 0;  // reports 0.5 and moves nothing: R never changes
  const kit::AttachOutcome out = RunLoop(step, kit::AttachLoopSettings::Surfaces());
  EXPECT_EQ(out.end, kit::AttachEnd::limit);
  EXPECT_EQ(out.result, CRhinoCommand::success);
  EXPECT_EQ(out.turns, 100);
  for (int j = 0; j < 100; j++) EXPECT_NE(Output().find(Report(j, "0.500000")), std::string::npos) << j;
  EXPECT_EQ(Output().find(Report(100, "0.500000")), std::string::npos);
  EXPECT_NE(Output().find(Report(99, "0.500000") + "Stopped after 100 turns.\n"), std::string::npos) << Output();
  // Turn 99 measured the candidate of turn 98, which now stands in the owner's place.
  ASSERT_EQ(step.worked.size(), 100u);
  EXPECT_EQ(Named("P4"), step.worked[99]);
  EXPECT_EQ(step.most_alive, 2);
  // Only the candidate in the document is left.
  int alive = 0;
  for (const auto& w : step.built) alive += w.expired() ? 0 : 1;
  EXPECT_EQ(alive, 1);
}

TEST_F(AttachLoopTest, EscapeBeforeATurnDropsTheUnmeasuredCandidate) {
  struct Case {
    int poll;  // the poll that sees Escape
    int reports;
    int replaced_by_turn;
    double z;
  };
  // Escape before turn 0, 1 and 3 of a run whose R keeps falling.
  const Case cases[] = {{1, 0, -1, 0}, {2, 1, -1, 0}, {4, 3, 2, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.poll);
    const CRhinoObject* before = Named("P4");
    Host().ClearOutput();
    ScriptedStep step;
    step.r = {1, 0.5, 0.25, 0.125};
    const kit::AttachOutcome out = RunLoop(step, kit::AttachLoopSettings::Surfaces(), {}, c.poll);
    EXPECT_EQ(out.end, kit::AttachEnd::escape);
    EXPECT_EQ(out.result, CRhinoCommand::success);
    EXPECT_EQ(out.turns, c.reports);
    EXPECT_EQ(jtest::CountOf(Output(), "Command was canceled. \n"), 1) << Output();
    EXPECT_EQ(ControlPoint(Named("P4"), 1, 2).z, c.z);
    if (c.replaced_by_turn < 0) {
      EXPECT_EQ(Named("P4"), before);
      for (double z : owner_grip_z) EXPECT_EQ(z, 0.0);
    } else {
      EXPECT_EQ(Named("P4"), step.worked[(size_t)c.replaced_by_turn]);
    }
  }
  // A key line after the command's last answer reaches the first poll.
  Host().ClearOutput();
  ScriptedStep step;
  step.r = {1};
  const kit::AttachOutcome out = RunLoop(step, kit::AttachLoopSettings::Surfaces(), {"key Esc"});
  EXPECT_EQ(out.end, kit::AttachEnd::escape);
  EXPECT_EQ(out.turns, 0);
  EXPECT_EQ(rhwin::HookCount(), 0);  // the watcher is gone
}

TEST_F(AttachLoopTest, EachReportIsOutBeforeTheNextTurnAndTextsFollowTheLanguage) {
  ScriptedStep step;
  step.r = {1, 0.5, 0.001};
  RunLoop(step, kit::AttachLoopSettings::Surfaces());
  ASSERT_EQ(step.history_at.size(), 3u);
  for (int j = 1; j < 3; j++) {
    const std::string& h = step.history_at[(size_t)j];
    EXPECT_NE(h.find(Report(j - 1, j == 1 ? "1.000000" : "0.500000")), std::string::npos) << h;
  }

  // Japanese texts; the curve members' report has no Escape hint.
  ASSERT_EQ(Run({"Language 1041"}), 0);
  Host().ClearOutput();
  ScriptedStep worse;
  worse.r = {1, 2};
  RunLoop(worse, kit::AttachLoopSettings::Surfaces());
  EXPECT_NE(Output().find("計算しています。0ターン。現在の最大誤差1.000000 途中キャンセルは、Escape Key\n"
                          "計算しています。1ターン。現在の最大誤差2.000000 途中キャンセルは、Escape Key\n"
                          "最終のターンは、キャンセルされました。\n"),
            std::string::npos)
      << Output();
  Host().ClearOutput();
  ScriptedStep limited;
  limited.r = {0.5};
  limited.lift = 0;
  kit::AttachLoopSettings s = kit::AttachLoopSettings::Surfaces();
  s.texts.report = kit::kAttachReport;
  RunLoop(limited, s);
  EXPECT_NE(Output().find("計算しています。99ターン。現在の最大誤差0.500000\n100ターンで計算を打ち切りました。\n"),
            std::string::npos)
      << Output();
}

// A step that commits its first moves before making more, from turn 1 on.
class CommittingStep : public kit::AttachTurnStep {
 public:
  bool committed_in_turn_0 = true;
  bool new_object = false, new_grips = false;
  double Turn(kit::AttachTurn& turn) override {
    auto lift = [&]() {
      for (CRhinoGripObject* g : turn.Grips()) g->MoveGrip(ON_3dVector(0, 0, 1));
    };
    switch (turn.Number()) {
      case 0:
        lift();
        committed_in_turn_0 = turn.CommitMoves();
        return 1;
      case 1: {
        const CRhinoObject* before = turn.WorkedObject();
        lift();
        const bool ok = turn.CommitMoves();
        new_object = ok && turn.WorkedObject() != before;
        new_grips = turn.Grips().Count() == 1 && turn.Grips()[0]->Owner() == turn.WorkedObject() &&
                    turn.AllGrips().Count() == 16 && turn.WorkBrep() && turn.WorkSurface();
        lift();
        return 0.5;
      }
      default:
        return 0.001;
    }
  }
};

TEST_F(AttachLoopTest, MovesCommittedInsideAStepCarryOn) {
  CommittingStep step;
  const kit::AttachOutcome out = RunLoop(step, kit::AttachLoopSettings::Surfaces());
  EXPECT_FALSE(step.committed_in_turn_0);
  EXPECT_TRUE(step.new_object);
  EXPECT_TRUE(step.new_grips);
  EXPECT_EQ(out.end, kit::AttachEnd::converged);
  // Turn 0 lifted by 1; turn 1 by 1, committed, and by 1 more: the candidate
  // measured in turn 2 carries all three.
  EXPECT_EQ(ControlPoint(Named("P4"), 1, 2).z, 3.0);
}

// Seen: grips whose line met nothing were left out of the turn's figure, so
// a turn reported a small deviation and ended with success while they stayed
// off. Each such grip is now told to the loop, and the end says how many of
// the kept shape's grips stayed.
class StayingStep : public kit::AttachTurnStep {
 public:
  std::vector<double> r;
  int stay_until = 0;  // grips stay in turns before this one
  double Turn(kit::AttachTurn& turn) override {
    const int j = turn.Number();
    const double R = r[std::min<size_t>((size_t)j, r.size() - 1)];
    for (CRhinoGripObject* g : turn.Grips()) {
      if (j < stay_until)
        turn.Stayed();
      else
        g->MoveGrip(ON_3dVector(0, 0, R));
    }
    return R;
  }
};

TEST_F(AttachLoopTest, GripsThatFindNoTargetAreCountedAndTold) {
  struct Case {
    std::vector<double> r;
    int stay_until;
    kit::AttachEnd end;
    CRhinoCommand::result result;
    bool told;
  };
  const Case cases[] = {
      // Nothing reached in turn 0: the owner stays, failure, one line.
      {{5}, 1, kit::AttachEnd::unreached, CRhinoCommand::failure, true},
      // Reached from turn 0 on: no line.
      {{1, 0.001}, 0, kit::AttachEnd::converged, CRhinoCommand::success, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stay_until);
    Host().ClearOutput();
    StayingStep step;
    step.r = c.r;
    step.stay_until = c.stay_until;
    const CRhinoObject* before = Named("P4");
    const kit::AttachOutcome out = RunLoop(step, kit::AttachLoopSettings::Surfaces(), {}, 0,
                                           c.result == CRhinoCommand::success ? "success" : "failure");
    EXPECT_EQ(out.end, c.end);
    EXPECT_EQ(out.result, c.result);
    EXPECT_EQ(out.stayed, c.told ? 1 : 0);
    EXPECT_EQ(jtest::CountOf(Output(), "stayed where they were: 1\n"), c.told ? 1 : 0) << Output();
    if (c.told) {
      EXPECT_EQ(Named("P4"), before);
      EXPECT_EQ(ControlPoint(Named("P4"), 1, 2).z, 0.0);
    }
  }
}

TEST_F(AttachLoopTest, WorkingCopiesLeaveTheOwnersGripsAlone) {
  // Every grip of a copy of the surface; the owner's grips stay as they were.
  ScriptedStep step;
  step.r = {1, 0.001};
  kit::AttachLoopSettings s = kit::AttachLoopSettings::Surfaces();
  s.start = kit::AttachStart::WorkingCopy;
  s.all_grips = true;
  const kit::AttachOutcome out = RunLoop(step, s);
  EXPECT_EQ(out.end, kit::AttachEnd::converged);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(ControlPoint(Named("P4"), i, j).z, 1.0);
  EXPECT_NE(step.worked[0], step.worked[1]);
  EXPECT_TRUE(Named("P4")->GripsOn());  // as the owner's were
}

}  // namespace
