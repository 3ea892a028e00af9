// Trainaitran: moves every selected object by one distance along the line
// from its own centre towards a target point; chosen world axes can be left
// out of that line.
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/transforms/mode_previews.h"
#include "kit/transforms/object_moves.h"
#include "kit/shell/shell.h"
#include "kit/transforms/transform_engine.h"

class CCommandTrainaitran : public kit::ShellCommand {
 public:
  CCommandTrainaitran() : kit::ShellCommand("Trainaitran") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Trainaitran)

namespace {

// Kept while the plug-in is loaded: the target, the reference point of the
// distance input and the number of selected objects.
ON_3dPoint g_target;
// g_reference is filled by AskValue through prompts.reference. g_count bounds the preview loop to
// the objects picked in this run.
ON_3dPoint g_reference;
int g_count = 0;

// Each flag set to true zeroes that world coordinate in both the centre and the target before the
// direction is taken.
struct IgnoredAxes {
  bool x = false, y = false, z = false;
};

// The unit direction from the object's centre towards the target, with the
// ignored coordinates taken as 0 in both (the stored target is not changed).
bool DirectionOf(const CRhinoObjRef& ref, const ON_3dPoint& target, const IgnoredAxes& ignore, ON_3dVector& dir) {
  ON_3dPoint c;
  if (!kit::ObjectCentre(ref, c)) return false;
  ON_3dPoint t = target;
  if (ignore.x) c.x = t.x = 0.0;
  if (ignore.y) c.y = t.y = 0.0;
  if (ignore.z) c.z = t.z = 0.0;
  dir = t - c;
  dir.Unitize();  // a zero direction stays zero
  return true;
}

// The toggles write through the pointers, so choices made at any prompt persist in the caller's
// ignore and copy.
void AddOptions(CRhinoGet& getter, IgnoredAxes& ignore, bool* copy) {
  kit::AddYesNoToggle(getter, L"XDir_Ignore", L"Ｘ方向を無視", &ignore.x, L"X");
  kit::AddYesNoToggle(getter, L"YDir_Ignore", L"Ｙ方向を無視", &ignore.y, L"Y");
  kit::AddYesNoToggle(getter, L"ZDir_Ignore", L"Ｚ方向を無視", &ignore.z, L"Z");
  kit::AddYesNoToggle(getter, L"Copy", L"コピー", copy, L"Copy");
}

// The second distance prompt: every object moved a tenth of the drag.
class CHalvikGetPoint : public kit::GetPointWithObjectGetter {
 public:
  // b is the signed drag from the reference point. Each copy is moved 0.1·b, the same scale the
  // final move uses for a click.
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double b = kit::SignedDragDistance(g_reference, P);
    kit::CursorValueLabel(dp, P, kit::FormatValueLabel(L"movingdistance %f", 0.1 * b, 20));
    dp.SetObjectColor(ON_Color(255, 255, 255));
    dp.DrawLine(g_reference, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    dp.DrawPoint(g_target);
    for (int i = 0; i < g_count && i < m_go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = m_go.Object(i);
      const CRhinoObject* object = ref.Object();
      if (!object) continue;
      std::unique_ptr<ON_Geometry> copy;
      // Only brep, curve and mesh geometry is duplicated, which matches the object filter. Other
      // types are skipped.
      switch (object->ObjectType()) {
        case ON::brep_object:
          if (ref.Brep()) copy.reset(ref.Brep()->Duplicate());
          break;
        case ON::curve_object:
          if (ref.Curve()) copy.reset(ref.Curve()->Duplicate());
          break;
        case ON::mesh_object:
          if (ref.Mesh()) copy.reset(ref.Mesh()->Duplicate());
          break;
        default:
          break;
      }
      ON_3dVector dir;
      if (!copy || !DirectionOf(ref, g_target, m_ignore, dir)) continue;
      copy->Transform(ON_Xform::TranslationTransformation(dir * (b * 0.1)));
      // A drag within ±0.001 of zero draws no copies, only the line, the label and the target.
      if (b > 0.001 || b < -0.001) {
        if (const ON_Mesh* mesh = ON_Mesh::Cast(copy.get()))
          dp.DrawShadedMesh(*mesh, nullptr);
        else
          kit::DrawMovedCopy(dp, *copy);
      }
    }
  }
  IgnoredAxes m_ignore;
  CRhinoDoc* m_doc = nullptr;
};

}  // namespace

CRhinoCommand::result CCommandTrainaitran::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  IgnoredAxes ignore;
  bool copy = false;

  CRhinoGetObject go;
  // An option re-prompts, and a typed string goes to HelpKey and re-prompts. A command result
  // other than success, such as a cancel, is returned as it stands.
  for (;;) {
    go.SetCommandPrompt(kit::Text(L"Select Object to move", L"移動させるオブジェクトを選択。コマンドヘルプは'H'キー。"));
    go.SetGeometryFilter(ON::curve_object | ON::brep_object | ON::mesh_object);
    go.AcceptString(true);
    const CRhinoGet::result res = go.GetObjects(1, 0);
    if (go.CommandResult() != CRhinoCommand::success) return go.CommandResult();
    if (res == CRhinoGet::option) continue;
    if (res == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (res != CRhinoGet::object) return CRhinoCommand::nothing;
    break;
  }
  g_count = go.ObjectCount();

  // Each pass builds a fresh getter, but the option toggles keep their state in ignore and copy.
  for (;;) {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(kit::Text(L"Target point", L"目的地点をクリック"));
    AddOptions(gp, ignore, &copy);
    const CRhinoGet::result res = gp.GetPoint();
    if (res == CRhinoGet::option) continue;
    if (res != CRhinoGet::point) return CRhinoCommand::nothing;
    g_target = gp.Point();
    break;
  }

  // Distance: a typed number, or a drag from the reference point.
  const wchar_t* prompt =
      kit::Text(L"Distance or click origin point on CPlan. then move mouse and click",
                L"目で見て確認する場合は、CPlan上の適当なところをクリック、数値入力する場合は、移動距離を入力して、Enterキーを押してください");
  kit::ValuePrompts prompts;
  prompts.first_prompt = prompt;
  prompts.second_prompt = prompt;
  prompts.reference = &g_reference;
  // The axis and copy options are offered only on the second prompt.
  prompts.add_options = [&](CRhinoGet& getter, bool second) {
    if (second) AddOptions(getter, ignore, &copy);
  };
  // A typed value for which 10·n is 0, such as 0, asks for the second prompt, so the distance can
  // be dragged instead.
  prompts.typed_needs_second = [](double n) { return 10.0 * n == 0.0; };
  // The preview takes a copy of ignore as it is at that moment, together with the picked objects.
  prompts.make_preview = [&](const ON_3dPoint&) {
    auto gp = std::make_unique<CHalvikGetPoint>();
    gp->m_ignore = ignore;
    gp->m_go = go;
    gp->m_doc = doc;
    return std::unique_ptr<CRhinoGetPoint>(std::move(gp));
  };
  const kit::ValueAnswer answer = kit::AskValue(prompts);
  double d = 0.0;
  switch (answer.stage) {
    case kit::ValueAnswer::Typed:
      // The typed number is scaled by 10 and then by 0.1 at the move, so typing 2 gives d = 20 and
      // a move of 2 units.
      d = 10.0 * answer.number;
      break;
    case kit::ValueAnswer::Clicked:
      // A click gives the raw drag, so the move is a tenth of it, as in the preview.
      d = kit::SignedDragDistance(g_reference, answer.point);
      RhinoApp().Print("MovingDistance is %f\n", d);
      break;
    case kit::ValueAnswer::SecondLeft:
      if (answer.result == CRhinoGet::cancel) return CRhinoCommand::cancel;
      // Leaving the second prompt by any way but cancel still runs the loop below, with a zero
      // move.
      d = 0.0;
      break;
    default:
      return CRhinoCommand::nothing;
  }

  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    ON_3dVector dir;
    if (!ref.Object() || !DirectionOf(ref, g_target, ignore, dir)) continue;
    // With Copy off, the original is replaced by the moved object; with Copy on, it is kept.
    doc->TransformObject(ref, ON_Xform::TranslationTransformation(dir * (d * 0.1)), !copy, false, false);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
