// Private: a NURBS surface of orders up to 4 held span by span in power form
// about each span's middle (homogeneous when rational), so that a point and
// its first and second derivatives cost a few dozen products and sums each
// instead of a general basis evaluation. The values are those of
// ON_NurbsSurface::Evaluate to rounding.
#pragma once

#include <algorithm>
#include <vector>

#include "geometry/on_nurbs_math.h"

namespace rhmorph {

class SurfacePatches {
 public:
  static constexpr int kMaxOrder = 4;
  // The most spans held (a patch of a rational bicubic is 64 numbers).
  static constexpr int kMaxPatches = 1 << 14;

  // Holds s; false, holding nothing, when s is not valid, not of dimension
  // 3, of an order above kMaxOrder or of more than kMaxPatches spans.
  bool Make(const ON_NurbsSurface& s);
  bool Empty() const { return m_coef.empty(); }

  // The point at (u, v) in d[0] and, unless nd is 0, the derivatives along
  // u and v in d[1], d[2] and the second ones (uu, uv, vv) in d[3..5]. Off
  // the domain the end spans go on, as in the general evaluation. False
  // (d unchanged) when nothing is held, a parameter is not finite or the
  // weight is 0 there.
  bool Evaluate(double u, double v, int nd, ON_3dVector* d) const {
    if (m_coef.empty()) return false;
    return (this->*m_eval[nd == 0 ? 0 : 1])(u, v, d);
  }

  // The span onx::FindSpan picks for t along direction dir (its knot
  // index); held surfaces only.
  int Span(int dir, double t) const { return m_span[dir][(size_t)Interval(dir, t)]; }

 private:
  using Eval = bool (SurfacePatches::*)(double, double, ON_3dVector*) const;
  template <int O0, int O1, bool R, bool D2>
  bool EvaluateAs(double u, double v, ON_3dVector* d) const;
  template <int O0, int O1, bool R>
  void Choose();
  // The index of the span of t among those of some length along dir: the
  // last whose start is at most t, the first or the last off the domain.
  int Interval(int dir, double t) const {
    const std::vector<double>& b = m_break[dir];
    return (int)(std::upper_bound(b.begin() + 1, b.end() - 1, t) - (b.begin() + 1));
  }

  // Along each direction: the distinct knots of the domain, and for each
  // span of some length between them its knot index and middle.
  std::vector<double> m_break[2];
  std::vector<int> m_span[2];
  std::vector<double> m_mid[2];
  int m_size = 0;              // numbers in one patch
  std::vector<double> m_coef;  // patch (i, j) at (i * spans[1] + j) * m_size
  Eval m_eval[2] = {nullptr, nullptr};
};

// Coefficient (k, l) (of x^k y^l) is at (k * O1 + l) * cvdim: each row of k
// is a polynomial in y, summed by Horner's rule with its derivatives, and
// the rows' values in turn as a polynomial in x.
template <int O0, int O1, bool R, bool D2>
bool SurfacePatches::EvaluateAs(double u, double v, ON_3dVector* d) const {
  constexpr int D = R ? 4 : 3;
  if (!(u - u == 0.0) || !(v - v == 0.0)) return false;
  const int i = Interval(0, u), j = Interval(1, v);
  const double x = u - m_mid[0][(size_t)i], y = v - m_mid[1][(size_t)j];
  const double* c = &m_coef[((size_t)i * m_mid[1].size() + (size_t)j) * (size_t)m_size];
  // Along y: each row's value, first and half second derivative.
  double r0[O0][D], r1[O0][D], r2[O0][D];
  #pragma GCC unroll 4
  for (int k = 0; k < O0; k++) {
    const double* row = c + k * O1 * D;
    #pragma GCC unroll 4
    for (int e = 0; e < D; e++) {
      double p = row[(O1 - 1) * D + e], p1 = 0.0, p2 = 0.0;
      #pragma GCC unroll 4
      for (int l = O1 - 2; l >= 0; l--) {
        if (D2) p2 = p2 * y + p1, p1 = p1 * y + p;
        p = p * y + row[l * D + e];
      }
      r0[k][e] = p;
      if (D2) r1[k][e] = p1, r2[k][e] = 2.0 * p2;
    }
  }
  // Along x: A[0] the point, A[1] d/du, A[2] d/dv, A[3] uu, A[4] uv, A[5] vv.
  double A[6][D];
  #pragma GCC unroll 4
  for (int e = 0; e < D; e++) {
    double p = r0[O0 - 1][e], pu = 0.0, puu = 0.0;
    double q = D2 ? r1[O0 - 1][e] : 0.0, qu = 0.0, s = D2 ? r2[O0 - 1][e] : 0.0;
    #pragma GCC unroll 4
    for (int k = O0 - 2; k >= 0; k--) {
      if (D2) {
        puu = puu * x + pu, pu = pu * x + p;
        qu = qu * x + q, q = q * x + r1[k][e];
        s = s * x + r2[k][e];
      }
      p = p * x + r0[k][e];
    }
    A[0][e] = p;
    if (D2) A[1][e] = pu, A[2][e] = q, A[3][e] = 2.0 * puu, A[4][e] = qu, A[5][e] = s;
  }
  if (!R) {
    d[0] = ON_3dVector(A[0][0], A[0][1], A[0][2]);
    if (D2)
      #pragma GCC unroll 4
      for (int n = 1; n < 6; n++) d[n] = ON_3dVector(A[n][0], A[n][1], A[n][2]);
    return true;
  }
  // The quotient rule, in the order the general evaluation takes it.
  const double w = A[0][D - 1];
  if (w == 0.0 || !(w - w == 0.0)) return false;
  double S[6][3];
  #pragma GCC unroll 4
  for (int e = 0; e < 3; e++) S[0][e] = A[0][e] / w;
  if (D2) {
    const double wu = A[1][3], wv = A[2][3], wuu = A[3][3], wuv = A[4][3], wvv = A[5][3];
    #pragma GCC unroll 4
    for (int e = 0; e < 3; e++) {
      S[1][e] = (A[1][e] - wu * S[0][e]) / w;
      S[2][e] = (A[2][e] - wv * S[0][e]) / w;
      S[3][e] = (A[3][e] - 2.0 * wu * S[1][e] - wuu * S[0][e]) / w;
      S[4][e] = (A[4][e] - wv * S[1][e] - wu * S[2][e] - wuv * S[0][e]) / w;
      S[5][e] = (A[5][e] - 2.0 * wv * S[2][e] - wvv * S[0][e]) / w;
    }
  }
  #pragma GCC unroll 4
  for (int n = 0; n < (D2 ? 6 : 1); n++) d[n] = ON_3dVector(S[n][0], S[n][1], S[n][2]);
  return true;
}

}  // namespace rhmorph
