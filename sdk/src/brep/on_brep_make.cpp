// Boxes, cylinders and spheres built directly by the engine's primitives.
#include <cmath>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>

#include "brep/occt_bridge.h"

using namespace occt_bridge;

namespace {

// Hands the built shape to the caller: into pBrep when one is given (null when SetShape reports
// failure), otherwise into the brep NewBrep returns. A null shape gives null either way.
ON_Brep* Finish(const TopoDS_Shape& s, ON_Brep* pBrep) {
  if (s.IsNull()) return nullptr;
  if (pBrep) {
    if (!SetShape(*pBrep, s)) return nullptr;
    return pBrep;
  }
  return NewBrep(s);
}

// Builds the engine's axis at origin from the plane's z and x axes. Fails when either axis has
// zero length or, once unitized, they are not perpendicular within 1e-9.
bool Frame(const ON_Plane& plane, const ON_3dPoint& origin, gp_Ax2& ax) {
  ON_3dVector z = plane.zaxis, x = plane.xaxis;
  if (!z.Unitize() || !x.Unitize() || std::fabs(z * x) > 1e-9) return false;
  ax = gp_Ax2(ToPnt(origin), gp_Dir(z.x, z.y, z.z), gp_Dir(x.x, x.y, x.z));
  return true;
}

}  // namespace

// Expects eight corners: 0 to 3 the bottom loop, 4 to 7 the top loop in the same order, so c[4]
// lies over c[0].
ON_Brep* ON_BrepBox(const ON_3dPoint* c, ON_Brep* pBrep) {
  if (!c) return nullptr;
  for (int i = 0; i < 8; i++)
    if (!c[i].IsValid()) return nullptr;
  try {
    // A rectangular box: the engine's own primitive.
    const ON_3dVector X = c[1] - c[0], Y = c[3] - c[0], Z = c[4] - c[0];
    const double lx = X.Length(), ly = Y.Length(), lz = Z.Length();
    // Tolerances follow the longest edge: edges 2, 3 and 5 give scale 5 and tol 5e-12.
    const double scale = std::max({lx, ly, lz});
    const double tol = 1e-12 * scale;
    // Dot products are compared against tol*scale because each carries two lengths.
    bool rect = lx > tol && ly > tol && lz > tol && std::fabs(X * Y) <= tol * scale &&
                std::fabs(X * Z) <= tol * scale && std::fabs(Y * Z) <= tol * scale;
    const ON_3dPoint expect[8] = {c[0], c[0] + X, c[0] + X + Y, c[0] + Y,
                                  c[0] + Z, c[0] + X + Z, c[0] + X + Y + Z, c[0] + Y + Z};
    // Every corner must sit where the three edge vectors put it; a skewed or sheared corner sends
    // the box down the sewn path.
    for (int i = 0; rect && i < 8; i++) rect = expect[i].DistanceTo(c[i]) <= 1e-9 * scale;
    if (rect) {
      const ON_3dVector n = ON_CrossProduct(X, Y);
      // Corners counter-clockwise seen from the top: the box lies along +n.
      const ON_3dPoint origin = n * Z > 0 ? c[0] : c[4];
      const gp_Ax2 ax(ToPnt(origin), gp_Dir(n.x, n.y, n.z), gp_Dir(X.x, X.y, X.z));
      return Finish(BRepPrimAPI_MakeBox(ax, lx, ly, lz).Shape(), pBrep);
    }
    // Any hexahedron with planar sides: six faces sewn into a solid.
    static const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    // The sewing tolerance never drops below 1e-7, even for boxes smaller than one unit.
    BRepBuilderAPI_Sewing sew(1e-7 * std::max(1.0, scale));
    for (const auto& q : quads) {
      BRepBuilderAPI_MakePolygon poly(ToPnt(c[q[0]]), ToPnt(c[q[1]]), ToPnt(c[q[2]]), ToPnt(c[q[3]]), true);
      if (!poly.IsDone()) return nullptr;
      // Asking for a plane only means a side whose four corners are not coplanar fails the whole
      // call.
      BRepBuilderAPI_MakeFace mf(poly.Wire(), true);
      if (!mf.IsDone()) return nullptr;
      sew.Add(mf.Face());
    }
    sew.Perform();
    TopoDS_Shape sewn = sew.SewedShape();
    // Only the first shell the sewing yields becomes the solid.
    TopExp_Explorer sx(sewn, TopAbs_SHELL);
    if (!sx.More()) return nullptr;
    BRepBuilderAPI_MakeSolid ms(TopoDS::Shell(sx.Current()));
    if (!ms.IsDone()) return nullptr;
    TopoDS_Solid solid = ms.Solid();
    // The quads' winding need not point outward for every corner order, so orientation is fixed on
    // the solid before the validity check.
    BRepLib::OrientClosedSolid(solid);
    if (!BRepCheck_Analyzer(solid).IsValid()) return nullptr;
    return Finish(solid, pBrep);
  } catch (Standard_Failure&) {
    return nullptr;
  }
}

ON_Brep* ON_BrepCylinder(const ON_Cylinder& cyl, bool bCapBottom, bool bCapTop, ON_Brep* pBrep) {
  const double r = cyl.circle.radius;
  double h0 = cyl.height[0], h1 = cyl.height[1];
  // Rejects a non-positive or NaN radius, non-finite heights and zero height.
  if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(h0) || !std::isfinite(h1) || h0 == h1) return nullptr;
  ON_3dVector z = cyl.circle.plane.zaxis;
  if (!z.Unitize()) return nullptr;
  // Swaps reversed heights together with their caps, so each cap stays with its own end.
  if (h1 < h0) {
    std::swap(h0, h1);
    std::swap(bCapBottom, bCapTop);
  }
  gp_Ax2 ax;
  // The base sits h0 along the unit axis from the plane's origin.
  if (!Frame(cyl.circle.plane, cyl.circle.plane.origin + z * h0, ax)) return nullptr;
  try {
    BRepPrimAPI_MakeCylinder mc(ax, r, h1 - h0);
    // Both caps wanted: the closed primitive as built.
    if (bCapBottom && bCapTop) return Finish(mc.Shape(), pBrep);
    BRepPrim_Cylinder& prim = mc.Cylinder();
    BRep_Builder bb;
    TopoDS_Shell shell;
    bb.MakeShell(shell);
    bb.Add(shell, prim.LateralFace());
    if (bCapBottom) bb.Add(shell, prim.BottomFace());
    if (bCapTop) bb.Add(shell, prim.TopFace());
    // Neither cap: the lateral face alone, not a shell.
    if (!bCapBottom && !bCapTop) return Finish(prim.LateralFace(), pBrep);
    return Finish(shell, pBrep);
  } catch (Standard_Failure&) {
    return nullptr;
  }
}

ON_Brep* ON_BrepSphere(const ON_Sphere& sphere, ON_Brep* pBrep) {
  // The radius must be positive and finite; Frame takes the sphere's axes from its plane.
  if (!(sphere.radius > 0.0) || !std::isfinite(sphere.radius)) return nullptr;
  gp_Ax2 ax;
  if (!Frame(sphere.plane, sphere.plane.origin, ax)) return nullptr;
  try {
    return Finish(BRepPrimAPI_MakeSphere(ax, sphere.radius).Shape(), pBrep);
  } catch (Standard_Failure&) {
    return nullptr;
  }
}
