// Vechiasteix: recognises prongs and cut-out cylinders by their surfaces and
// puts a straight control curve along each one's axis that captures it.
#include <memory>

#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"

namespace {

const wchar_t* const kNotProngEnglish = L"Selected object is not recognized to be Halvik's prong.\n";

// The three-surface test's message (Japanese "パスします").
const wchar_t* ThreeSurfaceMessage() {
  return kit::Text(kNotProngEnglish,
                   L"選択したオブジェクトは、ハルヴィクのコマンドで生成されたオブジェクトとは認められませんので、パスします。\n");
}
// Every other object's message (Japanese with the half-width "ｽ").
const wchar_t* OtherMessage() {
  return kit::Text(kNotProngEnglish,
                   L"選択したオブジェクトは、ハルヴィクのコマンドで生成されたオブジェクトとは認められませんので、パｽします。\n");
}

void Say(const wchar_t* text) { RhinoApp().PrintText(ON_wString(text).ToUtf8()); }

// The NURBS form of a surface and its one-face brep.
struct SurfaceForm {
  ON_NurbsSurface nurbs;
  std::unique_ptr<ON_Brep> brep;
  bool Make(const ON_Surface* s) {
    if (!s || !s->GetNurbForm(nurbs, 0.0)) return false;
    brep.reset(nurbs.BrepForm());
    return brep != nullptr;
  }
};

// The axis ends of a recognised prong or cylinder: from B to A.
bool AxisEnds(const ON_Brep& brep, ON_3dPoint& A, ON_3dPoint& B, const wchar_t** message) {
  if (brep.FaceCount() == 3) {
    int heads = 0, sides = 0;
    bool a_found = false;
    for (int i = 0; i < 3; i++) {
      SurfaceForm f;
      if (!f.Make(brep.Face(i)->SurfaceOf())) continue;
      const int d0 = f.nurbs.Degree(0), d1 = f.nurbs.Degree(1);
      if (d0 == 2 && (d1 == 2 || d1 == 3)) {
        if (f.brep->VertexCount() > 1) B = f.brep->Vertex(1)->point;
        heads++;
      } else if (d0 == 2 && d1 == 1) {
        if (f.brep->EdgeCount() == 2 && f.brep->VertexCount() > 1) {
          A = f.brep->Vertex(1)->point;
          a_found = true;
        }
        sides++;
      }
    }
    // A side without its two edges gives no axis end: not recognised either.
    if (heads != 1 || sides != 2 || !a_found) {
      *message = ThreeSurfaceMessage();
      return false;
    }
    return true;
  }
  if (brep.FaceCount() == 1) {
    SurfaceForm f;
    if (!f.Make(brep.Face(0)->SurfaceOf())) {
      *message = OtherMessage();
      return false;
    }
    const int d0 = f.nurbs.Degree(0), d1 = f.nurbs.Degree(1);
    // Without exactly two vertices the shape has no axis ends.
    if (d0 != 2 || (d1 != 2 && d1 != 3) || brep.VertexCount() != 2) {
      *message = OtherMessage();
      return false;
    }
    A = brep.Vertex(0)->point;
    B = brep.Vertex(1)->point;
    return true;
  }
  *message = OtherMessage();
  return false;
}

}  // namespace

class CCommandVechiasteix : public kit::ShellCommand {
 public:
  CCommandVechiasteix() : kit::ShellCommand("Vechiasteix") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Vechiasteix)

CRhinoCommand::result CCommandVechiasteix::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  kit::ControlCurveOptions options;
  CRhinoGetObject go;
  go.SetCommandPrompt(kit::Text(L"Select Halvik plongs or Halvik cylinders",
                                L"ハルヴィクのコマンドで生成した爪および、抜型のシリンダーを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  for (;;) {
    go.ClearCommandOptions();
    options.AddTo(go);
    const CRhinoGet::result r = go.GetObjects(1, 0);
    if (r == CRhinoGet::option) {
      options.RaiseCount();
      continue;
    }
    if (r == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (r == CRhinoGet::object) break;
    return CRhinoCommand::failure;
  }

  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    const CRhinoObject* object = ref.Object();
    const ON_Brep* brep = ref.Brep();
    if (!object || !brep) continue;
    ON_3dPoint A = ON_3dPoint::Origin, B = ON_3dPoint::Origin;
    const wchar_t* message = nullptr;
    if (!AxisEnds(*brep, A, B, &message)) {
      Say(message);
      continue;
    }
    auto* record = new ON_MorphControl();
    if (!kit::StraightControlCurve(ON_Line(B, A), options.degree, options.point_count, *record)) {
      delete record;
      continue;
    }
    if (!kit::MorphControlCapture(*doc, record, {object})) return CRhinoCommand::failure;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
