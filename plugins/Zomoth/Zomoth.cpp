// Zomoth: scales each selected object about its own box centre so that its
// box is as long as a reference object's box along the chosen world axes,
// optionally moving it onto the reference's box centre.
#include "kit/transforms/object_moves.h"
#include "kit/shell/shell.h"

class CCommandZomoth : public kit::ShellCommand {
 public:
  CCommandZomoth() : kit::ShellCommand("Zomoth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zomoth)

namespace {

struct Options {
  bool x = true, y = true, z = true, copy = false, align = false;
};

void AddOptions(CRhinoGet& getter, Options& o) {
  kit::AddYesNoToggle(getter, L"XDirScale", L"Ｘ方向ｽｹｰﾙ", &o.x, L"X");
  kit::AddYesNoToggle(getter, L"YDirScale", L"Ｙ方向ｽｹｰﾙ", &o.y, L"Y");
  kit::AddYesNoToggle(getter, L"ZDirScale", L"Ｚ方向ｽｹｰﾙ", &o.z, L"Z");
  kit::AddYesNoToggle(getter, L"Copy", L"コピー", &o.copy, L"Copy");
  kit::AddYesNoToggle(getter, L"Align", L"基準のオブジェクトに整列", &o.align, L"Align");
}

// The factor of one axis: reference extent over object extent; an axis that
// is off, or where either extent is zero, stays unscaled.
double AxisFactor(bool on, double reference, double extent) {
  if (!on || !(reference > ON_ZERO_TOLERANCE) || !(extent > ON_ZERO_TOLERANCE)) return 1.0;
  return reference / extent;
}

const unsigned int kFilter = ON::curve_object | ON::surface_object | ON::mesh_object | ON::polysrf_filter;

}  // namespace

CRhinoCommand::result CCommandZomoth::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // Reference; the pick is made once more and its object is the reference.
  CRhinoGetObject ref_go;
  ref_go.SetCommandPrompt(kit::Text(L"Select reference object", L"基準のオブジェクトを選択。'H'キーでコマンドヘルプ。"));
  ref_go.EnableGroupSelect(true);
  ref_go.SetGeometryFilter(kFilter);
  ref_go.AcceptString(true);
  while (ref_go.GetObjects(1, 1) == CRhinoGet::string) HelpKey(ref_go.String());
  if (ref_go.GetObjects(1, 1) != CRhinoGet::object || ref_go.ObjectCount() < 1) return CRhinoCommand::nothing;
  ON_BoundingBox ref_box;
  if (!kit::TightBoxOf(ref_go.Object(0), ref_box)) return CRhinoCommand::nothing;
  const ON_3dVector R = ref_box.Diagonal();
  const ON_3dPoint C = ref_box.Center();

  Options o;
  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select Object to scale", L"サイズを変更するオブジェクトを選択"));
  go.SetGeometryFilter(kFilter);
  go.EnablePreSelect(false, true);
  for (;;) {
    go.ClearCommandOptions();
    AddOptions(go, o);
    const CRhinoGet::result res = go.GetObjects(1, 0);
    if (res == CRhinoGet::option) continue;
    if (res != CRhinoGet::object) return CRhinoCommand::nothing;
    break;
  }

  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    ON_BoundingBox box;
    if (!ref.Object() || !kit::TightBoxOf(ref, box)) continue;
    if (!o.x && !o.y && !o.z) continue;
    const ON_3dPoint c = box.Center();
    const ON_3dVector e = box.Diagonal();
    const ON_Xform scale = ON_Xform::ScaleTransformation(ON_Plane(c, ON_3dVector(0, 0, 1)), AxisFactor(o.x, R.x, e.x),
                                                         AxisFactor(o.y, R.y, e.y), AxisFactor(o.z, R.z, e.z));
    CRhinoObject* scaled = doc->TransformObject(ref, scale, !o.copy, false, false);
    if (scaled && o.align) doc->TransformObject(scaled, ON_Xform::TranslationTransformation(C - c), true, true, true);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
