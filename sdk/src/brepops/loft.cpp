// The loft through section curves: the sections made compatible (one
// degree, one parameter range, one knot vector, rational when any is), then
// joined across. Two open sections are joined by straight rulings (the
// engine's section generator); otherwise every homogeneous control-point
// row is interpolated across the sections, clamped for an open loft and
// periodic for a closed one.
#include <BSplCLib.hxx>
#include <GeomFill_Generator.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "brep/occt_bridge.h"
#include "geometry/on_nurbs_math.h"
#include "rhino_brepops.h"

namespace {

constexpr double kRuledTolerance = 1e-6;  // the section generator's knot tolerance
constexpr double kKnotTolerance = 1e-9;  // knots closer than this part of the range are one when sections are made compatible

// The section's NURBS form; false when it cannot be made or the loft curve
// asks for what is not made (an edge, an end point, a seam).
bool SectionForm(const CRhinoLoftCurve* lc, ON_NurbsCurve& form) {
  if (!lc || !lc->m_curve || !lc->m_curve->IsValid() || lc->m_trim || lc->m_pt.IsValid()) return false;
  if (lc->m_seam_t != ON_UNSET_VALUE) return false;
  return lc->m_curve->GetNurbForm(form) != 0;
}

// The form for the engine: kept periodic, or clamped at both ends (from its
// start). A periodic form's outer knots are first laid out from its period
// as the engine lays them out, so that knots computed a rounding apart (a
// rebuild's uniform knots) still give a periodic curve. Null when it cannot
// be made.
Handle(Geom_BSplineCurve) EngineForm(ON_NurbsCurve form, bool periodic) {
  const int p = form.m_order - 1, n = form.m_cv_count - p, count = (int)form.m_knot.size();
  if (periodic && p >= 1 && n >= p) {
    const double period = form.m_knot[(size_t)(p - 1 + n)] - form.m_knot[(size_t)(p - 1)];
    for (int i = 0; i < p - 1; i++) form.m_knot[(size_t)i] = form.m_knot[(size_t)(i + n)] - period;
    for (int i = p + n; i < count; i++) form.m_knot[(size_t)i] = form.m_knot[(size_t)(i - n)] + period;
  }
  if (!periodic && !form.ClampEnd(2)) return nullptr;
  Handle(Geom_BSplineCurve) c = occt_bridge::ToGeom(form);
  if (c.IsNull()) return nullptr;
  if (!periodic && c->IsPeriodic()) c->SetNotPeriodic();
  if (periodic && !c->IsPeriodic()) return nullptr;
  return c;
}

// The sections made compatible in place: raised to the highest degree,
// reparametrized to the first one's knot range, every interior knot of any
// of them inserted in all with the highest multiplicity it has in any (at
// most the degree).
// False when they still differ (the engine refused an insertion).
bool MakeCompatible(std::vector<Handle(Geom_BSplineCurve)>& curves) {
  int degree = 1;
  for (const auto& c : curves) degree = std::max(degree, c->Degree());
  const double lo = curves[0]->Knot(1), hi = curves[0]->Knot(curves[0]->NbKnots());
  const double tol = kKnotTolerance * (hi - lo);
  std::vector<std::pair<double, int>> all;
  for (auto& c : curves) {
    if (c->Degree() < degree) c->IncreaseDegree(degree);
    TColStd_Array1OfReal k(1, c->NbKnots());
    c->Knots(k);
    BSplCLib::Reparametrize(lo, hi, k);
    c->SetKnots(k);
    for (int i = 2; i < c->NbKnots(); i++) all.push_back({c->Knot(i), std::min(c->Multiplicity(i), degree)});
  }
  std::sort(all.begin(), all.end());
  std::vector<std::pair<double, int>> merged;
  for (const auto& km : all) {
    if (!merged.empty() && km.first - merged.back().first <= tol)
      merged.back().second = std::max(merged.back().second, km.second);
    else
      merged.push_back(km);
  }
  if (!merged.empty()) {
    TColStd_Array1OfReal knots(1, (int)merged.size());
    TColStd_Array1OfInteger mults(1, (int)merged.size());
    for (size_t i = 0; i < merged.size(); i++) knots((int)i + 1) = merged[i].first, mults((int)i + 1) = merged[i].second;
    for (auto& c : curves) c->InsertKnots(knots, mults, tol, false);
  }
  // Knots that merged within the tolerance take the first section's values.
  const Handle(Geom_BSplineCurve)& first = curves[0];
  TColStd_Array1OfReal k0(1, first->NbKnots());
  first->Knots(k0);
  for (auto& c : curves) {
    if (c->NbKnots() != first->NbKnots() || c->NbPoles() != first->NbPoles()) return false;
    for (int i = 1; i <= c->NbKnots(); i++)
      if (c->Multiplicity(i) != first->Multiplicity(i)) return false;
    c->SetKnots(k0);
  }
  return true;
}

// The compatible sections in the layer's form, one rational form for all
// when any is rational.
bool LayerSections(const std::vector<Handle(Geom_BSplineCurve)>& curves, std::vector<ON_NurbsCurve>& out) {
  out.assign(curves.size(), ON_NurbsCurve());
  bool rational = false;
  for (size_t i = 0; i < curves.size(); i++) {
    if (!occt_bridge::FromBSpline(curves[i], out[i])) return false;
    if (out[i].CVCount() != out[0].CVCount() || out[i].m_knot != out[0].m_knot) return false;
    rational = rational || out[i].IsRational();
  }
  if (rational)
    for (ON_NurbsCurve& c : out) c.MakeRational();
  return true;
}

// Homogeneous control point j of a section.
ON_4dPoint Homogeneous(const ON_NurbsCurve& c, int j) {
  ON_4dPoint p;
  c.GetCV(j, p);
  return p;
}

// Mean and largest distance between the control points of two compatible
// sections.
void RowDistances(const ON_NurbsCurve& a, const ON_NurbsCurve& b, double* mean, double* most) {
  double sum = 0.0;
  *most = 0.0;
  for (int j = 0; j < a.CVCount(); j++) {
    ON_3dPoint p, q;
    a.GetCV(j, p);
    b.GetCV(j, q);
    sum += p.DistanceTo(q);
    *most = std::max(*most, p.DistanceTo(q));
  }
  *mean = sum / a.CVCount();
}

// Knots of the direction across the sections (layer layout) for the
// interpolation sites t (t[0] = 0 ... t[n-1], plus the period t[n] when
// closed). Open: clamped, interior knots averaged over `degree` sites.
// Closed: the sites themselves, repeated one period on either side.
std::vector<double> AcrossKnots(const std::vector<double>& t, int n, int degree, bool closed) {
  std::vector<double> k;
  if (!closed) {
    for (int i = 0; i < degree; i++) k.push_back(t[0]);
    for (int j = 1; j <= n - degree - 1; j++) {
      double s = 0.0;
      for (int i = j; i < j + degree; i++) s += t[(size_t)i];
      k.push_back(s / degree);
    }
    for (int i = 0; i < degree; i++) k.push_back(t[(size_t)n - 1]);
    return k;
  }
  const double period = t[(size_t)n];
  const int cv_count = n + degree, knot_count = degree + 1 + cv_count - 2;
  k.resize((size_t)knot_count);
  for (int j = 0; j < knot_count; j++) {
    int i = j - (degree - 1);
    double shift = 0.0;
    while (i < 0) i += n, shift -= period;
    while (i > n) i -= n, shift += period;
    k[(size_t)j] = t[(size_t)i] + shift;
  }
  return k;
}

// The surface through the compatible sections, the across direction first:
// every homogeneous control-point row interpolated at the sites. Null when
// the system is singular.
ON_NurbsSurface* InterpolateAcross(const std::vector<ON_NurbsCurve>& sections, const std::vector<double>& t,
                                   int degree, bool closed) {
  const int n = (int)sections.size();
  const ON_NurbsCurve& first = sections[0];
  const int along = first.CVCount(), order = degree + 1, cv_count = closed ? n + degree : n;
  const std::vector<double> knot = AcrossKnots(t, n, degree, closed);
  if ((int)knot.size() != order + cv_count - 2) return nullptr;
  // Collocation: row i holds the basis values at t[i] of the n distinct
  // control points (wrapped ones folded onto their originals).
  std::vector<double> a((size_t)n * n, 0.0), ders((size_t)order);
  for (int i = 0; i < n; i++) {
    const int s = onx::FindSpan(order, cv_count, knot.data(), t[(size_t)i]);
    onx::BasisDers(order, knot.data(), s, t[(size_t)i], 0, ders.data());
    for (int j = 0; j < order; j++) {
      const int cv = (s - order + 2 + j) % n;
      a[(size_t)i * n + cv] += ders[(size_t)j];
    }
  }
  const int m = along * 4;
  std::vector<double> b((size_t)n * m);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < along; j++) {
      const ON_4dPoint p = Homogeneous(sections[(size_t)i], j);
      const double v[4] = {p.x, p.y, p.z, p.w};
      for (int c = 0; c < 4; c++) b[(size_t)i * m + j * 4 + c] = v[c];
    }
  if (!onx::SolveDense(n, m, a, b)) return nullptr;
  const bool rational = first.IsRational();
  auto* ns = new ON_NurbsSurface(3, rational, order, first.Order(), cv_count, along);
  ns->m_knot[0] = knot;
  ns->m_knot[1] = first.m_knot;
  for (int i = 0; i < cv_count; i++)
    for (int j = 0; j < along; j++) {
      const double* v = &b[(size_t)(i % n) * m + j * 4];
      if (rational) {
        if (!(v[3] > 0.0)) {  // a weight that turned non-positive has no point
          delete ns;
          return nullptr;
        }
        ns->SetCV(i, j, ON_4dPoint(v[0], v[1], v[2], v[3]));
      } else {
        ns->SetCV(i, j, ON_3dPoint(v[0], v[1], v[2]));
      }
    }
  return ns;
}

// Two open sections joined by straight rulings, as the engine's generator
// makes them; null when it fails.
ON_NurbsSurface* RuledSurface(const std::vector<Handle(Geom_BSplineCurve)>& section, double tol) {
  Handle(Geom_BSplineSurface) s;
  try {
    GeomFill_Generator gen;
    gen.AddCurve(Handle(Geom_BSplineCurve)::DownCast(section[0]->Copy()));
    gen.AddCurve(Handle(Geom_BSplineCurve)::DownCast(section[1]->Copy()));
    gen.Perform(tol);
    s = Handle(Geom_BSplineSurface)::DownCast(gen.Surface());
  } catch (const Standard_Failure&) {
    return nullptr;  // its knot merging failed: the rows are joined by the layer instead
  }
  if (s.IsNull()) return nullptr;
  auto* ns = new ON_NurbsSurface();
  // The generator runs along the curves first; across comes first here.
  if (!occt_bridge::FromBSpline(s, *ns) || !ns->Transpose()) {
    delete ns;
    return nullptr;
  }
  return ns;
}

}  // namespace

namespace {
int g_fail_lofts = 0;    // lofts still to fail (test hook)
int g_double_lofts = 0;  // lofts still to give their surface twice (test hook)
}  // namespace

void rhloft::FailNextLofts(int count) { g_fail_lofts = count > 0 ? count : 0; }
void rhloft::DoubleNextLofts(int count) { g_double_lofts = count > 0 ? count : 0; }

bool RhinoSdkLoftSurface(const CArgsRhinoLoft& args, ON_SimpleArray<ON_NurbsSurface*>& surfaces,
                         CRhinoHistory* history) {
  (void)history;
  if (g_fail_lofts > 0) {
    g_fail_lofts--;
    return false;
  }
  const int n = args.m_loftcurves.Count();
  if (n < 2 || (args.m_bClosed && n < 3) || args.m_bAdjustSeams) return false;
  if (args.m_loft_type < CArgsRhinoLoft::normal || args.m_loft_type > CArgsRhinoLoft::uniform) return false;
  if (args.m_simplify_method != CArgsRhinoLoft::no_simplify) return false;
  std::vector<ON_NurbsCurve> forms((size_t)n);
  bool all_periodic = true;
  for (int i = 0; i < n; i++) {
    if (!SectionForm(args.m_loftcurves[i], forms[(size_t)i])) return false;
    all_periodic = all_periodic && forms[(size_t)i].IsPeriodic();
  }
  const double tol = args.m_refit_tolerance > 0.0 && std::isfinite(args.m_refit_tolerance) ? args.m_refit_tolerance
                                                                                              : 1e-6;
  std::unique_ptr<ON_NurbsSurface> ns;
  try {
    // Sections that are not all periodic are lofted from their starts.
    std::vector<Handle(Geom_BSplineCurve)> section, copies;
    for (const ON_NurbsCurve& f : forms) {
      section.push_back(EngineForm(f, all_periodic));
      if (section.back().IsNull()) return false;
      copies.push_back(Handle(Geom_BSplineCurve)::DownCast(section.back()->Copy()));
    }
    std::vector<ON_NurbsCurve> compatible;
    if (!MakeCompatible(copies) || !LayerSections(copies, compatible)) return false;
    // Sites across: chord lengths of the control points, or equal steps.
    std::vector<double> t(1, 0.0);
    for (int i = 0; i + 1 < n + (args.m_bClosed ? 1 : 0); i++) {
      const ON_NurbsCurve& a = compatible[(size_t)i];
      const ON_NurbsCurve& b = compatible[(size_t)((i + 1) % n)];
      double mean = 0, most = 0;
      RowDistances(a, b, &mean, &most);
      if (!(most > tol)) return false;  // neighbouring sections that coincide give no surface
      t.push_back(t.back() + (args.m_loft_type == CArgsRhinoLoft::uniform ? 1.0 : mean));
    }
    for (double& v : t) v /= t.back();
    if (n == 2 && !all_periodic) ns.reset(RuledSurface(section, std::min(tol, kRuledTolerance)));
    if (!ns) {
      const bool straight = args.m_loft_type == CArgsRhinoLoft::straight || n == 2;
      const int degree = straight ? 1 : (args.m_bClosed ? 3 : std::min(3, n - 1));
      ns.reset(InterpolateAcross(compatible, t, degree, args.m_bClosed));
    }
  } catch (const Standard_Failure&) {
    return false;
  }
  if (!ns || !ns->IsValid()) return false;
  ON_NurbsSurface* copy = nullptr;
  if (g_double_lofts > 0) {
    g_double_lofts--;
    copy = new ON_NurbsSurface(*ns);
  }
  surfaces.Append(ns.release());
  if (copy) surfaces.Append(copy);
  return true;
}
