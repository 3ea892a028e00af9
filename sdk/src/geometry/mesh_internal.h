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

// Closest point on triangle abc to p (Ericson's region tests).
inline ON_3dPoint ClosestOnTriangle(const ON_3dPoint& p, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c) {
  const ON_3dVector ab = b - a, ac = c - a, ap = p - a;
  const double d1 = ab * ap, d2 = ac * ap;
  if (d1 <= 0 && d2 <= 0) return a;
  const ON_3dVector bp = p - b;
  const double d3 = ab * bp, d4 = ac * bp;
  if (d3 >= 0 && d4 <= d3) return b;
  const double vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const ON_3dVector cp = p - c;
  const double d5 = ab * cp, d6 = ac * cp;
  if (d6 >= 0 && d5 <= d6) return c;
  const double vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const double va = d3 * d6 - d5 * d4;
  if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const double den = va + vb + vc;
  if (!(den != 0.0)) {
    // Degenerate triangle: nearest of its edges.
    const ON_3dPoint e[3] = {ON_Line(a, b).ClosestPointTo(p), ON_Line(b, c).ClosestPointTo(p),
                             ON_Line(c, a).ClosestPointTo(p)};
    int best = 0;
    for (int i = 1; i < 3; i++)
      if (e[i].DistanceTo(p) < e[best].DistanceTo(p)) best = i;
    return e[best];
  }
  const double v = vb / den, w = vc / den;
  return a + ab * v + ac * w;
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
