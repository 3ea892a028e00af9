// Vichitroux: a centre-pass curve of a surface: the iso curves of the
// confirmed direction at ten or eleven stations averaged control point by
// control point.
#include "kit/grips/curve_centres.h"
#include "kit/grips/uv_picker.h"
#include "kit/shell/shell.h"
#include "kit/stones/circles.h"

class CCommandVichitroux : public kit::ShellCommand {
 public:
  CCommandVichitroux() : kit::ShellCommand("Vichitroux") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Vichitroux)

CRhinoCommand::result CCommandVichitroux::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object);
  go.AcceptString(true);
  go.ClearCommandOptions();
  if (kit::AskObjects(go, *this, L"Select surface", L"サーフェスを選択。コマンドヘルプは'H'キー。", 1, 1) !=
      CRhinoGet::object)
    return CRhinoCommand::failure;
  const CRhinoObjRef& ref = go.Object(0);
  if (const CRhinoObject* obj = ref.Object()) const_cast<CRhinoObject*>(obj)->Select(false, true, true, false);
  const ON_Surface* surface = ref.Surface();
  if (!surface) return CRhinoCommand::failure;

  bool v_direction = true;
  kit::PickDirection(kit::DirectionPicker(), surface, &v_direction);

  // Divided by the iso curves the surface gave.
  const kit::IsoAverage average = kit::AverageIsoCurve(*surface, v_direction, kit::IsoFamily::AlongRows,
                                                       kit::ProbePlace::Middle, kit::IsoDivisor::Used);
  if (!average.curve) return CRhinoCommand::failure;
  doc->AddCurveObject(*average.curve);
  doc->Redraw();
  return CRhinoCommand::success;
}
