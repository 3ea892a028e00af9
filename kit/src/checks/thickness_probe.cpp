// Click-to-measure thickness: the click loop, its preview and what each
// click leaves in the document.
#include "kit/checks/thickness_probe.h"

#include <memory>

#include "kit/checks/deviation_dots.h"
#include "kit/stones/seat_solids.h"

namespace kit {

namespace {

// Passed as the second argument of DistanceText each time a dot's value is formatted.
constexpr int kValueTextLength = 6;
// ProbeValueText compares with a strict less-than, so 0.00005 or any negative length prints as 0,
// while exactly 0.0001 prints as it is.
constexpr double kSmallestValue = 0.0001;  // shorter lines read 0
// The label: white, 24 pixels high, 55 pixels left of and 20 above the cursor.
const ON_Color kProbeWhite(255, 255, 255);
constexpr int kLabelHeight = 24;
constexpr double kLabelLeft = 55.0, kLabelUp = 20.0;

// Point getter whose preview measures at every cursor position. It calls the measure with true as
// its second argument, while the final click in RunThicknessProbe passes false.
class ProbeGetPoint : public CRhinoGetPoint {
 public:
  // Holds references only, so the document and the measure must outlive the getter.
  // RunThicknessProbe builds it from its own arguments on each pass.
  ProbeGetPoint(CRhinoDoc& doc, const ProbeMeasure& measure) : m_doc(doc), m_measure(measure) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    ON_Line line;
    if (m_measure(pt, true, &line)) {
      ON_Xform to_screen;
      // The label is placed in screen space: the cursor is mapped from world to screen and then
      // shifted by kLabelLeft and kLabelUp. If the viewport gives no transform, the label is
      // skipped but the line is still drawn.
      if (dp.VP().GetXform(ON::world_cs, ON::screen_cs, to_screen)) {
        const ON_3dPoint s = to_screen * pt;
        dp.DrawString(ProbeLabel(line.Length()), kProbeWhite, ON_2dPoint(s.x - kLabelLeft, s.y - kLabelUp), false,
                      kLabelHeight, L"System");
      }
      dp.DrawCurve(ON_LineCurve(line), kProbeWhite, 0, 0);
    }
    // The base class draws after the probe line, on top of it.
    CRhinoGetPoint::DynamicDraw(dp, pt);
    m_doc.Redraw();
  }

 private:
  CRhinoDoc& m_doc;
  const ProbeMeasure& m_measure;
};

// Adds the line and its dot, both or neither.
bool AddProbeResult(CRhinoDoc& doc, const ON_Line& line) {
  // The curve takes the document's default attributes plus arrowheads at both ends. The dot is
  // built from DefaultAttributes, so it carries no arrowheads.
  ON_3dmObjectAttributes attributes;
  doc.GetDefaultObjectAttributes(attributes);
  attributes.m_object_decoration = ON::both_arrowhead;
  CRhinoCurveObject* curve = doc.AddCurveObject(line, &attributes);
  if (!curve) return false;
  auto dot = std::make_unique<CRhinoTextDot>(doc.DefaultAttributes());
  dot->SetTextString(ProbeValueText(line.Length()));
  dot->SetPoint(line.PointAt(0.5));
  // If the dot cannot be added, the curve that was already added is deleted again. That way a
  // failed click leaves nothing behind.
  if (!doc.AddObject(dot.get())) {
    doc.DeleteObject(curve, true, true);
    return false;
  }
  // Released only after AddObject succeeded. On any earlier return, the unique_ptr frees the dot.
  dot.release();
  return true;
}

}  // namespace

ON_wString ProbeValueText(double length) {
  return DistanceText(length < kSmallestValue ? 0.0 : length, kValueTextLength);
}

ON_wString ProbeLabel(double length) {
  ON_wString s;
  s.Format(Text(L"Current tickness is %f mm", L"ここの厚さは %f mm"), length);
  return s;
}

// Takes the face point closest to `from` and the face normal there, then asks PartWallProbe for a
// wall along that normal. Returns false and leaves *line untouched if the closest point fails, the
// foot is invalid, the normal is zero or no wall is found.
bool AcrossTheSolid(const ON_Brep& brep, const ON_Surface& face, const ON_3dPoint& from, bool project_foot,
                    double tolerance, ON_Line* line) {
  double u = 0, v = 0;
  if (!face.GetClosestPoint(from, &u, &v)) return false;
  const ON_3dPoint foot = face.PointAt(u, v);
  const ON_3dVector normal = face.NormalAt(u, v);
  if (!foot.IsValid() || normal.IsZero()) return false;
  ON_3dPoint wall;
  bool found = false;
  // With project_foot set, the search starts at the foot on the face; otherwise it starts at the
  // original point.
  PartWallProbe(brep, project_foot ? foot : from, normal, foot, foot, tolerance, &wall, &found);
  if (!found) return false;
  *line = ON_Line(foot, wall);
  return true;
}

// Repeats one point pick per pass, constrained to the surface, until GetPoint returns anything but
// a point. It returns success even after Escape. A click that cannot be measured or stored prints
// no_line_message and asks again.
CRhinoCommand::result RunThicknessProbe(CRhinoDoc& doc, const ON_Surface& surface, const ProbeMeasure& measure,
                                        const wchar_t* no_line_message) {
  for (;;) {
    // A fresh getter is built for each click.
    ProbeGetPoint gp(doc, measure);
    gp.SetCommandPrompt(Text(L"Location of check point", L"厚みをチェックするポイントをクリック"));
    gp.Constrain(surface, false);
    if (gp.GetPoint() != CRhinoGet::point) break;
    ON_Line line;
    // Short-circuit: nothing is added to the document unless the measure produced a line.
    if (!measure(gp.Point(), false, &line) || !AddProbeResult(doc, line)) {
      RhinoApp().PrintText(ON_wString(no_line_message).ToUtf8() + "\n");
      continue;
    }
    doc.Redraw();
  }
  return CRhinoCommand::success;
}

}  // namespace kit
