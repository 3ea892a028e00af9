// Plainoubos: pulls every control point of each picked curve onto a
// reference surface (or a face of a polysurface) or polysurface, curve by
// curve, turn after turn, towards the reference's closest point.
#include <memory>
#include <vector>

#include "kit/curves/curve_point_tools.h"
#include "kit/shell/shell.h"
#include "kit/grips/surface_attach.h"

class CCommandPlainoubos : public kit::ShellCommand {
 public:
  CCommandPlainoubos() : kit::ShellCommand("Plainoubos") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Plainoubos)

CRhinoCommand::result CCommandPlainoubos::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // The curves: wire curves only, so no surface edge.
  std::vector<CRhinoObjRef> curves;
  if (!kit::AskForCurveList(*this, kit::Text(L"Select curves", L"アタッチする曲線を選択。コマンドヘルプは'H'キー。"), true,
                            curves))
    return CRhinoCommand::failure;

  // The reference: one surface or face, or with the toggle off any surface
  // or polysurface.
  const bool japanese = kit::IsJapanese();
  bool surface_only = true;
  CRhinoObjRef picked;
  for (;;) {
    CRhinoGetObject gr;
    gr.SetCommandPrompt(surface_only ? kit::Text(L"Select surface or polysurface to attach to",
                                                 L"リファレンスとなるサーフェス、または、ポリサーフェスを選択")
                                     : kit::Text(L"Select surface or polysurface to attach to",
                                                 L"リファレンスとなるサーフェス、またはポリサーフェスを選択"));
    gr.SetGeometryFilter(surface_only ? ON::surface_object : ON::surface_object | ON::polysrf_filter);
    gr.AddCommandOptionToggle(
        japanese ? CRhinoCommandOptionName(L"Selection", L"ベースとなるオブジェクト") : RHCMDOPTNAME("Selection"),
        japanese ? CRhinoCommandOptionValue(L"PolysurfaceEnable", L"ポリサーフェスも選択")
                 : RHCMDOPTVALUE("PolysurfaceEnable"),
        japanese ? CRhinoCommandOptionValue(L"Surface", L"限定したサーフェスを選択") : RHCMDOPTVALUE("SurfaceOnly"),
        surface_only, &surface_only);
    const CRhinoGet::result r = gr.GetObjects(1, 1);
    if (r == CRhinoGet::option) continue;
    if (gr.CommandResult() != CRhinoCommand::success || gr.ObjectCount() < 1) return CRhinoCommand::failure;
    picked = gr.Object(0);
    break;
  }
  if (CRhinoObject* o = const_cast<CRhinoObject*>(picked.Object())) o->Select(false, true, true, false);
  std::unique_ptr<ON_Brep> reference;
  if (surface_only)
    reference.reset(picked.Face() ? picked.Face()->BrepForm() : nullptr);
  else
    reference.reset(picked.Brep() ? picked.Brep()->Duplicate() : nullptr);
  if (!reference) return CRhinoCommand::failure;

  // One loop per curve; each curve is replaced by its own result.
  kit::CurveAttachStep step(*reference);
  const kit::AttachLoopSettings settings = kit::AttachLoopSettings::Curves();
  for (const CRhinoObjRef& curve : curves)
    kit::AttachRevolutionLoop(*doc, const_cast<CRhinoObject*>(curve.Object()), {}, step, settings);
  doc->Redraw();
  return CRhinoCommand::success;
}
