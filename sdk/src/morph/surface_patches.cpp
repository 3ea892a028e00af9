// A NURBS surface span by span in power form (see surface_patches.h).
#include "morph/surface_patches.h"

#include <cmath>
#include <limits>

namespace rhmorph {

namespace {

// The spans of some length along one direction (their starts and ends in
// `breaks`, their knot indices in `span`, as onx::FindSpan picks them, and
// their middles in `mid`) and the Taylor coefficients about each middle of
// the order basis functions there: out[(i * order + j) * order + k] is the
// k-th coefficient of the function of span i's j-th control point.
void SpanTaylor(int order, int count, const double* knot, std::vector<double>& breaks, std::vector<int>& span,
                std::vector<double>& mid, std::vector<double>& out) {
  const int lo = order - 2, hi = count - 2;
  breaks.assign(1, knot[lo]);
  span.clear(), mid.clear(), out.clear();
  double ders[SurfacePatches::kMaxOrder * SurfacePatches::kMaxOrder];
  for (int s = lo; s <= hi; s++) {
    const double a = knot[s], b = knot[s + 1];
    if (!(a < b)) continue;
    const double m = 0.5 * (a + b);
    onx::BasisDers(order, knot, s, m, order - 1, ders);
    const size_t at = out.size();
    out.resize(at + (size_t)order * order);
    double fact = 1.0;
    for (int k = 0; k < order; k++) {
      if (k > 0) fact *= k;
      for (int j = 0; j < order; j++) out[at + (size_t)j * order + k] = ders[k * order + j] / fact;
    }
    breaks.push_back(b), span.push_back(s), mid.push_back(m);
  }
}

}  // namespace

template <int O0, int O1, bool R>
void SurfacePatches::Choose() {
  m_eval[0] = &SurfacePatches::EvaluateAs<O0, O1, R, false>;
  m_eval[1] = &SurfacePatches::EvaluateAs<O0, O1, R, true>;
}

bool SurfacePatches::Make(const ON_NurbsSurface& s) {
  m_coef.clear();
  if (!s.IsValid() || s.m_dim != 3) return false;
  const int o0 = s.m_order[0], o1 = s.m_order[1];
  if (o0 < 2 || o1 < 2 || o0 > kMaxOrder || o1 > kMaxOrder) return false;
  if ((double)(s.m_cv_count[0] - o0 + 1) * (s.m_cv_count[1] - o1 + 1) > kMaxPatches) return false;
  std::vector<double> tu, tv;
  SpanTaylor(o0, s.m_cv_count[0], s.m_knot[0].data(), m_break[0], m_span[0], m_mid[0], tu);
  SpanTaylor(o1, s.m_cv_count[1], s.m_knot[1].data(), m_break[1], m_span[1], m_mid[1], tv);
  const int n0 = (int)m_mid[0].size(), n1 = (int)m_mid[1].size();
  if (n0 < 1 || n1 < 1) return false;
  const int D = s.CVSize();
  m_size = o0 * o1 * D;
  std::vector<double> coef((size_t)n0 * n1 * m_size, 0.0);
  std::vector<double> row((size_t)o0 * o1 * D);  // row[(i * o1 + l) * D + e]: the poles of row i by y^l
  for (int a = 0; a < n0; a++)
    for (int b = 0; b < n1; b++) {
      double* c = &coef[((size_t)a * n1 + b) * m_size];
      const double* Tu = &tu[(size_t)a * o0 * o0];
      const double* Tv = &tv[(size_t)b * o1 * o1];
      std::fill(row.begin(), row.end(), 0.0);
      for (int i = 0; i < o0; i++)
        for (int j = 0; j < o1; j++) {
          const double* P = s.CV(m_span[0][(size_t)a] - o0 + 2 + i, m_span[1][(size_t)b] - o1 + 2 + j);
          for (int l = 0; l < o1; l++)
            for (int e = 0; e < D; e++) row[((size_t)i * o1 + l) * D + e] += Tv[j * o1 + l] * P[e];
        }
      for (int k = 0; k < o0; k++)
        for (int i = 0; i < o0; i++)
          for (int l = 0; l < o1; l++)
            for (int e = 0; e < D; e++) c[(k * o1 + l) * D + e] += Tu[i * o0 + k] * row[((size_t)i * o1 + l) * D + e];
    }
  m_coef.swap(coef);
  switch ((o0 * 8 + o1) * 2 + (s.m_is_rat ? 1 : 0)) {
#define JCAD_PATCH_CASE(a, b)                       \
  case (a * 8 + b) * 2: Choose<a, b, false>(); break; \
  case (a * 8 + b) * 2 + 1: Choose<a, b, true>(); break;
    JCAD_PATCH_CASE(2, 2)
    JCAD_PATCH_CASE(2, 3)
    JCAD_PATCH_CASE(2, 4)
    JCAD_PATCH_CASE(3, 2)
    JCAD_PATCH_CASE(3, 3)
    JCAD_PATCH_CASE(3, 4)
    JCAD_PATCH_CASE(4, 2)
    JCAD_PATCH_CASE(4, 3)
    JCAD_PATCH_CASE(4, 4)
#undef JCAD_PATCH_CASE
    default: m_coef.clear(); return false;
  }
  return true;
}

}  // namespace rhmorph
