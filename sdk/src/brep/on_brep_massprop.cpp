// Brep volume mass properties, solid orientation and the geometry check.
//
// The engine integrates over the faces as they are oriented, so a solid whose
// faces point inwards has a negative volume; the orientation of a solid is
// the sign of that volume, confirmed by classifying the point at infinity
// (2 when the two disagree or the volume is 0). One integration at a
// tolerance is kept in the brep's query cache, so the orientation test and
// the volume that follows integrate once. Shapes of planes, quadrics, tori
// and revolutions or extrusions of conics take the engine's fixed Gauss
// rule, exact there; other shapes the layer's own rule (volume_rule.h),
// whose error is held under a bound (the engine's adaptive rule stops
// early on some faces: a prism of one rational B-spline outline read 18 %
// heavy).
#include <algorithm>
#include <cmath>

#include <BRepAdaptor_Surface.hxx>
#include <BRepBndLib.hxx>
#include <Bnd_Box.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRep_Builder.hxx>
#include <Precision.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <GProp_GProps.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Mat.hxx>

#include "brep/occt_bridge.h"
#include "brep/volume_rule.h"

using namespace occt_bridge;

namespace {

bool AllFinite(std::initializer_list<double> v) {
  for (double x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

// A profile the fixed Gauss rule integrates exactly: lines and conics.
bool IsConic(const Adaptor3d_Curve& c) {
  const GeomAbs_CurveType t = c.GetType();
  return t == GeomAbs_Line || t == GeomAbs_Circle || t == GeomAbs_Ellipse;
}

// Every face a plane, a quadric, a torus, or a revolution or extrusion of a
// line or conic: surfaces on which the engine's fixed Gauss rule is exact
// to round-off, where its adaptive rule stops early (a revolved pipe ring
// read 2.6e-5 too large at 1e-6).
bool AllFacesElementary(const TopoDS_Shape& shape) {
  bool any = false;
  for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
    const BRepAdaptor_Surface s(TopoDS::Face(x.Current()), false);
    switch (s.GetType()) {
      case GeomAbs_Plane:
      case GeomAbs_Cylinder:
      case GeomAbs_Cone:
      case GeomAbs_Sphere:
      case GeomAbs_Torus:
        break;
      case GeomAbs_SurfaceOfRevolution:
      case GeomAbs_SurfaceOfExtrusion:
        if (!IsConic(*s.BasisCurve())) return false;
        break;
      default:
        return false;
    }
    any = true;
  }
  return any;
}

// A face on a rational B-spline or Bezier surface (a revolved circle stored
// as NURBS): the adaptive rule stops early there (a torus read 1.5e-7 heavy
// at 1e-6, the NURBS forms of a sphere, a cone and a holed box up to 3e-6).
bool AnyFaceRational(const TopoDS_Shape& shape) {
  for (TopExp_Explorer x(shape, TopAbs_FACE); x.More(); x.Next()) {
    const BRepAdaptor_Surface s(TopoDS::Face(x.Current()), false);
    const GeomAbs_SurfaceType t = s.GetType();
    if ((t == GeomAbs_BSplineSurface || t == GeomAbs_BezierSurface) && (s.IsURational() || s.IsVRational()))
      return true;
  }
  return false;
}

// The Gauss-Kronrod rule over each knot span, for rational faces: smooth on
// a span, it converges fast. Asked for kKronrodLoosest (or a hundred times
// the caller's precision) it costs an eighth of the adaptive rule, and it is
// taken where it agrees with the adaptive figure to the caller's precision:
// there it is the finer of the two (a torus the adaptive rule read 1.5e-7
// heavy at 1e-6). Where the two differ by more, the loose figure says the
// adaptive one is off past the precision only when the difference exceeds
// the span rule's own error estimate by the precision; only then is it
// asked again at the caller's precision (three to six times the cost of
// the loose run), and that figure is taken within kAdaptiveReach of the
// adaptive one. A loose figure that differs by less than its own estimate
// (seat cutters: 5.7e-6 apart, the estimate larger) proves nothing, and the
// adaptive figure stands, as it does where the span rule fails (3.7e-4 off
// at any precision on a cylinder whose caps were merged into its wall).
constexpr double kKronrodLoosest = 1.0e-4;
constexpr double kKronrodEstimateFactor = 1.0e2;
constexpr double kAdaptiveReach = 1.0e-5;

// The Gauss-Kronrod volume properties asked for relative precision `eps`;
// returns the rule's own estimate of its relative error.
double KronrodProperties(const TopoDS_Shape& shape, double eps, GProp_GProps& k) {
  return BRepGProp::VolumePropertiesGK(shape, k, eps, false, /*IsUseSpan=*/true);
}

bool Within(double a, double b, double rel) { return std::fabs(a - b) <= rel * std::fabs(b); }

// The engine's volume properties: exact on elementary faces (its fixed
// Gauss rule), else its adaptive rule checked against its Gauss-Kronrod
// one. Only where the layer's own rule cannot run.
bool EngineProperties(const TopoDS_Shape& shape, double rel_tol, GProp_GProps& p, double& err) {
  err = 0.0;
  try {
    if (AllFacesElementary(shape)) {
      BRepGProp::VolumeProperties(shape, p);
    } else {
      err = BRepGProp::VolumeProperties(shape, p, rel_tol);
      if (AnyFaceRational(shape)) {
        const double loose = std::min(kKronrodLoosest, rel_tol * kKronrodEstimateFactor);
        GProp_GProps k;
        const double k_err = std::fabs(KronrodProperties(shape, loose, k));
        const double apart = std::fabs(k.Mass() - p.Mass()) / std::fabs(p.Mass());
        const double reach = std::max(kAdaptiveReach, rel_tol);
        if (apart <= rel_tol) {
          p = k;
        } else if (apart < reach && std::isfinite(k_err) && apart - k_err > rel_tol) {
          GProp_GProps fine;
          KronrodProperties(shape, rel_tol, fine);
          if (Within(fine.Mass(), p.Mass(), reach)) p = fine;
        }
      }
    }
  } catch (Standard_Failure&) {
    return false;
  }
  return true;
}

// The faces' normal integrates to zero over a closed boundary: past this
// (over the size squared) a gap the tolerance hides leaves the layer's
// figures depending on the origin, and the engine's stand.
constexpr double kClosedGap = 1e-9;

// Full volume properties of the shape: the layer's rule (brepvol), whose
// error is held under rel_tol x 1e-3 of the shape's box volume, on every
// shape but one of elementary faces alone, where the engine's fixed rule is
// exact; the engine's figures where the rule cannot run. False when the
// engine fails or the numbers are not finite.
bool Integrate(const TopoDS_Shape& shape, double rel_tol, ON_MassProperties& mp) {
  mp = ON_MassProperties();
  // Volume and world moments: m, (x, y, z), (xx, yy, zz, xy, yz, zx).
  double m = 0, w[3] = {0, 0, 0}, s[6] = {0, 0, 0, 0, 0, 0}, err = 0;
  brepvol::Moments mom;
  // About the world's origin: a solid whose faces leave a gap smaller than
  // its tolerance (a pole that does not quite close) has a volume that
  // depends on the point it is taken about, so a point of its own (its box's
  // centre) would move it with every copy read back from a file.
  const gp_Pnt o(0, 0, 0);
  if (!AllFacesElementary(shape) && brepvol::SolidMoments(shape, o, rel_tol, mom) && mom.gap <= kClosedGap) {
    // About o, moved to the world's origin.
    const double* q = mom.m.data();
    const double c[3] = {o.X(), o.Y(), o.Z()};
    m = q[0];
    for (int k = 0; k < 3; k++) w[k] = q[1 + k] + c[k] * m;
    for (int k = 0; k < 3; k++) s[k] = q[4 + k] + 2 * c[k] * q[1 + k] + c[k] * c[k] * m;
    const int pa[3] = {0, 1, 2}, pb[3] = {1, 2, 0};  // xy, yz, zx
    for (int k = 0; k < 3; k++) {
      const int a = pa[k], b = pb[k];
      s[3 + k] = q[7 + k] + c[a] * q[1 + b] + c[b] * q[1 + a] + c[a] * c[b] * m;
    }
    err = m != 0 ? mom.error / std::fabs(m) : 0.0;
  } else {
    GProp_GProps p;
    if (!EngineProperties(shape, rel_tol, p, err)) return false;
    m = p.Mass();
    const gp_Pnt g = p.CentreOfMass();
    const gp_Mat I = p.MatrixOfInertia();  // about the centre of mass
    // Central second moments from the inertia tensor: Ixx = Syy + Szz,
    // Ixy = -Sxy.
    const double sxx = 0.5 * (I(2, 2) + I(3, 3) - I(1, 1));
    const double syy = 0.5 * (I(1, 1) + I(3, 3) - I(2, 2));
    const double szz = 0.5 * (I(1, 1) + I(2, 2) - I(3, 3));
    const double sxy = -I(1, 2), syz = -I(2, 3), szx = -I(3, 1);
    const double x0 = g.X(), y0 = g.Y(), z0 = g.Z();
    w[0] = m * x0, w[1] = m * y0, w[2] = m * z0;
    s[0] = sxx + m * x0 * x0, s[1] = syy + m * y0 * y0, s[2] = szz + m * z0 * z0;
    s[3] = sxy + m * x0 * y0, s[4] = syz + m * y0 * z0, s[5] = szx + m * z0 * x0;
  }

  mp.m_mass_type = ON_MassProperties::volume_mass;
  mp.m_mass = m;
  mp.m_mass_err = std::fabs(err * m);
  mp.m_world_x = w[0];
  mp.m_world_y = w[1];
  mp.m_world_z = w[2];
  mp.m_world_xx = s[0];
  mp.m_world_yy = s[1];
  mp.m_world_zz = s[2];
  mp.m_world_xy = s[3];
  mp.m_world_yz = s[4];
  mp.m_world_zx = s[5];
  if (!AllFinite({m, mp.m_mass_err}) || !AllFinite({mp.m_world_x, mp.m_world_y, mp.m_world_z}) ||
      !AllFinite({mp.m_world_xx, mp.m_world_yy, mp.m_world_zz}) ||
      !AllFinite({mp.m_world_xy, mp.m_world_yz, mp.m_world_zx})) {
    mp = ON_MassProperties();
    return false;
  }
  mp.m_bValidMass = true;
  mp.m_bValidFirstMoments = mp.m_bValidSecondMoments = mp.m_bValidProductMoments = true;
  if (m != 0.0) {
    const double x0 = w[0] / m, y0 = w[1] / m, z0 = w[2] / m;
    if (AllFinite({x0, y0, z0})) {
      mp.m_bValidCentroid = true;
      mp.m_x0 = x0;
      mp.m_y0 = y0;
      mp.m_z0 = z0;
    }
  }
  return true;
}

// The cached integration at rel_tol (recomputed for another tolerance).
bool CachedIntegration(const ON_Brep& b, double rel_tol, ON_MassProperties& mp) {
  ON_BrepQueryCache& c = b.m_impl->Cache(b);
  if (c.mass_ok < 0 || c.mass_tol != rel_tol) {
    c.mass_ok = Integrate(b.m_impl->shape, rel_tol, c.mass) ? 1 : 0;
    c.mass_tol = rel_tol;
  }
  mp = c.mass;
  return c.mass_ok == 1;
}

constexpr double kDefaultRelTol = 1.0e-6;
constexpr int kOrientationUndetermined = 2;

// The solid the shape bounds, as its faces are oriented: the shape itself
// when it is a solid, else its shells, or, when it has none (a closed face
// alone: a sphere's or a torus's form), a new closed shell of its faces.
// Null when it has no face. The shape is not changed.
TopoDS_Solid BoundedSolid(const TopoDS_Shape& shape) {
  TopoDS_Solid solid;
  if (shape.ShapeType() == TopAbs_SOLID) return TopoDS::Solid(shape);
  BRep_Builder bb;
  bb.MakeSolid(solid);
  bool any = false;
  for (TopExp_Explorer ex(shape, TopAbs_SHELL); ex.More(); ex.Next()) {
    bb.Add(solid, ex.Current());
    any = true;
  }
  if (!any) {
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    for (TopExp_Explorer ex(shape, TopAbs_FACE); ex.More(); ex.Next()) {
      bb.Add(shell, ex.Current());
      any = true;
    }
    if (!any) return TopoDS_Solid();
    shell.Closed(true);
    bb.Add(solid, shell);
  }
  return solid;
}

// How far from the shape's box the point classified stands, in box
// diagonals: far outside whatever the faces bound.
constexpr double kFarPointDiagonals = 10.0;

// +1 when a point far outside classifies outside the solid the shape bounds
// (its faces point out), -1 when inside, 0 when the engine cannot tell.
// The point at infinity is asked first (the engine holds it inside a solid
// of no shell: a face alone gets a shell of its own); where the answer
// there is neither, a point ten box diagonals beyond the box is.
int InfinitePointSign(const TopoDS_Shape& shape) {
  try {
    const TopoDS_Solid solid = BoundedSolid(shape);
    if (solid.IsNull()) return 0;
    BRepClass3d_SolidClassifier classifier(solid);
    classifier.PerformInfinitePoint(Precision::Confusion());
    if (classifier.State() == TopAbs_OUT) return 1;
    if (classifier.State() == TopAbs_IN) return -1;
    Bnd_Box box;
    BRepBndLib::Add(solid, box);
    if (box.IsVoid()) return 0;
    const gp_Pnt corner = box.CornerMax();
    const double far = kFarPointDiagonals * std::max(std::sqrt(box.SquareExtent()), Precision::Confusion());
    classifier.Perform(gp_Pnt(corner.X() + far, corner.Y() + far, corner.Z() + far), Precision::Confusion());
    if (classifier.State() == TopAbs_OUT) return 1;
    if (classifier.State() == TopAbs_IN) return -1;
  } catch (Standard_Failure&) {
  }
  return 0;
}

}  // namespace

bool ON_Brep::VolumeMassProperties(ON_MassProperties& mp, bool bVolume, bool bFirstMoments, bool bSecondMoments,
                                   bool bProductMoments, ON_3dPoint base_point, double rel_tol,
                                   double abs_tol) const {
  (void)base_point;
  (void)abs_tol;
  mp = ON_MassProperties();
  if (!m_impl || m_impl->shape.IsNull() || m_F.Count() == 0) return false;
  if (!(rel_tol > 0.0) || !std::isfinite(rel_tol)) rel_tol = kDefaultRelTol;
  ON_MassProperties all;
  if (!CachedIntegration(*this, rel_tol, all)) return false;
  mp.m_mass_type = ON_MassProperties::volume_mass;
  if (bVolume) {
    mp.m_bValidMass = true;
    mp.m_mass = all.m_mass;
    mp.m_mass_err = all.m_mass_err;
    mp.m_bValidCentroid = all.m_bValidCentroid;
    mp.m_x0 = all.m_x0;
    mp.m_y0 = all.m_y0;
    mp.m_z0 = all.m_z0;
  }
  if (bFirstMoments) {
    mp.m_bValidFirstMoments = true;
    mp.m_world_x = all.m_world_x;
    mp.m_world_y = all.m_world_y;
    mp.m_world_z = all.m_world_z;
  }
  if (bSecondMoments) {
    mp.m_bValidSecondMoments = true;
    mp.m_world_xx = all.m_world_xx;
    mp.m_world_yy = all.m_world_yy;
    mp.m_world_zz = all.m_world_zz;
  }
  if (bProductMoments) {
    mp.m_bValidProductMoments = true;
    mp.m_world_xy = all.m_world_xy;
    mp.m_world_yz = all.m_world_yz;
    mp.m_world_zx = all.m_world_zx;
  }
  return true;
}

int ON_Brep::SolidOrientation() const {
  if (!IsSolid()) return 0;
  ON_BrepQueryCache& c = m_impl->Cache(*this);
  if (c.orientation != kOrientationUnknown) return c.orientation;
  ON_MassProperties mp;
  int sign = 0;
  if (CachedIntegration(*this, kDefaultRelTol, mp)) sign = mp.m_mass > 0.0 ? 1 : (mp.m_mass < 0.0 ? -1 : 0);
  // The classifier's word: the point at infinity lies outside a solid whose
  // faces point out.
  const int told = sign == 0 ? 0 : InfinitePointSign(m_impl->shape);
  c.orientation = (sign != 0 && told == sign) ? sign : kOrientationUndetermined;
  return c.orientation;
}

bool ON_Brep::IsValidGeometry() const {
  if (!m_impl || m_impl->shape.IsNull() || m_F.Count() == 0) return false;
  for (const ON_BrepFace* f : m_F) {
    if (!f || !f->m_srf || !f->m_srf->IsValid()) return false;
  }
  for (const ON_BrepEdge* e : m_E) {
    if (!e || !e->m_curve.IsValid()) return false;
  }
  for (const ON_BrepVertex* v : m_V)
    if (!v || !v->point.IsValid()) return false;
  return true;
}
