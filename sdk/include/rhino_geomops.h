// Geometry operations of the host SDK that commands call by name.
#pragma once

#include "rhino_doc.h"

// Joins b1 into b0 in place (sewing at the tolerance); a closed result
// becomes a solid with outward faces. True when joined; when the two do not
// meet b0 is left as it was.
bool RhinoJoinBreps(ON_Brep& b0, const ON_Brep& b1, double tolerance, bool compact = true);
// New single-surface brep merging the untrimmed surfaces of two single-face
// breps along a side they share within the tolerance; null when they do not
// meet. The control nets are joined across the shared side (degrees and
// knots made to agree along it, b0's orientation kept); with `smooth` a crease
// sharper than the angle tolerance is rounded within the fraction
// roundness / 2 of each piece next to it (see geomops_solids.cpp). A merged
// surface that closes on itself comes back as a solid.
ON_Brep* RhinoMergeSrf(const ON_Brep& b0, const ON_Brep& b1, double tolerance, double angle_tolerance,
                       const ON_2dPoint* pick0, const ON_2dPoint* pick1, double roundness, bool smooth);
// Surfaces merged in order as RhinoMergeSrf merges the one-face breps of
// their brep forms: the first with the second, that with the third and so
// on; only the last result is made a brep. Null when a surface gives no
// face or a merge fails.
ON_Brep* RhinoMergeSrfs(const ON_Surface* const* surfaces, int count, double tolerance, double angle_tolerance,
                        double roundness, bool smooth);
// The profile revolved about the axis while following the rail (u along the
// rail, v along the profile; the profile's start runs along the rail). A
// rail circle about the axis in a plane square to it gives the exact surface
// of revolution; for a tilted rail the rail's rise along the axis is shared
// out in proportion to the distance from the axis, so points on the axis stay
// put and a profile from a planar rail to its centre sweeps the flat disc.
// Null when the profile starts on the axis or the axis has no length.
ON_NurbsSurface* RhinoRailRevolve(const ON_Curve* profile, const ON_Curve* rail, const ON_Line& axis,
                                  bool scale_height, ON_NurbsSurface* srf = nullptr);
// Least-squares rebuild to an exact degree and CV count keeping the ends
// (non-rational, clamped uniform knots over the curve's domain). A closed
// curve rebuilds to a closed periodic curve with cv_count distinct control
// points, smooth through its seam.
ON_NurbsCurve* RhinoRebuildCurve(const ON_Curve* curve, int degree, int cv_count);
// Non-rational curve of the degree that keeps within the tolerance of the
// curve, its ends kept and its parameters close to the curve's: the curve
// is first cut at corners whose tangents turn by more than angle_tolerance
// (radians), each smooth run is fitted, and the runs meet at
// full-multiplicity knots. New curve owned by the caller, or null for a
// degree outside 1..39, a tolerance that is not positive, a curve shorter
// than the tolerance, or a fit that cannot keep within it.
ON_NurbsCurve* RhinoFitCurve(const ON_Curve& curve, int degree, double tolerance, double angle_tolerance);
// Every place where the whole line through each point along dir meets the
// breps, in order along dir; out_indices holds each place's point index.
// False when nothing was met.
bool RhinoProjectPointsToBreps(const ON_SimpleArray<const ON_Brep*>& breps, const ON_SimpleArray<ON_3dPoint>& points,
                               const ON_3dVector& dir, ON_SimpleArray<ON_3dPoint>& out_points,
                               ON_SimpleArray<int>& out_indices, double tolerance);
// Points where a curve meets a brep's faces (trims respected), in order
// along the curve from its start; a crossing on a shared edge or vertex is
// given once (a line through a box edge gives two points). Overlaps are not
// looked for: overlap_curves stays empty, and a stretch of the curve lying
// in a face (a line in a plane) gives no points; a tangent touch is a
// point. False when the input is unusable or the engine fails; true with no
// points when the curve misses the brep.
bool RhinoCurveBrepIntersect(const ON_Curve* curve, const ON_Brep* brep, double tolerance,
                             ON_SimpleArray<ON_Curve*>& overlap_curves, ON_SimpleArray<ON_3dPoint>& points);
// Least-squares rebuild of a surface to exact degrees and control-point
// counts (non-rational, clamped uniform knots over the surface's domain;
// the boundary rows fitted to the boundary, so a closed surface stays
// closed). Null when a count is not above its degree or a degree is below 1.
ON_NurbsSurface* RhinoRebuildSurface(const ON_Surface* surface, int u_degree, int v_degree, int u_count,
                                     int v_count);
// Rebuilds one direction of a surface (dir 0 or 1) to point_count control
// points, degree 3 there (less when fewer points), by a least-squares fit on
// clamped uniform knots over its domain, the ends held; the other direction
// keeps its degree, knots and control-point count. The loft type and the
// tolerance are accepted and do not change the fit. Null when the surface
// has no NURBS form or point_count is below 2.
ON_NurbsSurface* RhinoRebuildSurfaceOneDirection(const ON_Surface* surface, int dir, int point_count, int loft_type,
                                                 double tolerance);
// Points where a curve crosses a trimmed face.
bool RhinoCurveFaceIntersect(const ON_Curve* curve, const ON_BrepFace* face, double tolerance,
                             ON_SimpleArray<ON_Curve*>& overlap_curves, ON_SimpleArray<ON_3dPoint>& points);
// Intersection curves of two untrimmed surfaces (owned by the caller).
bool RhinoIntersectSurfaces(const ON_Surface& s0, const ON_Surface& s1, double tolerance,
                            ON_SimpleArray<ON_Curve*>& curves, ON_SimpleArray<ON_3dPoint>* points = nullptr);
// Moves or scales picked components of a brep in place, neighbours following.
// Leaves the brep unchanged and returns false when it cannot.
bool RhinoTransformBrepComponents(ON_Brep* brep, int count, const ON_COMPONENT_INDEX* ci, const ON_Xform& xform,
                                  double tolerance, double time_limit, bool use_multiple_threads);
// Faces of one brep moved or scaled together, each by its own transform
// (xforms[k] for faces[k]; a face given twice takes both, in order). In a
// brep of planar faces and straight edges each picked face lands in its
// transformed plane, a vertex of one picked face takes that face's
// transform, a vertex of no picked face stays, and a vertex where picked
// faces with different transforms meet (their common edge) goes where the
// planes of all its faces meet: the picked faces' transformed planes and
// the other faces' planes through their settled vertices. False, and the
// brep unchanged, when the result is not a valid brep of the same kind.
bool RhinoTransformBrepFaces(ON_Brep* brep, int count, const ON_COMPONENT_INDEX* faces, const ON_Xform* xforms,
                             double tolerance);
