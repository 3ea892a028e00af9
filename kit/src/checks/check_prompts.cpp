// Prompts the check commands share.
#include "kit/checks/check_prompts.h"

#include "kit/checks/deviation_dots.h"

namespace kit {

// Loops on GetObjects until the result is neither an option change nor typed text, which goes to
// HelpKey. It returns the raw result, so callers must check both the result and the object count
// themselves.
CRhinoGet::result GetObjectsWithHelp(CRhinoGetObject& go, const ShellCommand& command, int minimum, int maximum) {
  for (;;) {
    const CRhinoGet::result r = go.GetObjects(minimum, maximum);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    return r;
  }
}

// Succeeds only with exactly two surfaces picked here, as reference objects and preselected
// objects are not taken.
bool PickSurfaceCouple(CRhinoGetObject& go, const ShellCommand& command) {
  go.SetGeometryFilter(ON::surface_object);
  go.EnableReferenceObjectSelect(false);
  go.EnablePreSelect(false, true);
  go.AcceptString(true);
  go.SetCommandPrompt(Text(L"Select a couple of surfaces", L"ワンセットのサーフェスを選択。コマンドヘルプは'H'キー。"));
  return GetObjectsWithHelp(go, command, 2, 2) == CRhinoGet::object && go.ObjectCount() == 2;
}

// A new number getter is made each round, so add_options adds its options once per prompt. The
// default is kThicknessThreshold. *threshold is written only when a number comes back; a cancel or
// any other result returns false and leaves it untouched.
bool AskThreshold(const wchar_t* japanese_prompt, const std::function<void(CRhinoGet&)>& add_options,
                  double* threshold) {
  for (;;) {
    CRhinoGetNumber gn;
    add_options(gn);
    gn.SetCommandPrompt(Text(L"Threshold distance", japanese_prompt));
    gn.SetDefaultNumber(kThicknessThreshold);
    const CRhinoGet::result r = gn.GetNumber();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::number) return false;
    *threshold = gn.Number();
    return true;
  }
}

// Success is judged by the getter's CommandResult rather than by the return value of GetObjects.
// strict shuts out reference and preselected objects. With deselect, the picked mesh object is
// unselected afterwards. Null is returned on a cancel, on any count other than one, or when the
// pick has no mesh.
const ON_Mesh* PickReferenceMesh(CRhinoGetObject& gm, const wchar_t* english, const wchar_t* japanese, bool strict,
                                 bool deselect) {
  gm.SetCommandPrompt(Text(english, japanese));
  gm.SetGeometryFilter(ON::mesh_object);
  if (strict) {
    gm.EnableReferenceObjectSelect(false);
    gm.EnablePreSelect(false, true);
  }
  gm.GetObjects(1, 1);
  if (gm.CommandResult() != CRhinoCommand::success || gm.ObjectCount() != 1) return nullptr;
  const ON_Mesh* mesh = gm.Object(0).Mesh();
  if (mesh && deselect)
    if (const CRhinoObject* o = gm.Object(0).Object()) const_cast<CRhinoObject*>(o)->Select(false, true, true, false);
  return mesh;
}

}  // namespace kit
