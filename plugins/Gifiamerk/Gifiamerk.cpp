// Gifiamerk: lays stone circles on a surface or polysurface by clicking (Set
// mode) and moves or copies stone circles already there (Edit mode). Every
// new circle is put in the tangent plane at the clicked point and seated on
// the face under it.
#include <memory>

#include "kit/stones/circle_layout.h"
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandGifiamerk : public kit::ShellCommand {
 public:
  CCommandGifiamerk() : kit::ShellCommand("Gifiamerk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gifiamerk)

namespace {

void AddModeOption(CRhinoGet& get, bool* edit) {
  kit::AddToggleOption(get, L"Mode", L"動作モード", edit, L"Set", L"円を配置", L"Edit", L"円を移動");
}

// One run: the base duplicate and the values every prompt shares.
class LayoutRun {
 public:
  LayoutRun(CRhinoDoc& doc, std::unique_ptr<ON_Brep> base, bool edit)
      : m_doc(doc), m_base(std::move(base)), m_edit(edit) {}

  // The mode dispatch: runs the modes until one of them ends the command.
  void Run() {
    for (;;) {
      const bool go_on = m_edit ? EditMode() : SetMode();
      if (!go_on) return;
    }
  }

 private:
  // Set mode; false ends the command, true goes to the mode dispatch.
  bool SetMode() {
    m_stage = 0;
    for (;;) {
      CRhinoGetObject go;
      go.EnablePreSelect(false, true);
      go.AcceptNumber(true, true);
      go.AcceptNothing(true);
      AddModeOption(go, &m_edit);
      go.SetCommandPrompt(kit::Text(L"Diameter", L"円の直径"));
      const CRhinoGet::result res = go.GetObjects(1, 1);
      if (res == CRhinoGet::option) return true;
      if (res != CRhinoGet::number) return false;
      if (!kit::AcceptDiameter(go.Number())) continue;
      m_radius = go.Number() * 0.5;
      break;
    }
    for (;;) {
      kit::CHalvikGetPoint_set gp;
      gp.m_base = m_base.get();
      gp.m_radius = m_radius;
      gp.m_stage = m_stage;
      gp.m_flip = m_flip;
      gp.m_show_profile = m_show_profile;
      gp.m_kept_face = m_kept_face;
      gp.m_distance = m_distance;
      gp.AcceptNumber(true, true);
      gp.AcceptString(true);
      kit::AddToggleOption(gp, L"Flip", L"反転", &m_flip);
      kit::AddToggleOption(gp, L"ShowProfile", L"断面線を表示", &m_show_profile);
      const double distance = m_distance;
      kit::AddSpacingOption(gp, &m_distance);
      gp.SetCommandPrompt(kit::Text(L"Location of circle.To chande diameter,number input and press Enter.To select "
                                    L"one-surface,press A-key and press Enter",
                                    L"配置する位置をクリック。円の直径の変更は、数値を入力してEnterキー。サーフェスを限定するにはAキー+Enterキー"));
      const ON_BrepFace* kept = m_base->Face(m_kept_face);
      if (m_stage == 2 && kept && kept->SurfaceOf())
        gp.Constrain(*kept->SurfaceOf(), false);
      else
        gp.Constrain(*m_base, -1, -1, false);

      switch (gp.GetPoint()) {
        case CRhinoGet::option:
          kit::RefuseZeroSpacing(&m_distance, distance);
          break;
        case CRhinoGet::number:
          if (kit::AcceptDiameter(gp.Number())) m_radius = gp.Number() * 0.5;
          break;
        case CRhinoGet::string: {
          const ON_wString typed = gp.String();
          if (typed == L"a" || typed == L"A") m_stage = m_stage == 0 ? 1 : 0;
          break;
        }
        case CRhinoGet::point:
          SetClick(gp.Point());
          break;
        default:
          return true;
      }
    }
  }

  // A click in Set mode. In stage 1 only a click on a face arms stage 2
  // (and places the first circle); in stage 2 circles go on the kept face.
  void SetClick(const ON_3dPoint& point) {
    const ON_BrepFace* kept = m_stage == 2 ? m_base->Face(m_kept_face) : nullptr;
    if (m_stage == 2 && !kept) m_stage = 0;
    kit::CirclePlacement pl;
    if (!kit::PlaceCircleOnBrep(*m_base, point, m_radius, m_flip, kept, pl)) return;
    if (m_stage == 1) {
      m_kept_face = pl.ci;
      m_stage = 2;
    }
    kit::AddStoneCircle(m_doc, pl.curve, m_doc.DefaultAttributes());
  }

  // Edit mode; false ends the command, true goes to the mode dispatch.
  bool EditMode() {
    m_copy = false;
    for (;;) {
      CRhinoGetObject go;
      go.EnablePreSelect(false, true);
      kit::SetCirclePickFilters(go);
      AddModeOption(go, &m_edit);
      go.SetCommandPrompt(kit::Text(L"Select circle to edit", L"移動させる円を選択"));
      const CRhinoGet::result res = go.GetObjects(1, 1);
      if (res == CRhinoGet::option) return true;
      if (res != CRhinoGet::object) return false;
      const CRhinoObjRef picked = go.Object(0);
      const ON_Curve* curve = kit::PickedCurve(picked);
      if (!curve) {
        RhinoApp().Print(L"no curve");
        return true;
      }
      kit::StoneCircle sc;
      if (!kit::FullCircleTest(curve, &sc)) continue;
      m_radius = sc.radius;
      RhinoApp().Print(L"current diameter is %f\n", 2.0 * m_radius);
      MoveCircle(picked);
    }
  }

  // The new place of one picked circle; returns to the circle prompt.
  void MoveCircle(const CRhinoObjRef& picked) {
    for (;;) {
      kit::CHalvikGetPoint_move gp;
      gp.m_base = m_base.get();
      gp.m_radius = m_radius;
      gp.m_distance = m_distance;
      gp.m_flip = m_flip;
      gp.m_copy = m_copy;
      gp.m_show_profile = m_show_profile;
      gp.Constrain(*m_base, -1, -1, false);
      gp.AcceptNumber(true, true);
      kit::AddToggleOption(gp, L"Flip", L"反転", &m_flip);
      kit::AddToggleOption(gp, L"Copy", L"コピー", &m_copy);
      kit::AddToggleOption(gp, L"ShowProfile", L"断面線を表示", &m_show_profile);
      const double distance = m_distance;
      kit::AddSpacingOption(gp, &m_distance);
      gp.SetCommandPrompt(kit::Text(L"Location of circle.To chande diameter,number input and press Enter",
                                    L"移動先のポイントをクリック。円の直径の変更は、数値を打ち込んでEnterキー"));
      switch (gp.GetPoint()) {
        case CRhinoGet::option:
          kit::RefuseZeroSpacing(&m_distance, distance);
          continue;
        case CRhinoGet::number:
          if (kit::AcceptDiameter(gp.Number())) {
            m_radius = gp.Number() * 0.5;
            RhinoApp().Print(L"diameter is now %f\n", 2.0 * m_radius);
          }
          continue;
        case CRhinoGet::point: {
          kit::CirclePlacement pl;
          if (!kit::PlaceCircleOnBrep(*m_base, gp.Point(), m_radius, m_flip, nullptr, pl)) return;
          const CRhinoObject* old = picked.Object();
          // The old circle goes only once its replacement is in the document.
          if (old && kit::AddStoneCircle(m_doc, pl.curve, old->Attributes()) && !m_copy)
            m_doc.DeleteObject(picked, true, false);
          m_copy = false;
          m_doc.Redraw();
          return;
        }
        default:
          return;
      }
    }
  }

  CRhinoDoc& m_doc;
  std::unique_ptr<ON_Brep> m_base;
  bool m_edit = false;
  bool m_flip = false;
  bool m_show_profile = false;
  bool m_copy = false;
  double m_distance = 0.1;
  double m_radius = 0.0;
  int m_stage = 0;
  ON_COMPONENT_INDEX m_kept_face;
};

}  // namespace

CRhinoCommand::result CCommandGifiamerk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  bool edit = false;
  CRhinoGetObject go;
  go.SetGeometryFilter(0x200008);
  go.AcceptString(true);
  for (;;) {
    go.ClearCommandOptions();
    AddModeOption(go, &edit);
    go.SetCommandPrompt(kit::Text(L"Select surface or polysurface to orient on",
                                  L"ベースとなるサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"));
    const CRhinoGet::result res = go.GetObjects(1, 1);
    if (res == CRhinoGet::option) continue;
    if (res == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (res != CRhinoGet::object) return CRhinoCommand::failure;
    break;
  }

  const CRhinoObjRef& ref = go.Object(0);
  const CRhinoObject* obj = ref.Object();
  if (obj && obj->ObjectType() == ON::extrusion_object) {
    RhinoApp().Print(kit::Text(L"Error!!! Extrusion object can not be selected.",
                               L"このコマンドではベースオブジェクトに、「押し出し」は選べません。サーフェスかポリサーフェスを選択してください。"));
    return CRhinoCommand::failure;
  }
  const ON_Brep* brep = ref.Brep();
  if (!obj || !brep) return CRhinoCommand::failure;
  kit::UnselectPick(ref);
  doc->Redraw();

  // The same base serves across every mode switch.
  LayoutRun run(*doc, std::unique_ptr<ON_Brep>(brep->Duplicate()), edit);
  run.Run();
  return CRhinoCommand::nothing;
}
