#include "brep/grid_mesh.h"

#include <BRep_Builder.hxx>
#include <BSplCLib.hxx>
#include <Poly_Triangulation.hxx>
#include <Precision.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <math_Matrix.hxx>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numeric>
#include <utility>
#include <unordered_map>

namespace occt_bridge {

namespace {

// The mesher's edge angle (radians): the most an iso-line turns across one
// chord.
constexpr double kTurn = 0.5;
// Sample chords per interval when judging how densely to cut it.
constexpr int kSamples = 4;
constexpr int kMostPerInterval = 1024;
// The share of the deflection a grid square's triangles may stray from the
// surface as judged from its middles (the rest for what that judgement
// misses), and the most times the grid is cut finer to meet it.
constexpr double kStrayShare = 0.85;
constexpr int kMostRounds = 3;
constexpr size_t kMostNodes = size_t(4) << 20;

// One direction of the surface: its degree, its knot sequence and the
// breaks of the grid's range (the cuts and the knots between them).
struct Direction {
  int degree = 0;
  TColStd_Array1OfReal flat;  // knot sequence with repeats
  std::vector<double> breaks;
};

Direction DirectionOf(const Handle(Geom_BSplineSurface)& s, bool u, const std::vector<double>& cuts) {
  Direction d;
  d.degree = u ? s->UDegree() : s->VDegree();
  d.flat.Resize(1, u ? s->NbUPoles() + d.degree + 1 : s->NbVPoles() + d.degree + 1, false);
  if (u) s->UKnotSequence(d.flat);
  else s->VKnotSequence(d.flat);
  const double a = cuts.front(), b = cuts.back(), e = 1e-12 * (b - a);
  std::vector<double> all = cuts;
  for (int i = d.flat.Lower(); i <= d.flat.Upper(); i++)
    if (d.flat(i) > a + e && d.flat(i) < b - e) all.push_back(d.flat(i));
  std::sort(all.begin(), all.end());
  for (double t : all)
    if (d.breaks.empty() || t - d.breaks.back() > e) d.breaks.push_back(t);
  return d;
}

// The grid's parameters: each interval between breaks cut into `counts[k]`
// equal parts.
std::vector<double> Params(const Direction& d, const std::vector<int>& counts) {
  std::vector<double> t{d.breaks.front()};
  for (size_t k = 0; k + 1 < d.breaks.size(); k++) {
    const double a = d.breaks[k], b = d.breaks[k + 1];
    for (int q = 1; q < counts[k]; q++) t.push_back(a + (b - a) * q / counts[k]);
    t.push_back(b);
  }
  return t;
}

// Non-zero basis values of each parameter: the first pole's index (from 0)
// and degree + 1 values.
void Basis(const Direction& d, const std::vector<double>& ts, std::vector<int>& first, std::vector<double>& values) {
  const int order = d.degree + 1;
  first.resize(ts.size());
  values.resize(ts.size() * order);
  math_Matrix m(1, 1, 1, order);
  for (size_t k = 0; k < ts.size(); k++) {
    int f = 0;
    BSplCLib::EvalBsplineBasis(0, order, d.flat, ts[k], f, m);
    first[k] = f - 1;
    for (int q = 0; q < order; q++) values[k * order + q] = m(1, q + 1);
  }
}

// The surface's poles times their weights, and the weights, u major.
struct Homogeneous {
  int nu = 0, nv = 0;
  std::vector<std::array<double, 4>> h;
};

Homogeneous HomogeneousOf(const Handle(Geom_BSplineSurface)& s) {
  Homogeneous n;
  n.nu = s->NbUPoles(), n.nv = s->NbVPoles();
  n.h.resize((size_t)n.nu * n.nv);
  const TColgp_Array2OfPnt& poles = s->Poles();
  const TColStd_Array2OfReal* weights = s->Weights();
  for (int a = 0; a < n.nu; a++)
    for (int b = 0; b < n.nv; b++) {
      const gp_Pnt& p = poles(poles.LowerRow() + a, poles.LowerCol() + b);
      const double w = weights ? (*weights)(weights->LowerRow() + a, weights->LowerCol() + b) : 1.0;
      n.h[(size_t)a * n.nv + b] = {w * p.X(), w * p.Y(), w * p.Z(), w};
    }
  return n;
}

// Points of the surface at every pair of parameters, u major.
bool Points(const Homogeneous& net, const Direction& du, const Direction& dv, const std::vector<double>& us,
            const std::vector<double>& vs, std::vector<gp_Pnt>& out) {
  std::vector<int> fu, fv;
  std::vector<double> bu, bv;
  Basis(du, us, fu, bu);
  Basis(dv, vs, fv, bv);
  const int ou = du.degree + 1, ov = dv.degree + 1;
  out.resize(us.size() * vs.size());
  for (size_t i = 0; i < us.size(); i++)
    for (size_t j = 0; j < vs.size(); j++) {
      double x = 0, y = 0, z = 0, w = 0;
      for (int a = 0; a < ou; a++) {
        const int pi = fu[i] + a;
        if (pi < 0 || pi >= net.nu) return false;
        for (int b = 0; b < ov; b++) {
          const int pj = fv[j] + b;
          if (pj < 0 || pj >= net.nv) return false;
          const double c = bu[i * ou + a] * bv[j * ov + b];
          const std::array<double, 4>& q = net.h[(size_t)pi * net.nv + pj];
          x += c * q[0], y += c * q[1], z += c * q[2], w += c * q[3];
        }
      }
      if (!(std::abs(w) > 0)) return false;
      const gp_Pnt p(x / w, y / w, z / w);
      if (!std::isfinite(p.X()) || !std::isfinite(p.Y()) || !std::isfinite(p.Z())) return false;
      out[i * vs.size() + j] = p;
    }
  return true;
}

// The index in `t` of each cut (the nearest parameter).
std::vector<size_t> CutIndices(const std::vector<double>& t, const std::vector<double>& cuts) {
  std::vector<size_t> at;
  for (double c : cuts)
    at.push_back((size_t)(std::min_element(t.begin(), t.end(),
                                           [c](double a, double b) { return std::abs(a - c) < std::abs(b - c); }) -
                          t.begin()));
  return at;
}

// Parts each interval needs, judged on sample lines: `line(r, k)`
// gives point k of sample line r (kSamples chords per interval).
template <class Line>
std::vector<int> Counts(size_t intervals, size_t lines, const Line& line, double deflection, std::vector<int>& most) {
  std::vector<int> counts(intervals, 1);
  most.assign(intervals, 1);
  const double sag_limit = 0.5 * deflection;
  for (size_t k = 0; k < intervals; k++) {
    double need = 1, longest = 0;
    for (size_t r = 0; r < lines; r++) {
      const size_t at = k * kSamples;
      double length = 0, turn = 0, sag = 0;
      for (int q = 0; q < kSamples; q++) length += line(r, at + q).Distance(line(r, at + q + 1));
      longest = std::max(longest, length);
      if (!(length > Precision::Confusion())) continue;
      for (int q = 1; q < kSamples; q++) {
        const gp_Pnt &a = line(r, at + q - 1), &b = line(r, at + q), &c = line(r, at + q + 1);
        const gp_Vec ab(a, b), bc(b, c), ac(a, c);
        const double chord = ac.Magnitude();
        if (chord > gp::Resolution()) sag = std::max(sag, ab.Crossed(ac).Magnitude() / chord);
        if (ab.Magnitude() > gp::Resolution() && bc.Magnitude() > gp::Resolution()) turn += ab.Angle(bc);
      }
      // Sag goes with the square of the chord; the sampled joints see
      // kSamples - 1 of the kSamples chords' turn.
      need = std::max(need, 0.5 * kSamples * std::sqrt(sag / sag_limit));
      need = std::max(need, turn * kSamples / (kSamples - 1) / kTurn);
    }
    most[k] = (int)std::min(std::max(1.0, std::floor(longest / deflection)), (double)kMostPerInterval);
    counts[k] = (int)std::min(std::ceil(need - 1e-9), (double)most[k]);
  }
  return counts;
}

// The intervals between breaks that the parameters a..b overlap: [first,
// last].
std::pair<size_t, size_t> IntervalsOf(const std::vector<double>& breaks, double a, double b) {
  const double e = 1e-12 * (breaks.back() - breaks.front());
  const size_t first = (size_t)(std::upper_bound(breaks.begin(), breaks.end(), a + e) - breaks.begin());
  const size_t last = (size_t)(std::lower_bound(breaks.begin(), breaks.end(), b - e) - breaks.begin());
  const size_t top = breaks.size() - 2;
  return {std::min(first > 0 ? first - 1 : 0, top), std::min(last > 0 ? last - 1 : 0, top)};
}

// How far the grid's triangles stray from the surface, judged from the
// surface at the middles of each square's sides and at its centre (the
// middle of either diagonal): across a triangle, its distance from the
// surface is near the quadratic that is nought at its corners and the
// middles' distances from its plane at its sides' middles. A square (but
// in a flat cell) straying more than `limit` asks its intervals to be cut
// finer, by the square root of how far over it is (the distance goes with
// the square of the size), along the directions whose sides stray most.
// False when a point is not finite.
bool Finer(const Homogeneous& net, const Direction& du, const Direction& dv, const std::vector<double>& tu,
           const std::vector<double>& tv, const std::vector<bool>& flat, double limit, std::vector<double>& fu,
           std::vector<double>& fv) {
  const size_t nu = tu.size(), nv = tv.size();
  std::vector<double> mu, mv;
  for (size_t i = 0; i < nu; i++) {
    if (i > 0) mu.push_back(0.5 * (tu[i - 1] + tu[i]));
    mu.push_back(tu[i]);
  }
  for (size_t j = 0; j < nv; j++) {
    if (j > 0) mv.push_back(0.5 * (tv[j - 1] + tv[j]));
    mv.push_back(tv[j]);
  }
  std::vector<gp_Pnt> m;
  if (!Points(net, du, dv, mu, mv, m)) return false;
  const size_t w = mv.size();
  auto at = [&](size_t i, size_t j) -> const gp_XYZ& { return m[i * w + j].XYZ(); };
  // The worst of the quadratic over a triangle with corners p and its
  // sides' middles' surface points s (side k from corner k to k + 1).
  auto stray = [](const gp_XYZ* p, const gp_XYZ* s, double* side) {
    gp_XYZ n = (p[1] - p[0]).Crossed(p[2] - p[0]);
    const double area = n.Modulus();
    if (!(area > gp::Resolution())) return 0.0;
    n /= area;
    for (int k = 0; k < 3; k++) side[k] = n.Dot(s[k] - 0.5 * (p[k] + p[(k + 1) % 3]));
    double worst = 0;
    constexpr int kSteps = 6;
    for (int a = 0; a <= kSteps; a++)
      for (int b = 0; a + b <= kSteps; b++) {
        const double l0 = double(a) / kSteps, l1 = double(b) / kSteps, l2 = 1 - l0 - l1;
        worst = std::max(worst, 4 * std::abs(l0 * l1 * side[0] + l1 * l2 * side[1] + l2 * l0 * side[2]));
      }
    return worst;
  };
  for (size_t i = 0; i + 1 < nu; i++)
    for (size_t j = 0; j + 1 < nv; j++) {
      if (flat[i * (nv - 1) + j]) continue;
      const size_t I = 2 * i, J = 2 * j;
      const gp_XYZ &a = at(I, J), &b = at(I + 2, J), &c = at(I + 2, J + 2), &d = at(I, J + 2);
      const gp_XYZ &u0 = at(I + 1, J), &u1 = at(I + 1, J + 2), &v0 = at(I, J + 1), &v1 = at(I + 2, J + 1),
                   &centre = at(I + 1, J + 1);
      // The split GridTriangles makes: along the shorter diagonal.
      double worst = 0, su = 0, sv = 0, sd = 0, side[3];
      auto take = [&](const gp_XYZ& p0, const gp_XYZ& p1, const gp_XYZ& p2, const gp_XYZ& s0, const gp_XYZ& s1,
                      const gp_XYZ& s2, int u_side, int v_side) {
        const gp_XYZ p[3] = {p0, p1, p2}, s[3] = {s0, s1, s2};
        worst = std::max(worst, stray(p, s, side));
        su = std::max(su, std::abs(side[u_side]));
        sv = std::max(sv, std::abs(side[v_side]));
        sd = std::max(sd, std::abs(side[3 - u_side - v_side]));
      };
      // A square with a side collapsed (at a pole) is one triangle of its
      // other three corners, the side it lost replaced by the one beside.
      const double tol2 = Precision::SquareConfusion();
      if ((a - b).SquareModulus() <= tol2) take(b, c, d, v1, u1, v0, 1, 0);
      else if ((c - d).SquareModulus() <= tol2) take(a, b, c, u0, v1, v0, 0, 1);
      else if ((a - d).SquareModulus() <= tol2) take(a, b, c, u0, v1, u1, 0, 1);
      else if ((b - c).SquareModulus() <= tol2) take(a, b, d, u0, u1, v0, 0, 2);
      else if ((a - c).SquareModulus() <= (b - d).SquareModulus()) {
        take(a, b, c, u0, v1, centre, 0, 1);
        take(a, c, d, centre, u1, v0, 1, 2);
      } else {
        take(a, b, d, u0, centre, v0, 0, 2);
        take(b, c, d, v1, u1, centre, 1, 0);
      }
      if (worst <= limit) continue;
      const double f = std::sqrt(worst / limit);
      // The diagonal bowing past both sides is the surface's twist: both
      // directions are cut finer.
      const bool twist = sd > su + sv;
      // A square over several intervals spans lines left out (a narrow
      // rounded joint): cutting its intervals finer would not bring them
      // back.
      const auto ku = IntervalsOf(du.breaks, tu[i], tu[i + 1]), kv = IntervalsOf(dv.breaks, tv[j], tv[j + 1]);
      if ((twist || 2 * su >= sv) && ku.first == ku.second) fu[ku.first] = std::max(fu[ku.first], f);
      if ((twist || 2 * sv >= su) && kv.first == kv.second) fv[kv.first] = std::max(fv[kv.first], f);
    }
  return true;
}

// Triangles of a planar loop by cutting off ears (counter-clockwise about
// `normal`); false when some loop is left uncut.
bool EarCut(const std::vector<gp_Pnt>& pts, const std::vector<int>& loop, const gp_Dir& normal,
            std::vector<std::array<int, 3>>& tris) {
  const gp_Dir x = std::abs(normal.X()) < 0.9 ? gp_Dir(gp_Vec(normal).Crossed(gp_Vec(1, 0, 0)))
                                              : gp_Dir(gp_Vec(normal).Crossed(gp_Vec(0, 1, 0)));
  const gp_Dir y = normal.Crossed(x);
  std::vector<gp_XY> p(loop.size());
  for (size_t i = 0; i < loop.size(); i++) {
    const gp_XYZ v = pts[loop[i]].XYZ();
    p[i] = gp_XY(v.Dot(x.XYZ()), v.Dot(y.XYZ()));
  }
  std::vector<int> idx(loop.size());
  std::iota(idx.begin(), idx.end(), 0);
  auto cross = [&](int a, int b, int c) { return (p[b] - p[a]) ^ (p[c] - p[a]); };
  double span = 0;
  for (const gp_XY& q : p) span = std::max(span, q.Modulus());
  const double eps = 1e-14 * span * span;
  // The search for the next ear goes on from the last one: a convex loop
  // gives one at every step.
  size_t i = 0;
  while (idx.size() > 3) {
    bool cut = false;
    for (size_t tried = 0; tried < idx.size() && !cut; tried++, i++) {
      i %= idx.size();
      const int a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i], c = idx[(i + 1) % idx.size()];
      if (cross(a, b, c) <= eps) continue;
      bool empty = true;
      for (int o : idx) {
        if (o == a || o == b || o == c) continue;
        if (cross(a, b, o) >= -eps && cross(b, c, o) >= -eps && cross(c, a, o) >= -eps) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      tris.push_back({loop[a], loop[b], loop[c]});
      idx.erase(idx.begin() + i);
      cut = true;
      break;
    }
    if (!cut) return false;
  }
  if (cross(idx[0], idx[1], idx[2]) <= eps) return false;
  tris.push_back({loop[idx[0]], loop[idx[1]], loop[idx[2]]});
  return true;
}

// Drops the grid lines (but the cuts) that lie nearer than `gap` to the
// line kept before them everywhere, and a line kept that near a cut after
// it: the knot rows of a rounded joint far narrower than the deflection.
// A dropped point lies within `gap` of a kept neighbour, so within `gap` of
// the chord that skips it.
void Thin(std::vector<double>& tu, std::vector<double>& tv, const std::vector<double>& us,
          const std::vector<double>& vs, double gap, std::vector<gp_Pnt>& pts) {
  const size_t nu = tu.size(), nv = tv.size();
  auto keep_along = [&](size_t n, size_t across, const std::vector<double>& t, const std::vector<double>& cuts,
                        const std::function<const gp_Pnt&(size_t line, size_t k)>& at) {
    std::vector<bool> cut(n, false), keep(n, false);
    for (size_t k : CutIndices(t, cuts)) cut[k] = true;
    cut.front() = cut.back() = true;
    auto apart = [&](size_t a, size_t b) {
      for (size_t r = 0; r < across; r++)
        if (at(r, a).Distance(at(r, b)) >= gap) return true;
      return false;
    };
    size_t last = 0;
    for (size_t k = 0; k < n; k++) {
      if (!cut[k] && !apart(last, k)) continue;
      if (cut[k] && k > 0 && !cut[last] && !apart(last, k)) keep[last] = false;
      keep[k] = true;
      last = k;
    }
    return keep;
  };
  const std::vector<bool> ku = keep_along(nu, nv, tu, us, [&](size_t r, size_t k) -> const gp_Pnt& { return pts[k * nv + r]; });
  const std::vector<bool> kv = keep_along(nv, nu, tv, vs, [&](size_t r, size_t k) -> const gp_Pnt& { return pts[r * nv + k]; });
  std::vector<double> nu_t, nv_t;
  std::vector<gp_Pnt> kept;
  for (size_t j = 0; j < nv; j++)
    if (kv[j]) nv_t.push_back(tv[j]);
  for (size_t i = 0; i < nu; i++) {
    if (!ku[i]) continue;
    nu_t.push_back(tu[i]);
    for (size_t j = 0; j < nv; j++)
      if (kv[j]) kept.push_back(pts[i * nv + j]);
  }
  tu.swap(nu_t);
  tv.swap(nv_t);
  pts.swap(kept);
}

// The grid's points and its nodes: a closed direction's two ends and a
// collapsed side share one node.
struct Nodes {
  const std::vector<gp_Pnt>& pts;
  size_t nu, nv;
  std::vector<int> node;
  int At(size_t i, size_t j) const { return node[i * nv + j]; }
};

// Triangles of a flat cell (i0..i1 x j0..j1) from its outline alone; false
// when the outline does not cut into ears.
bool OutlineTriangles(const Nodes& g, size_t i0, size_t i1, size_t j0, size_t j1,
                      std::vector<std::array<int, 3>>& tris) {
  // The boundary, counter-clockwise in the parameters, once round.
  std::vector<int> loop;
  auto add = [&](size_t i, size_t j) {
    const int n = g.At(i, j);
    if (loop.empty() || loop.back() != n) loop.push_back(n);
  };
  for (size_t i = i0; i < i1; i++) add(i, j0);
  for (size_t j = j0; j < j1; j++) add(i1, j);
  for (size_t i = i1; i > i0; i--) add(i, j1);
  for (size_t j = j1; j > j0; j--) add(i0, j);
  while (loop.size() > 1 && loop.back() == loop.front()) loop.pop_back();
  // A side that runs out and back (a closed direction's seam up to a
  // collapsed side) is no part of the outline.
  for (bool again = true; again && loop.size() >= 3;) {
    again = false;
    for (size_t k = 0; k < loop.size() && loop.size() >= 3; k++) {
      const size_t n = loop.size(), b = (k + 1) % n, c = (k + 2) % n;
      if (loop[k] != loop[c]) continue;
      // a, b, a: b and the second a go.
      const size_t hi = std::max(b, c), lo = std::min(b, c);
      loop.erase(loop.begin() + hi);
      loop.erase(loop.begin() + lo);
      again = true;
      break;
    }
  }
  if (loop.size() < 3) return false;
  gp_XYZ newell(0, 0, 0);
  for (size_t k = 0; k < loop.size(); k++)
    newell += g.pts[loop[k]].XYZ().Crossed(g.pts[loop[(k + 1) % loop.size()]].XYZ());
  if (!(newell.Modulus() > gp::Resolution())) return false;
  std::vector<std::array<int, 3>> cut;
  if (!EarCut(g.pts, loop, gp_Dir(newell), cut)) return false;
  tris.insert(tris.end(), cut.begin(), cut.end());
  return true;
}

// Two triangles a grid square of the cell, split along its shorter diagonal.
void GridTriangles(const Nodes& g, size_t i0, size_t i1, size_t j0, size_t j1, std::vector<std::array<int, 3>>& tris) {
  for (size_t i = i0; i < i1; i++)
    for (size_t j = j0; j < j1; j++) {
      const int a = g.At(i, j), b = g.At(i + 1, j), c = g.At(i + 1, j + 1), d = g.At(i, j + 1);
      if (g.pts[a].SquareDistance(g.pts[c]) <= g.pts[b].SquareDistance(g.pts[d])) {
        tris.push_back({a, b, c});
        tris.push_back({a, c, d});
      } else {
        tris.push_back({a, b, d});
        tris.push_back({b, c, d});
      }
    }
}

// The triangulation of the triangles with two corners apart, holding only
// the nodes they use (numbered from 1); null when none is left.
Handle(Poly_Triangulation) Triangulation(const std::vector<gp_Pnt>& pts, const std::vector<std::array<int, 3>>& tris,
                                         double deflection) {
  std::vector<int> local;
  std::vector<std::array<int, 3>> kept;
  std::unordered_map<int, int> number;
  for (const auto& t : tris) {
    if (t[0] == t[1] || t[1] == t[2] || t[0] == t[2]) continue;
    std::array<int, 3> k{};
    for (int q = 0; q < 3; q++) {
      auto it = number.find(t[q]);
      if (it == number.end()) {
        it = number.emplace(t[q], (int)local.size() + 1).first;
        local.push_back(t[q]);
      }
      k[q] = it->second;
    }
    kept.push_back(k);
  }
  if (kept.empty()) return nullptr;
  Handle(Poly_Triangulation) tri = new Poly_Triangulation((int)local.size(), (int)kept.size(), false);
  for (size_t k = 0; k < local.size(); k++) tri->SetNode((int)k + 1, pts[local[k]]);
  for (size_t k = 0; k < kept.size(); k++) tri->SetTriangle((int)k + 1, Poly_Triangle(kept[k][0], kept[k][1], kept[k][2]));
  tri->Deflection(deflection);
  return tri;
}

}  // namespace

bool GridMesh(const Handle(Geom_BSplineSurface)& s, const std::vector<double>& us, const std::vector<double>& vs,
              const std::vector<TopoDS_Face>& cells, const std::vector<bool>& flat, double deflection) {
  if (s.IsNull() || s->IsUPeriodic() || s->IsVPeriodic() || us.size() < 2 || vs.size() < 2) return false;
  if (cells.size() != (us.size() - 1) * (vs.size() - 1) || flat.size() != cells.size()) return false;
  if (!(deflection > 0) || !std::isfinite(deflection)) return false;
  const Direction du = DirectionOf(s, true, us), dv = DirectionOf(s, false, vs);
  const size_t iu = du.breaks.size() - 1, iv = dv.breaks.size() - 1;
  if ((iu * kSamples + 1) * (iv * kSamples + 1) > kMostNodes) return false;

  const Homogeneous net = HomogeneousOf(s);
  // Sample grid: kSamples chords per interval each way.
  std::vector<gp_Pnt> sample;
  const std::vector<double> su = Params(du, std::vector<int>(iu, kSamples)), sv = Params(dv, std::vector<int>(iv, kSamples));
  if (!Points(net, du, dv, su, sv, sample)) return false;
  const size_t nsv = sv.size();
  std::vector<int> most_u, most_v;
  std::vector<int> cu =
      Counts(iu, nsv, [&](size_t r, size_t k) -> const gp_Pnt& { return sample[k * nsv + r]; }, deflection, most_u);
  std::vector<int> cv = Counts(
      iv, su.size(), [&](size_t r, size_t k) -> const gp_Pnt& { return sample[r * nsv + k]; }, deflection, most_v);
  std::vector<double> tu, tv;
  std::vector<gp_Pnt> pts;
  // The grid, cut finer where its squares stray more than the deflection.
  for (int round = 0;; round++) {
    tu = Params(du, cu), tv = Params(dv, cv);
    if (tu.size() * tv.size() > kMostNodes) return false;
    if (!Points(net, du, dv, tu, tv, pts)) return false;
    Thin(tu, tv, us, vs, 0.5 * deflection, pts);
    if (round == kMostRounds) break;
    const std::vector<size_t> ui = CutIndices(tu, us), vi = CutIndices(tv, vs);
    std::vector<bool> flat_square((tu.size() - 1) * (tv.size() - 1), false);
    for (size_t ci = 0; ci + 1 < us.size(); ci++)
      for (size_t cj = 0; cj + 1 < vs.size(); cj++)
        if (flat[ci * (vs.size() - 1) + cj])
          for (size_t i = ui[ci]; i < ui[ci + 1]; i++)
            for (size_t j = vi[cj]; j < vi[cj + 1]; j++) flat_square[i * (tv.size() - 1) + j] = true;
    std::vector<double> fu(iu, 1.0), fv(iv, 1.0);
    if (!Finer(net, du, dv, tu, tv, flat_square, kStrayShare * deflection, fu, fv)) return false;
    bool finer = false;
    auto cut_finer = [&](std::vector<int>& counts, const std::vector<int>& most, const std::vector<double>& f) {
      for (size_t k = 0; k < counts.size(); k++) {
        if (!(f[k] > 1) || counts[k] >= most[k]) continue;
        counts[k] = std::min(most[k], std::max(counts[k] + 1, (int)std::ceil(counts[k] * f[k])));
        finer = true;
      }
    };
    cut_finer(cu, most_u, fu);
    cut_finer(cv, most_v, fv);
    if (!finer) break;
  }
  const size_t nu = tu.size(), nv = tv.size();

  // One node for a closed direction's two ends and for a collapsed side.
  Nodes g{pts, nu, nv, std::vector<int>(nu * nv)};
  std::iota(g.node.begin(), g.node.end(), 0);
  auto id = [&](size_t i, size_t j) { return i * nv + j; };
  if (s->IsUClosed())
    for (size_t j = 0; j < nv; j++) g.node[id(nu - 1, j)] = g.node[id(0, j)];
  if (s->IsVClosed())
    for (size_t i = 0; i < nu; i++) g.node[id(i, nv - 1)] = g.node[id(i, 0)];
  const double tol = Precision::Confusion();
  auto collapse = [&](size_t n, const std::function<size_t(size_t)>& at) {
    for (size_t k = 1; k < n; k++)
      if (pts[at(k)].Distance(pts[at(0)]) > tol) return;
    for (size_t k = 1; k < n; k++) g.node[at(k)] = g.node[at(0)];
  };
  collapse(nu, [&](size_t i) { return id(i, 0); });
  collapse(nu, [&](size_t i) { return id(i, nv - 1); });
  collapse(nv, [&](size_t j) { return id(0, j); });
  collapse(nv, [&](size_t j) { return id(nu - 1, j); });
  for (size_t k = 0; k < g.node.size(); k++) g.node[k] = g.node[g.node[k]];

  const std::vector<size_t> ui = CutIndices(tu, us), vi = CutIndices(tv, vs);
  std::vector<Handle(Poly_Triangulation)> made(cells.size());
  for (size_t ci = 0; ci + 1 < us.size(); ci++)
    for (size_t cj = 0; cj + 1 < vs.size(); cj++) {
      const size_t cell = ci * (vs.size() - 1) + cj;
      const size_t i0 = ui[ci], i1 = ui[ci + 1], j0 = vi[cj], j1 = vi[cj + 1];
      if (i1 <= i0 || j1 <= j0) return false;
      std::vector<std::array<int, 3>> tris;
      if (!flat[cell] || !OutlineTriangles(g, i0, i1, j0, j1, tris)) GridTriangles(g, i0, i1, j0, j1, tris);
      made[cell] = Triangulation(pts, tris, deflection);
      if (made[cell].IsNull()) return false;
    }
  BRep_Builder bb;
  for (size_t k = 0; k < cells.size(); k++) bb.UpdateFace(cells[k], made[k]);
  return true;
}

}  // namespace occt_bridge
