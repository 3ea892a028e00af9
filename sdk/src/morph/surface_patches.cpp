// A NURBS surface span by span in power form (see surface_patches.h).
#include "morph/surface_patches.h"

#include <cmath>
#include <limits>

namespace rhmorph {

namespace {

// The Taylor coefficients about each span's middle of the order basis
// functions there: out[(span * order + i) * order + k] is the k-th
// coefficient of the function of the span's i-th control point; mid gets
// the middles (NaN for a span of no length, which no evaluation picks).
void SpanTaylor(int order, int count, const double* knot, std::vector<double>& mid, std::vector<double>& out) {
  const int lo = order - 2, spans = count - order + 1;
  mid.assign((size_t)spans, std::numeric_limits<double>::quiet_NaN());
  out.assign((size_t)spans * order * order, 0.0);
  double ders[SurfacePatches::kMaxOrder * SurfacePatches::kMaxOrder];
  for (int s = 0; s < spans; s++) {
    const double a = knot[lo + s], b = knot[lo + s + 1];
    if (!(a < b)) continue;
    const double m = 0.5 * (a + b);
    onx::BasisDers(order, knot, lo + s, m, order - 1, ders);
    double fact = 1.0;
    for (int k = 0; k < order; k++) {
      if (k > 0) fact *= k;
      for (int i = 0; i < order; i++) out[((size_t)s * order + i) * order + k] = ders[k * order + i] / fact;
    }
    mid[(size_t)s] = m;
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
  const int n0 = s.m_cv_count[0] - o0 + 1, n1 = s.m_cv_count[1] - o1 + 1;
  if (n0 < 1 || n1 < 1 || (double)n0 * n1 > kMaxPatches) return false;
  std::vector<double> tu, tv;
  for (int dir = 0; dir < 2; dir++) {
    m_order[dir] = s.m_order[dir], m_count[dir] = s.m_cv_count[dir];
    m_knot[dir].assign(s.m_knot[dir].begin(), s.m_knot[dir].begin() + s.KnotCount(dir));
  }
  SpanTaylor(o0, m_count[0], m_knot[0].data(), m_mid[0], tu);
  SpanTaylor(o1, m_count[1], m_knot[1].data(), m_mid[1], tv);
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
          const double* P = s.CV(a + i, b + j);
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
