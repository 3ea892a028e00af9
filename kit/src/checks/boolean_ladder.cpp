// The retry ladder of one boolean step, its random nudges, and the runs of
// steps of the multi-cutter difference and the ordered union.
#include "kit/checks/boolean_ladder.h"

#include <cmath>
#include <utility>

namespace kit {

namespace {

// Frees what a rejected attempt returned.
void FreeAll(ON_SimpleArray<ON_Brep*>& pieces) {
  for (int i = 0; i < pieces.Count(); i++) delete pieces[i];
  // The count is reset after deleting, so the array no longer lists the freed pieces.
  pieces.SetCount(0);
}

// Hands ownership of every piece, in order, to the returned vector and empties the array, so a
// later FreeAll on the same array deletes nothing twice.
std::vector<std::unique_ptr<ON_Brep>> TakeAll(ON_SimpleArray<ON_Brep*>& pieces) {
  std::vector<std::unique_ptr<ON_Brep>> out;
  for (int i = 0; i < pieces.Count(); i++) out.emplace_back(pieces[i]);
  pieces.SetCount(0);
  return out;
}

// Copies the pointers into the array form the SDK boolean calls take; nothing is owned or
// duplicated.
ON_SimpleArray<const ON_Brep*> ListOf(const std::vector<const ON_Brep*>& breps) {
  ON_SimpleArray<const ON_Brep*> list;
  for (const ON_Brep* b : breps) list.Append(b);
  return list;
}

// Draws the three numbers of a nudge (printing them) and returns the
// translation of length `distance`; prints nothing more.
ON_3dVector DrawTranslation(int type, double distance) {
  // The generator is reseeded from the clock on every nudge, and all three draws are printed
  // before they are turned into a direction.
  rhcrt::srand((unsigned int)rhcrt::time64());
  ON_3dVector v(0, 0, 0);
  do {
    const int a = rhcrt::rand();
    RhinoApp().Print(L"rand[%d]=%d,", 1, a);
    const int b = rhcrt::rand();
    RhinoApp().Print(L"rand[%d]=%d,", 2, b);
    const int c = rhcrt::rand();
    RhinoApp().Print(L"rand[%d]=%d,", 3, c);
    v = NudgeDirection(type, a, b, c);
  } while (v.IsZero());  // three zero draws give no direction: draw again
  // The loop guarantees v is not zero, so the division is defined; e.g. v = (3, 4, 0) and distance
  // 2 give (1.2, 1.6, 0).
  return v * (distance / v.Length());
}

}  // namespace

// Adds two number options bound to settings.moving and settings.scale, each kept between
// kNudgeLowest and kNudgeHighest.
void AddNudgeOptions(CRhinoGet& get, NudgeSettings& settings, const wchar_t* scale_prompt_english,
                     const wchar_t* scale_prompt_japanese) {
  get.AddCommandOptionNumber(CRhinoCommandOptionName(L"MovingFactor", Text(L"MovingFactor", L"ずらす距離")),
                             &settings.moving, Text(L"Moving distance", L"ずらす距離を入力"), false, kNudgeLowest,
                             kNudgeHighest);
  // The caller's prompt pair replaces the default scale prompt only when its English text is
  // given.
  const wchar_t* scale_prompt = scale_prompt_english ? Text(scale_prompt_english, scale_prompt_japanese)
                                                     : Text(L"Scale factor", L"スケール誤差を入力");
  get.AddCommandOptionNumber(CRhinoCommandOptionName(L"ScaleFactor", Text(L"ScaleFactor", L"スケール誤差")),
                             &settings.scale, scale_prompt, false, kNudgeLowest, kNudgeHighest);
}

// The type rotates which draw feeds which axis, and the parity of the draw that lands on z sets
// one sign for all three components. Type 1: (b, c, a), sign from a; type 2: (c, a, b), sign from
// b; any other type: (a, b, c), sign from c. E.g. type 1, a = 4, b = 7, c = 9 gives +(7, 9, 4).
ON_3dVector NudgeDirection(int type, int a, int b, int c) {
  int x = a, y = b, z = c, sign_draw = c;
  if (type == 1) x = b, y = c, z = a, sign_draw = a;
  else if (type == 2) x = c, y = a, z = b, sign_draw = b;
  const double sign = sign_draw % 2 == 0 ? 1.0 : -1.0;
  return ON_3dVector(sign * x, sign * y, sign * z);
}

void RandomNudge(ON_Geometry& geometry, int type, double distance) {
  const ON_3dVector t = DrawTranslation(type, distance);
  // The printed vectorlength is the requested distance, not a measured one.
  RhinoApp().Print(L"Movefactor x=%g,y=%g,z=%g,vectorlength=%g", t.x, t.y, t.z, distance);
  geometry.Translate(t);
}

// The scale is taken about the centre of the already moved box, so it resizes in place without
// adding to the shift; a factor below 1 shrinks, above 1 grows.
void RandomNudgeScale(ON_Geometry& geometry, int type, double distance, double factor) {
  const ON_3dVector t = DrawTranslation(type, distance);
  RhinoApp().Print(L"Movefactor x=%g,y=%g,z=%g,vectorlength=%g,scalefactor=%g", t.x, t.y, t.z, distance, factor);
  geometry.Translate(t);
  const ON_BoundingBox box = geometry.BoundingBox();
  geometry.Transform(ON_Xform::ScaleTransformation(box.Center(), factor));
}

LadderCall DifferenceCall(const std::vector<const ON_Brep*>& first) {
  // The lambda holds its own copy of the pointer list, so the breps it points to must outlive
  // every call; the moving brep is subtracted from the whole first list in one call.
  return [first](const ON_Brep& moving, double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& pieces) {
    ON_SimpleArray<const ON_Brep*> second;
    second.Append(&moving);
    ON_SimpleArray<int> index;
    return RhinoBooleanDifference(ListOf(first), second, tolerance, performed, pieces, index, true);
  };
}

LadderCall UnionCall(const std::vector<const ON_Brep*>& first) {
  // All first operands and the moving brep go into a single union call.
  return [first](const ON_Brep& moving, double tolerance, bool* performed, ON_SimpleArray<ON_Brep*>& pieces) {
    ON_SimpleArray<const ON_Brep*> all = ListOf(first);
    all.Append(&moving);
    return RhinoBooleanUnion(all, tolerance, performed, pieces, true);
  };
}

// Only the first piece is tested here; solidity of the rest is left to StepOperands::Kept.
bool FirstPieceSound(const ON_SimpleArray<ON_Brep*>& pieces) {
  return pieces.Count() > 0 && pieces[0] && pieces[0]->IsValid() && pieces[0]->IsManifold();
}

StepOperands::StepOperands(std::vector<const ON_Brep*> breps, bool one_piece)
    : m_breps(std::move(breps)), m_one_piece(one_piece) {
  // An empty list counts as not closed, so Kept then accepts any result that passes the
  // piece-count rule.
  m_closed = !m_breps.empty();
  for (const ON_Brep* b : m_breps) m_closed = m_closed && b && b->IsSolid();
}

// Checks run in order: piece count when one piece is required, then nothing more for open
// operands, then every piece solid. Only nudged results must also keep at least kLeastKept of the
// operands' total absolute volume. A negative m_volume marks that total as not yet summed; it is
// summed once and reused. E.g. operands of volume 10 and 5 need pieces summing to at least
// kLeastKept × 15.
bool StepOperands::Kept(const std::vector<const ON_Brep*>& pieces, bool nudged) const {
  if (m_one_piece && pieces.size() != 1) return false;
  if (!m_closed) return true;
  for (const ON_Brep* p : pieces)
    if (!p || !p->IsSolid()) return false;
  if (!nudged) return true;
  if (m_volume < 0) {
    m_volume = 0;
    for (const ON_Brep* b : m_breps) m_volume += std::fabs(b->Volume());
  }
  double kept = 0;
  for (const ON_Brep* p : pieces) kept += std::fabs(p->Volume());
  return kept >= kLeastKept * m_volume;
}

namespace {

std::vector<const ON_Brep*> Views(const ON_SimpleArray<ON_Brep*>& pieces) {
  std::vector<const ON_Brep*> out;
  for (int i = 0; i < pieces.Count(); i++) out.push_back(pieces[i]);
  return out;
}

}  // namespace

LadderOutcome BooleanRetryLadder(int step, const ON_Brep& moving, const NudgeSettings& settings, double tolerance,
                                 const LadderCall& call, const StepOperands& operands,
                                 std::vector<std::unique_ptr<ON_Brep>>& pieces) {
  // Cleared first, so a stopped or rejected ladder leaves no pieces.
  pieces.clear();
  for (int attempt = 1; attempt <= kLadderAttempts; attempt++) {
    std::unique_ptr<ON_Brep> copy;
    // Attempt 1 uses the moving brep as given. Later attempts work on a fresh duplicate: attempt 2
    // is a plain nudge (type 1), attempt 3 a nudge and shrink by 1 − scale (type 2), and the rest
    // a nudge and growth by 1 + scale (type 3). An attempt whose duplicate fails is skipped.
    if (attempt > 1) {
      copy.reset(moving.Duplicate());
      if (!copy) continue;
      if (attempt == 2) RandomNudge(*copy, 1, settings.moving);
      else if (attempt == 3) RandomNudgeScale(*copy, 2, settings.moving, 1.0 - settings.scale);
      else RandomNudgeScale(*copy, 3, settings.moving, 1.0 + settings.scale);
    }
    bool performed = false;
    ON_SimpleArray<ON_Brep*> out;
    // The step and attempt are set only for the duration of the call and reset to zero afterwards.
    rhsdk::SetBooleanAttempt(step, attempt);
    const bool ok = call(copy ? *copy : moving, tolerance, &performed, out);
    rhsdk::SetBooleanAttempt(0, 0);
    // A stop only counts when the call also failed; it ends the whole ladder at once.
    if (!ok && rhsdk::BooleanStopped()) {
      FreeAll(out);
      return LadderOutcome::stopped;
    }
    // Passing attempt > 1 as nudged makes Kept apply the volume test to every nudged result.
    if (ok && performed && FirstPieceSound(out) && operands.Kept(Views(out), attempt > 1)) {
      pieces = TakeAll(out);
      return LadderOutcome::accepted;
    }
    FreeAll(out);
  }
  return LadderOutcome::rejected;
}

namespace {

bool AllSound(const std::vector<std::unique_ptr<ON_Brep>>& pieces) {
  // An empty result is not sound.
  if (pieces.empty()) return false;
  for (const auto& p : pieces)
    if (!p->IsValid() || !p->IsManifold()) return false;
  return true;
}

std::vector<const ON_Brep*> Views(const std::vector<std::unique_ptr<ON_Brep>>& pieces) {
  std::vector<const ON_Brep*> out;
  for (const auto& p : pieces) out.push_back(p.get());
  return out;
}

// One cut by every cutter at once, taken when each cutter changed the base
// and every piece is sound; empty otherwise.
std::vector<std::unique_ptr<ON_Brep>> CutByAll(const ON_Brep& base, const std::vector<const ON_Brep*>& cutters,
                                               double tolerance) {
  ON_SimpleArray<const ON_Brep*> first;
  first.Append(&base);
  ON_SimpleArray<ON_Brep*> out;
  ON_SimpleArray<int> index;
  ON_SimpleArray<int> changed;
  bool performed = false;
  const bool ok =
      RhinoBooleanDifferenceByCutter(first, ListOf(cutters), tolerance, &performed, out, index, changed, true);
  std::vector<std::unique_ptr<ON_Brep>> pieces = TakeAll(out);
  // Every cutter must be reported as having changed the base: one flag per cutter, all true.
  bool every = ok && performed && changed.Count() == (int)cutters.size();
  for (int k = 0; every && k < changed.Count(); k++) every = changed[k];
  // The base alone is the operand of the keep test, un-nudged, so a solid base only needs solid
  // pieces.
  if (!every || !AllSound(pieces) || !StepOperands({&base}).Kept(Views(pieces), false)) pieces.clear();
  return pieces;
}

}  // namespace

StepsRun SubtractCutters(const ON_Brep& base, const std::vector<const ON_Brep*>& cutters,
                         const NudgeSettings& settings, double tolerance) {
  const rhsdk::WeighedDifferences weighed;  // a cut short of what its cutters hold is a failed one
  StepsRun run;
  // The one-shot cut is tried only with two or more cutters and no active boolean faults;
  // otherwise the run goes straight to the per-cutter steps.
  if (cutters.size() >= 2 && !rhsdk::BooleanFaultsActive()) {
    run.pieces = CutByAll(base, cutters, tolerance);
    if (run.pieces.empty() && rhsdk::BooleanStopped()) {
      run.outcome = StepsOutcome::cancelled;
      return run;
    }
    if (!run.pieces.empty()) {
      // A one-shot success prints every step label, matching what the stepwise run would print.
      for (size_t i = 1; i <= cutters.size(); i++) RhinoApp().Print(L"\nObject%d ", (int)i);
      run.outcome = StepsOutcome::done;
      return run;
    }
  }
  std::vector<std::unique_ptr<ON_Brep>> running;
  for (size_t i = 0; i < cutters.size(); i++) {
    const int step = (int)i + 1;
    RhinoApp().Print(L"\nObject%d ", step);
    // Until the first step succeeds the base is the only operand; after that, each cutter is
    // subtracted from all pieces left by the previous step.
    const std::vector<const ON_Brep*> first = running.empty() ? std::vector<const ON_Brep*>{&base} : Views(running);
    std::vector<std::unique_ptr<ON_Brep>> pieces;
    const LadderOutcome ladder =
        BooleanRetryLadder(step, *cutters[i], settings, tolerance, DifferenceCall(first), StepOperands(first), pieces);
    if (ladder != LadderOutcome::accepted) {
      run.outcome = ladder == LadderOutcome::stopped ? StepsOutcome::cancelled : StepsOutcome::step_failed;
      // Step numbers count from 1.
      run.failed_step = step;
      return run;
    }
    running = std::move(pieces);
  }
  // With no cutters, running stays empty and the run ends as broken.
  run.outcome = AllSound(running) ? StepsOutcome::done : StepsOutcome::broken;
  if (run.outcome == StepsOutcome::done) run.pieces = std::move(running);
  return run;
}

StepsRun UniteInOrder(const std::vector<const ON_Brep*>& breps, const NudgeSettings& settings, double tolerance) {
  StepsRun run;
  // Fewer than two breps return the default-constructed run.
  if (breps.size() < 2) return run;
  std::unique_ptr<ON_Brep> running;
  for (size_t k = 1; k < breps.size(); k++) {
    RhinoApp().Print(L"\nObject%d ", (int)k);
    // Each step unites the running result (breps[0] at first) with the next brep.
    const std::vector<const ON_Brep*> first = {running ? running.get() : breps[0]};
    std::vector<std::unique_ptr<ON_Brep>> pieces;
    const LadderOutcome ladder =
        BooleanRetryLadder((int)k, *breps[k], settings, tolerance, UnionCall(first), StepOperands(first, true),
                           pieces);
    if (ladder != LadderOutcome::accepted) {
      run.outcome = ladder == LadderOutcome::stopped ? StepsOutcome::cancelled : StepsOutcome::step_failed;
      run.failed_step = (int)k;
      return run;
    }
    // An accepted step has exactly one piece, because the one-piece rule was enforced.
    running = std::move(pieces.front());
  }
  // running is set here, since at least one step succeeded.
  if (!running->IsValid() || !running->IsManifold()) {
    run.outcome = StepsOutcome::broken;
    return run;
  }
  run.outcome = StepsOutcome::done;
  run.pieces.push_back(std::move(running));
  return run;
}

}  // namespace kit
