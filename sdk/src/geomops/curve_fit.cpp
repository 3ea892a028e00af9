// Curves refitted within a tolerance: split at corners, each smooth run
// approximated by the engine through dense samples, the runs put together
// again with full-multiplicity knots where the corners were.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <GeomAPI_PointsToBSpline.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>

#include "brep/occt_bridge.h"
#include "geometry/on_nurbs_math.h"
#include "rhino_geomops.h"

namespace {

// Where a corner's two tangents are read: this share of the shorter span
// away from the break, on either side.
constexpr double kSideStep = 1e-7;

// Largest distance from the curve's points between and at the samples of
// [a, b] to the fit.
double Deviation(const ON_Curve& curve, const ON_NurbsCurve& fit, double a, double b, int count) {
  double worst = 0.0;
  for (int i = 0; i <= 2 * count; i++) {
    const ON_3dPoint p = curve.PointAt(a + (b - a) * i / (2.0 * count));
    double t = 0.0;
    if (!fit.GetClosestPoint(p, &t)) return 1e300;
    worst = std::max(worst, p.DistanceTo(fit.PointAt(t)));
  }
  return worst;
}

// Fit of one smooth run [a, b] at the curve's own parameters, within the
// tolerance, or false.
bool FitRun(const ON_Curve& curve, double a, double b, int degree, double tolerance, ON_NurbsCurve& out) {
  int count = 200;
  double engine_tol = tolerance * 0.5;
  for (int attempt = 0; attempt < 4; attempt++, count *= 2, engine_tol *= 0.25) {
    try {
      TColgp_Array1OfPnt pts(1, count + 1);
      TColStd_Array1OfReal params(1, count + 1);
      for (int i = 0; i <= count; i++) {
        const double t = i == count ? b : a + (b - a) * i / count;
        const ON_3dPoint p = curve.PointAt(t);
        if (!p.IsValid()) return false;
        pts.SetValue(i + 1, occt_bridge::ToPnt(p));
        params.SetValue(i + 1, t);
      }
      const GeomAbs_Shape cont = degree >= 3 ? GeomAbs_C2 : degree == 2 ? GeomAbs_C1 : GeomAbs_C0;
      GeomAPI_PointsToBSpline fit(pts, params, degree, degree, cont, engine_tol);
      if (!fit.IsDone()) continue;
      Handle(Geom_BSplineCurve) c = fit.Curve();
      if (c.IsNull()) continue;
      if (c->Degree() < degree) c->IncreaseDegree(degree);
      ON_NurbsCurve nc;
      if (!occt_bridge::FromBSpline(c, nc) || !nc.IsValid() || nc.Degree() != degree) continue;
      // The run's ends exactly.
      nc.SetCV(0, curve.PointAt(a));
      nc.SetCV(nc.CVCount() - 1, curve.PointAt(b));
      if (Deviation(curve, nc, a, b, count) <= tolerance) {
        out = nc;
        return true;
      }
    } catch (const Standard_Failure&) {
    }
  }
  return false;
}

}  // namespace

ON_NurbsCurve* RhinoFitCurve(const ON_Curve& curve, int degree, double tolerance, double angle_tolerance) {
  if (degree < 1 || degree + 1 > onx::kMaxOrder || !(tolerance > 0) || !std::isfinite(tolerance)) return nullptr;
  if (!std::isfinite(angle_tolerance) || !curve.IsValid()) return nullptr;
  const ON_Interval d = curve.Domain();
  if (!(d.Length() > 0) || !std::isfinite(d.Length())) return nullptr;
  double length = 0.0;
  if (!curve.GetLength(&length) || !(length > tolerance)) return nullptr;

  // Corners: span breaks where the tangents of the two sides differ by more
  // than the angle tolerance.
  std::vector<double> cuts{d[0]};
  const std::vector<double> breaks = onx::CurveBreaks(curve);
  const double cos_limit = std::cos(std::max(0.0, angle_tolerance));
  for (size_t i = 1; i + 1 < breaks.size(); i++) {
    // The tangents just inside the two spans that meet there.
    const double b = breaks[i];
    const double step = kSideStep * std::min(b - breaks[i - 1], breaks[i + 1] - b);
    ON_3dVector left = curve.DerivativeAt(b - step), right = curve.DerivativeAt(b + step);
    if (!left.Unitize() || !right.Unitize() || left * right < cos_limit) cuts.push_back(b);
  }
  cuts.push_back(d[1]);

  std::vector<ON_NurbsCurve> runs;
  for (size_t i = 0; i + 1 < cuts.size(); i++) {
    ON_NurbsCurve run;
    if (!FitRun(curve, cuts[i], cuts[i + 1], degree, tolerance, run)) return nullptr;
    // Exactly the run's interval, so the runs abut.
    run.SetDomain(cuts[i], cuts[i + 1]);
    runs.push_back(run);
  }
  // One curve: the runs' control points with the shared ones once, their
  // knots with a full-multiplicity knot at each corner.
  int cvs = 1;
  for (const ON_NurbsCurve& r : runs) cvs += r.CVCount() - 1;
  auto* out = new ON_NurbsCurve(3, false, degree + 1, cvs);
  std::vector<double> knots;
  int cv = 0;
  for (size_t i = 0; i < runs.size(); i++) {
    const ON_NurbsCurve& r = runs[i];
    // A later run's start knots repeat the end knots of the one before.
    for (int k = 0; k < r.KnotCount(); k++)
      if (i == 0 || k >= degree) knots.push_back(r.Knot(k));
    for (int j = i == 0 ? 0 : 1; j < r.CVCount(); j++) {
      ON_3dPoint p;
      r.GetCV(j, p);
      out->SetCV(cv++, p);
    }
  }
  if ((int)knots.size() != out->KnotCount()) {
    delete out;
    return nullptr;
  }
  for (int k = 0; k < out->KnotCount(); k++) out->SetKnot(k, knots[(size_t)k]);
  if (!out->IsValid()) {
    delete out;
    return nullptr;
  }
  return out;
}
