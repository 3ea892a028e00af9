// Conversions between the layer's NURBS geometry and OpenCASCADE.
#include "brep/occt_bridge.h"
#include "brep/checked_approx.h"

#include <algorithm>
#include <cmath>

#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepLib.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <Bnd_Box.hxx>
#include <GeomConvert.hxx>
#include <GeomConvert_ApproxCurve.hxx>
#include <GeomConvert_ApproxSurface.hxx>
#include <Geom_BezierCurve.hxx>
#include <Geom_BezierSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_Conic.hxx>
#include <Geom_ElementarySurface.hxx>
#include <Geom_OffsetSurface.hxx>
#include <Geom_SweptSurface.hxx>
#include <Geom_Line.hxx>
#include <Geom_Plane.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <GProp_GProps.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Precision.hxx>
#include <ShapeFix_Face.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

namespace occt_bridge {
namespace {

// One direction of a B-spline in the engine's terms.
struct KnotData {
  // Polynomial degree, one less than the layer's order.
  int degree = 0;
  // When true, knots and mults describe one period of the engine's periodic form, and the engine
  // then holds cv_count - degree poles.
  bool periodic = false;
  std::vector<double> knots;  // distinct values
  // Multiplicity of each entry of knots, index for index.
  std::vector<int> mults;
};

// Collapses a nondecreasing flat sequence into distinct values with counts, comparing with exact
// ==, so values that differ only by rounding stay separate. Example: {0,0,1,2,2,2} gives knots
// {0,1,2} and mults {2,1,3}; empty input leaves both empty.
void GroupFlat(const std::vector<double>& flat, KnotData& kd) {
  kd.knots.clear();
  kd.mults.clear();
  for (double k : flat) {
    if (!kd.knots.empty() && kd.knots.back() == k)
      kd.mults.back()++;
    else {
      kd.knots.push_back(k);
      kd.mults.push_back(1);
    }
  }
}

// Copies into a 1-based engine array, the indexing the engine's constructors expect.
TColStd_Array1OfReal ToArray(const std::vector<double>& v) {
  TColStd_Array1OfReal a(1, (int)v.size());
  for (size_t i = 0; i < v.size(); i++) a((int)i + 1) = v[i];
  return a;
}
TColStd_Array1OfInteger ToArray(const std::vector<int>& v) {
  TColStd_Array1OfInteger a(1, (int)v.size());
  for (size_t i = 0; i < v.size(); i++) a((int)i + 1) = v[i];
  return a;
}

// Layer knots of one direction: checks them and builds the non-periodic
// engine form (end knots repeated).
bool NonPeriodicKnots(const std::vector<double>& k, int order, int cv_count, KnotData& kd) {
  // The layer stores order + cv_count - 2 knots, which is the engine's flat sequence without its
  // first and last entries. Example: order 4 with 5 CVs needs 7 knots.
  const int count = order + cv_count - 2;
  // Knots beyond count are ignored rather than rejected.
  if (order < 2 || cv_count < order || (int)k.size() < count) return false;
  for (int i = 0; i < count; i++) {
    if (!std::isfinite(k[i])) return false;
    if (i > 0 && k[i] < k[i - 1]) return false;
  }
  // The domain runs from k[order-2] to k[cv_count-1] and must have positive length; with order 4
  // and 5 CVs that means k[2] < k[4].
  if (!(k[order - 2] < k[cv_count - 1])) return false;
  // Interior knots may not repeat more than degree times.
  kd.degree = order - 1;
  kd.periodic = false;
  std::vector<double> flat;
  flat.reserve(count + 2);
  // Restoring the two omitted end knots by repeating the first and last layer knots gives the
  // engine's full length, order + cv_count. Example: layer knots 0,0,0,1,1,1 (order 4, 4 CVs)
  // become 0,0,0,0,1,1,1,1, which is mults {4,4}.
  flat.push_back(k[0]);
  flat.insert(flat.end(), k.begin(), k.begin() + count);
  flat.push_back(k[count - 1]);
  GroupFlat(flat, kd);
  // Checks only the interior entries; the first and last groups are checked on the next line,
  // where clamping allows degree + 1.
  for (size_t i = 1; i + 1 < kd.mults.size(); i++)
    if (kd.mults[i] > kd.degree) return false;
  if (kd.mults.front() > kd.degree + 1 || kd.mults.back() > kd.degree + 1) return false;
  return true;
}

// Engine periodic form of a direction whose layer knots and CVs repeat
// exactly; cv_equal(i, j) compares CV rows i and j bit for bit.
template <class CvEqual>
bool PeriodicKnots(const std::vector<double>& k, int order, int cv_count, CvEqual cv_equal, KnotData& kd) {
  // Degree p; a periodic layer direction repeats its first p CVs at the end.
  const int p = order - 1;
  const int n = cv_count - p;  // distinct poles
  if (p < 1 || n < 2) return false;
  // The last p CV rows must equal the first p exactly. Example: degree 3 with 7 CVs gives n = 4
  // distinct poles, and rows 4..6 must match rows 0..2.
  for (int i = 0; i < p; i++)
    if (!cv_equal(i, n + i)) return false;
  // One period of knots: the n + 1 layer knots from index p-1 to p-1+n, exactly the domain
  // k[order-2]..k[cv_count-1], so the period equals the domain length.
  std::vector<double> range(k.begin() + (p - 1), k.begin() + (p - 1) + n + 1);
  KnotData t;
  t.degree = p;
  t.periodic = true;
  GroupFlat(range, t);
  // At least two distinct knots are needed, and this code also requires equal multiplicity at both
  // ends of the period.
  if (t.knots.size() < 2 || t.mults.front() != t.mults.back()) return false;
  // The engine rebuilds the outer knots from the period; keep the periodic
  // form only when that gives back the layer's knots exactly.
  try {
    TColStd_Array1OfReal K = ToArray(t.knots);
    TColStd_Array1OfInteger M = ToArray(t.mults);
    // The engine's flat length for this periodic data must equal order + cv_count, the length the
    // layer knots have once their two ends are added back.
    const int len = BSplCLib::KnotSequenceLength(M, p, true);
    if (len != order + cv_count) return false;
    TColStd_Array1OfReal flat(1, len);
    BSplCLib::KnotSequence(K, M, p, true, flat);
    // flat(2) onward, without its first entry, must match each layer knot bit for bit; knots the
    // engine derives from the period must round to the very same values, or the direction falls
    // back to the non-periodic form.
    for (int i = 0; i < order + cv_count - 2; i++)
      if (flat(i + 2) != k[i]) return false;
  } catch (Standard_Failure&) {
    return false;
  }
  // kd is written only on success, so a failed attempt leaves it for NonPeriodicKnots to fill.
  kd = t;
  return true;
}

// Layer knots of an engine direction (flat sequence without its ends).
void LayerKnots(const TColStd_Array1OfReal& flat, std::vector<double>& k) {
  // Drops the first and last entries; 8 engine knots give 6 layer knots.
  k.clear();
  for (int i = flat.Lower() + 1; i < flat.Upper(); i++) k.push_back(flat(i));
}

bool Finite(const double* v, int n) {
  for (int i = 0; i < n; i++)
    if (!std::isfinite(v[i])) return false;
  return true;
}

}  // namespace

// Returns null for a dimension other than 2 or 3, for malformed counts, strides, knots or weights,
// and when the engine constructor throws. The periodic engine form is tried first and the clamped
// or open form is used otherwise.
Handle(Geom_BSplineCurve) ToBSpline(const ON_NurbsCurve& nc) {
  const int dim = nc.m_dim;
  if (dim < 2 || dim > 3) return nullptr;
  const int n = nc.m_cv_count, order = nc.m_order;
  const int cvsize = nc.m_is_rat ? dim + 1 : dim;
  // The array must reach from the start of the last CV, (n-1)*stride, for cvsize more values.
  if (order < 2 || n < order || nc.m_cv_stride < cvsize || (int)nc.m_cv.size() < (n - 1) * nc.m_cv_stride + cvsize)
    return nullptr;
  for (int i = 0; i < n; i++) {
    const double* cv = nc.CV(i);
    if (!Finite(cv, cvsize)) return nullptr;
    // Weights must be strictly positive; zero and negative weights are rejected.
    if (nc.m_is_rat && !(cv[dim] > 0.0)) return nullptr;
  }
  // Compares homogeneous CVs bit for bit, weight included.
  auto cv_equal = [&](int a, int b) {
    const double *x = nc.CV(a), *y = nc.CV(b);
    for (int c = 0; c < cvsize; c++)
      if (x[c] != y[c]) return false;
    return true;
  };
  KnotData kd;
  const bool periodic = PeriodicKnots(nc.m_knot, order, n, cv_equal, kd);
  if (!periodic && !NonPeriodicKnots(nc.m_knot, order, n, kd)) return nullptr;
  // A periodic engine curve holds only the n - degree distinct poles; the repeated tail CVs are
  // not passed.
  const int np = periodic ? n - kd.degree : n;
  TColgp_Array1OfPnt poles(1, np);
  TColStd_Array1OfReal weights(1, np);
  for (int i = 0; i < np; i++) {
    const double* cv = nc.CV(i);
    const double w = nc.m_is_rat ? cv[dim] : 1.0;
    const double z = dim == 3 ? cv[2] : 0.0;
    // Layer rational CVs are homogeneous (x*w, y*w, z*w, w), and dividing by w gives the engine's
    // Euclidean pole. A 2D curve gets z = 0.
    poles(i + 1) = nc.m_is_rat ? gp_Pnt(cv[0] / w, cv[1] / w, z / w) : gp_Pnt(cv[0], cv[1], z);
    weights(i + 1) = w;
  }
  try {
    TColStd_Array1OfReal K = ToArray(kd.knots);
    TColStd_Array1OfInteger M = ToArray(kd.mults);
    if (nc.m_is_rat) return new Geom_BSplineCurve(poles, weights, K, M, kd.degree, periodic);
    return new Geom_BSplineCurve(poles, K, M, kd.degree, periodic);
  } catch (Standard_Failure&) {
    return nullptr;
  }
}

// Writes the curve into nc as a 3D layer curve; false for a null handle or a knot count that does
// not fit, in which case nc is left untouched.
bool FromBSpline(const Handle(Geom_BSplineCurve)& curve, ON_NurbsCurve& nc) {
  if (curve.IsNull()) return false;
  Handle(Geom_BSplineCurve) c = curve;
  // A periodic curve whose first knot is simple maps onto the layer's
  // periodic layout knot for knot; otherwise it is clamped first.
  if (c->IsPeriodic() && c->Multiplicity(1) != 1) {
    // Works on a copy, so SetNotPeriodic does not change the caller's curve.
    c = Handle(Geom_BSplineCurve)::DownCast(c->Copy());
    c->SetNotPeriodic();
  }
  const int p = c->Degree();
  const bool periodic = c->IsPeriodic();
  const int np = c->NbPoles();
  // In the periodic layout the layer carries np + p CVs, with the first p poles repeated at the
  // end.
  const int n = periodic ? np + p : np;
  const bool rat = c->IsRational();
  TColStd_Array1OfReal flat(1, BSplCLib::KnotSequenceLength(c->Multiplicities(), p, periodic));
  c->KnotSequence(flat);
  std::vector<double> k;
  LayerKnots(flat, k);
  // The layer needs order + cv_count - 2 knots, which here is p + 1 + n - 2.
  if ((int)k.size() != p + 1 + n - 2) return false;
  nc.m_dim = 3;
  nc.m_is_rat = rat ? 1 : 0;
  nc.m_order = p + 1;
  nc.m_cv_count = n;
  nc.m_cv_stride = rat ? 4 : 3;
  nc.m_knot = k;
  nc.m_cv.assign((size_t)n * nc.m_cv_stride, 0.0);
  for (int i = 0; i < n; i++) {
    // Wraps the CV index onto 1-based pole numbers. Example: np = 4 and p = 3 give 7 CVs, and CVs
    // 4..6 reuse poles 1..3.
    const int pi = i % np + 1;
    const gp_Pnt& P = c->Pole(pi);
    double* cv = nc.CV(i);
    if (rat) {
      const double w = c->Weight(pi);
      // Multiplied back into the layer's homogeneous form.
      cv[0] = P.X() * w;
      cv[1] = P.Y() * w;
      cv[2] = P.Z() * w;
      cv[3] = w;
    } else {
      cv[0] = P.X();
      cv[1] = P.Y();
      cv[2] = P.Z();
    }
  }
  return true;
}

// Same checks and fallbacks as the curve version, run on each direction separately; either
// direction can be periodic on its own.
Handle(Geom_BSplineSurface) ToBSpline(const ON_NurbsSurface& ns) {
  const int dim = ns.m_dim;
  if (dim < 2 || dim > 3) return nullptr;
  const int cvsize = ns.m_is_rat ? dim + 1 : dim;
  const int n0 = ns.m_cv_count[0], n1 = ns.m_cv_count[1];
  if (ns.m_order[0] < 2 || ns.m_order[1] < 2 || n0 < ns.m_order[0] || n1 < ns.m_order[1]) return nullptr;
  // The offset of the last CV, (n0-1)*stride0 + (n1-1)*stride1, plus that CV's own size.
  const size_t need = (size_t)(n0 - 1) * ns.m_cv_stride[0] + (size_t)(n1 - 1) * ns.m_cv_stride[1] + cvsize;
  if (ns.m_cv_stride[0] < 1 || ns.m_cv_stride[1] < 1 || ns.m_cv.size() < need) return nullptr;
  for (int i = 0; i < n0; i++)
    for (int j = 0; j < n1; j++) {
      const double* cv = ns.CV(i, j);
      if (!Finite(cv, cvsize)) return nullptr;
      if (ns.m_is_rat && !(cv[dim] > 0.0)) return nullptr;
    }
  // Compares CV rows a and b across direction dir bit for bit: for dir 0 these are CV(a,*) and
  // CV(b,*), for dir 1 CV(*,a) and CV(*,b). All rows in the other direction must match.
  auto row_equal = [&](int dir, int a, int b) {
    const int other = dir ? n0 : n1;
    for (int m = 0; m < other; m++) {
      const double* x = dir ? ns.CV(m, a) : ns.CV(a, m);
      const double* y = dir ? ns.CV(m, b) : ns.CV(b, m);
      for (int c = 0; c < cvsize; c++)
        if (x[c] != y[c]) return false;
    }
    return true;
  };
  KnotData kd[2];
  bool periodic[2];
  for (int dir = 0; dir < 2; dir++) {
    periodic[dir] = PeriodicKnots(ns.m_knot[dir], ns.m_order[dir], ns.m_cv_count[dir],
                                  [&](int a, int b) { return row_equal(dir, a, b); }, kd[dir]);
    if (!periodic[dir] && !NonPeriodicKnots(ns.m_knot[dir], ns.m_order[dir], ns.m_cv_count[dir], kd[dir]))
      return nullptr;
  }
  // A periodic direction keeps only its n - degree distinct pole rows.
  const int np0 = periodic[0] ? n0 - kd[0].degree : n0;
  const int np1 = periodic[1] ? n1 - kd[1].degree : n1;
  TColgp_Array2OfPnt poles(1, np0, 1, np1);
  TColStd_Array2OfReal weights(1, np0, 1, np1);
  for (int i = 0; i < np0; i++)
    for (int j = 0; j < np1; j++) {
      const double* cv = ns.CV(i, j);
      const double w = ns.m_is_rat ? cv[dim] : 1.0;
      const double z = dim == 3 ? cv[2] : 0.0;
      // Homogeneous CVs are divided by their weight, as for curves.
      poles(i + 1, j + 1) = ns.m_is_rat ? gp_Pnt(cv[0] / w, cv[1] / w, z / w) : gp_Pnt(cv[0], cv[1], z);
      weights(i + 1, j + 1) = w;
    }
  try {
    TColStd_Array1OfReal UK = ToArray(kd[0].knots), VK = ToArray(kd[1].knots);
    TColStd_Array1OfInteger UM = ToArray(kd[0].mults), VM = ToArray(kd[1].mults);
    if (ns.m_is_rat)
      return new Geom_BSplineSurface(poles, weights, UK, VK, UM, VM, kd[0].degree, kd[1].degree, periodic[0],
                                     periodic[1]);
    return new Geom_BSplineSurface(poles, UK, VK, UM, VM, kd[0].degree, kd[1].degree, periodic[0], periodic[1]);
  } catch (Standard_Failure&) {
    return nullptr;
  }
}

namespace {

// One direction of a surface as the layer lays it out: its flat knots, and
// for each of the layer's control points in that direction the engine's pole
// (1-based). A periodic direction whose first knot is simple maps knot for
// knot (its first poles repeated at the end); otherwise it is laid out open,
// as the engine's SetUNotPeriodic lays it (the knots of one period before
// and after, the poles repeated; BSplCLib::Unperiodize, here on the pole
// numbers alone so that no pole is copied).
struct DirectionLayout {
  bool opened = false;  // a periodic direction laid out open
  // Layer knots: degree + 1 + pole.size() - 2 entries.
  std::vector<double> flat;
  // Engine pole number (1-based) for each layer CV index in this direction.
  std::vector<int> pole;
};

bool LayOut(const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults, int degree, bool periodic,
            int poles, DirectionLayout& out) {
  // Uses the same rule as the curve FromBSpline: the open layout applies only when the first
  // multiplicity is not one.
  out.opened = periodic && mults(mults.Lower()) != 1;
  if (!out.opened) {
    TColStd_Array1OfReal flat(1, BSplCLib::KnotSequenceLength(mults, degree, periodic));
    BSplCLib::KnotSequence(knots, mults, degree, periodic, flat);
    LayerKnots(flat, out.flat);
    const int n = periodic ? poles + degree : poles;
    out.pole.resize((size_t)n);
    // Periodic: the index wraps, so the last degree entries repeat poles 1..degree.
    for (int i = 0; i < n; i++) out.pole[(size_t)i] = i % poles + 1;
  } else {
    int nk = 0, np = 0;
    // Gives nk and np, the knot count and pole count of the open form.
    BSplCLib::PrepareUnperiodize(degree, mults, nk, np);
    if (nk < 2 || np < 1) return false;
    TColStd_Array1OfReal numbers(1, poles), opened(1, np), nknots(1, nk);
    TColStd_Array1OfInteger nmults(1, nk);
    // Each pole's number is stored as a real value in a one-dimensional array, so Unperiodize
    // writes out the number of the pole each open position copies.
    for (int i = 1; i <= poles; i++) numbers(i) = i;
    BSplCLib::Unperiodize(degree, 1, mults, knots, numbers, nmults, nknots, opened);
    TColStd_Array1OfReal flat(1, BSplCLib::KnotSequenceLength(nmults, degree, false));
    BSplCLib::KnotSequence(nknots, nmults, degree, false, flat);
    LayerKnots(flat, out.flat);
    out.pole.resize((size_t)np);
    // Back to int; small integers survive the round trip through double exactly.
    for (int i = 1; i <= np; i++) out.pole[(size_t)i - 1] = (int)opened(i);
  }
  // A final consistency check that the knot and CV counts agree for the layer.
  return (int)out.flat.size() == degree + 1 + (int)out.pole.size() - 2;
}

}  // namespace

// Writes the surface into ns as a 3D layer surface, laying out each direction through LayOut;
// false for a null handle or a layout that fails. A surface that is rational in either direction
// gets a weight in every CV.
bool FromBSpline(const Handle(Geom_BSplineSurface)& s, ON_NurbsSurface& ns) {
  if (s.IsNull()) return false;
  DirectionLayout dir[2];
  if (!LayOut(s->UKnots(), s->UMultiplicities(), s->UDegree(), s->IsUPeriodic(), s->NbUPoles(), dir[0]) ||
      !LayOut(s->VKnots(), s->VMultiplicities(), s->VDegree(), s->IsVPeriodic(), s->NbVPoles(), dir[1]))
    return false;
  const int p[2] = {s->UDegree(), s->VDegree()};
  const int n[2] = {(int)dir[0].pole.size(), (int)dir[1].pole.size()};
  const bool rat = s->IsURational() || s->IsVRational();
  const int cvsize = rat ? 4 : 3;
  ns.m_dim = 3;
  ns.m_is_rat = rat ? 1 : 0;
  for (int d = 0; d < 2; d++) {
    ns.m_order[d] = p[d] + 1;
    ns.m_cv_count[d] = n[d];
    ns.m_knot[d] = dir[d].flat;
  }
  // Row-major layout: CV(i,j) starts at i*n1*cvsize + j*cvsize.
  ns.m_cv_stride[1] = cvsize;
  ns.m_cv_stride[0] = cvsize * n[1];
  ns.m_cv.resize((size_t)n[0] * n[1] * cvsize);
  const TColgp_Array2OfPnt& poles = s->Poles();
  const TColStd_Array2OfReal* weights = rat ? s->Weights() : nullptr;
  // Each direction laid out open takes a rational pole through its
  // homogeneous form and back, as the engine's layout does.
  const int trips = rat ? (dir[0].opened ? 1 : 0) + (dir[1].opened ? 1 : 0) : 0;
  for (int i = 0; i < n[0]; i++)
    for (int j = 0; j < n[1]; j++) {
      // Maps each layer CV to its engine pole in each direction, so repeated or wrapped poles are
      // read rather than copied.
      const int pi = dir[0].pole[(size_t)i], pj = dir[1].pole[(size_t)j];
      const gp_Pnt& P = poles(pi, pj);
      double* cv = ns.CV(i, j);
      if (rat) {
        const double w = (*weights)(pi, pj);
        double x = P.X(), y = P.Y(), z = P.Z();
        // Runs once per opened direction, so a surface opened in both directions gets two
        // multiply-then-divide passes before the final multiply.
        for (int t = 0; t < trips; t++) x = x * w / w, y = y * w / w, z = z * w / w;
        cv[0] = x * w;
        cv[1] = y * w;
        cv[2] = z * w;
        cv[3] = w;
      } else {
        cv[0] = P.X();
        cv[1] = P.Y();
        cv[2] = P.Z();
      }
    }
  return true;
}

// Uses the NURBS curve itself when it is one, else the curve's own NURBS form; null when that form
// is not available or conversion fails.
Handle(Geom_BSplineCurve) ToGeom(const ON_Curve& c) {
  if (const ON_NurbsCurve* nc = ON_NurbsCurve::Cast(&c)) return ToBSpline(*nc);
  ON_NurbsCurve nc;
  if (!c.GetNurbForm(nc)) return nullptr;
  return ToBSpline(nc);
}

Handle(Geom_BSplineSurface) ToGeom(const ON_Surface& s) {
  if (const ON_NurbsSurface* ns = ON_NurbsSurface::Cast(&s)) return ToBSpline(*ns);
  ON_NurbsSurface ns;
  if (!s.GetNurbForm(ns)) return nullptr;
  return ToBSpline(ns);
}

namespace {

// Whether the engine's B-spline conversion of the curve is exact: lines,
// conics, B-splines and Beziers (it approximates offsets loosely).
bool ConvertsExactly(Handle(Geom_Curve) c) {
  while (Handle(Geom_TrimmedCurve) t = Handle(Geom_TrimmedCurve)::DownCast(c)) c = t->BasisCurve();
  // Trims are peeled first. Offset curves and any other kind not listed count as inexact.
  return c->IsKind(STANDARD_TYPE(Geom_Line)) || c->IsKind(STANDARD_TYPE(Geom_Conic)) ||
         c->IsKind(STANDARD_TYPE(Geom_BSplineCurve)) || c->IsKind(STANDARD_TYPE(Geom_BezierCurve));
}

// The same for a surface: elementary surfaces, B-splines, Beziers, and
// extrusions and revolutions of curves it converts exactly.
bool ConvertsExactly(Handle(Geom_Surface) s) {
  while (Handle(Geom_RectangularTrimmedSurface) t = Handle(Geom_RectangularTrimmedSurface)::DownCast(s))
    s = t->BasisSurface();
  // Extrusions and revolutions are judged by their generating curve.
  if (Handle(Geom_SweptSurface) swept = Handle(Geom_SweptSurface)::DownCast(s))
    return ConvertsExactly(swept->BasisCurve());
  return s->IsKind(STANDARD_TYPE(Geom_ElementarySurface)) || s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) ||
         s->IsKind(STANDARD_TYPE(Geom_BezierSurface));
}

// The tolerance of an approximated form: the layer's share of its size.
double ApproximationTolerance(double size) { return std::max(kApproximationRelativeTolerance * size, 1e-12); }

}  // namespace

// same_parameters reports whether nc keeps the engine curve's parameterization. It is cleared
// first, so every failure path leaves it false.
bool FromGeom(const Handle(Geom_Curve)& curve, double first, double last, ON_NurbsCurve& nc, bool* same_parameters) {
  if (same_parameters) *same_parameters = false;
  if (curve.IsNull() || !(first < last)) return false;
  Handle(Geom_Curve) c = curve;
  while (Handle(Geom_TrimmedCurve) tc = Handle(Geom_TrimmedCurve)::DownCast(c)) c = tc->BasisCurve();
  try {
    // A line becomes a degree-1 curve with knots first and last; the line and the linear NURBS
    // both run linearly in the parameter, so parameters match.
    if (Handle(Geom_Line) line = Handle(Geom_Line)::DownCast(c)) {
      const gp_Pnt a = line->Value(first), b = line->Value(last);
      nc.m_dim = 3;
      nc.m_is_rat = 0;
      nc.m_order = 2;
      nc.m_cv_count = 2;
      nc.m_cv_stride = 3;
      nc.m_knot = {first, last};
      nc.m_cv = {a.X(), a.Y(), a.Z(), b.X(), b.Y(), b.Z()};
      if (same_parameters) *same_parameters = true;
      return true;
    }
    // same_parameters stays false here, since the layer's circle form has its own
    // parameterization.
    if (Handle(Geom_Circle) circ = Handle(Geom_Circle)::DownCast(c)) {
      // The host's circle form, starting at the edge's first point.
      const gp_Ax2& ax = circ->Position();
      const gp_Dir X = ax.XDirection(), Y = ax.YDirection();
      // Rotating the axes by first puts the layer circle's angle 0 on the edge's start point.
      // Example: first = pi/2 makes x the engine's Y direction and y the engine's -X.
      const double cf = std::cos(first), sf = std::sin(first);
      const ON_3dVector x(cf * X.X() + sf * Y.X(), cf * X.Y() + sf * Y.Y(), cf * X.Z() + sf * Y.Z());
      const ON_3dVector y(-sf * X.X() + cf * Y.X(), -sf * X.Y() + cf * Y.Y(), -sf * X.Z() + cf * Y.Z());
      ON_Plane plane;
      plane.origin = FromPnt(ax.Location());
      plane.xaxis = x;
      plane.yaxis = y;
      plane.zaxis = FromVec(gp_Vec(ax.Direction()));
      plane.UpdateEquation();
      const ON_Circle circle(plane, circ->Radius());
      const double span = last - first;
      // A span within a relative 1e-12 of a full turn gives the whole circle.
      if (std::fabs(span - 2.0 * ON_PI) <= 1e-12 * 2.0 * ON_PI) return circle.GetNurbForm(nc) != 0;
      // A span beyond a full turn is refused.
      if (span > 2.0 * ON_PI) return false;
      // The arc runs from angle 0 to span in the rotated plane.
      const ON_Arc arc(circle, ON_Interval(0.0, span));
      return arc.GetNurbForm(nc) != 0;
    }
    if (Handle(Geom_BSplineCurve) bs = Handle(Geom_BSplineCurve)::DownCast(c)) {
      if (same_parameters) *same_parameters = true;
      const double f0 = bs->FirstParameter(), l0 = bs->LastParameter();
      // When the bounds match the curve's own within PConfusion, the curve is used whole, without
      // a segment copy.
      if (std::fabs(first - f0) <= Precision::PConfusion() && std::fabs(last - l0) <= Precision::PConfusion())
        return FromBSpline(bs, nc);
      // Segment works on a copy, so the caller's curve stays unchanged.
      Handle(Geom_BSplineCurve) seg = Handle(Geom_BSplineCurve)::DownCast(bs->Copy());
      seg->Segment(first, last);
      return FromBSpline(seg, nc);
    }
    if (Handle(Geom_BezierCurve) bz = Handle(Geom_BezierCurve)::DownCast(c)) {
      // Trimmed to first..last before conversion.
      Handle(Geom_BSplineCurve) bs = GeomConvert::CurveToBSplineCurve(new Geom_TrimmedCurve(bz, first, last));
      if (same_parameters) *same_parameters = true;
      return FromBSpline(bs, nc);
    }
    // Conics in their exact rational form; anything else (an offset)
    // approximated at its own parameters within the layer's tolerance of
    // its size and checked; the engine's own conversion, looser, last.
    Handle(Geom_TrimmedCurve) trimmed = new Geom_TrimmedCurve(c, first, last);
    Handle(Geom_BSplineCurve) bs;
    // Only inexact kinds are approximated; exact ones go straight to the engine's conversion.
    if (!ConvertsExactly(c))
      bs = ApproximateChecked(c, first, last, Affine(), ApproximationTolerance(SampledSize(c, first, last)));
    // The approximation returns null when it cannot meet the tolerance, and the engine's
    // conversion is tried then.
    if (bs.IsNull()) {
      try {
        bs = GeomConvert::CurveToBSplineCurve(trimmed);
      } catch (Standard_Failure&) {
        bs.Nullify();
      }
    }
    if (bs.IsNull()) {
      // Last resort: approximation within 1e-7, C2, with up to 200 segments of degree at most 9.
      GeomConvert_ApproxCurve approx(trimmed, 1e-7, GeomAbs_C2, 200, 9);
      if (!approx.HasResult()) return false;
      bs = approx.Curve();
    }
    return FromBSpline(bs, nc);
  } catch (Standard_Failure&) {
    return false;
  }
}

// True when the surface path of FromGeom would approximate rather than convert exactly. B-splines,
// planes and Beziers have direct paths, and an offset that has an equivalent surface is judged by
// that surface.
bool FormIsApproximated(const Handle(Geom_Surface)& surface) {
  if (surface.IsNull()) return false;
  Handle(Geom_Surface) s = surface;
  while (Handle(Geom_RectangularTrimmedSurface) ts = Handle(Geom_RectangularTrimmedSurface)::DownCast(s))
    s = ts->BasisSurface();
  if (s->IsKind(STANDARD_TYPE(Geom_BSplineSurface)) || s->IsKind(STANDARD_TYPE(Geom_Plane)) ||
      s->IsKind(STANDARD_TYPE(Geom_BezierSurface)))
    return false;
  if (Handle(Geom_OffsetSurface) o = Handle(Geom_OffsetSurface)::DownCast(s))
    if (Handle(Geom_Surface) same = o->Surface()) s = same;
  return !ConvertsExactly(s);
}

bool FromGeom(const Handle(Geom_Surface)& surface, double u0, double u1, double v0, double v1, ON_NurbsSurface& ns,
              bool* same_parameters) {
  if (same_parameters) *same_parameters = false;
  if (surface.IsNull()) return false;
  Handle(Geom_Surface) s = surface;
  while (Handle(Geom_RectangularTrimmedSurface) ts = Handle(Geom_RectangularTrimmedSurface)::DownCast(s))
    s = ts->BasisSurface();
  try {
    // A B-spline is converted whole; u0..v1 are not used for it.
    if (Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(s)) {
      if (same_parameters) *same_parameters = true;
      return FromBSpline(bs, ns);
    }
    // The bounds are checked only for the kinds that follow, which trim to them.
    if (!(u0 < u1) || !(v0 < v1) || !std::isfinite(u0) || !std::isfinite(u1) || !std::isfinite(v0) ||
        !std::isfinite(v1))
      return false;
    // A plane becomes a bilinear 2x2 patch through the corners of the box, with knots equal to the
    // bounds, so parameters match.
    if (Handle(Geom_Plane) pl = Handle(Geom_Plane)::DownCast(s)) {
      ns.m_dim = 3;
      ns.m_is_rat = 0;
      ns.m_order[0] = ns.m_order[1] = 2;
      ns.m_cv_count[0] = ns.m_cv_count[1] = 2;
      ns.m_cv_stride[1] = 3;
      // Stride 6 is two CVs of 3 values in the v direction.
      ns.m_cv_stride[0] = 6;
      ns.m_knot[0] = {u0, u1};
      ns.m_knot[1] = {v0, v1};
      ns.m_cv.assign(12, 0.0);
      const double us[2] = {u0, u1}, vs[2] = {v0, v1};
      for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
          const gp_Pnt P = pl->Value(us[i], vs[j]);
          double* cv = ns.CV(i, j);
          cv[0] = P.X();
          cv[1] = P.Y();
          cv[2] = P.Z();
        }
      if (same_parameters) *same_parameters = true;
      return true;
    }
    if (Handle(Geom_BezierSurface) bz = Handle(Geom_BezierSurface)::DownCast(s)) {
      if (same_parameters) *same_parameters = true;
      // A Bezier surface is converted whole, like a B-spline.
      return FromBSpline(GeomConvert::SurfaceToBSplineSurface(bz), ns);
    }
    // An offset of a plane, cylinder, cone, sphere or torus is one.
    if (Handle(Geom_OffsetSurface) o = Handle(Geom_OffsetSurface)::DownCast(s))
      if (Handle(Geom_Surface) same = o->Surface()) s = same;
    // As for curves: exact where the engine's conversion is, else
    // approximated and checked, the engine's own conversion last.
    // (The engine refuses to trim some offsets of revolutions to a face's
    // box, which the approximation needs not.)
    Handle(Geom_BSplineSurface) bs;
    // As for curves, an approximation that fails the tolerance leaves bs null for the next step.
    if (!ConvertsExactly(s))
      bs = ApproximateChecked(s, u0, u1, v0, v1, Affine(), ApproximationTolerance(SampledSize(s, u0, u1, v0, v1)));
    if (bs.IsNull()) {
      // Trimmed to the box, which both engine conversions need.
      Handle(Geom_RectangularTrimmedSurface) trimmed = new Geom_RectangularTrimmedSurface(s, u0, u1, v0, v1);
      try {
        bs = GeomConvert::SurfaceToBSplineSurface(trimmed);
      } catch (Standard_Failure&) {
        bs.Nullify();
      }
      if (bs.IsNull()) {
        // Last resort: approximation within 1e-7, C1 in both directions, degree at most 9 each
        // way, up to 200 segments.
        GeomConvert_ApproxSurface approx(trimmed, 1e-7, GeomAbs_C1, GeomAbs_C1, 9, 9, 200, 0);
        if (!approx.HasResult()) return false;
        bs = approx.Surface();
      }
    }
    return FromBSpline(bs, ns);
  } catch (Standard_Failure&) {
    return false;
  }
}

// Accepts only finite entries, a bottom row of 0 0 0 1, and a 3x3 part that is not nearly
// singular: |det| > 1e-14 * norm^3, where norm is the largest absolute entry. The test is
// relative, so uniformly scaling the matrix does not change the verdict. Example: diag(2,2,2) has
// det 8, norm 2 and threshold 8e-14.
bool IsFiniteAffine(const ON_Xform& xf) {
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++)
      if (!std::isfinite(xf.m_xform[i][j])) return false;
  if (xf.m_xform[3][0] != 0.0 || xf.m_xform[3][1] != 0.0 || xf.m_xform[3][2] != 0.0 || xf.m_xform[3][3] != 1.0)
    return false;
  const double(*m)[4] = xf.m_xform;
  const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                     m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                     m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
  double norm = 0.0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) norm = std::max(norm, std::fabs(m[i][j]));
  return norm > 0.0 && std::fabs(det) > 1e-14 * norm * norm * norm;
}

// Accepts only rotation, reflection or uniform scale plus translation, the motions gp_Trsf holds;
// a general affine map returns false here and needs ToGTrsf.
bool ToTrsf(const ON_Xform& xf, gp_Trsf& t) {
  if (!IsFiniteAffine(xf)) return false;
  const double(*m)[4] = xf.m_xform;
  // Columns must be orthogonal with one common length.
  double g[3][3];
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++) g[a][b] = m[0][a] * m[0][b] + m[1][a] * m[1][b] + m[2][a] * m[2][b];
  // Mean squared column length; a rotation scaled by 2 gives g = 4I and s2 = 4.
  const double s2 = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
  const double tol = 1e-12 * s2;
  for (int a = 0; a < 3; a++)
    for (int b = 0; b < 3; b++)
      if (std::fabs(g[a][b] - (a == b ? s2 : 0.0)) > tol) return false;
  try {
    t.SetValues(m[0][0], m[0][1], m[0][2], m[0][3], m[1][0], m[1][1], m[1][2], m[1][3], m[2][0], m[2][1], m[2][2],
                m[2][3]);
  } catch (Standard_Failure&) {
    return false;
  }
  return true;
}

bool ToGTrsf(const ON_Xform& xf, gp_GTrsf& t) {
  if (!IsFiniteAffine(xf)) return false;
  // Reset first, so nothing from a previous value of t survives.
  t = gp_GTrsf();
  for (int r = 0; r < 3; r++)
    for (int c = 0; c < 4; c++) t.SetValue(r + 1, c + 1, xf.m_xform[r][c]);
  // SetForm classifies the matrix, so the engine can treat special forms such as rigid ones
  // accordingly.
  t.SetForm();
  return true;
}

// Reverses direction dir in place while keeping the domain [a,b]: the knots are read backwards
// with each v mapped to a+b-v, and CV rows are swapped end for end. The domain ends map by value,
// so they come out bit for bit rather than through rounding. Example: order 3 with knots 0,0,1,3,3
// gives 0,0,2,3,3.
void ReverseKeepingDomain(ON_NurbsSurface& ns, int dir) {
  dir = dir ? 1 : 0;
  const int order = ns.m_order[dir], n = ns.m_cv_count[dir];
  const int count = order + n - 2;
  // Malformed counts leave the surface unchanged, with no error.
  if (order < 2 || n < order || (int)ns.m_knot[dir].size() < count) return;
  std::vector<double>& k = ns.m_knot[dir];
  const double a = k[order - 2], b = k[n - 1];
  std::vector<double> r(count);
  for (int i = 0; i < count; i++) {
    const double v = k[count - 1 - i];
    r[i] = v == b ? a : (v == a ? b : (a + b) - v);
  }
  k.assign(r.begin(), r.end());
  const int cvsize = ns.m_is_rat ? ns.m_dim + 1 : ns.m_dim;
  const int other = ns.m_cv_count[1 - dir];
  // n/2 swaps; with an odd count the middle row stays in place.
  for (int i = 0; i < n / 2; i++)
    for (int m = 0; m < other; m++) {
      double* x = dir ? ns.CV(m, i) : ns.CV(i, m);
      double* y = dir ? ns.CV(m, n - 1 - i) : ns.CV(n - 1 - i, m);
      for (int c = 0; c < cvsize; c++) std::swap(x[c], y[c]);
    }
}

// Lines and arcs become the engine's own lines and circles (files then
// carry them as such); everything else its NURBS form.
TopoDS_Edge MakeEdge(const ON_Curve& c) {
  // Any engine exception while making the native edge falls through to the NURBS form below.
  try {
    if (const ON_ArcCurve* ac = ON_ArcCurve::Cast(&c)) {
      const ON_Arc& a = ac->m_arc;
      ON_3dVector z = a.plane.zaxis, x = a.plane.xaxis;
      // Both axes must unitize, which fails for zero vectors.
      if (a.IsValid() && z.Unitize() && x.Unitize()) {
        Handle(Geom_Circle) circ =
            new Geom_Circle(gp_Ax2(ToPnt(a.plane.origin), gp_Dir(z.x, z.y, z.z), gp_Dir(x.x, x.y, x.z)), a.radius);
        // The circle's parameter is the angle from the plane's x axis, so the arc's own angles
        // serve directly as the edge bounds.
        BRepBuilderAPI_MakeEdge me = a.IsCircle() ? BRepBuilderAPI_MakeEdge(circ)
                                                  : BRepBuilderAPI_MakeEdge(circ, a.m_angle[0], a.m_angle[1]);
        if (me.IsDone()) return me.Edge();
      }
    } else if (const ON_LineCurve* lc = ON_LineCurve::Cast(const_cast<ON_Curve*>(&c))) {
      // A zero-length line is left to the NURBS path.
      if (lc->m_line.Length() > 0.0) {
        BRepBuilderAPI_MakeEdge me(ToPnt(lc->m_line.from), ToPnt(lc->m_line.to));
        if (me.IsDone()) return me.Edge();
      }
    }
  } catch (Standard_Failure&) {
  }
  Handle(Geom_BSplineCurve) g = ToGeom(c);
  // A null edge signals failure.
  if (g.IsNull()) return TopoDS_Edge();
  try {
    BRepBuilderAPI_MakeEdge me(g);
    if (!me.IsDone()) return TopoDS_Edge();
    return me.Edge();
  } catch (Standard_Failure&) {
    return TopoDS_Edge();
  }
}

namespace {

// A surface that (nearly) collapses along one of its directions: every row
// of control points across that direction is shorter than a hundred times
// the engine's confusion distance.
bool NearlyFlat(const Geom_BSplineSurface& s) {
  // The thinness limit: 100 times Precision::Confusion().
  const double thin = 100.0 * Precision::Confusion();
  const TColgp_Array2OfPnt& p = s.Poles();
  for (int dir = 0; dir < 2; dir++) {
    // For dir 0 each row walks down one column of poles; for dir 1 it walks along one row.
    const int rows = dir ? p.ColLength() : p.RowLength(), along = dir ? p.RowLength() : p.ColLength();
    double longest = 0;
    // Stops as soon as one row reaches thin, since the direction then cannot collapse.
    for (int r = 0; r < rows && longest < thin; r++) {
      double len = 0;
      for (int k = 1; k < along; k++) {
        const gp_Pnt& a = dir ? p(p.LowerRow() + r, p.LowerCol() + k - 1) : p(p.LowerRow() + k - 1, p.LowerCol() + r);
        const gp_Pnt& b = dir ? p(p.LowerRow() + r, p.LowerCol() + k) : p(p.LowerRow() + k, p.LowerCol() + r);
        len += a.Distance(b);
      }
      longest = std::max(longest, len);
    }
    // Every row in this direction is shorter than thin.
    if (longest < thin) return true;
  }
  return false;
}

}  // namespace

// A face over the whole surface has iso-curve edges that lie on the surface
// exactly and a rectangle of trims (sides that collapse become degenerate
// edges, closed directions a seam): the engine's full check finds fault only
// where the surface collapses along a direction, so that check and the
// repair run there alone.
TopoDS_Face MakeFace(const Handle(Geom_BSplineSurface)& surface, std::string* why) {
  // why, when given, receives a reason on each failure.
  if (surface.IsNull()) {
    if (why) *why = "not a valid NURBS surface";
    return TopoDS_Face();
  }
  try {
    Handle(Geom_BSplineSurface) s = surface;
    // A face needs clamped ends in non-periodic directions; segmenting at
    // the domain clamps them without changing the parameters.
    const bool uclamp = s->IsUPeriodic() || (s->UMultiplicity(1) == s->UDegree() + 1 &&
                                              s->UMultiplicity(s->NbUKnots()) == s->UDegree() + 1);
    const bool vclamp = s->IsVPeriodic() || (s->VMultiplicity(1) == s->VDegree() + 1 &&
                                              s->VMultiplicity(s->NbVKnots()) == s->VDegree() + 1);
    if (!uclamp || !vclamp) {
      double u0, u1, v0, v1;
      s->Bounds(u0, u1, v0, v1);
      s = Handle(Geom_BSplineSurface)::DownCast(s->Copy());
      // Segment works on a copy, so the caller's surface stays unchanged.
      s->Segment(u0, u1, v0, v1);
    }
    BRepBuilderAPI_MakeFace mf(s, Precision::Confusion());
    if (!mf.IsDone()) {
      if (why) *why = "the engine could not make a face of the surface";
      return TopoDS_Face();
    }
    TopoDS_Face f = mf.Face();
    // The full check, and the repair if it fails, run only on nearly flat surfaces; a repaired
    // face that still fails is refused.
    if (NearlyFlat(*s) && !BRepCheck_Analyzer(f).IsValid()) {
      Handle(ShapeFix_Face) fix = new ShapeFix_Face(f);
      fix->Perform();
      f = fix->Face();
      if (f.IsNull() || !BRepCheck_Analyzer(f).IsValid()) {
        if (why) *why = "the face of the surface is not valid";
        return TopoDS_Face();
      }
    }
    return InHostSideOrder(f);
  } catch (Standard_Failure& e) {
    // Engine errors are reported with the engine's message.
    if (why) *why = std::string("engine error: ") + e.GetMessageString();
    return TopoDS_Face();
  }
}

// Returns true without building a face when the surface is not nearly flat; otherwise it builds
// one with MakeFace and reports whether that succeeded.
bool CanMakeFace(const Handle(Geom_BSplineSurface)& surface) {
  if (surface.IsNull()) return false;
  try {
    if (!NearlyFlat(*surface)) return true;
  } catch (Standard_Failure&) {
    return false;
  }
  return !MakeFace(surface).IsNull();
}

// Each non-degenerate edge used forward or reversed must appear exactly once each way across all
// faces; internal and external uses are skipped. The indexed map ignores orientation, so both uses
// of an edge share one index.
bool IsClosedOriented(const TopoDS_Shape& s) {
  if (s.IsNull()) return false;
  TopTools_IndexedMapOfShape edges;
  std::vector<int> fwd, rev;
  bool any = false;
  for (TopExp_Explorer fx(s, TopAbs_FACE); fx.More(); fx.Next()) {
    for (TopExp_Explorer ex(fx.Current(), TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
      if (BRep_Tool::Degenerated(e)) continue;
      const TopAbs_Orientation o = e.Orientation();
      if (o != TopAbs_FORWARD && o != TopAbs_REVERSED) continue;
      const int i = edges.Add(e);
      // Map indices are 1-based and grow by one, so the counters grow with them.
      if (i > (int)fwd.size()) {
        fwd.resize(i, 0);
        rev.resize(i, 0);
      }
      (o == TopAbs_FORWARD ? fwd : rev)[i - 1]++;
      any = true;
    }
  }
  // A shape with no counted edges is not closed.
  if (!any) return false;
  for (size_t i = 0; i < fwd.size(); i++)
    if (fwd[i] != 1 || rev[i] != 1) return false;
  return true;
}

// A closed, consistently oriented shell (or a single closed face) becomes a
// solid with its faces pointing out; anything else comes back unchanged.
// Turns a solid of one consistently oriented shell so that its faces point
// out: by the sign of its volume (a quick integration), or, when that is too
// small to trust, by the engine's classification.
static void OrientOutward(TopoDS_Solid& solid) {
  // The signed volume of the solid.
  GProp_GProps props;
  BRepGProp::VolumeProperties(solid, props);
  const double v = props.Mass();
  Bnd_Box box;
  BRepBndLib::Add(solid, box);
  // Diagonal of the bounding box, or 0 when the box is empty.
  const double size = box.IsVoid() ? 0.0 : std::sqrt(box.SquareExtent());
  // The sign is trusted when |v| exceeds 1e-3 * diagonal^3. Example: a unit cube has diagonal
  // about 1.732, a threshold of about 0.0052, and volume 1 passes.
  if (std::isfinite(v) && std::fabs(v) > 1e-3 * size * size * size) {
    // A negative volume means the faces point inward.
    if (v < 0) solid.Reverse();
    return;
  }
  BRepLib::OrientClosedSolid(solid);
}

// Any failure returns the input shape unchanged; a solid is returned as it is.
TopoDS_Shape CloseIntoSolid(const TopoDS_Shape& shape, bool check) {
  if (shape.IsNull()) return shape;
  if (shape.ShapeType() == TopAbs_SOLID) return shape;
  TopoDS_Shell shell;
  int shells = 0;
  // Counts the shells and keeps the last one found.
  for (TopExp_Explorer ex(shape, TopAbs_SHELL); ex.More(); ex.Next()) {
    shell = TopoDS::Shell(ex.Current());
    shells++;
  }
  // With no shell, all faces are gathered into a new shell.
  if (shells == 0) {
    BRep_Builder bb;
    bb.MakeShell(shell);
    int faces = 0;
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
      bb.Add(shell, ex.Current());
      faces++;
    }
    if (faces == 0) return shape;
    shells = 1;
  }
  // Requires exactly one shell, with a face count equal to the whole shape's, so faces lying
  // outside the shell send the shape back unchanged.
  if (shells != 1 || CountFaces(shell) != CountFaces(shape)) return shape;
  if (!IsClosedOriented(shell)) return shape;
  // Marks the shell closed before the solid is made.
  shell.Closed(true);
  BRepBuilderAPI_MakeSolid ms(shell);
  if (!ms.IsDone()) return shape;
  TopoDS_Solid solid = ms.Solid();
  OrientOutward(solid);
  // With check set, a solid that fails the engine's full check is refused.
  if (check && !BRepCheck_Analyzer(solid).IsValid()) return shape;
  return solid;
}

}  // namespace occt_bridge
