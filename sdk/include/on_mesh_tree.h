// Mesh queries: plane equations for sections (ON_Mesh::IntersectPlane), and
// the mesh search tree: a bounding-volume hierarchy over a mesh's triangles
// (quads split along 0-2), built once and queried many times for closest
// points and for polyline crossings, in double precision.
//
//   const ON_MeshTreeNode* tree = mesh.MeshTree(true);
//   ON_SimpleArray<ON_CMX_EVENT> events;
//   ON_3dPoint line[2] = {a, b};
//   if (tree && tree->IntersectPolyline(2, line, events, 0.0, 0.0))
//     for (const ON_CMX_EVENT& e : events) use(e.m_M[0].m_P);
//
// The tree belongs to its mesh (ON_Mesh::MeshTree) and is dropped by the
// mesh's own editing calls and by copies; code that edits m_V or m_F
// directly after a tree was built calls ON_Mesh::DestroyTree.
#pragma once

#include <memory>

#include "on_base.h"

class ON_Mesh;

// The plane x*X + y*Y + z*Z + d = 0 with a unit normal (x, y, z).
struct ON_PlaneEquation {
  double x = 0.0, y = 0.0, z = 1.0, d = 0.0;
  // Through P, normal to N; false for a zero normal or a point that is not valid.
  bool Create(const ON_3dPoint& P, const ON_3dVector& N);
  double ValueAt(const ON_3dPoint& p) const;  // signed distance
};

// One crossing of a polyline with a mesh triangle.
struct ON_CMX_EVENT {
  enum TYPE { no_cmx_event = 0, cmx_point = 1 };
  TYPE m_type = no_cmx_event;
  // Polyline side: the point and its parameter (segment k runs over
  // [k, k + 1]).
  struct {
    ON_3dPoint m_P;
    double m_t = 0.0;
  } m_C[2];
  // Mesh side: the point, the face index and the triangle's barycentric
  // weights of the point (the first three entries).
  struct {
    ON_3dPoint m_P;
    int m_face_index = -1;
    double m_t[4] = {0, 0, 0, 0};
  } m_M[2];
};

class ON_MeshTreeNode {
 public:
  ~ON_MeshTreeNode();
  ON_MeshTreeNode(const ON_MeshTreeNode&) = delete;
  ON_MeshTreeNode& operator=(const ON_MeshTreeNode&) = delete;

  // Every crossing of the polyline's segments with the triangles, in order
  // along the polyline (a crossing on an edge or vertex shared by several
  // triangles may be reported once per triangle). Tolerances are accepted
  // for the call's shape; crossings are exact. False when the polyline
  // has fewer than two points or a point is not valid.
  bool IntersectPolyline(int point_count, const ON_3dPoint* points, ON_SimpleArray<ON_CMX_EVENT>& events,
                         double tolerance = 0.0, double overlap_tolerance = 0.0) const;

  // The closest point on the triangles; the face index, -1 for an empty
  // tree. Ties go to the lowest face index.
  int GetClosestPoint(const ON_3dPoint& p, ON_3dPoint* closest, double* distance = nullptr) const;

  int TriangleCount() const;

  struct Impl;

 private:
  friend class ON_Mesh;

  explicit ON_MeshTreeNode(Impl* impl);
  Impl* m_impl;
};

// The tree a mesh keeps: not copied with the mesh.
struct ON_MeshTreeCache {
  ON_MeshTreeCache() = default;
  ON_MeshTreeCache(const ON_MeshTreeCache&) {}
  ON_MeshTreeCache& operator=(const ON_MeshTreeCache&) {
    tree.reset();
    return *this;
  }
  std::shared_ptr<ON_MeshTreeNode> tree;
  // What the tree was built from, to notice direct edits of the arrays.
  const void* vertices = nullptr;
  const void* faces = nullptr;
  int vertex_count = -1, face_count = -1;
};
