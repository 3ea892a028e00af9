// Boundary representations: faces, edges, vertices, loops and trims indexed
// the host library's way. The engine's shape lives behind an opaque handle.
//
// Indices follow the engine's shape order, so duplicates and transformed
// breps keep every index. An edge lists its trims (two on one face for a
// seam); a vertex lists its edges. Singular sides (sphere poles, apexes of
// revolved heads) have a trim with m_ei = -1 and no edge.
// Every face surface is stored with its normal pointing out of the solid.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "on_geometry.h"
#include "on_massprop.h"

class ON_Brep;
struct ON_BrepImpl;  // engine data (private)

class ON_BrepVertex {
 public:
  int m_vertex_index = -1;
  ON_3dPoint point;
  ON_SimpleArray<int> m_ei;  // edges that meet here
  ON_3dPoint Point() const { return point; }
  int EdgeCount() const { return m_ei.Count(); }
  ON_COMPONENT_INDEX ComponentIndex() const { return {ON_COMPONENT_INDEX::brep_vertex, m_vertex_index}; }
};

class ON_BrepEdge : public ON_Curve {
 public:
  int m_edge_index = -1;
  int m_vi[2] = {-1, -1};
  ON_SimpleArray<int> m_ti;  // trims using this edge (two for a seam)
  ON_Brep* m_brep = nullptr;
  ON_NurbsCurve m_curve;  // 3-D curve, in the edge's parameters
  ON_COMPONENT_INDEX ComponentIndex() const { return {ON_COMPONENT_INDEX::brep_edge, m_edge_index}; }
  int TrimCount() const { return m_ti.Count(); }
  ON_BrepVertex* Vertex(int evi) const;
  ON_Brep* Brep() const { return m_brep; }
  const ON_Curve* EdgeCurveOf() const { return &m_curve; }
  bool IsSeam() const;  // both trims on one face

  ON_Curve* DuplicateCurve() const override { return m_curve.DuplicateCurve(); }
  ON_Interval Domain() const override { return m_curve.Domain(); }
  bool SetDomain(double, double) override { return false; }
  int Degree() const override { return m_curve.Degree(); }
  bool Evaluate(double t, int n, ON_3dPoint& p, ON_3dVector* d1, ON_3dVector* d2) const override {
    return m_curve.Evaluate(t, n, p, d1, d2);
  }
  bool Reverse() override { return false; }
  int GetNurbForm(ON_NurbsCurve& nc, double tol = 0.0, const ON_Interval* sub = nullptr) const override {
    return m_curve.GetNurbForm(nc, tol, sub);
  }
  bool Transform(const ON_Xform&) override { return false; }  // transform the brep
};

class ON_BrepTrim {
 public:
  int m_trim_index = -1;
  int m_ei = -1;  // edge; -1 on a singular side
  int m_li = -1;  // loop
  int m_fi = -1;  // face (convenience)
  bool m_bRev3d = false;
  ON_Brep* m_brep = nullptr;
  class ON_BrepFace* Face() const;
  ON_BrepEdge* Edge() const;
  ON_COMPONENT_INDEX ComponentIndex() const { return {ON_COMPONENT_INDEX::brep_trim, m_trim_index}; }
};

class ON_BrepLoop {
 public:
  enum TYPE { unknown = 0, outer = 1, inner = 2, slit = 3, crvonsrf = 4, ptonsrf = 5 };
  int m_loop_index = -1;
  int m_fi = -1;
  TYPE m_type = unknown;
  ON_SimpleArray<int> m_ti;
  ON_Brep* m_brep = nullptr;
  class ON_BrepFace* Face() const;
  int TrimCount() const { return m_ti.Count(); }
  ON_COMPONENT_INDEX ComponentIndex() const { return {ON_COMPONENT_INDEX::brep_loop, m_loop_index}; }
};

// A face's untrimmed surface, held as a shared pointer is. A surface that is
// costly to make (the checked NURBS form of an offset) may be held as the
// way to make it: the first use (get, ->, *) makes it, once, also when
// several threads ask together. Copies share the surface, made or not.
// Testing it (`if (f->m_srf)`) makes nothing.
class ON_FaceSurfacePtr {
 public:
  // Makes the surface; never null, never throws.
  using Maker = std::function<std::shared_ptr<ON_Surface>()>;
  ON_FaceSurfacePtr() = default;
  template <class S>
  ON_FaceSurfacePtr(std::shared_ptr<S> s) : m_made(std::move(s)) {}  // NOLINT: converts as a shared pointer does
  // A surface made when first used.
  static ON_FaceSurfacePtr Later(Maker make);
  ON_Surface* get() const;
  ON_Surface* operator->() const { return get(); }
  ON_Surface& operator*() const { return *get(); }
  explicit operator bool() const { return m_made || m_later; }
  void reset(ON_Surface* s = nullptr) {
    m_later.reset();
    m_made.reset(s);
  }
  // Whether the surface is still to be made.
  bool Pending() const;

 private:
  struct Pend;  // the maker and what it made (on_brep.cpp)
  std::shared_ptr<Pend> m_later;
  std::shared_ptr<ON_Surface> m_made;
};

// A face is its untrimmed surface, oriented so that its normal points out of
// a solid, plus the loops that trim it.
class ON_BrepFace : public ON_Surface {
 public:
  int m_face_index = -1;
  ON_SimpleArray<int> m_li;  // loops; m_li[0] is the outer boundary
  ON_Brep* m_brep = nullptr;
  ON_FaceSurfacePtr m_srf;  // untrimmed surface
  // Face turned against its surface: never here, surfaces are stored outward.
  bool m_bRev = false;
  ON_COMPONENT_INDEX ComponentIndex() const { return {ON_COMPONENT_INDEX::brep_face, m_face_index}; }
  ON_Brep* Brep() const { return m_brep; }
  int LoopCount() const { return m_li.Count(); }
  ON_BrepLoop* Loop(int i) const;
  ON_BrepLoop* OuterLoop() const { return Loop(0); }
  const ON_Surface* SurfaceOf() const { return m_srf.get(); }
  // New single-face brep of this face (trims kept).
  ON_Brep* DuplicateFace(bool duplicate_meshes = false) const;

  ON_Surface* DuplicateSurface() const override { return m_srf ? m_srf->DuplicateSurface() : nullptr; }
  ON_Interval Domain(int dir) const override { return m_srf->Domain(dir); }
  bool SetDomain(int, double, double) override { return false; }
  int Degree(int dir) const override { return m_srf->Degree(dir); }
  bool Evaluate(double s, double t, int n, ON_3dPoint& p, ON_3dVector* du, ON_3dVector* dv, ON_3dVector* duu = nullptr,
                ON_3dVector* duv = nullptr, ON_3dVector* dvv = nullptr) const override {
    return m_srf->Evaluate(s, t, n, p, du, dv, duu, duv, dvv);
  }
  int GetNurbForm(ON_NurbsSurface& ns, double tol = 0.0) const override { return m_srf->GetNurbForm(ns, tol); }
  bool IsClosed(int dir) const override { return m_srf->IsClosed(dir); }
  bool Reverse(int) override { return false; }
  bool Transpose() override { return false; }
  bool Transform(const ON_Xform&) override { return false; }  // transform the brep
  ON_Brep* BrepForm(ON_Brep* brep = nullptr) const override;
};

class ON_Brep : public ON_Geometry {
 public:
  ON_Brep();
  ON_Brep(const ON_Brep& o);
  ON_Brep& operator=(const ON_Brep& o);
  ~ON_Brep() override;
  static ON_Brep* New() { return new ON_Brep(); }
  static ON_Brep* Cast(ON_Object* o) { return dynamic_cast<ON_Brep*>(o); }
  static const ON_Brep* Cast(const ON_Object* o) { return dynamic_cast<const ON_Brep*>(o); }
  // One-face brep that takes the surface over (pointer set to null); on
  // failure null, and the surface stays with the caller.
  static ON_Brep* Create(ON_NurbsSurface*& srf);
  static ON_Brep* Create(ON_Surface*& srf);
  // The host's name for building a one-face brep from a new, empty one: a
  // copy of the surface becomes this brep's only face (as Create makes it).
  // The face, or null, and the brep unchanged, when the brep already has
  // faces or the surface makes no face.
  ON_BrepFace* NewFace(const ON_Surface& surface);

  ON::object_type ObjectType() const override { return ON::brep_object; }
  ON_Geometry* DuplicateGeometry() const override { return new ON_Brep(*this); }
  ON_Brep* Duplicate() const { return new ON_Brep(*this); }  // same indices
  bool IsValid() const override;
  // Any finite affine map with a non-zero determinant (non-uniform scales and
  // mirrors included); the result stays valid with outward faces and every
  // index kept. False, and the brep unchanged, otherwise.
  bool Transform(const ON_Xform& xf) override;
  // A brep's ordinary box is its exact extent, as the tight box: a search,
  // made on first use and kept until the brep changes.
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
  bool GetTightBoundingBox(ON_BoundingBox& bbox, bool grow = false, const ON_Xform* xform = nullptr) const override;
  // A box that surely holds the brep, found without a search (control nets,
  // analytic extents and tolerances): at least as large as the tight box and
  // cheap; what finiteness checks and rough sizes need.
  bool GetLooseBoundingBox(ON_BoundingBox& bbox, bool grow = false) const;
  bool HasBrepForm() const override { return true; }
  ON_Brep* BrepForm(ON_Brep* brep = nullptr) const override { (void)brep; return Duplicate(); }

  int FaceCount() const { return m_F.Count(); }
  int EdgeCount() const { return m_E.Count(); }
  int VertexCount() const { return m_V.Count(); }
  int TrimCount() const { return m_T.Count(); }
  int LoopCount() const { return m_L.Count(); }
  ON_BrepFace* Face(int i) const;
  ON_BrepFace* Face(ON_COMPONENT_INDEX ci) const;
  ON_BrepEdge* Edge(int i) const;
  ON_BrepEdge* Edge(ON_COMPONENT_INDEX ci) const;
  ON_BrepVertex* Vertex(int i) const;
  ON_BrepVertex* Vertex(ON_COMPONENT_INDEX ci) const;
  ON_BrepTrim* Trim(int i) const;
  ON_BrepLoop* Loop(int i) const;

  bool IsSolid() const;  // closed, oriented, manifold
  bool IsSurface() const { return FaceCount() == 1; }
  bool IsManifold() const;
  // +1 a solid whose faces point out, -1 a solid whose faces point in (the
  // sign of the enclosed volume, confirmed by classifying the point at
  // infinity), 2 a solid whose orientation cannot be told (volume 0 or not
  // computable, or the classifier disagreeing with the sign), 0 not a solid.
  int SolidOrientation() const;
  // Every face surface and edge curve is a well-formed, finite NURBS form;
  // the topology is not checked (IsValid does both).
  bool IsValidGeometry() const;
  // One 3-D curve of a whole loop (owned by the caller).
  ON_Curve* Loop3dCurve(const ON_BrepLoop& loop, bool bRevCurveIfFaceRevIsTrue = false) const;
  bool ShrinkSurfaces() { return true; }
  bool CullUnusedSurfaces() { return true; }
  bool Flip();  // reverses every face's orientation
  // Reverses one face's orientation (its index and the others stay).
  bool FlipFace(ON_BrepFace& face);

  // Volume, centroid and moments about the world axes (a base point is
  // accepted for the host library's signature; the moments are about the
  // world origin either way). The volume is signed by the faces'
  // orientation; open breps give whatever the faces enclose with the
  // origin. The engine integrates to rel_tol; false (and mp without a valid
  // mass) when it fails or gives a value that is not finite.
  bool VolumeMassProperties(ON_MassProperties& mp, bool bVolume = true, bool bFirstMoments = true,
                            bool bSecondMoments = true, bool bProductMoments = true,
                            ON_3dPoint base_point = ON_3dPoint::UnsetPoint, double rel_tol = 1.0e-6,
                            double abs_tol = 1.0e-6) const;
  // Mass properties with relative accuracy 1e-6 on exact shapes.
  double Volume(double rel_tol = 1e-9) const;
  double Area(double rel_tol = 1e-9) const;
  ON_3dPoint Centroid() const;
  // Triangulation for exchange: one mesh of every face, closed where the
  // brep is (the brep itself never keeps a triangulation).
  ON_Mesh* CreateMesh(double deflection = 0.01) const;
  // Shaded-display meshes, one per face (shading breaks at the edges), at
  // the given deflection: made by one meshing of a copy the first time they
  // are asked for, then kept with the brep and shared by every view of this
  // version of the object (dropped when the brep changes; the latest two
  // deflections are kept; merged faces are split into their pieces once
  // per version). A brep over the exports' mesh budget at this deflection
  // is meshed from the same coarser stand-in, and one line names its
  // object when the meshes are made. A face that could not be meshed has no
  // entry's mesh (null). Safe to call for different breps from several
  // threads at once.
  std::vector<std::shared_ptr<const ON_Mesh>> DisplayMeshes(double deflection) const;

  // Exact text form for document files (engine's own format). Reading it
  // back goes through the guarded reader (rhino_guarded_read.h): damaged
  // text gives null, never a crash.
  std::string Serialize() const;
  static ON_Brep* Deserialize(const std::string& text);

  // Tables (rebuilt from the engine shape whenever it changes).
  ON_SimpleArray<ON_BrepVertex*> m_V;
  ON_SimpleArray<ON_BrepEdge*> m_E;
  ON_SimpleArray<ON_BrepTrim*> m_T;
  ON_SimpleArray<ON_BrepLoop*> m_L;
  ON_SimpleArray<ON_BrepFace*> m_F;

  // Engine side; only the layer's sources see the definition.
  std::unique_ptr<ON_BrepImpl> m_impl;
};

// Solids built directly (the library's helper names). Each returns a new
// brep (or fills pBrep), null when the input is degenerate.
// Box corners: 0-3 the bottom face counter-clockwise seen from above, 4-7
// the top corners over them; the six sides must be planar.
ON_Brep* ON_BrepBox(const ON_3dPoint* box_corners, ON_Brep* pBrep = nullptr);
// Closed cylinder (both caps), the open wall, or the wall with one cap.
ON_Brep* ON_BrepCylinder(const ON_Cylinder& cylinder, bool bCapBottom, bool bCapTop, ON_Brep* pBrep = nullptr);
ON_Brep* ON_BrepSphere(const ON_Sphere& sphere, ON_Brep* pBrep = nullptr);

// Closest point on a brep: ci is the face (inside beyond tolerance), the edge
// (on a boundary) or the vertex (at an edge end) with its parameters: s, t on
// the face's surface, s on the edge's curve. Seam edges and the vertices
// only seams and singular sides meet at count as the face. Ties rank
// vertex, edge, face, then the lowest index. The tolerance is 1e-6, or an
// edge's own larger tolerance (at most 0.01). A positive maximum_distance
// limits the search (false beyond it).
bool RhinoBrepClosestPoint(const ON_Brep& brep, const ON_3dPoint& P, ON_COMPONENT_INDEX* ci, double* s, double* t,
                           ON_3dPoint* closest = nullptr, double maximum_distance = 0.0);
