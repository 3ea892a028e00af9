// Paplailt: closes each picked closed curve with a flat cap whose radial
// direction has a chosen degree and control-point count; the radial profile
// is added as a curve too. A curve that is not star-shaped about its centre
// is refused.
#include <memory>
#include <vector>

#include "kit/shell/run_bounds.h"
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"
#include "kit/sweeps/centroid_revolve.h"

class CCommandPaplailt : public kit::ShellCommand {
 public:
  CCommandPaplailt() : kit::ShellCommand("Paplailt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Paplailt)

namespace {
constexpr int kDefaultDegree = 3, kMinDegree = 1, kMaxDegree = 11;
constexpr int kDefaultPointCount = 4;
}  // namespace

CRhinoCommand::result CCommandPaplailt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  int degree = kDefaultDegree, point_count = kDefaultPointCount;
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.AcceptString(true);
  const auto options = [&](CRhinoGetObject& g) {
    if (point_count <= degree)
      RhinoApp().Print(kit::Text(L"Number of Control points must more than degree",
                                 L"コントロールポイント数は次数よりも多くなければなりません"));
    g.AddCommandOptionInteger(CRhinoCommandOptionName(L"Degree", kit::Text(L"Degree", L"次数")), &degree,
                              kit::Text(L"V Direction Degree", L"サーフェスのＶ方向の次数"), kMinDegree, kMaxDegree);
    g.AddCommandOptionInteger(
        CRhinoCommandOptionName(L"NumberOfCVPoints", kit::Text(L"NumberOfCVPoints", L"コントロールポイント数")),
        &point_count, kit::Text(L"Number of V Direction CVPoints", L"サーフェスのＶ方向のコントロールポイント数"),
        ON_UNSET_VALUE, kit::kMaxTypedCount);
  };
  if (kit::AskObjects(go, *this, L"Select closed curves or closed edges to cap",
                      L"キャップをする閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。", 1, 0,
                      options) != CRhinoGet::object)
    return CRhinoCommand::nothing;

  // Escape between curves takes back what this run added.
  std::vector<const CRhinoObject*> added;
  kit::EscapeCheck escape;
  for (int i = 0; i < go.ObjectCount(); i++) {
    if (escape.Pressed()) {
      for (const CRhinoObject* o : added)
        if (o) doc->DeleteObject(o, true, false);
      doc->Redraw();
      return escape.Cancelled();
    }
    const ON_Curve* curve = go.Object(i).Curve();
    kit::RevolveFrame frame;
    if (!curve || !kit::MakeRevolveFrame(*curve, kit::kFineCapAnalysisCount, &frame)) continue;
    if (frame.analysis->IsClosed() && kit::FanFolds(*curve, frame.centre, frame.normal, doc->AbsoluteTolerance())) {
      RhinoApp().Print(kit::kFoldedFanMessage.Get());
    } else if (frame.analysis->IsClosed()) {
      const ON_LineCurve line(curve->PointAtStart(), frame.centre);
      // A count not above the degree gives no profile: nothing is built for
      // this curve (the warning before the prompt told the user).
      std::unique_ptr<ON_NurbsCurve> profile(RhinoRebuildCurve(&line, degree, point_count));
      if (profile) {
        added.push_back(doc->AddCurveObject(*profile));
        if (auto srf = kit::CapSurface(*curve, *profile, frame.centre, frame.normal))
          added.push_back(doc->AddSurfaceObject(*srf));
      }
    } else {
      RhinoApp().Print(kit::Text(L"Curve or edge must be closed.\n",
                                 L"閉じていない曲線、閉じていないエッジにキャップは出来ません。\n"));
    }
    doc->Redraw();
  }
  return CRhinoCommand::success;
}
