// The attach loop: turns of a member's step with the bookkeeping of the
// candidates, the Escape watcher, the turn limit and the final replacement.
#include "kit/grips/attach_loop.h"

#include <memory>

#include "kit/grips/seam_twins.h"
#include "kit/shell/escape_watch.h"

namespace kit {

const TwoTexts kAttachReportWithEscape = {
    L"Calculating...%d revolution.Current maximam deviation %f Press Esc to cancel\n",
    L"計算しています。%dターン。現在の最大誤差%f 途中キャンセルは、Escape Key\n"};
const TwoTexts kAttachReport = {L"Calculating...%d revolution.Current maximam deviation %f\n",
                                L"計算しています。%dターン。現在の最大誤差%f\n"};
const TwoTexts kAttachWorseTurn = {L"Last revolution was canceled.\n", L"最終のターンは、キャンセルされました。\n"};
const TwoTexts kAttachCancelled = {L"Command was canceled. \n", L"コマンドは、キャンセルされました。\n"};
const TwoTexts kAttachTurnLimit = {L"Stopped after 100 turns.\n", L"100ターンで計算を打ち切りました。\n"};
const TwoTexts kFailedCurvesMessage = {L"Failed to make curves.\n", L"曲線の生成に失敗しました。\n"};
const TwoTexts kAttachStayed = {L"Control points that found nothing to attach to and stayed where they were: %d\n",
                                L"アタッチ先が見つからず、そのまま残ったコントロールポイント: %d個\n"};
const TwoTexts kOffsetBuilderReport = {L"calculating.....%dturn. Maximum deviation%f\n",
                                       L"計算しています。%dターン。現在の最大誤差%f\n"};
const TwoTexts kOffsetBuilderWorseTurn = {L"Last turn was canceled.", L"最終のターンは、キャンセルされました。"};

namespace {

void Say(const TwoTexts& text) {
  const wchar_t* t = text.Get();
  if (t && *t) RhinoApp().PrintText(ON_wString(t).ToUtf8());
}

void SayStayed(const AttachLoopSettings& settings, int stayed) {
  const wchar_t* t = settings.texts.stayed.Get();
  if (stayed > 0 && t && *t) RhinoApp().Print(t, stayed);
}

}  // namespace

AttachLoopSettings AttachLoopSettings::Surfaces() {
  AttachLoopSettings s;
  s.texts.report = kAttachReportWithEscape;
  s.texts.worse = kAttachWorseTurn;
  s.texts.cancel = kAttachCancelled;
  s.texts.limit = kAttachTurnLimit;
  s.texts.failed = kFailedSurfaceMessage;
  s.texts.no_shape = kNonSurfaceMessage;
  s.texts.stayed = kAttachStayed;
  return s;
}

AttachLoopSettings AttachLoopSettings::Curves() {
  AttachLoopSettings s = Surfaces();
  s.start = AttachStart::WorkingCopy;
  s.all_grips = true;
  s.shape = AttachShape::Curve;
  s.texts.report = kAttachReport;
  s.texts.failed = kFailedCurvesMessage;
  s.texts.no_shape = TwoTexts();
  return s;
}

// The loop's working data for one run.
class AttachLoopState {
 public:
  AttachLoopState(CRhinoDoc& d, const AttachLoopSettings& s) : doc(d), settings(s) {}

  // Works on `o` from now on: its grips (turned on), the worked ones at the
  // remembered indices, and a new work shape. False when it has no shape.
  bool Work(CRhinoObject* o) {
    worked = o;
    grips.Empty();
    all.Empty();
    brep.reset();
    surface = nullptr;
    curve.reset();
    if (!o) return false;
    if (!o->GripsOn()) o->EnableGrips(true);
    o->GetGrips(all);
    for (int index : indices)
      if (index >= 0 && index < all.Count()) grips.Append(all[index]);
    if (settings.shape == AttachShape::Brep) {
      const ON_Surface* s = CRhinoObjRef(o).Surface();
      brep.reset(s ? s->BrepForm() : nullptr);
      if (!brep || brep->FaceCount() < 1) return false;
      surface = brep->Face(0);
      return true;
    }
    const CRhinoCurveObject* co = dynamic_cast<const CRhinoCurveObject*>(o);
    const ON_Curve* c = co ? co->Curve() : nullptr;
    curve.reset(c ? c->Duplicate() : nullptr);
    return curve != nullptr;
  }

  // The measured candidate joins the accepted ones; only the newest is kept.
  void Accept() {
    accepted = std::move(candidate);
    accepted_count++;
    accepted_stayed = stayed;
  }

  // A new candidate from the worked grips as they are now (null when none
  // can be built).
  CRhinoObject* Build() const { return worked && worked->m_grips ? worked->m_grips->NewObject() : nullptr; }

  AttachTurn NewTurn() { return AttachTurn(*this); }

  bool CommitMoves() {
    if (turn < 1 || !candidate || worked != candidate.get()) return false;
    CRhinoObject* next = Build();
    if (next) {
      candidate.reset(next);  // frees the candidate the moves were made on
      if (Work(next)) return true;
    }
    failed = true;
    return false;
  }

  CRhinoDoc& doc;
  const AttachLoopSettings& settings;
  int turn = 0;
  ON_SimpleArray<int> indices;                 // remembered grip-list indices
  CRhinoObject* worked = nullptr;              // owner, working copy or candidate
  std::unique_ptr<CRhinoObject> copy;          // working copy of turn 0
  std::unique_ptr<CRhinoObject> candidate;     // built from the last turn's moves
  std::unique_ptr<CRhinoObject> accepted;      // newest accepted candidate
  int accepted_count = 0;
  ON_SimpleArray<CRhinoGripObject*> grips, all;
  std::unique_ptr<ON_Brep> brep;
  const ON_Surface* surface = nullptr;
  std::unique_ptr<ON_Curve> curve;
  bool failed = false;  // a commit inside the step could not build
  int stayed = 0;           // grips of this turn that found no target
  int owner_stayed = 0;     // of turn 0, which measured the owner
  int accepted_stayed = 0;  // of the turn that measured the newest accepted candidate
};

int AttachTurn::Number() const { return m_state.turn; }
CRhinoDoc& AttachTurn::Document() const { return m_state.doc; }
CRhinoObject* AttachTurn::WorkedObject() const { return m_state.worked; }
const ON_Brep* AttachTurn::WorkBrep() const { return m_state.brep.get(); }
const ON_Surface* AttachTurn::WorkSurface() const { return m_state.surface; }
const ON_Curve* AttachTurn::WorkCurve() const { return m_state.curve.get(); }
const ON_SimpleArray<CRhinoGripObject*>& AttachTurn::Grips() const { return m_state.grips; }
const ON_SimpleArray<int>& AttachTurn::GripIndices() const { return m_state.indices; }
const ON_SimpleArray<CRhinoGripObject*>& AttachTurn::AllGrips() const { return m_state.all; }
bool AttachTurn::CommitMoves() { return m_state.CommitMoves(); }
void AttachTurn::Stayed() { m_state.stayed++; }

AttachOutcome AttachRevolutionLoop(CRhinoDoc& doc, CRhinoObject* owner, const ON_SimpleArray<CRhinoGripObject*>& picked,
                                   AttachTurnStep& step, const AttachLoopSettings& settings) {
  AttachOutcome out;
  if (!owner) return out;
  const CRhinoObjRef owner_ref(owner);
  const bool owner_grips_were_on = owner->GripsOn();
  AttachLoopState st(doc, settings);

  // What turn 0 works on, and which of its grips.
  CRhinoObject* first = owner;
  if (settings.start == AttachStart::WorkingCopy) {
    st.copy.reset(owner->Duplicate());
    first = st.copy.get();
  }
  if (!first) return out;
  if (!first->GripsOn()) first->EnableGrips(true);
  const int grip_count = first->m_grips ? first->m_grips->GripCount() : 0;
  if (settings.all_grips) {
    for (int k = 0; k < grip_count; k++) st.indices.Append(k);
  } else {
    for (const CRhinoGripObject* g : picked)
      if (g && g->Owner() == owner && g->GripIndex() < grip_count) st.indices.Append(g->GripIndex());
  }
  {
    // A seam point stored twice is worked once: its twins move with it.
    std::vector<CRhinoGripObject*> worked;
    for (int index : st.indices) worked.push_back(first->m_grips->Grip(index));
    ON_SimpleArray<int> once;
    for (const CRhinoGripObject* g : OncePerSeamPoint(worked)) once.Append(g->GripIndex());
    st.indices = once;
  }
  if (st.indices.Count() < 1) return out;
  // Where the owner's grips stand now, to put them back when it stays.
  const ON_3dPointArray saved =
      settings.start == AttachStart::OwnerGrips ? SaveGripPositions(owner) : ON_3dPointArray();
  auto restore_owner_grips = [&]() {
    if (settings.start == AttachStart::OwnerGrips) RestoreGripPositions(owner, saved);
  };
  if (!st.Work(first)) {
    Say(settings.texts.no_shape);
    return out;
  }

  EscapeKeyWatcher watch(false);
  if (settings.escape_watch) watch.Start();
  double previous = 0.0;  // R of the turn before
  AttachEnd end = AttachEnd::failed;
  for (;;) {
    // Before the turn: the limit, then Escape (the poll lets the host show
    // the last report and keeps the views alive).
    if (st.turn >= settings.turn_limit) {
      watch.Stop();
      Say(settings.texts.limit);
      st.candidate.reset();  // not measured
      end = AttachEnd::limit;
      break;
    }
    const bool escape = settings.escape_watch ? watch.IsCancelled() : (RhinoApp().Wait(0), false);
    if (escape) {
      watch.Stop();
      Say(settings.texts.cancel);
      st.candidate.reset();
      end = AttachEnd::escape;
      break;
    }
    if (st.turn >= 1 && !st.Work(st.candidate.get())) {
      Say(settings.texts.failed);
      st.candidate.reset();
      end = AttachEnd::failed;
      break;
    }

    AttachTurn turn = st.NewTurn();
    st.stayed = 0;
    const double R = step.Turn(turn);
    if (st.turn == 0) st.owner_stayed = st.stayed;
    if (st.failed) {
      Say(settings.texts.failed);
      st.candidate.reset();
      end = AttachEnd::failed;
      break;
    }
    RhinoApp().Print(settings.texts.report.Get(), st.turn, R);
    out.turns++;
    if (st.turn == 0 && st.stayed > 0 && st.stayed == st.grips.Count()) {
      // No grip found a target: nothing can change.
      restore_owner_grips();
      SayStayed(settings, st.stayed);
      out.stayed = st.stayed;
      out.result = CRhinoCommand::failure;
      out.end = AttachEnd::unreached;
      return out;
    }

    if (R <= settings.threshold) {
      if (st.turn == 0) {
        // Already on the reference: nothing changes, no redraw.
        restore_owner_grips();
        SayStayed(settings, st.owner_stayed);
        out.stayed = st.owner_stayed;
        out.result = settings.attached_result;
        out.end = AttachEnd::attached;
        return out;
      }
      st.Accept();
      end = AttachEnd::converged;
      break;
    }
    if (st.turn >= 1) {
      if (R > previous) {
        Say(settings.texts.worse);
        st.candidate.reset();
        end = AttachEnd::worse;
        break;
      }
      st.Accept();  // frees the one accepted before
    }
    // The next candidate carries this turn's moves.
    CRhinoObject* next = st.Build();
    if (!next) {
      Say(settings.texts.failed);
      end = AttachEnd::failed;
      break;
    }
    st.candidate.reset(next);
    st.copy.reset();  // turn 0's working copy has served
    previous = R;
    st.turn++;
  }

  if (end == AttachEnd::escape && settings.escape_keeps_owner) st.accepted.reset();
  // The newest accepted candidate replaces the owner, its grips on their
  // control points again.
  if (CRhinoObject* c = st.accepted.get()) {
    if (c->m_grips) c->m_grips->Reset();
    if (doc.ReplaceObject(owner_ref, c, false)) {
      st.accepted.release();
      out.replacement = c;
      if (!owner_grips_were_on || settings.grips_off_after_replace) c->EnableGrips(false);
    } else {
      Say(settings.texts.failed);
      end = AttachEnd::failed;
    }
  }
  if (!out.replacement) restore_owner_grips();
  // How many grips of what stays found no target in the turn that measured
  // it (the owner: turn 0, when it ran).
  out.stayed = out.replacement ? st.accepted_stayed : (out.turns > 0 ? st.owner_stayed : 0);
  SayStayed(settings, out.stayed);
  doc.Redraw();
  out.end = end;
  out.result = end == AttachEnd::failed && !out.replacement ? CRhinoCommand::failure : CRhinoCommand::success;
  return out;
}

bool NearestPoint(const ON_SimpleArray<ON_3dPoint>& points, const ON_3dPoint& to, ON_3dPoint& nearest) {
  if (points.Count() < 1) return false;
  nearest = points[0];
  double best = to.DistanceTo(nearest);
  for (int i = 1; i < points.Count(); i++) {
    const double d = to.DistanceTo(points[i]);
    if (d < best) {
      best = d;
      nearest = points[i];
    }
  }
  return true;
}

}  // namespace kit
