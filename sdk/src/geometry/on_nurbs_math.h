// B-spline kernels shared by the curve and surface classes.
// Knot vectors in the library's layout: order + cv_count - 2 knots, no extra
// end knots. Span s (order-2 <= s <= cv_count-2) runs from knot[s] to
// knot[s+1] and is controlled by CVs s-order+2 .. s+1.
#pragma once

#include <vector>

#include "on_geometry.h"

namespace onx {

constexpr int kMaxOrder = 40;

// Span used to evaluate at t. Outside the domain the end spans are used (their
// polynomials extrapolate). side < 0 picks the span on the left of a knot.
int FindSpan(int order, int cv_count, const double* knot, double t, int side = 0);

// Derivatives 0..nd of the order basis functions of span s at t:
// ders[k*order + j] is the k-th derivative of the function of CV s-order+2+j.
void BasisDers(int order, const double* knot, int s, double t, int nd, double* ders);

// The triangle BasisDers builds (degree p <= N - 1): ndu[j][p] are the
// basis values, the lower triangle the knot differences the derivatives
// divide by. Inline so that a fixed degree unrolls.
template <int N>
inline void BasisTriangle(int p, const double* knot, int s, double t, double (&ndu)[N][N]) {
  double left[N], right[N];
  ndu[0][0] = 1.0;
#pragma GCC unroll 4
  for (int j = 1; j <= p; j++) {
    left[j] = t - knot[s + 1 - j];
    right[j] = knot[s + j] - t;
    double saved = 0.0;
#pragma GCC unroll 4
    for (int r = 0; r < j; r++) {
      ndu[j][r] = right[r + 1] + left[j - r];
      const double temp = ndu[r][j - 1] / ndu[j][r];
      ndu[r][j] = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    ndu[j][j] = saved;
  }
}

// Homogeneous (or plain) derivatives of a curve: out[k*cvdim + c], k = 0..nd.
bool EvalCurveRaw(int cvdim, int order, int cv_count, int stride, const double* knot, const double* cv, double t,
                  int nd, int side, double* out);

// Rational derivatives from homogeneous ones: hom[k*(dim+1)+c] -> out[k*dim+c].
void RationalDers(int dim, int nd, const double* hom, double* out);

// Point and derivatives of a curve: out[k*dim + c], k = 0..nd.
bool EvalCurve(const ON_NurbsCurve& nc, double t, int nd, int side, double* out);

// Point and partial derivatives of a surface: out[(index)*dim + c] with the
// derivative order (a along u, b along v) at index (a+b)(a+b+1)/2 + b,
// a + b <= nd (0: P; 1: Du; 2: Dv; 3: Duu; 4: Duv; 5: Dvv).
bool EvalSurface(const ON_NurbsSurface& ns, double u, double v, int nd, double* out);

// Distinct knots bounding the spans of the domain (at least two values).
std::vector<double> CurveSpans(const ON_NurbsCurve& nc);
std::vector<double> SurfaceSpans(const ON_NurbsSurface& ns, int dir);

// Span breaks of any curve over its domain (its NURBS form's knots when it has
// one, else uniform pieces).
std::vector<double> CurveBreaks(const ON_Curve& c);
std::vector<double> SurfaceBreaks(const ON_Surface& s, int dir);

// One span of a curve in Bezier form: homogeneous control points (x w, y w,
// z w, w) over [t0, t1]. With every weight positive the span lies in the
// hull of the control points (x, y, z).
struct BezierSpan {
  double t0 = 0, t1 = 0;
  std::vector<ON_4dPoint> cv;
};

// The spans of nc in Bezier form, in order; false (out empty) when nc is not
// valid or cannot be split at its knots.
bool BezierSpans(const ON_NurbsCurve& nc, std::vector<BezierSpan>& out);

// The control points of the two halves of a Bezier piece at the middle of
// its parameters (de Casteljau), in a and b (sized as p); mid(x, y) is the
// point halfway between two of them (homogeneous for a rational piece).
template <class P, class Mid>
void HalveControls(const std::vector<P>& p, std::vector<P>& a, std::vector<P>& b, Mid mid) {
  const size_t n = p.size();
  std::vector<P> w = p;
  a.resize(n);
  b.resize(n);
  for (size_t r = 0; r < n; r++) {
    a[r] = w[0];
    b[n - 1 - r] = w[n - 1 - r];
    for (size_t k = 0; k + 1 < n - r; k++) w[k] = mid(w[k], w[k + 1]);
  }
}

// The halves of b at the middle of its parameters (de Casteljau on the
// homogeneous points): exact splits of the same curve.
void HalveBezier(const BezierSpan& b, BezierSpan& left, BezierSpan& right);

// The greatest value of sign x coordinate `axis` (0..2) over the spans, to
// within `gap`: spans and halves whose control points reach more than gap
// past the best value found are halved, highest first, so what lies between
// any samples is bounded by the control points. `best` comes in as a value
// the curve reaches (or -infinity) and leaves as the greatest one found, at
// parameter *t (left unchanged when nothing beats it). False when a weight is
// not positive (no hull to trust) or the halvings run past their limit; best
// and *t then hold what was found.
bool SearchExtreme(const std::vector<BezierSpan>& spans, int axis, double sign, double gap, double& best, double* t);

// Gauss-Legendre rule on [-1, 1] with kGaussN nodes.
constexpr int kGaussN = 16;
const double* GaussX();
const double* GaussW();
// The curve's speed integrated over [a, b] by that rule (NaN when it cannot
// be evaluated): its length there when it is smooth.
double SpeedIntegral(const ON_Curve& c, double a, double b);

// Dense linear solve (partial pivoting): a is n x n row major, b is n x m.
bool SolveDense(int n, int m, std::vector<double>& a, std::vector<double>& b);

// Coplanarity of a point set: fills the plane and returns true when every
// point is within tolerance of it.
bool PointsArePlanar(const std::vector<ON_3dPoint>& pts, double tolerance, ON_Plane* plane, bool closed_polygon);

}  // namespace onx
