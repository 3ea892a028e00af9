// Object picks: filters, pre-selection, groups, sub-objects and counts.
#include <algorithm>

#include "rhino_get.h"
#include "rhino_grips.h"

namespace {

std::wstring W(const std::string& s) { return ON_Utf8ToWide(s); }

void Message(const std::wstring& text) { RhinoApp().PrintText(ON_WideToUtf8(text) + "\n"); }

const ON_Brep* BrepOf(const CRhinoObject* obj) {
  if (!obj || !obj->Geometry()) return nullptr;
  return ON_Brep::Cast(obj->Geometry());
}

bool IsBrepLike(const CRhinoObject* obj) {
  return obj && (obj->ObjectType() == ON::brep_object || obj->ObjectType() == ON::extrusion_object ||
                 obj->ObjectType() == ON::surface_object);
}

// The filter bits a pick qualifies for, and a word for messages.
unsigned int PickKinds(const CRhinoObject* obj, ON_COMPONENT_INDEX ci, std::wstring* what) {
  switch (ci.m_type) {
    case ON_COMPONENT_INDEX::brep_face:
      *what = L"a face";
      return ON::surface_object;
    case ON_COMPONENT_INDEX::brep_edge:
      *what = L"an edge";
      return ON::edge_filter | ON::curve_object;
    case ON_COMPONENT_INDEX::brep_vertex:
      *what = L"a vertex";
      return ON::brepvertex_filter;
    default:
      break;
  }
  unsigned int type = obj->ObjectType();
  if (IsBrepLike(obj)) {
    const ON_Brep* b = BrepOf(obj);
    bool single = b && b->FaceCount() == 1;
    *what = single ? L"a surface" : L"a polysurface";
    if (type == ON::extrusion_object) *what = L"an extrusion";
    return type | (single ? ON::surface_object : ON::polysrf_filter);
  }
  switch (type) {
    case ON::point_object: *what = L"a point"; break;
    case ON::curve_object: *what = L"a curve"; break;
    case ON::mesh_object: *what = L"a mesh"; break;
    case ON::textdot_object: *what = L"a text dot"; break;
    default: *what = L"this object"; break;
  }
  return type;
}

}  // namespace

CRhinoGetObject::CRhinoGetObject() = default;
CRhinoGetObject::~CRhinoGetObject() = default;

// The base version accepts every pick; it is the last check in Accepts, after all built-in filters
// have passed.
bool CRhinoGetObject::CustomGeometryFilter(const CRhinoObject* obj, const ON_Geometry* geom,
                                           ON_COMPONENT_INDEX ci) const {
  (void)obj, (void)geom, (void)ci;
  return true;
}

bool CRhinoGetObject::PassesGeometryAttributeFilter(const CRhinoObject* obj, const ON_Geometry* geom,
                                                    ON_COMPONENT_INDEX ci) const {
  // A zero or all-attributes filter, or no object, passes everything. Otherwise each pair of bits
  // (wire/edge, closed/open, sub/top, closed/open polysurface, closed/open mesh) is checked only
  // when at least one bit of the pair is set.
  unsigned int a = m_attribute_filter;
  if (a == 0 || a == (unsigned int)accept_all_attributes || !obj) return true;
  bool edge = ci.m_type == ON_COMPONENT_INDEX::brep_edge;
  bool face = ci.m_type == ON_COMPONENT_INDEX::brep_face;
  if (edge || (!ci.IsSet() && obj->ObjectType() == ON::curve_object)) {
    if (a & (wire_curve | edge_curve)) {
      if (edge && !(a & edge_curve)) return false;
      if (!edge && !(a & wire_curve)) return false;
    }
    if (a & (closed_curve | open_curve)) {
      const ON_Curve* c = ON_Curve::Cast(geom);
      // Geometry that does not cast to a curve counts as open here.
      bool closed = c && c->IsClosed();
      if (closed && !(a & closed_curve)) return false;
      if (!closed && !(a & open_curve)) return false;
    }
    return true;
  }
  if (face || (!ci.IsSet() && IsBrepLike(obj))) {
    const ON_Brep* b = BrepOf(obj);
    int faces = b ? b->FaceCount() : 0;
    if (a & (sub_surface | top_surface)) {
      // A sub surface is a face picked from a brep with several faces. A top surface is a whole
      // object with exactly one face. With either bit set, the pick must match a set bit, so a
      // whole polysurface fails both.
      bool sub = face && faces > 1;
      bool top = !ci.IsSet() && faces == 1;
      if (!((sub && (a & sub_surface)) || (top && (a & top_surface)))) return false;
    }
    // Solidity is tested only for whole objects with more than one face; single faces and surfaces
    // skip it.
    if (!ci.IsSet() && faces > 1 && (a & (closed_polysrf | open_polysrf))) {
      bool solid = b && b->IsSolid();
      if (solid && !(a & closed_polysrf)) return false;
      if (!solid && !(a & open_polysrf)) return false;
    }
    return true;
  }
  if (!ci.IsSet() && obj->ObjectType() == ON::mesh_object && (a & (closed_mesh | open_mesh))) {
    const ON_Mesh* m = ON_Mesh::Cast(geom);
    bool closed = m && m->IsClosed();
    if (closed && !(a & closed_mesh)) return false;
    if (!closed && !(a & open_mesh)) return false;
  }
  return true;
}

bool CRhinoGetObject::Accepts(const CRhinoObjRef& ref, std::wstring* msg) const {
  // A local string lets the checks below write a reason unconditionally when the caller passes no
  // message pointer.
  std::wstring dummy;
  std::wstring& why = msg ? *msg : dummy;
  const CRhinoObject* obj = ref.Object();
  if (!obj || obj->IsDeleted()) {
    why = L"the object does not exist";
    return false;
  }
  // While the prompt is asking for a number, no pick is accepted.
  if (AsksForNumber()) {
    why = L"a number is asked here";
    return false;
  }
  // A control point is judged by its owner's state, and only where the
  // filter names control points.
  const CRhinoGripObject* grip = CRhinoGripObject::Cast(obj);
  const CRhinoObject* holder = obj;
  if (grip) {
    holder = grip->Owner();
    // The grip must still be the one its owner holds at its index; a grip whose owner regenerated
    // its grips no longer matches and is refused.
    if (!holder || holder->IsDeleted() || !holder->Document() || !holder->m_grips ||
        holder->m_grips->Grip(grip->GripIndex()) != grip) {
      why = L"the control point does not exist";
      return false;
    }
  }
  const std::wstring whose = grip ? L"its object" : L"the object";
  if (holder->IsHidden() || !holder->IsVisible()) {
    why = whose + L" is hidden";
    return false;
  }
  if (holder->IsLocked()) {
    why = whose + L" is locked";
    return false;
  }
  if (holder->IsReference() && !m_reference_select) {
    why = grip ? L"control points of reference objects are not accepted" : L"reference objects are not accepted";
    return false;
  }
  if (grip) {
    if (!(m_geometry_filter & ON::grip_object)) {
      why = L"a control point is not accepted here";
      return false;
    }
    if (!grip->IsSelectable(true)) {
      why = L"its object cannot be picked";
      return false;
    }
    // A grip is passed to the custom filter with an unset component index, and the type and
    // attribute filters are not applied to it.
    if (!CustomGeometryFilter(obj, obj->Geometry(), ON_COMPONENT_INDEX())) {
      why = L"it does not qualify here";
      return false;
    }
    return true;
  }
  ON_COMPONENT_INDEX ci = ref.GeometryComponentIndex();
  if (ci.IsSet() && !m_subobject_select) {
    why = L"sub-objects cannot be picked here";
    return false;
  }
  std::wstring what;
  unsigned int kinds = PickKinds(obj, ci, &what);
  // A geometry filter of 0 means any kind is accepted.
  if (m_geometry_filter != 0 && !(kinds & m_geometry_filter)) {
    why = what + L" is not accepted here";
    return false;
  }
  // An edge taken by the curve filter needs the edge-curve attribute (or no
  // curve attribute at all).
  if (ci.m_type == ON_COMPONENT_INDEX::brep_edge && m_geometry_filter != 0 &&
      !(m_geometry_filter & ON::edge_filter) && (m_attribute_filter & (wire_curve | edge_curve)) &&
      !(m_attribute_filter & edge_curve)) {
    why = what + L" is not accepted here";
    return false;
  }
  const ON_Geometry* geom = ref.Geometry();
  if (!PassesGeometryAttributeFilter(obj, geom, ci)) {
    why = L"it does not have the properties this prompt asks for";
    return false;
  }
  if (!CustomGeometryFilter(obj, geom, ci)) {
    why = L"it does not qualify here";
    return false;
  }
  return true;
}

CRhinoGet::result CRhinoGetObject::GetObjects(int minimum_number, int maximum_number) {
  // After an option or typed text the same getter asks again and goes on
  // from the picks made so far (still selected and still acceptable).
  const bool again = m_result == option || m_result == string;
  std::vector<CRhinoObjRef> kept;
  if (again)
    for (const CRhinoObjRef& r : m_objects) {
      const CRhinoObject* o = r.Object();
      if (o && !o->IsDeleted() && o->IsSelected() && Accepts(r)) kept.push_back(r);
    }
  m_objects.clear();
  m_preselected = false;
  m_result = no_result;
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) return SetResult(cancel);
  if (minimum_number < 0) minimum_number = 0;
  // The maximum is raised to the minimum when it is smaller, and at least one object is always
  // needed. With minimum 2 and maximum 1, maximum becomes 2; with maximum 0 or less, there is no
  // upper limit.
  if (maximum_number > 0 && maximum_number < minimum_number) maximum_number = minimum_number;
  const size_t need = (size_t)std::max(minimum_number, 1);
  const size_t most = maximum_number > 0 ? (size_t)maximum_number : (size_t)-1;

  // Pre-selection is used only on the first answer of this getter and not on a repeat after an
  // option. If the count of acceptable selected objects falls outside [need, most], it is ignored
  // and interactive picking follows.
  if (m_preselect && !m_answered && !again) {
    std::vector<CRhinoObjRef> pre;
    for (CRhinoObject* o : doc->SelectedObjects()) {
      if (!o || o->IsDeleted()) continue;
      CRhinoObjRef ref(o);
      if (Accepts(ref)) pre.push_back(ref);
    }
    if (m_geometry_filter & ON::grip_object)
      for (CRhinoGripObject* g : RhinoSelectedGrips(*doc)) {
        CRhinoObjRef ref(g);
        if (Accepts(ref)) pre.push_back(ref);
      }
    if (pre.size() >= need && pre.size() <= most) {
      m_objects = pre;
      m_preselected = true;
      m_answered = true;
      if (m_unselect_on_exit)
        for (auto& r : m_objects) const_cast<CRhinoObject*>(r.Object())->Select(false);
      return SetResult(object);
    }
  }
  // With post-selection off the getter never waits: it succeeds with the
  // fitting objects selected now (above), or with none.
  if (!m_postselect) return SetResult(object);
  // Skipped on a repeat, so the carried picks stay selected.
  if (m_deselect_all_before && !again) doc->UnselectAll();

  std::vector<const CRhinoObject*> picked_here;
  // Carried picks go into picked_here, so take does not refuse them as already selected and a
  // cancel deselects them.
  for (const CRhinoObjRef& r : kept) {
    if (m_objects.size() >= most) break;
    m_objects.push_back(r);
    if (std::find(picked_here.begin(), picked_here.end(), r.Object()) == picked_here.end())
      picked_here.push_back(r.Object());
  }
  // Duplicates are judged by object and component index, so two faces of one brep are separate
  // picks. An object goes into picked_here only if this prompt selected it, which limits
  // deselection on cancel or unpick to those objects.
  auto add = [&](const CRhinoObjRef& ref) {
    for (const auto& r : m_objects)
      if (r.Object() == ref.Object() && r.GeometryComponentIndex() == ref.GeometryComponentIndex()) return;
    m_objects.push_back(ref);
    CRhinoObject* o = const_cast<CRhinoObject*>(ref.Object());
    if (!o->IsSelected()) {
      o->Select(true);
      picked_here.push_back(o);
    }
  };

  // A picked reference: checked, then added (false with a message when refused).
  auto take = [&](const CRhinoObjRef& ref, const std::string& text) {
    std::wstring why;
    if (!Accepts(ref, &why)) {
      Message(L"\"" + W(text) + L"\" cannot be picked: " + why + L".");
      return false;
    }
    const CRhinoObject* o = ref.Object();
    // An object that was selected before this prompt is refused unless that is allowed. An object
    // selected by this prompt may be picked again, for example for another of its components.
    if (!m_already_selected_select && o->IsSelected() &&
        std::find(picked_here.begin(), picked_here.end(), o) == picked_here.end()) {
      Message(L"\"" + W(text) + L"\" is already selected and cannot be picked again.");
      return false;
    }
    add(ref);
    return true;
  };

  Hooks h;
  h.pick = [&](const std::string& text) -> result {
    std::vector<std::string> tokens = rhget::SplitArgs(text);
    // An empty pick command reprompts with usage help instead of ending the prompt.
    if (tokens.empty()) {
      Message(L"Name the objects to pick: pick NAME, #serial or {id}.");
      return no_result;
    }
    CRhinoInput* in = RhinoApp().Input();
    for (const std::string& tok : tokens) {
      if (m_objects.size() >= most) {
        Message(L"No more objects are taken at this prompt; \"" + W(tok) + L"\" is ignored.");
        break;
      }
      rhget::PickRef pr;
      std::wstring err;
      if (!rhget::ParsePickRef(tok, &pr, &err)) {
        // Each bad token is reported through BadInput, and a true return from it cancels the whole
        // prompt. Otherwise the token is skipped and the rest are processed.
        if (in && in->BadInput(err)) return cancel;
        continue;
      }
      std::vector<CRhinoObject*> objs = rhget::ResolveObjects(*doc, pr.name);
      if (objs.empty()) {
        if (in && in->BadInput(L"No object \"" + W(pr.name) + L"\" in the document.")) return cancel;
        continue;
      }
      if (pr.grip != rhget::PickRef::no_grip) {
        for (CRhinoObject* owner : objs) {
          if (m_objects.size() >= most) break;
          std::wstring err;
          CRhinoGripObject* grip = rhget::ResolveGrip(owner, pr, &err);
          if (!grip) {
            if (in && in->BadInput(err)) return cancel;
            continue;
          }
          take(CRhinoObjRef(grip), pr.text);
        }
        continue;
      }
      for (CRhinoObject* o : objs) {
        if (m_objects.size() >= most) break;
        ON_COMPONENT_INDEX ci = pr.ci;
        ON_3dPoint sel = pr.point;
        bool has_sel = pr.has_point;
        if (ci.IsSet()) {
          const ON_Brep* b = BrepOf(o);
          int count = !b ? 0
                      : ci.m_type == ON_COMPONENT_INDEX::brep_face ? b->FaceCount()
                      : ci.m_type == ON_COMPONENT_INDEX::brep_edge ? b->EdgeCount()
                                                                   : b->VertexCount();
          // A negative index is not caught by this bound check. For a brep with 4 edges, edge
          // index 4 is reported as missing.
          if (ci.m_index >= count) {
            std::wstring m = !b ? L"\"" + W(pr.name) + L"\" has no faces, edges or vertices."
                                : L"\"" + W(pr.name) + L"\" has no " +
                                      (ci.m_type == ON_COMPONENT_INDEX::brep_face   ? L"face "
                                       : ci.m_type == ON_COMPONENT_INDEX::brep_edge ? L"edge "
                                                                                     : L"vertex ") +
                                      std::to_wstring(ci.m_index) + L".";
            if (in && in->BadInput(m)) return cancel;
            continue;
          }
          // The one face of a surface is the surface itself.
          if (ci.m_type == ON_COMPONENT_INDEX::brep_face && b->FaceCount() == 1) ci.UnSet();
          // Without a typed point, the selection point is set to the middle of the face's or
          // edge's parameter domain, or to the vertex location.
          if (!has_sel && ci.IsSet()) {
            has_sel = true;
            if (ci.m_type == ON_COMPONENT_INDEX::brep_face) {
              const ON_BrepFace* f = b->Face(ci.m_index);
              sel = f->PointAt(f->Domain(0).Mid(), f->Domain(1).Mid());
            } else if (ci.m_type == ON_COMPONENT_INDEX::brep_edge) {
              const ON_BrepEdge* e = b->Edge(ci.m_index);
              sel = e->PointAt(e->Domain().Mid());
            } else {
              sel = b->Vertex(ci.m_index)->point;
            }
          }
        }
        CRhinoObjRef ref = ci.IsSet() ? CRhinoObjRef(o, ci, has_sel ? &sel : nullptr) : CRhinoObjRef(o);
        if (has_sel && !ci.IsSet()) ref.SetSelectionPoint(sel);
        if (!take(ref, pr.text)) continue;
        // Group members are added silently through add. They skip take's already-selected check
        // and message, and they stop at the maximum.
        if (m_group_select && !ci.IsSet()) {
          for (int g : o->Attributes().m_group)
            for (CRhinoObject* other : doc->Objects()) {
              if (m_objects.size() >= most) break;
              if (other == o || other->IsDeleted() || !other->Attributes().IsInGroup(g)) continue;
              CRhinoObjRef gref(other);
              if (Accepts(gref)) add(gref);
            }
        }
      }
    }
    // Reaching the maximum ends the prompt with object; otherwise no_result keeps it prompting.
    if (m_objects.size() >= most) return object;
    return no_result;
  };
  h.unpick = [&](const std::string& text) {
    for (const std::string& tok : rhget::SplitArgs(text)) {
      rhget::PickRef pr;
      std::wstring err;
      if (!rhget::ParsePickRef(tok, &pr, &err)) {
        Message(err);
        continue;
      }
      bool found = false;
      for (CRhinoObject* o : rhget::ResolveObjects(*doc, pr.name)) {
        ON_COMPONENT_INDEX ci = pr.ci;
        const ON_Brep* b = BrepOf(o);
        if (ci.m_type == ON_COMPONENT_INDEX::brep_face && b && b->FaceCount() == 1) ci.UnSet();
        auto same = [&](const CRhinoObjRef& r) {
          // Tests pr.ci rather than ci, so a face token on a single-face surface still removes the
          // whole-object ref. A token without a component removes every ref of the object.
          return r.Object() == o && (!pr.ci.IsSet() || r.GeometryComponentIndex() == ci);
        };
        auto it = std::remove_if(m_objects.begin(), m_objects.end(), same);
        if (it == m_objects.end()) continue;
        found = true;
        m_objects.erase(it, m_objects.end());
        bool still = std::any_of(m_objects.begin(), m_objects.end(),
                                 [&](const CRhinoObjRef& r) { return r.Object() == o; });
        auto here = std::find(picked_here.begin(), picked_here.end(), o);
        // The object is deselected only when none of its refs remain and this prompt selected it;
        // objects selected beforehand stay selected.
        if (!still && here != picked_here.end()) {
          picked_here.erase(here);
          o->Select(false);
        }
      }
      if (!found) Message(L"\"" + W(pr.text) + L"\" was not picked at this prompt.");
    }
  };
  h.enter = [&]() -> result {
    // Enter with no picks returns nothing, even when the minimum is 0, because need is at least 1.
    if (m_objects.empty()) return nothing;
    if (m_objects.size() < need) {
      Message(L"Pick at least " + std::to_wstring(need) + L" objects, then press Enter.");
      return no_result;
    }
    return object;
  };

  result r = RunPrompt(h);
  // Marking the getter answered stops later calls from taking pre-selected objects again.
  if (r == object) m_answered = true;
  if (r == cancel) {
    // A cancel deselects only what this prompt selected, leaving earlier selections as they were.
    for (const CRhinoObject* o : picked_here) const_cast<CRhinoObject*>(o)->Select(false);
    m_objects.clear();
  } else if (r == object && m_unselect_on_exit) {
    for (auto& ref : m_objects) const_cast<CRhinoObject*>(ref.Object())->Select(false);
  }
  // Results such as nothing drop the picks. Option, string and cancel fall through unchanged, and
  // cancel has already cleared them above.
  if (r != object && r != option && r != string && r != cancel) {
    // The picks made so far are not the answer. (After an option or typed
    // text they stay for the next GetObjects of this getter.)
    m_objects.clear();
  }
  return r;
}
