/*
 * Builds tori and other surfaces of revolution about the world Y axis, and measures sampled points
 * against circles and the axis. TorusY revolves a tube circle through RevolvedAboutY and then
 * translates the brep. HoleRadiusAt casts rays outward from the axis with jtest::LineHits and
 * keeps the nearest hit ahead of the start. Samples produces the points that CircleDeviation and
 * BoxCentre measure.
 */
#include "ring_fixtures.h"

#include <cmath>
#include <memory>

namespace rfx {

ON_Brep* RevolvedAboutY(ON_Curve* section) {
  auto* rev = new ON_RevSurface();
  rev->m_curve = section;
  rev->m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 1, 0));
  ON_Surface* srf = rev;
  ON_Brep* b = ON_Brep::Create(srf);
  delete srf;  // null when taken over
  return b;
}

ON_Brep* TorusY(double major, double minor, const ON_3dVector& offset) {
  // The plane's axes are X and Y, so the tube lies in the XY plane around (major, 0, 0); revolving
  // it about Y sweeps its centre round the circle of radius major in y = 0.
  ON_Circle tube(ON_Plane(ON_3dPoint(major, 0, 0), ON_3dVector(1, 0, 0), ON_3dVector(0, 1, 0)), minor);
  ON_Brep* b = RevolvedAboutY(new ON_ArcCurve(tube));
  if (b && !offset.IsZero()) b->Transform(ON_Xform::TranslationTransformation(offset));
  return b;
}

std::vector<ON_3dPoint> Samples(const ON_Curve& c, int n) {
  std::vector<ON_3dPoint> out;
  const ON_Interval d = c.Domain();
  // With n = 5 the normalized parameters are 0, 0.25, 0.5, 0.75 and 1, so both ends of the domain
  // are sampled.
  for (int i = 0; i < n; i++) out.push_back(c.PointAt(d.ParameterAt((double)i / (n - 1))));
  return out;
}

double CircleDeviation(const std::vector<ON_3dPoint>& pts, const ON_3dPoint& centre, double radius) {
  double worst = 0.0;
  for (const ON_3dPoint& p : pts) worst = std::max(worst, std::fabs(p.DistanceTo(centre) - radius));
  return worst;
}

double AxisDistance(const ON_3dPoint& p) { return std::hypot(p.x, p.z); }

double AngleFromBottom(const ON_3dPoint& p) { return std::atan2(p.x, -p.z) * 180.0 / ON_PI; }

double HoleRadiusAt(const ON_Brep& b, double degrees, double y) {
  const double a = degrees * ON_PI / 180.0;
  const ON_3dVector dir(std::sin(a), 0, -std::cos(a));
  double best = -1.0;
  for (const ON_3dPoint& p : jtest::LineHits(b, ON_3dPoint(0, y, 0), dir)) {
    // Because dir is horizontal and the start lies on the axis, the projection onto dir is both
    // the distance along the ray and the distance from the axis.
    const double d = (p - ON_3dPoint(0, y, 0)) * dir;
    // LineHits reports the whole line, so hits behind the start or at it (d up to 1e-9) are
    // dropped and the smallest positive d wins.
    if (d > 1e-9 && (best < 0 || d < best)) best = d;
  }
  return best;
}

ON_3dPoint BoxCentre(const std::vector<ON_3dPoint>& pts) {
  ON_BoundingBox b;
  for (const ON_3dPoint& p : pts) b.Set(p, true);
  return b.Center();
}

}  // namespace rfx
