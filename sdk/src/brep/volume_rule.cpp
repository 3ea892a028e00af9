// Volume integrals by the divergence theorem: with q the point less the
// origin and n = Su x Sv, the volume is the flux of q / 3 through the faces,
// the first moment of x that of x q / 4, the second of x y that of
// x y q / 5 (the divergence of x y q is 5 x y). Over a face's part D of its
// parameters, Green's theorem turns the double integral of f into the
// integral of H dv round D's border, H(u, v) the integral of f along u from
// a fixed u (one for each wire that closes in the parameters, near it).
// Both integrals are Gauss-Kronrod (7, 15) rules, each interval halved until
// the difference of its two rules (which bounds the error of the coarser,
// and far more the finer's on smooth integrands) is under its share of the
// bound; intervals are first cut at every knot of the surface and the
// trims, where the integrands change form.
#include "brep/volume_rule.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>

namespace brepvol {

namespace {

using Vec = std::array<double, 13>;  // the ten moments, then the integral of n

// Gauss-Kronrod 15-point nodes on [-1, 1] (the positive half), their
// weights, and the weights of the 7-point Gauss rule on every other node.
constexpr double kNode[8] = {0.991455371120812639206854697526329, 0.949107912342758524526189684047851,
                             0.864864423359769072789712788640926, 0.741531185599394439863864773280788,
                             0.586087235467691130294144845693013, 0.405845151377397166906606412076961,
                             0.207784955007898467600689403773245, 0.0};
constexpr double kKronrod[8] = {0.022935322010529224963732008058970, 0.063092092629978553290700663189204,
                                0.104790010322250183839876322541518, 0.140653259715525918745189590510238,
                                0.169004726639267902826583426598550, 0.190350578064785409913256402421014,
                                0.204432940075298892414161999234649, 0.209482141084727828012999174891714};
constexpr double kGauss[4] = {0.129484966168869693270611432679082, 0.279705391489276667901467771423780,
                              0.381830050505118944950369775488975, 0.417959183673469387755102040816327};

constexpr int kMaxDepth = 40;  // halvings of one interval: far past what a smooth piece needs

// The error that counts: the volume's, and the second moments' trace over
// the size squared (the moments follow the volume's accuracy).
double ErrorOf(const Vec& d, double size2) { return std::max(std::fabs(d[0]), std::fabs(d[4] + d[5] + d[6]) / size2); }

// The integral of f over [a, b] with its error held under tol; false when
// an interval is halved past kMaxDepth or a value is not finite.
bool Integrate(const std::function<bool(double, Vec&)>& f, double a, double b, double tol, double size2, Vec& sum,
               double& err, int depth = 0) {
  const double c = 0.5 * (a + b), h = 0.5 * (b - a);
  Vec k{}, g{}, y;
  for (int i = 0; i < 8; i++) {
    const int sides = i == 7 ? 1 : 2;
    for (int s = 0; s < sides; s++) {
      if (!f(c + (s ? -1 : 1) * h * kNode[i], y)) return false;
      for (int d = 0; d < 13; d++) {
        k[d] += kKronrod[i] * y[d];
        if (i % 2) g[d] += kGauss[i / 2] * y[d];
      }
    }
  }
  Vec diff;
  for (int d = 0; d < 13; d++) k[d] *= h, g[d] *= h, diff[d] = k[d] - g[d];
  const double e = ErrorOf(diff, size2);
  if (!std::isfinite(e)) return false;
  if (e <= tol || h == 0) {
    for (int d = 0; d < 13; d++) sum[d] += k[d];
    err += e;
    return true;
  }
  if (depth >= kMaxDepth) return false;
  return Integrate(f, a, c, 0.5 * tol, size2, sum, err, depth + 1) &&
         Integrate(f, c, b, 0.5 * tol, size2, sum, err, depth + 1);
}

// [a, b] cut at the breaks that fall inside it.
std::vector<double> Cuts(double a, double b, const std::vector<double>& breaks) {
  const bool up = a <= b;
  std::vector<double> t{a};
  for (double x : breaks)
    if (up ? (x > a && x < b) : (x < a && x > b)) t.push_back(x);
  std::sort(t.begin() + 1, t.end(), [up](double x, double y) { return up ? x < y : x > y; });
  t.push_back(b);
  return t;
}

// Knots k_1..k_n, repeated by the period (when there is one) over [lo, hi],
// added to `out`: across a knot the integrands are no longer one polynomial
// or rational function, whatever their continuity, and the two rules can
// agree over several spans by chance (a flat cap of a periodic cubic's 24
// spans, taken as one piece, read 0.24 % large).
constexpr int kMaxPeriods = 64;  // periods a face's or trim's range may cross

void AddKnots(const TColStd_Array1OfReal& k, double period, double lo, double hi, std::vector<double>& out) {
  if (k.Length() == 0) return;
  int from = 0, to = 0;
  if (period > 0 && std::isfinite(lo) && std::isfinite(hi)) {
    from = (int)std::max(-1.0 * kMaxPeriods, std::floor((lo - k(k.Upper())) / period));
    to = (int)std::min(1.0 * kMaxPeriods, std::ceil((hi - k(k.Lower())) / period));
  }
  for (int shift = from; shift <= to; shift++)
    for (int i = k.Lower(); i <= k.Upper(); i++) out.push_back(k(i) + shift * period);
}

template <class BSpline>
void AddCurveKnots(const BSpline& b, double lo, double hi, std::vector<double>& out) {
  if (b.IsNull()) return;
  const TColStd_Array1OfReal& k = b->Knots();
  AddKnots(k, b->IsPeriodic() ? k(k.Upper()) - k(k.Lower()) : 0.0, lo, hi, out);
}

// Where the integrands may bend along u (or v) over the face's range
// [lo, hi]: the adaptor's C2 breaks and every knot of the surface, or of
// the curve it sweeps.
std::vector<double> SurfaceBreaks(const BRepAdaptor_Surface& s, bool u, double lo, double hi) {
  const int n = u ? s.NbUIntervals(GeomAbs_C2) : s.NbVIntervals(GeomAbs_C2);
  TColStd_Array1OfReal t(1, n + 1);
  if (u) s.UIntervals(t, GeomAbs_C2);
  else s.VIntervals(t, GeomAbs_C2);
  std::vector<double> out(t.begin(), t.end());
  switch (s.GetType()) {
    case GeomAbs_BSplineSurface: {
      const Handle(Geom_BSplineSurface) b = s.BSpline();
      if (b.IsNull()) break;
      const TColStd_Array1OfReal& k = u ? b->UKnots() : b->VKnots();
      const bool periodic = u ? b->IsUPeriodic() : b->IsVPeriodic();
      AddKnots(k, periodic ? k(k.Upper()) - k(k.Lower()) : 0.0, lo, hi, out);
      break;
    }
    case GeomAbs_SurfaceOfExtrusion:  // u runs along the curve
      if (u && s.BasisCurve()->GetType() == GeomAbs_BSplineCurve) AddCurveKnots(s.BasisCurve()->BSpline(), lo, hi, out);
      break;
    case GeomAbs_SurfaceOfRevolution:  // v runs along the curve
      if (!u && s.BasisCurve()->GetType() == GeomAbs_BSplineCurve)
        AddCurveKnots(s.BasisCurve()->BSpline(), lo, hi, out);
      break;
    default:
      break;
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// A trim's breaks over [first, last]: its C2 breaks and every knot.
std::vector<double> TrimBreaks(const Geom2dAdaptor_Curve& c, double first, double last) {
  const int n = c.NbIntervals(GeomAbs_C2);
  TColStd_Array1OfReal t(1, n + 1);
  c.Intervals(t, GeomAbs_C2);
  std::vector<double> out(t.begin(), t.end());
  if (c.GetType() == GeomAbs_BSplineCurve) AddCurveKnots(c.BSpline(), first, last, out);
  return out;
}

// The integrands at (u, v): f = g(q) (q . Su x Sv) for the ten moments.
void Integrands(const BRepAdaptor_Surface& s, const gp_Pnt& o, double u, double v, Vec& y) {
  gp_Pnt p;
  gp_Vec su, sv;
  s.D1(u, v, p, su, sv);
  const gp_XYZ q = p.XYZ() - o.XYZ(), n = su.XYZ().Crossed(sv.XYZ());
  const double g = q.Dot(n), x = q.X(), yy = q.Y(), z = q.Z();
  y = {g / 3,          x * g / 4,          yy * g / 4,         z * g / 4, x * x * g / 5,
       yy * yy * g / 5, z * z * g / 5,      x * yy * g / 5,     yy * z * g / 5,
       z * x * g / 5,   n.X(),              n.Y(),              n.Z()};
}

// The u a wire's inner integrals start from. Any u serves a border that
// closes in the parameters: moving it adds, along the wire, a function of v
// alone times dv, which sums to nothing round a closed path. So a wire that
// closes (each edge's start the end of another) starts from the weighted
// median of its u, weighted by how far v moves, which makes the inner
// integrals short (a seat cut in a band: across the cut, not from the
// band's edge); any other wire (across a seam, round a pole) starts from
// the face's u0, common to all such wires.
double WireStart(const TopoDS_Face& face, const std::vector<TopoDS_Edge>& edges, size_t from, double u0) {
  constexpr int kSamples = 16;  // points of each edge weighed for the median
  std::vector<gp_Pnt2d> heads, tails;
  std::vector<std::pair<double, double>> weighted;  // (u, |dv|)
  double umin = HUGE_VAL, umax = -HUGE_VAL, vmin = HUGE_VAL, vmax = -HUGE_VAL;
  for (size_t i = from; i < edges.size(); i++) {
    double first = 0, last = 0;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edges[i], face, first, last);
    if (c.IsNull() || !(first <= last) || !std::isfinite(first) || !std::isfinite(last)) return u0;
    gp_Pnt2d prev = c->Value(first);
    const gp_Pnt2d head = prev, tail = c->Value(last);
    const bool reversed = edges[i].Orientation() == TopAbs_REVERSED;
    heads.push_back(reversed ? tail : head);
    tails.push_back(reversed ? head : tail);
    for (int k = 1; k <= kSamples; k++) {
      const gp_Pnt2d p = c->Value(first + (last - first) * k / kSamples);
      weighted.emplace_back(0.5 * (prev.X() + p.X()), std::fabs(p.Y() - prev.Y()));
      umin = std::min(umin, p.X()), umax = std::max(umax, p.X());
      vmin = std::min(vmin, p.Y()), vmax = std::max(vmax, p.Y());
      prev = p;
    }
  }
  if (heads.empty() || !(umin <= umax && vmin <= vmax)) return u0;
  // Ends matched within a millionth of the wire's extent.
  const double gap = 1e-6 * std::max(umax - umin, vmax - vmin);
  std::vector<bool> taken(tails.size(), false);
  for (const gp_Pnt2d& h : heads) {
    size_t best = tails.size();
    for (size_t k = 0; k < tails.size(); k++)
      if (!taken[k] && h.Distance(tails[k]) <= gap) {
        best = k;
        break;
      }
    if (best == tails.size()) return u0;
    taken[best] = true;
  }
  std::sort(weighted.begin(), weighted.end());
  double total = 0;
  for (const auto& w : weighted) total += w.second;
  if (!(total > 0)) return u0;
  double run = 0;
  for (const auto& w : weighted) {
    run += w.second;
    if (run >= 0.5 * total) return w.first;
  }
  return u0;
}

// One face's moments, as oriented, with the error under tol.
bool FaceMoments(const TopoDS_Face& face, const gp_Pnt& o, double tol, double size2, Vec& sum, double& err) {
  const TopoDS_Face fwd = TopoDS::Face(face.Oriented(TopAbs_FORWARD));
  const BRepAdaptor_Surface s(fwd, true);
  double u0, u1, v0, v1;
  BRepTools::UVBounds(fwd, u0, u1, v0, v1);
  if (!(std::isfinite(u0) && std::isfinite(u1) && std::isfinite(v0) && std::isfinite(v1))) return false;
  const std::vector<double> ubreaks = SurfaceBreaks(s, true, u0, u1), vbreaks = SurfaceBreaks(s, false, v0, v1);
  // The edges, wire by wire, each with the u its wire's inner integrals
  // start from.
  std::vector<TopoDS_Edge> edges;
  std::vector<double> starts;
  for (TopExp_Explorer w(fwd, TopAbs_WIRE); w.More(); w.Next()) {
    const size_t from = edges.size();
    for (TopExp_Explorer x(w.Current(), TopAbs_EDGE); x.More(); x.Next()) edges.push_back(TopoDS::Edge(x.Current()));
    const double a = WireStart(fwd, edges, from, u0);
    starts.resize(edges.size(), a);
  }
  if (edges.empty()) return false;
  // Each edge's share of the face's bound, by the size of its integral:
  // H (which grows with u - a) times how far v moves along it; an edge along
  // which v stays, or which runs at the wire's start, needs little. At least
  // kLeastShare of an even share each.
  constexpr int kSamples = 16;
  constexpr double kLeastShare = 1e-3;
  constexpr double kNearStart = 1e-3;  // of the face's u range: H's least size counted along an edge
  std::vector<double> weight(edges.size(), 0.0), travel(edges.size(), 0.0);
  double total = 0;
  for (size_t i = 0; i < edges.size(); i++) {
    double first = 0, last = 0;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(edges[i], fwd, first, last);
    if (c.IsNull()) return false;
    if (!(first < last)) continue;
    gp_Pnt2d prev = c->Value(first);
    for (int k = 1; k <= kSamples; k++) {
      const gp_Pnt2d p = c->Value(first + (last - first) * k / kSamples);
      const double dv = std::fabs(p.Y() - prev.Y());
      travel[i] += dv;
      weight[i] += dv * (std::fabs(0.5 * (p.X() + prev.X()) - starts[i]) + kNearStart * (u1 - u0));
      prev = p;
    }
    total += weight[i];
  }
  if (!std::isfinite(total)) return false;
  for (double& w : weight) w = std::max(w, kLeastShare * total / edges.size());
  total = 0;
  for (double w : weight) total += w;
  const double sign = face.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
  bool ok = true;
  double a = u0, inner_tol = 0;
  // H(u, v): the integral of the integrands along u from a.
  auto H = [&](double u, double v, Vec& h) {
    h.fill(0);
    double e = 0;
    const std::vector<double> cuts = Cuts(a, u, ubreaks);
    const double length = std::max(std::fabs(u - a), 1e-300);
    auto f = [&](double t, Vec& y) {
      Integrands(s, o, t, v, y);
      return true;
    };
    for (size_t k = 0; k + 1 < cuts.size(); k++)
      if (!Integrate(f, cuts[k], cuts[k + 1], inner_tol * std::fabs(cuts[k + 1] - cuts[k]) / length, size2, h, e))
        return false;
    return true;
  };
  for (size_t i = 0; i < edges.size(); i++) {
    const TopoDS_Edge& e = edges[i];
    a = starts[i];
    // H's error, met along a border whose v runs at most over the face's
    // range (or the edge's own sampled travel), its share again.
    const double edge_tol = total > 0 ? tol * weight[i] / total : tol / edges.size();
    inner_tol = 0.5 * edge_tol / std::max({v1 - v0, travel[i], 1e-300});
    double first = 0, last = 0;
    const Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, fwd, first, last);
    if (c.IsNull()) return false;
    if (!(first < last)) continue;
    const Geom2dAdaptor_Curve ac(c, first, last);
    std::vector<double> breaks = TrimBreaks(ac, first, last);
    const double dir = e.Orientation() == TopAbs_REVERSED ? -1.0 : 1.0;
    auto outer = [&](double t, Vec& y) {
      gp_Pnt2d p;
      gp_Vec2d d;
      ac.D1(t, p, d);
      if (d.Y() == 0) {
        y.fill(0);
        return true;
      }
      if (!H(p.X(), p.Y(), y)) return false;
      for (double& x : y) x *= d.Y();
      return true;
    };
    // Where the trim crosses a knot line of the surface H bends too: cut
    // there as well (crossings found by sign changes between samples of
    // each piece, then halving).
    {
      const std::vector<double> pieces = Cuts(first, last, breaks);
      std::vector<double> more;
      for (size_t k = 0; k + 1 < pieces.size(); k++) {
        constexpr int kSamples = 8;
        double ta = pieces[k];
        gp_Pnt2d pa = ac.Value(ta);
        for (int i = 1; i <= kSamples; i++) {
          const double tb = pieces[k] + (pieces[k + 1] - pieces[k]) * i / kSamples;
          const gp_Pnt2d pb = ac.Value(tb);
          for (int dim = 0; dim < 2; dim++) {
            const std::vector<double>& knots = dim == 0 ? ubreaks : vbreaks;
            const double xa = dim == 0 ? pa.X() : pa.Y(), xb = dim == 0 ? pb.X() : pb.Y();
            for (double knot : knots) {
              if (!((xa - knot) * (xb - knot) < 0)) continue;
              double lo = ta, hi = tb;
              for (int h = 0; h < 60 && hi - lo > 1e-15 * (1 + std::fabs(lo)); h++) {
                const double mid = 0.5 * (lo + hi);
                const gp_Pnt2d pm = ac.Value(mid);
                const double xm = dim == 0 ? pm.X() : pm.Y();
                if ((xa - knot) * (xm - knot) <= 0) hi = mid;
                else lo = mid;
              }
              more.push_back(0.5 * (lo + hi));
            }
          }
          ta = tb, pa = pb;
        }
      }
      breaks.insert(breaks.end(), more.begin(), more.end());
    }
    const std::vector<double> cuts = Cuts(first, last, breaks);
    for (size_t k = 0; k + 1 < cuts.size() && ok; k++) {
      Vec part{};
      double part_err = 0;
      ok = Integrate(outer, cuts[k], cuts[k + 1], 0.5 * edge_tol * (cuts[k + 1] - cuts[k]) / (last - first), size2, part,
                     part_err);
      for (int d = 0; d < 13; d++) sum[d] += sign * dir * part[d];
      err += part_err;
    }
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool SolidMoments(const TopoDS_Shape& shape, const gp_Pnt& origin, double rel_tol, Moments& out) {
  out = Moments();
  try {
    Bnd_Box box;
    BRepBndLib::Add(shape, box);
    if (box.IsVoid()) return false;
    double x0, y0, z0, x1, y1, z1;
    box.Get(x0, y0, z0, x1, y1, z1);
    const double size2 = std::max(box.SquareExtent(), 1e-300);
    const double tol = std::max(rel_tol * 1e-3 * (x1 - x0) * (y1 - y0) * (z1 - z0), 1e-15 * size2 * std::sqrt(size2));
    int faces = 0;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) faces++;
    if (faces == 0) return false;
    Vec sum{};
    double err = 0;
    for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next())
      if (!FaceMoments(TopoDS::Face(x.Current()), origin, tol / faces, size2, sum, err)) return false;
    for (double v : sum)
      if (!std::isfinite(v)) return false;
    std::copy(sum.begin(), sum.begin() + 10, out.m.begin());
    out.error = err;
    out.gap = std::sqrt(sum[10] * sum[10] + sum[11] * sum[11] + sum[12] * sum[12]) / size2;
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

}  // namespace brepvol
