// Daiskiatrar: moves picked faces of polysurfaces by one distance towards
// (or away from) the common centre of all picked faces, the rest of each
// polysurface following.
#include <cmath>
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/transforms/face_edit.h"
#include "kit/shell/shell.h"

class CCommandDaiskiatrar : public kit::ShellCommand {
 public:
  CCommandDaiskiatrar() : kit::ShellCommand("Daiskiatrar") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Daiskiatrar)

namespace {

// The distance of a click at P: a tenth of its distance from the common
// centre C, negative left of C (any negative x difference) or, within 0.01
// of C's x, below it.
double ClickDistance(const ON_3dPoint& C, const ON_3dPoint& P) {
  double d = 0.1 * P.DistanceTo(C);
  if (P.x - C.x < 0.0 || (std::fabs(P.x - C.x) < 0.01 && P.y - C.y < 0.0)) d = -d;
  return d;
}

// The faces moved by the distance at the cursor.
class CHalvikGetPoint : public kit::FaceEditPreview {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double d = ClickDistance(m_base, P);
    const ON_wString label = kit::FormatValueLabel(L"move distance %f", d, 20);
    DrawEdited(dp, [&](int i) { return kit::FaceMoveXform(m_base - m_centres[i], d, m_axes, i, m_count); });
    kit::CursorValueLabel(dp, P, label);
    dp.DrawPoint(m_base);
    dp.DrawPoint(P);
    dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  }
};

}  // namespace

CRhinoCommand::result CCommandDaiskiatrar::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  kit::WorldAxes axes;
  bool copy = false;

  // At least two faces.
  CRhinoGetObject go;
  if (kit::PickSubSurfaces(*this, go,
                           kit::Text(L"Select sub-surfaces to move",
                                     L"移動させるポリサーフェス内のサーフェスを選択。コマンドヘルプは'H'キー。"),
                           2, axes) != CRhinoGet::object)
    return CRhinoCommand::failure;

  kit::FaceEditRecords records;
  if (!records.Collect(go)) return kit::FinishFaceEdit(*doc, records, false, copy);
  const int count = records.Count();
  ON_3dPoint C(0, 0, 0);
  for (int i = 0; i < count; i++) C += records.centres[i];
  C /= (double)count;

  // Distance: typed, or a click measured from the common centre.
  std::vector<ON_Brep*> breps = records.DuplicatePointers();
  double d = 0.0;
  for (;;) {
    CHalvikGetPoint gp;
    gp.m_go = go;
    gp.m_doc = doc;
    gp.m_base = C;
    gp.m_count = count;
    gp.m_centres = records.centres;
    gp.m_breps = breps;
    gp.m_dup_index = records.dup_index;
    gp.m_axes = axes;
    gp.m_pause = 0.0;
    gp.SetCommandPrompt(kit::Text(L"Move distance or select point", L"移動距離または、参照点"));
    kit::SetUpFacePointPrompt(gp, *doc, C, &copy);
    const CRhinoGet::result res = gp.GetPoint();
    if (res == CRhinoGet::option) continue;
    if (res == CRhinoGet::number) {
      d = gp.Number();
    } else if (res == CRhinoGet::point) {
      d = ClickDistance(C, gp.Point());
    } else {
      return CRhinoCommand::cancel;
    }
    break;
  }

  std::vector<ON_COMPONENT_INDEX> faces;
  for (const CRhinoObjRef& pick : records.picks) faces.push_back(pick.GeometryComponentIndex());
  const bool transformed = kit::TransformPickedFaces(
      breps, records.dup_index, faces,
      [&](int i) { return kit::FaceMoveXform(C - records.centres[i], d, axes, i, count); }, doc->AbsoluteTolerance());
  return kit::FinishFaceEdit(*doc, records, transformed, copy);
}
