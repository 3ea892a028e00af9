// Diafiakim: fits a profile curve to a straight base line along world X:
// scaled so that its X extent equals the base line's length (in X only, or
// uniformly), then moved along X so that its left edge stands at the base
// line's left end. The profile is replaced in place.
#include "kit/curves/self_moves.h"
#include "kit/shell/shell.h"

class CCommandDiafiakim : public kit::ShellCommand {
 public:
  CCommandDiafiakim() : kit::ShellCommand("Diafiakim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Diafiakim)

namespace {

// A base line straighter than this counts as linear (2^-32).
constexpr double kLinearTolerance = 2.3283064365386963e-10;

}  // namespace

CRhinoCommand::result CCommandDiafiakim::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject gprofile;
  if (kit::AskForCurves(gprofile, *this, kit::Text(L"Select curve to edit", L"編集する曲線を選択。コマンドヘルプは'H'キー。"), 1,
                        1) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const CRhinoObjRef profile_ref = gprofile.Object(0);
  const ON_Curve* profile = profile_ref.Curve();
  if (!profile) return CRhinoCommand::nothing;

  CRhinoGetObject gbase;
  gbase.SetCommandPrompt(kit::Text(L"Select base line", L"整列先の直線を選択"));
  gbase.SetGeometryFilter(ON::curve_object);
  gbase.EnablePreSelect(false, true);
  if (gbase.GetObjects(1, 1) != CRhinoGet::object) return CRhinoCommand::cancel;
  const ON_Curve* base = gbase.Object(0).Curve();
  if (!base) return CRhinoCommand::nothing;
  if (!base->IsLinear(kLinearTolerance)) {
    RhinoApp().Print(L"%ls\n", kit::Text(L"Error!!! Base line in not in a straight line.",
                                         L"Error!!!整列先の直線として選ばれた線は、真っ直ぐではありません。"));
    return CRhinoCommand::failure;
  }

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(kit::Text(L"Scale type: 1D or 2D", L"スケールのタイプを選択。１Ｄまたは、２Ｄ"));
  gi.SetDefaultNumber(1);
  gi.SetLowerLimit(1, false);
  gi.SetUpperLimit(2, false);
  const CRhinoGet::result r = gi.GetInteger();
  if (r != CRhinoGet::number) {
    doc->Redraw();
    return r == CRhinoGet::cancel ? CRhinoCommand::cancel : CRhinoCommand::failure;
  }
  const kit::ProfileFit fit = gi.Number() == 2 ? kit::ProfileFit::two_d : kit::ProfileFit::one_d;

  double base_length = 0.0;
  ON_BoundingBox box;
  if (!base->GetLength(&base_length, 1e-8) || !profile->GetTightBoundingBox(box)) {
    RhinoApp().Print(L"%ls\n", kit::Text(L"Error!!! The curve to edit or the base line could not be measured.",
                                         L"Error!!!編集する曲線または整列先の直線を計測できません。"));
    return CRhinoCommand::failure;
  }
  ON_Xform scale;
  // A profile without X extent cannot be stretched to a length.
  if (!kit::ProfileFitScale(fit, box, base_length, doc->AbsoluteTolerance(), &scale)) {
    RhinoApp().Print(L"%ls\n", kit::Text(L"Error!!! The curve to edit has no width along X.",
                                         L"Error!!!編集する曲線にX方向の幅がありません。"));
    return CRhinoCommand::failure;
  }
  // The scale and the move to the left end are one transform, measured on the
  // scaled curve before the document changes, so the profile is replaced once
  // or not at all.
  ON_Xform fit_xf;
  CRhinoObject* fitted = nullptr;
  if (kit::ProfileFitTransform(*profile, scale, kit::BaseLineLeftEnd(*base).x, &fit_xf))
    fitted = doc->TransformObject(profile_ref, fit_xf, true, true, true);
  if (!fitted) {
    RhinoApp().Print(L"%ls\n", kit::Text(L"Error!!! The curve to edit could not be fitted to the base line.",
                                         L"Error!!!編集する曲線を整列先の直線に合わせられません。"));
    doc->Redraw();
    return CRhinoCommand::failure;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
