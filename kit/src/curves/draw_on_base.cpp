// The draw-on-base point loop, its preview and the final curve.
#include "kit/curves/draw_on_base.h"

#include "kit/shell/help_prompt.h"
#include "kit/shell/shell.h"

namespace kit {

namespace {

// Range of the Degree option offered while drawing.
constexpr int kMinDrawDegree = 3;
constexpr int kMaxDrawDegree = 11;

// The curve through the points so far and the cursor, with the cursor point.
class DrawPreview : public CRhinoGetPoint {
 public:
  // m_points is the preview's own copy of the points so far. The cursor point is added to it only
  // for the length of one frame.
  DrawPreview(const ON_3dPointArray& points, int knot_style, int degree)
      : m_points(points), m_knot_style(knot_style), m_degree(degree) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    m_points.Append(P);
    // Interpolated without end tangents. If interpolation fails, only the cursor point is drawn.
    std::unique_ptr<ON_NurbsCurve> c(RhinoInterpCurve(m_degree, m_points, nullptr, nullptr, m_knot_style));
    dp.DrawPoint(P);
    if (c) dp.DrawCurve(*c, ON_Color::UnsetColor, 0, 0);
    // Without this removal, every preview frame would add one more point to the curve.
    m_points.Remove(m_points.Count() - 1);
  }

 private:
  ON_3dPointArray m_points;
  int m_knot_style;
  int m_degree;
};

}  // namespace

// Picks exactly one object and then deselects it, so it does not stay highlighted while points are
// drawn on it. It redraws the active document, not necessarily the one the caller holds.
bool AskForDrawBase(CRhinoGetObject& go, const ShellCommand& command, const wchar_t* prompt, unsigned int filter) {
  go.SetCommandPrompt(prompt);
  go.SetGeometryFilter(filter);
  if (!GetObjectsWithHelpKey(go, command, 1, 1)) return false;
  if (const CRhinoObject* o = go.Object(0).Object()) const_cast<CRhinoObject*>(o)->Select(false, true, true);
  if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
  return true;
}

// Each pass builds a fresh preview from the current points. Close is offered from 3 points on and
// Undo from 2, and Enter or Escape ends the loop. The first point also adds a point object as a
// marker, which RemoveMarker deletes.
DrawnPoints DrawPointsOnBase(CRhinoDoc& doc, const std::function<void(CRhinoGetPoint&)>& constrain) {
  DrawnPoints in;
  bool close = false, undo = false;
  for (;;) {
    DrawPreview gp(in.points, in.knot_style, in.degree);
    if (constrain) constrain(gp);
    // Lets the cursor snap back to the first point once a closed shape is possible.
    if (in.points.Count() >= 3) gp.AddConstructionPoint(in.points[0]);
    gp.AddCommandOptionInteger(CRhinoCommandOptionName(L"Degree", Text(L"Degree", L"次数")), &in.degree,
                               Text(L"Degree", L"次数"), kMinDrawDegree, kMaxDrawDegree);
    const CRhinoCommandOptionValue knots[] = {{L"Uniform", Text(L"Uniform", L"ユニフォーム")},
                                              {L"chord", Text(L"chord", L"弦")},
                                              {L"sqrt", Text(L"sqrt", L"弦の平行根")}};
    const int knot_index =
        gp.AddCommandOptionList(CRhinoCommandOptionName(L"Knot", Text(L"Knot", L"ノット")), 3, knots, in.knot_style);
    if (in.points.Count() >= 3)
      gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"Close", Text(L"Close", L"閉じる")), RHCMDOPTVALUE("N"),
                                RHCMDOPTVALUE("Y"), close, &close);
    if (in.points.Count() >= 2)
      gp.AddCommandOptionToggle(CRhinoCommandOptionName(L"Undo", Text(L"Undo", L"元に戻す")), RHCMDOPTVALUE("N"),
                                RHCMDOPTVALUE("Y"), undo, &undo);
    gp.SetCommandPrompt(in.points.Count() == 0 ? Text(L"Start of curve", L"サーフェス上をクリック")
                                               : Text(L"Next point", L"サーフェス上をクリック"));
    const CRhinoGet::result r = gp.GetPoint(nullptr, false);
    if (r == CRhinoGet::option) {
      const CRhinoCommandOption* o = gp.Option();
      // knot_style takes the list index in the order given above: 0 Uniform, 1 chord, 2 sqrt.
      if (o && o->m_index == knot_index && o->m_list_option_current >= 0) in.knot_style = o->m_list_option_current;
      // Closing appends a copy of the first point, so the curve ends where it starts, and drawing
      // stops.
      if (close) {
        in.points.Append(in.points[0]);
        break;
      }
      // Removes only the last point and resets the toggle, so the next pass shows Undo as off
      // again.
      if (undo) {
        in.points.Remove(in.points.Count() - 1);
        undo = false;
      }
      continue;
    }
    if (r != CRhinoGet::point) break;
    in.points.Append(gp.Point());
    if (in.points.Count() == 1) in.marker = doc.AddPointObject(gp.Point());
  }
  return in;
}

// Needs at least 2 points. The curve is interpolated once to read its start derivative, then
// interpolated again with that vector as both the start and the end tangent.
std::unique_ptr<ON_NurbsCurve> FinalDrawnCurve(const DrawnPoints& in) {
  if (in.points.Count() < 2) return nullptr;
  std::unique_ptr<ON_NurbsCurve> first(RhinoInterpCurve(in.degree, in.points, nullptr, nullptr, in.knot_style));
  if (!first) return nullptr;
  const ON_3dVector D = first->DerivativeAt(first->Domain()[0]);
  return std::unique_ptr<ON_NurbsCurve>(RhinoInterpCurve(in.degree, in.points, &D, &D, in.knot_style));
}

// Clears the pointer after deleting, so a second call deletes nothing.
void RemoveMarker(CRhinoDoc& doc, DrawnPoints& in) {
  doc.Redraw();
  if (in.marker) doc.DeleteObject(in.marker, true);
  in.marker = nullptr;
  doc.Redraw();
}

}  // namespace kit
