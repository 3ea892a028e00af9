// Triangle helpers shared by the mesh code and its search tree.
#pragma once

#include "on_geometry.h"

namespace on_mesh_internal {

// Triangles of a face (a quad splits along 0-2).
inline int FaceTriangles(const ON_MeshFace& f, int tri[2][3]) {
  tri[0][0] = f.vi[0]; tri[0][1] = f.vi[1]; tri[0][2] = f.vi[2];
  if (f.IsTriangle()) return 1;
  tri[1][0] = f.vi[0]; tri[1][1] = f.vi[2]; tri[1][2] = f.vi[3];
  return 2;
}

inline bool FaceOk(const ON_Mesh& m, const ON_MeshFace& f) {
  for (int k = 0; k < 4; k++)
    if (f.vi[k] < 0 || f.vi[k] >= m.VertexCount()) return false;
  return true;
}

// Closest point q on triangle abc to p (Ericson's region tests), on plain
// coordinates and without calls, for the search tree's inner loop. False,
// q untouched, for a degenerate triangle whose face region is reached.
inline bool ClosestOnTriangle(const double* p, const double* a, const double* b, const double* c, double* q) {
  auto dot = [](const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  auto put = [q](const double* o, const double* e, double t) {  // q = o + e * t
    for (int k = 0; k < 3; k++) q[k] = o[k] + e[k] * t;
    return true;
  };
  const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]}, ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
  const double ap[3] = {p[0] - a[0], p[1] - a[1], p[2] - a[2]};
  const double d1 = dot(ab, ap), d2 = dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return put(a, ab, 0.0);
  const double bp[3] = {p[0] - b[0], p[1] - b[1], p[2] - b[2]};
  const double d3 = dot(ab, bp), d4 = dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return put(b, ab, 0.0);
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return put(a, ab, d1 / (d1 - d3));
  const double cp[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
  const double d5 = dot(ab, cp), d6 = dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return put(c, ab, 0.0);
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return put(a, ac, d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) {
    const double bc[3] = {c[0] - b[0], c[1] - b[1], c[2] - b[2]};
    return put(b, bc, (d4 - d3) / ((d4 - d3) + (d5 - d6)));
  }
  const double den = va + vb + vc;
  if (!(den != 0.0)) return false;
  const double v = vb / den, w = vc / den;
  for (int k = 0; k < 3; k++) q[k] = a[k] + ab[k] * v + ac[k] * w;
  return true;
}

// The same on points; a degenerate triangle gives the nearest point of its
// edges.
inline ON_3dPoint ClosestOnTriangle(const ON_3dPoint& p, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c) {
  const double P[3] = {p.x, p.y, p.z}, A[3] = {a.x, a.y, a.z}, B[3] = {b.x, b.y, b.z}, C[3] = {c.x, c.y, c.z};
  double q[3];
  if (ClosestOnTriangle(P, A, B, C, q)) return ON_3dPoint(q[0], q[1], q[2]);
  const ON_3dPoint e[3] = {ON_Line(a, b).ClosestPointTo(p), ON_Line(b, c).ClosestPointTo(p),
                           ON_Line(c, a).ClosestPointTo(p)};
  int best = 0;
  for (int i = 1; i < 3; i++)
    if (e[i].DistanceTo(p) < e[best].DistanceTo(p)) best = i;
  return e[best];
}

// Calls f(face index, triangle index within the face, the triangle's three
// vertex indices) for every triangle of the valid faces.
template <class F>
void ForEachTriangle(const ON_Mesh& m, F f) {
  for (int i = 0; i < m.m_F.Count(); i++) {
    const ON_MeshFace& face = m.m_F[i];
    if (!FaceOk(m, face)) continue;
    int tri[2][3];
    const int nt = FaceTriangles(face, tri);
    for (int k = 0; k < nt; k++) f(i, k, tri[k]);
  }
}

}  // namespace on_mesh_internal
