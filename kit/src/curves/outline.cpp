// Cutting outlines by a radial scan of line/brep intersections.
#include "kit/curves/outline.h"

#include <algorithm>
#include <cmath>

#include "kit/shell/shell.h"
#include "kit/stones/circles.h"

namespace kit {
namespace {

// Used with the fixed step of 0.01 in the flatten loop, so j runs over 0 .. 0.99 of the domain and
// the end is never sampled.
constexpr int kCentreSamples = 100;  // curve points averaged for the flat height
constexpr int kChordLengthKnots = 1;
constexpr int kDefaultCount = 80;  // angles and levels

// Asks one count with its limits; the getter's result.
CRhinoGet::result AskCount(CRhinoGetInteger& gi, const wchar_t* english, const wchar_t* japanese, int lower,
                           int upper) {
  // The same getter is reused for both counts, so each call overwrites the prompt, default and
  // limits.
  gi.SetCommandPrompt(Text(english, japanese));
  gi.SetDefaultNumber(kDefaultCount);
  gi.SetLowerLimit(lower);
  gi.SetUpperLimit(upper);
  return gi.GetInteger();
}

// The farthest hit of the segment from its start; false when it meets nothing.
bool FarthestHit(const ON_Line& ray, const ON_Brep& brep, double tolerance, ON_3dPoint* hit) {
  // Overlap curves are freed at once, since only the point hits are used. best starts at -1, so a
  // hit at distance 0 from the start still counts.
  ON_LineCurve line(ray);
  ON_SimpleArray<ON_Curve*> overlaps;
  ON_SimpleArray<ON_3dPoint> points;
  const bool ok = RhinoCurveBrepIntersect(&line, &brep, tolerance, overlaps, points);
  for (int i = 0; i < overlaps.Count(); i++) delete overlaps[i];
  if (!ok || points.Count() < 1) return false;
  double best = -1.0;
  for (int i = 0; i < points.Count(); i++) {
    const double d = ray.from.DistanceTo(points[i]);
    if (d > best) {
      best = d;
      *hit = points[i];
    }
  }
  return true;
}

}  // namespace

// Returns the default result with no curve for out-of-range counts or an invalid plane. The
// product is cast to long long so angles × levels cannot overflow int before it is compared.
OutlineResult RadialOutline(const ON_Brep& brep, const ON_Plane& plane, int angles, int levels, double tolerance,
                            bool flatten, EscapeCheck* escape) {
  OutlineResult result;
  if (angles < kOutlineMinAngles || levels < kOutlineMinLevels || angles > kMaxTypedCount ||
      levels > kMaxTypedCount || (long long)angles * levels > kMaxOutlineRays || !plane.IsValid())
    return result;

  // Working frame: the box centre at the origin, the plane onto world XY.
  ON_BoundingBox box0;
  if (!brep.GetTightBoundingBox(box0) || !box0.IsValid()) return result;
  const ON_3dVector c0(box0.Center());
  // to_frame moves the box centre to the origin first, then maps the plane onto world XY.
  // from_frame applies the reverse steps in reverse order.
  const ON_Xform to_frame = ON_Xform::PlaneToPlane(plane, ON_Plane::World_xy) *
                            ON_Xform::TranslationTransformation(-c0);
  const ON_Xform from_frame = ON_Xform::TranslationTransformation(c0) *
                              ON_Xform::PlaneToPlane(ON_Plane::World_xy, plane);
  // Works on a copy; the caller's brep is never transformed.
  ON_Brep work(brep);
  if (!work.Transform(to_frame)) return result;
  ON_BoundingBox box;
  if (!work.GetTightBoundingBox(box) || !box.IsValid()) return result;

  const ON_3dPoint centre = box.Center();
  // Each ray starts at the centre of the box's top face.
  const ON_3dPoint top(centre.x, centre.y, box.m_max.z);
  // Level i is lowered by drop × i/levels. With levels 4, the rays sit at 0, 1/4, 1/2 and 3/4 of
  // the height below the top, so the bottom face itself is never cut.
  const ON_3dVector drop(0, 0, box.m_min.z - box.m_max.z);
  // The base ray runs to a top corner, half the box's XY diagonal long, so every point of the
  // box's footprint lies within its reach at any angle.
  const ON_Line base(top, ON_3dPoint(box.m_max.x, box.m_max.y, box.m_max.z));

  ON_3dPointArray points;
  for (int k = 0; k < angles; k++) {
    ON_Line ray = base;
    // Clockwise seen from the plane's positive side (about -z: a flat brep has no height to turn about).
    ray.Transform(ON_Xform::RotationTransformation(2.0 * k * ON_PI / angles, -ON_3dVector::ZAxis, centre));
    double best = 0.0;
    ON_3dPoint best_point;
    bool found = false;
    for (int i = 0; i < levels; i++) {
      // Escape is polled before every ray and ends the scan with no curve.
      if (escape && escape->Pressed()) {
        result.outcome = OutlineOutcome::stopped;
        return result;
      }
      const ON_3dVector shift = drop * (double(i) / levels);
      const ON_Line level(ray.from + shift, ray.to + shift);
      ON_3dPoint hit;
      if (!FarthestHit(level, work, tolerance, &hit)) continue;
      // A hit must lie beyond the axis: the best line starts with no length.
      const double d = level.from.DistanceTo(hit);
      if (d > best) {
        best = d;
        best_point = hit;
        found = true;
      }
    }
    // An angle whose rays meet nothing adds no point, so the curve simply skips that direction.
    if (found) points.Append(best_point);
  }
  result.points = points.Count();
  // result.points is filled in even when the outline is refused.
  if (points.Count() < kOutlineMinAngles) {
    result.outcome = OutlineOutcome::too_few_hits;
    return result;
  }
  // The first point is repeated at the end so the interpolated curve closes.
  points.Append(points[0]);

  // Degree-3 interpolation through the points, with kChordLengthKnots as the knot style; a null
  // return ends with no_curve.
  std::unique_ptr<ON_NurbsCurve> curve(RhinoInterpCurve(3, points, nullptr, nullptr, kChordLengthKnots));
  if (!curve) {
    result.outcome = OutlineOutcome::no_curve;
    return result;
  }
  curve->Transform(from_frame);

  // Flattening runs after from_frame, in world coordinates. Every control point's z is set to the
  // mean z of the samples; x and y are kept.
  if (flatten) {
    const ON_Interval dom = curve->Domain();
    double z = 0.0;
    for (int j = 0; j < kCentreSamples; j++) z += curve->PointAt(dom.Min() + j * 0.01 * dom.Length()).z;
    z /= kCentreSamples;
    for (int i = 0; i < curve->CVCount(); i++) {
      ON_3dPoint cv;
      if (curve->GetCV(i, cv)) curve->SetCV(i, ON_3dPoint(cv.x, cv.y, z));
    }
  }
  result.curve = std::move(curve);
  result.outcome = OutlineOutcome::made;
  return result;
}

}  // namespace kit

namespace kit {

CRhinoCommand::result RunOutlineCommand(const ShellCommand& command, const CRhinoCommandContext& context, bool flatten,
                                        const wchar_t* japanese_prompt) {
  CRhinoDoc* doc = CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  // Exactly one surface or polysurface; any other result ends as a failure.
  if (AskObjects(go, command, L"Select surface or polysurface", japanese_prompt, 1, 1) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const CRhinoObjRef ref = go.Object(0);
  // Clears the selection, so the new curve can be the only one selected.
  doc->UnselectAll();

  CRhinoGetInteger gi;
  CRhinoGet::result rc =
      AskCount(gi, L"Horizontal points count", L"水平方向のポイント数", kOutlineMinAngles, kMaxTypedCount);
  if (rc != CRhinoGet::number) return gi.CommandResult();
  const int angles = gi.Number();
  // Integer division rounds down, so angles × levels never exceeds kMaxOutlineRays; RadialOutline
  // checks this again.
  rc = AskCount(gi, L"Vertical points count", L"垂直方向のポイント数", kOutlineMinLevels,
                std::min(kMaxTypedCount, kMaxOutlineRays / angles));
  if (rc != CRhinoGet::number) return gi.CommandResult();
  const int levels = gi.Number();

  const CRhinoObject* obj = ref.Object();
  if (!obj || obj->ObjectType() != ON::brep_object) return CRhinoCommand::success;  // an extrusion makes nothing
  const ON_Brep* brep = ref.Brep();
  CRhinoView* view = RhinoApp().ActiveView();
  if (!brep || !view) return CRhinoCommand::failure;

  EscapeCheck escape;
  const OutlineResult r = RadialOutline(*brep, view->ActiveViewport().ConstructionPlane(), angles, levels,
                                        doc->AbsoluteTolerance(), flatten, &escape);
  // A stopped scan returns whatever the escape check reports.
  if (r.outcome == OutlineOutcome::stopped) return escape.Cancelled();
  if (r.outcome == OutlineOutcome::too_few_hits) {
    RhinoApp().Print(Text(L"The object was met at fewer than three angles: no outline.\n",
                          L"３方向以上でオブジェクトに当たらないため、アウトラインは作成されません。\n"));
    return CRhinoCommand::success;
  }
  // Both no_curve and the refused-input result land here. Only the flattening variant prints a
  // message, and both end as success.
  if (r.outcome != OutlineOutcome::made) {
    if (flatten) RhinoApp().Print(L"ERROR!! No curve.\n");
    return CRhinoCommand::success;
  }
  if (CRhinoCurveObject* added = doc->AddCurveObject(*r.curve)) added->Select(true, true, true, false);
  // The flattening variant clears the selection it just made.
  if (flatten) RhinoApp().RunScript(L"'_SelNone", 0);
  doc->Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
