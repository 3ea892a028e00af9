// Curves divided by arc length and curves pulled onto faces.
#include <BRepOffsetAPI_NormalProjection.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Curve.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

#include <algorithm>
#include <cmath>

#include "brep/occt_bridge.h"
#include "curvejoin/join_core.h"

bool RhinoRemoveShortSegments(ON_Curve* curve, double tolerance) {
  if (!curve) return false;
  if (tolerance == ON_UNSET_VALUE || !std::isfinite(tolerance) || tolerance < 0.0) tolerance = ON_ZERO_TOLERANCE;
  return curve->RemoveShortSegments(tolerance, true);
}

bool RhinoDivideCurve(const ON_Curve& curve, int seg_count, double seg_length, bool reverse, bool include_end,
                      ON_SimpleArray<ON_3dPoint>* points, ON_SimpleArray<double>* params) {
  if (!curve.IsValid()) return false;
  double L = 0.0;
  if (!curve.GetLength(&L) || !(L > 0.0) || !std::isfinite(L)) return false;
  // Division lengths from the start (or from the end when reversed).
  std::vector<double> at;
  if (seg_length > 0.0 && std::isfinite(seg_length)) {
    for (int k = 1; k * seg_length < L * (1.0 - 1e-12); k++) {
      at.push_back(k * seg_length);
      if (at.size() > 1000000) return false;
    }
  } else if (seg_count > 0) {
    for (int k = 1; k < seg_count; k++) at.push_back(L * k / seg_count);
  } else {
    return false;
  }
  const ON_Interval d = curve.Domain();
  std::vector<double> ts;
  for (double s : at) {
    double t;
    if (!curve.GetNormalizedArcLengthPoint(reverse ? 1.0 - s / L : s / L, &t)) return false;
    ts.push_back(t);
  }
  if (include_end && !curve.IsClosed()) ts.push_back(reverse ? d[0] : d[1]);
  if (ts.empty()) return false;
  for (double t : ts) {
    if (points) points->Append(curve.PointAt(t));
    if (params) params->Append(t);
  }
  return true;
}

bool RhinoPullCurveToFace(const ON_Curve* curve, const ON_BrepFace* face, double tolerance,
                          ON_SimpleArray<ON_Curve*>& pieces) {
  if (!curve || !curve->IsValid() || !face || !face->m_brep) return false;
  const TopoDS_Face F = occt_bridge::Face(*face->m_brep, face->m_face_index);
  if (F.IsNull()) return false;
  if (!(tolerance > 0.0) || !std::isfinite(tolerance)) tolerance = 1e-6;
  std::vector<std::unique_ptr<ON_Curve>> found;
  try {
    const TopoDS_Edge E = occt_bridge::MakeEdge(*curve);
    if (E.IsNull()) return false;
    BRepOffsetAPI_NormalProjection np(F);
    np.Add(E);
    np.SetParams(tolerance, std::max(tolerance * 1e-2, 1e-7), GeomAbs_C2, 14, 16);
    np.Compute3d(Standard_True);
    np.Build();
    if (!np.IsDone()) return false;
    for (TopExp_Explorer ex(np.Shape(), TopAbs_EDGE); ex.More(); ex.Next()) {
      const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
      if (BRep_Tool::Degenerated(e)) continue;
      TopLoc_Location loc;
      double f, l;
      Handle(Geom_Curve) c = BRep_Tool::Curve(e, loc, f, l);
      if (c.IsNull()) continue;
      if (!loc.IsIdentity()) c = Handle(Geom_Curve)::DownCast(c->Transformed(loc.Transformation()));
      auto nc = std::make_unique<ON_NurbsCurve>();
      if (occt_bridge::FromGeom(c, f, l, *nc) && nc->IsValid()) found.push_back(std::move(nc));
    }
  } catch (const Standard_Failure&) {
    return false;
  }
  if (found.empty()) return false;
  // Pieces that meet are one piece; each runs the way the curve runs, and
  // they come in the order of the curve.
  std::vector<std::unique_ptr<ON_Curve>> joined = curvejoin::JoinNearestEnds(std::move(found), tolerance, false);
  std::vector<std::pair<double, size_t>> order;
  for (size_t i = 0; i < joined.size(); i++) {
    double t0 = 0.0, t1 = 0.0;
    curve->GetClosestPoint(joined[i]->PointAtStart(), &t0);
    curve->GetClosestPoint(joined[i]->PointAtEnd(), &t1);
    if (t1 < t0 && !joined[i]->IsClosed()) {
      joined[i]->Reverse();
      std::swap(t0, t1);
    }
    order.emplace_back(t0, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& o : order) pieces.Append(joined[o.second].release());
  return true;
}
