// Kliafavaind: click-to-measure thickness on a surface, across the solid it
// belongs to (one pick) or to the closest point of a second surface (two).
#include "kit/checks/check_prompts.h"
#include "kit/checks/deviation_dots.h"
#include "kit/checks/thickness_probe.h"
#include "kit/shell/shell.h"

// Measures wall thickness by clicks on a surface. One picked face is measured across its own brep
// through kit::AcrossTheSolid. Two picked faces are measured from the click's foot on the first to
// that foot's foot on the second. The picked objects are unselected first, the chosen measure is
// stored in a kit::ProbeMeasure, and kit::RunThicknessProbe drives the clicks with it, printing
// the given message where no wall is found.
class CCommandKliafavaind : public kit::ShellCommand {
 public:
  CCommandKliafavaind() : kit::ShellCommand("Kliafavaind") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kliafavaind)

CRhinoCommand::result CCommandKliafavaind::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object);
  go.AcceptString(true);
  go.SetCommandPrompt(kit::Text(L"Select 1 or 2 surfaces",
                                L"厚さを測るサーフェス(一枚)を選択して、Enterキーを押すか、または、サーフェス一組(二枚)を選択。"
                                L"コマンドヘルプは'H'キー。"));
  // Fewer than one object, or any other result such as a typed string, ends with failure.
  if (kit::GetObjectsWithHelp(go, *this, 1, 2) != CRhinoGet::object || go.ObjectCount() < 1)
    return CRhinoCommand::failure;
  for (int i = 0; i < go.ObjectCount(); i++)
    if (const CRhinoObject* o = go.Object(i).Object()) const_cast<CRhinoObject*>(o)->Select(false, true, true, false);

  // The first pick's face is the probed surface in both modes, so a pick with no face fails.
  const ON_BrepFace* first = go.Object(0).Face();
  if (!first) return CRhinoCommand::failure;
  const double tolerance = doc->AbsoluteTolerance();
  kit::ProbeMeasure measure;
  if (go.ObjectCount() == 1) {
    const ON_Brep* brep = go.Object(0).Brep();
    if (!brep) return CRhinoCommand::failure;
    // A click projects the clicked point, the preview the cursor's foot.
    measure = [brep, first, tolerance](const ON_3dPoint& p, bool preview, ON_Line* line) {
      return kit::AcrossTheSolid(*brep, *first, p, preview, tolerance, line);
    };
  } else {
    const ON_BrepFace* second = go.Object(1).Face();
    if (!second) return CRhinoCommand::failure;
    // The preview flag is ignored, so the cursor and a click measure alike. A failed foot on
    // either face returns false and no line.
    measure = [first, second](const ON_3dPoint& p, bool, ON_Line* line) {
      ON_3dPoint foot, other;
      if (!kit::SurfaceFoot(*first, p, &foot) || !kit::SurfaceFoot(*second, foot, &other)) return false;
      *line = ON_Line(foot, other);
      return true;
    };
  }
  return kit::RunThicknessProbe(*doc, *first, measure,
                                kit::Text(L"No wall was found behind this point; nothing was added.",
                                          L"この点の裏側に壁が見つかりません。何も追加されませんでした。"));
}
