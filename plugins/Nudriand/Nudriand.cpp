// Nudriand: picked curves laid onto a reference mesh by moving their
// control points, pass after pass, until no control point needs to move by
// more than 0.01.
#include <vector>

#include "kit/curves/curve_point_tools.h"
#include "kit/grips/mesh_attach.h"

class CCommandNudriand : public kit::ShellCommand {
 public:
  CCommandNudriand() : kit::ShellCommand("Nudriand") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Nudriand)

CRhinoCommand::result CCommandNudriand::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The curves: wire curves only, so no surface edge.
  std::vector<CRhinoObjRef> curves;
  const wchar_t* prompt =
      kit::Text(L"Select curve to attach", L"メッシュにアタッチさせる曲線を選択。コマンドヘルプは'H'キー。");
  if (!kit::AskForCurveList(*this, prompt, true, curves))
    return CRhinoCommand::failure;

  CRhinoGetObject gm;
  gm.SetCommandPrompt(kit::Text(L"Select mesh to attach to", L"リファレンスとなるメッシュオブジェクトを選択"));
  gm.SetGeometryFilter(ON::mesh_object);
  if (gm.GetObjects(1, 1) != CRhinoGet::object || gm.CommandResult() != CRhinoCommand::success)
    return CRhinoCommand::failure;
  const ON_Mesh* mesh = gm.Object(0).Mesh();
  if (!mesh) return CRhinoCommand::failure;
  if (CRhinoObject* o = const_cast<CRhinoObject*>(gm.Object(0).Object())) o->Select(false);

  // One loop per curve: at most 100 passes, Escape polled before each.
  kit::CurveMeshAttachStep step(*mesh);
  kit::AttachLoopSettings settings = kit::AttachLoopSettings::Curves();
  settings.escape_keeps_owner = true;
  for (const CRhinoObjRef& curve : curves) {
    const kit::AttachOutcome out =
        kit::AttachRevolutionLoop(*doc, const_cast<CRhinoObject*>(curve.Object()), {}, step, settings);
    if (out.end == kit::AttachEnd::attached) {
      doc->Redraw();
      return CRhinoCommand::failure;  // already on the mesh: this and later curves stay
    }
    if (out.end == kit::AttachEnd::escape) return CRhinoCommand::cancel;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
