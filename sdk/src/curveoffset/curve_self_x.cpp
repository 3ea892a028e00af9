// ON_Curve::IntersectSelf: the curve split into its Bezier spans (laid into
// its plane when it has one). Straight spans meet as lines; every other span
// and pair of spans is searched by bounds: pairs whose control-point boxes
// lie apart are ruled out, pieces whose control polygons run one way cannot
// cross themselves, and the rest are halved until both pieces are flat, then
// the crossing is refined by Newton's method on the spans themselves. Shared
// ends of neighbours and the seam are not events; overlaps are merged.
// The same pieces bound where one curve comes nearer another than allowed.
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/on_nurbs_math.h"
#include "self_x_internal.h"

namespace {

constexpr double kDefaultSelfTolerance = 0.001;
// A piece is flat when its control points lie this part of the tolerance
// from its chord.
constexpr double kFlatPart = 0.125;
// Flat pieces this near parallel (sine of the angle) that stay within the
// tolerance of each other over more than the tolerance run over each other.
constexpr double kParallelSine = 0.01;
// Halvings past this many pairs give up: the curve cannot be handled.
constexpr long kMostPairs = 20000000;

struct Span {
  ON_Interval dom;
  std::unique_ptr<ON_NurbsCurve> nc;  // in plane coordinates when planar
  bool straight = false;
};

// Where two straight spans meet: a point or an overlap, in span fractions.
void StraightPair(const Span& s, const Span& r, double tol, std::vector<ON_X_EVENT>& out) {
  const ON_3dPoint P0 = s.nc->PointAt(s.dom[0]), P1 = s.nc->PointAt(s.dom[1]);
  const ON_3dPoint Q0 = r.nc->PointAt(r.dom[0]), Q1 = r.nc->PointAt(r.dom[1]);
  const ON_3dVector u = P1 - P0, v = Q1 - Q0;
  const double lu = u.Length(), lv = v.Length();
  if (!(lu > tol) || !(lv > tol)) return;
  auto at_s = [&](double f) { return s.dom[0] + f * (s.dom[1] - s.dom[0]); };
  auto at_r = [&](double f) { return r.dom[0] + f * (r.dom[1] - r.dom[0]); };
  const ON_3dVector uu = u * (1.0 / lu);
  const bool parallel = ON_CrossProduct(u, v).Length() <= 1e-12 * lu * lv;
  if (parallel) {
    double t = 0;
    ON_Line(P0, P1).ClosestPointTo(Q0, &t);
    if (ON_Line(P0, P1).PointAt(t).DistanceTo(Q0) > tol) return;  // parallel, apart
    const double q0 = ((Q0 - P0) * uu) / lu, q1 = ((Q1 - P0) * uu) / lu;
    const double lo = std::max(0.0, std::min(q0, q1)), hi = std::min(1.0, std::max(q0, q1));
    if (hi < lo - tol / lu) return;
    auto r_of = [&](double f) { return ((P0 + u * f) - Q0) * v / (lv * lv); };
    ON_X_EVENT e;
    if ((hi - lo) * lu <= tol) {
      e.m_type = ON_X_EVENT::ccx_point;
      e.m_a[0] = e.m_a[1] = at_s(lo);
      e.m_b[0] = e.m_b[1] = at_r(std::clamp(r_of(lo), 0.0, 1.0));
    } else {
      e.m_type = ON_X_EVENT::ccx_overlap;
      e.m_a[0] = at_s(lo), e.m_a[1] = at_s(hi);
      e.m_b[0] = at_r(std::clamp(r_of(lo), 0.0, 1.0)), e.m_b[1] = at_r(std::clamp(r_of(hi), 0.0, 1.0));
    }
    out.push_back(e);
    return;
  }
  // Closest points of the two lines.
  const ON_3dVector w = P0 - Q0;
  const double a = u * u, b = u * v, c = v * v, d = u * w, e2 = v * w;
  const double den = a * c - b * b;
  if (!(std::fabs(den) > 0)) return;
  const double fs = (b * e2 - c * d) / den, fr = (a * e2 - b * d) / den;
  const double slack_s = tol / lu, slack_r = tol / lv;
  if (fs < -slack_s || fs > 1 + slack_s || fr < -slack_r || fr > 1 + slack_r) return;
  const double cs = std::clamp(fs, 0.0, 1.0), cr = std::clamp(fr, 0.0, 1.0);
  if ((P0 + u * cs).DistanceTo(Q0 + v * cr) > tol) return;
  ON_X_EVENT e;
  e.m_type = ON_X_EVENT::ccx_point;
  e.m_a[0] = e.m_a[1] = at_s(cs);
  e.m_b[0] = e.m_b[1] = at_r(cr);
  out.push_back(e);
}

// A rational Bezier piece of a span: homogeneous control points over the
// fractions [f0, f1] of its span, with the box of its points.
struct Piece {
  int span = 0;
  double f0 = 0, f1 = 1;
  std::vector<ON_4dPoint> cv;
  std::vector<ON_3dPoint> pt;  // cv / w
  ON_3dPoint lo, hi;
};

ON_3dPoint Euclid(const ON_4dPoint& h) { return ON_3dPoint(h.x / h.w, h.y / h.w, h.z / h.w); }

ON_4dPoint Mix(const ON_4dPoint& a, const ON_4dPoint& b, double f) {
  return ON_4dPoint(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, a.w + (b.w - a.w) * f);
}

// Fills the piece's points and box from its control points.
void Finish(Piece& p) {
  p.pt.resize(p.cv.size());
  for (size_t i = 0; i < p.cv.size(); i++) p.pt[i] = Euclid(p.cv[i]);
  p.lo = p.hi = p.pt[0];
  for (const ON_3dPoint& q : p.pt) {
    p.lo.x = std::min(p.lo.x, q.x), p.lo.y = std::min(p.lo.y, q.y), p.lo.z = std::min(p.lo.z, q.z);
    p.hi.x = std::max(p.hi.x, q.x), p.hi.y = std::max(p.hi.y, q.y), p.hi.z = std::max(p.hi.z, q.z);
  }
}

// The two halves of p at its middle (de Casteljau).
void Halve(const Piece& p, Piece* a, Piece* b) {
  onx::HalveControls(p.cv, a->cv, b->cv, [](const ON_4dPoint& x, const ON_4dPoint& y) { return Mix(x, y, 0.5); });
  const double m = 0.5 * (p.f0 + p.f1);
  a->span = b->span = p.span;
  a->f0 = p.f0, a->f1 = m, b->f0 = m, b->f1 = p.f1;
  Finish(*a), Finish(*b);
}

// The part of p over the fractions [fa, fb] of its own parameter.
Piece Part(const Piece& p, double fa, double fb) {
  const size_t n = p.cv.size();
  std::vector<ON_4dPoint> w = p.cv, right(n);
  // Split at fa, keep the right part.
  for (size_t k = 0; k < n; k++) {
    right[n - 1 - k] = w[n - 1 - k];
    for (size_t i = 0; i + 1 < n - k; i++) w[i] = Mix(w[i], w[i + 1], fa);
  }
  // Split the right part at (fb - fa) / (1 - fa), keep the left part.
  const double g = fa < 1 ? std::clamp((fb - fa) / (1 - fa), 0.0, 1.0) : 0.0;
  Piece out;
  out.cv.resize(n);
  for (size_t k = 0; k < n; k++) {
    out.cv[k] = right[0];
    for (size_t i = 0; i + 1 < n - k; i++) right[i] = Mix(right[i], right[i + 1], g);
  }
  out.span = p.span;
  out.f0 = p.f0 + fa * (p.f1 - p.f0), out.f1 = p.f0 + fb * (p.f1 - p.f0);
  Finish(out);
  return out;
}

double Size(const Piece& p) { return p.lo.DistanceTo(p.hi); }

bool BoxesMeet(const Piece& a, const Piece& b, double tol) {
  return a.lo.x <= b.hi.x + tol && b.lo.x <= a.hi.x + tol && a.lo.y <= b.hi.y + tol && b.lo.y <= a.hi.y + tol &&
         a.lo.z <= b.hi.z + tol && b.lo.z <= a.hi.z + tol;
}

// How far the control points stray from the chord (from the segment, so
// points beyond its ends count).
double Sag(const Piece& p) {
  const ON_Line chord(p.pt.front(), p.pt.back());
  double most = 0;
  for (const ON_3dPoint& q : p.pt) {
    double t = 0;
    if (!chord.ClosestPointTo(q, &t)) return p.pt.front().DistanceTo(q) + Size(p);
    most = std::max(most, chord.PointAt(std::clamp(t, 0.0, 1.0)).DistanceTo(q));
  }
  return most;
}

// Whether the polygon through the points runs one way (every leg has a
// positive part along one direction): then so does the curve (a rational
// Bezier curve with positive weights crosses a plane no more often than its
// polygon), and it cannot meet itself.
bool RunsOneWay(const std::vector<ON_3dPoint>& pts) {
  ON_3dVector sum(0, 0, 0);
  bool any = false;
  for (size_t i = 0; i + 1 < pts.size(); i++) {
    ON_3dVector leg = pts[i + 1] - pts[i];
    if (leg.Unitize()) sum = sum + leg, any = true;
  }
  if (!any) return false;
  for (const ON_3dVector& u : {ON_3dVector(pts.back() - pts.front()), sum}) {
    const double lu = u.Length();
    if (!(lu > 0)) continue;
    bool all = true;
    for (size_t i = 0; i + 1 < pts.size() && all; i++) {
      const ON_3dVector leg = pts[i + 1] - pts[i];
      const double ll = leg.Length();
      if (ll > 0 && !(u * leg > 1e-9 * lu * ll)) all = false;
    }
    if (all) return true;
  }
  return false;
}

// Point and derivative (per unit fraction) of a Bezier piece at fraction f.
void Eval(const std::vector<ON_4dPoint>& cv, double f, ON_3dPoint* p, ON_3dVector* d) {
  std::vector<ON_4dPoint> w = cv;
  const size_t n = w.size();
  for (size_t k = 1; k + 1 < n; k++)
    for (size_t i = 0; i + k < n; i++) w[i] = Mix(w[i], w[i + 1], f);
  if (n == 1) {
    *p = Euclid(w[0]);
    *d = ON_3dVector(0, 0, 0);
    return;
  }
  const ON_4dPoint h = Mix(w[0], w[1], f);
  const double deg = double(n - 1);
  const ON_4dPoint dh((w[1].x - w[0].x) * deg, (w[1].y - w[0].y) * deg, (w[1].z - w[0].z) * deg,
                      (w[1].w - w[0].w) * deg);
  *p = Euclid(h);
  *d = ON_3dVector((dh.x - p->x * dh.w) / h.w, (dh.y - p->y * dh.w) / h.w, (dh.z - p->z * dh.w) / h.w);
}

// Closest points of the segments a0 a1 and b0 b1, as fractions along each.
void SegmentsClosest(const ON_3dPoint& a0, const ON_3dPoint& a1, const ON_3dPoint& b0, const ON_3dPoint& b1,
                     double* s, double* t) {
  const ON_3dVector u = a1 - a0, v = b1 - b0, w = a0 - b0;
  const double a = u * u, b = u * v, c = v * v, d = u * w, e = v * w;
  const double den = a * c - b * b;
  double sc = den > 1e-14 * a * c ? std::clamp((b * e - c * d) / den, 0.0, 1.0) : 0.0;
  double tc = c > 0 ? (b * sc + e) / c : 0.0;
  if (tc < 0 || tc > 1) {
    tc = std::clamp(tc, 0.0, 1.0);
    sc = a > 0 ? std::clamp((b * tc - d) / a, 0.0, 1.0) : 0.0;
  }
  *s = sc, *t = tc;
}

// The fraction of the piece's span (control points `span`) where the
// piece's point runs across the chord's fraction c (the piece is flat; its
// projection is searched by halving).
double ChordFraction(const std::vector<ON_4dPoint>& span, const Piece& p, double c) {
  const ON_3dPoint a = p.pt.front();
  const ON_3dVector chord = p.pt.back() - a;
  const double l2 = chord * chord;
  if (!(l2 > 0)) return 0.5 * (p.f0 + p.f1);
  double lo = p.f0, hi = p.f1;
  for (int it = 0; it < 50; it++) {
    const double m = 0.5 * (lo + hi);
    ON_3dPoint q;
    ON_3dVector d;
    Eval(span, m, &q, &d);
    if (((q - a) * chord) / l2 < c)
      lo = m;
    else
      hi = m;
  }
  return 0.5 * (lo + hi);
}

// The pair search both searches below share: pairs the searcher does not
// rule out are halved, the larger piece first, until both are flat and go
// to its Leaf. False once it has looked at kMostPairs pairs (it gives up).
template <class Searcher>
bool PairDown(Searcher& s, const Piece& A, const Piece& B) {
  if (++s.pairs > kMostPairs) return false;
  if (s.RuledOut(A, B)) return true;
  const bool fa = s.Flat(A), fb = s.Flat(B);
  if (fa && fb) {
    s.Leaf(A, B);
    return true;
  }
  Piece x, y;
  if (!fb && (fa || Size(B) > Size(A))) {
    Halve(B, &x, &y);
    return PairDown(s, A, x) && PairDown(s, A, y);
  }
  Halve(A, &x, &y);
  return PairDown(s, x, B) && PairDown(s, y, B);
}

struct Search {
  const std::vector<Piece>& spans;  // whole spans, fractions 0..1
  double tol;
  long pairs = 0;
  // Events in span fractions, with the spans of a and b.
  struct Raw {
    ON_X_EVENT e;
    int sa, sb;
  };
  std::vector<Raw> raw;

  double FractionAtChord(const Piece& p, double c) const { return ChordFraction(spans[p.span].cv, p, c); }

  // Newton's method on the spans for where they meet, each fraction kept
  // within its piece widened by its width; false when it does not come
  // within the tolerance.
  bool Refine(const Piece& A, const Piece& B, double* f, double* g) const {
    const double wa = A.f1 - A.f0, wb = B.f1 - B.f0;
    const double alo = std::max(0.0, A.f0 - wa), ahi = std::min(1.0, A.f1 + wa);
    const double blo = std::max(0.0, B.f0 - wb), bhi = std::min(1.0, B.f1 + wb);
    ON_3dPoint pa, pb;
    ON_3dVector da, db;
    double best = -1, bf = *f, bg = *g;
    for (int it = 0; it < 40; it++) {
      Eval(spans[A.span].cv, *f, &pa, &da);
      Eval(spans[B.span].cv, *g, &pb, &db);
      const ON_3dVector F = pa - pb;
      const double dist = F.Length();
      if (best < 0 || dist < best) best = dist, bf = *f, bg = *g;
      if (dist <= 1e-14 * (1.0 + pa.DistanceTo(ON_3dPoint(0, 0, 0)))) break;
      // Least squares for da df - db dg = -F.
      const double m11 = da * da, m12 = -(da * db), m22 = db * db;
      const double r1 = -(da * F), r2 = db * F;
      const double det = m11 * m22 - m12 * m12;
      if (!(std::fabs(det) > 1e-300)) break;
      const double df = (r1 * m22 - m12 * r2) / det, dg = (m11 * r2 - m12 * r1) / det;
      if (!std::isfinite(df) || !std::isfinite(dg)) break;
      const double nf = std::clamp(*f + df, alo, ahi), ng = std::clamp(*g + dg, blo, bhi);
      if (std::fabs(nf - *f) + std::fabs(ng - *g) <= 1e-15) break;
      *f = nf, *g = ng;
    }
    *f = bf, *g = bg;
    return best >= 0 && best <= tol;
  }

  // Two flat pieces: where their chords come within the tolerance, a point
  // refined on the spans, or a stretch where they run over each other.
  void Leaf(const Piece& A, const Piece& B) {
    const ON_3dPoint a0 = A.pt.front(), a1 = A.pt.back(), b0 = B.pt.front(), b1 = B.pt.back();
    const ON_3dVector u = a1 - a0, v = b1 - b0;
    const double lu = u.Length(), lv = v.Length();
    const double sag = kFlatPart * tol * 2;
    if (lu > tol && lv > tol && ON_CrossProduct(u, v).Length() <= kParallelSine * lu * lv) {
      // Near parallel: the stretch of A over B.
      const ON_3dVector uu = u * (1.0 / lu);
      const double q0 = std::clamp(((b0 - a0) * uu) / lu, 0.0, 1.0), q1 = std::clamp(((b1 - a0) * uu) / lu, 0.0, 1.0);
      const double lo = std::min(q0, q1), hi = std::max(q0, q1);
      auto apart = [&](double c) {
        const ON_3dPoint p = a0 + u * c;
        double t = 0;
        ON_Line(b0, b1).ClosestPointTo(p, &t);
        return ON_Line(b0, b1).PointAt(std::clamp(t, 0.0, 1.0)).DistanceTo(p);
      };
      if ((hi - lo) * lu > tol && apart(lo) <= tol - sag && apart(hi) <= tol - sag) {
        auto on_b = [&](double c) {
          double t = 0;
          ON_Line(b0, b1).ClosestPointTo(a0 + u * c, &t);
          return std::clamp(t, 0.0, 1.0);
        };
        ON_X_EVENT e;
        e.m_type = ON_X_EVENT::ccx_overlap;
        e.m_a[0] = FractionAtChord(A, lo), e.m_a[1] = FractionAtChord(A, hi);
        e.m_b[0] = FractionAtChord(B, on_b(lo)), e.m_b[1] = FractionAtChord(B, on_b(hi));
        raw.push_back({e, A.span, B.span});
        return;
      }
    }
    double s = 0, t = 0;
    SegmentsClosest(a0, a1, b0, b1, &s, &t);
    if ((a0 + u * s).DistanceTo(b0 + v * t) > tol + sag) return;
    double f = FractionAtChord(A, s), g = FractionAtChord(B, t);
    if (!Refine(A, B, &f, &g)) return;
    ON_X_EVENT e;
    e.m_type = ON_X_EVENT::ccx_point;
    e.m_a[0] = e.m_a[1] = f;
    e.m_b[0] = e.m_b[1] = g;
    raw.push_back({e, A.span, B.span});
  }

  // Whether the piece may be taken for its chord (or is too short to halve).
  bool Flat(const Piece& p) const {
    return Sag(p) <= kFlatPart * tol || (p.f1 - p.f0) <= 1e-13;
  }

  bool RuledOut(const Piece& A, const Piece& B) const { return !BoxesMeet(A, B, tol); }
  // Pieces that share no point: their meetings added to raw. False when
  // the search gives up (too many pairs), for every search below.
  bool Pair(const Piece& A, const Piece& B) { return PairDown(*this, A, B); }

  // A ends where B starts: that point is no event.
  bool Neighbours(const Piece& A, const Piece& B) {
    if (++pairs > kMostPairs) return false;
    std::vector<ON_3dPoint> both = A.pt;
    both.insert(both.end(), B.pt.begin() + 1, B.pt.end());
    if (RunsOneWay(both)) return true;
    if (Size(A) <= tol && Size(B) <= tol) return true;
    Piece a1, a2, b1, b2;
    Halve(A, &a1, &a2);
    Halve(B, &b1, &b2);
    return Pair(a1, b1) && Pair(a1, b2) && Pair(a2, b2) && Neighbours(a2, b1);
  }

  // Where one piece crosses itself.
  bool Alone(const Piece& P) {
    if (++pairs > kMostPairs) return false;
    if (RunsOneWay(P.pt) || Size(P) <= tol) return true;
    Piece a, b;
    Halve(P, &a, &b);
    return Alone(a) && Alone(b) && Neighbours(a, b);
  }
};

// The span's Bezier form: its control points and the knots about it, clamped.
bool BezierOf(const ON_NurbsCurve& nc, int k, Piece* out) {
  const int p = nc.Degree();
  // The span [knot k, knot k + 1] uses control points k - p + 1 .. k + 1.
  ON_NurbsCurve local(3, true, p + 1, p + 1);
  for (int i = 0; i < 2 * p; i++) local.m_knot[i] = nc.m_knot[k - p + 1 + i];
  for (int i = 0; i <= p; i++) {
    ON_4dPoint h;
    if (!nc.GetCV(k - p + 1 + i, h) || !(h.w > 0)) return false;
    local.SetCV(i, h);
  }
  if (!local.ClampEnd(2) || local.CVCount() != p + 1) return false;
  out->cv.resize(p + 1);
  for (int i = 0; i <= p; i++) local.GetCV(i, out->cv[i]);
  Finish(*out);
  return true;
}

// Whether the stretches [a0, a1] and [b0, b1] of the curve (either order)
// run within `tol` of each other: each stretch's points at 64 steps lie
// within the tolerance of the other's polyline of 256 chords.
bool RunTogether(const ON_NurbsCurve& nc, double a0, double a1, double b0, double b1, double tol) {
  constexpr int kSteps = 64, kChords = 256;
  auto within = [&](double p0, double p1, double q0, double q1) {
    std::vector<ON_3dPoint> chords(kChords + 1);
    for (int i = 0; i <= kChords; i++) chords[i] = nc.PointAt(q0 + (q1 - q0) * i / kChords);
    for (int i = 0; i <= kSteps; i++) {
      const ON_3dPoint p = nc.PointAt(p0 + (p1 - p0) * i / kSteps);
      double least = 1e300;
      for (int k = 0; k < kChords && least > tol; k++) {
        double t = 0;
        const ON_Line chord(chords[k], chords[k + 1]);
        if (!chord.ClosestPointTo(p, &t)) t = 0;
        least = std::min(least, chord.PointAt(std::clamp(t, 0.0, 1.0)).DistanceTo(p));
      }
      if (least > tol) return false;
    }
    return true;
  };
  return within(a0, a1, b0, b1) && within(b0, b1, a0, a1);
}

// A lower bound of the distance between two pieces: the gap between their
// boxes, and the distance between their chords less how far each piece
// strays from its chord (a piece lies in the hull of its control points).
double Apart(const Piece& a, const Piece& b) {
  const double gx = std::max({0.0, a.lo.x - b.hi.x, b.lo.x - a.hi.x});
  const double gy = std::max({0.0, a.lo.y - b.hi.y, b.lo.y - a.hi.y});
  const double gz = std::max({0.0, a.lo.z - b.hi.z, b.lo.z - a.hi.z});
  double s = 0, t = 0;
  const ON_3dPoint a0 = a.pt.front(), a1 = a.pt.back(), b0 = b.pt.front(), b1 = b.pt.back();
  SegmentsClosest(a0, a1, b0, b1, &s, &t);
  const double chords = (a0 + (a1 - a0) * s).DistanceTo(b0 + (b1 - b0) * t) - Sag(a) - Sag(b);
  return std::max(std::sqrt(gx * gx + gy * gy + gz * gz), chords);
}

// The pieces of one curve that come nearer another than allowed.
struct Nearness {
  const std::vector<Piece>& spans;  // of the curve searched, fractions 0..1
  const ON_Curve& other;
  double reach, flat;
  const std::function<bool(const ON_3dPoint&, double)>& too_near;
  long pairs = 0;
  struct Hit {
    int span;
    double f0, f1, w;  // the piece and the fraction of its point nearest the other
  };
  std::vector<Hit> hits;

  bool Flat(const Piece& p) const { return Sag(p) <= flat || (p.f1 - p.f0) <= 1e-13; }

  // Two flat pieces: the point of A nearest B's chord, judged by its
  // distance from B's chord and sag (no less than from the other curve),
  // else by its distance from the whole other curve.
  void Leaf(const Piece& A, const Piece& B) {
    if (!hits.empty() && hits.back().span == A.span && hits.back().f0 == A.f0 && hits.back().f1 == A.f1) return;
    double s = 0, t = 0;
    const ON_3dPoint b0 = B.pt.front(), b1 = B.pt.back();
    SegmentsClosest(A.pt.front(), A.pt.back(), b0, b1, &s, &t);
    const double w = ChordFraction(spans[A.span].cv, A, s);
    ON_3dPoint q;
    ON_3dVector d;
    Eval(spans[A.span].cv, w, &q, &d);
    double on_b = 0;
    ON_Line(b0, b1).ClosestPointTo(q, &on_b);
    const double most = ON_Line(b0, b1).PointAt(std::clamp(on_b, 0.0, 1.0)).DistanceTo(q) + Sag(B);
    bool near = too_near(q, most);
    double u = 0;
    if (!near && other.GetClosestPoint(q, &u)) near = too_near(q, other.PointAt(u).DistanceTo(q));
    if (near) hits.push_back({A.span, A.f0, A.f1, w});
  }

  bool RuledOut(const Piece& A, const Piece& B) const { return Apart(A, B) >= reach; }
  bool Pair(const Piece& A, const Piece& B) { return PairDown(*this, A, B); }
};

// The curve's Bezier spans and their domains.
bool BezierSpans(const ON_NurbsCurve& nc, std::vector<Piece>* pieces, std::vector<ON_Interval>* doms) {
  const int p = nc.Degree();
  for (int k = p - 1; k + 1 < nc.KnotCount() && k < nc.CVCount() - 1; k++) {
    if (!(nc.m_knot[k + 1] > nc.m_knot[k])) continue;
    Piece b;
    if (!BezierOf(nc, k, &b)) return false;
    b.span = (int)pieces->size();
    pieces->push_back(std::move(b));
    doms->emplace_back(nc.m_knot[k], nc.m_knot[k + 1]);
  }
  return !pieces->empty();
}

}  // namespace

namespace curve_offset {

bool SelfEvents(const ON_Curve& curve, double tol, std::vector<ON_X_EVENT>& events) {
  events.clear();
  ON_NurbsCurve nc;
  if (!curve.GetNurbForm(nc) || !nc.IsValid()) return false;
  const ON_Interval dom = nc.Domain();
  ON_Plane plane;
  const bool planar = nc.IsPlanar(&plane, tol);
  ON_NurbsCurve work(nc);
  if (planar) {
    work.Transform(ON_Xform::PlaneToPlane(plane, ON_Plane::World_xy));
    for (int i = 0; i < work.CVCount(); i++) work.CV(i)[2] = 0.0;  // laid into the plane
  }

  // Spans between distinct knots inside the domain.
  std::vector<Span> spans;
  std::vector<Piece> bez;
  const int p = work.Degree();
  for (int k = p - 1; k + 1 < work.KnotCount() && k < work.CVCount() - 1; k++) {
    if (!(work.m_knot[k + 1] > work.m_knot[k])) continue;
    Span sp;
    sp.dom = ON_Interval(work.m_knot[k], work.m_knot[k + 1]);
    sp.straight = p == 1;
    Piece b;
    if (!BezierOf(work, k, &b)) return false;
    b.span = (int)bez.size();
    if (sp.straight) {
      sp.nc = std::make_unique<ON_NurbsCurve>(3, false, 2, 2);
      sp.nc->SetCV(0, b.pt[0]);
      sp.nc->SetCV(1, b.pt[1]);
      sp.nc->m_knot[0] = sp.dom[0], sp.nc->m_knot[1] = sp.dom[1];
    }
    spans.push_back(std::move(sp));
    bez.push_back(std::move(b));
  }
  const int n = (int)spans.size();
  if (n == 0) return false;
  const bool closed = curve.IsClosed();

  // Pieces in order along the curve; a closed curve needs three, so
  // that only neighbours share a point.
  std::vector<Piece> order;
  for (const Piece& b : bez) order.push_back(b);
  if (closed)
    while (order.size() < 3) {
      std::vector<Piece> halves;
      for (const Piece& q : order) {
        Piece a, b;
        Halve(q, &a, &b);
        halves.push_back(a), halves.push_back(b);
      }
      order = std::move(halves);
    }
  const int m = (int)order.size();

  Search search{bez, tol, 0, {}};
  auto span_param = [&](int s, double f) { return spans[s].dom.ParameterAt(f); };
  std::vector<ON_X_EVENT> raw;
  // Whole straight spans as lines; the shared end of neighbours and the seam
  // are not events.
  auto straight_pair = [&](int si, int sj) {
    if (!BoxesMeet(bez[si], bez[sj], tol)) return;
    const bool span_next = sj == si + 1, span_seam = closed && si == 0 && sj == n - 1;
    std::vector<ON_X_EVENT> found;
    StraightPair(spans[si], spans[sj], tol, found);
    for (const ON_X_EVENT& e : found) {
      if (e.m_type == ON_X_EVENT::ccx_point) {
        const ON_3dPoint A = spans[si].nc->PointAt(e.m_a[0]);
        if (span_next && A.DistanceTo(spans[si].nc->PointAt(spans[si].dom[1])) <= tol &&
            std::fabs(e.m_b[0] - spans[sj].dom[0]) <= std::fabs(e.m_a[0] - spans[si].dom[0]) + 1e-12)
          continue;
        if (span_seam && A.DistanceTo(spans[si].nc->PointAt(spans[si].dom[0])) <= tol &&
            spans[sj].nc->PointAt(e.m_b[0]).DistanceTo(spans[sj].nc->PointAt(spans[sj].dom[1])) <= tol)
          continue;
      }
      raw.push_back(e);
    }
  };
  const bool halved = m != n;  // a closed curve of one or two spans
  if (halved)
    for (int si = 0; si < n; si++)
      for (int sj = si + 1; sj < n; sj++)
        if (spans[si].straight && spans[sj].straight) straight_pair(si, sj);
  // Pieces i < j of the order.
  auto meet = [&](int i, int j) {
    const int si = order[i].span, sj = order[j].span;
    if (spans[si].straight && spans[sj].straight) {
      if (!halved) straight_pair(si, sj);
      return true;
    }
    if (j == i + 1) return search.Neighbours(order[i], order[j]);
    if (closed && i == 0 && j == m - 1) return search.Neighbours(order[j], order[i]);
    return search.Pair(order[i], order[j]);
  };
  for (int i = 0; i < m; i++)
    if (!spans[order[i].span].straight && !search.Alone(order[i])) return false;
  for (int i = 0; i + 1 < m; i++)
    if (!meet(i, i + 1)) return false;
  if (closed && m > 2 && !meet(0, m - 1)) return false;
  // The other pairs, swept along x: only pieces whose boxes meet there.
  std::vector<int> by_x(m);
  for (int i = 0; i < m; i++) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(), [&](int a, int b) { return order[a].lo.x < order[b].lo.x; });
  for (int a = 0; a < m; a++)
    for (int b = a + 1; b < m && order[by_x[b]].lo.x <= order[by_x[a]].hi.x + tol; b++) {
      const int i = std::min(by_x[a], by_x[b]), j = std::max(by_x[a], by_x[b]);
      if (j == i + 1 || (closed && i == 0 && j == m - 1)) continue;
      if (!meet(i, j)) return false;
    }
  for (const Search::Raw& r : search.raw) {
    ON_X_EVENT e = r.e;
    const int sa = r.sa, sb = r.sb;
    for (int k = 0; k < 2; k++) e.m_a[k] = span_param(sa, e.m_a[k]), e.m_b[k] = span_param(sb, e.m_b[k]);
    if (e.m_type == ON_X_EVENT::ccx_point) e.m_a[1] = e.m_a[0], e.m_b[1] = e.m_b[0];
    if (e.m_a[0] > e.m_b[0] && e.m_type == ON_X_EVENT::ccx_point) {
      std::swap(e.m_a[0], e.m_b[0]);
      e.m_a[1] = e.m_a[0], e.m_b[1] = e.m_b[0];
    }
    if (e.m_type == ON_X_EVENT::ccx_overlap && std::min(e.m_a[0], e.m_a[1]) > std::min(e.m_b[0], e.m_b[1]))
      std::swap(e.m_a[0], e.m_b[0]), std::swap(e.m_a[1], e.m_b[1]);
    if (e.m_type == ON_X_EVENT::ccx_overlap && e.m_a[0] > e.m_a[1])
      std::swap(e.m_a[0], e.m_a[1]), std::swap(e.m_b[0], e.m_b[1]);
    raw.push_back(e);
  }

  // A meeting whose curve between the two parameters stays within the
  // tolerance of it is the curve turning on itself, not crossing: dropped.
  auto tiny_between = [&](double a, double b) {
    if (b < a) std::swap(a, b);
    ON_3dPoint lo, hi;
    bool any = false;
    const auto ends_before = [&](const Span& sp) { return sp.dom[1] <= a; };
    const int first = int(std::partition_point(spans.begin(), spans.end(), ends_before) - spans.begin());
    for (int s = first; s < n && spans[s].dom[0] < b; s++) {
      const ON_Interval d = spans[s].dom;
      const double fa = std::max(0.0, d.NormalizedParameterAt(a)), fb = std::min(1.0, d.NormalizedParameterAt(b));
      const Piece q = fa <= 0 && fb >= 1 ? bez[s] : Part(bez[s], fa, fb);
      if (!any) lo = q.lo, hi = q.hi, any = true;
      lo.x = std::min(lo.x, q.lo.x), lo.y = std::min(lo.y, q.lo.y), lo.z = std::min(lo.z, q.lo.z);
      hi.x = std::max(hi.x, q.hi.x), hi.y = std::max(hi.y, q.hi.y), hi.z = std::max(hi.z, q.hi.z);
      if (lo.DistanceTo(hi) > 2 * tol) return false;
    }
    return !any || lo.DistanceTo(hi) <= 2 * tol;
  };
  {
    std::vector<ON_X_EVENT> keep;
    for (const ON_X_EVENT& e : raw) {
      const double a = std::min(e.m_a[0], e.m_a[1]), b = std::max(e.m_b[0], e.m_b[1]);
      if (e.m_type == ON_X_EVENT::ccx_point && tiny_between(a, b)) continue;
      if (e.m_type == ON_X_EVENT::ccx_point && closed && tiny_between(b, dom[1]) && tiny_between(dom[0], a)) continue;
      keep.push_back(e);
    }
    raw = std::move(keep);
  }

  // The seam's two parameters are one point: a meeting at the domain's end
  // is the same meeting at its start (a figure eight whose seam lies on its
  // crossing meets itself there once).
  if (closed)
    for (ON_X_EVENT& e : raw)
      if (e.m_type == ON_X_EVENT::ccx_point && e.m_b[0] > e.m_a[0] && tiny_between(e.m_b[0], dom[1])) {
        e.m_b[0] = e.m_b[1] = e.m_a[0];
        e.m_a[0] = e.m_a[1] = dom[0];
      }

  // Overlaps first, merged where they run on; points inside an overlap and
  // points found twice (at a span junction, or from neighbouring pieces)
  // dropped.
  const double ptol = 1e-9 * std::max(1.0, dom.Length());
  std::sort(raw.begin(), raw.end(), [](const ON_X_EVENT& a, const ON_X_EVENT& b) {
    if (a.m_type != b.m_type) return a.m_type == ON_X_EVENT::ccx_overlap;
    return a.m_a[0] < b.m_a[0];
  });
  // Both run in order of m_a[0]: a kept event whose m_a[0] (or an overlap's
  // end) lies before the new one's with more than the tolerance of curve
  // between stays so for every later one, and is no longer looked at.
  std::vector<ON_X_EVENT> kept;
  std::vector<size_t> open_overlaps, open_points;
  auto runs_on = [&](double from, double to) { return to <= from + ptol || tiny_between(from, to); };
  for (const ON_X_EVENT& e : raw) {
    if (e.m_type == ON_X_EVENT::ccx_overlap) {
      // Runs on from an overlap kept: the curve between its end and this
      // one's start is within the tolerance on both stretches.
      bool merged = false;
      for (size_t k = open_overlaps.size(); k-- > 0 && !merged;) {
        ON_X_EVENT& o = kept[open_overlaps[k]];
        if (!runs_on(o.m_a[1], e.m_a[0])) {
          open_overlaps.erase(open_overlaps.begin() + k);
          continue;
        }
        if (std::fabs(o.m_b[1] - e.m_b[0]) > ptol && !tiny_between(o.m_b[1], e.m_b[0])) continue;
        if (e.m_a[1] > o.m_a[1]) o.m_a[1] = e.m_a[1], o.m_b[1] = e.m_b[1];
        merged = true;
      }
      if (!merged) {
        open_overlaps.push_back(kept.size());
        kept.push_back(e);
      }
      continue;
    }
    bool dup = false;
    for (const ON_X_EVENT& k : kept) {
      if (k.m_type != ON_X_EVENT::ccx_overlap) break;  // the overlaps come first
      const double lo = std::min(k.m_a[0], k.m_a[1]) - ptol, hi = std::max(k.m_a[0], k.m_a[1]) + ptol;
      const double blo = std::min(k.m_b[0], k.m_b[1]) - ptol, bhi = std::max(k.m_b[0], k.m_b[1]) + ptol;
      if ((e.m_a[0] >= lo && e.m_a[0] <= hi) || (e.m_b[0] >= blo && e.m_b[0] <= bhi)) dup = true;
      if (dup) break;
    }
    const ON_3dPoint A = nc.PointAt(e.m_a[0]), B = nc.PointAt(e.m_b[0]);
    for (size_t k = open_points.size(); k-- > 0 && !dup;) {
      const ON_X_EVENT& q = kept[open_points[k]];
      if (!runs_on(q.m_a[0], e.m_a[0])) {
        open_points.erase(open_points.begin() + k);
        continue;
      }
      if (q.m_A[0].DistanceTo(A) <= tol && q.m_B[0].DistanceTo(B) <= tol &&
          (std::fabs(q.m_b[0] - e.m_b[0]) <= ptol || tiny_between(q.m_b[0], e.m_b[0])))
        dup = true;
    }
    if (dup) continue;
    open_points.push_back(kept.size());
    kept.push_back(e);
    kept.back().m_A[0] = A, kept.back().m_B[0] = B;
  }
  // Points next to each other along the curve between which the two
  // stretches run within the tolerance of each other are one meeting (a
  // span that touches another, tangent to it): the nearest stands for it.
  {
    std::stable_sort(kept.begin(), kept.end(), [](const ON_X_EVENT& a, const ON_X_EVENT& b) {
      if (a.m_type != b.m_type) return a.m_type == ON_X_EVENT::ccx_overlap;
      return a.m_a[0] < b.m_a[0];
    });
    std::vector<ON_X_EVENT> single;
    double gap = 0;  // of the last one kept
    for (const ON_X_EVENT& e : kept) {
      const double e_gap = nc.PointAt(e.m_a[0]).DistanceTo(nc.PointAt(e.m_b[0]));
      const bool same = !single.empty() && single.back().m_type == ON_X_EVENT::ccx_point &&
                        e.m_type == ON_X_EVENT::ccx_point &&
                        RunTogether(nc, single.back().m_a[0], e.m_a[0], single.back().m_b[0], e.m_b[0], tol);
      if (!same) {
        single.push_back(e);
        gap = e_gap;
      } else if (e_gap < gap) {
        single.back() = e;
        gap = e_gap;
      }
    }
    kept = std::move(single);
  }
  for (ON_X_EVENT& e : kept) {
    // Points in the curve's own space.
    e.m_A[0] = nc.PointAt(e.m_a[0]);
    e.m_A[1] = nc.PointAt(e.m_a[1]);
    e.m_B[0] = nc.PointAt(e.m_b[0]);
    e.m_B[1] = nc.PointAt(e.m_b[1]);
  }
  std::sort(kept.begin(), kept.end(), [](const ON_X_EVENT& a, const ON_X_EVENT& b) { return a.m_a[0] < b.m_a[0]; });
  events = std::move(kept);
  return true;
}


bool NearStretches(const ON_NurbsCurve& curve, const ON_Curve& other, double reach, double tol,
                   const std::function<bool(const ON_3dPoint&, double)>& too_near,
                   std::vector<ON_Interval>& stretches) {
  stretches.clear();
  ON_NurbsCurve on;
  if (!curve.IsValid() || !other.GetNurbForm(on) || !on.IsValid()) return false;
  std::vector<Piece> mine, theirs;
  std::vector<ON_Interval> doms, their_doms;
  if (!BezierSpans(curve, &mine, &doms) || !BezierSpans(on, &theirs, &their_doms)) return false;
  Nearness search{mine, other, reach, kFlatPart * 0.5 * tol, too_near, 0, {}};
  for (const Piece& a : mine)
    for (const Piece& b : theirs)
      if (!search.Pair(a, b)) return false;
  if (search.hits.empty()) return true;

  // The near pieces as parameter stretches, each with its first and last
  // near point, merged where they touch.
  struct Run {
    double t0, t1, w0, w1;
  };
  std::vector<Run> runs;
  for (const auto& h : search.hits) {
    const ON_Interval& d = doms[h.span];
    const double w = d.ParameterAt(h.w);
    runs.push_back({d.ParameterAt(h.f0), d.ParameterAt(h.f1), w, w});
  }
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.t0 < b.t0; });
  const double touch = 1e-12 * (1.0 + curve.Domain().Length());
  std::vector<Run> merged;
  for (const Run& r : runs) {
    if (!merged.empty() && r.t0 <= merged.back().t1 + touch) {
      Run& m = merged.back();
      m.t1 = std::max(m.t1, r.t1), m.w0 = std::min(m.w0, r.w0), m.w1 = std::max(m.w1, r.w1);
    } else {
      merged.push_back(r);
    }
  }
  // Each run's ends moved by halving to where its points stop being too near.
  auto near_at = [&](double t) {
    const ON_3dPoint q = curve.PointAt(t);
    double u = 0;
    return other.GetClosestPoint(q, &u) && too_near(q, other.PointAt(u).DistanceTo(q));
  };
  for (const Run& r : merged) {
    double clear = r.t0, near = r.w0;
    if (near_at(clear)) {
      near = clear;
    } else {
      for (int it = 0; it < 60 && near - clear > touch; it++) {
        const double m = 0.5 * (clear + near);
        (near_at(m) ? near : clear) = m;
      }
    }
    const double from = clear;
    near = r.w1, clear = r.t1;
    if (!near_at(clear)) {
      for (int it = 0; it < 60 && clear - near > touch; it++) {
        const double m = 0.5 * (clear + near);
        (near_at(m) ? near : clear) = m;
      }
    }
    stretches.emplace_back(from, clear);
  }
  return true;
}
}  // namespace curve_offset

int ON_Curve::IntersectSelf(ON_SimpleArray<ON_X_EVENT>& events, double tolerance,
                            const ON_Interval* curve_domain) const {
  if (!IsValid()) return 0;
  const double tol = tolerance > 0 && std::isfinite(tolerance) ? tolerance : kDefaultSelfTolerance;
  std::vector<ON_X_EVENT> found;
  if (!curve_offset::SelfEvents(*this, tol, found)) return 0;
  int added = 0;
  for (const ON_X_EVENT& e : found) {
    if (curve_domain && !(curve_domain->Includes(e.m_a[0]) && curve_domain->Includes(e.m_b[0]))) continue;
    events.Append(e);
    added++;
  }
  return added;
}
