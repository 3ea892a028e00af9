// Tiabeistith: trimmer bands along curves on a base: each picked curve's
// control points are pushed along the base's face normals by +d and -d into
// two rails, and a two-rail surface with profiles laid across them is swept
// between the rails; the settings can be changed while the result is shown,
// until Enter.
#include <cwchar>
#include <memory>
#include <vector>

#include "kit/shell/run_bounds.h"
#include "kit/shell/shell.h"
#include "kit/sweeps/rail_layout.h"
#include "kit/sweeps/two_rails.h"
#include "kit/transforms/drag.h"

class CCommandTiabeistith : public kit::ShellCommand {
 public:
  CCommandTiabeistith() : kit::ShellCommand("Tiabeistith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Tiabeistith)

namespace {

constexpr double kDragFactor = 0.1;  // the dragged distance's share that becomes d
constexpr int kLabelCut = 20;

// The grip locations of the curve object with each control point pushed by
// s along the base's face normal at the base point nearest the curve point
// nearest the grip (a nearest base point on an edge or vertex leaves it);
// with `moved` the new object the moved grips make (not in the document).
std::vector<ON_3dPoint> PushedGrips(const CRhinoObject& curve_object, const ON_Brep& base, double s,
                                    std::unique_ptr<CRhinoObject>* moved) {
  std::vector<ON_3dPoint> out;
  const ON_Curve* curve = ON_Curve::Cast(curve_object.Geometry());
  if (!curve) return out;
  std::unique_ptr<CRhinoObject> dup(curve_object.Duplicate());
  if (!dup) return out;
  dup->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  dup->GetGrips(grips);
  for (CRhinoGripObject* g : grips) {
    const ON_3dPoint G = g->Point().point;
    double t = 0;
    curve->GetClosestPoint(G, &t);
    ON_COMPONENT_INDEX ci;
    double u = 0, v = 0;
    if (RhinoBrepClosestPoint(base, curve->PointAt(t), &ci, &u, &v) && ci.m_type == ON_COMPONENT_INDEX::brep_face &&
        ci.m_index >= 0 && ci.m_index < base.FaceCount())
      g->MoveGrip(s * base.m_F[ci.m_index]->NormalAt(u, v));
    out.push_back(g->Point().point);
  }
  if (moved && dup->m_grips) moved->reset(dup->m_grips->NewObject());
  dup->EnableGrips(false);
  return out;
}

// The command's own preview getter: the pushed control points of every
// picked curve and the drag label.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  CHalvikGetPoint(const std::vector<const CRhinoObject*>& curves, const ON_3dPoint& reference, const ON_Brep* base)
      : m_curves(curves), m_reference(reference), m_base(base) {}
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double v = kDragFactor * kit::SignedDragDistance(m_reference, P);
    wchar_t text[64];
    std::swprintf(text, 64, L"offset factor %f", v);
    text[kLabelCut] = 0;
    kit::CursorValueLabel(dp, P, text);
    dp.DrawLine(m_reference, P);
    for (const CRhinoObject* c : m_curves)
      for (double s : {v, -v})
        for (const ON_3dPoint& p : PushedGrips(*c, *m_base, s, nullptr)) dp.DrawPoint(p);
    CRhinoGetPoint::DynamicDraw(dp, P);
  }

 private:
  std::vector<const CRhinoObject*> m_curves;
  ON_3dPoint m_reference;
  const ON_Brep* m_base;
};

// The boxes of the picked curves.
std::vector<ON_BoundingBox> CurveBoxes(const std::vector<const CRhinoObject*>& curves) {
  std::vector<ON_BoundingBox> boxes;
  for (const CRhinoObject* c : curves)
    if (c && c->Geometry()) boxes.push_back(c->Geometry()->BoundingBox());
  return boxes;
}

// One rail: the pushed copy added to the document; null when none was made.
const CRhinoObject* AddRail(CRhinoDoc& doc, const CRhinoObject& curve_object, const ON_Brep& base, double s,
                            std::unique_ptr<ON_Curve>* rail) {
  std::unique_ptr<CRhinoObject> moved;
  PushedGrips(curve_object, base, s, &moved);
  const ON_Curve* c = moved ? ON_Curve::Cast(moved->Geometry()) : nullptr;
  if (!c) return nullptr;
  rail->reset(c->Duplicate());
  return doc.AddCurveObject(**rail);
}

// The fitted rail replaces the unfitted one (in the document as well); the
// rail's object enters the offset list either way.
void FitRail(CRhinoDoc& doc, std::unique_ptr<ON_Curve>& rail, const CRhinoObject*& object,
             std::vector<const CRhinoObject*>& offsets) {
  std::unique_ptr<ON_NurbsCurve> fit = kit::FitRail(*rail);
  const CRhinoObject* added = fit ? doc.AddCurveObject(*fit) : nullptr;
  if (added) {
    doc.DeleteObject(object, true, false);
    rail = std::move(fit);
    object = added;
  }
  offsets.push_back(object);
}

}  // namespace

CRhinoCommand::result CCommandTiabeistith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  kit::RailLayoutSettings s;
  std::vector<const CRhinoObject*> curves;
  for (;;) {
    CRhinoGetObject go;
    go.SetGeometryFilter(ON::curve_object);
    go.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
    go.SetCommandPrompt(kit::Text(L"Select curves", L"曲線を選択"));
    kit::AddRailLayoutOptions(go, s, false, true);
    const CRhinoGet::result r = go.GetObjects(1, 0);
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::object) return CRhinoCommand::failure;
    for (int i = 0; i < go.ObjectCount(); i++) curves.push_back(go.Object(i).Object());
    break;
  }
  std::unique_ptr<ON_Brep> base;
  {
    CRhinoGetObject gb;
    gb.SetGeometryFilter(ON::surface_object);
    gb.SetCommandPrompt(kit::Text(L"Select base surface or polysurface",
                                  L"リファレンスとなるサーフェス、または、ポリサーフェスを選択"));
    gb.GetObjects(1, 1);
    if (gb.CommandResult() != CRhinoCommand::success || gb.ObjectCount() < 1) return CRhinoCommand::failure;
    if (const CRhinoObject* o = gb.Object(0).Object()) const_cast<CRhinoObject*>(o)->Select(false, true, true);
    const ON_BrepFace* face = gb.Object(0).Face();
    const ON_Brep* whole = gb.Object(0).Brep();
    if (!face && whole && whole->FaceCount() == 1) face = whole->m_F[0];
    if (face) base.reset(face->BrepForm());
    if (!base) return CRhinoCommand::failure;
  }
  const wchar_t* prompt =
      kit::Text(L"Distance or click origin point on CPlan. then move mouse and click",
                L"目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、オフセット距離を入力して、Enterキーを押してください");
  double d = 0;
  {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(prompt);
    gp.AcceptNumber(true, true);
    const CRhinoGet::result r = gp.GetPoint();
    ON_3dPoint reference(0, 0, 0);
    if (r == CRhinoGet::number) {
      d = gp.Number();
    } else if (r == CRhinoGet::point) {
      reference = gp.Point();
    } else {
      return CRhinoCommand::failure;
    }
    if (r == CRhinoGet::point || d == 0.0) {
      CHalvikGetPoint drag(curves, reference, base.get());
      drag.SetCommandPrompt(prompt);
      drag.AcceptNumber(true, true);
      const CRhinoGet::result r2 = drag.GetPoint();
      if (r2 == CRhinoGet::number)
        d = drag.Number();
      else if (r2 == CRhinoGet::point)
        d = kDragFactor * kit::SignedDragDistance(reference, drag.Point());
      else
        return CRhinoCommand::failure;
    }
  }
  // Rails pushed far beyond a curve's size fold over themselves, and
  // fitting and sweeping them takes minutes.
  if (!kit::DistanceWithin(d, kit::DistanceLimit(CurveBoxes(curves)))) return CRhinoCommand::failure;

  std::vector<const CRhinoObject*> offsets;
  kit::PassObjects pass;
  do {
    pass.DeleteAll(*doc);
    for (const CRhinoObject* o : offsets) doc->DeleteObject(o, true, false);
    offsets.clear();
    kit::EscapeCheck escape;
    for (const CRhinoObject* curve : curves) {
      if (escape.Pressed()) {
        // Nothing of the command stays.
        pass.DeleteAll(*doc);
        for (const CRhinoObject* o : offsets) doc->DeleteObject(o, true, false);
        doc->Redraw();
        return escape.Cancelled();
      }
      if (!curve || !ON_Curve::Cast(curve->Geometry())) continue;
      kit::RailPair pair;
      pair.object1 = AddRail(*doc, *curve, *base, d, &pair.rail1);
      pair.object2 = AddRail(*doc, *curve, *base, -d, &pair.rail2);
      doc->Redraw();
      if (!pair.object1 || !pair.object2) {
        for (const CRhinoObject* o : {pair.object1, pair.object2})
          if (o) offsets.push_back(o);
        continue;
      }
      if (!kit::SameOpenness(*pair.rail1, *pair.rail2)) {
        RhinoApp().Print(L"%ls", kit::Text(L"Both rail-curves must be open or must be closed.",
                                           L"レール曲線は両方とも開いているか閉じていなければなりません。"));
        // Kept in the list, so that the next pass replaces them too.
        offsets.push_back(pair.object1);
        offsets.push_back(pair.object2);
        break;
      }
      if (s.fit_rails) {
        FitRail(*doc, pair.rail1, pair.object1, offsets);
        FitRail(*doc, pair.rail2, pair.object2, offsets);
      } else {
        offsets.push_back(pair.object1);
        offsets.push_back(pair.object2);
      }
      pair.closed = pair.rail1->IsClosed() && pair.rail2->IsClosed();
      kit::RunRailPass(*doc, pair, s, true, kit::SweepOrder::kRail1First, pass);
    }
    doc->Redraw();
  } while (kit::RailLayoutAdjust(s, false, !kit::IsJapanese() || !s.fit_rails));

  if (!s.make_profiles) pass.DeleteProfiles(*doc);
  doc->Redraw();
  return CRhinoCommand::success;
}
