// The extremes of B-spline and Bezier surfaces, searched over their Bezier
// patches: a patch lies in the hull of its control points (every weight
// positive), so halving the patches whose points reach past the best point
// found bounds everything between samples.
// Over a trimmed face a piece wholly outside the face is dropped. A piece a
// trim runs through is halved until its coordinate's slope along u or v
// keeps one sign over it (its derivative's control points say so): then the
// piece's extreme over what the face keeps lies on a trim (boxed with the
// edges) or on the piece's uphill side, which inside its Bezier patch is
// shared with the next piece, and on the patch's border is searched as a
// curve the same way, down to the patch's corners.
// Offsets of B-spline, Bezier, extruded and revolved surfaces have no
// rational form: they are searched the same way by second order bounds over
// their base's patches (see SearchOffset), as are extrusions and
// revolutions of offset curves, offsets of the same surfaces of the
// offsets' bases (see WithoutOffsetCurve).
#include "brep/surface_extent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <BndLib_Add2dCurve.hxx>
#include <Bnd_Box2d.hxx>
#include <Geom2dAdaptor_Curve.hxx>
#include <Geom2dConvert.hxx>
#include <Geom2dConvert_BSplineCurveToBezierCurve.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_BezierCurve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_BSplineSurfaceToBezierSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <TColGeom2d_Array1OfBezierCurve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_Ellipse.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Hyperbola.hxx>
#include <Geom_OffsetCurve.hxx>
#include <Geom_Parabola.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColGeom_Array1OfBezierCurve.hxx>
#include <GeomConvert_BSplineCurveToBezierCurve.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Geom_SurfaceOfRevolution.hxx>
#include <Geom_SurfaceOfLinearExtrusion.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <gp_Ax3.hxx>
#include <Standard_Failure.hxx>
#include <TColGeom_Array2OfBezierSurface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "geometry/on_nurbs_math.h"

namespace brepext {

namespace {

constexpr double kGap = 1e-12;               // of the surface's size: rounding of the halvings
constexpr int kMaxHalvings = 1 << 14;        // per coordinate and side: far past what any extreme needs
constexpr double kBoundRounding = 1e-12;     // of a parameter range: a face's box past its surface's by rounding

// How a whole patch's own parameter s in [0, 1] runs over the surface's
// parameter from `a` to `b`: evenly (a B-spline's knot span, a parabola),
// as the angle along a rational quadratic arc of a circle, whose weights
// (1, cos h, 1) over the half angle h make tan of half the angle from the
// arc's middle even in s, or as the parameter of an arc of a hyperbola
// (cosh t, sinh t), weights (1, cosh h, 1), where tanh takes tan's place.
// Either way it rises, so a piece of a patch is a box of the surface's
// parameters too.
struct ParamMap {
  enum Kind { kEven, kAngle, kHyperbolic };
  double a = 0, b = 1;
  Kind kind = kEven;
  double At(double s) const {
    if (s <= 0) return a;
    if (s >= 1) return b;
    const double mid = 0.5 * (a + b), quarter = 0.25 * (b - a);
    switch (kind) {
      case kAngle: return mid + 2 * std::atan(std::tan(quarter) * (2 * s - 1));
      case kHyperbolic: return mid + 2 * std::atanh(std::tanh(quarter) * (2 * s - 1));
      default: return a + s * (b - a);
    }
  }
};

// A Bezier patch over [u0, u1] x [v0, v1] of the surface's parameters: its
// control points as (x w, y w, z w, w), u major (p[i * nv + j]).
// su0 .. sv1: the same piece in the whole patch's own parameters, which
// `mu` and `mv` carry to the surface's.
struct Patch {
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  double su0 = 0, su1 = 1, sv0 = 0, sv1 = 1;
  ParamMap mu, mv;
  int nu = 0, nv = 0;
  std::vector<std::array<double, 4>> p;
};

bool AddPatch(const Geom_BezierSurface& b, double u0, double u1, double v0, double v1, std::vector<Patch>& out) {
  Patch q;
  q.u0 = q.mu.a = u0, q.u1 = q.mu.b = u1, q.v0 = q.mv.a = v0, q.v1 = q.mv.b = v1;
  q.nu = b.NbUPoles(), q.nv = b.NbVPoles();
  for (int i = 1; i <= q.nu; i++)
    for (int j = 1; j <= q.nv; j++) {
      const gp_Pnt& x = b.Pole(i, j);
      const double w = b.IsURational() || b.IsVRational() ? b.Weight(i, j) : 1.0;
      if (!(w > 0)) return false;
      q.p.push_back({x.X() * w, x.Y() * w, x.Z() * w, w});
    }
  out.push_back(std::move(q));
  return true;
}

// A profile in the plane of an axis: the distance from the axis and the
// height along it, as a line in v (a cylinder, a cone) or an arc of a
// circle in the angle v (a sphere, a torus).
struct Profile {
  bool arc = false;
  double rho0 = 0, drho = 0, h0 = 0, dh = 0;  // a line: (rho0 + v drho, h0 + v dh)
  double crho = 0, radius = 0;                // an arc: (crho + radius cos v, radius sin v)
};

// The rational quadratic arc of the unit circle from angle a to b (at most
// a right angle): control points and weights.
void UnitArc(double a, double b, double x[3], double y[3], double w[3]) {
  const double h = 0.5 * (b - a), m = 0.5 * (a + b);
  x[0] = std::cos(a), y[0] = std::sin(a), w[0] = 1;
  x[1] = std::cos(m) / std::cos(h), y[1] = std::sin(m) / std::cos(h), w[1] = std::cos(h);
  x[2] = std::cos(b), y[2] = std::sin(b), w[2] = 1;
}

// Cuts of [a, b] into equal pieces of at most a right angle.
std::vector<double> ArcCuts(double a, double b) {
  const int n = std::max(1, (int)std::ceil((b - a) / (0.5 * M_PI) - 1e-9));
  std::vector<double> t;
  for (int k = 0; k <= n; k++) t.push_back(k == n ? b : a + (b - a) * k / n);
  return t;
}

// The surface O + rho(v) (cos u X + sin u Y) + h(v) Z over [u0, u1] x
// [v0, v1] as exact rational Bezier patches: an arc in u times the profile
// in v (a product of rational forms, weights multiplied).
void RevolvedPatches(const gp_Ax3& ax, const Profile& pr, double u0, double u1, double v0, double v1,
                     std::vector<Patch>& out) {
  const gp_XYZ o = ax.Location().XYZ(), X = ax.XDirection().XYZ(), Y = ax.YDirection().XYZ(),
               Z = ax.Direction().XYZ();
  const std::vector<double> us = ArcCuts(u0, u1);
  const std::vector<double> vs = pr.arc ? ArcCuts(v0, v1) : std::vector<double>{v0, v1};
  for (size_t i = 0; i + 1 < us.size(); i++)
    for (size_t j = 0; j + 1 < vs.size(); j++) {
      double ex[3], ey[3], eu[3];
      UnitArc(us[i], us[i + 1], ex, ey, eu);
      double rho[3], h[3], ev[3];
      int nv = 2;
      if (pr.arc) {
        nv = 3;
        UnitArc(vs[j], vs[j + 1], rho, h, ev);
        for (int l = 0; l < 3; l++) rho[l] = pr.crho + pr.radius * rho[l], h[l] = pr.radius * h[l];
      } else {
        for (int l = 0; l < 2; l++) {
          const double v = vs[j + l];
          rho[l] = pr.rho0 + v * pr.drho, h[l] = pr.h0 + v * pr.dh, ev[l] = 1;
        }
      }
      Patch q;
      q.u0 = q.mu.a = us[i], q.u1 = q.mu.b = us[i + 1], q.v0 = q.mv.a = vs[j], q.v1 = q.mv.b = vs[j + 1];
      q.mu.kind = ParamMap::kAngle, q.mv.kind = pr.arc ? ParamMap::kAngle : ParamMap::kEven;
      q.nu = 3, q.nv = nv;
      for (int k = 0; k < 3; k++)
        for (int l = 0; l < nv; l++) {
          const gp_XYZ x = o + rho[l] * (ex[k] * X + ey[k] * Y) + h[l] * Z;
          const double w = eu[k] * ev[l];
          q.p.push_back({x.X() * w, x.Y() * w, x.Z() * w, w});
        }
      out.push_back(std::move(q));
    }
}

// A cylinder, cone, sphere or torus over the parameter box as exact
// rational patches; false for any other surface.
bool ElementaryPatches(const Handle(Geom_Surface)& g, double u0, double u1, double v0, double v1,
                       std::vector<Patch>& out) {
  Profile pr;
  gp_Ax3 ax;
  if (Handle(Geom_CylindricalSurface) c = Handle(Geom_CylindricalSurface)::DownCast(g)) {
    ax = c->Position(), pr.rho0 = c->Radius(), pr.dh = 1;
  } else if (Handle(Geom_ConicalSurface) k = Handle(Geom_ConicalSurface)::DownCast(g)) {
    ax = k->Position(), pr.rho0 = k->RefRadius();
    pr.drho = std::sin(k->SemiAngle()), pr.dh = std::cos(k->SemiAngle());
  } else if (Handle(Geom_SphericalSurface) sp = Handle(Geom_SphericalSurface)::DownCast(g)) {
    ax = sp->Position(), pr.arc = true, pr.radius = sp->Radius();
  } else if (Handle(Geom_ToroidalSurface) t = Handle(Geom_ToroidalSurface)::DownCast(g)) {
    ax = t->Position(), pr.arc = true, pr.crho = t->MajorRadius(), pr.radius = t->MinorRadius();
  } else {
    return false;
  }
  if (!(std::isfinite(u0) && std::isfinite(u1) && std::isfinite(v0) && std::isfinite(v1))) return false;
  RevolvedPatches(ax, pr, u0, u1, v0, v1, out);
  return true;
}

// An offset surface as the plain surface it equals (an offset cylinder,
// cone, sphere or torus is one), where that surface runs through the same
// points at the same parameters; else as it is.
Handle(Geom_Surface) WithoutOffset(const Handle(Geom_Surface)& g, double u0, double u1, double v0, double v1) {
  Handle(Geom_OffsetSurface) off = Handle(Geom_OffsetSurface)::DownCast(g);
  if (off.IsNull()) return g;
  Handle(Geom_Surface) eq = off->Surface();
  if (eq.IsNull()) return g;
  double size = std::fabs(off->Offset());
  for (double a : {0.13, 0.5, 0.91})
    for (double b : {0.07, 0.5, 0.87}) size = std::max(size, off->Value(u0 + a * (u1 - u0), v0 + b * (v1 - v0)).XYZ().Modulus());
  for (double a : {0.13, 0.5, 0.91})
    for (double b : {0.07, 0.5, 0.87}) {
      const double u = u0 + a * (u1 - u0), v = v0 + b * (v1 - v0);
      if (off->Value(u, v).Distance(eq->Value(u, v)) > 1e-12 * size) return g;
    }
  return eq;
}

Handle(Geom_Surface) WithoutTrim(Handle(Geom_Surface) g) {
  while (Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(g))
    g = t->BasisSurface();
  return g;
}

// A B-spline or Bezier surface over [u0, u1] x [v0, v1] as Bezier patches
// carrying the surface's own parameters, cut out by knot insertion (a
// Bezier surface goes as a B-spline: cutting it in its own basis loses
// digits at high degree). False for other kinds of surface.
bool SplinePatches(const Handle(Geom_Surface)& g, double u0, double u1, double v0, double v1, std::vector<Patch>& out) {
  Handle(Geom_BSplineSurface) bs;
  if (Handle(Geom_BezierSurface) bz = Handle(Geom_BezierSurface)::DownCast(g))
    bs = GeomConvert::SurfaceToBSplineSurface(bz);
  else if (Handle(Geom_BSplineSurface) b = Handle(Geom_BSplineSurface)::DownCast(g))
    bs = Handle(Geom_BSplineSurface)::DownCast(b->Copy());
  if (bs.IsNull()) return false;
  double a0, a1, b0, b1;
  bs->Bounds(a0, a1, b0, b1);
  // A face's box past the surface's bounds by rounding ends at them.
  auto snap = [](double& t, double bound, double span) {
    if (std::fabs(t - bound) <= kBoundRounding * span) t = bound;
  };
  snap(u0, a0, a1 - a0), snap(u1, a1, a1 - a0), snap(v0, b0, b1 - b0), snap(v1, b1, b1 - b0);
  if (u0 != a0 || u1 != a1 || v0 != b0 || v1 != b1) {
    if (!bs->IsUPeriodic() && (u0 < a0 || u1 > a1)) return false;
    if (!bs->IsVPeriodic() && (v0 < b0 || v1 > b1)) return false;
    bs->Segment(u0, u1, v0, v1);
  }
  GeomConvert_BSplineSurfaceToBezierSurface conv(bs);
  const int nu = conv.NbUPatches(), nv = conv.NbVPatches();
  TColStd_Array1OfReal uk(1, nu + 1), vk(1, nv + 1);
  conv.UKnots(uk);
  conv.VKnots(vk);
  TColGeom_Array2OfBezierSurface patches(1, nu, 1, nv);
  conv.Patches(patches);
  for (int i = 1; i <= nu; i++)
    for (int j = 1; j <= nv; j++)
      if (!AddPatch(*patches(i, j), uk(i), uk(i + 1), vk(j), vk(j + 1), out)) return false;
  return true;
}

// The control points of the two halves of a Bezier piece at its middle
// (de Casteljau on the homogeneous points).
template <size_t N>
void HalveControls(const std::vector<std::array<double, N>>& p, std::vector<std::array<double, N>>* a,
                   std::vector<std::array<double, N>>* b) {
  onx::HalveControls(p, *a, *b, [](const std::array<double, N>& x, const std::array<double, N>& y) {
    std::array<double, N> m;
    for (size_t d = 0; d < N; d++) m[d] = 0.5 * (x[d] + y[d]);
    return m;
  });
}

// The halves of q across u (along = true) or v, by de Casteljau on the
// homogeneous points of each row.
void Halve(const Patch& q, bool along_u, Patch& a, Patch& b) {
  a = q, b = q;
  const int n = along_u ? q.nu : q.nv, rows = along_u ? q.nv : q.nu;
  auto at = [&](int k, int row) { return along_u ? k * q.nv + row : row * q.nv + k; };
  std::vector<std::array<double, 4>> w(n), wa, wb;
  for (int row = 0; row < rows; row++) {
    for (int k = 0; k < n; k++) w[k] = q.p[at(k, row)];
    HalveControls(w, &wa, &wb);
    for (int k = 0; k < n; k++) a.p[at(k, row)] = wa[k], b.p[at(k, row)] = wb[k];
  }
  if (along_u) {
    a.su1 = b.su0 = 0.5 * (q.su0 + q.su1);
    a.u1 = b.u0 = q.mu.At(a.su1);
  } else {
    a.sv1 = b.sv0 = 0.5 * (q.sv0 + q.sv1);
    a.v1 = b.v0 = q.mv.At(a.sv1);
  }
}

// The best point reached: its value, parameters and the point itself (a
// corner of a piece, the surface's point there to rounding).
struct Found {
  double best = -HUGE_VAL;
  double u = 0, v = 0;
  bool moved = false;
  gp_Pnt p;
};

using Side = FaceRegion::Side;

// A side of a patch along which the search goes on as a curve: a Bezier
// curve in homogeneous points over [t0, t1] of one parameter (u when
// along_u) at the other's value `at`.

// l0, l1: [t0, t1] in the patch's own parameter, which `map` carries.
struct Edge {
  bool along_u = false;
  double at = 0, t0 = 0, t1 = 0, l0 = 0, l1 = 1;
  ParamMap map;
  std::vector<std::array<double, 4>> p;
  Side side = Side::kIn;
};

constexpr int kMaxDegree = 25;  // the engine's highest B-spline degree

// C(n, k) for n up to kMaxDegree.
const std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1>& Binomials() {
  static const auto table = [] {
    std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1> t{};
    for (int n = 0; n <= kMaxDegree; n++) {
      t[n][0] = t[n][n] = 1;
      for (int k = 1; k < n; k++) t[n][k] = t[n - 1][k - 1] + t[n - 1][k];
    }
    return t;
  }();
  return table;
}

// The sign of the slope of f = X / W along u (dir 0) or v over the whole
// patch, X the homogeneous coordinate c: +1 or -1 where it keeps one, else
// 0. The slope's numerator X' W - X W' is a polynomial whose Bezier form, of
// degree 2n - 1 along (n the patch's degree there) and 2m across, comes
// from products of Bernstein forms (B^a_i B^b_k = C(a, i) C(b, k) /
// C(a + b, i + k) B^(a+b)_(i+k)); where its control points share one sign,
// so does the slope. Conclusive on a small enough piece about a point of
// non-zero slope, whichever way the slope points (rows of control points
// lying apart, tried first, need it to point near u or v).
int RationalSlopeSign(const Patch& q, int c, int dir) {
  const int n = (dir == 0 ? q.nu : q.nv) - 1, m = (dir == 0 ? q.nv : q.nu) - 1;
  if (n < 1 || n > kMaxDegree || m > kMaxDegree) return 0;
  const auto& binom = Binomials();
  auto at = [&](int i, int j) -> const std::array<double, 4>& { return dir == 0 ? q.p[i * q.nv + j] : q.p[j * q.nv + i]; };
  // Coefficients unscaled by the positive 1 / (C(2n - 1, a) C(2m, b)), which
  // leave their signs; in scratch reused by the thread.
  const int rows = 2 * n, cols = 2 * m + 1;
  thread_local std::vector<double> d;
  d.assign((size_t)rows * cols, 0.0);
  for (int i = 0; i < n; i++)
    for (int j = 0; j <= m; j++) {
      const double dx = at(i + 1, j)[c] - at(i, j)[c], dw = at(i + 1, j)[3] - at(i, j)[3];
      const double bij = binom[n - 1][i] * binom[m][j];
      for (int k = 0; k <= n; k++)
        for (int l = 0; l <= m; l++) {
          const auto& y = at(k, l);
          d[(i + k) * cols + j + l] += bij * binom[n][k] * binom[m][l] * (dx * y[3] - y[c] * dw);
        }
    }
  bool pos = true, neg = true;
  for (int k = 0; k < rows * cols; k++) pos = pos && d[k] > 0, neg = neg && d[k] < 0;
  return pos ? 1 : neg ? -1 : 0;
}

// The signs of f = sign x coordinate c along u or v over the patch: true
// when f's derivative along `*along_u` keeps one sign (`*up` when positive)
// over the closed patch. For a polynomial patch each row's differences tell;
// for a rational one every control point of a row lying past every one of
// the row before tells at once (the rows of any iso-curve then rise, and by
// the variation of its control points it rises everywhere with a non-zero
// slope), else the Bezier form of the slope's numerator (RationalSlopeSign).
bool Monotone(const Patch& q, int c, double sign, bool* along_u, bool* up) {
  bool polynomial = true;
  for (const auto& x : q.p) polynomial = polynomial && x[3] == q.p[0][3];
  auto f = [&](int i, int j) { const auto& x = q.p[i * q.nv + j]; return sign * x[c] / x[3]; };
  for (int dir = 0; dir < 2; dir++) {
    const int n = dir == 0 ? q.nu : q.nv, m = dir == 0 ? q.nv : q.nu;
    auto at = [&](int k, int r) { return dir == 0 ? f(k, r) : f(r, k); };
    if (n < 2) continue;
    for (double s : {1.0, -1.0}) {
      bool ok = true;
      for (int k = 0; k + 1 < n && ok; k++) {
        if (polynomial) {
          for (int r = 0; r < m && ok; r++) ok = s * (at(k + 1, r) - at(k, r)) > 0;
        } else {
          double hi = -HUGE_VAL, lo = HUGE_VAL;
          for (int r = 0; r < m; r++) hi = std::max(hi, s * at(k, r)), lo = std::min(lo, s * at(k + 1, r));
          ok = lo > hi;
        }
      }
      if (ok) {
        *along_u = dir == 0;
        *up = s > 0;
        return true;
      }
    }
  }
  if (polynomial) return false;
  for (int dir = 0; dir < 2; dir++)
    if (const int s = RationalSlopeSign(q, c, dir)) {
      *along_u = dir == 0;
      *up = s * sign > 0;
      return true;
    }
  return false;
}

// The side of q at the uphill end along u (along_u) or v, as a curve.
Edge SideOf(const Patch& q, bool along_u, bool up) {
  Edge e;
  e.along_u = !along_u;  // the side runs across the direction of the slope
  if (along_u) {
    const int i = up ? q.nu - 1 : 0;
    e.at = up ? q.u1 : q.u0, e.t0 = q.v0, e.t1 = q.v1, e.l0 = q.sv0, e.l1 = q.sv1, e.map = q.mv;
    for (int j = 0; j < q.nv; j++) e.p.push_back(q.p[i * q.nv + j]);
  } else {
    const int j = up ? q.nv - 1 : 0;
    e.at = up ? q.v1 : q.v0, e.t0 = q.u0, e.t1 = q.u1, e.l0 = q.su0, e.l1 = q.su1, e.map = q.mu;
    for (int i = 0; i < q.nu; i++) e.p.push_back(q.p[i * q.nv + j]);
  }
  return e;
}

// The uphill side of q lies on its patch's border.
bool OnPatchBorder(const Patch& q, bool along_u, bool up) {
  if (along_u) return up ? q.su1 >= 1 : q.su0 <= 0;
  return up ? q.sv1 >= 1 : q.sv0 <= 0;
}

Side ClassifyEdge(const FaceRegion* region, const Edge& e) {
  if (!region) return Side::kIn;
  return e.along_u ? region->Classify(e.t0, e.t1, e.at, e.at) : region->Classify(e.at, e.at, e.t0, e.t1);
}

// Searches sign x coordinate c along the patch sides from `found.best`, as
// Search does over patches.
bool SearchEdges(std::vector<Edge> edges, const FaceRegion* region, int c, double sign, double gap, Found& found) {
  std::vector<std::pair<double, Edge>> pieces;
  std::vector<size_t> heap;
  auto less = [&](size_t x, size_t y) { return pieces[x].first < pieces[y].first; };
  auto count = [&](const Edge& e, int k) {
    const auto& x = e.p[k];
    const double f = sign * x[c] / x[3];
    if (!(f > found.best)) return;
    const double t = k == 0 ? e.t0 : e.t1;
    const double u = e.along_u ? t : e.at, v = e.along_u ? e.at : t;
    if (e.side == Side::kCrossed && !region->Inside(u, v)) return;
    found.best = f, found.moved = true, found.u = u, found.v = v;
    found.p.SetCoord(x[0] / x[3], x[1] / x[3], x[2] / x[3]);
  };
  auto offer = [&](Edge&& e, Side parent) {
    e.side = parent == Side::kIn ? Side::kIn : ClassifyEdge(region, e);
    if (e.side == Side::kOut) return;
    double reach = -HUGE_VAL;
    for (const auto& x : e.p) reach = std::max(reach, sign * x[c] / x[3]);
    count(e, 0);
    count(e, (int)e.p.size() - 1);
    pieces.push_back({reach, std::move(e)});
    heap.push_back(pieces.size() - 1);
    std::push_heap(heap.begin(), heap.end(), less);
  };
  for (Edge& e : edges) offer(std::move(e), Side::kCrossed);
  for (int n = 0; !heap.empty(); n++) {
    std::pop_heap(heap.begin(), heap.end(), less);
    const size_t top = heap.back();
    heap.pop_back();
    if (!(pieces[top].first > found.best + gap)) return true;
    if (n >= kMaxHalvings) return false;
    Edge e = std::move(pieces[top].second);
    const int m = (int)e.p.size();
    if (e.side == Side::kCrossed && m > 1) {
      // Rising (or falling) control points: the slope keeps its sign.
      bool rise = true, fall = true;
      for (int k = 0; k + 1 < m; k++) {
        const double d = sign * (e.p[k + 1][c] / e.p[k + 1][3] - e.p[k][c] / e.p[k][3]);
        rise = rise && d > 0, fall = fall && d < 0;
      }
      // Inside the patch's side the rise goes on past the uphill end; at
      // the side's end that end was counted when the piece was offered.
      if (rise || fall) continue;
    }
    Edge a = e, b = e;
    HalveControls(e.p, &a.p, &b.p);
    a.l1 = b.l0 = 0.5 * (e.l0 + e.l1);
    a.t1 = b.t0 = e.map.At(a.l1);
    offer(std::move(a), e.side);
    offer(std::move(b), e.side);
  }
  return true;
}

// Searches sign x coordinate c over the patches from `found.best`: pieces
// whose control points reach more than gap past the best corner seen are
// halved, highest first, across the direction the coordinate changes most.
// With a region, pieces outside it are dropped, corners count only inside
// it, and pieces a trim crosses end where their slope keeps one sign (see
// the file's comment). False past the halvings' limit.
bool Search(const std::vector<Patch>& patches, const FaceRegion* region, int c, double sign, double gap,
            Found& found) {
  struct Piece {
    double reach;
    Side side;
    Patch patch;
  };
  std::vector<Piece> pieces;
  std::vector<size_t> heap;
  std::vector<Edge> sides;
  auto less = [&](size_t x, size_t y) { return pieces[x].reach < pieces[y].reach; };
  auto offer = [&](Patch&& q, Side parent) {
    const Side side = parent == Side::kIn || !region ? Side::kIn : region->Classify(q.u0, q.u1, q.v0, q.v1);
    if (side == Side::kOut) return;
    double reach = -HUGE_VAL;
    for (const auto& x : q.p) reach = std::max(reach, sign * x[c] / x[3]);
    // The corners are points of the surface.
    const int corners[4][2] = {{0, 0}, {q.nu - 1, 0}, {0, q.nv - 1}, {q.nu - 1, q.nv - 1}};
    for (const auto& k : corners) {
      const auto& x = q.p[k[0] * q.nv + k[1]];
      const double f = sign * x[c] / x[3];
      if (!(f > found.best)) continue;
      const double u = k[0] ? q.u1 : q.u0, v = k[1] ? q.v1 : q.v0;
      if (side == Side::kCrossed && !region->Inside(u, v)) continue;
      found.best = f, found.moved = true, found.u = u, found.v = v;
      found.p.SetCoord(x[0] / x[3], x[1] / x[3], x[2] / x[3]);
    }
    pieces.push_back({reach, side, std::move(q)});
    heap.push_back(pieces.size() - 1);
    std::push_heap(heap.begin(), heap.end(), less);
  };
  for (const Patch& q : patches) offer(Patch(q), Side::kCrossed);
  bool whole = true;
  for (int n = 0; !heap.empty(); n++) {
    std::pop_heap(heap.begin(), heap.end(), less);
    const size_t top = heap.back();
    heap.pop_back();
    if (!(pieces[top].reach > found.best + gap)) break;
    if (n >= kMaxHalvings) {
      whole = false;
      break;
    }
    const Side side = pieces[top].side;
    const Patch q = std::move(pieces[top].patch);
    bool along_u = false, up = false;
    if (side == Side::kCrossed && Monotone(q, c, sign, &along_u, &up)) {
      if (OnPatchBorder(q, along_u, up)) sides.push_back(SideOf(q, along_u, up));
      continue;
    }
    double du = 0, dv = 0;
    for (int i = 0; i < q.nu; i++)
      for (int j = 0; j < q.nv; j++) {
        const auto& x = q.p[i * q.nv + j];
        if (i + 1 < q.nu) du = std::max(du, std::fabs(q.p[(i + 1) * q.nv + j][c] / q.p[(i + 1) * q.nv + j][3] - x[c] / x[3]));
        if (j + 1 < q.nv) dv = std::max(dv, std::fabs(q.p[i * q.nv + j + 1][c] / q.p[i * q.nv + j + 1][3] - x[c] / x[3]));
      }
    Patch a, b;
    Halve(q, du >= dv, a, b);
    offer(std::move(a), side);
    offer(std::move(b), side);
  }
  if (!sides.empty()) whole = SearchEdges(std::move(sides), region, c, sign, gap, found) && whole;
  return whole;
}

// A trim in the face's parameters: rational Bezier pieces (u w, v w, w), or
// for a trim with no such form only a box that holds it. Its halves, boxed,
// are kept once made: every piece of the search asks of the same trims.
struct Piece2d {
  std::vector<std::array<double, 3>> p;
  double lo[2] = {0, 0}, hi[2] = {0, 0};
  mutable std::unique_ptr<Piece2d[]> halves;
};

void BoxOf(Piece2d& b) {
  b.lo[0] = b.lo[1] = HUGE_VAL, b.hi[0] = b.hi[1] = -HUGE_VAL;
  for (const auto& x : b.p)
    for (int d = 0; d < 2; d++) b.lo[d] = std::min(b.lo[d], x[d] / x[2]), b.hi[d] = std::max(b.hi[d], x[d] / x[2]);
}

constexpr int kTrimDepth = 30;  // halvings of a trim piece before it is taken to cross

// The piece may meet the rectangle (open along a side of width, closed
// across one of none): its box is halved until it clears the rectangle or
// lies within it.
bool Meets(const Piece2d& b, const double lo[2], const double hi[2], int depth) {
  for (int d = 0; d < 2; d++) {
    const bool flat = lo[d] == hi[d];
    if (flat ? (b.hi[d] < lo[d] || b.lo[d] > hi[d]) : (b.hi[d] <= lo[d] || b.lo[d] >= hi[d])) return false;
  }
  bool within = true;
  for (int d = 0; d < 2; d++) within = within && b.lo[d] >= lo[d] && b.hi[d] <= hi[d];
  if (within || depth >= kTrimDepth || b.p.size() < 2) return true;
  if (!b.halves) {
    b.halves.reset(new Piece2d[2]);
    HalveControls(b.p, &b.halves[0].p, &b.halves[1].p);
    BoxOf(b.halves[0]);
    BoxOf(b.halves[1]);
  }
  return Meets(b.halves[0], lo, hi, depth + 1) || Meets(b.halves[1], lo, hi, depth + 1);
}

}  // namespace

struct FaceRegion::Trim {
  std::vector<Piece2d> pieces;
};

namespace {

// The trim's Bezier pieces; false when it has no such form (a weight not
// positive, an engine failure).
bool BezierTrim(const Handle(Geom2d_Curve)& c, double first, double last, FaceRegion::Trim& t) {
  try {
    Handle(Geom2d_BSplineCurve) bs = Geom2dConvert::CurveToBSplineCurve(new Geom2d_TrimmedCurve(c, first, last));
    Geom2dConvert_BSplineCurveToBezierCurve conv(bs);
    TColGeom2d_Array1OfBezierCurve arcs(1, conv.NbArcs());
    conv.Arcs(arcs);
    for (int i = arcs.Lower(); i <= arcs.Upper(); i++) {
      Piece2d b;
      for (int k = 1; k <= arcs(i)->NbPoles(); k++) {
        const gp_Pnt2d& x = arcs(i)->Pole(k);
        const double w = arcs(i)->Weight(k);
        if (!(w > 0)) return false;
        b.p.push_back({x.X() * w, x.Y() * w, w});
      }
      BoxOf(b);
      t.pieces.push_back(std::move(b));
    }
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

// A trim with no Bezier form: a box of it, widened past its samples' reach
// (false when the engine gives none).
bool LooseTrim(const Handle(Geom2d_Curve)& c, double first, double last, FaceRegion::Trim& t) {
  try {
    t.pieces.clear();
    Bnd_Box2d bb;
    BndLib_Add2dCurve::Add(c, first, last, 1e-7, bb);
    if (bb.IsVoid()) return false;
    Piece2d b;
    bb.Get(b.lo[0], b.lo[1], b.hi[0], b.hi[1]);
    t.pieces.push_back(std::move(b));
    return true;
  } catch (const Standard_Failure&) {
    return false;
  }
}

}  // namespace

FaceRegion::FaceRegion(const TopoDS_Face& face) : m_face(face) {
  try {
    for (TopExp_Explorer ex(face, TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
      double first = 0, last = 0;
      Handle(Geom2d_Curve) c = BRep_Tool::CurveOnSurface(e, face, first, last);
      Trim t;
      if (c.IsNull() || !(BezierTrim(c, first, last, t) || LooseTrim(c, first, last, t))) {
        m_sound = false;
        continue;
      }
      m_trims.push_back(std::move(t));
    }
    double u0, u1, v0, v1;
    BRepTools::UVBounds(face, u0, u1, v0, v1);
    m_whole = Classify(u0, u1, v0, v1) == Side::kIn;
  } catch (const Standard_Failure&) {
    // Trims the engine cannot read: every point is asked of the classifier.
    m_sound = false;
    m_whole = false;
  }
}

FaceRegion::~FaceRegion() = default;

FaceRegion::Side FaceRegion::Classify(double u0, double u1, double v0, double v1) const {
  const double lo[2] = {u0, v0}, hi[2] = {u1, v1};
  if (m_sound)
    for (const Trim& t : m_trims)
      for (const Piece2d& b : t.pieces)
        if (Meets(b, lo, hi, 0)) return Side::kCrossed;
  if (!m_sound) return Side::kCrossed;
  return Inside(0.5 * (u0 + u1), 0.5 * (v0 + v1)) ? Side::kIn : Side::kOut;
}

bool FaceRegion::Inside(double u, double v) const {
  if (m_whole || m_no_classifier) return true;
  try {
    // Built on first use: a face whose pieces all clear its trims needs none.
    if (!m_cls) m_cls = std::make_unique<BRepTopAdaptor_FClass2d>(m_face, 1e-9);
    return m_cls->Perform(gp_Pnt2d(u, v)) != TopAbs_OUT;
  } catch (const Standard_Failure&) {
    // No classifier: every point counts, as over the whole parameter box.
    m_no_classifier = true;
    return true;
  }
}

namespace {

// Offsets of B-spline and Bezier surfaces, x + d N with N the unit normal
// of x's derivatives' cross product, have no rational form: each piece of
// a base patch is bounded by a second order Taylor bound of sign x
// coordinate c of the offset (value and slope at the piece's middle, the
// ranges of its second derivatives over the piece), never above the base's
// control points' reach plus |d|. The ranges come from interval arithmetic
// on truncated Taylor series whose coefficients hold over the whole piece,
// seeded with the ranges of the base's homogeneous derivatives (their
// control points hold them). The bound is off by the square of the piece's
// size, so halving closes on every extreme as fast as control points do.

// A closed interval, rounding ignored (the search's gap covers it).
struct Iv {
  double lo = 0, hi = 0;
};
[[gnu::always_inline]] inline Iv operator+(Iv a, Iv b) { return {a.lo + b.lo, a.hi + b.hi}; }
[[gnu::always_inline]] inline Iv operator-(Iv a, Iv b) { return {a.lo - b.hi, a.hi - b.lo}; }
[[gnu::always_inline]] inline Iv operator*(Iv a, Iv b) {
  if (a.lo >= 0 && b.lo >= 0) return {a.lo * b.lo, a.hi * b.hi};
  const double p = a.lo * b.lo, q = a.lo * b.hi, r = a.hi * b.lo, t = a.hi * b.hi;
  return {std::min(std::min(p, q), std::min(r, t)), std::max(std::max(p, q), std::max(r, t))};
}
[[gnu::always_inline]] inline Iv operator*(double k, Iv a) { return k >= 0 ? Iv{k * a.lo, k * a.hi} : Iv{k * a.hi, k * a.lo}; }
double Mag(Iv a) { return std::max(std::fabs(a.lo), std::fabs(a.hi)); }

// A truncated Taylor series in (s, t) to the given order (at most 3):
// c[Index(i, j)] holds d^(i+j) f / ds^i dt^j / (i! j!) over the piece.
constexpr int kOrder = 3;
constexpr int Index(int i, int j) { return (i + j) * (i + j + 1) / 2 + j; }
struct Jet {
  int order = kOrder;
  std::array<Iv, 10> c{};
};

// f and g to the lower of their orders; `ok` falls where a quotient's or a
// root's leading range reaches zero.
Jet Add(const Jet& f, const Jet& g, double k = 1) {
  Jet r;
  r.order = std::min(f.order, g.order);
  for (int n = 0; n <= r.order; n++)
    for (int j = 0; j <= n; j++) r.c[Index(n - j, j)] = f.c[Index(n - j, j)] + k * g.c[Index(n - j, j)];
  return r;
}
Jet Mul(const Jet& f, const Jet& g) {
  Jet r;
  r.order = std::min(f.order, g.order);
  for (int n = 0; n <= r.order; n++)
    for (int j = 0; j <= n; j++) {
      const int i = n - j;
      Iv sum{0, 0};
      for (int a = 0; a <= i; a++)
        for (int b = 0; b <= j; b++) sum = sum + f.c[Index(a, b)] * g.c[Index(i - a, j - b)];
      r.c[Index(i, j)] = sum;
    }
  return r;
}
// 1 / x over an interval of one sign.
bool Inverse(Iv x, Iv& r) {
  if (!(x.lo > 0 || x.hi < 0)) return false;
  r = {1 / x.hi, 1 / x.lo};
  return true;
}
// f / g, each coefficient from the ones before (g h = f).
bool Div(const Jet& f, const Jet& g, Jet& h) {
  Iv inv;
  if (!Inverse(g.c[0], inv)) return false;
  h = Jet();
  h.order = std::min(f.order, g.order);
  for (int n = 0; n <= h.order; n++)
    for (int j = 0; j <= n; j++) {
      const int i = n - j;
      Iv sum = f.c[Index(i, j)];
      for (int a = 0; a <= i; a++)
        for (int b = 0; b <= j; b++)
          if (a || b) sum = sum - g.c[Index(a, b)] * h.c[Index(i - a, j - b)];
      h.c[Index(i, j)] = sum * inv;
    }
  return true;
}
// The root of f, each coefficient from the ones before (r r = f).
bool Sqrt(const Jet& f, Jet& r) {
  if (!(f.c[0].lo > 0)) return false;
  r = Jet();
  r.order = f.order;
  r.c[0] = {std::sqrt(f.c[0].lo), std::sqrt(f.c[0].hi)};
  Iv inv;
  if (!Inverse(2 * r.c[0], inv)) return false;
  for (int n = 1; n <= r.order; n++)
    for (int j = 0; j <= n; j++) {
      const int i = n - j;
      Iv sum = f.c[Index(i, j)];
      for (int a = 0; a <= i; a++)
        for (int b = 0; b <= j; b++)
          if ((a || b) && (a != i || b != j)) sum = sum - r.c[Index(a, b)] * r.c[Index(i - a, j - b)];
      r.c[Index(i, j)] = sum * inv;
    }
  return true;
}
// d f / ds (along_s) or d f / dt, one order less.
Jet Derivative(const Jet& f, bool along_s) {
  Jet r;
  r.order = f.order - 1;
  for (int n = 0; n <= r.order; n++)
    for (int j = 0; j <= n; j++) {
      const int i = n - j;
      r.c[Index(i, j)] = along_s ? (double)(i + 1) * f.c[Index(i + 1, j)] : (double)(j + 1) * f.c[Index(i, j + 1)];
    }
  return r;
}

// Where the base's derivatives are wanted: over a piece [s0, s1] x [t0,
// t1] of the whole patch's own parameters, along one of its sides, or at
// one point (s0, t0).
struct Where {
  enum Kind { kPiece, kSide, kPoint } kind = kPiece;
  int side = 0;  // kSide: 0 at s = s0, 1 at s = s1, 2 at t = t0, 3 at t = t1
  double s0 = 0, s1 = 1, t0 = 0, t1 = 1;
};

using Net = std::vector<std::array<double, 4>>;  // nu x nv homogeneous points, u major

// The Bezier points of the derivative d^(a+b) / ds^a dt^b of a patch's
// homogeneous points: differences of its control points, nu - a by nv - b.
Net DerivativeNet(const Patch& q, int a, int b, int& mu, int& mv) {
  Net p = q.p;
  mu = q.nu, mv = q.nv;
  for (int k = 0; k < a; k++) {
    const double deg = mu - 1;
    for (int i = 0; i + 1 < mu; i++)
      for (int j = 0; j < mv; j++)
        for (int d = 0; d < 4; d++) p[i * mv + j][d] = deg * (p[(i + 1) * mv + j][d] - p[i * mv + j][d]);
    mu--;
  }
  for (int k = 0; k < b; k++) {
    const double deg = mv - 1;
    Net w(mu * (mv - 1));
    for (int i = 0; i < mu; i++)
      for (int j = 0; j + 1 < mv; j++)
        for (int d = 0; d < 4; d++) w[i * (mv - 1) + j][d] = deg * (p[i * mv + j + 1][d] - p[i * mv + j][d]);
    p = std::move(w);
    mv--;
  }
  p.resize(mu * mv);
  return p;
}

// The net of the same Bezier patch over [x0, x1] of its parameter along u
// (along_u) or v, by de Casteljau: cut at x1, then the left part at x0 / x1.
void CutNet(Net& p, int mu, int mv, bool along_u, double x0, double x1) {
  const int n = along_u ? mu : mv, rows = along_u ? mv : mu;
  auto at = [&](int k, int r) -> std::array<double, 4>& { return along_u ? p[k * mv + r] : p[r * mv + k]; };
  thread_local std::vector<std::array<double, 4>> w, left;  // scratch rows, kept between calls
  w.resize(n), left.resize(n);
  for (int r = 0; r < rows; r++) {
    for (int k = 0; k < n; k++) w[k] = at(k, r);
    if (x1 < 1) {
      // The left part up to x1: the first points of each de Casteljau level.
      for (int l = 0; l < n; l++) {
        left[l] = w[0];
        for (int k = 0; k + 1 < n - l; k++)
          for (int d = 0; d < 4; d++) w[k][d] += x1 * (w[k + 1][d] - w[k][d]);
      }
      w = left;
    }
    if (x0 > 0) {
      // The right part from x0 / x1: the last points of each level.
      const double x = x1 > 0 ? x0 / x1 : 0;
      for (int l = 0; l < n; l++) {
        left[n - 1 - l] = w[n - 1 - l];
        for (int k = 0; k + 1 < n - l; k++)
          for (int d = 0; d < 4; d++) w[k][d] += x * (w[k + 1][d] - w[k][d]);
      }
      w = left;
    }
    for (int k = 0; k < n; k++) at(k, r) = w[k];
  }
}

// The derivative nets of a whole patch, up to order 3 (empty past its
// degree), at Index(a, b).
struct DerivativeNets {
  std::array<Net, 10> net;
  std::array<int, 10> mu{}, mv{};
};
DerivativeNets NetsOf(const Patch& q) {
  DerivativeNets r;
  for (int n = 0; n <= kOrder; n++)
    for (int b = 0; b <= n; b++) {
      const int a = n - b;
      if (a < q.nu && b < q.nv) r.net[Index(a, b)] = DerivativeNet(q, a, b, r.mu[Index(a, b)], r.mv[Index(a, b)]);
    }
  return r;
}

// The homogeneous points' Taylor series (x w, y w, z w, w) to order 3 in
// the whole patch's own parameters, their coefficients ranging over
// `where`: the hull of the derivatives' nets cut to the piece (no
// differences of a small piece's points, whose digits are lost).
// The point of a net at its own (s, t), by de Casteljau in place on `w`
// (a copy of the net).
std::array<double, 4> NetPoint(Net& w, int mu, int mv, double s, double t) {
  for (int j = 0; j < mv; j++)
    for (int m = mu - 1; m > 0; m--)
      for (int i = 0; i < m; i++)
        for (int d = 0; d < 4; d++) w[i * mv + j][d] += s * (w[(i + 1) * mv + j][d] - w[i * mv + j][d]);
  for (int m = mv - 1; m > 0; m--)
    for (int j = 0; j < m; j++)
      for (int d = 0; d < 4; d++) w[j][d] += t * (w[j + 1][d] - w[j][d]);
  return w[0];
}

void HomogeneousJets(const DerivativeNets& nets, const Where& where, std::array<Jet, 4>& h, int order) {
  static const double kFactorial[4] = {1, 1, 2, 6};
  thread_local Net p;  // scratch, kept between calls
  for (Jet& x : h) x.order = order;
  for (int n = 0; n <= order; n++)
    for (int b = 0; b <= n; b++) {
      const int a = n - b, k = Index(a, b);
      Iv r[4];
      for (Iv& x : r) x = {0, 0};
      if (!nets.net[k].empty()) {
        const int mu = nets.mu[k], mv = nets.mv[k];
        p.assign(nets.net[k].begin(), nets.net[k].end());
        if (where.kind == Where::kPoint) {
          const std::array<double, 4> x = NetPoint(p, mu, mv, where.s0, where.t0);
          for (int d = 0; d < 4; d++) r[d] = {x[d], x[d]};
        } else {
          CutNet(p, mu, mv, true, where.s0, where.s1);
          CutNet(p, mu, mv, false, where.t0, where.t1);
          bool first = true;
          for (int i = 0; i < mu; i++)
            for (int j = 0; j < mv; j++) {
              if (where.kind == Where::kSide) {
                const bool keep = where.side == 0 ? i == 0 : where.side == 1 ? i == mu - 1 : where.side == 2 ? j == 0 : j == mv - 1;
                if (!keep) continue;
              }
              const auto& x = p[i * mv + j];
              for (int d = 0; d < 4; d++)
                r[d] = first ? Iv{x[d], x[d]} : Iv{std::min(r[d].lo, x[d]), std::max(r[d].hi, x[d])};
              first = false;
            }
        }
      }
      const double f = kFactorial[a] * kFactorial[b];
      for (int d = 0; d < 4; d++) h[d].c[k] = (1 / f) * r[d];
    }
}

// The Taylor series of sign x coordinate c of the offset by d to order 2
// over `where`; false where the base's normal may vanish there.
// `order`: 2, or 1 where only the value and slope are wanted.
bool OffsetJet(const DerivativeNets& nets, const Where& where, int c, double sign, double d, int order, Jet& f) {
  std::array<Jet, 4> h;
  HomogeneousJets(nets, where, h, order + 1);
  Jet x[3];
  for (int k = 0; k < 3; k++)
    if (!Div(h[k], h[3], x[k])) return false;
  Jet xs[3], xt[3];
  for (int k = 0; k < 3; k++) xs[k] = Derivative(x[k], true), xt[k] = Derivative(x[k], false);
  Jet n[3];
  for (int k = 0; k < 3; k++) {
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    n[k] = Add(Mul(xs[a], xt[b]), Mul(xs[b], xt[a]), -1);
  }
  Jet len;
  if (!Sqrt(Add(Add(Mul(n[0], n[0]), Mul(n[1], n[1])), Mul(n[2], n[2])), len)) return false;
  Jet unit;
  if (!Div(n[c], len, unit)) return false;
  f = Add(x[c], unit, d);
  for (Iv& v : f.c) v = sign * v;
  return true;
}

// The ranges over `where` of the cross product of x's derivatives.
bool NormalRange(const DerivativeNets& nets, const Where& where, Iv n[3]) {
  std::array<Jet, 4> h;
  HomogeneousJets(nets, where, h, 1);
  Jet x[3];
  for (int k = 0; k < 3; k++)
    if (!Div(h[k], h[3], x[k])) return false;
  for (int k = 0; k < 3; k++) {
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    n[k] = x[a].c[Index(1, 0)] * x[b].c[Index(0, 1)] - x[b].c[Index(1, 0)] * x[a].c[Index(0, 1)];
  }
  return true;
}

// A piece of a base patch, or of one of its sides (side 0 .. 3 as in
// Where), with its bound and the halving that pays most.
struct OffsetPiece {
  Patch patch;
  const DerivativeNets* nets = nullptr;  // of the whole patch it is cut from
  int side = -1;
  Side cls = Side::kCrossed;
  double bound = HUGE_VAL;
  bool along_u = true;     // halve across u (a whole piece)
  int slope_u = 0, slope_v = 0;  // the offset's slope along u, v keeps this sign over the piece (0: unknown)
  bool refined = false;          // bounded by its Taylor series too (else by its normal's cone alone)
};

// The bound of sign x coordinate c of the offset by d over the piece (or
// its side), its slopes' signs there and the halving that narrows the bound
// most.
void BoundOffset(OffsetPiece& o, int c, double sign, double d) {
  const Patch& q = o.patch;
  Where range, mid;
  range.s0 = q.su0, range.s1 = q.su1, range.t0 = q.sv0, range.t1 = q.sv1;
  if (o.side >= 0) range.kind = Where::kSide, range.side = o.side;
  if (!o.refined) {
    // Never past the base's reach plus |d|.
    double reach = -HUGE_VAL, du = 0, dv = 0;
    for (int i = 0; i < q.nu; i++)
      for (int j = 0; j < q.nv; j++) {
        const auto& x = q.p[i * q.nv + j];
        if (i + 1 < q.nu) du = std::max(du, std::fabs(q.p[(i + 1) * q.nv + j][c] / q.p[(i + 1) * q.nv + j][3] - x[c] / x[3]));
        if (j + 1 < q.nv) dv = std::max(dv, std::fabs(q.p[i * q.nv + j + 1][c] / q.p[i * q.nv + j + 1][3] - x[c] / x[3]));
        if (o.side == 0 && i != 0) continue;
        if (o.side == 1 && i != q.nu - 1) continue;
        if (o.side == 2 && j != 0) continue;
        if (o.side == 3 && j != q.nv - 1) continue;
        reach = std::max(reach, sign * x[c] / x[3]);
      }
    o.bound = reach + std::fabs(d);
    o.along_u = du >= dv;
    o.slope_u = o.slope_v = 0;
    // The normal's cone: the most that the unit normal reaches along
    // sign x sign(d) x axis c over the box of n, m / |(m, the rest)| with
    // the rest least (m > 0) or most (m <= 0). Tight to second order
    // wherever the normal lies along the axis, as it does at every extreme
    // inside a face, along a ridge (a torus's top circle) too.
    Iv n[3];
    if (!NormalRange(*o.nets, range, n)) return;
    const double e = d < 0 ? -sign : sign;
    const double top = e > 0 ? n[c].hi : -n[c].lo;
    double least = 0, most = 0;
    for (int k = 0; k < 3; k++)
      if (k != c) {
        const double lo = n[k].lo > 0 ? n[k].lo : n[k].hi < 0 ? -n[k].hi : 0, hi = Mag(n[k]);
        least += lo * lo, most += hi * hi;
      }
    const double rest = top > 0 ? least : most, len = std::sqrt(top * top + rest);
    if (len > 0) o.bound = std::min(o.bound, reach + std::fabs(d) * top / len);
    return;
  }
  // Refined: the Taylor bound, and the slopes' signs.
  mid.kind = Where::kPoint;
  mid.s0 = o.side == 0 ? q.su0 : o.side == 1 ? q.su1 : 0.5 * (q.su0 + q.su1);
  mid.t0 = o.side == 2 ? q.sv0 : o.side == 3 ? q.sv1 : 0.5 * (q.sv0 + q.sv1);
  Jet r, m;
  if (!OffsetJet(*o.nets, range, c, sign, d, 2, r) || !OffsetJet(*o.nets, mid, c, sign, d, 1, m)) {
    // No Taylor bound (the normal's range reaches zero over so wide a
    // piece): halved across its wider side, not down one way to rounding
    // (along a coordinate that one way does not change).
    o.along_u = q.su1 - q.su0 >= q.sv1 - q.sv0;
    return;
  }
  const Iv fs = r.c[Index(1, 0)], ft = r.c[Index(0, 1)];
  o.slope_u = fs.lo > 0 ? 1 : fs.hi < 0 ? -1 : 0;
  o.slope_v = ft.lo > 0 ? 1 : ft.hi < 0 ? -1 : 0;
  // The offset lies within f(m) + f'(m) e + e' f''(z) e / 2 for e from the
  // middle m, |e| at most half the piece's width each way.
  const double hu = 0.5 * (q.su1 - q.su0), hv = 0.5 * (q.sv1 - q.sv0);
  const double cu = hu * std::fabs(m.c[Index(1, 0)].hi) + hu * hu * std::max(r.c[Index(2, 0)].hi, 0.0),
               cv = hv * std::fabs(m.c[Index(0, 1)].hi) + hv * hv * std::max(r.c[Index(0, 2)].hi, 0.0);
  double taylor = m.c[0].hi;
  if (o.side < 0) taylor += cu + cv + hu * hv * Mag(r.c[Index(1, 1)]);
  else taylor += o.side < 2 ? cv : cu;
  // Halved where the smaller bound narrows: the Taylor bound's larger
  // term, or the base's coordinate's wider spread.
  if (taylor <= o.bound) o.bound = taylor, o.along_u = cu >= cv;
  else o.along_u = q.su1 - q.su0 >= q.sv1 - q.sv0;  // the Taylor bound narrows with both sides
}

// Searches sign x coordinate c of the offset by d of the patches from
// `found.best`, as Search does for the surfaces themselves: the corners of
// pieces are the surface's points (`surface` at their parameters), pieces a
// trim crosses end where the offset's slope keeps one sign, going on along
// their uphill side where it lies on the patch's border. False past the
// halvings' limit.
bool SearchOffset(const std::vector<Patch>& patches, const Geom_Surface& surface, double d, const FaceRegion* region,
                  const double* face_box, int c, double sign, double gap, Found& found) {
  // The piece's uphill side lies on the border of the face's parameter box,
  // where the face's edges (boxed already) run.
  auto on_face_border = [&](const Patch& q, bool along_u, bool up) {
    if (!face_box) return false;
    const double a = face_box[along_u ? 0 : 2], b = face_box[along_u ? 1 : 3];
    const double t = along_u ? (up ? q.u1 : q.u0) : (up ? q.v1 : q.v0);
    return std::fabs(t - (up ? b : a)) <= kBoundRounding * (b - a);
  };
  std::vector<OffsetPiece> pieces;
  std::vector<size_t> heap;
  auto less = [&](size_t x, size_t y) { return pieces[x].bound < pieces[y].bound; };
  auto count = [&](double u, double v, Side cls) {
    const gp_Pnt p = surface.Value(u, v);
    const double f = sign * p.Coord(c + 1);
    if (!(f > found.best)) return;
    if (cls == Side::kCrossed && !region->Inside(u, v)) return;
    found.best = f, found.moved = true, found.u = u, found.v = v, found.p = p;
  };
  auto offer = [&](OffsetPiece&& o, Side parent) {
    const Patch& q = o.patch;
    double u0 = q.u0, u1 = q.u1, v0 = q.v0, v1 = q.v1;
    if (o.side == 0) u1 = u0;
    if (o.side == 1) u0 = u1;
    if (o.side == 2) v1 = v0;
    if (o.side == 3) v0 = v1;
    o.cls = parent == Side::kIn || !region ? Side::kIn : region->Classify(u0, u1, v0, v1);
    if (o.cls == Side::kOut) return;
    count(u0, v0, o.cls);
    if (u1 != u0 || v1 != v0) count(u1, v1, o.cls);
    if (u1 != u0 && v1 != v0) count(u0, v1, o.cls), count(u1, v0, o.cls);
    BoundOffset(o, c, sign, d);
    pieces.push_back(std::move(o));
    heap.push_back(pieces.size() - 1);
    std::push_heap(heap.begin(), heap.end(), less);
  };
  std::vector<DerivativeNets> nets;
  nets.reserve(patches.size());
  for (const Patch& q : patches) nets.push_back(NetsOf(q));
  for (size_t k = 0; k < patches.size(); k++) {
    OffsetPiece o;
    o.patch = patches[k];
    o.nets = &nets[k];
    offer(std::move(o), Side::kCrossed);
  }
  for (int n = 0; !heap.empty();) {
    std::pop_heap(heap.begin(), heap.end(), less);
    const size_t top = heap.back();
    heap.pop_back();
    if (!(pieces[top].bound > found.best + gap)) return true;
    if (!pieces[top].refined) {
      // The cheap bound reaches past the best: the Taylor bound too.
      pieces[top].refined = true;
      BoundOffset(pieces[top], c, sign, d);
      heap.push_back(top);
      std::push_heap(heap.begin(), heap.end(), less);
      continue;
    }
    if (++n > kMaxHalvings) return false;
    OffsetPiece o = std::move(pieces[top]);
    if (o.cls == Side::kCrossed || face_box) {
      const Patch& q = o.patch;
      if (o.side >= 0) {
        // Along the side the uphill end is a corner, counted, or inside the
        // patch's border, shared with the next piece.
        if ((o.side < 2 ? o.slope_v : o.slope_u) != 0) continue;
      } else if (o.slope_u != 0 || o.slope_v != 0) {
        // What the face keeps of the piece peaks on a trim (boxed with the
        // edges) or on the uphill side: inside the patch shared with the
        // next piece, on the face's border boxed with its edges (an extreme
        // all along an edge, as a revolution's at the end of its profile,
        // is not halved down to rounding), on the patch's border searched
        // as a side.
        const bool along_u = o.slope_u != 0, up = (along_u ? o.slope_u : o.slope_v) > 0;
        if (OnPatchBorder(q, along_u, up) && !on_face_border(q, along_u, up)) {
          OffsetPiece e;
          e.patch = q;
          e.nets = o.nets;
          e.side = along_u ? (up ? 1 : 0) : (up ? 3 : 2);
          offer(std::move(e), Side::kCrossed);
        }
        continue;
      }
    }
    // A side halves along itself.
    const bool along_u = o.side >= 2 ? true : o.side >= 0 ? false : o.along_u;
    OffsetPiece a, b;
    a.side = b.side = o.side;
    a.nets = b.nets = o.nets;
    Halve(o.patch, along_u, a.patch, b.patch);
    offer(std::move(a), o.cls);
    offer(std::move(b), o.cls);
  }
  return true;
}

// A curve over [a, b] as rational Bezier pieces in homogeneous points,
// each over [t0, t1] of the curve's own parameter: a circle or an ellipse
// in arcs whose parameter is carried to the angle, a hyperbola in arcs
// whose parameter is carried the same way, a parabola as one quadratic,
// any other curve by its B-spline form; false where that does not run
// through the same points at the same parameters (an offset curve's).
struct CurvePiece {
  double t0 = 0, t1 = 0;
  ParamMap::Kind kind = ParamMap::kEven;  // how the piece's own parameter runs over [t0, t1]
  std::vector<std::array<double, 4>> p;
};
bool CurvePieces(Handle(Geom_Curve) c, double a, double b, std::vector<CurvePiece>& out) {
  if (c.IsNull() || !(std::isfinite(a) && std::isfinite(b) && a < b)) return false;
  while (Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  auto push = [&](double t0, double t1, ParamMap::Kind kind, const gp_XYZ* x, const double* w, int n) {
    CurvePiece q;
    q.t0 = t0, q.t1 = t1, q.kind = kind;
    for (int k = 0; k < n; k++) q.p.push_back({x[k].X() * w[k], x[k].Y() * w[k], x[k].Z() * w[k], w[k]});
    out.push_back(std::move(q));
  };
  // A circle or an ellipse: arcs of at most a right angle, the unit arc's
  // affine image.
  gp_Ax2 frame;
  double ra = 0, rb = 0;
  if (Handle(Geom_Circle) ci = Handle(Geom_Circle)::DownCast(c)) frame = ci->Position(), ra = rb = ci->Radius();
  else if (Handle(Geom_Ellipse) el = Handle(Geom_Ellipse)::DownCast(c))
    frame = el->Position(), ra = el->MajorRadius(), rb = el->MinorRadius();
  if (ra > 0) {
    const gp_XYZ o = frame.Location().XYZ(), X = frame.XDirection().XYZ(), Y = frame.YDirection().XYZ();
    const std::vector<double> ts = ArcCuts(a, b);
    for (size_t i = 0; i + 1 < ts.size(); i++) {
      double ex[3], ey[3], w[3];
      UnitArc(ts[i], ts[i + 1], ex, ey, w);
      gp_XYZ x[3];
      for (int k = 0; k < 3; k++) x[k] = o + ra * ex[k] * X + rb * ey[k] * Y;
      push(ts[i], ts[i + 1], ParamMap::kAngle, x, w, 3);
    }
    return true;
  }
  // A hyperbola O + A cosh t X + B sinh t Y: arcs of the unit hyperbola
  // (cosh t, sinh t) at most 1 wide, the middle point where the ends'
  // tangents meet, (cosh m, sinh m) / cosh h, weight cosh h.
  if (Handle(Geom_Hyperbola) hy = Handle(Geom_Hyperbola)::DownCast(c)) {
    const gp_Ax2& f = hy->Position();
    const gp_XYZ o = f.Location().XYZ(), X = hy->MajorRadius() * f.XDirection().XYZ(),
                 Y = hy->MinorRadius() * f.YDirection().XYZ();
    const int n = std::max(1, (int)std::ceil(b - a - 1e-9));
    for (int i = 0; i < n; i++) {
      const double t0 = a + (b - a) * i / n, t1 = i + 1 == n ? b : a + (b - a) * (i + 1) / n;
      const double h = 0.5 * (t1 - t0), m = 0.5 * (t0 + t1);
      const gp_XYZ x[3] = {o + std::cosh(t0) * X + std::sinh(t0) * Y,
                           o + (std::cosh(m) / std::cosh(h)) * X + (std::sinh(m) / std::cosh(h)) * Y,
                           o + std::cosh(t1) * X + std::sinh(t1) * Y};
      const double w[3] = {1, std::cosh(h), 1};
      push(t0, t1, ParamMap::kHyperbolic, x, w, 3);
    }
    return true;
  }
  // A parabola O + t^2 / 4F X + t Y: one polynomial quadratic, its middle
  // point where the ends' tangents meet.
  if (Handle(Geom_Parabola) pa = Handle(Geom_Parabola)::DownCast(c)) {
    const gp_Ax2& f = pa->Position();
    if (!(pa->Focal() > 0)) return false;
    const gp_XYZ o = f.Location().XYZ(), X = f.XDirection().XYZ() / (4 * pa->Focal()), Y = f.YDirection().XYZ();
    const gp_XYZ x[3] = {o + a * a * X + a * Y, o + a * b * X + 0.5 * (a + b) * Y, o + b * b * X + b * Y};
    const double w[3] = {1, 1, 1};
    push(a, b, ParamMap::kEven, x, w, 3);
    return true;
  }
  if (!Handle(Geom_OffsetCurve)::DownCast(c).IsNull()) return false;  // its B-spline form is only near it
  Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(c, a, b));
  if (bs.IsNull() || std::fabs(bs->FirstParameter() - a) > kBoundRounding * (b - a) ||
      std::fabs(bs->LastParameter() - b) > kBoundRounding * (b - a))
    return false;
  double size = 0;
  for (int i = 1; i <= bs->NbPoles(); i++) size = std::max(size, bs->Pole(i).XYZ().Modulus());
  for (double f : {0.11, 0.37, 0.5, 0.73, 0.94}) {
    const double t = a + f * (b - a);
    if (bs->Value(t).Distance(c->Value(t)) > 1e-12 * size) return false;
  }
  GeomConvert_BSplineCurveToBezierCurve conv(bs);
  const int n = conv.NbArcs();
  TColStd_Array1OfReal knots(1, n + 1);
  conv.Knots(knots);
  TColGeom_Array1OfBezierCurve arcs(1, n);
  conv.Arcs(arcs);
  for (int i = 1; i <= n; i++) {
    CurvePiece q;
    q.t0 = knots(i), q.t1 = knots(i + 1);
    for (int k = 1; k <= arcs(i)->NbPoles(); k++) {
      const gp_Pnt& x = arcs(i)->Pole(k);
      const double w = arcs(i)->Weight(k);
      if (!(w > 0)) return false;
      q.p.push_back({x.X() * w, x.Y() * w, x.Z() * w, w});
    }
    out.push_back(std::move(q));
  }
  return true;
}

// A surface of linear extrusion C(u) + v D over the parameter box: the
// curve's pieces in u by a line in v.
bool ExtrudedPatches(const Geom_SurfaceOfLinearExtrusion& e, double u0, double u1, double v0, double v1,
                     std::vector<Patch>& out) {
  std::vector<CurvePiece> pieces;
  if (!(std::isfinite(v0) && std::isfinite(v1)) || !CurvePieces(e.BasisCurve(), u0, u1, pieces)) return false;
  const gp_XYZ dir = e.Direction().XYZ();
  for (const CurvePiece& c : pieces) {
    Patch q;
    q.u0 = q.mu.a = c.t0, q.u1 = q.mu.b = c.t1, q.v0 = q.mv.a = v0, q.v1 = q.mv.b = v1;
    q.mu.kind = c.kind;
    q.nu = (int)c.p.size(), q.nv = 2;
    for (const auto& x : c.p)
      for (double v : {v0, v1}) q.p.push_back({x[0] + v * x[3] * dir.X(), x[1] + v * x[3] * dir.Y(), x[2] + v * x[3] * dir.Z(), x[3]});
    out.push_back(std::move(q));
  }
  return true;
}

// A surface of revolution, C(v) turned by the angle u about the axis, over
// the parameter box: arcs of at most a right angle in u (their parameter
// carried to the angle) by the curve's pieces in v. The turn is linear in
// the arc's (cos, sin) and in the curve's point, so the product of the two
// rational forms is exact.
bool RevolvedCurvePatches(const Geom_SurfaceOfRevolution& r, double u0, double u1, double v0, double v1,
                          std::vector<Patch>& out) {
  std::vector<CurvePiece> pieces;
  if (!(std::isfinite(u0) && std::isfinite(u1)) || !CurvePieces(r.BasisCurve(), v0, v1, pieces)) return false;
  const gp_Ax3 ax(r.Axis().Location(), r.Axis().Direction());
  const gp_XYZ o = ax.Location().XYZ(), X = ax.XDirection().XYZ(), Y = ax.YDirection().XYZ(), Z = ax.Direction().XYZ();
  const std::vector<double> us = ArcCuts(u0, u1);
  for (size_t i = 0; i + 1 < us.size(); i++) {
    double ex[3], ey[3], eu[3];
    UnitArc(us[i], us[i + 1], ex, ey, eu);
    for (const CurvePiece& c : pieces) {
      Patch q;
      q.u0 = q.mu.a = us[i], q.u1 = q.mu.b = us[i + 1], q.v0 = q.mv.a = c.t0, q.v1 = q.mv.b = c.t1;
      q.mu.kind = ParamMap::kAngle, q.mv.kind = c.kind;
      q.nu = 3, q.nv = (int)c.p.size();
      for (int k = 0; k < 3; k++)
        for (const auto& hx : c.p) {
          const gp_XYZ rel = gp_XYZ(hx[0], hx[1], hx[2]) / hx[3] - o;
          const double x = rel * X, y = rel * Y, h = rel * Z;
          const gp_XYZ pt = o + h * Z + (x * ex[k] - y * ey[k]) * X + (x * ey[k] + y * ex[k]) * Y;
          const double w = eu[k] * hx[3];
          q.p.push_back({pt.X() * w, pt.Y() * w, pt.Z() * w, w});
        }
      out.push_back(std::move(q));
    }
  }
  return true;
}

// The point of the patch at its own (s, t) (de Casteljau on the
// homogeneous points).
gp_Pnt PatchPoint(const Patch& q, double s, double t) {
  std::vector<std::array<double, 4>> col(q.nv), w(q.nu);
  for (int j = 0; j < q.nv; j++) {
    for (int i = 0; i < q.nu; i++) w[i] = q.p[i * q.nv + j];
    for (int m = q.nu - 1; m > 0; m--)
      for (int i = 0; i < m; i++)
        for (int d = 0; d < 4; d++) w[i][d] += s * (w[i + 1][d] - w[i][d]);
    col[j] = w[0];
  }
  for (int m = q.nv - 1; m > 0; m--)
    for (int j = 0; j < m; j++)
      for (int d = 0; d < 4; d++) col[j][d] += t * (col[j + 1][d] - col[j][d]);
  return gp_Pnt(col[0][0] / col[0][3], col[0][1] / col[0][3], col[0][2] / col[0][3]);
}

// A base for the search: an extrusion or a revolution as its curve's
// pieces turned into patches, a cylinder, cone, sphere or torus in its
// exact rational form, a B-spline or Bezier surface cut into its patches.
bool BasePatches(const Handle(Geom_Surface)& g, double u0, double u1, double v0, double v1, std::vector<Patch>& out) {
  if (Handle(Geom_SurfaceOfLinearExtrusion) e = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(g))
    return ExtrudedPatches(*e, u0, u1, v0, v1, out);
  if (Handle(Geom_SurfaceOfRevolution) r = Handle(Geom_SurfaceOfRevolution)::DownCast(g))
    return RevolvedCurvePatches(*r, u0, u1, v0, v1, out);
  return ElementaryPatches(g, u0, u1, v0, v1, out) || SplinePatches(g, u0, u1, v0, v1, out);
}

// An extrusion or a revolution of an offset curve B + e unit(B' x V) as
// the offset of the same surface of B by +-e, where the two agree (null
// where not, `e` then as it was): an extrusion along +-V, whose normal is
// unit(B' x D); a revolution of a B lying in a plane through the axis
// across V, wholly on one side of the axis over [v0, v1] (its control
// points, which hold it, say so), whose normal (A x (B - O)) x B' lies in
// that plane across B'.
Handle(Geom_Surface) WithoutOffsetCurve(const Handle(Geom_Surface)& g, double v0, double v1, double& e) {
  auto offset_curve = [](Handle(Geom_Curve) c) {
    while (Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
    return Handle(Geom_OffsetCurve)::DownCast(c);
  };
  constexpr double kAlong = 1e-12;  // of a unit vector, or of the curve's size: lying along, or in a plane
  if (Handle(Geom_SurfaceOfLinearExtrusion) x = Handle(Geom_SurfaceOfLinearExtrusion)::DownCast(g)) {
    Handle(Geom_OffsetCurve) oc = offset_curve(x->BasisCurve());
    if (oc.IsNull()) return nullptr;
    const gp_XYZ dir = x->Direction().XYZ(), v = oc->Direction().XYZ();
    if (dir.Crossed(v).Modulus() > kAlong) return nullptr;
    e += (dir * v > 0 ? 1 : -1) * oc->Offset();
    return new Geom_SurfaceOfLinearExtrusion(oc->BasisCurve(), x->Direction());
  }
  if (Handle(Geom_SurfaceOfRevolution) r = Handle(Geom_SurfaceOfRevolution)::DownCast(g)) {
    Handle(Geom_OffsetCurve) oc = offset_curve(r->BasisCurve());
    if (oc.IsNull()) return nullptr;
    const gp_XYZ o = r->Axis().Location().XYZ(), a = r->Axis().Direction().XYZ(), v = oc->Direction().XYZ();
    std::vector<CurvePiece> pieces;
    if (std::fabs(a * v) > kAlong || !CurvePieces(oc->BasisCurve(), v0, v1, pieces)) return nullptr;
    double size = 0, lo = HUGE_VAL, hi = -HUGE_VAL, across = 0;
    for (const CurvePiece& q : pieces)
      for (const auto& x : q.p) {
        const gp_XYZ rel = gp_XYZ(x[0], x[1], x[2]) / x[3] - o;
        size = std::max(size, rel.Modulus());
        across = std::max(across, std::fabs(rel * v));
        const double k = a.Crossed(rel) * v;
        lo = std::min(lo, k), hi = std::max(hi, k);
      }
    if (!(across <= kAlong * size) || !(lo > 0 || hi < 0)) return nullptr;
    e += (lo > 0 ? -1 : 1) * oc->Offset();
    return new Geom_SurfaceOfRevolution(oc->BasisCurve(), r->Axis());
  }
  return nullptr;
}

// What the search runs over: the patches of the face's surface over its
// parameter box, or those of a base whose offset by `d` the surface is
// (then `surface` is the face's own, whose points the pieces' corners are):
// an offset of any base surface, an extrusion or revolution of an offset
// curve. Each patch is checked against its base at its middle.
struct Form {
  std::vector<Patch> patches;
  Handle(Geom_Surface) surface;  // null: the patches are the surface itself
  double d = 0;
};

bool FormOf(const BRepAdaptor_Surface& s, Form& form) {
  const double u0 = s.FirstUParameter(), u1 = s.LastUParameter(), v0 = s.FirstVParameter(), v1 = s.LastVParameter();
  if (!(u0 < u1 && v0 < v1)) return false;
  const Handle(Geom_Surface) g =
      WithoutOffset(WithoutTrim(BRep_Tool::Surface(s.Face())), u0, u1, v0, v1);  // placed by the face's location
  Handle(Geom_Surface) base = g;
  double d = 0;
  if (Handle(Geom_OffsetSurface) off = Handle(Geom_OffsetSurface)::DownCast(g)) {
    d = off->Offset();
    base = WithoutTrim(off->BasisSurface());
  }
  // An offset curve's basis may be one too (of another direction).
  for (int k = 0; k < 8; k++) {
    Handle(Geom_Surface) b = WithoutOffsetCurve(base, v0, v1, d);
    if (b.IsNull()) break;
    base = b;
  }
  if (!std::isfinite(d) || !BasePatches(base, u0, u1, v0, v1, form.patches)) return false;
  if (base != g) form.surface = g, form.d = d;
  for (const Patch& q : form.patches) {
    const gp_Pnt p = PatchPoint(q, 0.5, 0.5), b = base->Value(q.mu.At(0.5), q.mv.At(0.5));
    if (p.Distance(b) > 1e-9 * (1 + b.XYZ().Modulus())) return false;
  }
  return true;
}

}  // namespace

bool AddNetExtent(const BRepAdaptor_Surface& s, Bnd_Box& box, const FaceRegion* region) {
  try {
    // A plane (an offset of one is one) peaks on its edges, boxed already.
    const Handle(Geom_Surface) g = WithoutTrim(BRep_Tool::Surface(s.Face()));
    if (!Handle(Geom_Plane)::DownCast(WithoutOffset(g, s.FirstUParameter(), s.LastUParameter(), s.FirstVParameter(),
                                                     s.LastVParameter()))
             .IsNull())
      return true;
    Form form;
    if (!FormOf(s, form) || form.patches.empty()) return false;
    const std::vector<Patch>& patches = form.patches;
    const double d = form.d;
    // With a region the face's edges are boxed already, its border with them.
    const double face_box[4] = {s.FirstUParameter(), s.LastUParameter(), s.FirstVParameter(), s.LastVParameter()};
    const bool edges_boxed = region != nullptr;
    if (region && region->Whole()) region = nullptr;
    double size = 0;
    for (const Patch& q : patches)
      for (const auto& x : q.p) size = std::max({size, std::fabs(x[0] / x[3]), std::fabs(x[1] / x[3]), std::fabs(x[2] / x[3])});
    size += std::fabs(d);
    if (!std::isfinite(size)) return false;
    bool whole = true;
    for (int c = 0; c < 3; c++)
      for (double sign : {1.0, -1.0}) {
        Found found;
        found.best = -HUGE_VAL;
        if (!box.IsVoid()) {
          double lo[3], hi[3];
          box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
          found.best = sign > 0 ? hi[c] : -lo[c];
        }
        whole = (form.surface.IsNull() ? Search(patches, region, c, sign, kGap * size, found)
                                       : SearchOffset(patches, *form.surface, d, region, edges_boxed ? face_box : nullptr, c,
                                                      sign, kGap * size, found)) &&
                whole;
        if (found.moved) box.Add(found.p);
      }
    return whole;
  } catch (const Standard_Failure&) {
    return false;
  }
}

}  // namespace brepext
