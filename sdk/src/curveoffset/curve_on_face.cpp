// Curves on a brep face: offsets within the face (points moved along the
// face, interpolated in its parameters, lifted, cut by the trims) and ends
// extended along the face up to its boundary. Everything runs in the
// engine face's own parameters.
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepLib.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <Geom2dAPI_InterCurveCurve.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Line.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_Surface.hxx>
#include <IntRes2d_IntersectionPoint.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "../brep/occt_bridge.h"
#include "rhino_brepops.h"
#include "rhino_offset.h"

namespace {

using occt_bridge::FromPnt;
using occt_bridge::FromVec;
using occt_bridge::ToPnt;

// Samples along the curve for the offset's interpolation.
constexpr int kOffsetSamples = 64;
// Steps of the march along the face for one sample.
constexpr int kMarchSteps = 8;
// Samples of the interpolated curve tested against the trims.
constexpr int kTrimSamples = 200;

struct FaceData {
  TopoDS_Face face;
  Handle(Geom_Surface) surface;
  bool reversed = false;
};

bool Load(const ON_Brep& brep, int fi, FaceData* fd) {
  fd->face = occt_bridge::Face(brep, fi);
  if (fd->face.IsNull()) return false;
  fd->surface = BRep_Tool::Surface(fd->face);
  fd->reversed = fd->face.Orientation() == TopAbs_REVERSED;
  return !fd->surface.IsNull();
}

ON_3dVector Normal(const FaceData& fd, const gp_Pnt2d& uv, ON_3dPoint* p) {
  gp_Pnt P;
  gp_Vec du, dv;
  fd.surface->D1(uv.X(), uv.Y(), P, du, dv);
  *p = FromPnt(P);
  ON_3dVector n = ON_CrossProduct(FromVec(du), FromVec(dv));
  n.Unitize();
  return fd.reversed ? n * -1.0 : n;
}

// The 3-D curve of a curve in the face's parameters.
bool Lift(const FaceData& fd, const Handle(Geom2d_Curve) & c2, double f, double l, double tol, ON_NurbsCurve* out) {
  BRepBuilderAPI_MakeEdge me(c2, fd.surface, f, l);
  if (!me.IsDone()) return false;
  TopoDS_Edge e = me.Edge();
  if (!BRepLib::BuildCurves3d(e, std::max(tol * 0.01, 1e-7))) return false;
  double a = 0, b = 0;
  TopLoc_Location loc;
  Handle(Geom_Curve) c = BRep_Tool::Curve(e, loc, a, b);
  if (c.IsNull()) return false;
  return occt_bridge::FromGeom(c, a, b, *out) && out->IsValid();
}

}  // namespace

bool RhinoOffsetCurveOnSrf(const ON_Curve* curve, const ON_Brep* brep, int face_index, double distance,
                           double tolerance, ON_SimpleArray<ON_Curve*>& output) {
  if (!curve || !curve->IsValid() || !brep || !std::isfinite(distance)) return false;
  if (face_index < 0 || face_index >= brep->m_F.Count()) return false;
  const double tol = tolerance > 0 && std::isfinite(tolerance) ? tolerance : 0.001;
  std::vector<std::unique_ptr<ON_Curve>> found;
  try {
    FaceData fd;
    if (!Load(*brep, face_index, &fd)) return false;
    ShapeAnalysis_Surface sas(fd.surface);
    const ON_Interval dom = curve->Domain();
    const bool closed = curve->IsClosed();
    std::vector<gp_Pnt2d> uvs;
    const int n = closed ? kOffsetSamples : kOffsetSamples + 1;
    for (int i = 0; i < n; i++) {
      const double t = dom.ParameterAt((double)i / kOffsetSamples);
      ON_3dPoint P = curve->PointAt(t);
      const ON_3dVector T = curve->TangentAt(t);
      gp_Pnt2d uv = sas.ValueOfUV(ToPnt(P), tol * 0.01);
      for (int s = 0; s < kMarchSteps; s++) {
        ON_3dPoint X;
        const ON_3dVector N = Normal(fd, uv, &X);
        ON_3dVector D = ON_CrossProduct(N, T - N * (T * N));
        if (!D.Unitize()) break;
        uv = sas.NextValueOfUV(uv, ToPnt(X + D * (distance / kMarchSteps)), tol * 0.01);
      }
      if (!uvs.empty() && uvs.back().Distance(uv) <= 1e-12) continue;
      uvs.push_back(uv);
    }
    if (uvs.size() < 2) return false;
    Handle(TColgp_HArray1OfPnt2d) pts = new TColgp_HArray1OfPnt2d(1, (int)uvs.size());
    for (size_t i = 0; i < uvs.size(); i++) pts->SetValue((int)i + 1, uvs[i]);
    Geom2dAPI_Interpolate interp(pts, closed, 1e-9);
    interp.Perform();
    if (!interp.IsDone()) return false;
    Handle(Geom2d_BSplineCurve) c2 = interp.Curve();
    const double f = c2->FirstParameter(), l = c2->LastParameter();

    // Runs of the curve inside the trims.
    BRepTopAdaptor_FClass2d cls(fd.face, 1e-9);
    auto inside = [&](double t) { return cls.Perform(c2->Value(t)) != TopAbs_OUT; };
    auto edge = [&](double a, double b) {  // a inside, b outside (or the other way)
      const bool ia = inside(a);
      for (int k = 0; k < 40; k++) {
        const double m = 0.5 * (a + b);
        (inside(m) == ia ? a : b) = m;
      }
      return 0.5 * (a + b);
    };
    std::vector<std::pair<double, double>> runs;
    double run_start = 0;
    bool in = false;
    double prev = f;
    for (int i = 0; i <= kTrimSamples; i++) {
      const double t = f + (l - f) * i / kTrimSamples;
      const bool now = inside(t);
      if (i == 0) {
        in = now;
        run_start = f;
      } else if (now != in) {
        const double x = edge(prev, t);
        if (in) runs.emplace_back(run_start, x);
        run_start = x;
        in = now;
      }
      prev = t;
    }
    if (in) runs.emplace_back(run_start, l);
    for (const auto& r : runs) {
      if (r.second - r.first <= 1e-9 * (l - f)) continue;
      auto nc = std::make_unique<ON_NurbsCurve>();
      if (Lift(fd, c2, r.first, r.second, tol, nc.get())) found.push_back(std::move(nc));
    }
  } catch (Standard_Failure&) {
    return false;
  }
  if (found.empty()) return false;
  for (auto& c : found) output.Append(c.release());
  return true;
}

bool RhinoExtendCrvOnSrf(const ON_BrepFace& face, ON_Curve* curve, int end) {
  auto* nc = dynamic_cast<ON_NurbsCurve*>(curve);
  if (!nc || !nc->IsValid() || !face.m_brep || end < 0 || end > 2 || nc->IsClosed()) return false;
  constexpr double kTol = 1e-7;
  std::unique_ptr<ON_Curve> ext[2];
  try {
    FaceData fd;
    if (!Load(*face.m_brep, face.m_face_index, &fd)) return false;
    ShapeAnalysis_Surface sas(fd.surface);
    double u0, u1, v0, v1;
    fd.surface->Bounds(u0, u1, v0, v1);
    for (int side = 0; side < 2; side++) {
      if (end != 2 && end != side) continue;
      const ON_Interval dom = nc->Domain();
      const double t = side ? dom[1] : dom[0];
      const ON_3dPoint P = nc->PointAt(t);
      ON_3dVector T = nc->TangentAt(t);
      if (!side) T = T * -1.0;
      const gp_Pnt2d uv = sas.ValueOfUV(ToPnt(P), kTol);
      if (sas.Gap() > 1e-4) return false;  // the curve is off the face
      gp_Pnt X;
      gp_Vec su, sv;
      fd.surface->D1(uv.X(), uv.Y(), X, su, sv);
      const ON_3dVector a = FromVec(su), b = FromVec(sv);
      const double aa = a * a, ab = a * b, bb = b * b, at = a * T, bt = b * T, det = aa * bb - ab * ab;
      if (!(std::fabs(det) > 0)) continue;
      gp_Vec2d dir((bb * at - ab * bt) / det, (aa * bt - ab * at) / det);
      if (dir.Magnitude() <= 0) continue;
      dir.Normalize();
      Handle(Geom2d_Line) line = new Geom2d_Line(uv, gp_Dir2d(dir));
      std::vector<double> spans = {std::isfinite(u1 - u0) ? u1 - u0 : 1e6, std::isfinite(v1 - v0) ? v1 - v0 : 1e6};
      const double reach = 10.0 * (spans[0] + spans[1]) + 1.0;
      Handle(Geom2d_TrimmedCurve) ray = new Geom2d_TrimmedCurve(line, 0.0, reach);
      double best = -1;
      for (TopExp_Explorer ex(fd.face, TopAbs_EDGE); ex.More(); ex.Next()) {
        const TopoDS_Edge& e = TopoDS::Edge(ex.Current());
        double f = 0, l = 0;
        Handle(Geom2d_Curve) pc = BRep_Tool::CurveOnSurface(e, fd.face, f, l);
        if (pc.IsNull()) continue;
        Geom2dAPI_InterCurveCurve x(ray, new Geom2d_TrimmedCurve(pc, f, l), kTol);
        for (int i = 1; i <= x.NbPoints(); i++) {
          const double s = x.Intersector().Point(i).ParamOnFirst();
          if (s > 1e-9 && (best < 0 || s < best)) best = s;
        }
      }
      if (best <= 1e-9) continue;
      auto piece = std::make_unique<ON_NurbsCurve>();
      if (!Lift(fd, line, 0.0, best, 1e-6, piece.get())) continue;
      if (!side) piece->Reverse();
      ext[side] = std::move(piece);
    }
  } catch (Standard_Failure&) {
    return false;
  }
  if (!ext[0] && !ext[1]) return true;
  ON_SimpleArray<const ON_Curve*> in;
  if (ext[0]) in.Append(ext[0].get());
  in.Append(nc);
  if (ext[1]) in.Append(ext[1].get());
  ON_SimpleArray<ON_Curve*> joined;
  if (!RhinoMergeCurves(in, joined, 1e-6, true) || joined.Count() != 1) {
    for (int i = 0; i < joined.Count(); i++) delete joined[i];
    return false;
  }
  std::unique_ptr<ON_Curve> j(joined[0]);
  ON_NurbsCurve result;
  if (!j->GetNurbForm(result) || !result.IsValid()) return false;
  *nc = result;
  return true;
}
