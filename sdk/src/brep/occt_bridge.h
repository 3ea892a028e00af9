// Private: conversions between the layer's geometry and OpenCASCADE, and the
// engine side of ON_Brep. Only sources of sdk/src include this header.
//
// Knots: the layer stores order + cv_count - 2 knots (no end knots); the
// engine wants knots with multiplicities and the two end knots. The missing
// end knots never influence the curve on its domain: a clamped end repeats
// its knot, an unclamped end is extended by one span.
// Rational control points are homogeneous (x*w, y*w, z*w, w) in the layer
// and Euclidean points with separate weights in the engine.
// Periodic forms: an engine periodic B-spline becomes the layer's periodic
// layout (first degree CVs repeated at the end, unclamped knots); a layer
// curve that is periodic bit for bit becomes an engine periodic curve,
// otherwise an equivalent non-periodic one. Layer -> engine -> layer keeps
// knots exactly and CVs to rounding (w * (x / w)).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_GTrsf.hxx>
#include <gp_Pnt.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>

#include "on_brep.h"

namespace occt_bridge {

struct MeshPieces;  // mesh_pieces.h

inline gp_Pnt ToPnt(const ON_3dPoint& p) { return gp_Pnt(p.x, p.y, p.z); }
inline gp_Vec ToVec(const ON_3dVector& v) { return gp_Vec(v.x, v.y, v.z); }
inline ON_3dPoint FromPnt(const gp_Pnt& p) { return ON_3dPoint(p.X(), p.Y(), p.Z()); }
inline ON_3dVector FromVec(const gp_Vec& v) { return ON_3dVector(v.X(), v.Y(), v.Z()); }

// NURBS curves and surfaces. Null / false when the data is not a valid
// B-spline (too few CVs, decreasing knots, weights <= 0).
Handle(Geom_BSplineCurve) ToBSpline(const ON_NurbsCurve& nc);
bool FromBSpline(const Handle(Geom_BSplineCurve)& c, ON_NurbsCurve& nc);
Handle(Geom_BSplineSurface) ToBSpline(const ON_NurbsSurface& ns);
bool FromBSpline(const Handle(Geom_BSplineSurface)& s, ON_NurbsSurface& ns);

// Any layer curve or surface through its NURBS form.
Handle(Geom_BSplineCurve) ToGeom(const ON_Curve& c);
Handle(Geom_BSplineSurface) ToGeom(const ON_Surface& s);

// Any engine curve over [first, last]. Circles and arcs come out in the
// host's circle form (ON_Circle / ON_Arc NURBS forms, domain in radians from
// the start point); lines as degree-1 curves on [first, last]; B-splines keep
// their parameters; other conics through the engine's exact conversion;
// anything else (an offset curve) approximated within the layer's tolerance
// of its size and checked (checked_approx.h). *same_parameters (optional) tells whether the result is evaluated at the
// engine's parameters.
bool FromGeom(const Handle(Geom_Curve)& c, double first, double last, ON_NurbsCurve& nc,
              bool* same_parameters = nullptr);
// Any engine surface over the given parameter box (infinite surfaces need
// it); planes and B-splines keep their parameters; surfaces the engine
// converts exactly go through its conversion, the rest (offsets, sweeps of
// offset curves) are approximated and checked as curves are.
bool FromGeom(const Handle(Geom_Surface)& s, double u0, double u1, double v0, double v1, ON_NurbsSurface& ns,
              bool* same_parameters = nullptr);
// Whether FromGeom approximates the surface (and checks the approximation,
// the costly part) rather than converting it exactly. The surface is unchanged;
// false for a null one.
bool FormIsApproximated(const Handle(Geom_Surface)& s);

// Transforms. ToTrsf succeeds only for similarities (rotation, translation,
// uniform scale, mirror); ToGTrsf for any finite affine map.
bool IsFiniteAffine(const ON_Xform& xf);
bool ToTrsf(const ON_Xform& xf, gp_Trsf& t);
bool ToGTrsf(const ON_Xform& xf, gp_GTrsf& t);

// Reverses a surface in its first direction keeping its domain:
// s' (u, v) = s (a + b - u, v).
void ReverseKeepingDomain(ON_NurbsSurface& ns, int dir);

// Edges and faces made from layer geometry.
TopoDS_Edge MakeEdge(const ON_Curve& c);
// One face over the whole surface (seam for closed directions, degenerate
// edges for singular sides). A surface that collapses along a direction gets
// the engine's full check, and a repair when that finds fault. Its sides come
// in the host's order (InHostSideOrder). Null face and *why set on failure.
TopoDS_Face MakeFace(const Handle(Geom_BSplineSurface)& s, std::string* why = nullptr);
// Whether MakeFace makes a face of the surface (only a surface that
// collapses along a direction is tried).
bool CanMakeFace(const Handle(Geom_BSplineSurface)& s);
// A face over a whole surface with its boundary wire running south (v min),
// east (u max), north (v max), west (u min), so that a one-face brep numbers
// its edges as the host library does: edge 0 along v min, then u max, v max
// and u min (a seam is one edge, a collapsed side none). Faces with more
// than one wire, or a side without its plane curve, come back as they are.
TopoDS_Face InHostSideOrder(const TopoDS_Face& face);

// Breps.
const TopoDS_Shape& Shape(const ON_Brep& b);
// Replaces the shape and rebuilds every table (indices in the engine's
// TopExp::MapShapes order). False for a null shape (the brep is emptied).
bool SetShape(ON_Brep& b, const TopoDS_Shape& s);
// New brep over the shape, or null when it has no face.
ON_Brep* NewBrep(const TopoDS_Shape& s);
TopoDS_Face Face(const ON_Brep& b, int fi);
TopoDS_Edge Edge(const ON_Brep& b, int ei);
TopoDS_Vertex Vertex(const ON_Brep& b, int vi);

// Solid or oriented closed shell: every non-degenerate edge used twice, once
// in each direction.
bool IsClosedOriented(const TopoDS_Shape& s);
int CountFaces(const TopoDS_Shape& s);
// A closed, consistently oriented shell (or a single closed face) becomes a
// solid with its faces pointing out; anything else comes back unchanged. With
// `check` the solid must pass the engine's validity check too (callers whose
// faces are known valid may leave it out: it is the costly part).
TopoDS_Shape CloseIntoSolid(const TopoDS_Shape& shape, bool check = true);

}  // namespace occt_bridge

// Answers about a brep's shape, computed on first use and dropped whenever
// the shape changes.
struct ON_BrepClosestData;  // engine adaptors for closest points
class IntCurvesFace_ShapeIntersector;
constexpr int kOrientationUnknown = -9;
struct ON_BrepQueryCache {
  bool has_tight_box = false, has_loose_box = false;
  ON_BoundingBox tight_box, loose_box;
  int valid = -1;  // -1 unknown
  int sound = -1;  // the shape check of shapes read from outside (BrepIsSound); -1 unknown
  int finite = -1;  // ShapeIsFinite (BrepIsFinite); -1 unknown
  std::string unsound_why;
  // The document form (ON_Brep::Serialize) of the bytes the shape was read
  // from or first written as, with the hash and size of the bytes the shape
  // itself wrote then: kept while the shape still writes those. Size 0: a
  // shape read from a document, whose write is learnt at its first save.
  std::string stored_text;
  size_t stored_hash = 0, stored_size = 0;
  int solid = -1;
  int orientation = kOrientationUnknown;  // ON_Brep::SolidOrientation once told
  int mass_ok = -1;  // volume properties at mass_tol
  double mass_tol = 0.0;
  ON_MassProperties mass;
  std::shared_ptr<ON_BrepClosestData> closest;
  // Line intersectors of single faces, by face index and tolerance: the
  // engine's set-up (the face's polyhedron and classifier) is made once and
  // serves every probe of that face.
  std::map<std::pair<int, double>, std::shared_ptr<IntCurvesFace_ShapeIntersector>> face_intersectors;
  // The same for the whole shape, by tolerance.
  std::map<double, std::shared_ptr<IntCurvesFace_ShapeIntersector>> shape_intersectors;
  // Display meshes per face, by deflection (the latest last), made from
  // the pieces of the shape (split once per version; `pieces_scale` < 1:
  // of the coarser stand-in the mesh budget asked for). One lock for them.
  std::mutex display_lock;
  std::vector<std::pair<double, std::vector<std::shared_ptr<const ON_Mesh>>>> display_meshes;
  std::shared_ptr<occt_bridge::MeshPieces> pieces;
  double pieces_scale = 1;
};

struct ON_BrepImpl {
  TopoDS_Shape shape;
  // MapShapes order of the shape (1-based, as the engine counts).
  TopTools_IndexedMapOfShape faces, edges, vertices;
  // Engine edge (0-based map position) -> layer edge index, -1 for
  // degenerate edges, which the layer has no edge for (singular trims).
  std::vector<int> edge_of_map;
  std::vector<int> map_of_edge;  // layer edge -> map position (0-based)
  // Per face: the engine face is reversed (the layer surface was reversed
  // in u), and the layer surface uses the engine's parameters (after that
  // reversal).
  std::vector<char> face_reversed, face_same_params;
  std::vector<char> edge_same_params;
  // Built on first query, dropped whenever the shape changes; not copied.
  mutable std::shared_ptr<ON_BrepQueryCache> cache;
  ON_BrepQueryCache& Cache(const ON_Brep& owner) const;
};
