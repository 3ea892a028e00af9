// Moufeind: turns every picked curve by one typed or dragged angle about
// its own axis (an open curve's chord, a closed curve's line from the point
// at mid-domain to its start); with Copy showing "Yes" the unturned curve
// stays as a new curve too.
#include <memory>

#include "kit/curves/self_moves.h"
#include "kit/shell/shell.h"
#include "kit/transforms/drag.h"

class CCommandMoufeind : public kit::ShellCommand {
 public:
  CCommandMoufeind() : kit::ShellCommand("Moufeind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Moufeind)

namespace {

const ON_Color kWhite(255, 255, 255);

double Radians(double degrees) { return degrees * ON_PI / 180.0; }

}  // namespace

// The drag preview: the angle next to the cursor, a white line from the
// base point and every picked curve turned by it.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double degrees = kit::AppliedValue(kit::DragKind::TenDegree, kit::SignedDragDistance(m_base, P));
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"rotation angle %f", degrees, 20));
    dp.SetObjectColor(kWhite);
    dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    for (int i = 0; i < m_count; i++) {
      const ON_Curve* curve = ON_Curve::Cast(m_getter.Object(i).Geometry());
      ON_Xform xf;
      if (!curve || !kit::RotationAboutOwnAxis(*curve, Radians(degrees), &xf)) continue;
      std::unique_ptr<ON_Curve> turned(curve->DuplicateCurve());
      if (turned && turned->Transform(xf)) dp.DrawCurve(*turned, ON_Color::UnsetColor, 0, 0);
    }
  }

  CRhinoGetObject m_getter;  // copy of the curve prompt
  ON_3dPoint m_base;
  int m_count = 0;
};

CRhinoCommand::result CCommandMoufeind::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  if (kit::AskForCurves(go, *this, kit::Text(L"Select curves to rotate", L"回転させる曲線を選択。コマンドヘルプは'H'キー。"),
                        1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  // The toggle's off value shows "Yes" (a copy is kept); it starts on, at "No".
  bool shows_no = true;
  ON_3dPoint B = ON_3dPoint::Origin;
  kit::DragValueRequest req;
  req.kind = kit::DragKind::TenDegree;
  req.base_point = &B;
  req.add_options = [&](CRhinoGet& g, bool) {
    g.AddCommandOptionToggle(RHCMDOPTNAME("Copy"), RHCMDOPTVALUE("Yes"), RHCMDOPTVALUE("No"), shows_no, &shows_no);
  };
  req.make_preview = [&](const ON_3dPoint& base) {
    auto gp = std::make_unique<CHalvikGetPoint>();
    gp->m_getter = go;
    gp->m_base = base;
    gp->m_count = go.ObjectCount();
    return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
  };
  const kit::DragValue value = kit::DragValueInput(req);
  if (!value.complete) return CRhinoCommand::nothing;
  if (value.clicked) RhinoApp().Print(L"MovingDistance is %f\n", value.v);
  const double radians = Radians(kit::AppliedValue(req.kind, value.v));

  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    const ON_Curve* curve = ON_Curve::Cast(ref.Geometry());
    ON_Xform xf;
    if (!curve || !kit::RotationAboutOwnAxis(*curve, radians, &xf)) continue;
    std::unique_ptr<ON_Curve> unturned(curve->DuplicateCurve());
    {
      const CRhinoKeepKinkySurfaces keep;
      (void)keep;
      doc->TransformObject(ref, xf, true, true, true);
    }
    if (!shows_no && unturned) doc->AddCurveObject(*unturned);
    doc->Redraw();
  }
  return CRhinoCommand::success;
}
