// Troutox: moves or copies stone circles one at a time to a clicked place on
// a base surface, in the tangent plane there (not seated).
#include "kit/stones/circle_layout.h"
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandTroutox : public kit::ShellCommand {
 public:
  CCommandTroutox() : kit::ShellCommand("Troutox") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Troutox)

CRhinoCommand::result CCommandTroutox::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // Copy, show_profile and offset are declared outside both loops, so their values carry over from
  // one circle to the next. offset reaches each preview as m_distance.
  bool copy = false;
  bool show_profile = false;
  double offset = 0.1;

  // Base surface; typed text is the help key.
  CRhinoGetObject gs;
  gs.SetGeometryFilter(ON::surface_object);
  gs.AcceptString(true);
  for (;;) {
    gs.SetCommandPrompt(kit::Text(L"Select base surface", L"ベースとなるサーフェスを選択。コマンドヘルプは'H'キー。"));
    // Exactly one surface is taken. Typed text shows help, and any other result, cancel included,
    // ends the command with failure.
    const CRhinoGet::result res = gs.GetObjects(1, 1);
    if (res == CRhinoGet::string) {
      HelpKey(gs.String());
      continue;
    }
    if (res != CRhinoGet::object) return CRhinoCommand::failure;
    break;
  }
  kit::UnselectPick(gs.Object(0));
  doc->Redraw();
  const ON_Surface* surface = gs.Object(0).Surface();
  // A pick that gives no surface ends the command quietly with success.
  if (!surface) return CRhinoCommand::success;

  // The loop only ends through a return: a cancelled circle pick, or a pick that gives no curve.
  for (;;) {
    // One stone circle.
    CRhinoGetObject go;
    go.EnablePreSelect(false, true);
    kit::SetCirclePickFilters(go);
    go.SetCommandPrompt(kit::Text(L"Select circle to move", L"移動させる円を選択"));
    if (go.GetObjects(1, 1) != CRhinoGet::object) return CRhinoCommand::nothing;
    const CRhinoObjRef picked = go.Object(0);
    const ON_Curve* curve = kit::PickedCurve(picked);
    if (!curve) {
      RhinoApp().Print(L"no curve");
      return CRhinoCommand::success;
    }
    kit::StoneCircle sc;
    // A curve that fails the full-circle test goes straight back to the circle prompt.
    if (!kit::FullCircleTest(curve, &sc)) continue;
    double radius = sc.radius;
    RhinoApp().Print(L"current diameter is %f\n", 2.0 * radius);

    // Its new place; back to the circle prompt afterwards.
    for (;;) {
      // The point getter is built anew on each pass, so it picks up the current radius, offset and
      // toggles.
      kit::CHalvikGetPoint_move gp;
      gp.m_surface = surface;
      gp.m_radius = radius;
      gp.m_distance = offset;
      gp.m_copy = copy;
      gp.m_show_profile = show_profile;
      gp.Constrain(*surface, false);
      gp.AcceptNumber(true, true);
      kit::AddToggleOption(gp, L"Copy", L"コピー", &copy);
      kit::AddToggleOption(gp, L"ShowProfileCurve", L"断面線を表示", &show_profile);
      // The offset from before this prompt is kept, so that RefuseZeroSpacing can weigh the newly
      // set value against it.
      const double previous = offset;
      kit::AddSpacingOption(gp, &offset, kit::SpacingNames::joined);
      gp.SetCommandPrompt(kit::Text(L"Location of circle.To change diameter,input new diameter",
                                    L"移動先のポイントをクリック。円の直径の変更は、数値を打ち込んでEnterキー"));
      const CRhinoGet::result res = gp.GetPoint();
      if (res == CRhinoGet::option) {
        kit::RefuseZeroSpacing(&offset, previous);
        continue;
      }
      if (res == CRhinoGet::number) {
        // Only a diameter that AcceptDiameter allows changes the radius. Typing 2.5 gives a radius
        // of 1.25. Either way the same circle is placed next.
        if (kit::AcceptDiameter(gp.Number())) {
          radius = gp.Number() * 0.5;
          RhinoApp().Print(L"diameter is now %f\n", 2.0 * radius);
        }
        continue;
      }
      if (res == CRhinoGet::point) {
        kit::CirclePlacement pl;
        const CRhinoObject* old = picked.Object();
        // The old circle goes only once its replacement is in the document.
        if (old && kit::TangentCircleOnSurface(*surface, gp.Point(), radius, pl) &&
            kit::AddStoneCircle(*doc, pl.curve, old->Attributes()) && !copy)
          doc->DeleteObject(picked, true, false);
        // Copy goes back to off after every click, so the next placement moves unless Copy is
        // turned on again.
        copy = false;
        doc->Redraw();
      }
      // A click, or any result other than an option or a number, returns to the circle prompt.
      break;
    }
  }
}
