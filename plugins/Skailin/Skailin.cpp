// Skailin: lays a row of straight profiles across two rails, ready for a
// two-rail sweep: points at equal arc length along the first rail, each
// joined to its partner on the second by a line or by a straight cubic of
// four control points.
#include <vector>

#include "kit/shell/run_bounds.h"
#include "kit/shell/shell.h"
#include "kit/sweeps/rail_layout.h"
#include "kit/sweeps/two_rails.h"

class CCommandSkailin : public kit::ShellCommand {
 public:
  CCommandSkailin() : kit::ShellCommand("Skailin") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Skailin)

namespace {

constexpr int kLeastProfiles = 4;
constexpr int kDefaultProfiles = 10;
constexpr double kArcFractionTol = 1e-8;

void AddProfileOption(CRhinoGet& g, bool* curves) {
  g.AddCommandOptionToggle(CRhinoCommandOptionName(L"ProfileCurves", kit::Text(L"ProfileCurves", L"断面線")),
                           CRhinoCommandOptionValue(L"Line", kit::Text(L"Line", L"直線")),
                           kit::IsJapanese() ? CRhinoCommandOptionValue(L"Curve", L"曲線(次数３)")
                                             : CRhinoCommandOptionValue(L"Curve(degree3)", L"Curve(degree3)"),
                           *curves, curves);
}

// Adds the profile from P0 to P1 when it is valid.
void AddProfile(CRhinoDoc& doc, const ON_3dPoint& P0, const ON_3dPoint& P1, bool curves) {
  if (curves) {
    const ON_NurbsCurve c = kit::StraightCubic(P0, P1);
    if (c.IsValid()) doc.AddCurveObject(c);
  } else {
    const ON_LineCurve line(P0, P1);
    if (line.IsValid()) doc.AddCurveObject(line);
  }
}

}  // namespace

CRhinoCommand::result CCommandSkailin::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  bool curves = false;
  CRhinoObjRef picks[2];
  if (!kit::PickTwoRails(*this, kit::Text(L"Select 2 rail-curves.outer or larger curve select first,better result",
                                    L"２本のレール線を選択。 外側の、もしくは、大きいほうの線を先に選ぶと、綺麗にできる確率が上がります。コマンドヘルプは'H'キー。"),
                         [&](CRhinoGet& g) { AddProfileOption(g, &curves); }, picks))
    return CRhinoCommand::cancel;
  const ON_Curve* rail1 = picks[0].Curve();
  const ON_Curve* rail2 = picks[1].Curve();
  if (!rail1 || !rail2) return CRhinoCommand::failure;

  int n = 0;
  for (;;) {
    CRhinoGetInteger gi;
    gi.SetCommandPrompt(kit::Text(L"Number of profile curves", L"断面線の数を入力"));
    gi.SetLowerLimit(kLeastProfiles);
    gi.SetDefaultNumber(kDefaultProfiles);
    kit::LimitTypedCount(gi);
    AddProfileOption(gi, &curves);
    const CRhinoGet::result r = gi.GetInteger();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::number) return CRhinoCommand::cancel;
    n = gi.Number();
    break;
  }

  const bool closed = rail1->IsClosed();
  const int count = closed ? n + 1 : n;
  std::vector<double> t((size_t)count);
  for (int i = 0; i < count; i++) t[(size_t)i] = (double)i / (count - 1);
  if (!rail1->GetNormalizedArcLengthPoints(count, t.data(), t.data(), 0.0, kArcFractionTol))
    return CRhinoCommand::success;
  // Every partner is found before the first profile is added, so Escape
  // leaves nothing.
  std::vector<ON_Line> profiles;
  kit::EscapeCheck escape;
  for (int i = 0; i < n; i++) {
    if (escape.Pressed()) return escape.Cancelled();
    const ON_3dPoint P0 = rail1->PointAt(t[(size_t)i]);
    ON_3dPoint P1;
    if (closed && i == 0) {
      P1 = rail2->PointAtStart();
    } else if (!closed && (i == 0 || i == n - 1)) {
      P1 = kit::NearerEnd(*rail2, P0);
    } else {
      double s = 0;
      rail2->GetClosestPoint(P0, &s);
      P1 = rail2->PointAt(s);
    }
    profiles.emplace_back(P0, P1);
  }
  for (const ON_Line& p : profiles) AddProfile(*doc, p.from, p.to, curves);
  doc->Redraw();
  return CRhinoCommand::success;
}
