// Rugaidaim: offsets one picked curve by a typed distance, the side taken
// from its sample centre and the plane from its mean normal.
#include "kit/curves/offsets.h"
#include "kit/shell/shell.h"

class CCommandRugaidaim : public kit::ShellCommand {
 public:
  CCommandRugaidaim() : kit::ShellCommand("Rugaidaim") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Rugaidaim)

CRhinoCommand::result CCommandRugaidaim::RunCommand(const CRhinoCommandContext& context) {
  constexpr int kSmoothCorner = 3;
  constexpr double kOffsetTolerance = 0.01;
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select curve to offset", L"オフセットする曲線を選択"));
  go.SetGeometryFilter(ON::curve_object);
  if (go.GetObjects(1, 1) != CRhinoGet::object) return CRhinoCommand::cancel;
  const ON_Curve* curve = go.Object(0).Curve();
  if (!curve) return CRhinoCommand::failure;

  CRhinoGetNumber gn;
  gn.SetCommandPrompt(kit::Text(L"Distance", L"オフセット距離"));
  if (gn.GetNumber() != CRhinoGet::number) return CRhinoCommand::failure;
  const double d = gn.Number();

  // The centre's side with the typed distance negated: a positive distance goes outwards.
  ON_SimpleArray<ON_Curve*> out;
  if (kit::MeanPlaneOffset(*curve, -d, kSmoothCorner, kOffsetTolerance, kit::CentroidForm::HundredSample, out) ==
      kit::MeanOffset::no_plane)
    return CRhinoCommand::cancel;
  for (int i = 0; i < out.Count(); i++) {
    doc->AddCurveObject(*out[i]);
    delete out[i];
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
