// Polygon meshes: normals, closedness, closest point, volume and area.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "on_geometry.h"
#include "on_massprop.h"
#include "geometry/mesh_internal.h"

using namespace on_mesh_internal;

// A valid mesh needs at least 3 vertices and 1 face, every vertex valid, and every face accepted
// by FaceOk. Normals are not examined.
bool ON_Mesh::IsValid() const {
  if (m_V.Count() < 3 || m_F.Count() < 1) return false;
  for (int i = 0; i < m_V.Count(); i++)
    if (!m_V[i].IsValid()) return false;
  for (int i = 0; i < m_F.Count(); i++)
    if (!FaceOk(*this, m_F[i])) return false;
  return true;
}

// The vertex array grows to i+1 entries when i is past the end. The tree is dropped first because
// vertex positions feed it. Returns the index, or -1 for a negative index.
int ON_Mesh::SetVertex(int i, const ON_3dPoint& p) {
  if (i < 0) return -1;
  DestroyTree();
  if (i >= m_V.Count()) m_V.SetCount(i + 1);
  m_V[i] = p;
  return i;
}

bool ON_Mesh::SetTriangle(int i, int a, int b, int c) {
  if (i < 0) return false;
  DestroyTree();
  if (i >= m_F.Count()) m_F.SetCount(i + 1);
  ON_MeshFace f;
  // Repeating c in slot 3 is how a face is stored as a triangle; the area, volume and normal code
  // all rely on this.
  f.vi[0] = a; f.vi[1] = b; f.vi[2] = c; f.vi[3] = c;
  m_F[i] = f;
  // The face is stored even when an index is negative; the return value only reports that.
  return a >= 0 && b >= 0 && c >= 0;
}

bool ON_Mesh::SetQuad(int i, int a, int b, int c, int d) {
  if (i < 0) return false;
  DestroyTree();
  if (i >= m_F.Count()) m_F.SetCount(i + 1);
  ON_MeshFace f;
  f.vi[0] = a; f.vi[1] = b; f.vi[2] = c; f.vi[3] = d;
  m_F[i] = f;
  return a >= 0 && b >= 0 && c >= 0 && d >= 0;
}

// m_FN gets one entry per face, so it stays index-aligned with m_F even when some faces fail. A
// quad's normal is the cross product of its diagonals, which is defined even for a non-planar
// quad. A bad or zero-area face gets the zero vector and makes the result false.
bool ON_Mesh::ComputeFaceNormals() {
  m_FN.SetCount(m_F.Count());
  bool ok = true;
  for (int i = 0; i < m_F.Count(); i++) {
    const ON_MeshFace& f = m_F[i];
    ON_3dVector n(0, 0, 0);
    if (FaceOk(*this, f)) {
      if (f.IsTriangle())
        n = ON_CrossProduct(m_V[f.vi[1]] - m_V[f.vi[0]], m_V[f.vi[2]] - m_V[f.vi[0]]);
      else  // diagonals of the quad
        n = ON_CrossProduct(m_V[f.vi[2]] - m_V[f.vi[0]], m_V[f.vi[3]] - m_V[f.vi[1]]);
    }
    if (!n.Unitize()) ok = false;
    m_FN[i] = n;
  }
  return ok;
}

// Each vertex sums the unit normals of the valid faces that use it, unweighted, and the sum is
// then unitized. For example, faces with normals (0,0,1) and (1,0,0) give (0.707,0,0.707). A
// vertex that no valid face uses keeps a zero normal and makes the result false.
bool ON_Mesh::ComputeVertexNormals() {
  if (!HasFaceNormals()) ComputeFaceNormals();
  std::vector<ON_3dVector> acc((size_t)m_V.Count(), ON_3dVector(0, 0, 0));
  for (int i = 0; i < m_F.Count(); i++) {
    const ON_MeshFace& f = m_F[i];
    if (!FaceOk(*this, f)) continue;
    const int n = f.IsTriangle() ? 3 : 4;
    for (int k = 0; k < n; k++) acc[f.vi[k]] += m_FN[i];
  }
  m_N.SetCount(m_V.Count());
  bool ok = true;
  for (int i = 0; i < m_V.Count(); i++) {
    ON_3dVector n = acc[i];
    if (!n.Unitize()) ok = false;
    m_N[i] = n;
  }
  return ok;
}

// Normals that cannot be unitized, such as zero vectors, are left as they are and only make the
// result false.
bool ON_Mesh::UnitizeVertexNormals() {
  bool ok = true;
  for (int i = 0; i < m_N.Count(); i++)
    if (!m_N[i].Unitize()) ok = false;
  return ok;
}

namespace {

// Welded vertex ids: vertices at the same location share one id, so
// unwelded meshes count as connected.
std::vector<int> WeldedIds(const ON_Mesh& m) {
  // Locations are matched by exact coordinate equality, so points 1e-12 apart get different ids.
  // emplace does not overwrite an entry, so the first vertex at a location fixes its id, and ids
  // run 0, 1, 2 in order of first appearance.
  std::map<std::pair<std::pair<double, double>, double>, int> ids;
  std::vector<int> vid((size_t)m.m_V.Count());
  for (int i = 0; i < m.m_V.Count(); i++) {
    const ON_3dPoint& p = m.m_V[i];
    auto it = ids.emplace(std::make_pair(std::make_pair(p.x, p.y), p.z), (int)ids.size()).first;
    vid[i] = it->second;
  }
  return vid;
}

// Uses of each edge between welded vertices (low id first): how often it
// runs from the low to the high id and back. False when a face is malformed
// or there are no edges.
bool EdgeUses(const ON_Mesh& m, std::map<std::pair<int, int>, std::pair<int, int>>& uses) {
  // The map is cleared first, so leftover entries from an earlier call never count.
  uses.clear();
  if (m.m_F.Count() < 1) return false;
  const std::vector<int> vid = WeldedIds(m);
  for (int i = 0; i < m.m_F.Count(); i++) {
    const ON_MeshFace& f = m.m_F[i];
    if (!FaceOk(m, f)) return false;
    const int n = f.IsTriangle() ? 3 : 4;
    for (int k = 0; k < n; k++) {
      const int a = vid[f.vi[k]], b = vid[f.vi[(k + 1) % n]];
      // Edges whose two ends weld to the same location are skipped, so collapsed edges neither
      // close nor open the mesh.
      if (a == b) continue;
      auto& u = uses[{std::min(a, b), std::max(a, b)}];
      (a < b ? u.first : u.second)++;
    }
  }
  return !uses.empty();
}

}  // namespace

// Closed means every welded edge is used exactly twice, in either direction.
bool ON_Mesh::IsClosed() const {
  std::map<std::pair<int, int>, std::pair<int, int>> uses;
  if (!EdgeUses(*this, uses)) return false;
  for (const auto& e : uses)
    if (e.second.first + e.second.second != 2) return false;
  return true;
}

// Unlike IsClosed, boundary edges used once are allowed here; only edges shared by three or more
// faces fail.
bool ON_Mesh::IsManifold() const {
  std::map<std::pair<int, int>, std::pair<int, int>> uses;
  if (!EdgeUses(*this, uses)) return false;
  for (const auto& e : uses)
    if (e.second.first + e.second.second > 2) return false;
  return true;
}

// Solid needs each edge used equally often in both directions, so the windings agree. An edge used
// twice each way also passes.
bool ON_Mesh::IsSolid() const {
  std::map<std::pair<int, int>, std::pair<int, int>> uses;
  if (!EdgeUses(*this, uses)) return false;
  for (const auto& e : uses)
    if (e.second.first != e.second.second) return false;
  return true;
}

// The sign of the enclosed signed volume gives the orientation: 1 for positive volume, -1 for
// negative, and 0 for a mesh that is not solid or encloses zero volume.
int ON_Mesh::SolidOrientation() const {
  if (!IsSolid()) return 0;
  ON_MassProperties mp;
  if (!VolumeMassProperties(mp, true, false, false, false)) return 0;
  return mp.m_mass > 0.0 ? 1 : (mp.m_mass < 0.0 ? -1 : 0);
}

// Each triangle with the reference point r spans a tetrahedron of signed
// volume V = (a - r) . ((b - r) x (c - r)) / 6; over a tetrahedron with
// corners p0..p3 the integral of x_i is V * S_i / 4 and of x_i x_j
// V / 20 * (sum_k p_k,i p_k,j + S_i S_j), S = p0 + p1 + p2 + p3. The box
// centre as r keeps the rounding small; a closed mesh's sums do not depend
// on it.
bool ON_Mesh::VolumeMassProperties(ON_MassProperties& mp, bool bVolume, bool bFirstMoments, bool bSecondMoments,
                                   bool bProductMoments, ON_3dPoint base_point) const {
  (void)base_point;
  // mp is reset first, so every failure path returns with no valid flags set.
  mp = ON_MassProperties();
  if (m_F.Count() < 1) return false;
  ON_BoundingBox box;
  if (!GetBoundingBox(box) || !box.IsValid()) return false;
  // Each tetrahedron uses its real world corners, so the sums are world-coordinate integrals
  // whatever r is. For example, corners at the origin, (1,0,0), (0,1,0) and (0,0,1) give V = 1/6,
  // S = (1,1,1), a first x moment of V/4 = 1/24, a centroid x of 1/4, and a second x moment of
  // V/20 * (1 + 1) = 1/60.
  const ON_3dPoint r = box.Center();
  double v = 0, m1[3] = {0, 0, 0}, m2[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  for (int i = 0; i < m_F.Count(); i++) {
    const ON_MeshFace& f = m_F[i];
    // One bad face fails the whole call, whereas Volume and Area skip bad faces.
    if (!FaceOk(*this, f)) return false;
    int tri[2][3];
    const int nt = FaceTriangles(f, tri);
    for (int k = 0; k < nt; k++) {
      const ON_3dPoint p[4] = {r, m_V[tri[k][0]], m_V[tri[k][1]], m_V[tri[k][2]]};
      const double tv = (p[1] - r) * ON_CrossProduct(p[2] - r, p[3] - r) / 6.0;
      if (tv == 0.0) continue;
      v += tv;
      double s[3];
      for (int a = 0; a < 3; a++) s[a] = p[0][a] + p[1][a] + p[2][a] + p[3][a];
      for (int a = 0; a < 3; a++) {
        m1[a] += tv * s[a] / 4.0;
        // Only the upper triangle (b >= a) is accumulated, since the products are symmetric.
        for (int b = a; b < 3; b++) {
          double sum = s[a] * s[b];
          for (int c = 0; c < 4; c++) sum += p[c][a] * p[c][b];
          m2[a][b] += tv * sum / 20.0;
        }
      }
    }
  }
  // All ten sums must be finite, even the ones not requested.
  const double all[] = {v, m1[0], m1[1], m1[2], m2[0][0], m2[1][1], m2[2][2], m2[0][1], m2[1][2], m2[0][2]};
  for (double x : all)
    if (!std::isfinite(x)) return false;
  mp.m_mass_type = ON_MassProperties::volume_mass;
  if (bVolume) {
    mp.m_bValidMass = true;
    mp.m_mass = v;
    // A zero volume sets the mass but leaves the centroid invalid rather than dividing by zero.
    if (v != 0.0) {
      mp.m_bValidCentroid = true;
      mp.m_x0 = m1[0] / v;
      mp.m_y0 = m1[1] / v;
      mp.m_z0 = m1[2] / v;
    }
  }
  if (bFirstMoments) {
    mp.m_bValidFirstMoments = true;
    mp.m_world_x = m1[0];
    mp.m_world_y = m1[1];
    mp.m_world_z = m1[2];
  }
  if (bSecondMoments) {
    mp.m_bValidSecondMoments = true;
    mp.m_world_xx = m2[0][0];
    mp.m_world_yy = m2[1][1];
    mp.m_world_zz = m2[2][2];
  }
  if (bProductMoments) {
    mp.m_bValidProductMoments = true;
    mp.m_world_xy = m2[0][1];
    mp.m_world_yz = m2[1][2];
    mp.m_world_zx = m2[0][2];
  }
  return true;
}

// Each vertex is transformed before it is boxed, so the box is exact for the transformed mesh. Any
// invalid transformed point fails the call and leaves bbox untouched. Set(p, i > 0) starts a new
// box at the first vertex.
bool ON_Mesh::GetTightBoundingBox(ON_BoundingBox& bbox, bool grow, const ON_Xform* xform) const {
  if (m_V.Count() < 1) return false;
  ON_BoundingBox b;
  for (int i = 0; i < m_V.Count(); i++) {
    const ON_3dPoint p = xform ? (*xform) * m_V[i] : m_V[i];
    if (!p.IsValid()) return false;
    b.Set(p, i > 0);
  }
  // An invalid incoming box is replaced rather than merged, even when grow is set.
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
  return true;
}

// The vertices are moved in a copy, so a transform that produces an invalid point leaves m_V
// unchanged; the tree is already dropped by then.
bool ON_Mesh::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  DestroyTree();
  ON_SimpleArray<ON_3dPoint> v = m_V;
  for (int i = 0; i < v.Count(); i++) {
    v[i] = xf * v[i];
    if (!v[i].IsValid()) return false;
  }
  m_V = v;
  // Normals: recomputed from the moved faces (handles mirrors and scales).
  const bool hadF = m_FN.Count() > 0, hadV = m_N.Count() > 0;
  m_FN.Empty();
  m_N.Empty();
  // Face normals are built whenever any normals existed, because vertex normals are summed from
  // them. They are emptied again afterwards if the mesh had none before.
  if (hadF || hadV) ComputeFaceNormals();
  if (hadV) ComputeVertexNormals();
  if (!hadF) m_FN.Empty();
  return true;
}

bool ON_Mesh::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (m_V.Count() < 1) return false;
  ON_BoundingBox b;
  for (int i = 0; i < m_V.Count(); i++) b.Set(m_V[i], i > 0);
  if (!b.IsValid()) return false;
  if (grow && bbox.IsValid()) bbox.Union(b);
  else bbox = b;
  return true;
}

// Returns the index of the nearest face from the tree, or -1 when MeshTree gives no tree.
int ON_Mesh::GetClosestPoint(const ON_3dPoint& p, ON_3dPoint* closest, double* distance) const {
  const ON_MeshTreeNode* tree = MeshTree(true);
  return tree ? tree->GetClosestPoint(p, closest, distance) : -1;
}

namespace {

// Barycentric weights of q (a point of triangle abc) on a, b and c; the
// nearest corner takes all of it on a degenerate triangle.
void TriangleWeights(const ON_3dPoint& q, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c,
                     double w[3]) {
  // Solves q - a = v*e0 + u*e1 through the 2x2 Gram system, whose determinant is den. Example with
  // a right angle at a: d01 = 0, so q = a + 0.25*e0 + 0.5*e1 gives v = 0.25, u = 0.5, and weights
  // (0.25, 0.25, 0.5).
  const ON_3dVector e0 = b - a, e1 = c - a, e2 = q - a;
  const double d00 = e0 * e0, d01 = e0 * e1, d11 = e1 * e1, d20 = e2 * e0, d21 = e2 * e1;
  const double den = d00 * d11 - d01 * d01;
  // The relative threshold treats nearly collinear corners as degenerate, not only an exactly zero
  // determinant.
  if (std::fabs(den) > 1e-24 * d00 * d11 && den != 0.0) {
    const double v = (d11 * d20 - d01 * d21) / den, u = (d00 * d21 - d01 * d20) / den;
    w[0] = 1.0 - v - u, w[1] = v, w[2] = u;
    return;
  }
  const double d[3] = {q.DistanceTo(a), q.DistanceTo(b), q.DistanceTo(c)};
  // Ties go to the earlier corner.
  const int k = d[0] <= d[1] && d[0] <= d[2] ? 0 : (d[1] <= d[2] ? 1 : 2);
  w[0] = w[1] = w[2] = 0.0;
  w[k] = 1.0;
}

}  // namespace

bool ON_Mesh::GetClosestPoint(const ON_3dPoint& p, ON_MESH_POINT* mesh_point, double maximum_distance) const {
  if (!mesh_point || !p.IsValid() || !std::isfinite(maximum_distance)) return false;
  ON_3dPoint q;
  double d = 0.0;
  const int fi = GetClosestPoint(p, &q, &d);
  if (fi < 0 || fi >= m_F.Count()) return false;
  // A maximum_distance of zero or less means there is no distance limit.
  if (maximum_distance > 0.0 && d > maximum_distance) return false;
  // The face's triangle that holds q: the one whose own closest point is q.
  int tri[2][3];
  const int nt = FaceTriangles(m_F[fi], tri);
  int best = 0;
  double best_gap = INFINITY;
  // Ties keep the first triangle, because only a strictly smaller gap replaces best.
  for (int k = 0; k < nt; k++) {
    const double gap = ClosestOnTriangle(q, m_V[tri[k][0]], m_V[tri[k][1]], m_V[tri[k][2]]).DistanceTo(q);
    if (gap < best_gap) best_gap = gap, best = k;
  }
  double w[3];
  TriangleWeights(q, m_V[tri[best][0]], m_V[tri[best][1]], m_V[tri[best][2]], w);
  ON_MESH_POINT out;
  out.m_mesh = this;
  out.m_face_index = fi;
  out.m_P = q;
  // Triangle 0 is vertices 0, 1, 2 of the face, triangle 1 is 0, 2, 3; a
  // triangle face repeats vertex 2 as 3, which keeps weight 0.
  const int slot[2][3] = {{0, 1, 2}, {0, 2, 3}};
  // Weights are added with +=, so a shared slot such as vertex 0 or 2 of a quad collects its
  // weight from the chosen triangle's mapping.
  for (int k = 0; k < 3; k++) out.m_t[slot[best][k]] += w[k];
  *mesh_point = out;
  return true;
}

// Each triangle's centroid is weighted by its area. For example, triangles of area 1 and 3 with
// centroids at x = 0 and x = 4 give x = (0 + 12) / 4 = 3. Zero or non-finite total area gives
// UnsetPoint.
ON_3dPoint ON_Mesh::AreaCentroid() const {
  double area = 0.0;
  ON_3dVector sum(0, 0, 0);
  ForEachTriangle(*this, [&](int, int, const int* t) {
    const ON_3dPoint &a = m_V[t[0]], &b = m_V[t[1]], &c = m_V[t[2]];
    const double w = 0.5 * ON_CrossProduct(b - a, c - a).Length();
    area += w;
    sum = sum + (w / 3.0) * (ON_3dVector(a) + ON_3dVector(b) + ON_3dVector(c));
  });
  if (!(area > 0.0) || !std::isfinite(area)) return ON_3dPoint::UnsetPoint;
  return ON_3dPoint(sum.x / area, sum.y / area, sum.z / area);
}

// Bad faces are skipped and the sign follows the face winding. The result is independent of the
// box centre only for a closed mesh. No vertices gives 0.
double ON_Mesh::Volume() const {
  // Divergence theorem about the box centre (keeps rounding small).
  ON_BoundingBox b;
  if (!GetBoundingBox(b)) return 0.0;
  const ON_3dPoint c = b.Center();
  double v = 0.0;
  for (int i = 0; i < m_F.Count(); i++) {
    const ON_MeshFace& f = m_F[i];
    if (!FaceOk(*this, f)) continue;
    int tri[2][3];
    const int nt = FaceTriangles(f, tri);
    for (int k = 0; k < nt; k++) {
      const ON_3dVector a = m_V[tri[k][0]] - c, bb = m_V[tri[k][1]] - c, cc = m_V[tri[k][2]] - c;
      v += a * ON_CrossProduct(bb, cc);
    }
  }
  return v / 6.0;
}

// Quads count as their two triangles from FaceTriangles, so a non-planar quad's area depends on
// that split. Faces rejected by FaceOk add nothing.
double ON_Mesh::Area() const {
  double s = 0.0;
  for (int i = 0; i < m_F.Count(); i++) {
    const ON_MeshFace& f = m_F[i];
    if (!FaceOk(*this, f)) continue;
    int tri[2][3];
    const int nt = FaceTriangles(f, tri);
    for (int k = 0; k < nt; k++)
      s += 0.5 * ON_CrossProduct(m_V[tri[k][1]] - m_V[tri[k][0]], m_V[tri[k][2]] - m_V[tri[k][0]]).Length();
  }
  return s;
}
