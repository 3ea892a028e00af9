// The extremes of a surface that a grid of samples can miss: its Bezier
// patches (exact rational forms of analytic, extruded and revolved
// surfaces too) are halved where their control points, which hold the
// surface, reach past the box, so a narrow peak between samples is found;
// an offset of one by bounds of its Taylor series over each piece. Over a
// trimmed face only what the face keeps counts. Private to the layer.
#pragma once

#include <memory>
#include <vector>

#include <BRepAdaptor_Surface.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <Bnd_Box.hxx>
#include <TopoDS_Face.hxx>

namespace brepext {

// The part of its surface's parameters that a face keeps: its trims as
// Bezier pieces in the parameters (their control points hold them) and the
// engine's classifier (built when first asked). Built once per face.
class FaceRegion {
 public:
  explicit FaceRegion(const TopoDS_Face& face);
  ~FaceRegion();

  enum class Side {
    kOut,     // wholly outside the face
    kIn,      // wholly inside (or on its trims)
    kCrossed  // a trim may run through it
  };
  // Where the rectangle [u0, u1] x [v0, v1] lies, open where it has width
  // and closed across a side of no width (a segment). A trim along its
  // border does not cross it.
  Side Classify(double u0, double u1, double v0, double v1) const;
  // The point (u, v) is inside the face or on its trims.
  bool Inside(double u, double v) const;
  // The face keeps its whole parameter box.
  bool Whole() const { return m_whole; }

  struct Trim;

 private:
  TopoDS_Face m_face;
  std::vector<Trim> m_trims;
  mutable std::unique_ptr<BRepTopAdaptor_FClass2d> m_cls;
  mutable bool m_no_classifier = false;  // the engine could not build one: every point counts
  bool m_whole = false;
  bool m_sound = true;  // every trim has a usable form
};

// Adds to `box` the surface's greatest and least point in each world
// coordinate over the adaptor's parameter box, or over the part of it that
// `region` keeps, to within a rounding-sized gap of the control points;
// every point added lies on the surface (and inside the region). The
// region's trims, and so the border of the face's parameter box, are taken
// to be boxed already: where the search meets them it counts on them. The
// box only grows. False (the box as it was, or
// grown by points of the surface) when the surface is of another kind (an
// extrusion of an offset curve slanted to the offset's direction, a
// revolution of one off a plane through the axis), a weight is not
// positive or the search runs past its limit: then the caller's samples
// are all there is.
bool AddNetExtent(const BRepAdaptor_Surface& s, Bnd_Box& box, const FaceRegion* region = nullptr);

}  // namespace brepext
