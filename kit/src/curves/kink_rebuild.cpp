// Kink removal by piece rebuild (see kink_rebuild.h).
#include "kit/curves/kink_rebuild.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "kit/grips/grip_frame.h"
#include "kit/shell/run_bounds.h"
#include "kit/stones/seat_solids.h"

namespace kit {

namespace {

// Range of the PointCount option.
constexpr int kMinPointCount = 4, kMaxPointCount = 100;
// Lower bound of the sampling option; its upper bound is kMaxTypedCount.
constexpr int kMinSampling = 4;
// Range of the Roundness option.
constexpr double kMinRoundness = 0.00001, kMaxRoundness = 1.0;
// A spread keeps below half of the gap to the neighbouring knot values.
constexpr double kSpreadShare = 0.49;

// Prints as UTF-8 without a line break; SayLine adds one.
void Say(const wchar_t* text) { RhinoApp().PrintText(ON_wString(text).ToUtf8()); }
void SayLine(const wchar_t* text) {
  Say(text);
  Say(L"\n");
}

// Runs of equal consecutive knots: (first index, length).
std::vector<std::pair<int, int>> KnotRuns(const ON_NurbsCurve& nc) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < nc.KnotCount(); i++) {
    if (!runs.empty() && nc.Knot(i) == nc.Knot(runs.back().first)) runs.back().second++;
    else runs.push_back({i, 1});
  }
  return runs;
}

// In spread mode, typing e or E shows or hides the Roundness option instead of asking for help.
bool IsEFlip(const ON_wString& s) { return s == L"e" || s == L"E"; }

// The pieces of one curve as cubics, or why there are none.
enum class PieceOutcome {
  ok,
  no_kink,      // fewer than two split values
  bad_piece,    // a trim or a rebuild failed
  too_many,     // a piece would need more than kMaxTypedCount control points
  short_piece,  // a piece with fewer than 4 control points
};

// Trims the source between each pair of consecutive split values and measures each piece, then
// turns every piece into a cubic. Spread mode keeps cubic pieces as they are. Otherwise a piece is
// rebuilt with its pooled count, with its own control point count when its degree is over 3, or
// with point_count. Stops at the first failure, leaving cubics partly filled.
PieceOutcome MakePieces(const ON_Curve& source, const std::vector<double>& split, const KinkSettings& s,
                        std::vector<ON_NurbsCurve>& cubics) {
  cubics.clear();
  // At least two values are needed to bound one piece.
  if (split.size() < 2) return PieceOutcome::no_kink;
  std::vector<std::unique_ptr<ON_Curve>> pieces;
  std::vector<double> lengths;
  for (size_t k = 0; k + 1 < split.size(); k++) {
    std::unique_ptr<ON_Curve> piece(ON_TrimCurve(source, ON_Interval(split[k], split[k + 1])));
    double length = 0.0;
    if (!piece || !piece->GetLength(&length, 1e-8)) return PieceOutcome::bad_piece;
    pieces.push_back(std::move(piece));
    lengths.push_back(length);
  }
  std::vector<int> counts;
  if (s.mode == KinkMode::pooled) {
    counts = ProportionalCounts(lengths, s.point_count);
    // ProportionalCounts returns an empty list for unusable lengths, which lands here as
    // bad_piece.
    if (counts.size() != pieces.size()) return PieceOutcome::bad_piece;
    // A piece thousands of times the shortest: a rebuild that would take minutes.
    if (*std::max_element(counts.begin(), counts.end()) > kMaxTypedCount) return PieceOutcome::too_many;
  }
  for (size_t i = 0; i < pieces.size(); i++) {
    const ON_Curve& piece = *pieces[i];
    if (s.mode == KinkMode::spread && piece.Degree() == 3) {
      ON_NurbsCurve kept;
      if (!piece.GetNurbForm(kept)) return PieceOutcome::bad_piece;
      // A kept cubic with fewer than 4 control points ends the command, as a rebuilt one would.
      if (kept.CVCount() < 4) return PieceOutcome::short_piece;
      cubics.push_back(kept);
      continue;
    }
    int n = s.point_count;
    if (s.mode == KinkMode::pooled) n = counts[i];
    else if (piece.Degree() > 3) {
      ON_NurbsCurve own;
      n = piece.GetNurbForm(own) ? own.CVCount() : 0;
    }
    if (n < 4) return PieceOutcome::short_piece;
    std::unique_ptr<ON_NurbsCurve> rebuilt(RhinoRebuildCurve(&piece, 3, n));
    if (!rebuilt) return PieceOutcome::bad_piece;
    cubics.push_back(*rebuilt);
  }
  return PieceOutcome::ok;
}

// Largest distance from `samples` points of the picked curve at equal
// parameter steps (end excluded) to the new curve; false when Escape was
// pressed first.
bool MaxDeviation(const ON_Curve& picked, const ON_NurbsCurve& result, int samples, EscapeCheck& escape,
                  double* deviation) {
  double t0 = 0, t1 = 0;
  picked.GetDomain(&t0, &t1);
  double worst = 0.0;
  // Escape is checked before each sample, so a long measurement stops within one step.
  for (int i = 0; i < samples; i++) {
    if (escape.Pressed()) return false;
    // The end is excluded. For example, domain [0,1] with 4 samples measures at 0, 0.25, 0.5 and
    // 0.75; samples whose closest point fails are skipped.
    const ON_3dPoint p = picked.PointAt(t0 + i * (t1 - t0) / samples);
    double t = 0.0;
    if (result.GetClosestPoint(p, &t)) worst = std::max(worst, p.DistanceTo(result.PointAt(t)));
  }
  *deviation = worst;
  return true;
}

// One kink command run. It holds the settings by reference, so options changed in the prompts feed
// every later build. m_run holds what the latest builds added, and m_gave records which picked
// curves contributed.
class KinkRun {
 public:
  KinkRun(const ShellCommand& command, CRhinoDoc& doc, KinkSettings& s, const KinkTexts& texts)
      : m_command(command), m_doc(doc), m_s(s), m_texts(texts) {}

  CRhinoCommand::result Run();

 private:
  // The sampling option appears only in pooled mode while picking. QD_Profile and Roundness appear
  // only outside pooled mode, and Roundness only while roundness_switch is on.
  void AddOptions(CRhinoGet& get, bool at_pick);
  // Builds every picked curve; false when the command must end (a short piece).
  bool Build();
  // Deletes what the last build added; cancel.
  CRhinoCommand::result Stopped();
  // One curve; false when the command must end.
  bool BuildOne(int index, const ON_Curve& curve);
  bool Pooled(int index, const ON_Curve& curve, const ON_NurbsCurve& nc, const std::vector<double>& split);
  bool Spread(int index, const ON_NurbsCurve& nc, const std::vector<double>& split);
  // A null object is ignored, so a failed add never marks its curve for deletion.
  void Added(int index, CRhinoCurveObject* obj) {
    if (!obj) return;
    m_run.push_back(obj);
    m_gave.insert(index);
  }

  const ShellCommand& m_command;
  CRhinoDoc& m_doc;
  KinkSettings& m_s;
  const KinkTexts& m_texts;
  // Pooled dereferences this, so builds may only run through Build, which sets and clears it.
  EscapeCheck* m_escape = nullptr;  // set while a build runs
  bool m_stopped = false;           // Escape ended a build
  std::vector<CRhinoObjRef> m_picked;
  std::vector<const CRhinoObject*> m_run;
  std::set<int> m_gave;  // picked curves that gave a result in the last build
};

void KinkRun::AddOptions(CRhinoGet& get, bool at_pick) {
  const bool ja = IsJapanese();
  const bool pooled = m_s.mode == KinkMode::pooled;
  const CRhinoCommandOptionValue no(L"No", ja ? L"いいえ" : L"No"), yes(L"Yes", ja ? L"はい" : L"Yes");
  get.AddCommandOptionInteger(
      CRhinoCommandOptionName(m_texts.point_count_name.Get(), ja ? m_texts.point_count_local_ja : L"PointCount"),
      &m_s.point_count, m_texts.point_count_prompt.Get(), kMinPointCount, kMaxPointCount);
  if (pooled && at_pick)
    get.AddCommandOptionInteger(CRhinoCommandOptionName(Text(L"SamplingPointsNumber", L"Points_Number"),
                                                        Text(L"SamplingPointsNumber", L"サンプリングするポイント数")),
                                &m_s.sampling, Text(L"Number of sampling points", L"サンプリングするポイント数"),
                                kMinSampling, kMaxTypedCount);
  get.AddCommandOptionToggle(CRhinoCommandOptionName(L"DeleteOrigin", Text(L"DeleteOrigin", L"元のオブジェクトを削除")),
                             no, yes, m_s.delete_origin, &m_s.delete_origin);
  if (pooled) return;
  get.AddCommandOptionToggle(CRhinoCommandOptionName(L"QD_Profile", Text(L"QD_Profile", L"ＱＤの断面として最適化")), no,
                             yes, m_s.qd_profile, &m_s.qd_profile);
  if (m_s.roundness_switch)
    get.AddCommandOptionNumber(CRhinoCommandOptionName(L"Roundness", L"Roundness"), &m_s.roundness, L"Roundness",
                               false, kMinRoundness, kMaxRoundness);
}

// Picks curves, builds them once, then lets ChangeParameterLoop rebuild on each option change. On
// a normal finish with DeleteOrigin on, it deletes only the originals that gave a result in the
// last build.
CRhinoCommand::result KinkRun::Run() {
  CRhinoGetObject go;
  go.SetCommandPrompt(m_texts.curve_prompt.Get());
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  for (;;) {
    // The option set depends on the mode and on roundness_switch, which a typed e can flip.
    // Clearing first keeps each pass from repeating the options.
    go.ClearCommandOptions();
    AddOptions(go, true);
    const CRhinoGet::result r = go.GetObjects(1, 0);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::string) {
      if (m_s.mode == KinkMode::spread && IsEFlip(go.StringResult())) m_s.roundness_switch = !m_s.roundness_switch;
      else m_command.HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object) return CRhinoCommand::failure;
    break;
  }
  for (int i = 0; i < go.ObjectCount(); i++) m_picked.push_back(go.Object(i));

  // False here means a short piece, which ends the command before anything is shown.
  if (!Build()) return CRhinoCommand::nothing;
  if (m_stopped) return Stopped();
  m_doc.Redraw();
  // No picked curve gave a result, so there is nothing to adjust.
  if (m_run.empty()) return CRhinoCommand::nothing;

  bool ended = false;  // a rebuild met a short piece: the command ends as at the first build
  ChangeLoopSettings loop;
  loop.prompt_ja = L"これでよければEnterキーを押してください。";
  if (m_s.mode == KinkMode::spread)
    loop.on_text = [this](const ON_wString& text) {
      if (IsEFlip(text)) m_s.roundness_switch = !m_s.roundness_switch;
      return true;
    };
  loop.stop = [this, &ended] { return ended || m_stopped; };
  ChangeParameterLoop(
      m_doc, [this](CRhinoGet& get) { AddOptions(get, false); }, m_run,
      [this, &ended] {
        // Cleared before each rebuild so that DeleteOrigin acts only on curves that gave a result
        // in the last build.
        m_gave.clear();
        if (!Build()) ended = true;
      },
      loop);
  if (m_stopped) return Stopped();
  if (ended) return CRhinoCommand::nothing;
  if (m_s.delete_origin)
    for (int i : m_gave) m_doc.DeleteObject(m_picked[(size_t)i], true, false);
  m_doc.Redraw();
  return CRhinoCommand::success;
}

// One EscapeCheck serves the whole build. It stops at the first curve whose BuildOne returns false
// or once Escape was seen, and skips picks whose object or curve is gone.
bool KinkRun::Build() {
  EscapeCheck escape;
  m_escape = &escape;
  bool go_on = true;
  for (int i = 0; i < (int)m_picked.size() && go_on && !m_stopped; i++) {
    const CRhinoObject* obj = m_picked[(size_t)i].Object();
    const ON_Curve* curve = obj ? ON_Curve::Cast(obj->Geometry()) : nullptr;
    if (!curve) continue;
    go_on = BuildOne(i, *curve);
  }
  // The EscapeCheck is local, so the pointer must not outlive this call.
  m_escape = nullptr;
  return go_on;
}

// Removes every object the builds added, then returns the cancel result.
CRhinoCommand::result KinkRun::Stopped() {
  for (const CRhinoObject* o : m_run) m_doc.DeleteObject(o, true, false);
  m_run.clear();
  m_doc.Redraw();
  return EscapeCheck::Cancelled();
}

// Curves over degree 3 are reported and skipped without ending the command. In spread mode with
// QD_Profile on, a closed curve's seam is first moved before the split values are taken.
bool KinkRun::BuildOne(int index, const ON_Curve& curve) {
  if (curve.Degree() > 3) {
    SayLine(Text(L"Error!!! Curves over-degree3 were selected.", L"Error!!! 次数４以上の線が選択されています。"));
    return true;
  }
  ON_NurbsCurve nc;
  if (!curve.GetNurbForm(nc, 0.0)) {
    SayLine(Text(L"Error!!! The curve could not be cut into pieces; it is skipped.",
                 L"Error!!! 曲線をセグメントに分けられませんでした。この曲線をスキップします。"));
    return true;
  }
  if (m_s.mode == KinkMode::spread && m_s.qd_profile) {
    // The seam to the point nearest the left side's middle (open curves
    // stay as they are).
    ON_BoundingBox box;
    double t = 0.0;
    if (nc.GetTightBoundingBox(box)) {
      // Middle of the bounding box in y and z, at its smallest x.
      const ON_3dPoint target(box.m_min.x, (box.m_min.y + box.m_max.y) * 0.5, (box.m_min.z + box.m_max.z) * 0.5);
      if (nc.GetClosestPoint(target, &t)) nc.ChangeClosedCurveSeam(t);
    }
  }
  const std::vector<double> split = KinkSplitList(nc);
  return m_s.mode == KinkMode::pooled ? Pooled(index, curve, nc, split) : Spread(index, nc, split);
}

// Reports a piece outcome; false when the command must end.
bool Report(PieceOutcome outcome, const KinkTexts& texts) {
  switch (outcome) {
    case PieceOutcome::ok:
      return true;
    case PieceOutcome::no_kink:
      SayLine(texts.no_kink.Get());
      return true;
    case PieceOutcome::too_many:
      RhinoApp().Print(Text(L"Error!!! A piece would need more than %d control points; the curve is skipped.\n",
                            L"Error!!! CV Pointが%d点を超えるセグメントがあります。この曲線をスキップします。\n"),
                       kMaxTypedCount);
      return true;
    case PieceOutcome::bad_piece:
      SayLine(Text(L"Error!!! The curve could not be cut into pieces; it is skipped.",
                   L"Error!!! 曲線をセグメントに分けられませんでした。この曲線をスキップします。"));
      return true;
    case PieceOutcome::short_piece:
      Say(Text(L"Error!!! Segments less than 4 control points were included.\n",
               L"Error!!! CV Pointが４点以下のセグメントが含まれています。リビルドが必要です。\n"));
      return false;
  }
  return true;
}

bool KinkRun::Pooled(int index, const ON_Curve& curve, const ON_NurbsCurve& nc, const std::vector<double>& split) {
  (void)nc;
  std::vector<ON_NurbsCurve> cubics;
  const PieceOutcome outcome = MakePieces(curve, split, m_s, cubics);
  if (outcome != PieceOutcome::ok) return Report(outcome, m_texts);
  ON_NurbsCurve pooled;
  // A pool of fewer than 4 points, or an invalid result, is reported like a failed cut.
  if (!PoolPieces(cubics, curve.IsClosed(), pooled)) return Report(PieceOutcome::bad_piece, m_texts);
  // Measured before the curve is added, so that Escape leaves nothing of it.
  double deviation = 0.0;
  if (!MaxDeviation(curve, pooled, m_s.sampling, *m_escape, &deviation)) {
    m_stopped = true;
    return true;
  }
  // A curve the document refuses is skipped silently.
  CRhinoCurveObject* obj = m_doc.AddCurveObject(pooled);
  if (!obj) return true;
  obj->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  RhinoApp().Print(Text(L"Curve has %d control points.\n", L"この曲線のコントロールポイントの数は%dです。\n"),
                   obj->GetGrips(grips));
  RhinoApp().Print(Text(L"Max deviation:%g\n", L"最大偏差:%g\n"), deviation);
  Added(index, obj);
  return true;
}

// Pieces come from the NURBS form, with any moved seam, and are joined within the document
// tolerance. Each joined cubic then has its interior triple knots spread and is added; other
// joined results are dropped.
bool KinkRun::Spread(int index, const ON_NurbsCurve& nc, const std::vector<double>& split) {
  std::vector<ON_NurbsCurve> cubics;
  const PieceOutcome outcome = MakePieces(nc, split, m_s, cubics);
  if (outcome != PieceOutcome::ok) return Report(outcome, m_texts);
  ON_SimpleArray<const ON_Curve*> in;
  for (const ON_NurbsCurve& c : cubics) in.Append(&c);
  ON_SimpleArray<ON_Curve*> joined;
  ON_JoinCurves(in, joined, m_doc.AbsoluteTolerance());
  std::vector<std::unique_ptr<ON_Curve>> owned;
  for (ON_Curve* c : joined) owned.emplace_back(c);
  for (const std::unique_ptr<ON_Curve>& c : owned) {
    ON_NurbsCurve form;
    if (!c || !c->GetNurbForm(form) || form.Degree() != 3) continue;
    bool limited = false;
    SpreadTripleKnots(form, m_s.roundness, &limited);
    if (limited)
      SayLine(Text(L"Roundness was limited so that the knots keep increasing.",
                   L"ノットが増加順を保つようにRoundnessを制限しました。"));
    if (!form.IsValid()) continue;
    Added(index, m_doc.AddCurveObject(form));
  }
  return true;
}

}  // namespace

// Keeps each distinct knot whose run is at least the degree long, or every distinct knot for
// degree 1. For example, a cubic with knots {0,0,0,1,1,1,2,2,2} gives {0,1,2}, two pieces, while a
// single interior knot is no split.
std::vector<double> KinkSplitList(const ON_NurbsCurve& nc) {
  std::vector<double> split;
  const int degree = nc.Degree();
  for (const std::pair<int, int>& run : KnotRuns(nc))
    if (degree == 1 || run.second >= degree) split.push_back(nc.Knot(run.first));
  return split;
}

// Each count is point_count times the length over the shortest length, truncated. For example,
// lengths {2,5} with 4 points give {4,10}. An empty or unusable length list, a shortest length
// that is not positive, or any count over 1e7 gives an empty result.
std::vector<int> ProportionalCounts(const std::vector<double>& lengths, int point_count) {
  if (lengths.empty()) return {};
  const double shortest = *std::min_element(lengths.begin(), lengths.end());
  if (!(shortest > 0.0) || !std::isfinite(shortest)) return {};
  std::vector<int> counts;
  for (double l : lengths) {
    const double n = point_count * l / shortest;
    if (!std::isfinite(n) || n > 1e7) return {};
    counts.push_back((int)n);
  }
  return counts;
}

// Chains the control points and skips the first point of every piece after the first, since it
// repeats the previous piece's last point. Two 4-point pieces therefore give 7 points.
bool PoolPieces(const std::vector<ON_NurbsCurve>& pieces, bool closed, ON_NurbsCurve& out) {
  std::vector<ON_3dPoint> pool;
  for (size_t i = 0; i < pieces.size(); i++)
    for (int j = i == 0 ? 0 : 1; j < pieces[i].CVCount(); j++) {
      ON_3dPoint p;
      pieces[i].GetCV(j, p);
      pool.push_back(p);
    }
  // Index of the last pooled point; at least 4 points are needed.
  const int e = (int)pool.size() - 1;
  if (e < 3) return false;
  if (!closed) {
    out = ON_NurbsCurve(3, false, 4, e + 1);
    for (int i = 0; i <= e; i++) out.SetCV(i, pool[(size_t)i]);
    out.MakeClampedUniformKnotVector(1.0);
  } else {
    // Closed: the pool is wrapped with pool[e-1] in front and pool[1] behind, giving e+3 points.
    // The knots -2 through e+2 make a uniform unclamped cubic with domain [0,e].
    out = ON_NurbsCurve(3, false, 4, e + 3);
    out.SetCV(0, pool[(size_t)e - 1]);
    for (int i = 0; i <= e; i++) out.SetCV(i + 1, pool[(size_t)i]);
    out.SetCV(e + 2, pool[1]);
    for (int k = 0; k < e + 5; k++) out.SetKnot(k, k - 2);
  }
  return out.IsValid();
}

// Spreads each interior run of exactly three equal knots: the first moves to t-use and the third
// to t+use, while the middle stays at t. use is r, capped at 0.49 of the smaller gap to the
// neighbouring values. For example, t=1 with neighbours 0 and 3 and r=0.8 gives 0.51, 1, 1.49.
// Returns how many runs were spread.
int SpreadTripleKnots(ON_NurbsCurve& nc, double r, bool* limited) {
  if (limited) *limited = false;
  // A zero, negative, NaN or infinite roundness changes nothing.
  if (!(r > 0.0) || !std::isfinite(r)) return 0;
  const ON_Interval d = nc.Domain();
  const std::vector<std::pair<int, int>> runs = KnotRuns(nc);
  // Gaps are measured on the knots as they were, not on knots already moved. Two spreads toward
  // each other each stay under half their shared gap and cannot cross.
  const std::vector<double> before(nc.m_knot.begin(), nc.m_knot.begin() + nc.KnotCount());
  int spread = 0;
  for (size_t k = 0; k < runs.size(); k++) {
    const int first = runs[k].first;
    const double t = before[(size_t)first];
    // The end runs are skipped because their value is the domain's minimum or maximum.
    if (runs[k].second != 3 || t == d.Min() || t == d.Max()) continue;
    // The gaps to the neighbouring distinct values.
    double gap = 1e300;
    if (k > 0) gap = std::min(gap, t - before[(size_t)runs[k - 1].first]);
    if (k + 1 < runs.size()) gap = std::min(gap, before[(size_t)runs[k + 1].first] - t);
    double use = r;
    if (use >= kSpreadShare * gap) {
      use = kSpreadShare * gap;
      if (limited) *limited = true;
    }
    nc.SetKnot(first, t - use);
    nc.SetKnot(first + 2, t + use);
    spread++;
  }
  return spread;
}

// Settings are taken by value, so option changes made during the run do not reach the caller.
CRhinoCommand::result KinkSegmentRebuild(const ShellCommand& command, CRhinoDoc& doc, KinkSettings settings,
                                         const KinkTexts& texts) {
  return KinkRun(command, doc, settings, texts).Run();
}

}  // namespace kit
