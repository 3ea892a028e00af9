// Owners and their grips: turning grips on and off, the control nets of the
// layer's object kinds and the objects rebuilt from them, duplicates, cages,
// transform lists, grip picks and the document's grip bookkeeping.
#include <algorithm>
#include <cmath>
#include <set>

#include "grips/grips_internal.h"
#include "rhino_get.h"

namespace {

bool Finite(const ON_3dPoint& p) { return p.IsValid(); }

// A new, empty object of the same class as o (null for grips).
CRhinoObject* NewObjectLike(const CRhinoObject* o) {
  // The casts are tried in this order, and the first that matches decides the class. An object
  // matching several of them gets the earliest one listed. Grips and unlisted classes give null,
  // and the caller owns the result.
  if (dynamic_cast<const CRhinoGripObject*>(o)) return nullptr;
  if (dynamic_cast<const CRhinoExtrusionObject*>(o)) return new CRhinoExtrusionObject();
  if (dynamic_cast<const CRhinoBrepObject*>(o)) return new CRhinoBrepObject();
  if (dynamic_cast<const CRhinoCurveObject*>(o)) return new CRhinoCurveObject();
  if (dynamic_cast<const CRhinoMeshObject*>(o)) return new CRhinoMeshObject();
  if (dynamic_cast<const CRhinoTextDot*>(o)) return new CRhinoTextDot();
  if (dynamic_cast<const CRhinoPointObject*>(o)) return new CRhinoPointObject();
  if (dynamic_cast<const CRhinoCageObject*>(o)) return new CRhinoCageObject();
  return nullptr;
}

// Adds the link in both directions and ignores self-links and out-of-range indices. The sets drop
// repeats, so an edge shared by two mesh faces is stored once.
void AddNeighbor(std::vector<std::set<int>>& adj, int a, int b) {
  if (a == b || a < 0 || b < 0 || a >= (int)adj.size() || b >= (int)adj.size()) return;
  adj[(size_t)a].insert(b);
  adj[(size_t)b].insert(a);
}

// Replaces all neighbour lists, one per point in index order, each ascending because a std::set
// iterates in order.
void SetNeighbors(CRhinoGripNet& net, const std::vector<std::set<int>>& adj) {
  net.point_neighbors.clear();
  for (const std::set<int>& s : adj) net.point_neighbors.emplace_back(s.begin(), s.end());
}

// Fails when the NURBS form cannot be made or is invalid. Setting has_surface_parameters is what
// lets CRhinoObjectGrips::Parameters answer for these grips.
bool SurfaceNet(const ON_Surface& s, CRhinoGripNet& net) {
  if (!s.GetNurbForm(net.surface) || !net.surface.IsValid()) return false;
  net.kind = CRhinoGripNet::surface_net;
  net.has_surface_parameters = true;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- owners

void CRhinoObject::EnableGrips(bool on) {
  // Asking for the current state does nothing. Turning grips on can still leave m_grips null,
  // because Create returns null when the object has no net or yields no grips.
  if (on == GripsOn()) return;
  if (!on) {
    // The selection is cleared while m_grips still exists, since UnselectGrips reads the list that
    // the delete below frees along with its grip objects.
    rhgrips::UnselectGrips(this);
    delete m_grips;
    m_grips = nullptr;
    return;
  }
  m_grips = CRhinoObjectGrips::Create(this);
}

// The array is emptied first, so it holds only this owner's grips, and none when grips are off.
int CRhinoObject::GetGrips(ON_SimpleArray<CRhinoGripObject*>& grips) const {
  grips.Empty();
  if (m_grips)
    for (CRhinoGripObject* g : m_grips->m_grip_list) grips.Append(g);
  return grips.Count();
}

// Tries the geometry kinds in this order: brep, surface, curve, mesh, cage. A one-face brep gives
// the NURBS form of its face's underlying surface, without trims. Breps with more faces and meshes
// give point nets whose neighbours follow edges. Cages give point nets that link along each axis.
// Grips and extrusions have no net.
bool CRhinoObject::GetGripNet(CRhinoGripNet& net) const {
  net = CRhinoGripNet();
  if (dynamic_cast<const CRhinoGripObject*>(this) || dynamic_cast<const CRhinoExtrusionObject*>(this)) return false;
  const ON_Geometry* g = Geometry();
  if (!g) return false;
  if (const ON_Brep* b = ON_Brep::Cast(g)) {
    if (b->FaceCount() == 1) {
      const ON_BrepFace* f = b->Face(0);
      return f && f->SurfaceOf() && SurfaceNet(*f->SurfaceOf(), net);
    }
    // A brep with no faces or no vertices gives no net.
    if (b->FaceCount() < 1 || b->VertexCount() < 1) return false;
    net.kind = CRhinoGripNet::point_net;
    std::vector<std::set<int>> adj((size_t)b->VertexCount());
    for (int v = 0; v < b->VertexCount(); v++) net.points.Append(b->Vertex(v)->point);
    for (int e = 0; e < b->EdgeCount(); e++) {
      const ON_BrepEdge* edge = b->Edge(e);
      if (edge) AddNeighbor(adj, edge->m_vi[0], edge->m_vi[1]);
    }
    SetNeighbors(net, adj);
    return true;
  }
  if (const ON_Surface* s = ON_Surface::Cast(g)) return SurfaceNet(*s, net);
  if (const ON_Curve* c = ON_Curve::Cast(g)) {
    if (!c->GetNurbForm(net.curve) || !net.curve.IsValid()) return false;
    net.kind = CRhinoGripNet::curve_net;
    return true;
  }
  if (const ON_Mesh* m = ON_Mesh::Cast(g)) {
    if (m->VertexCount() < 1) return false;
    net.kind = CRhinoGripNet::point_net;
    for (int v = 0; v < m->VertexCount(); v++) net.points.Append(m->m_V[v]);
    std::vector<std::set<int>> adj((size_t)m->VertexCount());
    for (int f = 0; f < m->FaceCount(); f++) {
      const ON_MeshFace& face = m->m_F[f];
      // A quad's four corners link cyclically: vi 0,1,2,3 gives 0-1, 1-2, 2-3 and 3-0. A triangle
      // uses only its first three corners.
      const int n = face.IsTriangle() ? 3 : 4;
      for (int k = 0; k < n; k++) AddNeighbor(adj, face.vi[k], face.vi[(k + 1) % n]);
    }
    SetNeighbors(net, adj);
    return true;
  }
  if (const ON_NurbsCage* cage = ON_NurbsCage::Cast(g)) {
    if (!cage->IsValid()) return false;
    net.kind = CRhinoGripNet::point_net;
    for (const ON_3dPoint& p : cage->m_cv) net.points.Append(p);
    std::vector<std::set<int>> adj(cage->m_cv.size());
    const int* n = cage->m_cv_count;
    // Each control point links to the next one along each axis. Example: a 2×2×2 cage gives every
    // one of its 8 points 3 neighbours.
    for (int a = 0; a < n[0]; a++)
      for (int b = 0; b < n[1]; b++)
        for (int c = 0; c < n[2]; c++) {
          const int k = cage->Index(a, b, c);
          if (a + 1 < n[0]) AddNeighbor(adj, k, cage->Index(a + 1, b, c));
          if (b + 1 < n[1]) AddNeighbor(adj, k, cage->Index(a, b + 1, c));
          if (c + 1 < n[2]) AddNeighbor(adj, k, cage->Index(a, b, c + 1));
        }
    SetNeighbors(net, adj);
    return true;
  }
  return false;
}

// Builds an object of the class that suits the owner's geometry from a net of the matching kind. A
// kind or size mismatch, or a failed build, gives null. The caller owns the result, which carries
// a copy of the owner's attributes.
CRhinoObject* CRhinoObject::NewObjectFromGripNet(const CRhinoGripNet& net) const {
  const ON_Geometry* g = Geometry();
  if (!g) return nullptr;
  std::unique_ptr<CRhinoObject> out;
  if (const ON_Brep* b = ON_Brep::Cast(g)) {
    if (b->FaceCount() == 1) {
      // A one-face brep is rebuilt only when its face is untrimmed, because the rebuild keeps no
      // trims.
      if (net.kind != CRhinoGripNet::surface_net || !rhgrips::IsUntrimmedFace(*b)) return nullptr;
      ON_Brep* nb = rhgrips::RebuiltFace(*b, net.surface);
      if (!nb) return nullptr;
      auto o = std::make_unique<CRhinoBrepObject>();
      o->SetBrep(nb);
      out = std::move(o);
    } else {
      // Brep vertices cannot move on their own: only an unchanged copy.
      if (net.kind != CRhinoGripNet::point_net || net.points.Count() != b->VertexCount()) return nullptr;
      // Every vertex must match exactly. Any moved vertex gives null instead of a copy.
      for (int v = 0; v < b->VertexCount(); v++)
        if (net.points[v] != b->Vertex(v)->point) return nullptr;
      return Duplicate();
    }
  } else if (ON_Surface::Cast(g)) {
    // A plain surface owner comes back as a brep object.
    if (net.kind != CRhinoGripNet::surface_net || !net.surface.IsValid()) return nullptr;
    auto o = std::make_unique<CRhinoBrepObject>();
    o->SetSurface(new ON_NurbsSurface(net.surface));
    out = std::move(o);
  } else if (ON_Curve::Cast(g)) {
    if (net.kind != CRhinoGripNet::curve_net || !net.curve.IsValid()) return nullptr;
    auto o = std::make_unique<CRhinoCurveObject>();
    o->SetCurve(new ON_NurbsCurve(net.curve));
    out = std::move(o);
  } else if (const ON_Mesh* m = ON_Mesh::Cast(g)) {
    if (net.kind != CRhinoGripNet::point_net || net.points.Count() != m->VertexCount()) return nullptr;
    // The duplicate keeps the faces and other mesh data, and only the vertices are replaced.
    // Normals are cleared and then recomputed only when the old mesh had them, with face normals
    // computed first whenever vertex normals are wanted.
    ON_Mesh* nm = m->Duplicate();
    for (int v = 0; v < nm->VertexCount(); v++) nm->m_V[v] = net.points[v];
    const bool vertex_normals = nm->HasVertexNormals(), face_normals = nm->HasFaceNormals();
    nm->m_N.Empty();
    nm->m_FN.Empty();
    if (face_normals || vertex_normals) nm->ComputeFaceNormals();
    if (vertex_normals) nm->ComputeVertexNormals();
    auto o = std::make_unique<CRhinoMeshObject>();
    o->SetMesh(nm);
    out = std::move(o);
  } else if (const ON_NurbsCage* cage = ON_NurbsCage::Cast(g)) {
    // The point count must equal the cage's, because points are copied back by index into m_cv.
    if (net.kind != CRhinoGripNet::point_net || net.points.Count() != cage->PointCount()) return nullptr;
    ON_NurbsCage* nc = new ON_NurbsCage(*cage);
    for (int k = 0; k < nc->PointCount(); k++) nc->m_cv[(size_t)k] = net.points[k];
    auto o = std::make_unique<CRhinoCageObject>();
    o->SetCage(nc);
    out = std::move(o);
  } else {
    return nullptr;
  }
  out->m_attributes = m_attributes;
  return out.release();
}

// Makes an object of the same class with the same geometry pointer and attributes. Grips and
// unlisted classes give null.
CRhinoObject* CRhinoObject::Duplicate() const {
  CRhinoObject* o = NewObjectLike(this);
  if (!o) return nullptr;
  o->m_geometry = m_geometry;  // shared: geometry is never changed in place
  o->m_attributes = m_attributes;
  return o;
}

// A one-face brep gives its face, which is an ON_Surface. A brep with more faces gives null, and
// other geometry is cast directly.
const ON_Surface* CRhinoBrepObject::Surface() const {
  if (const ON_Brep* b = Brep()) return b->FaceCount() == 1 ? b->Face(0) : nullptr;
  return ON_Surface::Cast(Geometry());
}

// ---------------------------------------------------------------- cages

bool ON_NurbsCage::Create(int n0, int n1, int n2) {
  // Every count must be at least 1. All control points start at the origin. Example: 2, 3, 4 gives
  // 24 points.
  if (n0 < 1 || n1 < 1 || n2 < 1) return false;
  m_cv_count[0] = n0, m_cv_count[1] = n1, m_cv_count[2] = n2;
  m_cv.assign((size_t)n0 * n1 * n2, ON_3dPoint::Origin);
  return true;
}

// The point count must equal the product of the three counts, and every point must be finite.
bool ON_NurbsCage::IsValid() const {
  if (m_cv_count[0] < 1 || m_cv_count[1] < 1 || m_cv_count[2] < 1) return false;
  if (m_cv.size() != (size_t)m_cv_count[0] * m_cv_count[1] * m_cv_count[2]) return false;
  for (const ON_3dPoint& p : m_cv)
    if (!Finite(p)) return false;
  return true;
}

// The transform is applied to a copy, so one non-finite result leaves the cage unchanged and
// returns false.
bool ON_NurbsCage::Transform(const ON_Xform& xf) {
  if (!xf.IsValid()) return false;
  std::vector<ON_3dPoint> moved = m_cv;
  for (ON_3dPoint& p : moved) {
    p = xf * p;
    if (!Finite(p)) return false;
  }
  m_cv = moved;
  return true;
}

// Without grow, the first point resets the box and the rest extend it. With grow, every point
// extends the box passed in.
bool ON_NurbsCage::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (m_cv.empty()) return false;
  for (size_t k = 0; k < m_cv.size(); k++) bbox.Set(m_cv[k], grow || k > 0);
  return bbox.IsValid();
}

// ---------------------------------------------------------------- transform lists

int CRhinoXformObjectList::AddObject(const CRhinoObject* obj) {
  // Grips go to m_grips, and each grip's owner is recorded once in m_grip_owners. Other objects go
  // to m_objects. Returns 1 when something was added and 0 for null or a repeat, found by a linear
  // search.
  if (!obj) return 0;
  if (const CRhinoGripObject* cg = CRhinoGripObject::Cast(obj)) {
    // The list stores non-const grip pointers, hence the cast.
    CRhinoGripObject* g = const_cast<CRhinoGripObject*>(cg);
    if (m_grips.Search(g) >= 0) return 0;
    m_grips.Append(g);
    if (CRhinoObject* owner = g->Owner(); owner && m_grip_owners.Search(owner) < 0) m_grip_owners.Append(owner);
    return 1;
  }
  if (m_objects.Search(obj) >= 0) return 0;
  m_objects.Append(obj);
  return 1;
}

// Returns how many of the getter's objects were new to the list. Repeats count 0.
int CRhinoXformObjectList::AddObjects(const CRhinoGetObject& getter, bool display_feedback) {
  (void)display_feedback;
  int n = 0;
  for (int i = 0; i < getter.ObjectCount(); i++) n += AddObject(getter.Object(i).Object());
  return n;
}

int CRhinoXformObjectList::AddObjects(CRhinoObjectIterator& it, bool include_grips) {
  // Grip inclusion is set on the iterator before the first call to First.
  it.IncludeGrips(include_grips);
  int n = 0;
  for (CRhinoObject* o = it.First(); o; o = it.Next()) n += AddObject(o);
  return n;
}

void CRhinoXformObjectList::Empty() {
  m_objects.Empty();
  m_grips.Empty();
  m_grip_owners.Empty();
}

// ---------------------------------------------------------------- document

std::vector<CRhinoGripObject*> RhinoSelectedGrips(const CRhinoDoc& doc) {
  // Walks live owners with grips on in document order, then their grips in list order.
  std::vector<CRhinoGripObject*> out;
  for (CRhinoObject* o : doc.Objects()) {
    if (!o || o->IsDeleted() || !o->m_grips) continue;
    for (CRhinoGripObject* g : o->m_grips->m_grip_list)
      if (g->IsSelected()) out.push_back(g);
  }
  return out;
}

namespace rhgrips {

// m_selected is 0 when unselected and 2 for a persistent selection. With ignore_persistent, the 2s
// stay. Returns how many grips were cleared.
int UnselectGrips(CRhinoObject* owner, bool ignore_persistent) {
  if (!owner || !owner->m_grips) return 0;
  int n = 0;
  for (CRhinoGripObject* g : owner->m_grips->m_grip_list) {
    if (!g->m_selected || (ignore_persistent && g->m_selected == 2)) continue;
    g->m_selected = 0;
    n++;
  }
  return n;
}

int UnselectDocumentGrips(CRhinoDoc& doc, bool ignore_persistent) {
  int n = 0;
  for (CRhinoObject* o : doc.Objects()) n += UnselectGrips(o, ignore_persistent);
  return n;
}

// One entry per grip in list order, read before the owner is replaced so AfterReplace can match
// grips by index.
std::vector<int> GripSelection(const CRhinoObject* owner) {
  std::vector<int> out;
  if (owner && owner->m_grips)
    for (const CRhinoGripObject* g : owner->m_grips->m_grip_list) out.push_back(g->IsSelected());
  return out;
}

void AfterReplace(CRhinoObject* old_obj, CRhinoObject* new_obj, const std::vector<int>& selection) {
  if (!old_obj || !old_obj->m_grips) return;
  // The new object gets grips only when these grips built it and its grips are still off. The
  // selection is then copied by grip index, and a value of 2 is reapplied as persistent. Indices
  // past the new grip count find no grip and are skipped.
  if (new_obj && new_obj->m_grips_source == old_obj && !new_obj->m_grips) {
    new_obj->EnableGrips(true);
    if (CRhinoObjectGrips* g = new_obj->m_grips)
      for (size_t k = 0; k < selection.size(); k++)
        if (selection[k])
          if (CRhinoGripObject* ng = g->Grip((int)k)) ng->Select(true, true, selection[k] == 2);
  }
  // The old grips lose their selection, and Reset moves them back onto the old object's control
  // points.
  UnselectGrips(old_obj);
  old_obj->m_grips->Reset();
}

void SyncDocumentGrips(CRhinoDoc& doc) {
  // Only owners whose grips moved away from their bases are reset.
  for (CRhinoObject* o : doc.Objects())
    if (o && !o->IsDeleted() && o->m_grips && o->m_grips->GripsMoved()) o->m_grips->Reset();
}

}  // namespace rhgrips

// ---------------------------------------------------------------- picks

namespace rhget {

CRhinoGripObject* ResolveGrip(const CRhinoObject* owner, const PickRef& ref, std::wstring* err) {
  std::wstring dummy;
  std::wstring& why = err ? *err : dummy;
  const std::wstring name = ON_Utf8ToWide(ref.name);
  if (!owner || ref.grip == PickRef::no_grip) {
    why = L"\"" + ON_Utf8ToWide(ref.text) + L"\" names no control point.";
    return nullptr;
  }
  const CRhinoObjectGrips* grips = owner->m_grips;
  if (!grips) {
    why = L"\"" + name + L"\" does not show its control points (PointsOn " + name + L").";
    return nullptr;
  }
  if (ref.grip == PickRef::list_grip) {
    if (CRhinoGripObject* g = grips->Grip(ref.grip_i)) return g;
    why = L"\"" + name + L"\" has " + std::to_wstring(grips->GripCount()) + L" control points; there is no grip " +
          std::to_wstring(ref.grip_i) + L".";
    return nullptr;
  }
  const bool surface = grips->Net().kind == CRhinoGripNet::surface_net;
  if (surface != ref.grip_has_j) {
    why = L"\"" + name + (surface ? L"\" is a surface: name its control point as /cv:I,J."
                                  : L"\" has one index per control point: name it as /cv:I.");
    return nullptr;
  }
  const ON_2dex want(ref.grip_i, ref.grip_has_j ? ref.grip_j : 0);
  for (CRhinoGripObject* g : grips->m_grip_list) {
    ON_SimpleArray<ON_2dex> cvs;
    g->GetCVIndices(cvs);
    for (const ON_2dex& cv : cvs)
      if (cv == want) return g;
  }
  why = L"\"" + name + L"\" has no control point " +
        (ref.grip_has_j ? L"(" + std::to_wstring(want.i) + L", " + std::to_wstring(want.j) + L")"
                        : std::to_wstring(want.i)) +
        L".";
  return nullptr;
}

}  // namespace rhget
