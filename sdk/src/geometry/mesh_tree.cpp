// Mesh search tree on the engine's bounding-volume hierarchy: nearest
// triangle by best-first descent, polyline crossings by box culling and an
// exact segment/triangle test, all in double precision.
#include <BVH_BinnedBuilder.hxx>
#include <BVH_Tools.hxx>
#include <BVH_Triangulation.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "geometry/mesh_internal.h"
#include "on_geometry.h"

using namespace on_mesh_internal;

namespace {

using Vec3 = BVH_Vec3d;
using Tools = BVH_Tools<double, 3>;

Vec3 ToVec(const ON_3dPoint& p) { return Vec3(p.x, p.y, p.z); }
ON_3dPoint ToPoint(const Vec3& v) { return ON_3dPoint(v.x(), v.y(), v.z()); }

}  // namespace

struct ON_MeshTreeNode::Impl {
  opencascade::handle<BVH_Triangulation<double, 3>> set;
  // Box padding for the segment culling: a little above rounding at the
  // mesh's size.
  double pad = 0.0;

  // Elements hold the three vertex indices and 2 * face + triangle of the
  // face (the order the plain scan visits them in).
  int Face(int key) const { return key / 2; }

  void Corners(int prim, Vec3& a, Vec3& b, Vec3& c, int& key) const {
    const BVH_Vec4i& e = set->Elements[prim];
    a = set->Vertices[e.x()];
    b = set->Vertices[e.y()];
    c = set->Vertices[e.z()];
    key = e.w();
  }
};

ON_MeshTreeNode::ON_MeshTreeNode(Impl* impl) : m_impl(impl) {}
ON_MeshTreeNode::~ON_MeshTreeNode() { delete m_impl; }

int ON_MeshTreeNode::TriangleCount() const { return m_impl->set->Size(); }

int ON_MeshTreeNode::GetClosestPoint(const ON_3dPoint& p, ON_3dPoint* closest, double* distance) const {
  if (!p.IsValid()) return -1;
  const opencascade::handle<BVH_Tree<double, 3>>& tree = m_impl->set->BVH();
  if (tree.IsNull() || tree->Length() < 1) return -1;
  const Vec3 P = ToVec(p);
  double best = INFINITY, best_sq = INFINITY;
  int best_key = std::numeric_limits<int>::max();
  ON_3dPoint best_point;
  // Slack on the box and triangle bounds, so that a triangle as near as the
  // best one (a tie) is still looked at.
  auto beyond = [&](double sq) { return sq > best_sq * (1.0 + 1e-9) + 1e-300; };

  int stack[96];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const int node = stack[--top];
    if (beyond(Tools::PointBoxSquareDistance(P, tree->MinPoint(node), tree->MaxPoint(node)))) continue;
    if (tree->IsOuter(node)) {
      for (int prim = tree->BegPrimitive(node); prim <= tree->EndPrimitive(node); prim++) {
        Vec3 a, b, c;
        int key;
        m_impl->Corners(prim, a, b, c, key);
        if (beyond(Tools::PointTriangleSquareDistance(P, a, b, c))) continue;
        const ON_3dPoint q = ClosestOnTriangle(p, ToPoint(a), ToPoint(b), ToPoint(c));
        const double d = q.DistanceTo(p);
        if (d < best || (d == best && key < best_key)) {
          best = d;
          best_sq = d * d;
          best_key = key;
          best_point = q;
        }
      }
      continue;
    }
    const int l = tree->Child<0>(node), r = tree->Child<1>(node);
    const double dl = Tools::PointBoxSquareDistance(P, tree->MinPoint(l), tree->MaxPoint(l));
    const double dr = Tools::PointBoxSquareDistance(P, tree->MinPoint(r), tree->MaxPoint(r));
    if (top + 2 > 96) continue;  // deeper than the builder makes trees
    // The nearer child is looked at first.
    if (dl <= dr) {
      stack[top++] = r;
      stack[top++] = l;
    } else {
      stack[top++] = l;
      stack[top++] = r;
    }
  }
  if (best_key == std::numeric_limits<int>::max()) return -1;
  if (closest) *closest = best_point;
  if (distance) *distance = best;
  return m_impl->Face(best_key);
}

namespace {

// Crossing of segment p0-p1 with triangle abc, both sides inclusive:
// parameter t on the segment and barycentric weights. A segment lying in
// the triangle's plane gives none.
bool SegmentTriangle(const ON_3dPoint& p0, const ON_3dPoint& p1, const ON_3dPoint& a, const ON_3dPoint& b,
                     const ON_3dPoint& c, double& t, double w[3]) {
  const ON_3dVector d = p1 - p0, e1 = b - a, e2 = c - a;
  const ON_3dVector h = ON_CrossProduct(d, e2);
  const double det = e1 * h;
  const double scale = d.Length() * e1.Length() * e2.Length();
  if (!(std::fabs(det) > 1e-14 * scale)) return false;
  const double inv = 1.0 / det;
  const ON_3dVector s = p0 - a;
  const double u = inv * (s * h);
  const double eps = 1e-12;
  if (u < -eps || u > 1.0 + eps) return false;
  const ON_3dVector q = ON_CrossProduct(s, e1);
  const double v = inv * (d * q);
  if (v < -eps || u + v > 1.0 + eps) return false;
  t = inv * (e2 * q);
  if (t < -eps || t > 1.0 + eps) return false;
  t = std::min(1.0, std::max(0.0, t));
  w[0] = 1.0 - u - v;
  w[1] = u;
  w[2] = v;
  return true;
}

}  // namespace

bool ON_MeshTreeNode::IntersectPolyline(int point_count, const ON_3dPoint* points,
                                        ON_SimpleArray<ON_CMX_EVENT>& events, double, double) const {
  events.Empty();
  if (point_count < 2 || !points) return false;
  for (int i = 0; i < point_count; i++)
    if (!points[i].IsValid()) return false;
  const opencascade::handle<BVH_Tree<double, 3>>& tree = m_impl->set->BVH();
  if (tree.IsNull() || tree->Length() < 1) return true;
  const Vec3 pad(m_impl->pad, m_impl->pad, m_impl->pad);

  std::vector<std::pair<std::pair<double, int>, ON_CMX_EVENT>> found;
  for (int k = 0; k + 1 < point_count; k++) {
    const ON_3dPoint &p0 = points[k], &p1 = points[k + 1];
    const Vec3 origin = ToVec(p0), direction = ToVec(p1) - ToVec(p0);
    int stack[96];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const int node = stack[--top];
      double enter = 0.0, leave = 0.0;
      if (!Tools::RayBoxIntersection(origin, direction, tree->MinPoint(node) - pad, tree->MaxPoint(node) + pad, enter,
                                     leave) ||
          enter > 1.0 + 1e-9)
        continue;
      if (!tree->IsOuter(node)) {
        if (top + 2 > 96) continue;
        stack[top++] = tree->Child<0>(node);
        stack[top++] = tree->Child<1>(node);
        continue;
      }
      for (int prim = tree->BegPrimitive(node); prim <= tree->EndPrimitive(node); prim++) {
        Vec3 a, b, c;
        int key;
        m_impl->Corners(prim, a, b, c, key);
        const ON_3dPoint A = ToPoint(a), B = ToPoint(b), C = ToPoint(c);
        double t, w[3];
        if (!SegmentTriangle(p0, p1, A, B, C, t, w)) continue;
        ON_CMX_EVENT e;
        e.m_type = ON_CMX_EVENT::cmx_point;
        e.m_C[0].m_P = p0 + t * (p1 - p0);
        e.m_C[0].m_t = k + t;
        e.m_C[1] = e.m_C[0];
        e.m_M[0].m_P = w[0] * A + w[1] * B + w[2] * C;
        e.m_M[0].m_face_index = m_impl->Face(key);
        for (int i = 0; i < 3; i++) e.m_M[0].m_t[i] = w[i];
        e.m_M[1] = e.m_M[0];
        found.push_back({{k + t, key}, e});
      }
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (const auto& f : found) events.Append(f.second);
  return true;
}

const ON_MeshTreeNode* ON_Mesh::MeshTree(bool build) const {
  ON_MeshTreeCache& cache = m_tree_cache;
  if (cache.tree && (cache.vertices != m_V.Array() || cache.faces != m_F.Array() ||
                     cache.vertex_count != m_V.Count() || cache.face_count != m_F.Count()))
    cache.tree.reset();
  if (cache.tree || !build) return cache.tree.get();

  opencascade::handle<BVH_Builder<double, 3>> builder = new BVH_BinnedBuilder<double, 3, 32>(4, 32);
  auto* impl = new ON_MeshTreeNode::Impl;
  impl->set = new BVH_Triangulation<double, 3>(builder);
  ON_BoundingBox box;
  bool any = false;
  for (int i = 0; i < m_V.Count(); i++) {
    impl->set->Vertices.push_back(ToVec(m_V[i]));
    if (m_V[i].IsValid()) {
      box.Set(m_V[i], any);
      any = true;
    }
  }
  ForEachTriangle(*this, [&](int i, int k, const int* t) {
    if (m_V[t[0]].IsValid() && m_V[t[1]].IsValid() && m_V[t[2]].IsValid())
      impl->set->Elements.push_back(BVH_Vec4i(t[0], t[1], t[2], 2 * i + k));
  });
  if (impl->set->Elements.empty() || !any) {
    delete impl;
    return nullptr;
  }
  const double size = std::max({std::fabs(box.m_min.x), std::fabs(box.m_min.y), std::fabs(box.m_min.z),
                                std::fabs(box.m_max.x), std::fabs(box.m_max.y), std::fabs(box.m_max.z), 1.0});
  impl->pad = 1e-9 * size;
  impl->set->MarkDirty();
  impl->set->BVH();  // built now, once
  cache.tree.reset(new ON_MeshTreeNode(impl));
  cache.vertices = m_V.Array();
  cache.faces = m_F.Array();
  cache.vertex_count = m_V.Count();
  cache.face_count = m_F.Count();
  return cache.tree.get();
}

void ON_Mesh::DestroyTree() const { m_tree_cache.tree.reset(); }
