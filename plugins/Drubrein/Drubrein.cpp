// Drubrein: scales picked faces of polysurfaces about their own centres by
// one factor, typed or given by a base point and two reference points, the
// rest of each polysurface following.
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/transforms/face_edit.h"
#include "kit/shell/shell.h"

class CCommandDrubrein : public kit::ShellCommand {
 public:
  CCommandDrubrein() : kit::ShellCommand("Drubrein") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Drubrein)

namespace {

// First reference prompt: the base point, the cursor and the line between.
class CHalvikGetPoint_pre : public CRhinoGetPoint {
 public:
  // Keeps the base point so that each redraw of the preview can draw the rubber band from it to
  // the cursor.
  explicit CHalvikGetPoint_pre(const ON_3dPoint& base) : m_base(base) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    dp.DrawPoint(m_base);
    dp.DrawPoint(P);
    dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  }
  ON_3dPoint m_base;
};

// Second reference prompt: the faces scaled by |P - base| / |P1 - base|.
class CHalvikGetPoint : public kit::FaceEditPreview {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double reference = m_P1.DistanceTo(m_base);
    // The factor is the ratio of the cursor's and the first reference point's distances from the
    // base: with P1 2 units from the base and the cursor 5 away, s = 2.5. A zero reference falls
    // back to 1, so the faces are drawn unscaled.
    const double s = reference > 0.0 ? P.DistanceTo(m_base) / reference : 1.0;
    const ON_wString label = kit::FormatValueLabel(L"scale factor %f", s, 20);
    // Each face i is previewed scaled about its own centre, not about the base point, so separate
    // faces keep their positions relative to each other.
    DrawEdited(dp, [&](int i) { return kit::FaceScaleXform(m_centres[i], s, m_axes); });
    kit::CursorValueLabel(dp, P, label);
    dp.DrawPoint(m_base);
    dp.DrawPoint(m_P1);
    dp.DrawPoint(P);
    dp.DrawLine(m_base, m_P1, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
  }
  ON_3dPoint m_P1;  // first reference point
};

const wchar_t* PickPrompt() {
  return kit::Text(L"Select sub-surfaces to scale",
                   L"スケールするポリサーフェス内のサーフェスを選択。コマンドヘルプは'H'キー。");
}

void RefuseFactor() {
  RhinoApp().Print(kit::Text(L"The scale factor must be greater than 0.\n",
                             L"スケール係数は0より大きい値にしてください。\n"));
}

void RefuseReference() {
  RhinoApp().Print(kit::Text(L"The first reference point must differ from the base point.\n",
                             L"1つ目の参照点は基準点と異なる位置にしてください。\n"));
}

}  // namespace

CRhinoCommand::result CCommandDrubrein::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  kit::WorldAxes axes;
  bool copy = false;

  // Faces; the pick is made once more and its faces are the ones edited.
  CRhinoGetObject go;
  if (kit::PickSubSurfaces(*this, go, PickPrompt(), 1, axes) != CRhinoGet::object) return CRhinoCommand::cancel;
  if (kit::PickSubSurfaces(*this, go, PickPrompt(), 1, axes) != CRhinoGet::object) return CRhinoCommand::cancel;

  kit::FaceEditRecords records;
  // When no face records can be collected, the edit is still finished, with nothing marked as
  // transformed.
  if (!records.Collect(go)) return kit::FinishFaceEdit(*doc, records, false, copy);
  // The first picked face's centre serves as the base point for both reference prompts.
  const ON_3dPoint base = records.centres[0];

  // Factor: typed at once, or from the first and second reference points.
  double s = 0.0;
  ON_3dPoint P1;
  bool have_factor = false;
  for (;;) {
    CHalvikGetPoint_pre gp(base);
    gp.SetCommandPrompt(kit::Text(L"Scale factor or select first point", L"スケールまたは1つ目の参照点"));
    kit::SetUpFacePointPrompt(gp, *doc, base, &copy);
    const CRhinoGet::result res = gp.GetPoint();
    if (res == CRhinoGet::option) continue;
    // A typed number other than 1 is taken as the factor at once: typing 2 gives s = 2 and skips
    // the second prompt. Typing 0 or a negative number is refused and the prompt repeats.
    if (res == CRhinoGet::number && gp.Number() != 1.0) {
      if (gp.Number() <= 0.0) {
        RefuseFactor();
        continue;
      }
      s = gp.Number();
      have_factor = true;
      break;
    }
    // A typed 1 is not used as a factor. It falls through to here and puts the first reference
    // point at the world origin.
    if (res == CRhinoGet::number) {
      P1 = ON_3dPoint::Origin;
    } else if (res == CRhinoGet::point) {
      P1 = gp.Point();
    } else {
      return CRhinoCommand::cancel;
    }
    // Refusing a first reference point at the base keeps the later division by P1's distance from
    // the base away from zero.
    if (P1.DistanceTo(base) <= ON_ZERO_TOLERANCE) {
      RefuseReference();
      continue;
    }
    break;
  }

  std::vector<ON_Brep*> breps = records.DuplicatePointers();
  // When the factor was typed in the first prompt, this loop never runs.
  while (!have_factor) {
    CHalvikGetPoint gp;
    gp.m_go = go;
    gp.m_doc = doc;
    gp.m_base = base;
    gp.m_P1 = P1;
    gp.m_count = records.Count();
    gp.m_centres = records.centres;
    gp.m_breps = breps;
    gp.m_dup_index = records.dup_index;
    gp.m_axes = axes;
    gp.m_pause = 0.0;
    gp.SetCommandPrompt(kit::Text(L"Scale factor or select second point", L"スケールまたは２つ目の参照点 "));
    kit::SetUpFacePointPrompt(gp, *doc, base, &copy);
    const CRhinoGet::result res = gp.GetPoint();
    if (res == CRhinoGet::option) continue;
    if (res == CRhinoGet::number) {
      s = gp.Number();
    } else if (res == CRhinoGet::point) {
      // With P1 4 units from the base and the clicked point 6 away, s = 1.5.
      s = gp.Point().DistanceTo(base) / P1.DistanceTo(base);
    } else {
      return CRhinoCommand::cancel;
    }
    // The test is written as a negation, so a NaN factor is refused along with zero and negative
    // ones.
    if (!(s > 0.0)) {
      RefuseFactor();
      continue;
    }
    have_factor = true;
  }

  std::vector<ON_COMPONENT_INDEX> faces;
  // Each pick's component index names the face within its polysurface that is to be moved.
  for (const CRhinoObjRef& pick : records.picks) faces.push_back(pick.GeometryComponentIndex());
  const bool transformed = kit::TransformPickedFaces(
      breps, records.dup_index, faces, [&](int i) { return kit::FaceScaleXform(records.centres[i], s, axes); },
      doc->AbsoluteTolerance());
  // The copy option set in the prompts is passed on here together with whether any face was
  // transformed.
  return kit::FinishFaceEdit(*doc, records, transformed, copy);
}
