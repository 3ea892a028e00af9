// Mesh sections by a plane, area centroid helpers and offsets along vertex
// normals.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "geometry/mesh_internal.h"
#include "on_geometry.h"
#include "rhino_mesh_ops.h"

using namespace on_mesh_internal;

bool ON_PlaneEquation::Create(const ON_3dPoint& P, const ON_3dVector& N) {
  ON_3dVector n = N;
  if (!P.IsValid() || !n.Unitize()) return false;
  x = n.x;
  y = n.y;
  z = n.z;
  d = -(x * P.x + y * P.y + z * P.z);
  return true;
}

double ON_PlaneEquation::ValueAt(const ON_3dPoint& p) const { return x * p.x + y * p.y + z * p.z + d; }

bool ON_Mesh::IntersectPlane(const ON_PlaneEquation& plane, ON_SimpleArray<ON_Line>& segments) const {
  segments.Empty();
  ON_BoundingBox box;
  if (!GetBoundingBox(box)) return false;
  // Vertices this near the plane lie on it.
  const double eps = 1e-12 * std::max(1.0, box.Diagonal().Length() + ON_3dVector(box.Center()).Length());
  std::vector<double> f((size_t)m_V.Count());
  for (int i = 0; i < m_V.Count(); i++) {
    const double v = plane.ValueAt(m_V[i]);
    f[(size_t)i] = std::fabs(v) <= eps ? 0.0 : v;
  }
  // The crossing on edge a-b, worked out the same way from either triangle.
  auto cross = [&](int a, int b) {
    if (a > b) std::swap(a, b);
    const double t = f[(size_t)a] / (f[(size_t)a] - f[(size_t)b]);
    return m_V[a] + t * (m_V[b] - m_V[a]);
  };
  ForEachTriangle(*this, [&](int, int, const int* v) {
    const double fv[3] = {f[(size_t)v[0]], f[(size_t)v[1]], f[(size_t)v[2]]};
    const int zeros = (fv[0] == 0) + (fv[1] == 0) + (fv[2] == 0);
    ON_3dPoint ends[2];
    int n = 0;
    if (zeros == 3) {
      return;  // in the plane: its edges come from the faces around it
    } else if (zeros == 2) {
      // An edge in the plane: taken from the triangle on its positive side
      // only, so a neighbour across it does not add it again.
      const int other = fv[0] != 0 ? 0 : fv[1] != 0 ? 1 : 2;
      if (fv[other] < 0) return;
      for (int i = 0; i < 3; i++)
        if (i != other) ends[n++] = m_V[v[i]];
    } else {
      for (int i = 0; i < 3 && n < 2; i++) {
        const int a = v[i], b = v[(i + 1) % 3];
        const double fa = f[(size_t)a], fb = f[(size_t)b];
        if (fa == 0)
          ends[n++] = m_V[a];
        else if (fb != 0 && (fa < 0) != (fb < 0))
          ends[n++] = cross(a, b);
      }
    }
    if (n == 2 && ends[0].DistanceTo(ends[1]) > 0.0) segments.Append(ON_Line(ends[0], ends[1]));
  });
  return segments.Count() > 0;
}

ON_Mesh* RhinoMeshOffset(const ON_Mesh* mesh, double distance) {
  if (!mesh || !std::isfinite(distance) || mesh->VertexCount() < 3 || mesh->FaceCount() < 1) return nullptr;
  // Area-weighted normals, summed over the vertices at one place so that a
  // seam does not tear.
  std::map<std::tuple<double, double, double>, int> place;
  std::vector<int> group((size_t)mesh->VertexCount());
  for (int i = 0; i < mesh->VertexCount(); i++) {
    const ON_3dPoint& p = mesh->m_V[i];
    group[(size_t)i] = place.emplace(std::make_tuple(p.x, p.y, p.z), (int)place.size()).first->second;
  }
  std::vector<ON_3dVector> normal(place.size(), ON_3dVector(0, 0, 0));
  ForEachTriangle(*mesh, [&](int, int, const int* t) {
    const ON_3dPoint &a = mesh->m_V[t[0]], &b = mesh->m_V[t[1]], &c = mesh->m_V[t[2]];
    const ON_3dVector n = ON_CrossProduct(b - a, c - a);  // twice the area, along the normal
    for (int i = 0; i < 3; i++) {
      ON_3dVector& s = normal[(size_t)group[(size_t)t[i]]];
      s = s + n;
    }
  });
  auto* out = new ON_Mesh(*mesh);
  out->m_N.Empty();
  out->m_FN.Empty();
  for (int i = 0; i < out->VertexCount(); i++) {
    ON_3dVector n = normal[(size_t)group[(size_t)i]];
    if (!n.Unitize()) continue;  // a vertex of no face, or of flat faces only, stays
    out->m_V[i] = out->m_V[i] + distance * n;
  }
  out->DestroyTree();
  if (mesh->HasFaceNormals()) out->ComputeFaceNormals();
  if (mesh->HasVertexNormals()) out->ComputeVertexNormals();
  for (int i = 0; i < out->VertexCount(); i++)
    if (!out->m_V[i].IsValid()) {
      delete out;
      return nullptr;
    }
  return out;
}
