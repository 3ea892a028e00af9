// Grips: the control points of an object shown as point objects that can be
// picked, selected and moved, and the object rebuilt from them.
//
// Grip order (the contract every grip command relies on; GetGrips lists the
// grips in this order and grip k of a pick reference is entry k):
//
// - Surface (a one-face brep, or a bare surface on an object outside a
//   document): the control points of the face's untrimmed NURBS surface,
//   U x V of them, CV (i, j) with i along the first direction. One grip per
//   distinct control point:
//   * a plain net is u-major: grip k = i * V + j;
//   * a periodic direction of degree d shows only its U - d distinct rows
//     (columns); the grip lists every (i, j) it stands for, lowest first,
//     e.g. (0, 1) and (U - d, 1);
//   * an edge row or column whose control points all coincide is one pole
//     grip listing all of them; poles come first, in the order row i = 0,
//     row i = U - 1, column j = 0, column j = V - 1 (a point already taken by
//     an earlier pole stays with it), then the other grips u-major;
//   * a closed direction that is clamped keeps both seam rows as grips; the
//     two are one section of the surface: moving a grip of one moves its
//     twin of the other to the same place (corner twins of two closed
//     directions all four), so grip edits keep a closed surface closed.
// - Curve: one grip per distinct control point (periodic: the n - d distinct
//   ones), index pair (i, 0); a closed clamped one's two end grips are twins.
// - Mesh: one grip per vertex in vertex order, pair (k, 0).
// - Polysurface (a brep of several faces): one grip per brep vertex, pair
//   (k, 0). NewObject gives an unchanged copy when no grip moved, else null.
// - Cage (ON_NurbsCage, object type ON::cage_object): one grip per point,
//   pair (k, 0) with k the point's index.
// - Object kinds with a net of their own (morph controls) override
//   CRhinoObject::GetGripNet and NewObjectFromGripNet and follow the surface
//   or curve rules on the net they give.
//
// Neighbours (GetNeighborGrips): the grips one step away in the control net
// along either direction (2 at a corner, 3 on an edge, 4 inside); a pole
// neighbours every grip of the next row and they it. With wrap, a step off
// either end of a closed or periodic direction goes on to the next distinct
// control point beyond the seam (for a clamped closed direction, row 0 and
// row U - 2 are neighbours, as are row U - 1 and row 1). Curves follow the
// same rule in their one direction; mesh vertices neighbour the vertices they
// share a face edge with, brep vertices those they share an edge with, cage
// points their lattice neighbours.
//
// Grips in a document: grips of a live document owner can be picked
// (filter bit 0x4000) and selected; they are not in the document's object list
// (an iterator lists them only with IncludeGrips). A grip cannot be picked
// or selected while its owner is deleted, locked or hidden. UnselectAll
// clears the grip selection too. When ReplaceObject puts the object built by
// the old object's own grips in its place, the new object has its grips on
// with the same grips (by index) selected. When a command ends, grips of
// document owners that it moved without writing the owner back return to
// their control points.
#pragma once

#include <functional>
#include <vector>

#include "rhino_doc.h"

class CRhinoGetObject;

// Control-point index pair.
struct ON_2dex {
  int i = 0;
  int j = 0;
  ON_2dex() = default;
  ON_2dex(int a, int b) : i(a), j(b) {}
  bool operator==(const ON_2dex& o) const { return i == o.i && j == o.j; }
  bool operator!=(const ON_2dex& o) const { return !(*this == o); }
};

// A lattice of points, n0 x n1 x n2 (index (a * n1 + b) * n2 + c). Documents
// hold it as a cage object; its grips are its points.
class ON_NurbsCage : public ON_Geometry {
 public:
  int m_cv_count[3] = {0, 0, 0};
  std::vector<ON_3dPoint> m_cv;
  ON_NurbsCage() = default;
  ON_NurbsCage(int n0, int n1, int n2) { Create(n0, n1, n2); }
  bool Create(int n0, int n1, int n2);  // every count at least 1
  static ON_NurbsCage* Cast(ON_Object* o) { return dynamic_cast<ON_NurbsCage*>(o); }
  static const ON_NurbsCage* Cast(const ON_Object* o) { return dynamic_cast<const ON_NurbsCage*>(o); }
  ON::object_type ObjectType() const override { return ON::cage_object; }
  bool IsValid() const override;
  int PointCount() const { return (int)m_cv.size(); }
  int Index(int a, int b, int c) const { return (a * m_cv_count[1] + b) * m_cv_count[2] + c; }
  ON_3dPoint& Point(int a, int b, int c) { return m_cv[(size_t)Index(a, b, c)]; }
  const ON_3dPoint& Point(int a, int b, int c) const { return m_cv[(size_t)Index(a, b, c)]; }
  ON_Geometry* DuplicateGeometry() const override { return new ON_NurbsCage(*this); }
  bool Transform(const ON_Xform& xf) override;
  bool GetBoundingBox(ON_BoundingBox& bbox, bool grow = false) const override;
};

class CRhinoCageObject : public CRhinoObject {
 public:
  CRhinoCageObject() = default;
  explicit CRhinoCageObject(const CRhinoObjectAttributes& a) : CRhinoObject(a) {}
  void SetCage(ON_NurbsCage* c) { SetGeometry(c); }  // takes it over
  const ON_NurbsCage* Cage() const { return ON_NurbsCage::Cast(Geometry()); }
};

// The control net of an owner: a NURBS surface, a NURBS curve, or points
// with their neighbour lists.
struct CRhinoGripNet {
  enum Kind { none = 0, surface_net = 1, curve_net = 2, point_net = 3 };
  Kind kind = none;
  ON_NurbsSurface surface;
  ON_NurbsCurve curve;
  ON_3dPointArray points;
  std::vector<std::vector<int>> point_neighbors;  // point nets
  // Whether the grips answer GetSurfaceParameters (on `surface`).
  bool has_surface_parameters = false;
};

class CRhinoGripObject : public CRhinoPointObject {
 public:
  ON::object_type ObjectType() const override { return ON::grip_object; }
  static CRhinoGripObject* Cast(CRhinoObject* o);
  static const CRhinoGripObject* Cast(const CRhinoObject* o);

  // The owning object (in a document or not).
  CRhinoObject* Owner() const { return m_owner; }
  // Position in the owner's grip list.
  int GripIndex() const { return m_index; }
  // Where the grip was when the owner's grips were turned on.
  ON_3dPoint BasePoint() const { return m_base; }
  // Every control point (i, j) the grip stands for, lowest first (the list
  // is emptied first); returns the count.
  int GetCVIndices(ON_SimpleArray<ON_2dex>& cvs) const;
  // Greville abscissae of the first control point on the owner's surface
  // net; false for curves, meshes, polysurfaces and cages.
  bool GetSurfaceParameters(double& u, double& v) const;
  // The Greville abscissa of the grip's (first) control point on the owner's
  // curve net: the curve parameter that belongs to it. False for surfaces,
  // meshes, polysurfaces and cages.
  bool GetCurveParameter(double& t) const;
  // Appends the control-net neighbours (see rhino_grips.h); returns how many.
  int GetNeighborGrips(ON_SimpleArray<CRhinoGripObject*>& list, bool wrap = false) const;
  // To the transform of the base location (a later call replaces an earlier
  // one), to a point, or by a vector from the current location. A move to a
  // point that is not finite is refused (false, the grip stays).
  bool MoveGrip(const ON_Xform& xform);
  bool MoveGrip(const ON_3dPoint& point);
  bool MoveGrip(const ON_3dVector& delta);
  // Pickable: owner live in a document, grips on, owner neither locked nor
  // hidden and on a visible, unlocked layer; selected grips only with
  // ignore_selection_state.
  bool IsSelectable(bool ignore_selection_state = false, bool ignore_gripsstate = false,
                    bool ignore_layer_locking = false, bool ignore_layer_visibility = false) const override;

 private:
  friend class CRhinoObjectGrips;
  CRhinoGripObject() = default;
  CRhinoObject* m_owner = nullptr;
  CRhinoObjectGrips* m_grips = nullptr;
  int m_index = -1;
  ON_3dPoint m_base;
  // The pairs the grip stands for (kept by its grips object).
  struct CvList {
    const ON_2dex* pairs = nullptr;
    size_t count = 0;
    const ON_2dex* begin() const { return pairs; }
    const ON_2dex* end() const { return pairs + count; }
    const ON_2dex& front() const { return pairs[0]; }
    const ON_2dex& operator[](size_t i) const { return pairs[i]; }
    size_t size() const { return count; }
  };
  CvList m_cvs;
  // The current location (a grip's geometry is always a point).
  const ON_3dPoint& Location() const { return static_cast<const ON_Point*>(m_geometry.get())->point; }
};

// The grips of one owner. Made by CRhinoObject::EnableGrips(true).
class CRhinoObjectGrips {
 public:
  ~CRhinoObjectGrips();
  CRhinoObjectGrips(const CRhinoObjectGrips&) = delete;
  CRhinoObjectGrips& operator=(const CRhinoObjectGrips&) = delete;

  CRhinoObject* Owner() const { return m_owner; }
  int GripCount() const { return m_grip_list.Count(); }
  CRhinoGripObject* Grip(int i) const { return (i >= 0 && i < GripCount()) ? m_grip_list[i] : nullptr; }
  const CRhinoGripNet& Net() const { return m_net; }
  // Whether a grip stands away from its control point.
  bool GripsMoved() const;
  // A new object of the owner's kind built from the grips' current
  // locations (weights and knots kept), owned by the caller and never added
  // to a document; null when it cannot be built (a location that is not
  // finite, a trimmed face, a moved polysurface vertex).
  CRhinoObject* NewObject();
  // The delete operation: a new object built as NewObject does but without
  // the control points of the listed grips (grip-list indices; repeats and
  // indices out of range are ignored), owned by the caller. Only curve nets
  // take it. The remaining points keep their order, weights and the degree;
  // the knots are rebuilt uniform over the old domain: a clamped curve gets
  // `degree` equal knots at each end and evenly spaced inner knots, a
  // periodic one (its grips are its distinct points) evenly spaced knots
  // one period long. Null when no grip is listed, when fewer control points
  // than the order remain, for other nets and where NewObject gives null.
  CRhinoObject* NewObjectWithoutGrips(const ON_SimpleArray<int>& grip_indices);
  // The grip standing for control point (i, j) of the net (curves, meshes
  // and cages: (i, 0)); null when there is none.
  CRhinoGripObject* GripAtCV(int i, int j) const;
  // Puts every grip back on its control point (base locations too).
  void Reset();

  ON_SimpleArray<CRhinoGripObject*> m_grip_list;

  // Used by the layer: grips of the owner's net, or null when it has none.
  static CRhinoObjectGrips* Create(CRhinoObject* owner);
  // Grips over a net of the caller's that stay apart from the owner (never
  // in owner->m_grips, never pickable): NewObject hands the moved net to
  // `build` instead of the owner. The captives' grips of morph controls.
  static CRhinoObjectGrips* CreateDetached(CRhinoObject* owner, const CRhinoGripNet& net,
                                           std::function<CRhinoObject*(const CRhinoGripNet&)> build);
  // Neighbours of grip gi (indices), per the rule in rhino_grips.h.
  std::vector<int> Neighbors(int gi, bool wrap) const;
  bool Parameters(int gi, double& u, double& v) const;
  // The curve form of Parameters: false unless the net is a curve net.
  bool CurveParameter(int gi, double& t) const;
  // The grips standing on the same seam point as grip gi (clamped closed
  // directions and curves), none elsewhere.
  const std::vector<int>& SeamTwins(int gi) const;

 private:
  explicit CRhinoObjectGrips(CRhinoObject* owner) : m_owner(owner) {}
  void Build();
  // The net at the grips' current locations; false when one is not finite.
  bool MovedNet(CRhinoGripNet& net) const;
  void LinkSeamTwins();
  CRhinoObject* m_owner;
  CRhinoGripNet m_net;
  std::function<CRhinoObject*(const CRhinoGripNet&)> m_build;  // detached grips
  int m_rows = 0, m_cols = 0;        // surface nets: U, V; curves: n, 1; points: count, 1
  int m_distinct[2] = {0, 0};        // distinct rows per direction
  bool m_periodic[2] = {false, false};
  mutable bool m_closed[2] = {false, false};  // closed and clamped
  std::vector<int> m_grip_of_cv;     // CV (i * m_cols + j) -> grip
  std::vector<std::vector<int>> m_seam_twins;  // per grip (empty off the seams)
  std::vector<char> m_pole;          // per grip
  // The grip objects, one block (constructed one by one as they are made).
  struct Storage {
    Storage() : count(0) {}
    size_t count;
    void operator()(CRhinoGripObject* block) const;
  };
  std::unique_ptr<CRhinoGripObject, Storage> m_storage;
  std::vector<ON_2dex> m_cv_pairs;                 // every grip's pairs, grip after grip
  mutable bool m_closed_known = false;             // m_closed found (Neighbors with wrap)
};

// Picked objects for a transform: grips in pick order with their distinct
// owners in order of first appearance, and the other objects. Owns nothing;
// copies are cheap.
class CRhinoXformObjectList {
 public:
  // Adds the getter's picks; returns how many objects and grips it added.
  // The display feedback flag is accepted and has no effect here.
  int AddObjects(const CRhinoGetObject& getter, bool display_feedback = true);
  // Adds what the iterator lists (with include_grips, the grips of owners
  // whose grips are on, listed after their owner).
  int AddObjects(CRhinoObjectIterator& it, bool include_grips = false);
  int AddObject(const CRhinoObject* obj);
  int ObjectCount() const { return m_objects.Count(); }
  int GripCount() const { return m_grips.Count(); }
  int GripOwnerCount() const { return m_grip_owners.Count(); }
  void Empty();

  ON_SimpleArray<const CRhinoObject*> m_objects;
  ON_SimpleArray<CRhinoGripObject*> m_grips;
  ON_SimpleArray<CRhinoObject*> m_grip_owners;
};

// Grips of the document's live owners that are selected now: owners in
// document order, grips in grip-list order.
std::vector<CRhinoGripObject*> RhinoSelectedGrips(const CRhinoDoc& doc);
