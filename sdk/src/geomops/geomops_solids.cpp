// Geometry operations that build solids from pieces: joining, merging two
// surfaces into one, revolving along a rail, rebuilding a curve and
// projecting points onto breps.
//
// RhinoRailRevolve: with the axis point a, the unit axis d and the profile's
// start P0 at height h0 = (P0 - a).d and distance r0 from the axis, a profile
// point at height h, radial coordinate x (towards P0) and lateral coordinate
// y (d x that) goes to
//     a + d*h + (x/r0) * (rail(u) - a - d*h0) + (y/r0) * (d x radial(rail(u)))
// where radial(q) is q's component across the axis. The profile's start runs
// exactly along the rail and points on the axis stay where they are. When the
// rail is a circle about the axis in a plane square to it (the coaxial case)
// this is the exact surface of revolution. For a tilted rail the rail's rise
// along the axis is shared out in proportion to the radial coordinate, so a
// profile from a point of a planar rail to its centre on the axis sweeps the
// flat disc bounded by the rail. The surface is the exact tensor product of
// the rail's and the profile's NURBS forms (u along the rail, v along the
// profile). With scale_height the profile's heights over h0 are scaled by the
// ratio of the rail start's distance from the axis to r0.
// Only the axis line counts: its two points may lie anywhere on it and it
// may point either way (C to T, C + 1000 n to C - 1000 n and C to C + n give
// one surface; the lateral term turns with the axis and so does its
// coordinate). A profile ending on the axis closes the surface there (a
// dome's top, a cap's centre, a cone's apex); a polygon rail (degree 1) and a
// straight profile to a point on the axis give the pyramid, each rail span a
// flat triangle. With scale_height and a profile that starts on the rail's
// start the ratio is 1.
//
// RhinoMergeSrf: the first pair of boundary sides that coincide within the
// tolerance (sides of b0 in the order v-max, v-min, u-max, u-min, each tried
// against b1's sides in the order v-min, v-max, u-min, u-max; collapsed sides
// never count) is the common edge. Both surfaces are brought to equal degree
// and knots along it (exact degree elevation and knot insertion after an
// affine reparameterisation; a reversed direction is reversed), the weights
// of b1 are scaled by one constant to meet b0's, and the two control nets are
// joined across the edge with a full-multiplicity knot; the edge row becomes
// the mean of the two. Across the edge each piece's parameter length is set
// to its mean length in that direction (an affine change that keeps the
// shape), so that meshing, closest points and
// integration see spans that follow the shape. The result keeps b0's
// orientation. Without `smooth`
// the merged surface is exactly the two pieces. With `smooth`, where the two
// pieces meet at an angle beyond the angle tolerance, the crease is rounded:
// the direction across the edge is raised to degree 2 at least,
// degree-many knots are inserted in each piece, evenly within the fraction
// roundness/2 of its parameter length next to the edge, and each control
// point of the edge row is moved onto the segment between its two neighbours
// (dividing it in the ratio of their distances from it). The surface is then
// tangent-continuous across the former edge and differs from the pieces only
// within that band, where it cuts a convex crease (and fills a concave one).
// Pick points are not used. Null when no sides coincide, when the
// common edge's parameterisations differ beyond an affine change and knot
// insertion, or when the result is not a valid face. A merged surface that
// closes on itself is returned as a solid.
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepLib.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GeomAdaptor_Surface.hxx>
#include <IntCurvesFace_ShapeIntersector.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <gp_Lin.hxx>

#include <algorithm>
#include <cmath>
#include <memory>

#include "geometry/on_nurbs_math.h"
#include "geomops/geomops_net.h"
#include "sweep/spline_fit.h"
#include "geomops/rebuild_curve.h"
#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "rhino_geomops.h"

namespace {

using gnet::HPoint;
using gnet::Net;
using gnet::Row;

int CountFaces(const TopoDS_Shape& s) {
  int n = 0;
  for (TopExp_Explorer ex(s, TopAbs_FACE); ex.More(); ex.Next()) n++;
  return n;
}

// The volume a closed face encloses, by the divergence theorem with Gauss
// points in every knot span: V = 1/3 of the integral of P . (Pu x Pv);
// positive when the face's normal points out. False for surfaces other than
// B-splines.
bool EnclosedVolume(const TopoDS_Face& face, double& volume) {
  Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(BRep_Tool::Surface(face));
  if (s.IsNull()) return false;
  double u0, u1, v0, v1;
  BRepTools::UVBounds(face, u0, u1, v0, v1);
  auto spans = [](const TColStd_Array1OfReal& k, double a, double b) {
    std::vector<double> out = {a};
    for (int i = k.Lower(); i <= k.Upper(); i++)
      if (k(i) > a && k(i) < b) out.push_back(k(i));
    out.push_back(b);
    return out;
  };
  const std::vector<double> us = spans(s->UKnots(), u0, u1), vs = spans(s->VKnots(), v0, v1);
  static const double g[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
  static const double w[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
  double sum = 0;
  gp_Pnt p;
  gp_Vec du, dv;
  // The adaptor keeps each span's polynomial form for its nine points.
  GeomAdaptor_Surface ev(s);
  for (size_t i = 0; i + 1 < us.size(); i++)
    for (size_t j = 0; j + 1 < vs.size(); j++) {
      const double hu = 0.5 * (us[i + 1] - us[i]), hv = 0.5 * (vs[j + 1] - vs[j]);
      for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
          ev.D1(us[i] + hu * (1 + g[a]), vs[j] + hv * (1 + g[b]), p, du, dv);
          sum += w[a] * w[b] * hu * hv * gp_Vec(p.XYZ()).Dot(du.Crossed(dv));
        }
    }
  volume = (face.Orientation() == TopAbs_REVERSED ? -sum : sum) / 3.0;
  return std::isfinite(volume);
}

// The B-spline basis functions of the given order and their first
// derivatives at t in the span [u[span], u[span + 1]] of the full knot
// vector u (the layer's knots with one more at each end).
void BasisWithDerivatives(const std::vector<double>& u, int span, double t, int order, double* n, double* dn) {
  double ders[2 * 8];
  onx::BasisDers(order, u.data() + 1, span - 1, t, 1, ders);
  std::copy(ders, ders + order, n);
  std::copy(ders + order, ders + 2 * order, dn);
}

// EnclosedVolume of the face MakeFace makes of the net's surface (its
// orientation forward), from the net itself: the same Gauss points in every
// knot span. False for nets of too high a degree.
bool NetVolume(const Net& net, double& volume) {
  if (!net.Valid() || net.order[0] > 8 || net.order[1] > 8) return false;
  std::vector<double> full[2];
  std::vector<double> breaks[2];
  for (int d = 0; d < 2; d++) {
    const std::vector<double>& k = net.knot[d];
    full[d].reserve(k.size() + 2);
    full[d].push_back(k.front());
    full[d].insert(full[d].end(), k.begin(), k.end());
    full[d].push_back(k.back());
    const double a = k[net.order[d] - 2], b = k[net.count[d] - 1];
    breaks[d].push_back(a);
    for (double t : k)
      if (t > a && t < b && t != breaks[d].back()) breaks[d].push_back(t);
    breaks[d].push_back(b);
  }
  static const double g[3] = {-0.7745966692414834, 0.0, 0.7745966692414834};
  static const double w[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
  const int ku = net.order[0], kv = net.order[1];
  double nu[3][8], dnu[3][8], nv[3][8], dnv[3][8];
  double sum = 0;
  int su = ku - 1;
  for (size_t i = 0; i + 1 < breaks[0].size(); i++) {
    const double hu = 0.5 * (breaks[0][i + 1] - breaks[0][i]);
    while (su + 1 < net.count[0] && !(full[0][su] <= breaks[0][i] && breaks[0][i] < full[0][su + 1])) su++;
    for (int a = 0; a < 3; a++) BasisWithDerivatives(full[0], su, breaks[0][i] + hu * (1 + g[a]), ku, nu[a], dnu[a]);
    int sv = kv - 1;
    for (size_t j = 0; j + 1 < breaks[1].size(); j++) {
      const double hv = 0.5 * (breaks[1][j + 1] - breaks[1][j]);
      while (sv + 1 < net.count[1] && !(full[1][sv] <= breaks[1][j] && breaks[1][j] < full[1][sv + 1])) sv++;
      for (int b = 0; b < 3; b++) BasisWithDerivatives(full[1], sv, breaks[1][j] + hv * (1 + g[b]), kv, nv[b], dnv[b]);
      for (int a = 0; a < 3; a++)
        for (int b = 0; b < 3; b++) {
          double A[4] = {0, 0, 0, 0}, Au[4] = {0, 0, 0, 0}, Av[4] = {0, 0, 0, 0};
          for (int r = 0; r < ku; r++) {
            const int ci = su - (ku - 1) + r;
            for (int c = 0; c < kv; c++) {
              const HPoint& h = net.At(ci, sv - (kv - 1) + c);
              const double f = nu[a][r] * nv[b][c], fu = dnu[a][r] * nv[b][c], fv = nu[a][r] * dnv[b][c];
              for (int m = 0; m < 4; m++) {
                A[m] += f * h[m];
                Au[m] += fu * h[m];
                Av[m] += fv * h[m];
              }
            }
          }
          if (!(A[3] != 0)) return false;
          const gp_XYZ P(A[0] / A[3], A[1] / A[3], A[2] / A[3]);
          const gp_XYZ Pu = (gp_XYZ(Au[0], Au[1], Au[2]) - P * Au[3]) / A[3];
          const gp_XYZ Pv = (gp_XYZ(Av[0], Av[1], Av[2]) - P * Av[3]) / A[3];
          sum += w[a] * w[b] * hu * hv * P.Dot(Pu.Crossed(Pv));
        }
    }
  }
  volume = sum / 3.0;
  return std::isfinite(volume);
}

// A single valid face that closes on itself (every edge a seam or
// degenerate) becomes a solid with its normal pointing out; other faces come
// back unchanged. `surface_volume`, when given, is EnclosedVolume of the
// face's surface taken forward.
TopoDS_Shape CloseFaceIntoSolid(const TopoDS_Face& face, const double* surface_volume = nullptr) {
  double volume = 0;
  if (!occt_bridge::IsClosedOriented(face)) return occt_bridge::CloseIntoSolid(face);
  if (surface_volume)
    volume = face.Orientation() == TopAbs_REVERSED ? -*surface_volume : *surface_volume;
  else if (!EnclosedVolume(face, volume))
    return occt_bridge::CloseIntoSolid(face);
  if (volume == 0) return occt_bridge::CloseIntoSolid(face);
  BRep_Builder bb;
  TopoDS_Shell shell;
  bb.MakeShell(shell);
  bb.Add(shell, volume > 0 ? face : TopoDS::Face(face.Reversed()));
  shell.Closed(true);
  TopoDS_Solid solid;
  bb.MakeSolid(solid);
  bb.Add(solid, shell);
  return solid;
}

// ---------------------------------------------------------------------------
// Merging.

// Moves side `side` (0 v-max, 1 v-min, 2 u-max, 3 u-min) of the net to v-max
// (to_end) or v-min, keeping the surface's orientation.
void BringSide(Net& n, int side, bool to_end) {
  const bool at_end = (side == 0 || side == 2);
  if (side >= 2) {
    gnet::Transpose(n);
    gnet::ReverseDir(n, 0);  // restores the orientation; the side stays a v side
  }
  if (at_end != to_end) {
    gnet::ReverseDir(n, 1);
    gnet::ReverseDir(n, 0);
  }
}

bool RowCollapsed(const Row& r, double tol) {
  const ON_3dPoint p0 = gnet::Euclid(r.cv[0]);
  for (const HPoint& h : r.cv)
    if (gnet::Euclid(h).DistanceTo(p0) > tol) return false;
  return true;
}

// Brings the u directions of a and b to one degree and one knot vector
// (b reparameterised onto a's domain).
bool MakeUCompatible(Net& a, Net& b) {
  gnet::ReparameterizeDir(b, 0, a.knot[0][a.order[0] - 2], a.knot[0][a.count[0] - 1]);
  const int order = std::max(a.order[0], b.order[0]);
  if (!gnet::ElevateDegreeDir(a, 0, order) || !gnet::ElevateDegreeDir(b, 0, order)) return false;
  const double len = std::fabs(a.knot[0].back() - a.knot[0].front());
  const std::vector<double> u = gnet::KnotUnion(a.knot[0], b.knot[0], 1e-9 * (len > 0 ? len : 1.0));
  if (!gnet::RefineDir(a, 0, u) || !gnet::RefineDir(b, 0, u)) return false;
  return a.count[0] == b.count[0];
}

// Compares a's last v row with b's first: points within tol and weights in
// one constant ratio (returned in *scale, b's weights times it give a's).
bool RowsMeet(const Net& a, const Net& b, double tol, double* scale) {
  const int ja = a.count[1] - 1;
  double ratio0 = 0;
  for (int i = 0; i < a.count[0]; i++) {
    const HPoint& ha = a.At(i, ja);
    const HPoint& hb = b.At(i, 0);
    if (gnet::Euclid(ha).DistanceTo(gnet::Euclid(hb)) > tol) return false;
    if (!(ha[3] > 0) || !(hb[3] > 0)) return false;
    const double r = ha[3] / hb[3];
    if (i == 0)
      ratio0 = r;
    else if (std::fabs(r - ratio0) > 1e-6 * ratio0)
      return false;
  }
  *scale = ratio0;
  return true;
}

// Mean length of the surface along v: polylines through 9 points of each
// of 4 v-curves spread over u, evaluated on the net (each v-curve's
// homogeneous points combined once from the rows about it).
double LengthAlongV(const Net& n) {
  const int o0 = n.order[0], o1 = n.order[1], c0 = n.count[0], c1 = n.count[1];
  if (o0 < 2 || o1 < 2 || o0 > onx::kMaxOrder || o1 > onx::kMaxOrder || c0 < o0 || c1 < o1) return 0.0;
  if ((int)n.knot[0].size() != o0 + c0 - 2 || (int)n.knot[1].size() != o1 + c1 - 2) return 0.0;
  if (n.cv.size() != (size_t)c0 * c1) return 0.0;
  const double* ku = n.knot[0].data();
  const double* kv = n.knot[1].data();
  const ON_Interval du(ku[o0 - 2], ku[c0 - 1]), dv(kv[o1 - 2], kv[c1 - 1]);
  const int nu = 4, nv = 8;
  std::vector<double> curve((size_t)c1 * 4);
  double basis[onx::kMaxOrder];
  double sum = 0;
  for (int i = 0; i < nu; i++) {
    const double u = du.ParameterAt((i + 0.5) / nu);
    const int span = onx::FindSpan(o0, c0, ku, u);
    onx::BasisDers(o0, ku, span, u, 0, basis);
    const int first = span - o0 + 2;
    for (int j = 0; j < c1; j++) {
      double* h = &curve[(size_t)j * 4];
      h[0] = h[1] = h[2] = h[3] = 0.0;
      for (int a = 0; a < o0; a++) {
        const HPoint& p = n.At(first + a, j);
        for (int c = 0; c < 4; c++) h[c] += basis[a] * p[c];
      }
    }
    auto at = [&](double v) {
      HPoint h{};
      onx::EvalCurveRaw(4, o1, c1, 4, kv, curve.data(), v, 0, 0, h.data());
      return gnet::Euclid(h);
    };
    ON_3dPoint prev = at(dv[0]);
    for (int j = 1; j <= nv; j++) {
      const ON_3dPoint p = at(dv.ParameterAt((double)j / nv));
      sum += p.DistanceTo(prev);
      prev = p;
    }
  }
  return sum / nu;
}

// Gives the v direction a parameter length equal to the piece's length
// along it (the start kept): an affine change, the surface stays the same.
void EvenV(Net& n) {
  const double len = LengthAlongV(n);
  if (!(len > 0) || !std::isfinite(len)) return;
  const double start = n.knot[1][n.order[1] - 2];
  gnet::ReparameterizeDir(n, 1, start, start + len);
}

// Inserts `count` knots within the fraction `band` of the v domain next to
// its end (at_end) or start.
void InsertBandKnots(Net& n, bool at_end, double band, int count) {
  const double a = n.knot[1][n.order[1] - 2];
  const double b = n.knot[1][n.count[1] - 1];
  const double len = b - a;
  for (int k = count; k >= 1; k--) {
    const double off = band * len * (double)k / count;
    double t = at_end ? b - off : a + off;
    // A place within rounding of a knot is that knot (the engine refuses
    // knots closer than that).
    for (double kt : n.knot[1])
      if (std::fabs(kt - t) <= 1e-9 * len) t = kt;
    gnet::InsertKnotDir(n, 1, t);  // a knot already at full multiplicity is left as it is
  }
}

// The merged net of a (edge at v-max) and b (edge at v-min), both already
// compatible along u with equal v degree.
Net JoinNets(const Net& a, const Net& b) {
  Net m;
  m.order[0] = a.order[0];
  m.order[1] = a.order[1];
  m.count[0] = a.count[0];
  m.count[1] = a.count[1] + b.count[1] - 1;
  m.knot[0] = a.knot[0];
  const int p = a.order[1] - 1;
  const double shift = a.knot[1].back() - b.knot[1].front();
  m.knot[1] = a.knot[1];
  for (size_t k = p; k < b.knot[1].size(); k++) m.knot[1].push_back(b.knot[1][k] + shift);
  m.cv.resize((size_t)m.count[0] * m.count[1]);
  const int ja = a.count[1] - 1;
  for (int i = 0; i < m.count[0]; i++) {
    for (int j = 0; j < ja; j++) m.At(i, j) = a.At(i, j);
    const HPoint& ha = a.At(i, ja);
    const HPoint& hb = b.At(i, 0);
    m.At(i, ja) = {0.5 * (ha[0] + hb[0]), 0.5 * (ha[1] + hb[1]), 0.5 * (ha[2] + hb[2]), 0.5 * (ha[3] + hb[3])};
    for (int j = 1; j < b.count[1]; j++) m.At(i, ja + j) = b.At(i, j);
  }
  return m;
}

// Moves row `j` onto the lines between its two neighbour rows (dividing each
// in the ratio of the neighbours' distances) wherever the two sides meet at
// more than the angle tolerance: the surface becomes tangent-continuous
// there and the crease is cut within the band of the neighbour rows.
void RoundSeam(Net& m, int j, double angle_tol) {
  if (j < 1 || j + 1 >= m.count[1]) return;
  for (int i = 0; i < m.count[0]; i++) {
    const ON_3dPoint p = gnet::Euclid(m.At(i, j));
    const ON_3dPoint a = gnet::Euclid(m.At(i, j - 1));
    const ON_3dPoint b = gnet::Euclid(m.At(i, j + 1));
    const ON_3dVector ta = p - a, tb = b - p;
    const double la = ta.Length(), lb = tb.Length();
    if (!(la > ON_ZERO_TOLERANCE) || !(lb > ON_ZERO_TOLERANCE)) continue;
    const double c = std::max(-1.0, std::min(1.0, (ta / la) * (tb / lb)));
    if (std::acos(c) <= angle_tol) continue;
    const ON_3dPoint q = a + (b - a) * (la / (la + lb));
    m.At(i, j) = gnet::Homog(q, m.At(i, j)[3]);
  }
}

ON_Brep* BrepOfNet(const Net& net) try {
  ON_NurbsSurface ns;
  if (!gnet::ToSurface(net, ns) || !ns.IsValid()) return nullptr;
  Handle(Geom_BSplineSurface) gs = occt_bridge::ToBSpline(ns);
  if (gs.IsNull()) return nullptr;
  TopoDS_Face face = occt_bridge::MakeFace(gs);  // checked there
  if (face.IsNull()) return nullptr;
  // The volume from the net when the face lies over its surface as made.
  double volume = 0;
  const bool known = BRep_Tool::Surface(face) == gs && occt_bridge::IsClosedOriented(face) && NetVolume(net, volume);
  ON_Brep* brep = occt_bridge::NewBrep(CloseFaceIntoSolid(face, known ? &volume : nullptr));
  // A face MakeFace made over the whole surface passes the shape check as
  // built (MakeFace checks the one kind that may not), and so does the
  // solid of that one closed face: the document need not check it again
  // (the finiteness rule it still applies).
  if (brep) occt_bridge::NoteSound(*brep);
  return brep;
} catch (const Standard_Failure&) {
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

bool JoinShapes(ON_Brep& b0, const ON_Brep& b1, double tolerance) {
  const TopoDS_Shape& s0 = occt_bridge::Shape(b0);
  const TopoDS_Shape& s1 = occt_bridge::Shape(b1);
  if (s0.IsNull() || s1.IsNull()) return false;
  const int faces = CountFaces(s0) + CountFaces(s1);
  if (faces == 0) return false;
  BRepBuilderAPI_Sewing sew(tolerance > 0 ? tolerance : 1e-6);
  sew.SetNonManifoldMode(false);
  for (TopExp_Explorer ex(s0, TopAbs_FACE); ex.More(); ex.Next()) sew.Add(ex.Current());
  for (TopExp_Explorer ex(s1, TopAbs_FACE); ex.More(); ex.Next()) sew.Add(ex.Current());
  sew.Perform();
  TopoDS_Shape sewn = sew.SewedShape();
  if (sewn.IsNull() || CountFaces(sewn) != faces) return false;
  // Joined when every face ended up in one shell.
  int shells = 0;
  TopoDS_Shape shell;
  for (TopExp_Explorer ex(sewn, TopAbs_SHELL); ex.More(); ex.Next()) {
    shells++;
    shell = ex.Current();
  }
  if (shells == 0 && faces == 1) shell = sewn;
  else if (shells != 1 || CountFaces(shell) != faces) return false;
  return occt_bridge::SetShape(b0, occt_bridge::CloseIntoSolid(shell));
}

}  // namespace

bool RhinoJoinBreps(ON_Brep& b0, const ON_Brep& b1, double tolerance, bool compact) {
  (void)compact;
  try {
    return JoinShapes(b0, b1, tolerance);
  } catch (const Standard_Failure&) {
    return false;
  }
}

namespace {

// The merge of two nets (see RhinoMergeSrf); false when no sides meet or the
// pieces cannot be brought to one degree.
bool MergeNets(const Net& n0, const Net& n1, double tol, double angle_tolerance, double roundness, bool smooth,
               Net& merged) {
  static const int kSides0[4] = {0, 1, 2, 3};
  static const int kSides1[4] = {1, 0, 3, 2};
  // Each side of n1 brought to v-min once.
  Net n1_at[4];
  for (int s1 = 0; s1 < 4; s1++) {
    n1_at[s1] = n1;
    BringSide(n1_at[s1], s1, false);
  }
  for (int s0 : kSides0) {
    Net a = n0;
    BringSide(a, s0, true);
    if (RowCollapsed(gnet::BoundaryRow(a, 0, a.count[1] - 1), tol)) continue;
    // The edge row's end points: making the rows compatible keeps them, so
    // rows whose ends are apart cannot meet.
    const ON_3dPoint a0 = gnet::Euclid(a.At(0, a.count[1] - 1)), a1 = gnet::Euclid(a.At(a.count[0] - 1, a.count[1] - 1));
    for (int s1 : kSides1) {
      const Net& at = n1_at[s1];
      if (RowCollapsed(gnet::BoundaryRow(at, 0, 0), tol)) continue;
      const ON_3dPoint b0 = gnet::Euclid(at.At(0, 0)), b1 = gnet::Euclid(at.At(at.count[0] - 1, 0));
      for (int reversed = 0; reversed < 2; reversed++) {
        if (reversed ? (a0.DistanceTo(b1) > tol || a1.DistanceTo(b0) > tol)
                     : (a0.DistanceTo(b0) > tol || a1.DistanceTo(b1) > tol))
          continue;
        Net aa = a, b = at;
        if (reversed) gnet::ReverseDir(b, 0);
        double scale = 1;
        if (!MakeUCompatible(aa, b) || !RowsMeet(aa, b, tol, &scale)) continue;
        for (HPoint& h : b.cv)
          for (double& c : h) c *= scale;
        // Across the joint each piece gets a parameter length in proportion
        // to its size, so the merged surface's spans follow its shape.
        EvenV(aa);
        EvenV(b);
        const bool round = smooth && roundness > 0;
        // A rounded crease needs at least degree 2 across the edge.
        const int order = std::max(std::max(aa.order[1], b.order[1]), round ? 3 : 2);
        if (!gnet::ElevateDegreeDir(aa, 1, order) || !gnet::ElevateDegreeDir(b, 1, order)) return false;
        if (round) {
          const double band = 0.5 * std::min(1.0, roundness);
          InsertBandKnots(aa, true, band, order - 1);
          InsertBandKnots(b, false, band, order - 1);
        }
        merged = JoinNets(aa, b);
        if (round) RoundSeam(merged, aa.count[1] - 1, angle_tolerance > 0 ? angle_tolerance : 0.0);
        return true;
      }
    }
  }
  return false;
}

// The net of a surface whose brep form is the one face of its NURBS form
// (what ON_Brep::Create makes of it); false when no face would be made.
bool FaceNet(const ON_NurbsSurface& ns, Net& net) {
  return occt_bridge::CanMakeFace(occt_bridge::ToBSpline(ns)) && gnet::FromSurface(ns, net);
}

}  // namespace

ON_Brep* RhinoMergeSrf(const ON_Brep& b0, const ON_Brep& b1, double tolerance, double angle_tolerance,
                       const ON_2dPoint* pick0, const ON_2dPoint* pick1, double roundness, bool smooth) {
  (void)pick0;
  (void)pick1;
  if (b0.FaceCount() != 1 || b1.FaceCount() != 1) return nullptr;
  const double tol = tolerance > 0 ? tolerance : 1e-6;
  Net n0, n1, m;
  if (!gnet::FromSurface(*b0.Face(0), n0) || !gnet::FromSurface(*b1.Face(0), n1)) return nullptr;
  if (!MergeNets(n0, n1, tol, angle_tolerance, roundness, smooth, m)) return nullptr;
  return BrepOfNet(m);
}

ON_Brep* RhinoMergeSrfs(const ON_Surface* const* surfaces, int count, double tolerance, double angle_tolerance,
                        double roundness, bool smooth) {
  if (!surfaces || count < 2) return nullptr;
  for (int i = 0; i < count; i++)
    if (!surfaces[i]) return nullptr;
  // The NURBS forms. A full turn of a closed profile has a solid for its
  // brep form, and an unclamped form a face over a segment of it: such
  // pieces are merged as breps.
  std::vector<ON_NurbsSurface> forms(count);
  bool plain = true;
  for (int i = 0; i < count && plain; i++) {
    if (const auto* rev = dynamic_cast<const ON_RevSurface*>(surfaces[i]))
      if (rev->m_curve && rev->m_curve->IsClosed() && std::fabs(rev->m_angle.Length() - 2.0 * ON_PI) <= ON_ZERO_TOLERANCE)
        plain = false;
    if (!surfaces[i]->GetNurbForm(forms[i])) return nullptr;
    for (int d = 0; d < 2; d++)
      if (!gnet::IsClamped(forms[i].m_order[d], forms[i].m_cv_count[d],
                           std::vector<double>(forms[i].m_knot[d].begin(), forms[i].m_knot[d].begin() + forms[i].KnotCount(d))))
        plain = false;
  }
  if (!plain) {
    std::unique_ptr<ON_Brep> merged(surfaces[0]->BrepForm());
    for (int i = 1; i < count && merged; i++) {
      std::unique_ptr<ON_Brep> next(surfaces[i]->BrepForm());
      if (!next) return nullptr;
      merged.reset(RhinoMergeSrf(*merged, *next, tolerance, angle_tolerance, nullptr, nullptr, roundness, smooth));
    }
    return merged.release();
  }
  const double tol = tolerance > 0 ? tolerance : 1e-6;
  try {
    Net m;
    if (!FaceNet(forms[0], m)) return nullptr;
    for (int i = 1; i < count; i++) {
      Net next, merged;
      if (!FaceNet(forms[i], next)) return nullptr;
      if (!MergeNets(m, next, tol, angle_tolerance, roundness, smooth, merged)) return nullptr;
      // Every merge but the last gives a face, as RhinoMergeSrf's brep does.
      ON_NurbsSurface ns;
      if (i + 1 < count && (!gnet::ToSurface(merged, ns) || !ns.IsValid() || !FaceNet(ns, merged))) return nullptr;
      m = std::move(merged);
    }
    return BrepOfNet(m);
  } catch (const Standard_Failure&) {
    return nullptr;
  }
}

ON_NurbsSurface* RhinoRailRevolve(const ON_Curve* profile, const ON_Curve* rail, const ON_Line& axis,
                                  bool scale_height, ON_NurbsSurface* srf) {
  if (!profile || !rail) return nullptr;
  ON_NurbsCurve pc, rc;
  if (!profile->GetNurbForm(pc) || !rail->GetNurbForm(rc)) return nullptr;
  if (!pc.IsValid() || !rc.IsValid()) return nullptr;
  ON_3dVector d = axis.to - axis.from;
  if (!d.Unitize()) return nullptr;
  const ON_3dPoint a = axis.from;

  ON_3dPoint p0;
  pc.GetCV(0, p0);
  const double h0 = (p0 - a) * d;
  const ON_3dVector r0v = (p0 - a) - d * h0;
  const double r0 = r0v.Length();
  if (!(r0 > ON_ZERO_TOLERANCE) || !std::isfinite(r0)) return nullptr;
  const ON_3dVector e1 = r0v / r0;
  const ON_3dVector e2 = ON_CrossProduct(d, e1);

  double height_scale = 1.0;
  if (scale_height) {
    const ON_3dPoint q = rail->PointAtStart();
    const double hq = (q - a) * d;
    height_scale = ((q - a) - d * hq).Length() / r0;
  }

  const int np = pc.CVCount(), nr = rc.CVCount();
  const bool rational = pc.IsRational() || rc.IsRational();
  ON_NurbsSurface* out = srf ? srf : new ON_NurbsSurface();
  if (!out->Create(3, rational, rc.Order(), pc.Order(), nr, np)) {
    if (!srf) delete out;
    return nullptr;
  }
  for (int k = 0; k < rc.KnotCount(); k++) out->SetKnot(0, k, rc.Knot(k));
  for (int k = 0; k < pc.KnotCount(); k++) out->SetKnot(1, k, pc.Knot(k));
  for (int i = 0; i < nr; i++) {
    ON_3dPoint ri;
    rc.GetCV(i, ri);
    const double wi = rc.Weight(i);
    const double hr = (ri - a) * d;
    const ON_3dVector radial = (ri - a) - d * hr;
    const ON_3dVector lateral = ON_CrossProduct(d, radial);
    for (int j = 0; j < np; j++) {
      ON_3dPoint pj;
      pc.GetCV(j, pj);
      const double wj = pc.Weight(j);
      const ON_3dVector q = pj - a;
      const double h = q * d, x = q * e1, y = q * e2;
      const double height = h0 + (h - h0) * height_scale + (hr - h0) * x / r0;
      const ON_3dPoint p = a + d * height + radial * (x / r0) + lateral * (y / r0);
      const double w = wi * wj;
      double* cv = out->CV(i, j);
      if (rational) {
        cv[0] = p.x * w; cv[1] = p.y * w; cv[2] = p.z * w; cv[3] = w;
      } else {
        cv[0] = p.x; cv[1] = p.y; cv[2] = p.z;
      }
    }
  }
  return out;
}

ON_NurbsCurve* RhinoRebuildCurve(const ON_Curve* curve, int degree, int cv_count) {
  if (!curve || degree < 1 || cv_count < degree + 1) return nullptr;
  if (curve->IsClosed()) return rhgeomops::RebuildClosedCurve(*curve, degree, cv_count);
  return rhgeomops::RebuildOpenCurve(*curve, degree, cv_count);
}

bool RhinoProjectPointsToBreps(const ON_SimpleArray<const ON_Brep*>& breps, const ON_SimpleArray<ON_3dPoint>& points,
                               const ON_3dVector& dir, ON_SimpleArray<ON_3dPoint>& out_points,
                               ON_SimpleArray<int>& out_indices, double tolerance) {
  ON_3dVector d = dir;
  if (!d.Unitize()) return false;
  const double tol = tolerance > 0 ? tolerance : 1e-6;
  const double reach = 1e9;
  bool any = false;
  for (int pi = 0; pi < points.Count(); pi++) {
    const ON_3dPoint& p = points[pi];
    if (!p.IsValid()) continue;
    std::vector<std::pair<double, ON_3dPoint>> hits;
    for (int bi = 0; bi < breps.Count(); bi++) {
      if (!breps[bi]) continue;
      const TopoDS_Shape& shape = occt_bridge::Shape(*breps[bi]);
      if (shape.IsNull()) continue;
      try {
        IntCurvesFace_ShapeIntersector inter;
        inter.Load(shape, tol);
        inter.Perform(gp_Lin(occt_bridge::ToPnt(p), gp_Dir(d.x, d.y, d.z)), -reach, reach);
        if (!inter.IsDone()) continue;
        for (int k = 1; k <= inter.NbPnt(); k++)
          hits.emplace_back(inter.WParameter(k), occt_bridge::FromPnt(inter.Pnt(k)));
      } catch (const Standard_Failure&) {
        continue;
      }
    }
    std::sort(hits.begin(), hits.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // A line through an edge meets both faces there: one place.
    for (size_t k = 0; k < hits.size(); k++) {
      if (k && hits[k].second.DistanceTo(hits[k - 1].second) <= tol) continue;
      out_points.Append(hits[k].second);
      out_indices.Append(pi);
      any = true;
    }
  }
  return any;
}
