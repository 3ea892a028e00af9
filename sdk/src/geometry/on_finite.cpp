// The finiteness rule over the layer's geometry (breps through their
// engine shape).
#include "on_finite.h"

#include <cmath>
#include <cstdio>

#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "on_brep.h"
#include "rhino_grips.h"
#include "rhino_morph.h"

namespace {

// Rule holds the caller's optional message slot and stops at the first failure: each check returns
// false at once, and the checks are chained with && or early returns, so the message names only
// the first offending part. A null slot still gives the right true or false answer.
class Rule {
 public:
  explicit Rule(std::string* why) : m_why(why) {}

  // Writes the message only when a slot was given, then returns false, so any check can end with
  // "return Fail(...)".
  bool Fail(const std::string& what) {
    if (m_why) *m_why = what;
    return false;
  }
  // Non-finite values are rejected before the range test, because fabs of NaN compares false
  // against any limit and would otherwise pass.
  bool Number(double x, double limit, const std::string& what) {
    if (!std::isfinite(x)) return Fail(what + " is not finite");
    if (std::fabs(x) > limit) {
      char buf[96];
      // The wording depends on an exact comparison with ON_MODEL_LIMIT, so any other limit gets
      // the parameter wording.
      if (limit == ON_MODEL_LIMIT)
        snprintf(buf, sizeof buf, " lies beyond the model limit of %g units", limit);
      else
        snprintf(buf, sizeof buf, " lies beyond the parameter limit of %g", limit);
      return Fail(what + buf);
    }
    return true;
  }
  // Every coordinate uses the same name, so the message does not say which axis failed.
  bool Pos(const ON_3dPoint& p, const std::string& what) {
    return Number(p.x, ON_MODEL_LIMIT, what) && Number(p.y, ON_MODEL_LIMIT, what) && Number(p.z, ON_MODEL_LIMIT, what);
  }
  bool Dir(const ON_3dVector& v, const std::string& what) {
    return Number(v.x, ON_MODEL_LIMIT, what) && Number(v.y, ON_MODEL_LIMIT, what) && Number(v.z, ON_MODEL_LIMIT, what);
  }
  bool Par(double t, const std::string& what) { return Number(t, ON_PARAMETER_LIMIT, what); }
  // The test !(t0 < t1) also catches equal ends: t0 = t1 = 1 reports the domain as empty rather
  // than passing a zero-length interval.
  bool Domain(double t0, double t1, const std::string& what) {
    if (!Par(t0, what) || !Par(t1, what)) return false;
    if (!(t0 < t1)) return Fail(what + " is empty");
    return true;
  }
  // Only finiteness and range are checked; the axes are not required to be unit length or
  // orthogonal.
  bool Plane(const ON_Plane& p, const std::string& what) {
    return Pos(p.origin, "the origin of " + what) && Dir(p.xaxis, "an axis of " + what) &&
           Dir(p.yaxis, "an axis of " + what) && Dir(p.zaxis, "an axis of " + what);
  }

  // The size checks come first, so the knot and CV reads below stay inside the arrays.
  bool Nurbs(const ON_NurbsCurve& c, const std::string& what) {
    if (c.m_order < 2 || c.m_cv_count < c.m_order || (int)c.m_knot.size() < c.KnotCount() ||
        c.m_cv.size() < (size_t)c.m_cv_count * (size_t)c.CVSize())
      return Fail(what + " is incomplete");
    for (int i = 0; i < c.KnotCount(); i++)
      if (!Par(c.Knot(i), "knot " + std::to_string(i) + " of " + what)) return false;
    for (int i = 0; i < c.m_cv_count; i++) {
      const std::string cv = "control point " + std::to_string(i) + " of " + what;
      const double* p = c.CV(i);
      // A non-rational curve is checked as if every weight were 1.
      const double w = c.m_is_rat ? p[c.m_dim] : 1.0;
      if (!std::isfinite(w) || !(w > 0.0)) return Fail("the weight of " + cv + " is not positive");
      for (int k = 0; k < c.m_dim; k++)
        if (!Number(p[k], ON_MODEL_LIMIT * w, cv) || !Number(p[k] / w, ON_MODEL_LIMIT, cv)) return false;
    }
    // The evaluation domain runs from knot order-2 to knot cv_count-1. This knot vector has
    // cv_count + order - 2 entries, so these are the knots that bound the active spans.
    return Domain(c.Knot(c.m_order - 2), c.Knot(c.m_cv_count - 1), "the domain of " + what);
  }

  bool Nurbs(const ON_NurbsSurface& s, const std::string& what) {
    // Each of the two parameter directions gets the same structure, knot and domain checks as a
    // curve.
    for (int d = 0; d < 2; d++) {
      if (s.m_order[d] < 2 || s.m_cv_count[d] < s.m_order[d] || (int)s.m_knot[d].size() < s.KnotCount(d))
        return Fail(what + " is incomplete");
      for (int i = 0; i < s.KnotCount(d); i++)
        if (!Par(s.Knot(d, i), "a knot of " + what)) return false;
      if (!Domain(s.Knot(d, s.m_order[d] - 2), s.Knot(d, s.m_cv_count[d] - 1), "the domain of " + what)) return false;
    }
    // The CV array size is checked only after both directions pass, because CVCount combines both
    // counts.
    if (s.m_cv.size() < (size_t)s.CVCount() * (size_t)s.CVSize()) return Fail(what + " is incomplete");
    for (int i = 0; i < s.m_cv_count[0]; i++)
      for (int j = 0; j < s.m_cv_count[1]; j++) {
        const std::string cv = "control point " + std::to_string(i) + "," + std::to_string(j) + " of " + what;
        const double* p = s.CV(i, j);
        const double w = s.m_is_rat ? p[s.m_dim] : 1.0;
        if (!std::isfinite(w) || !(w > 0.0)) return Fail("the weight of " + cv + " is not positive");
        for (int k = 0; k < s.m_dim; k++)
          if (!Number(p[k], ON_MODEL_LIMIT * w, cv) || !Number(p[k] / w, ON_MODEL_LIMIT, cv)) return false;
      }
    return true;
  }

  // Known curve types are checked by their own fields. Anything else is converted to NURBS form
  // and checked as NURBS. depth counts polycurve nesting and stops after 16 levels, so a curve
  // nested in itself cannot recurse without end.
  bool Curve(const ON_Curve& c, const std::string& what, int depth = 0) {
    if (depth > 16) return Fail(what + " is nested too deeply");
    if (const auto* l = dynamic_cast<const ON_LineCurve*>(&c))
      return Pos(l->m_line.from, "the start of " + what) && Pos(l->m_line.to, "the end of " + what) &&
             Domain(l->m_t[0], l->m_t[1], "the domain of " + what);
    if (const auto* a = dynamic_cast<const ON_ArcCurve*>(&c))
      return Plane(a->m_arc.plane, what) && Number(a->m_arc.radius, ON_MODEL_LIMIT, "the radius of " + what) &&
             Par(a->m_arc.m_angle[0], "the angle of " + what) && Par(a->m_arc.m_angle[1], "the angle of " + what) &&
             Domain(a->m_t[0], a->m_t[1], "the domain of " + what);
    // A polyline's parameters are checked one by one only; their order and spacing are not.
    if (const auto* p = dynamic_cast<const ON_PolylineCurve*>(&c)) {
      for (int i = 0; i < p->m_pline.Count(); i++)
        if (!Pos(p->m_pline[i], "point " + std::to_string(i) + " of " + what)) return false;
      for (int i = 0; i < p->m_t.Count(); i++)
        if (!Par(p->m_t[i], "parameter " + std::to_string(i) + " of " + what)) return false;
      return true;
    }
    // Segments are checked before the polycurve's own domain, so a bad segment is reported by its
    // index.
    if (const auto* pc = dynamic_cast<const ON_PolyCurve*>(&c)) {
      for (int i = 0; i < pc->Count(); i++) {
        const ON_Curve* seg = pc->SegmentCurve(i);
        if (!seg) return Fail("a segment of " + what + " is missing");
        if (!Curve(*seg, "segment " + std::to_string(i) + " of " + what, depth + 1)) return false;
      }
      const ON_Interval d = pc->Domain();
      return Domain(d[0], d[1], "the domain of " + what);
    }
    if (const auto* nc = dynamic_cast<const ON_NurbsCurve*>(&c)) return Nurbs(*nc, what);
    // The form is built only for types not matched above, and only for the check.
    ON_NurbsCurve form;
    if (!c.GetNurbForm(form)) return Fail(what + " has no NURBS form");
    return Nurbs(form, what);
  }

  bool Surface(const ON_Surface& s, const std::string& what) {
    if (const auto* ns = dynamic_cast<const ON_NurbsSurface*>(&s)) return Nurbs(*ns, what);
    ON_NurbsSurface form;
    if (s.GetNurbForm(form) <= 0) return Fail(what + " has no NURBS form");
    return Nurbs(form, what);
  }

  // All four index slots of every face are range-checked. A triangle stores its third vertex again
  // in slot 3, so the same test covers triangles and quads.
  bool Mesh(const ON_Mesh& m) {
    for (int i = 0; i < m.m_V.Count(); i++)
      if (!Pos(m.m_V[i], "vertex " + std::to_string(i) + " of the mesh")) return false;
    for (int i = 0; i < m.m_N.Count(); i++)
      if (!Dir(m.m_N[i], "normal " + std::to_string(i) + " of the mesh")) return false;
    for (int i = 0; i < m.m_FN.Count(); i++)
      if (!Dir(m.m_FN[i], "face normal " + std::to_string(i) + " of the mesh")) return false;
    for (int i = 0; i < m.m_F.Count(); i++)
      for (int k = 0; k < 4; k++)
        if (m.m_F[i].vi[k] < 0 || m.m_F[i].vi[k] >= m.m_V.Count())
          return Fail("face " + std::to_string(i) + " of the mesh names a missing vertex");
    return true;
  }

 private:
  std::string* m_why;
};

}  // namespace

bool ON_IsFinitePlane(const ON_Plane& p, std::string* why) { return Rule(why).Plane(p, "the plane"); }

// Breps are handed to the engine bridge, and its message is passed on through Fail. Types not
// listed below pass without any check.
bool ON_IsFiniteGeometry(const ON_Geometry& g, std::string* why) {
  Rule rule(why);
  if (const ON_Brep* b = ON_Brep::Cast(&g)) {
    std::string w;
    // A shape known to pass the shape check obeys the rule (it is part of it).
    if (occt_bridge::BrepIsFinite(*b, &w)) return true;
    return rule.Fail(w);
  }
  if (const ON_Curve* c = ON_Curve::Cast(&g)) return rule.Curve(*c, "the curve");
  if (const ON_Surface* s = ON_Surface::Cast(&g)) return rule.Surface(*s, "the surface");
  if (const ON_Mesh* m = ON_Mesh::Cast(&g)) return rule.Mesh(*m);
  if (const ON_TextDot* d = ON_TextDot::Cast(&g)) return rule.Pos(d->m_point, "the dot's point");
  if (const ON_Point* p = ON_Point::Cast(&g)) return rule.Pos(p->point, "the point");
  // Both shapes of the control are checked: index 0 is the rest shape and index 1 the current
  // shape. A control of any other kind passes.
  if (const ON_MorphControl* mc = ON_MorphControl::Cast(&g)) {
    for (int i = 0; i < 2; i++) {
      const char* shape = i ? "the control's current shape" : "the control's rest shape";
      if (mc->m_kind == ON_MorphControl::curve_control && !rule.Nurbs(mc->m_curve[i], shape)) return false;
      if (mc->m_kind == ON_MorphControl::surface_control && !rule.Nurbs(mc->m_surface[i], shape)) return false;
    }
    return true;
  }
  // A cage is checked only by its control points as positions; knots and weights are not examined
  // here.
  if (const ON_NurbsCage* c = ON_NurbsCage::Cast(&g)) {
    for (size_t i = 0; i < c->m_cv.size(); i++)
      if (!rule.Pos(c->m_cv[i], "control point " + std::to_string(i) + " of the cage")) return false;
    return true;
  }
  return true;
}
