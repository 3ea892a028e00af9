// The host's drawing commands: Line, Polyline, Circle, Arc, Rectangle and
// Curve (a point on the first point closes a polyline or curve). Points are
// typed or clicked; a number at a circle's or arc's radius prompt is the
// radius; circles, arcs and rectangles lie on
// the active construction plane through their first point; each prompt
// previews what the next point would make. A command adds its curve as one
// undoable change, or nothing when it is cancelled (its result is cancel).
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

#include "host_internal.h"

namespace jhost {
namespace {

const ON_Color kPreview(0, 0, 0);

// A point prompt whose preview is the curve the cursor's point would give.
class PreviewPoint : public CRhinoGetPoint {
 public:
  std::function<std::unique_ptr<ON_Curve>(const ON_3dPoint&)> m_make;  // null: no preview
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    if (m_make)
      if (std::unique_ptr<ON_Curve> c = m_make(pt)) dp.DrawCurve(*c, kPreview, 1);
    CRhinoGetPoint::DynamicDraw(dp, pt);
  }
};

// One point; false when the prompt was cancelled or ended with Enter (when
// Enter is accepted, *ended says so). A snap point is the prompt's
// construction point: points given near it land on it (the window's clicks
// within a few pixels).
bool AskPoint(const wchar_t* prompt, ON_3dPoint* p,
              std::function<std::unique_ptr<ON_Curve>(const ON_3dPoint&)> make = nullptr, bool* ended = nullptr,
              const ON_3dPoint* snap = nullptr) {
  PreviewPoint gp;
  gp.SetCommandPrompt(prompt);
  gp.m_make = std::move(make);
  if (snap) gp.AddConstructionPoint(*snap);
  if (ended) gp.AcceptNothing(true);
  CRhinoGet::result r = gp.GetPoint();
  if (ended) *ended = r == CRhinoGet::nothing;
  if (r != CRhinoGet::point) return false;
  *p = gp.Point();
  return p->IsValid();
}

const ON_Plane& ConstructionPlane() { return RhinoApp().ActiveView()->ActiveViewport().ConstructionPlane(); }

// The construction plane moved to pass through p.
ON_Plane PlaneThrough(const ON_3dPoint& p) {
  ON_Plane plane = ConstructionPlane();
  plane.origin = p;
  return plane;
}

double Tolerance() { return RhinoApp().ActiveDoc() ? RhinoApp().ActiveDoc()->AbsoluteTolerance() : 1e-3; }

// A size prompt that takes a point or a typed radius: a number is a radius
// (more than the tolerance, else it asks again); a point is handed to
// `make` and asked again while it gives nothing. False when the prompt was
// cancelled or ended.
bool AskPointOrRadius(const std::string& command, const wchar_t* prompt, ON_3dPoint* p, double* radius,
                      std::function<std::unique_ptr<ON_Curve>(const ON_3dPoint&)> make) {
  for (;;) {
    PreviewPoint gp;
    gp.SetCommandPrompt(prompt);
    gp.m_make = make;
    gp.AcceptNumber(true);
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::number) {
      if (std::isfinite(gp.Number()) && gp.Number() > Tolerance()) {
        *radius = gp.Number();
        return true;
      }
      Say(command + ": the radius must be more than the tolerance; give another.");
      continue;
    }
    if (r != CRhinoGet::point) return false;
    *p = gp.Point();
    *radius = 0;
    if (p->IsValid() && make(*p)) return true;
    Say(command + ": that point gives no " + command + " from the first; give another.");
  }
}

// The circle about a centre through the projection of p on its plane (null
// when p projects onto the centre).
std::unique_ptr<ON_ArcCurve> CircleThrough(const ON_3dPoint& centre, const ON_3dPoint& p) {
  ON_Plane plane = PlaneThrough(centre);
  double s = 0, t = 0;
  plane.ClosestPointTo(p, &s, &t);
  double r = std::hypot(s, t);
  if (!(r > Tolerance())) return nullptr;
  return std::make_unique<ON_ArcCurve>(ON_Circle(plane, r));
}

// The arc about a centre from the direction of `start` to that of `end`,
// anticlockwise on the construction plane, radius from `start`.
std::unique_ptr<ON_ArcCurve> ArcThrough(const ON_3dPoint& centre, const ON_3dPoint& start, const ON_3dPoint& end) {
  ON_Plane plane = PlaneThrough(centre);
  double s0 = 0, t0 = 0, s1 = 0, t1 = 0;
  plane.ClosestPointTo(start, &s0, &t0);
  plane.ClosestPointTo(end, &s1, &t1);
  double r = std::hypot(s0, t0);
  if (!(r > Tolerance()) || !(std::hypot(s1, t1) > Tolerance())) return nullptr;
  double a0 = std::atan2(t0, s0), a1 = std::atan2(t1, s1);
  while (a1 <= a0 + 1e-12) a1 += 2.0 * ON_PI;
  if (a1 - a0 >= 2.0 * ON_PI - 1e-9) return nullptr;  // start and end in one direction
  return std::make_unique<ON_ArcCurve>(ON_Arc(ON_Circle(plane, r), ON_Interval(a0, a1)));
}

// The rectangle with corners a and c on the construction plane through a.
std::unique_ptr<ON_PolylineCurve> RectangleOf(const ON_3dPoint& a, const ON_3dPoint& c) {
  ON_Plane plane = PlaneThrough(a);
  double s = 0, t = 0;
  plane.ClosestPointTo(c, &s, &t);
  if (!(std::fabs(s) > Tolerance()) || !(std::fabs(t) > Tolerance())) return nullptr;
  ON_3dPointArray pts;
  for (const ON_3dPoint& p : {plane.PointAt(0, 0), plane.PointAt(s, 0), plane.PointAt(s, t), plane.PointAt(0, t),
                              plane.PointAt(0, 0)})
    pts.Append(p);
  return std::make_unique<ON_PolylineCurve>(pts);
}

std::unique_ptr<ON_Curve> PolylineOf(const ON_3dPointArray& pts, bool closed = false) {
  if (pts.Count() < 2) return nullptr;
  ON_3dPointArray all = pts;
  if (closed) all.Append(pts[0]);
  return std::make_unique<ON_PolylineCurve>(all);
}

// Degree 3 (less with fewer points) through the points, the layer's
// interpolation; closed: periodic through them.
std::unique_ptr<ON_Curve> InterpolatedThrough(const ON_3dPointArray& pts, bool closed = false) {
  if (pts.Count() < (closed ? 3 : 2)) return nullptr;
  constexpr int kUniform = 0, kUniformPeriodic = 3;  // RhinoInterpCurve's knot styles
  return std::unique_ptr<ON_Curve>(RhinoInterpCurve(closed ? 3 : std::min(3, pts.Count() - 1), pts, nullptr, nullptr,
                                                    closed ? kUniformPeriodic : kUniform));
}

// Points one after another until Enter, each previewed with the curve so
// far; a point on its predecessor is refused with a message. From three
// points on, a point on the first closes the list (*closed; not appended).
bool AskPoints(const std::string& command, int minimum, std::function<std::unique_ptr<ON_Curve>(const ON_3dPointArray&)> make,
               ON_3dPointArray* pts, bool* closed) {
  *closed = false;
  for (;;) {
    const bool first = pts->Count() == 0;
    const std::wstring prompt = first ? L"Start of " + W(command)
                                      : pts->Count() >= minimum ? L"Next point. Press Enter when done" : L"Next point";
    ON_3dPoint p;
    bool ended = false;
    auto preview = [&](const ON_3dPoint& q) {
      ON_3dPointArray with = *pts;
      with.Append(q);
      return make(with);
    };
    const bool can_close = pts->Count() >= 3;
    if (!AskPoint(prompt.c_str(), &p, first ? nullptr : std::function<std::unique_ptr<ON_Curve>(const ON_3dPoint&)>(preview),
                  pts->Count() >= minimum ? &ended : nullptr, can_close ? &(*pts)[0] : nullptr))
      return ended;
    if (can_close && p.DistanceTo((*pts)[0]) <= Tolerance()) {
      *closed = true;
      return true;
    }
    if (!first && p.DistanceTo((*pts)[pts->Count() - 1]) <= Tolerance()) {
      Say(command + ": that point is on the previous one; give another.");
      continue;
    }
    pts->Append(p);
  }
}

CRhinoCommand::result Add(const std::string& command, const ON_Curve* c) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc || !c || !c->IsValid()) {
    Say(command + ": the points given make no curve; nothing was added.");
    return CRhinoCommand::failure;
  }
  doc->BeginUndoRecord(W(command).c_str());
  CRhinoCurveObject* o = doc->AddCurveObject(*c);
  doc->EndUndoRecord();
  if (!o) {
    Say(command + ": the curve could not be added.");
    return CRhinoCommand::failure;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}

}  // namespace

CRhinoCommand::result DrawingCommand(const std::string& word, bool* known) {
  *known = true;
  ON_3dPoint a, b, c;
  auto repeat_until_distinct = [&](const std::string& command, const wchar_t* prompt, const ON_3dPoint& from,
                                   ON_3dPoint* p, std::function<std::unique_ptr<ON_Curve>(const ON_3dPoint&)> make) {
    for (;;) {
      if (!AskPoint(prompt, p, make)) return false;
      if (make ? make(*p) != nullptr : p->DistanceTo(from) > Tolerance()) return true;
      Say(command + ": that point gives no " + command + " from the first; give another.");
    }
  };
  if (rhget::IEquals(word, "Line")) {
    if (!AskPoint(L"Start of line", &a)) return CRhinoCommand::cancel;
    auto line = [&](const ON_3dPoint& q) -> std::unique_ptr<ON_Curve> {
      if (!(q.DistanceTo(a) > Tolerance())) return nullptr;
      return std::make_unique<ON_LineCurve>(a, q);
    };
    if (!repeat_until_distinct("line", L"End of line", a, &b, line)) return CRhinoCommand::cancel;
    return Add("Line", line(b).get());
  }
  if (rhget::IEquals(word, "Circle")) {
    if (!AskPoint(L"Center of circle", &a)) return CRhinoCommand::cancel;
    auto circle = [&](const ON_3dPoint& q) -> std::unique_ptr<ON_Curve> { return CircleThrough(a, q); };
    double radius = 0;
    if (!AskPointOrRadius("circle", L"Radius (a point on the circle, or a number)", &b, &radius, circle))
      return CRhinoCommand::cancel;
    if (radius > 0) return Add("Circle", std::make_unique<ON_ArcCurve>(ON_Circle(PlaneThrough(a), radius)).get());
    return Add("Circle", circle(b).get());
  }
  if (rhget::IEquals(word, "Arc")) {
    if (!AskPoint(L"Center of arc", &a)) return CRhinoCommand::cancel;
    auto circle = [&](const ON_3dPoint& q) -> std::unique_ptr<ON_Curve> { return CircleThrough(a, q); };
    double radius = 0;
    if (!AskPointOrRadius("arc", L"Start of arc (or a radius)", &b, &radius, circle)) return CRhinoCommand::cancel;
    if (radius > 0) {
      // A typed radius: the start point gives the direction only.
      const ON_Plane plane = PlaneThrough(a);
      auto at_radius = [&, radius](const ON_3dPoint& q) -> std::unique_ptr<ON_Curve> {
        if (!CircleThrough(a, q)) return nullptr;
        return std::make_unique<ON_ArcCurve>(ON_Circle(plane, radius));
      };
      if (!repeat_until_distinct("arc", L"Start of arc (its direction)", a, &b, at_radius))
        return CRhinoCommand::cancel;
      double s = 0, t = 0;
      plane.ClosestPointTo(b, &s, &t);
      const double along = std::hypot(s, t);
      b = plane.PointAt(radius * s / along, radius * t / along);
    }
    auto arc = [&](const ON_3dPoint& q) -> std::unique_ptr<ON_Curve> { return ArcThrough(a, b, q); };
    if (!repeat_until_distinct("arc", L"End point", a, &c, arc)) return CRhinoCommand::cancel;
    return Add("Arc", arc(c).get());
  }
  if (rhget::IEquals(word, "Rectangle")) {
    if (!AskPoint(L"First corner of rectangle", &a)) return CRhinoCommand::cancel;
    auto rect = [&](const ON_3dPoint& q) -> std::unique_ptr<ON_Curve> { return RectangleOf(a, q); };
    if (!repeat_until_distinct("rectangle", L"Other corner", a, &b, rect)) return CRhinoCommand::cancel;
    return Add("Rectangle", rect(b).get());
  }
  if (rhget::IEquals(word, "Polyline") || rhget::IEquals(word, "Curve")) {
    const bool curve = rhget::IEquals(word, "Curve");
    ON_3dPointArray pts;
    bool closed = false;
    auto make = [curve](const ON_3dPointArray& p) { return curve ? InterpolatedThrough(p) : PolylineOf(p); };
    if (!AskPoints(curve ? "curve" : "polyline", 2, make, &pts, &closed)) return CRhinoCommand::cancel;
    std::unique_ptr<ON_Curve> made = curve ? InterpolatedThrough(pts, closed) : PolylineOf(pts, closed);
    return Add(curve ? "Curve" : "Polyline", made.get());
  }
  *known = false;
  return CRhinoCommand::failure;
}

}  // namespace jhost
