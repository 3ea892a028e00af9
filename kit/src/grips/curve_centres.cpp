// Curve centres, mean normals and averaged iso curves.
#include "kit/grips/curve_centres.h"

#include <algorithm>
#include <vector>

#include "kit/curves/weighted_points.h"

namespace kit {

// Maps a fraction of the domain to a parameter. For example, domain [2,6] with f=0.25 gives 3.
double DomainFraction(const ON_Interval& domain, double f) { return domain[0] + f * (domain[1] - domain[0]); }

// Each row holds three fractions a third apart, and each row starts a ninth later than the one
// before. Read column by column, the table gives 0, 1/9, …, 8/9.
const double kMeanNormalFractions[3][3] = {{0.0, 0.33333333, 0.66666666},
                                           {0.11111111, 0.44444444, 0.77777777},
                                           {0.22222222, 0.55555555, 0.88888888}};

ON_3dPoint CurveSampleCentroid(const ON_Curve& curve, CentroidForm form) {
  const ON_Interval d = curve.Domain();
  ON_3dVector sum = ON_3dVector::ZeroVector;
  auto add = [&](const ON_3dPoint& p) { sum = sum + ON_3dVector(p.x, p.y, p.z); };
  int count = 0;
  switch (form) {
    case CentroidForm::HundredSample:
    case CentroidForm::OpenCurveRule:
    case CentroidForm::EndInclusive: {
      // Samples sit at 0, 0.01, …, 0.99 of the domain, so the end itself is not among the 100.
      for (int k = 0; k < 100; k++) add(curve.PointAt(d[0] + k * (d[1] - d[0]) * 0.01));
      count = 100;
      // EndInclusive always adds the end. OpenCurveRule adds it only for an open curve, where the
      // end does not coincide with the start.
      const bool end = form == CentroidForm::EndInclusive ||
                       (form == CentroidForm::OpenCurveRule && !curve.IsClosed());
      if (end) {
        add(form == CentroidForm::EndInclusive ? curve.PointAt(d[1]) : curve.PointAtEnd());
        count = 101;
      }
      break;
    }
    case CentroidForm::NinePoint: {
      // Indexing [k%3][k/3] walks the table column by column, giving nine evenly spaced ninths in
      // order.
      for (int k = 0; k < 9; k++) add(curve.PointAt(DomainFraction(d, kMeanNormalFractions[k % 3][k / 3])));
      count = 9;
      // For an open curve, a tenth sample at the domain start is added and the count becomes 10.
      if (!curve.IsClosed()) {
        add(curve.PointAt(d[0]));
        count = 10;
      }
      break;
    }
  }
  return ON_3dPoint(sum.x / count, sum.y / count, sum.z / count);
}

bool MeanNormal::Usable(NormalPolicy policy) const {
  // None always counts as usable. All needs all three planes, and Any needs at least one.
  switch (policy) {
    case NormalPolicy::All:
      return made[0] && made[1] && made[2];
    case NormalPolicy::Any:
      return made[0] || made[1] || made[2];
    case NormalPolicy::None:
      return true;
  }
  return false;
}

MeanNormal CurveMeanNormal(const ON_Curve& curve) {
  MeanNormal out;
  const ON_Interval d = curve.Domain();
  ON_3dVector sum = ON_3dVector::ZeroVector;
  for (int k = 0; k < 3; k++) {
    const double* f = kMeanNormalFractions[k];
    ON_Plane plane;
    // Each row's three points define one plane. Collinear or coincident points make
    // CreateFromPoints fail, and that row adds nothing to the sum.
    out.made[k] = plane.CreateFromPoints(curve.PointAt(DomainFraction(d, f[0])), curve.PointAt(DomainFraction(d, f[1])),
                                         curve.PointAt(DomainFraction(d, f[2])));
    if (!out.made[k]) continue;
    ON_PlaneSurface ps(plane);
    sum = sum + ps.NormalAt(0.0, 0.0);
  }
  // Unitizing the sum of the plane normals that were made gives their mean direction. Callers
  // check made[] through Usable.
  sum.Unitize();
  out.normal = sum;
  return out;
}

IsoAverage AverageIsoCurve(const ON_Surface& surface, bool v_direction, IsoFamily family, ProbePlace probe,
                           IsoDivisor divisor) {
  IsoAverage out;
  // The averaged curves run along iso_dir; their stations lie on the other
  // parameter.
  const int iso_dir = (family == IsoFamily::AcrossRows) == v_direction ? 0 : 1;
  const int station_dir = 1 - iso_dir;
  const ON_Interval own = surface.Domain(iso_dir);
  const ON_Interval along = surface.Domain(station_dir);
  {
    // The probe runs along the station parameter. Its closedness decides whether station 10 would
    // repeat station 0.
    std::unique_ptr<ON_Curve> p(surface.IsoCurve(station_dir, probe == ProbePlace::Start ? own.Min() : own.Mid()));
    out.closed = p && p->IsClosed();
  }
  // On domain [0,1], an open probe gives stations 0, 0.1, …, 1.0. A closed one stops at 0.9, so
  // the seam is averaged once.
  out.stations = out.closed ? 10 : 11;
  std::vector<ON_NurbsCurve> curves;
  for (int k = 0; k < out.stations; k++) {
    std::unique_ptr<ON_Curve> iso(surface.IsoCurve(iso_dir, along[0] + k * (along[1] - along[0]) / 10.0));
    // An iso curve that cannot be built or converted is skipped, so used can fall below stations.
    if (!iso) continue;
    ON_NurbsCurve nc;
    if (!iso->GetNurbForm(nc, 0.0)) continue;
    curves.push_back(std::move(nc));
  }
  out.used = (int)curves.size();
  if (curves.empty()) return out;
  int n = curves[0].CVCount();
  // Only the first n control points are averaged, where n is the smallest count. The result copies
  // curves[0], so its knots and any control points beyond n are those of the first curve.
  for (const ON_NurbsCurve& c : curves) n = std::min(n, c.CVCount());
  out.curve = std::make_unique<ON_NurbsCurve>(curves[0]);
  // Used divides by the curves actually averaged. Stations divides by the planned count, so with
  // 11 stations and 10 used, the summed positions are divided by 11.
  const double m = divisor == IsoDivisor::Used ? out.used : out.stations;
  for (int j = 0; j < n; j++) {
    CVMean mean;
    for (const ON_NurbsCurve& c : curves) mean.Add(c, j);
    // The stored weight is the mean of the j-th weights over the curves added, whatever the
    // divisor.
    mean.WriteTo(*out.curve, j, m);
  }
  return out;
}

}  // namespace kit
