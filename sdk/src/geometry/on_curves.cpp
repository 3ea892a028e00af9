// Line, polyline and composite curves.
#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/on_nurbs_math.h"

static void SetBox(ON_BoundingBox& bbox, const ON_BoundingBox& b, bool grow) {
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
}

// ---------------------------------------------------------------- line curve

ON_LineCurve::ON_LineCurve(const ON_Line& l) : m_line(l) {
  // The domain defaults to [0, length] so the parameter measures distance along the line; a
  // zero-length or non-finite length falls back to [0, 1]. Example: (0,0,0) to (3,4,0) gives the
  // domain [0, 5].
  const double len = l.Length();
  m_t = (len > 0.0 && std::isfinite(len)) ? ON_Interval(0.0, len) : ON_Interval(0.0, 1.0);
}

ON_LineCurve::ON_LineCurve(const ON_3dPoint& a, const ON_3dPoint& b) : ON_LineCurve(ON_Line(a, b)) {}

bool ON_LineCurve::IsValid() const {
  // Needs finite, distinct endpoints and an increasing domain, so a line built through the [0, 1]
  // fallback with equal endpoints still fails here.
  return m_line.from.IsValid() && m_line.to.IsValid() && m_line.from != m_line.to && m_t[0] < m_t[1];
}

bool ON_LineCurve::SetDomain(double t0, double t1) {
  // The negated comparison also rejects NaN. Only the parameterization changes; the endpoints stay
  // where they are.
  if (!(t0 < t1) || !std::isfinite(t0) || !std::isfinite(t1)) return false;
  m_t = ON_Interval(t0, t1);
  return true;
}

bool ON_LineCurve::Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const {
  const double len = m_t.Length();
  if (!(len != 0.0) || !std::isfinite(t)) return false;
  // Maps t linearly onto the line's own 0..1 parameter. A t outside the domain is not rejected and
  // extrapolates past the endpoints. Example: domain [0, 5] and t = 2.5 give s = 0.5, the
  // midpoint.
  const double s = (t - m_t[0]) / len;
  p = m_line.PointAt(s);
  // The first derivative is the chord divided by the domain length, so it is a unit vector while
  // the domain equals the length. A line has no curvature, hence the zero second derivative.
  if (d1) *d1 = der_count >= 1 ? (m_line.to - m_line.from) / len : ON_3dVector::ZeroVector;
  if (d2) *d2 = ON_3dVector::ZeroVector;
  return true;
}

bool ON_LineCurve::Reverse() {
  std::swap(m_line.from, m_line.to);
  // Swapping and negating the domain keeps it increasing and makes the reversed curve at -t the
  // point the original had at t: [0, 5] becomes [-5, 0].
  m_t = ON_Interval(-m_t[1], -m_t[0]);
  return true;
}

int ON_LineCurve::GetNurbForm(ON_NurbsCurve& nc, double, const ON_Interval* sub) const {
  if (!(m_t[0] < m_t[1])) return 0;
  double a = m_t[0], b = m_t[1];
  if (sub) {
    // Clips to the requested interval; no overlap returns 0.
    a = std::max(a, sub->Min());
    b = std::min(b, sub->Max());
    if (!(a < b)) return 0;
  }
  // A degree 1, non-rational, two-CV curve whose knots are the clipped parameters, so the NURBS
  // keeps the line's parameterization.
  nc.Create(3, false, 2, 2);
  ON_3dPoint p0, p1;
  Evaluate(a, 0, p0, nullptr, nullptr);
  Evaluate(b, 0, p1, nullptr, nullptr);
  // When a clipped end equals the domain end, the stored endpoint is copied directly instead of
  // the evaluated one, avoiding rounding.
  if (a == m_t[0]) p0 = m_line.from;
  if (b == m_t[1]) p1 = m_line.to;
  nc.SetCV(0, p0);
  nc.SetCV(1, p1);
  nc.m_knot[0] = a;
  nc.m_knot[1] = b;
  return 1;
}

bool ON_LineCurve::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  // Transforms a copy and commits only if both results are valid, so failure leaves the line
  // unchanged. The domain is not touched, so after a scale it no longer equals the length.
  ON_Line l = m_line;
  l.Transform(xf);
  if (!l.from.IsValid() || !l.to.IsValid()) return false;
  m_line = l;
  return true;
}

bool ON_LineCurve::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (!m_line.from.IsValid() || !m_line.to.IsValid()) return false;
  ON_BoundingBox b;
  b.Set(m_line.from, false);
  b.Set(m_line.to, true);
  SetBox(bbox, b, grow);
  return true;
}

bool ON_LineCurve::SetStartPoint(ON_3dPoint p) {
  if (!p.IsValid()) return false;
  m_line.from = p;
  return true;
}

bool ON_LineCurve::SetEndPoint(ON_3dPoint p) {
  if (!p.IsValid()) return false;
  m_line.to = p;
  return true;
}

// ---------------------------------------------------------------- polylines

bool ON_Polyline::IsClosed(double tol) const {
  // Closed means at least four points with the last back on the first, so a triangle is the
  // smallest closed polyline.
  if (Count() < 4) return false;
  return m_a.front().DistanceTo(m_a.back()) <= tol;
}

double ON_Polyline::Length() const {
  double s = 0.0;
  // Sums segment lengths; zero for fewer than two points.
  for (int i = 0; i + 1 < Count(); i++) s += m_a[i].DistanceTo(m_a[i + 1]);
  return s;
}

ON_PolylineCurve::ON_PolylineCurve(const ON_3dPointArray& pts) : m_pline(pts) {
  // Vertex i gets parameter i, so each segment spans one unit whatever its length.
  for (int i = 0; i < pts.Count(); i++) m_t.Append((double)i);
}

bool ON_PolylineCurve::IsValid() const {
  // One parameter per vertex, strictly increasing, and every vertex finite.
  if (m_pline.Count() < 2 || m_t.Count() != m_pline.Count()) return false;
  for (int i = 0; i + 1 < m_t.Count(); i++)
    if (!(m_t[i] < m_t[i + 1])) return false;
  for (int i = 0; i < m_pline.Count(); i++)
    if (!m_pline[i].IsValid()) return false;
  return true;
}

ON_Interval ON_PolylineCurve::Domain() const {
  // Fewer than two parameters give [0, 0], which SetDomain then rejects.
  if (m_t.Count() < 2) return ON_Interval(0, 0);
  return ON_Interval(m_t[0], m_t[m_t.Count() - 1]);
}

bool ON_PolylineCurve::SetDomain(double t0, double t1) {
  const ON_Interval d = Domain();
  if (!(t0 < t1) || !(d[0] < d[1])) return false;
  // Rescales every vertex parameter affinely, keeping their ratios, then pins both ends to avoid
  // rounding. Example: [0, 3] to [10, 16] gives s = 2, so 0,1,2,3 become 10,12,14,16.
  const double s = (t1 - t0) / (d[1] - d[0]);
  for (int i = 0; i < m_t.Count(); i++) m_t[i] = t0 + (m_t[i] - d[0]) * s;
  m_t[0] = t0;
  m_t[m_t.Count() - 1] = t1;
  return true;
}

bool ON_PolylineCurve::Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const {
  const int n = m_pline.Count();
  if (n < 2 || m_t.Count() != n || !std::isfinite(t)) return false;
  // upper_bound finds the first parameter above t, so one less is the segment starting at or
  // before t. Clamping sends t below the domain to the first segment and t at or past the end to
  // the last. Example: parameters 0,1,2,3 and t = 3 give i = 3, clamped to 2, s = 1, the last
  // vertex.
  int i = (int)(std::upper_bound(m_t.begin(), m_t.end(), t) - m_t.begin()) - 1;
  i = std::max(0, std::min(i, n - 2));
  const double len = m_t[i + 1] - m_t[i];
  if (!(len > 0.0)) return false;
  const double s = (t - m_t[i]) / len;
  p = ON_Line(m_pline[i], m_pline[i + 1]).PointAt(s);
  // The derivative is constant along a segment; at an inner vertex the following segment's
  // direction is used.
  if (d1) *d1 = der_count >= 1 ? (m_pline[i + 1] - m_pline[i]) / len : ON_3dVector::ZeroVector;
  if (d2) *d2 = ON_3dVector::ZeroVector;
  return true;
}

bool ON_PolylineCurve::Reverse() {
  m_pline.Reverse();
  // Reversing then negating keeps parameters increasing: 0,1,3 become -3,-1,0.
  m_t.Reverse();
  for (int i = 0; i < m_t.Count(); i++) m_t[i] = -m_t[i];
  return true;
}

int ON_PolylineCurve::GetNurbForm(ON_NurbsCurve& nc, double tol, const ON_Interval* sub) const {
  if (!IsValid()) return 0;
  // An order 2 curve has as many knots as CVs, so the vertex parameters become the knots one for
  // one.
  ON_NurbsCurve r(3, false, 2, m_pline.Count());
  for (int i = 0; i < m_pline.Count(); i++) {
    r.SetCV(i, m_pline[i]);
    r.m_knot[i] = m_t[i];
  }
  if (sub) return r.GetNurbForm(nc, tol, sub);
  nc = r;
  return 1;
}

bool ON_PolylineCurve::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  // Works on a copy; any non-finite point abandons the transform with the polyline unchanged.
  ON_Polyline q = m_pline;
  for (int i = 0; i < q.Count(); i++) {
    q[i] = xf * q[i];
    if (!q[i].IsValid()) return false;
  }
  m_pline = q;
  return true;
}

bool ON_PolylineCurve::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (m_pline.Count() < 1) return false;
  const ON_BoundingBox b = m_pline.BoundingBox();
  if (!b.IsValid()) return false;
  SetBox(bbox, b, grow);
  return true;
}

// ---------------------------------------------------------------- polycurve

ON_PolyCurve::ON_PolyCurve(const ON_PolyCurve& o) : ON_Curve(o), m_t(o.m_t) {
  // Deep copy: each segment is duplicated, so two polycurves never share a segment; null entries
  // stay null.
  for (ON_Curve* c : o.m_segment) m_segment.push_back(c ? c->DuplicateCurve() : nullptr);
}

ON_PolyCurve& ON_PolyCurve::operator=(const ON_PolyCurve& o) {
  if (this == &o) return *this;
  // The polycurve owns its segments, so the old ones are deleted before copying.
  for (ON_Curve* c : m_segment) delete c;
  m_segment.clear();
  for (ON_Curve* c : o.m_segment) m_segment.push_back(c ? c->DuplicateCurve() : nullptr);
  m_t = o.m_t;
  return *this;
}

ON_PolyCurve::~ON_PolyCurve() {
  for (ON_Curve* c : m_segment) delete c;
}

// Takes ownership of c only when it returns true; on false the caller still owns it. m_t keeps one
// more entry than there are segments: the first segment keeps its own domain and each later one is
// laid after it with its own domain length. Example: a first domain [2, 5] gives {2, 5}; a next
// domain [0, 4] appends 9.
bool ON_PolyCurve::Append(ON_Curve* c) {
  if (!c || c == this) return false;
  const ON_Interval d = c->Domain();
  if (!(d[0] < d[1])) return false;
  if (m_segment.empty()) {
    m_t = {d[0], d[1]};
  } else {
    m_t.push_back(m_t.back() + d.Length());
  }
  m_segment.push_back(c);
  return true;
}

ON_Interval ON_PolyCurve::SegmentDomain(int i) const {
  // A bad index or a parameter list shorter than needed gives [0, 0].
  if (i < 0 || i >= Count() || (int)m_t.size() < Count() + 1) return ON_Interval(0, 0);
  return ON_Interval(m_t[i], m_t[i + 1]);
}

bool ON_PolyCurve::IsValid() const {
  if (m_segment.empty() || m_t.size() != m_segment.size() + 1) return false;
  for (size_t i = 0; i < m_segment.size(); i++)
    if (!m_segment[i] || !m_segment[i]->IsValid() || !(m_t[i] < m_t[i + 1])) return false;
  return true;
}

ON_Interval ON_PolyCurve::Domain() const {
  if (m_t.size() < 2) return ON_Interval(0, 0);
  return ON_Interval(m_t.front(), m_t.back());
}

bool ON_PolyCurve::SetDomain(double t0, double t1) {
  const ON_Interval d = Domain();
  if (!(t0 < t1) || !(d[0] < d[1])) return false;
  const double s = (t1 - t0) / (d[1] - d[0]);
  // Only the joint parameters change; segments keep their own domains and Evaluate rescales into
  // them.
  for (double& x : m_t) x = t0 + (x - d[0]) * s;
  m_t.front() = t0;
  m_t.back() = t1;
  return true;
}

int ON_PolyCurve::Degree() const {
  int d = 0;
  for (const ON_Curve* c : m_segment)
    if (c) d = std::max(d, c->Degree());
  return d;
}

bool ON_PolyCurve::Evaluate(double t, int der_count, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const {
  const int n = Count();
  if (n < 1 || (int)m_t.size() != n + 1 || !std::isfinite(t)) return false;
  // Same segment search as the polyline, clamped to the last segment.
  int i = (int)(std::upper_bound(m_t.begin(), m_t.end(), t) - m_t.begin()) - 1;
  i = std::max(0, std::min(i, n - 1));
  const ON_Curve* c = m_segment[i];
  if (!c) return false;
  const ON_Interval sd = c->Domain();
  // f converts speed in the polycurve parameter to speed in the segment parameter, so by the chain
  // rule derivatives scale by f and f squared. Example: a segment domain [0, 10] placed on the
  // span [2, 4] gives f = 5; t = 3 maps to s = 5 and d1 is multiplied by 5.
  const double f = sd.Length() / (m_t[i + 1] - m_t[i]);
  const double s = sd[0] + (t - m_t[i]) * f;
  ON_3dVector a, b;
  if (!c->Evaluate(s, der_count, p, &a, &b)) return false;
  if (d1) *d1 = a * f;
  if (d2) *d2 = b * (f * f);
  return true;
}

bool ON_PolyCurve::Reverse() {
  // Segments are reversed and reordered, and the joint parameters are reversed and negated so each
  // span stays with its segment: {0, 2, 5} becomes {-5, -2, 0}.
  for (ON_Curve* c : m_segment)
    if (c) c->Reverse();
  std::reverse(m_segment.begin(), m_segment.end());
  std::reverse(m_t.begin(), m_t.end());
  for (double& x : m_t) x = -x;
  return true;
}

int ON_PolyCurve::GetNurbForm(ON_NurbsCurve& nc, double tol, const ON_Interval* sub) const {
  if (!IsValid()) return 0;
  // Every part is raised to the highest segment degree (at least 1) and must be clamped, so all
  // share one order and their end CVs can be joined.
  const int deg = std::max(1, Degree());
  std::vector<ON_NurbsCurve> parts;
  bool rational = false;
  for (int i = 0; i < Count(); i++) {
    ON_NurbsCurve p;
    if (m_segment[i]->GetNurbForm(p) <= 0) return 0;
    if (!p.IsClamped(2) && !p.ClampEnd(2)) return 0;
    if (p.Degree() < deg && !p.IncreaseDegree(deg)) return 0;
    // Moves each part's knots onto its span in m_t so the joined knot vector keeps increasing.
    if (!p.SetDomain(m_t[i], m_t[i + 1])) return 0;
    rational = rational || p.IsRational();
    parts.push_back(p);
  }
  const int order = deg + 1;
  const int cvs = rational ? 4 : 3;
  ON_NurbsCurve r;
  std::vector<double> knot;
  std::vector<double> cv;
  int count = 0;
  for (size_t k = 0; k < parts.size(); k++) {
    ON_NurbsCurve& p = parts[k];
    if (rational) p.MakeRational();
    double scale = 1.0;
    if (k > 0 && rational) {
      // Match the joint weight of the previous part.
      const double wprev = cv[(size_t)(count - 1) * cvs + 3];
      const double w0 = p.Weight(0);
      if (w0 != 0.0) scale = wprev / w0;
    }
    // A later part's first CV repeats the previous part's last CV, so it is skipped.
    const int start = (k == 0) ? 0 : 1;
    for (int i = start; i < p.m_cv_count; i++) {
      for (int c = 0; c < cvs; c++) cv.push_back(p.CV(i)[c] * scale);
      count++;
    }
    // Dropping the later part's leading order - 1 knots leaves the joint knot with multiplicity
    // equal to the degree. Example: two degree 1 parts with knots {0, 1} and {1, 3} join as {0, 1,
    // 3} with three CVs.
    const int kstart = (k == 0) ? 0 : order - 1;
    for (int i = kstart; i < p.KnotCount(); i++) knot.push_back(p.m_knot[i]);
  }
  r.m_dim = 3;
  r.m_is_rat = rational ? 1 : 0;
  r.m_order = order;
  r.m_cv_count = count;
  r.m_cv_stride = cvs;
  r.m_knot = knot;
  r.m_cv = cv;
  if ((int)knot.size() != r.KnotCount()) return 0;
  if (sub) return r.GetNurbForm(nc, tol, sub);
  nc = r;
  return 1;
}

bool ON_PolyCurve::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  // Transformed duplicates are swapped in only after every segment succeeds, so a failure leaves
  // all segments as they were, and unique_ptr frees the copies on early return.
  std::vector<std::unique_ptr<ON_Curve>> copies;
  for (ON_Curve* c : m_segment) {
    std::unique_ptr<ON_Curve> d(c ? c->DuplicateCurve() : nullptr);
    if (!d) return false;
    if (!d->Transform(xf)) {  // e.g. an arc under a non-uniform scale: its NURBS form instead
      d.reset(c->NurbsCurve());
      if (!d || !d->Transform(xf)) return false;
    }
    copies.push_back(std::move(d));
  }
  for (size_t i = 0; i < m_segment.size(); i++) {
    delete m_segment[i];
    m_segment[i] = copies[i].release();
  }
  return true;
}

bool ON_PolyCurve::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  ON_BoundingBox b;
  bool any = false;
  for (const ON_Curve* c : m_segment) {
    if (!c) return false;
    ON_BoundingBox s;
    // Each segment is measured into a fresh box and merged locally before the caller's box is
    // touched.
    if (!c->GetBoundingBox(s, false)) return false;
    if (any) b.Union(s);
    else b = s;
    any = true;
  }
  if (!any) return false;
  SetBox(bbox, b, grow);
  return true;
}

bool ON_PolyCurve::RemoveShortSegments(double tolerance, bool remove) {
  // With remove false this only reports whether any segment has length at most tolerance; segments
  // whose length cannot be computed never count as short.
  if (!(tolerance >= 0.0) || m_segment.size() < 2) return false;
  std::vector<bool> short_one(m_segment.size(), false);
  size_t count = 0;
  for (size_t i = 0; i < m_segment.size(); i++) {
    double len = 0.0;
    if (m_segment[i] && m_segment[i]->GetLength(&len) && len <= tolerance) short_one[i] = true, count++;
  }
  if (count == 0) return false;
  if (!remove) return true;
  // When every segment is short, the first one is kept.
  if (count == m_segment.size()) short_one[0] = false;  // the curve keeps one segment
  std::vector<ON_Curve*> kept;
  std::vector<double> spans;
  for (size_t i = 0; i < m_segment.size(); i++) {
    if (short_one[i]) {
      delete m_segment[i];
      continue;
    }
    kept.push_back(m_segment[i]);
    // Kept segments keep their span widths and dropped spans vanish, so the domain shrinks.
    // Example: {0, 1, 1.1, 3} without the middle segment becomes {0, 1, 2.9}.
    spans.push_back(m_t[i + 1] - m_t[i]);
  }
  // Close the gaps the dropped segments leave.
  for (size_t i = 1; i < kept.size(); i++) {
    // Each kept segment's start is moved onto the previous kept end; if it cannot move, a NURBS
    // copy replaces it, and if that also fails the gap stays.
    const ON_3dPoint end = kept[i - 1]->PointAtEnd();
    if (kept[i]->PointAtStart() == end) continue;
    if (!kept[i]->SetStartPoint(end)) {
      ON_NurbsCurve* nc = kept[i]->NurbsCurve();
      if (nc && nc->SetStartPoint(end)) {
        delete kept[i];
        kept[i] = nc;
      } else {
        delete nc;
      }
    }
  }
  // The domain start is kept and the joints are rebuilt from the kept spans.
  const double t0 = m_t.front();
  m_segment = kept;
  m_t.assign(1, t0);
  for (double s : spans) m_t.push_back(m_t.back() + s);
  return true;
}
