// Shuskound: control points of picked ring-like surfaces that lie above a
// reference curve move sideways to stand over the point of their own
// control-point line nearest the curve, and those of the two end rows rise
// to one common height, kept across the surfaces of the run.
#include <algorithm>
#include <memory>
#include <vector>

#include "kit/curves/curve_point_tools.h"
#include "kit/grips/grip_selection.h"
#include "kit/grips/grip_swaps.h"

class CCommandShuskound : public kit::ShellCommand {
 public:
  CCommandShuskound() : kit::ShellCommand("Shuskound") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Shuskound)

namespace {

constexpr double kFarDistance = 1000.0;  // start of the nearest-point search
constexpr double kLowestHeight = -1000.0;  // H before the first end rows count

// The distance from a point to its closest curve point (kFarDistance and
// more when there is none).
double DistanceToCurve(const ON_Curve& curve, const ON_3dPoint& p) {
  double t = 0.0;
  if (!curve.GetClosestPoint(p, &t)) return 2 * kFarDistance;
  return p.DistanceTo(curve.PointAt(t));
}

}  // namespace

CRhinoCommand::result CCommandShuskound::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  kit::CurveAndSurfaces pick;
  const CRhinoCommand::result r = kit::AskCurveAndSurfaces(*this, pick);
  if (r != CRhinoCommand::success) return r;
  const ON_Curve& curve = *pick.curve;
  RhinoApp().SetCommandPrompt(
      kit::Text(L"Calculating.......................................................................................\n",
                L"計算しています.......................................................................................\n"));

  double H = 0.0;
  bool H_started = false;  // the first surface to reach the end rows starts H low
  for (size_t k = 0; k < pick.surfaces.size(); k++) {
    const CRhinoObjRef& ref = pick.surfaces[k];
    const CRhinoObject* picked = ref.Object();
    const ON_Brep* brep = ref.Brep();
    if (!picked || !brep || brep->FaceCount() != 1) {
      kit::PrintText({L"Polysurface cannot be selected.", L"ポリサーフェスは選択できません。"});
      return CRhinoCommand::nothing;
    }
    const CRhinoObjectAttributes attributes = picked->Attributes();
    const ON_Surface* surface = ref.Surface();
    ON_NurbsSurface S;
    if (!surface || !surface->GetNurbForm(S, 0.0)) continue;
    // The iso curves through the middle of the net, each constant taken
    // from the domain it lies in.
    std::unique_ptr<ON_Curve> C0(S.IsoCurve(0, S.Domain(1).Mid()));
    std::unique_ptr<ON_Curve> C1(S.IsoCurve(1, S.Domain(0).Mid()));
    const bool closed0 = C0 && C0->IsClosed(), closed1 = C1 && C1->IsClosed();
    if (!closed0 && !closed1) {
      RhinoApp().Print(kit::Text(L"%dth surface is open surface\n",
                                 L"%d個目のサーフェスは、ＵＶ両方向とも開いたサーフェスです\n"),
                       (int)k);
      continue;
    }
    if (!closed0) {
      RhinoApp().Print(kit::Text(L"%dth surface had U and V the wrong way round: they were exchanged\n",
                                 L"%d個目のサーフェスは、ＵＶが逆なので交換しました\n"),
                       (int)k + 1);
      S.Transpose();
    }
    const int m = S.CVCount(1);

    // The picked object gives way to S with its attributes, grips on.
    CRhinoBrepObject* added = doc->AddSurfaceObject(S, &attributes);
    if (!added) continue;
    doc->DeleteObject(picked, true);
    added->EnableGrips(true);
    ON_SimpleArray<CRhinoGripObject*> grips;
    added->GetGrips(grips);

    // Surface points at each grip's parameters, from S as it was added.
    std::vector<ON_3dPoint> at(grips.Count(), ON_3dPoint::UnsetPoint);
    std::vector<ON_2dex> cv(grips.Count());
    for (int g = 0; g < grips.Count(); g++) {
      double u = 0, v = 0;
      if (grips[g]->GetSurfaceParameters(u, v)) at[(size_t)g] = S.PointAt(u, v);
      cv[(size_t)g] = kit::FirstCVIndex(grips[g]);
    }
    std::vector<CRhinoGripObject*> end_rows;
    for (int g = 0; g < grips.Count(); g++) {
      CRhinoGripObject* grip = grips[g];
      const ON_3dPoint P = grip->Point().point;
      if (!kit::AboveCurve(curve, P)) continue;
      if (cv[(size_t)g].j == 0 || cv[(size_t)g].j == m - 1) end_rows.push_back(grip);
      double best = kFarDistance;
      int best_grip = -1;
      for (int h = 0; h < grips.Count(); h++) {
        if (cv[(size_t)h].i != cv[(size_t)g].i || !at[(size_t)h].IsValid()) continue;
        const double d = DistanceToCurve(curve, at[(size_t)h]);
        if (d < best) best = d, best_grip = h;
      }
      if (best_grip >= 0) grip->MoveGrip(ON_3dPoint(at[(size_t)best_grip].x, at[(size_t)best_grip].y, P.z));
    }
    if (!H_started) H = kLowestHeight, H_started = true;
    for (const CRhinoGripObject* g : end_rows) H = std::max(H, g->Point().point.z);
    for (CRhinoGripObject* g : end_rows) {
      const ON_3dPoint p = g->Point().point;
      g->MoveGrip(ON_3dPoint(p.x, p.y, H));
    }
    if (CRhinoObject* rebuilt = kit::RebuildGripOwner(*doc, added)) rebuilt->EnableGrips(true);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
