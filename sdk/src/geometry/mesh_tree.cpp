// Mesh search tree: the engine's bounding-volume hierarchy, built once and
// copied into a flat form for querying: nodes of 32 bytes in depth-first
// order (a left child follows its parent) with boxes rounded outwards to
// single precision, each leaf's triangles side by side, and the vertices
// in double precision. Nearest triangle by a nearer-child-first descent that keeps
// each box's distance with the node it leaves for later; polyline crossings
// by box culling and an exact segment/triangle test.
#include <BVH_BinnedBuilder.hxx>
#include <BVH_Tools.hxx>
#include <BVH_Triangulation.hxx>
#include <Standard_Failure.hxx>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "geometry/mesh_internal.h"
#include "on_geometry.h"

using namespace on_mesh_internal;

namespace {

using Vec3 = BVH_Vec3d;
using Tools = BVH_Tools<double, 3>;

Vec3 ToVec(const ON_3dPoint& p) { return Vec3(p.x, p.y, p.z); }

// Single precision at or below x, and at or above it.
float Down(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) > x ? std::nextafter(f, -INFINITY) : f;
}
float Up(double x) {
  const float f = static_cast<float>(x);
  return static_cast<double>(f) < x ? std::nextafter(f, INFINITY) : f;
}

// The engine's builder makes trees at most 32 deep; the descents keep one
// entry a level.
constexpr int kMaxDepth = 32;
constexpr int kStack = 2 * kMaxDepth + 2;

}  // namespace

struct ON_MeshTreeNode::Impl {
  // A node's box holds its triangles. An inner node (count -1) has its
  // left child next to it and its right child at `first`; a leaf holds
  // triangles first .. first + count - 1.
  struct Node {
    float lo[3];
    int first;
    float hi[3];
    int count;
  };
  // Corners (vertex indices) and key 2 * face + triangle of the face (the
  // order the plain scan visits them in).
  struct Triangle {
    int corner[3];
    int key;
  };
  std::vector<Node> nodes;
  std::vector<Triangle> triangles;
  std::vector<double> coordinates;  // x, y, z of each vertex of the mesh

  const double* Corner(const Triangle& t, int k) const {
    return coordinates.data() + 3 * static_cast<size_t>(t.corner[k]);
  }
  // Box padding for the segment culling: a little above rounding at the
  // mesh's size.
  double pad = 0.0;

  static int Face(int key) { return key / 2; }

  static double BoxSquareDistance(const double* p, const Node& n) {
    double sum = 0.0;
    for (int k = 0; k < 3; k++) {
      const double lo = n.lo[k], hi = n.hi[k];
      const double d = p[k] < lo ? lo - p[k] : (p[k] > hi ? p[k] - hi : 0.0);
      sum += d * d;
    }
    return sum;
  }

  // Copies the engine's tree: nodes in depth-first order, leaf triangles
  // side by side. False for a tree deeper than the descents allow.
  bool Flatten(const BVH_Tree<double, 3>& tree, const BVH_Triangulation<double, 3>& set) {
    nodes.reserve(static_cast<size_t>(tree.Length()));
    triangles.reserve(static_cast<size_t>(set.Size()));
    // (engine node, depth, our parent waiting for its right child or -1)
    struct Todo {
      int node, depth, parent;
    };
    std::vector<Todo> todo = {{0, 0, -1}};
    while (!todo.empty()) {
      const Todo t = todo.back();
      todo.pop_back();
      if (t.depth > kMaxDepth) return false;
      const int at = static_cast<int>(nodes.size());
      if (t.parent >= 0) nodes[static_cast<size_t>(t.parent)].first = at;
      Node n;
      for (int k = 0; k < 3; k++) {
        n.lo[k] = Down(tree.MinPoint(t.node)[k]);
        n.hi[k] = Up(tree.MaxPoint(t.node)[k]);
      }
      if (tree.IsOuter(t.node)) {
        n.first = static_cast<int>(triangles.size());
        n.count = 0;
        for (int prim = tree.BegPrimitive(t.node); prim <= tree.EndPrimitive(t.node); prim++) {
          const BVH_Vec4i& e = set.Elements[static_cast<size_t>(prim)];
          triangles.push_back({{e.x(), e.y(), e.z()}, e.w()});
          n.count++;
        }
        nodes.push_back(n);
        continue;
      }
      n.first = -1;
      n.count = -1;
      nodes.push_back(n);
      // The left child is taken next, so it lands right after this node.
      todo.push_back({tree.Child<1>(t.node), t.depth + 1, at});
      todo.push_back({tree.Child<0>(t.node), t.depth + 1, -1});
    }
    return true;
  }
};

ON_MeshTreeNode::ON_MeshTreeNode(Impl* impl) : m_impl(impl) {}
ON_MeshTreeNode::~ON_MeshTreeNode() { delete m_impl; }

int ON_MeshTreeNode::TriangleCount() const { return static_cast<int>(m_impl->triangles.size()); }

int ON_MeshTreeNode::GetClosestPoint(const ON_3dPoint& p, ON_3dPoint* closest, double* distance) const {
  if (!p.IsValid()) return -1;
  const std::vector<Impl::Node>& nodes = m_impl->nodes;
  const Impl::Triangle* triangles = m_impl->triangles.data();
  if (nodes.empty()) return -1;
  const double P[3] = {p.x, p.y, p.z};
  double best_sq = INFINITY, bound = INFINITY;
  int best_key = std::numeric_limits<int>::max();
  double best_point[3] = {0, 0, 0};
  // Boxes and triangles are looked at up to a little beyond the best
  // squared distance, so that a triangle as near as the best one (a tie)
  // is still looked at.
  auto tighten = [&] { bound = best_sq * (1.0 + 1e-9) + 1e-300; };

  struct Later {
    int node;
    double square_distance;
  } stack[kStack];
  int top = 0;
  int node = 0;
  double node_sq = Impl::BoxSquareDistance(P, nodes[0]);
  for (;;) {
    if (node_sq <= bound) {
      const Impl::Node& n = nodes[static_cast<size_t>(node)];
      if (n.count >= 0) {
        for (const Impl::Triangle* t = triangles + n.first; t != triangles + n.first + n.count; t++) {
          double q[3];
          const double *a = m_impl->Corner(*t, 0), *b = m_impl->Corner(*t, 1), *c = m_impl->Corner(*t, 2);
          if (!ClosestOnTriangle(P, a, b, c, q)) {
            const ON_3dPoint e = ClosestOnTriangle(p, ON_3dPoint(a), ON_3dPoint(b), ON_3dPoint(c));
            q[0] = e.x, q[1] = e.y, q[2] = e.z;
          }
          const double dx = q[0] - P[0], dy = q[1] - P[1], dz = q[2] - P[2];
          const double sq = dx * dx + dy * dy + dz * dz;
          if (sq < best_sq || (sq == best_sq && t->key < best_key)) {
            best_sq = sq;
            best_key = t->key;
            std::copy(q, q + 3, best_point);
            tighten();
          }
        }
      } else if (n.first > node && top + 1 < kStack) {
        // Both children: the nearer one now, the other kept with its
        // distance for later.
        int l = node + 1, r = n.first;
        double dl = Impl::BoxSquareDistance(P, nodes[static_cast<size_t>(l)]);
        double dr = Impl::BoxSquareDistance(P, nodes[static_cast<size_t>(r)]);
        if (dr < dl) {
          std::swap(l, r);
          std::swap(dl, dr);
        }
        if (dr <= bound) stack[top++] = {r, dr};
        node = l;
        node_sq = dl;
        continue;
      }
    }
    // The next kept node still in reach.
    while (top > 0 && stack[top - 1].square_distance > bound) top--;
    if (top == 0) break;
    top--;
    node = stack[top].node;
    node_sq = stack[top].square_distance;
  }
  if (best_key == std::numeric_limits<int>::max()) return -1;
  if (closest) *closest = ON_3dPoint(best_point[0], best_point[1], best_point[2]);
  if (distance) *distance = std::sqrt(best_sq);
  return Impl::Face(best_key);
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
  const std::vector<Impl::Node>& nodes = m_impl->nodes;
  if (nodes.empty()) return true;
  const Vec3 pad(m_impl->pad, m_impl->pad, m_impl->pad);

  std::vector<std::pair<std::pair<double, int>, ON_CMX_EVENT>> found;
  for (int k = 0; k + 1 < point_count; k++) {
    const ON_3dPoint &p0 = points[k], &p1 = points[k + 1];
    const Vec3 origin = ToVec(p0), direction = ToVec(p1) - ToVec(p0);
    int stack[kStack];
    int top = 0;
    stack[top++] = 0;
    while (top > 0) {
      const int node = stack[--top];
      const Impl::Node& n = nodes[static_cast<size_t>(node)];
      double enter = 0.0, leave = 0.0;
      const Vec3 lo(n.lo[0], n.lo[1], n.lo[2]), hi(n.hi[0], n.hi[1], n.hi[2]);
      if (!Tools::RayBoxIntersection(origin, direction, lo - pad, hi + pad, enter, leave) || enter > 1.0 + 1e-9)
        continue;
      if (n.count < 0) {
        if (n.first <= node || top + 2 > kStack) continue;
        stack[top++] = node + 1;
        stack[top++] = n.first;
        continue;
      }
      for (int i = n.first; i < n.first + n.count; i++) {
        const Impl::Triangle& tri = m_impl->triangles[static_cast<size_t>(i)];
        const ON_3dPoint A(m_impl->Corner(tri, 0)), B(m_impl->Corner(tri, 1)), C(m_impl->Corner(tri, 2));
        double t, w[3];
        if (!SegmentTriangle(p0, p1, A, B, C, t, w)) continue;
        ON_CMX_EVENT e;
        e.m_type = ON_CMX_EVENT::cmx_point;
        e.m_C[0].m_P = p0 + t * (p1 - p0);
        e.m_C[0].m_t = k + t;
        e.m_C[1] = e.m_C[0];
        e.m_M[0].m_P = w[0] * A + w[1] * B + w[2] * C;
        e.m_M[0].m_face_index = Impl::Face(tri.key);
        for (int j = 0; j < 3; j++) e.m_M[0].m_t[j] = w[j];
        e.m_M[1] = e.m_M[0];
        found.push_back({{k + t, tri.key}, e});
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

  // The engine builds the hierarchy; the flat copy answers the queries.
  opencascade::handle<BVH_Builder<double, 3>> builder = new BVH_BinnedBuilder<double, 3, 32>(4, kMaxDepth);
  opencascade::handle<BVH_Triangulation<double, 3>> set = new BVH_Triangulation<double, 3>(builder);
  ON_BoundingBox box;
  bool any = false;
  for (int i = 0; i < m_V.Count(); i++) {
    set->Vertices.push_back(ToVec(m_V[i]));
    if (m_V[i].IsValid()) {
      box.Set(m_V[i], any);
      any = true;
    }
  }
  ForEachTriangle(*this, [&](int i, int k, const int* t) {
    if (m_V[t[0]].IsValid() && m_V[t[1]].IsValid() && m_V[t[2]].IsValid())
      set->Elements.push_back(BVH_Vec4i(t[0], t[1], t[2], 2 * i + k));
  });
  if (set->Elements.empty() || !any) return nullptr;
  auto impl = std::make_unique<ON_MeshTreeNode::Impl>();
  impl->coordinates.reserve(3 * static_cast<size_t>(m_V.Count()));
  for (const ON_3dPoint& v : m_V) impl->coordinates.insert(impl->coordinates.end(), {v.x, v.y, v.z});
  try {
    set->MarkDirty();
    const opencascade::handle<BVH_Tree<double, 3>>& tree = set->BVH();
    if (tree.IsNull() || tree->Length() < 1 || !impl->Flatten(*tree, *set)) return nullptr;
  } catch (Standard_Failure&) {
    return nullptr;
  }
  const double size = std::max({std::fabs(box.m_min.x), std::fabs(box.m_min.y), std::fabs(box.m_min.z),
                                std::fabs(box.m_max.x), std::fabs(box.m_max.y), std::fabs(box.m_max.z), 1.0});
  impl->pad = 1e-9 * size;
  cache.tree.reset(new ON_MeshTreeNode(impl.release()));
  cache.vertices = m_V.Array();
  cache.faces = m_F.Array();
  cache.vertex_count = m_V.Count();
  cache.face_count = m_F.Count();
  return cache.tree.get();
}

void ON_Mesh::DestroyTree() const { m_tree_cache.tree.reset(); }
