// Stiskukux: a centre-pass curve of two or more curves: the curves turned
// to run the way of the one with the most control points, rebuilt to one
// degree and count, averaged control point by control point and rebuilt
// once more.
#include <memory>
#include <vector>

#include "kit/curves/weighted_points.h"
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"

class CCommandStiskukux : public kit::ShellCommand {
 public:
  CCommandStiskukux() : kit::ShellCommand("Stiskukux") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Stiskukux)

namespace {

constexpr int kDirectionProbes = 10;      // template points tested for the direction
constexpr int kReversedMajority = 5;      // more opposed probes than this: reverse
constexpr double kOpposedTangents = 1.0;  // |T + T'| below this: the tangents oppose

// A point count that can carry the degree.
void KeepCountAboveDegree(int degree, int& count) {
  if (degree >= count) count = degree + 1;
}

// True when the curve runs against the template: most of the template's
// probe tangents meet an opposed tangent at the curve's closest point.
bool RunsAgainst(const ON_NurbsCurve& curve, const ON_NurbsCurve& templ) {
  const ON_Interval dom = templ.Domain();
  int opposed = 0;
  for (int k = 0; k < kDirectionProbes; k++) {
    const double t = dom.Min() + dom.Length() * 0.1 * k;
    double s = 0.0;
    if (!curve.GetClosestPoint(templ.PointAt(t), &s)) continue;
    if ((templ.TangentAt(t) + curve.TangentAt(s)).Length() < kOpposedTangents) opposed++;
  }
  return opposed > kReversedMajority;
}

}  // namespace

CRhinoCommand::result CCommandStiskukux::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select plural curve to make center pass curve",
                      L"センターパス曲線を合成するための複数の曲線を選択。コマンドヘルプは'H'キー。", 2,
                      0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  // The template: the curve with the most control points (the first of equals).
  std::vector<ON_NurbsCurve> curves;
  ON_NurbsCurve templ;
  bool closed = false;
  int count = 0;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* c = go.Object(i).Curve();
    ON_NurbsCurve n;
    if (!c || !c->GetNurbForm(n, 0.0)) continue;
    if (curves.empty()) {
      closed = c->IsClosed();
      templ = n;
      count = n.CVCount();
    } else {
      if (n.CVCount() > count) {
        templ = n;
        count = n.CVCount();
      }
      if (c->IsClosed() != closed) {
        RhinoApp().Print(L"%ls", kit::Text(L"All curves must be open or must be closed.",
                                   L"曲線はすべて開いているか閉じていなければなりません。"));
        return CRhinoCommand::failure;
      }
    }
    curves.push_back(n);
  }
  if (curves.empty()) return CRhinoCommand::failure;

  int degree = 3;
  KeepCountAboveDegree(degree, count);
  for (;;) {
    CRhinoGetOption gopt;
    gopt.SetCommandPrompt(kit::Text(L"Select degree and cv count of center pass curve",
                                    L"センターパス曲線の次数及びコントロールポイント数の設定"));
    gopt.AddCommandOptionInteger(CRhinoCommandOptionName(L"Degree", kit::Text(L"Degree", L"コントロール曲線の次数")),
                                 &degree, kit::Text(L"Curve degree", L"コントロール曲線の次数"), 1, 11);
    gopt.AddCommandOptionInteger(
        CRhinoCommandOptionName(L"PointCount", kit::Text(L"PointCount", L"コントロールポイント数")), &count,
        kit::Text(L"Number of control points", L"コントロールポイント数"), 2, 100);
    if (gopt.GetOption() != CRhinoGet::option) break;
    KeepCountAboveDegree(degree, count);
  }

  std::vector<std::unique_ptr<ON_NurbsCurve>> rebuilt;
  for (ON_NurbsCurve& n : curves) {
    if (RunsAgainst(n, templ)) n.Reverse();
    std::unique_ptr<ON_NurbsCurve> r(RhinoRebuildCurve(&n, degree, count));
    if (!r) {
      RhinoApp().Print(L"%ls", kit::Text(L"A curve could not be rebuilt and is left out.\n",
                                 L"再構築できない曲線を除外しました。\n"));
      continue;
    }
    rebuilt.push_back(std::move(r));
  }
  if (rebuilt.empty()) return CRhinoCommand::failure;

  // Averaged over the curves that were rebuilt.
  ON_NurbsCurve mean = *rebuilt[0];
  const double m = (double)rebuilt.size();
  for (int i = 0; i < mean.CVCount(); i++) {
    kit::CVMean sum;
    for (const auto& r : rebuilt) sum.Add(*r, i);
    sum.WriteTo(mean, i, m);
  }
  const std::unique_ptr<ON_NurbsCurve> result(RhinoRebuildCurve(&mean, degree, count));
  if (!result) return CRhinoCommand::failure;
  doc->AddCurveObject(*result);
  doc->Redraw();
  return CRhinoCommand::success;
}
