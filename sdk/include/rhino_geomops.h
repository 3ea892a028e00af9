// Geometry operations of the host SDK that commands call by name.
#pragma once

#include "rhino_doc.h"

// Joins b1 into b0 in place (sewing at the tolerance). True when joined.
bool RhinoJoinBreps(ON_Brep& b0, const ON_Brep& b1, double tolerance, bool compact = true);
// New single-surface brep merging two single-face breps along a shared
// untrimmed edge; null when they do not meet.
ON_Brep* RhinoMergeSrf(const ON_Brep& b0, const ON_Brep& b1, double tolerance, double angle_tolerance,
                       const ON_2dPoint* pick0, const ON_2dPoint* pick1, double roundness, bool smooth);
// The profile revolved about the axis while following the rail.
ON_NurbsSurface* RhinoRailRevolve(const ON_Curve* profile, const ON_Curve* rail, const ON_Line& axis,
                                  bool scale_height, ON_NurbsSurface* srf = nullptr);
// Least-squares rebuild to an exact degree and CV count keeping the ends.
ON_NurbsCurve* RhinoRebuildCurve(const ON_Curve* curve, int degree, int cv_count);
// Every place where the whole line through each point along dir meets the breps.
bool RhinoProjectPointsToBreps(const ON_SimpleArray<const ON_Brep*>& breps, const ON_SimpleArray<ON_3dPoint>& points,
                               const ON_3dVector& dir, ON_SimpleArray<ON_3dPoint>& out_points,
                               ON_SimpleArray<int>& out_indices, double tolerance);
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
