// Meidriam: the average (centre) curve of two picked curves, rebuilt to a
// chosen number of control points: 100 points at equal arc length along the
// first curve, each paired with the second curve's closest point (an open
// first curve pairs its ends with the nearer ends of the second).
#include <algorithm>
#include <memory>

#include "kit/shell/help_prompt.h"
#include "kit/sweeps/two_rails.h"

class CCommandMeidriam : public kit::ShellCommand {
 public:
  CCommandMeidriam() : kit::ShellCommand("Meidriam") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Meidriam)

namespace {

// Number of sample points taken along the first curve. Their starting values run evenly from 0 to
// 1; for example, sample 50 starts at 50/99 ≈ 0.505.
constexpr int kSamples = 100;
constexpr int kLeastPoints = 4;
constexpr int kMostPoints = 1000;
constexpr double kArcFractionTol = 1e-8;
constexpr int kChordKnots = 1;

// Returns the control point count of the curve's NURBS form, or 0 if that form can't be made. The
// prompt's default is the larger of the two counts: curves with 8 and 12 control points offer 12.
int CVCount(const ON_Curve& c) {
  ON_NurbsCurve n;
  return c.GetNurbForm(n, 0.0) ? n.CVCount() : 0;
}

}  // namespace

CRhinoCommand::result CCommandMeidriam::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.SetCommandPrompt(kit::Text(L"Select 2 rail-curves.Outer and larger curve select first",
                                L"２本の線を選択。外側の、もしくは、大きいほうの線を先に選ぶと、綺麗にできる確率が上がります。コマンドヘルプは'H'キー。"));
  if (!kit::GetObjectsWithHelpKey(go, *this, 2, 2) || go.ObjectCount() != 2) return CRhinoCommand::failure;
  const ON_Curve* c1 = go.Object(0).Curve();
  const ON_Curve* c2 = go.Object(1).Curve();
  if (!c1 || !c2) return CRhinoCommand::failure;

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(kit::Text(L"Number of control points", L"コントロールポイントの数を入力"));
  gi.SetDefaultNumber(std::max(CVCount(*c1), CVCount(*c2)));
  gi.SetLowerLimit(kLeastPoints);
  gi.SetUpperLimit(kMostPoints);
  const CRhinoGet::result r = gi.GetInteger();
  if (r == CRhinoGet::cancel) return CRhinoCommand::cancel;
  if (r != CRhinoGet::number) return CRhinoCommand::failure;
  const int n = gi.Number();

  double t[kSamples];
  for (int i = 0; i < kSamples; i++) t[i] = (double)i / (kSamples - 1);
  // The same array is used as input and output. The arc-length fractions in t are replaced by the
  // first curve's parameters at those fractions. If this call fails, the command ends without
  // adding a curve.
  if (!c1->GetNormalizedArcLengthPoints(kSamples, t, t, 0.0, kArcFractionTol)) return CRhinoCommand::success;
  const bool closed = c1->IsClosed();
  ON_3dPointArray mids;
  for (int i = 0; i < kSamples; i++) {
    const ON_3dPoint P = c1->PointAt(t[i]);
    ON_3dPoint Q;
    // On an open first curve, the two end samples pair with the nearer end of the second curve
    // rather than its closest point. This makes the centre curve start and end midway between the
    // curves' ends. A closed first curve uses the closest point for every sample.
    if (!closed && (i == 0 || i == kSamples - 1)) {
      Q = kit::NearerEnd(*c2, P);
    } else {
      double s = 0;
      c2->GetClosestPoint(P, &s);
      Q = c2->PointAt(s);
    }
    // The midpoint of each pair. For example, P(0,0,0) and Q(2,0,4) give (1,0,2).
    mids.Append((P + Q) * 0.5);
  }
  // A degree-3 curve is interpolated through all 100 midpoints, with knot style 1. The unique_ptrs
  // free this curve and the rebuilt one on every return path.
  std::unique_ptr<ON_NurbsCurve> interp(RhinoInterpCurve(3, mids, nullptr, nullptr, kChordKnots));
  if (!interp) return CRhinoCommand::success;
  // The curve is rebuilt to degree 3 with the typed count of control points, limited by the prompt
  // to the range 4 to 1000.
  std::unique_ptr<ON_NurbsCurve> rebuilt(RhinoRebuildCurve(interp.get(), 3, n));
  if (!rebuilt) return CRhinoCommand::success;
  doc->AddCurveObject(*rebuilt);
  doc->Redraw();
  return CRhinoCommand::success;
}
