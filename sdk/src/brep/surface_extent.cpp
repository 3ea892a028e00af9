// The extremes of B-spline and Bezier surfaces, searched over their Bezier
// patches: a patch lies in the hull of its control points (every weight
// positive), so halving the patches whose points reach past the best point
// found bounds everything between samples.
#include "brep/surface_extent.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <GeomConvert_BSplineSurfaceToBezierSurface.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_BezierSurface.hxx>
#include <Standard_Failure.hxx>
#include <TColGeom_Array2OfBezierSurface.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

namespace brepext {

namespace {

constexpr double kGap = 1e-12;               // of the surface's size: rounding of the halvings
constexpr int kMaxHalvings = 1 << 14;        // per coordinate and side: far past what any extreme needs

// A Bezier patch over [u0, u1] x [v0, v1] of the surface's parameters: its
// control points as (x w, y w, z w, w), u major (p[i * nv + j]).
struct Patch {
  double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
  int nu = 0, nv = 0;
  std::vector<std::array<double, 4>> p;
};

bool AddPatch(const Geom_BezierSurface& b, double u0, double u1, double v0, double v1, std::vector<Patch>& out) {
  Patch q;
  q.u0 = u0, q.u1 = u1, q.v0 = v0, q.v1 = v1;
  q.nu = b.NbUPoles(), q.nv = b.NbVPoles();
  for (int i = 1; i <= q.nu; i++)
    for (int j = 1; j <= q.nv; j++) {
      const gp_Pnt& x = b.Pole(i, j);
      const double w = b.IsURational() || b.IsVRational() ? b.Weight(i, j) : 1.0;
      if (!(w > 0)) return false;
      q.p.push_back({x.X() * w, x.Y() * w, x.Z() * w, w});
    }
  out.push_back(std::move(q));
  return true;
}

// The surface over the adaptor's parameter box as Bezier patches carrying
// the surface's own parameters. False for other kinds of surface.
bool Patches(const BRepAdaptor_Surface& s, std::vector<Patch>& out) {
  const double u0 = s.FirstUParameter(), u1 = s.LastUParameter(), v0 = s.FirstVParameter(),
               v1 = s.LastVParameter();
  if (!(u0 < u1 && v0 < v1)) return false;
  if (s.GetType() == GeomAbs_BSplineSurface) {
    Handle(Geom_BSplineSurface) bs = Handle(Geom_BSplineSurface)::DownCast(s.BSpline()->Copy());
    if (bs.IsNull()) return false;
    double a0, a1, b0, b1;
    bs->Bounds(a0, a1, b0, b1);
    if (u0 != a0 || u1 != a1 || v0 != b0 || v1 != b1) {
      if (!bs->IsUPeriodic() && (u0 < a0 || u1 > a1)) return false;
      if (!bs->IsVPeriodic() && (v0 < b0 || v1 > b1)) return false;
      bs->Segment(u0, u1, v0, v1);
    }
    GeomConvert_BSplineSurfaceToBezierSurface conv(bs);
    const int nu = conv.NbUPatches(), nv = conv.NbVPatches();
    TColStd_Array1OfReal uk(1, nu + 1), vk(1, nv + 1);
    conv.UKnots(uk);
    conv.VKnots(vk);
    TColGeom_Array2OfBezierSurface patches(1, nu, 1, nv);
    conv.Patches(patches);
    for (int i = 1; i <= nu; i++)
      for (int j = 1; j <= nv; j++)
        if (!AddPatch(*patches(i, j), uk(i), uk(i + 1), vk(j), vk(j + 1), out)) return false;
    return true;
  }
  if (s.GetType() == GeomAbs_BezierSurface) {
    Handle(Geom_BezierSurface) bz = Handle(Geom_BezierSurface)::DownCast(s.Bezier()->Copy());
    if (bz.IsNull() || u0 < 0 || u1 > 1 || v0 < 0 || v1 > 1) return false;
    if (u0 != 0 || u1 != 1 || v0 != 0 || v1 != 1) bz->Segment(u0, u1, v0, v1);  // over [0, 1] again, linearly
    return AddPatch(*bz, u0, u1, v0, v1, out);
  }
  return false;
}

// The halves of q across u (along = true) or v, by de Casteljau on the
// homogeneous points of each row.
void Halve(const Patch& q, bool along_u, Patch& a, Patch& b) {
  a = q, b = q;
  const int n = along_u ? q.nu : q.nv, rows = along_u ? q.nv : q.nu;
  auto at = [&](int k, int row) { return along_u ? k * q.nv + row : row * q.nv + k; };
  std::vector<std::array<double, 4>> w(n);
  for (int row = 0; row < rows; row++) {
    for (int k = 0; k < n; k++) w[k] = q.p[at(k, row)];
    for (int r = 0; r < n; r++) {
      a.p[at(r, row)] = w[0];
      b.p[at(n - 1 - r, row)] = w[n - 1 - r];
      for (int k = 0; k + 1 < n - r; k++)
        for (int c = 0; c < 4; c++) w[k][c] = 0.5 * (w[k][c] + w[k + 1][c]);
    }
  }
  if (along_u) a.u1 = b.u0 = 0.5 * (q.u0 + q.u1);
  else a.v1 = b.v0 = 0.5 * (q.v0 + q.v1);
}

struct Found {
  double best;
  double u, v;
  bool moved = false;
};

// Searches sign x coordinate c over the patches from `found.best`: pieces
// whose control points reach more than gap past the best corner seen are
// halved, highest first, across the direction the coordinate changes most.
// False past the halvings' limit.
bool Search(const std::vector<Patch>& patches, int c, double sign, double gap, Found& found) {
  struct Piece {
    double reach;
    Patch patch;
  };
  std::vector<Piece> pieces;
  std::vector<size_t> heap;
  auto less = [&](size_t x, size_t y) { return pieces[x].reach < pieces[y].reach; };
  auto offer = [&](Patch&& q) {
    double reach = -HUGE_VAL;
    for (const auto& x : q.p) reach = std::max(reach, sign * x[c] / x[3]);
    // The corners are points of the surface.
    const int corners[4][2] = {{0, 0}, {q.nu - 1, 0}, {0, q.nv - 1}, {q.nu - 1, q.nv - 1}};
    for (const auto& k : corners) {
      const auto& x = q.p[k[0] * q.nv + k[1]];
      const double f = sign * x[c] / x[3];
      if (f > found.best) {
        found.best = f, found.moved = true;
        found.u = k[0] ? q.u1 : q.u0, found.v = k[1] ? q.v1 : q.v0;
      }
    }
    pieces.push_back({reach, std::move(q)});
    heap.push_back(pieces.size() - 1);
    std::push_heap(heap.begin(), heap.end(), less);
  };
  for (const Patch& q : patches) offer(Patch(q));
  for (int n = 0; !heap.empty(); n++) {
    std::pop_heap(heap.begin(), heap.end(), less);
    const size_t top = heap.back();
    heap.pop_back();
    if (!(pieces[top].reach > found.best + gap)) return true;
    if (n >= kMaxHalvings) return false;
    const Patch q = std::move(pieces[top].patch);
    double du = 0, dv = 0;
    for (int i = 0; i < q.nu; i++)
      for (int j = 0; j < q.nv; j++) {
        const auto& x = q.p[i * q.nv + j];
        if (i + 1 < q.nu) du = std::max(du, std::fabs(q.p[(i + 1) * q.nv + j][c] / q.p[(i + 1) * q.nv + j][3] - x[c] / x[3]));
        if (j + 1 < q.nv) dv = std::max(dv, std::fabs(q.p[i * q.nv + j + 1][c] / q.p[i * q.nv + j + 1][3] - x[c] / x[3]));
      }
    Patch a, b;
    Halve(q, du >= dv, a, b);
    offer(std::move(a));
    offer(std::move(b));
  }
  return true;
}

}  // namespace

bool AddNetExtent(const BRepAdaptor_Surface& s, Bnd_Box& box) {
  try {
    std::vector<Patch> patches;
    if (!Patches(s, patches) || patches.empty()) return false;
    double size = 0;
    for (const Patch& q : patches)
      for (const auto& x : q.p) size = std::max({size, std::fabs(x[0] / x[3]), std::fabs(x[1] / x[3]), std::fabs(x[2] / x[3])});
    if (!std::isfinite(size)) return false;
    bool whole = true;
    for (int c = 0; c < 3; c++)
      for (double sign : {1.0, -1.0}) {
        Found found{-HUGE_VAL, 0, 0};
        if (!box.IsVoid()) {
          double lo[3], hi[3];
          box.Get(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]);
          found.best = sign > 0 ? hi[c] : -lo[c];
        }
        whole = Search(patches, c, sign, kGap * size, found) && whole;
        if (found.moved) box.Add(s.Value(found.u, found.v));
      }
    return whole;
  } catch (const Standard_Failure&) {
    return false;
  }
}

}  // namespace brepext
