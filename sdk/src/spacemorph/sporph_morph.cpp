// The morph from one surface onto another: closest point and frame offset on
// the source, the same offset in the target's frame at the mapped parameters.
#include <algorithm>
#include <cmath>

#include "rhino_spacemorph.h"

namespace {

// The frame of a surface at (u, v): point, first derivatives and unit
// normal. A collapsed side (a pole) takes the frame a little inside.
bool FrameAt(const ON_Surface& s, double u, double v, ON_3dPoint& p, ON_3dVector& du, ON_3dVector& dv,
             ON_3dVector& n) {
  const ON_Interval d0 = s.Domain(0), d1 = s.Domain(1);
  for (int attempt = 0; attempt < 4; attempt++) {
    if (!s.Evaluate(u, v, 1, p, &du, &dv)) return false;
    n = ON_CrossProduct(du, dv);
    const double area = n.Length();
    if (area > 1e-12 * std::max(1.0, du.Length() * dv.Length())) {
      n = n / area;
      return true;
    }
    const double e = 1e-6 * std::pow(10.0, attempt);
    u = std::min(std::max(u + (u <= d0.Mid() ? e : -e) * d0.Length(), d0.Min()), d0.Max());
    v = std::min(std::max(v + (v <= d1.Mid() ? e : -e) * d1.Length(), d1.Min()), d1.Max());
  }
  return false;
}

bool UsableDomain(const ON_Interval& d) {
  return std::isfinite(d[0]) && std::isfinite(d[1]) && d.Length() != 0.0;
}

}  // namespace

CRhinoSporphSpaceMorph::CRhinoSporphSpaceMorph() = default;
CRhinoSporphSpaceMorph::~CRhinoSporphSpaceMorph() = default;

ON_3dPoint CRhinoSporphSpaceMorph::MorphPoint(ON_3dPoint point) const {
  if (!m_source_surface || !m_target_surface || !point.IsValid()) return point;
  if (!UsableDomain(m_source_domain0) || !UsableDomain(m_source_domain1) || !UsableDomain(m_target_domain0) ||
      !UsableDomain(m_target_domain1))
    return point;
  double u = 0.0, v = 0.0;
  if (!m_source_surface->GetClosestPoint(point, &u, &v)) return ON_3dPoint::UnsetPoint;
  ON_3dPoint S;
  ON_3dVector Su, Sv, N;
  if (!FrameAt(*m_source_surface, u, v, S, Su, Sv, N)) return ON_3dPoint::UnsetPoint;
  // P - S = a Su + b Sv + h N, with N square to Su and Sv.
  const ON_3dVector d = point - S;
  const double h = d * N;
  const ON_3dVector t = d - N * h;
  const double g00 = Su * Su, g01 = Su * Sv, g11 = Sv * Sv, det = g00 * g11 - g01 * g01;
  double a = 0.0, b = 0.0;
  if (det > 0.0) {
    a = (g11 * (t * Su) - g01 * (t * Sv)) / det;
    b = (g00 * (t * Sv) - g01 * (t * Su)) / det;
  }
  // The same place on the target, derivatives per unit of source parameter.
  const double tu = m_target_domain0.ParameterAt(m_source_domain0.NormalizedParameterAt(u));
  const double tv = m_target_domain1.ParameterAt(m_source_domain1.NormalizedParameterAt(v));
  ON_3dPoint T;
  ON_3dVector Tu, Tv, TN;
  if (!FrameAt(*m_target_surface, tu, tv, T, Tu, Tv, TN)) return ON_3dPoint::UnsetPoint;
  const double s0 = m_target_domain0.Length() / m_source_domain0.Length();
  const double s1 = m_target_domain1.Length() / m_source_domain1.Length();
  return T + Tu * (a * s0) + Tv * (b * s1) + TN * h;
}
