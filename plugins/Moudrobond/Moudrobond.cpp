// Moudrobond: moves every picked stone circle along its own normal by one
// distance, typed or dragged; with MoveSetObjects the objects sitting on each
// circle's axis (the stone, its seat) move with it.
#include <memory>
#include <vector>

#include "kit/stones/circles.h"
#include "kit/transforms/drag.h"
#include "kit/shell/shell.h"

class CCommandMoudrobond : public kit::ShellCommand {
 public:
  CCommandMoudrobond() : kit::ShellCommand("Moudrobond") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Moudrobond)

namespace {

// The picked stone circle of a reference: a curve object passing the test.
bool PickedCircle(const CRhinoObjRef& ref, kit::StoneCircle& sc) {
  const CRhinoObject* obj = ref.Object();
  if (!obj || obj->ObjectType() != ON::curve_object) return false;
  return kit::FullCircleTest(kit::PickedCurve(ref), &sc);
}

// A document object the sensors may catch: an unlocked curve or brep among
// the visible, active objects, with the centre of its tight bounding box.
struct SensorCandidate {
  const CRhinoObject* object;
  ON_3dPoint center;
};

std::vector<SensorCandidate> SensorCandidates(CRhinoDoc& doc) {
  std::vector<SensorCandidate> out;
  CRhinoObjectIterator it(doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  for (CRhinoObject* obj = it.First(); obj; obj = it.Next()) {
    if (obj->IsLocked()) continue;
    if (obj->ObjectType() != ON::brep_object && obj->ObjectType() != ON::curve_object) continue;
    ON_BoundingBox box;
    if (!obj->GetTightBoundingBox(box, false, nullptr)) continue;
    out.push_back({obj, box.Center()});
  }
  return out;
}

// The objects on one circle's axis: those whose box centre lies closer than
// a tenth of the diameter to the segment C +- length * n. The circle itself
// is among them.
std::vector<const CRhinoObject*> SetObjectSensor(const std::vector<SensorCandidate>& candidates,
                                                 const kit::StoneCircle& sc, double length) {
  std::vector<const CRhinoObject*> found;
  const ON_LineCurve sensor(sc.center + sc.normal * length, sc.center - sc.normal * length);
  for (const SensorCandidate& c : candidates) {
    double t = 0.0;
    if (!sensor.GetClosestPoint(c.center, &t)) continue;
    if (c.center.DistanceTo(sensor.PointAt(t)) < 0.1 * 2.0 * sc.radius) found.push_back(c.object);
  }
  return found;
}

// The second distance prompt's preview: the value beside the cursor, a
// white line from the reference point and every circle moved by the value.
class CHalvikGetPoint_Normal : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_Normal() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double a = kit::SignedDragDistance(m_B, P);
    kit::CursorValueLabel(dp, P, kit::CursorValueText(kit::DragKind::Distance, a));
    dp.DrawLine(m_B, P, ON_Color(255, 255, 255), 0, 0xFFFFFFFF);
    for (int i = 0; i < m_count && i < m_go.ObjectCount(); i++) {
      kit::StoneCircle sc;
      if (!PickedCircle(m_go.Object(i), sc)) continue;
      std::unique_ptr<ON_Curve> moved(kit::PickedCurve(m_go.Object(i))->Duplicate());
      if (!moved) continue;
      moved->Translate(sc.normal * (0.1 * a));
      dp.DrawCurve(*moved, ON_Color::UnsetColor, 0, 0);
    }
  }

  CRhinoGetObject m_go;  // the picked circles
  ON_3dPoint m_B;        // reference point
  int m_count = 0;
  CRhinoDoc* m_doc = nullptr;
};

}  // namespace

CRhinoCommand::result CCommandMoudrobond::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  bool move_set = false;
  double sensor_length = 3.0;

  // Circles; typed text asks again (the help letter opens the help page first).
  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.EnableGroupSelect(true);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select circles to move normal direction",
                      L"法線方向に移動させる円を選択。コマンドヘルプは'H'キー。", 1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const int count = go.ObjectCount();

  // Options; anything but an option goes on with the current values.
  for (;;) {
    CRhinoGetOption gopt;
    const bool ja = kit::IsJapanese();
    gopt.AddCommandOptionToggle(CRhinoCommandOptionName(L"MoveSetObjects", ja ? L"セットのオブジェクトも移動" : L"MoveSetObjects"),
                                CRhinoCommandOptionValue(L"No", ja ? L"いいえ" : L"No"),
                                CRhinoCommandOptionValue(L"Yes", ja ? L"はい" : L"Yes"), move_set, &move_set);
    gopt.AddCommandOptionNumber(CRhinoCommandOptionName(L"SenserLength", ja ? L"センサーの長さ" : L"SenserLength"),
                                &sensor_length, kit::Text(L"Senser length", L"センサーの長さを入力"), false, 0.01, 100.0);
    gopt.SetCommandPrompt(kit::Text(L"Select option", L"オプションの選択"));
    if (gopt.GetOption() != CRhinoGet::option) break;
  }

  // The objects on each circle's axis, from the positions before any move;
  // one list per pick, however many there are.
  const std::vector<SensorCandidate> candidates = SensorCandidates(*doc);
  std::vector<std::vector<const CRhinoObject*>> sets(count);
  for (int i = 0; i < count; i++) {
    kit::StoneCircle sc;
    if (PickedCircle(go.Object(i), sc)) sets[i] = SetObjectSensor(candidates, sc, sensor_length);
  }

  // Distance: typed, or dragged with the preview. Leaving a prompt moves nothing.
  ON_3dPoint B = ON_3dPoint::Origin;
  kit::DragValueRequest req;
  req.kind = kit::DragKind::Distance;
  req.base_point = &B;
  req.make_preview = [&](const ON_3dPoint& b) {
    auto gp = std::make_unique<CHalvikGetPoint_Normal>();
    gp->m_go = go;
    gp->m_B = b;
    gp->m_count = count;
    gp->m_doc = doc;
    return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
  };
  const kit::DragValue dv = kit::DragValueInput(req);
  if (!dv.complete || (!dv.typed && !dv.clicked))
    return CRhinoCommand::cancel;
  if (dv.clicked) RhinoApp().Print(L"MovingDistance is %f\n", kit::AppliedValue(kit::DragKind::Distance, dv.v));
  const double distance = kit::AppliedValue(kit::DragKind::Distance, dv.v);

  for (int i = 0; i < count; i++) {
    const CRhinoObjRef& ref = go.Object(i);
    kit::StoneCircle sc;
    if (!PickedCircle(ref, sc)) continue;
    const ON_Xform xf = ON_Xform::TranslationTransformation(sc.normal * distance);
    if (!ref.Object()->IsDeleted()) doc->TransformObject(ref, xf, true, false, false);
    if (!move_set) continue;
    // An object an earlier circle moved was replaced: it counts as deleted.
    for (const CRhinoObject* obj : sets[i])
      if (!obj->IsDeleted()) doc->TransformObject(obj, xf, true, true, true);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
