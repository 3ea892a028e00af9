// Zunirk: adds the finger-hole cylinder of a ring size (by default the one
// the ring makers published last): an open surface about world Y centred on
// the origin, its normals towards the axis.
#include <memory>

#include "kit/stones/circles.h"
#include "kit/rings/ring_size.h"
#include "kit/shell/shell.h"

class CCommandZunirk : public kit::ShellCommand {
 public:
  CCommandZunirk() : kit::ShellCommand("Zunirk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Zunirk)

CRhinoCommand::result CCommandZunirk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  double size = kit::RingSizeFromInfoFile(0.0, kit::RingInfoReadFailure(false));
  double height = 10.0;

  // The ring size to confirm or change, with the cylinder's height.
  CRhinoGetNumber gn;
  gn.SetDefaultNumber(size);
  gn.AcceptString(true);
  const CRhinoGet::result r = kit::AskNumber(
      gn, *this, L"Confirm ring size.If needed,change ring size",
      L"リングのサイズを確認、必要があれば変更してください。'J'キーでヘルプ。", [&](CRhinoGetNumber& g) {
        g.AddCommandOptionNumber(CRhinoCommandOptionName(L"Height", kit::Text(L"Height", L"シリンダーの高さ")),
                                 &height, kit::Text(L"Cylinder heigt", L"シリンダーの高さを入力"), false, 0.1, 100.0);
      });
  if (r != CRhinoGet::number) return CRhinoCommand::failure;
  size = gn.Number();

  std::unique_ptr<ON_NurbsSurface> cylinder(kit::FingerHoleSurface(kit::RingSizeToRadius(size), height));
  if (!cylinder) {
    RhinoApp().Print(L"%ls", kit::InvalidRingSizeMessage());
    return CRhinoCommand::failure;
  }
  if (!doc->AddSurfaceObject(*cylinder)) return CRhinoCommand::failure;
  doc->Redraw();
  return CRhinoCommand::success;
}
