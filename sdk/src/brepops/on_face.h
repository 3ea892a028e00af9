// Private: where a point of a face's surface falls against the face's trims,
// with periodic parameters brought into the face's own period, and whether a
// curve lies on a face.
#pragma once

#include <BRepTopAdaptor_FClass2d.hxx>
#include <Geom_Surface.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pnt.hxx>
#include <gp_Pnt2d.hxx>

#include "on_geometry.h"

namespace brepops {

// Parameter tolerance of the trim classification.
constexpr double kClassifyTolerance = 1e-9;
// Points a side of the coarse grid of FaceUV::Project.
constexpr int kProjectGrid = 16;
// Samples of a curve tested against a face: 8 a span, within these bounds.
constexpr int kOnFaceSamplesMin = 32, kOnFaceSamplesMax = 1024;

// The surface made periodic along each direction where it is a B-spline
// that closes without being periodic (its parameters unchanged), so that a
// curve round it runs on across the seam; otherwise the surface itself.
Handle(Geom_Surface) PeriodicForm(const Handle(Geom_Surface)& s);

struct FaceUV {
  explicit FaceUV(const TopoDS_Face& f);
  // (u, v) moved by whole periods into the face's parameter box.
  gp_Pnt2d Wrap(const gp_Pnt2d& uv) const;
  // The point of the surface at (u, v) is inside the trims or on them.
  bool Inside(const gp_Pnt2d& uv) const;
  // The parameters of the surface point nearest p: the nearest of a coarse
  // grid over the face's box, refined by the analyzer (its global search
  // only where that lands off). The analyzer's Gap() tells the distance.
  gp_Pnt2d Project(ShapeAnalysis_Surface& sas, const gp_Pnt& p, double preci) const;
  // The parameters of the surface point nearest p found from `guess` by
  // Newton's steps, running on freely along a periodic direction and held
  // within the surface's bounds along others, where a point past a bound
  // settles on it (the analyzer's search where the steps do not settle);
  // *gap receives the distance.
  gp_Pnt2d Closest(ShapeAnalysis_Surface& sas, const gp_Pnt2d& guess, const gp_Pnt& p, double preci,
                   double* gap) const;
  // The 3-D point is within tol of the trimmed face.
  bool Near(const gp_Pnt& p, double tol) const;

  TopoDS_Face face;
  Handle(Geom_Surface) surface;
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;  // the face's parameter box
  double u_period = 0, v_period = 0;      // 0 where the surface is not periodic
  double su0 = 0, su1 = 0, sv0 = 0, sv1 = 0;  // the surface's bounds
  BRepTopAdaptor_FClass2d cls;
};

// The spans of the curve's NURBS form (at least 1).
inline int Spans(const ON_Curve& c) {
  ON_NurbsCurve nc;
  if (!c.GetNurbForm(nc)) return 1;
  return nc.CVCount() - nc.Degree() > 1 ? nc.CVCount() - nc.Degree() : 1;
}

// Every sample of the curve is within tol of the face's surface and inside
// its trims or within tol of them: 8 samples a span of the curve, more
// wherever the curve crosses a span of the surface in fewer than the
// surface's order. May throw Standard_Failure.
bool CurveLiesOnFace(const ON_Curve& curve, const TopoDS_Face& face, double tol);

}  // namespace brepops
