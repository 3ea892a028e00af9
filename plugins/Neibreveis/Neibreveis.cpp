// Neibreveis: places stone circles of a typed diameter wherever the user
// clicks on a base surface, in the tangent plane there (not seated).
#include "kit/stones/circle_layout.h"
#include "kit/shell/shell.h"

class CCommandNeibreveis : public kit::ShellCommand {
 public:
  CCommandNeibreveis() : kit::ShellCommand("Neibreveis") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Neibreveis)

CRhinoCommand::result CCommandNeibreveis::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // These values outlive each pass of the click loop. Each new point getter is set up from them,
  // so a changed option carries over to later clicks.
  bool show_profile = false;
  double distance = 0.1;

  // Base surface; typed text is the help key.
  CRhinoGetObject gs;
  gs.SetGeometryFilter(ON::surface_object);
  gs.AcceptString(true);
  for (;;) {
    gs.SetCommandPrompt(kit::Text(L"Select surface to orient on", L"円を配置するサーフェスを選択。コマンドヘルプは'H'キー。"));
    const CRhinoGet::result res = gs.GetObjects(1, 1);
    // Typed text goes to the help key and the surface prompt repeats. Any result other than an
    // object ends the command with success.
    if (res == CRhinoGet::string) {
      HelpKey(gs.String());
      continue;
    }
    if (res != CRhinoGet::object) return CRhinoCommand::success;
    break;
  }
  const CRhinoObjRef& base = gs.Object(0);
  kit::UnselectPick(base);
  doc->Redraw();
  const ON_Surface* surface = base.Surface();
  // When the pick is a face of a polysurface rather than a surface, the face's underlying surface
  // is used.
  if (!surface && base.Face()) surface = base.Face()->SurfaceOf();
  if (!surface) return CRhinoCommand::cancel;

  // Diameter.
  double radius = 0.0;
  for (;;) {
    CRhinoGetObject gd;
    gd.EnablePreSelect(false, true);
    gd.AcceptNumber(true, true);
    gd.AcceptNothing(true);
    gd.SetCommandPrompt(kit::Text(L"Diameter", L"円の直径"));
    // A number is needed here. Enter, cancel or anything else ends the command.
    if (gd.GetObjects(1, 1) != CRhinoGet::number) return CRhinoCommand::success;
    // A diameter that AcceptDiameter refuses is asked again. An accepted one is halved: 1.5 gives
    // a radius of 0.75.
    if (!kit::AcceptDiameter(gd.Number())) continue;
    radius = gd.Number() * 0.5;
    break;
  }

  // One circle per click, until the point prompt is left.
  for (;;) {
    // The getter is rebuilt on every pass, so the preview uses the current radius, profile toggle
    // and spacing.
    kit::CHalvikGetPoint_set gp;
    gp.m_surface = surface;
    gp.m_radius = radius;
    gp.m_show_profile = show_profile;
    gp.m_distance = distance;
    kit::AddToggleOption(gp, L"ShowProfile", L"断面線を表示", &show_profile);
    // The spacing from before this prompt is kept. RefuseZeroSpacing receives it together with the
    // value the option may have changed.
    const double previous = distance;
    kit::AddSpacingOption(gp, &distance);
    gp.SetCommandPrompt(kit::Text(L"Location of circle.To chande diameter,number input and press Enter",
                                  L"配置する位置でクリック。円の直径の変更は、数値を入力してEnterキー"));
    gp.Constrain(*surface, false);
    gp.AcceptNumber(true, true);
    switch (gp.GetPoint()) {
      case CRhinoGet::option:
        kit::RefuseZeroSpacing(&distance, previous);
        break;
      case CRhinoGet::number:
        // A typed number changes the diameter for later clicks only if AcceptDiameter allows it.
        // For example, 2 gives a radius of 1.
        if (kit::AcceptDiameter(gp.Number())) radius = gp.Number() * 0.5;
        break;
      case CRhinoGet::point: {
        kit::CirclePlacement pl;
        // A circle is added only if a tangent placement is found at the clicked point. Otherwise
        // the click adds nothing and the loop goes on.
        if (kit::TangentCircleOnSurface(*surface, gp.Point(), radius, pl))
          kit::AddStoneCircle(*doc, pl.curve, doc->DefaultAttributes());
        break;
      }
      // Cancel, Enter or any other result leaves the loop and ends the command with success.
      default:
        return CRhinoCommand::success;
    }
  }
}
