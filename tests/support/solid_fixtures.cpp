/*
 * Builds closed meshes and a deliberately non-manifold mesh, a dense bicubic sheet, and a list of
 * a document's text dots. MakeBoxMesh maps two corners onto the eight-corner layout, which
 * MakeHexahedronMesh splits into two triangles per side. MakeBowtieMesh appends two tetrahedra
 * through AddTetrahedron, which chooses each triangle's winding from the corner that the face
 * leaves out.
 */
#include "solid_fixtures.h"

namespace jtest {

namespace {

// Adds the four faces of tetrahedron abcd, each turned away from the corner
// it does not hold.
void AddTetrahedron(ON_Mesh& m, const ON_3dPoint p[4]) {
  // Vertices are appended after those already in the mesh, so the second tetrahedron's indices
  // start at 4 and the two share no vertex indices.
  const int base = m.VertexCount();
  for (int i = 0; i < 4; i++) m.SetVertex(base + i, p[i]);
  // Each row lists a face's three corners, followed by the corner opposite that face.
  const int faces[4][4] = {{0, 1, 2, 3}, {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 2, 3, 0}};
  for (const auto& f : faces) {
    const ON_3dVector n = ON_CrossProduct(p[f[1]] - p[f[0]], p[f[2]] - p[f[0]]);
    // The normal points away when its dot product with the vector from the opposite corner to the
    // face is positive; otherwise the last two corners are swapped.
    const bool away = n * (p[f[0]] - p[f[3]]) > 0;
    if (away)
      m.SetTriangle(m.FaceCount(), base + f[0], base + f[1], base + f[2]);
    else
      m.SetTriangle(m.FaceCount(), base + f[0], base + f[2], base + f[1]);
  }
}

}  // namespace

std::unique_ptr<ON_Brep> DenseSheet() {
  const int kSpans = 300, kCvs = kSpans + 3;
  ON_NurbsSurface* s = new ON_NurbsSurface(3, false, 4, 4, kCvs, kCvs);
  for (int dir = 0; dir < 2; dir++) {
    s->m_knot[dir].clear();
    // Two extra zeros, the values 0 to kSpans, and two extra kSpans give 305 knots, the count for
    // 303 control points of order 4 (303 + 4 - 2), clamped at both ends with domain [0, 300].
    for (int k = 0; k < 2; k++) s->m_knot[dir].push_back(0);
    for (int k = 0; k <= kSpans; k++) s->m_knot[dir].push_back(k);
    for (int k = 0; k < 2; k++) s->m_knot[dir].push_back(kSpans);
  }
  for (int i = 0; i < kCvs; i++)
    for (int j = 0; j < kCvs; j++)
      s->SetCV(i, j, ON_3dPoint(10.0 * i / (kCvs - 1), 10.0 * j / (kCvs - 1), (i + j) % 2 ? 0.02 : -0.02));
  ON_Surface* srf = s;
  std::unique_ptr<ON_Brep> b(ON_Brep::Create(srf));
  // ON_Brep::Create takes over the surface and nulls srf when it succeeds, so this delete frees
  // the surface only when no brep was made.
  delete srf;
  return b;
}

ON_Mesh* MakeBoxMesh(const ON_3dPoint& a, const ON_3dPoint& b, bool inward) {
  const ON_3dPoint c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                           {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  return MakeHexahedronMesh(c, inward);
}

ON_Mesh* MakeHexahedronMesh(const ON_3dPoint c[8], bool inward) {
  ON_Mesh* m = new ON_Mesh();
  for (int i = 0; i < 8; i++) m->SetVertex(i, c[i]);
  // Quads counter-clockwise seen from outside, split into triangles.
  const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& q : quads) {
    if (inward) {
      // Reversing each triangle's corner order turns its normal towards the inside of the
      // hexahedron.
      m->SetTriangle(m->FaceCount(), q[0], q[2], q[1]);
      m->SetTriangle(m->FaceCount(), q[0], q[3], q[2]);
    } else {
      m->SetTriangle(m->FaceCount(), q[0], q[1], q[2]);
      m->SetTriangle(m->FaceCount(), q[0], q[2], q[3]);
    }
  }
  return m;
}

ON_Mesh* MakeBowtieMesh() {
  ON_Mesh* m = new ON_Mesh();
  const ON_3dPoint right[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 1, 0}};
  const ON_3dPoint left[4] = {{0, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {-1, -1, 0}};
  AddTetrahedron(*m, right);
  AddTetrahedron(*m, left);
  return m;
}

std::vector<DotSeen> LiveDots(const CRhinoDoc& doc) {
  std::vector<DotSeen> out;
  for (const CRhinoObject* o : doc.Objects())
    if (o && !o->IsDeleted())
      if (const ON_TextDot* d = ON_TextDot::Cast(o->Geometry())) out.push_back({ON_WideToUtf8(d->m_text.Str()), d->m_point});
  return out;
}

}  // namespace jtest
