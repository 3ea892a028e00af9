// Morph controls: the control record, the document object and its grips,
// captures and their bookkeeping, and the captives' grips.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include "morph/morph_internal.h"
#include "rhino_app.h"

// ---------------------------------------------------------------- the record

namespace {

bool FiniteCVs(const ON_NurbsCurve& c) {
  for (int i = 0; i < c.CVCount(); i++) {
    ON_4dPoint p;
    if (!c.GetCV(i, p) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) || !std::isfinite(p.w))
      return false;
  }
  return true;
}

bool FiniteCVs(const ON_NurbsSurface& s) {
  for (int i = 0; i < s.CVCount(0); i++)
    for (int j = 0; j < s.CVCount(1); j++) {
      ON_4dPoint p;
      if (!s.GetCV(i, j, p) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
          !std::isfinite(p.w))
        return false;
    }
  return true;
}

}  // namespace

bool ON_MorphControl::IsValid() const {
  if (m_kind == curve_control)
    return m_curve[0].IsValid() && m_curve[1].IsValid() && FiniteCVs(m_curve[0]) && FiniteCVs(m_curve[1]);
  if (m_kind == surface_control)
    return m_surface[0].IsValid() && m_surface[1].IsValid() && FiniteCVs(m_surface[0]) && FiniteCVs(m_surface[1]);
  return false;
}

bool ON_MorphControl::Transform(const ON_Xform& xf) {
  ON_MorphControl copy(*this);
  for (int i = 0; i < 2; i++) {
    if (m_kind == curve_control && !copy.m_curve[i].Transform(xf)) return false;
    if (m_kind == surface_control && !copy.m_surface[i].Transform(xf)) return false;
  }
  if (!copy.IsValid()) return false;
  *this = copy;
  return true;
}

bool ON_MorphControl::GetBoundingBox(ON_BoundingBox& bbox, bool grow) const {
  if (!IsValid()) return false;
  for (int i = 0; i < 2; i++) {
    const bool g = grow || i > 0;
    if (m_kind == curve_control ? !m_curve[i].GetBoundingBox(bbox, g) : !m_surface[i].GetBoundingBox(bbox, g))
      return false;
  }
  return true;
}

// ---------------------------------------------------------------- the object

bool CRhinoMorphControl::SetControl(ON_MorphControl* control) {
  if (!control || Document()) return false;
  SetGeometry(control);
  return true;
}

bool CRhinoMorphControl::GetGripNet(CRhinoGripNet& net) const {
  net = CRhinoGripNet();
  const ON_MorphControl* mc = Control();
  if (!mc || !mc->IsValid()) return false;
  if (mc->IsCurveControl()) {
    net.kind = CRhinoGripNet::curve_net;
    net.curve = mc->m_curve[ON_MorphControl::current];
  } else {
    net.kind = CRhinoGripNet::surface_net;
    net.surface = mc->m_surface[ON_MorphControl::current];
    net.has_surface_parameters = true;
  }
  return true;
}

CRhinoObject* CRhinoMorphControl::NewObjectFromGripNet(const CRhinoGripNet& net) const {
  const ON_MorphControl* mc = Control();
  if (!mc) return nullptr;
  auto* moved = new ON_MorphControl(*mc);
  if (mc->IsCurveControl() && net.kind == CRhinoGripNet::curve_net)
    moved->m_curve[ON_MorphControl::current] = net.curve;
  else if (mc->IsSurfaceControl() && net.kind == CRhinoGripNet::surface_net)
    moved->m_surface[ON_MorphControl::current] = net.surface;
  else
    moved->m_kind = ON_MorphControl::no_control;
  if (!moved->IsValid()) {
    delete moved;
    return nullptr;
  }
  auto* o = new CRhinoMorphControl(m_attributes);
  o->SetControl(moved);
  return o;
}

CRhinoObject* CRhinoMorphControl::Duplicate() const {
  auto* o = new CRhinoMorphControl(m_attributes);
  o->m_geometry = m_geometry;  // shared: geometry is never changed in place
  return o;
}

// ---------------------------------------------------------------- shapes

namespace rhmorph {

const ON_Geometry* RestShape(const ON_MorphControl& mc) {
  if (mc.IsCurveControl()) return &mc.m_curve[ON_MorphControl::rest];
  if (mc.IsSurfaceControl()) return &mc.m_surface[ON_MorphControl::rest];
  return nullptr;
}

const ON_Geometry* CurrentShape(const ON_MorphControl& mc) {
  if (mc.IsCurveControl()) return &mc.m_curve[ON_MorphControl::current];
  if (mc.IsSurfaceControl()) return &mc.m_surface[ON_MorphControl::current];
  return nullptr;
}

bool SameShape(const ON_Geometry* a, const ON_Geometry* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const ON_NurbsCurve *ca = ON_NurbsCurve::Cast(a), *cb = ON_NurbsCurve::Cast(b);
  if (ca && cb)
    return ca->m_dim == cb->m_dim && ca->m_is_rat == cb->m_is_rat && ca->m_order == cb->m_order &&
           ca->m_cv_count == cb->m_cv_count && ca->m_knot == cb->m_knot && ca->m_cv == cb->m_cv &&
           ca->m_cv_stride == cb->m_cv_stride;
  const ON_NurbsSurface *sa = ON_NurbsSurface::Cast(a), *sb = ON_NurbsSurface::Cast(b);
  if (sa && sb)
    return sa->m_dim == sb->m_dim && sa->m_is_rat == sb->m_is_rat && sa->m_order[0] == sb->m_order[0] &&
           sa->m_order[1] == sb->m_order[1] && sa->m_cv_count[0] == sb->m_cv_count[0] &&
           sa->m_cv_count[1] == sb->m_cv_count[1] && sa->m_knot[0] == sb->m_knot[0] &&
           sa->m_knot[1] == sb->m_knot[1] && sa->m_cv == sb->m_cv && sa->m_cv_stride[0] == sb->m_cv_stride[0] &&
           sa->m_cv_stride[1] == sb->m_cv_stride[1];
  return false;
}

// ---------------------------------------------------------------- deformables

std::shared_ptr<Deformable> MakeDeformable(const ON_Geometry& g, Refine refine, int spans) {
  auto d = std::make_shared<Deformable>();
  if (const ON_Brep* b = ON_Brep::Cast(&g)) {
    if (!MakeBrepForm(*b, *d, refine != Refine::none, spans)) return nullptr;
  } else if (const ON_Curve* c = ON_Curve::Cast(&g)) {
    if (!c->GetNurbForm(d->curve) || !d->curve.IsValid()) return nullptr;
    if (refine == Refine::all && !RefineCurve(d->curve, spans)) return nullptr;
    d->kind = Deformable::curve_kind;
    ListCurvePoints(*d);
  } else if (const ON_Mesh* m = ON_Mesh::Cast(&g)) {
    if (m->VertexCount() < 1) return nullptr;
    d->kind = Deformable::mesh_kind;
    d->mesh = std::make_shared<ON_Mesh>(*m);
    for (int i = 0; i < m->VertexCount(); i++) {
      d->grip_points.push_back(i);
      d->points.push_back(m->m_V[i]);
    }
  } else if (const ON_Point* p = ON_Point::Cast(&g)) {
    d->kind = Deformable::point_kind;
    d->grip_points.push_back(0);
    d->points.push_back(p->point);
  } else {
    return nullptr;
  }
  for (const ON_3dPoint& p : d->points)
    if (!p.IsValid()) return nullptr;
  return d;
}

ON_Geometry* Rebuild(const Deformable& d, const std::vector<ON_3dPoint>& moved, bool planes) {
  if (moved.size() != d.points.size()) return nullptr;
  for (const ON_3dPoint& p : moved)
    if (!p.IsValid()) return nullptr;
  switch (d.kind) {
    case Deformable::brep_kind:
      return d.brep_form ? RebuildBrep(*d.brep_form, moved, planes) : nullptr;
    case Deformable::curve_kind: {
      auto* c = new ON_NurbsCurve(d.curve);
      for (int i = 0; i < c->CVCount(); i++) {  // moved points keep their weights
        const double w = c->Weight(i);
        const ON_3dPoint& p = moved[(size_t)i];
        c->SetCV(i, ON_4dPoint(p.x * w, p.y * w, p.z * w, w));
      }
      return c;
    }
    case Deformable::mesh_kind: {
      auto* m = new ON_Mesh(*d.mesh);
      for (int i = 0; i < m->VertexCount(); i++) m->m_V[i] = moved[(size_t)i];
      const bool vn = m->HasVertexNormals(), fn = m->HasFaceNormals();
      m->m_N.Empty();
      m->m_FN.Empty();
      if (vn || fn) m->ComputeFaceNormals();
      if (vn) m->ComputeVertexNormals();
      return m;
    }
    case Deformable::point_kind:
      return new ON_Point(moved[0]);
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- captures

namespace {

CRhinoCaptureTable& Table(const CRhinoDoc& doc) { return doc.CaptureTable(); }

bool Capturable(const CRhinoObject* o) {
  if (!o || CRhinoGripObject::Cast(o) || CRhinoMorphControl::Cast(o)) return false;
  const ON_Geometry* g = o->Geometry();
  return ON_Brep::Cast(g) || ON_Curve::Cast(g) || ON_Mesh::Cast(g) ||
         (ON_Point::Cast(g) && dynamic_cast<const CRhinoPointObject*>(o));
}

const CRhinoMorphControl* LiveControl(const CRhinoDoc& doc, const ON_UUID& id) {
  return CRhinoMorphControl::Cast(doc.LookupObject(id));
}

// The capture's form and places against the rest shape it was captured
// against; null when the captive cannot be deformed.
CaptureCache* Ready(Capture& c, const ON_MorphControl& mc) {
  const ON_Geometry* rest = c.base ? c.base.get() : RestShape(mc);
  if (!rest || !c.geometry) return nullptr;
  if (c.cache && c.cache->form && SameShape(c.cache->rest.get(), rest)) return c.cache.get();
  auto cache = std::make_shared<CaptureCache>();
  cache->form = MakeDeformable(*c.geometry);
  std::unique_ptr<ShapeMap> map = ShapeMap::Make(*rest);
  if (!cache->form || !map) return nullptr;
  map->Locate(cache->form->points, cache->locals);
  // The places of the points it is checked at too, so that an edit starts
  // with them.
  const std::vector<ON_3dPoint>& checks = CheckPoints(*cache->form);
  if (!checks.empty()) map->Locate(checks, cache->check_locals);
  cache->captured = cache->form;
  cache->captured_locals = cache->locals;
  cache->captured_check_locals = cache->check_locals;
  cache->rest = c.base ? c.base : std::shared_ptr<const ON_Geometry>(rest->DuplicateGeometry());
  if (c.cache) cache->outputs = c.cache->outputs;
  c.cache = cache;
  return c.cache.get();
}

// How far a captive may stray from where its control's map sends it.
constexpr double kCaptiveTolerance = RhinoCaptiveTolerance;
// The most spans a captive's face or edge is cut into in one direction, and
// the most rounds of cuts: the bound on the work of a map that cannot be
// followed within the tolerance.
constexpr int kMostCaptiveSpans = 512;
constexpr int kMostCutRounds = 8;
// Beyond this many times the tolerance a stray that a cut does not halve
// ends the cuts.
constexpr double kFarOff = 5.0;

// A list of points whose places are found again after a cut: the points
// the places were found for, the points as the cut left them, and the
// places, written over.
struct PlaceList {
  const std::vector<ON_3dPoint>* before;
  const std::vector<ON_3dPoint>* after;
  std::vector<Local>* places;
};

// Places already found, by the exact point: a table of the entries of the
// lists (laid end to end, a list whose places do not match its points left
// out) by the point's hash (open addressing, the first entry of a point
// kept).
struct PointKey {
  std::size_t operator()(const ON_3dPoint& p) const {
    return (std::size_t)HashCoordinate(HashCoordinate(HashCoordinate(0, p.x), p.y), p.z);
  }
};
bool SamePoint(const ON_3dPoint& a, const ON_3dPoint& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

class Places {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;

  // The lists must outlive the table and keep their places until the
  // entries found are used.
  explicit Places(const std::vector<PlaceList>& lists) : m_lists(lists) {
    size_t n = 0;
    for (const PlaceList& l : lists) {
      const size_t count = l.before->size() == l.places->size() ? l.before->size() : 0;
      m_start.push_back(n);
      m_count.push_back(count);
      n += count;
    }
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    m_mask = size - 1;
    m_slots.assign(size, 0);
    for (size_t i = 0; i < lists.size(); i++)
      for (size_t k = 0; k < m_count[i]; k++) {
        const ON_3dPoint& p = (*lists[i].before)[k];
        size_t at = PointKey()(p) & m_mask;
        bool seen = false;
        for (; m_slots[at]; at = (at + 1) & m_mask)
          if (SamePoint(Point(m_slots[at] - 1), p)) {
            seen = true;
            break;
          }
        if (!seen) m_slots[at] = (uint32_t)(m_start[i] + k) + 1;
      }
  }

  // The entry that holds p, or kNone.
  uint32_t Find(const ON_3dPoint& p) const {
    for (size_t at = PointKey()(p) & m_mask; m_slots[at]; at = (at + 1) & m_mask)
      if (SamePoint(Point(m_slots[at] - 1), p)) return m_slots[at] - 1;
    return kNone;
  }
  // An entry's list and its index there.
  std::pair<size_t, size_t> Where(uint32_t e) const {
    size_t i = 0;
    while (!(e >= m_start[i] && e - m_start[i] < m_count[i])) i++;
    return {i, e - m_start[i]};
  }
  const Local& Place(uint32_t e) const {
    const auto [i, k] = Where(e);
    return (*m_lists[i].places)[k];
  }

 private:
  const ON_3dPoint& Point(uint32_t e) const {
    const auto [i, k] = Where(e);
    return (*m_lists[i].before)[k];
  }

  const std::vector<PlaceList>& m_lists;
  std::vector<size_t> m_start, m_count;
  std::vector<uint32_t> m_slots;  // entry + 1; 0: empty
  size_t m_mask = 0;
};

// Room a list of places is given when it must grow into fresh memory, for
// the points later cuts add: times the points it holds.
constexpr size_t kRoomForCuts = 2;

// The places of the points the cuts left, in each list's order, written
// over the places they had: a point known (a place depends on the point
// alone) takes the place of the first entry that held it, the others are
// found list by list (LocateAt, a search starting from the place of the
// point before it). A list keeps its memory where it has room (a first
// touch of fresh memory costs more than the copies); a place comes from an
// entry at or before its own index in its own list, copied from the back so
// that none is written over before it is read, or from one set aside first.
void PlaceAgain(const ShapeMap& map, const std::vector<PlaceList>& lists) {
  const Places known(lists);
  constexpr uint32_t kNew = UINT32_MAX, kAside = 1u << 31;
  std::vector<std::vector<uint32_t>> from(lists.size());
  std::vector<Local> aside;
  for (size_t i = 0; i < lists.size(); i++) {
    const std::vector<ON_3dPoint>& points = *lists[i].after;
    from[i].resize(points.size());
    for (size_t k = 0; k < points.size(); k++) {
      const uint32_t e = known.Find(points[k]);
      if (e == Places::kNone) {
        from[i][k] = kNew;
        continue;
      }
      const auto [list, j] = known.Where(e);
      if (list == i && j <= k) {
        from[i][k] = (uint32_t)j;
      } else {
        from[i][k] = kAside | (uint32_t)aside.size();
        aside.push_back(known.Place(e));
      }
    }
  }
  for (size_t i = 0; i < lists.size(); i++) {
    std::vector<Local>& out = *lists[i].places;
    const std::vector<uint32_t>& f = from[i];
    const size_t n = f.size();
    auto take = [&](uint32_t k) -> const Local& { return k & kAside ? aside[k & ~kAside] : out[k]; };
    std::vector<size_t> at;
    if (out.capacity() < n) {
      std::vector<Local> grown;
      grown.reserve(kRoomForCuts * n);
      grown.resize(n);
      for (size_t k = 0; k < n; k++)
        if (f[k] == kNew)
          at.push_back(k);
        else
          grown[k] = take(f[k]);
      out.swap(grown);
    } else {
      if (out.size() < n) out.resize(n);
      for (size_t k = n; k-- > 0;) {
        if (f[k] == kNew) {
          out[k] = Local();
          at.push_back(k);
        } else if (f[k] != k) {
          out[k] = take(f[k]);
        }
      }
      out.resize(n);
      std::reverse(at.begin(), at.end());
    }
    map.LocateAt(*lists[i].after, at, out);
  }
}

// Whether `current` is `rest` moved rigidly (the same knots and weights, each
// control point turned and shifted alike, the turn a rotation, not a
// mirror): the map then moves every point rigidly, a surface's frame (Cu,
// Cv, Nc) turning with it, and bends nothing. A curve's frames do not turn
// with it, so for a curve only a shift counts.
bool MovedRigidly(const ON_Geometry& rest, const ON_Geometry& current) {
  constexpr double kExact = 1e-12;  // of the net's size
  std::vector<ON_4dPoint> r, c;
  const ON_NurbsSurface *rs = ON_NurbsSurface::Cast(&rest), *cs = ON_NurbsSurface::Cast(&current);
  const ON_NurbsCurve *rc = ON_NurbsCurve::Cast(&rest), *cc = ON_NurbsCurve::Cast(&current);
  if (rs && cs) {
    if (rs->m_order[0] != cs->m_order[0] || rs->m_order[1] != cs->m_order[1] ||
        rs->m_cv_count[0] != cs->m_cv_count[0] || rs->m_cv_count[1] != cs->m_cv_count[1] ||
        rs->m_knot[0] != cs->m_knot[0] || rs->m_knot[1] != cs->m_knot[1])
      return false;
    for (int i = 0; i < rs->m_cv_count[0]; i++)
      for (int j = 0; j < rs->m_cv_count[1]; j++) {
        r.emplace_back(), c.emplace_back();
        rs->GetCV(i, j, r.back()), cs->GetCV(i, j, c.back());
      }
  } else if (rc && cc) {
    if (rc->m_order != cc->m_order || rc->m_cv_count != cc->m_cv_count || rc->m_knot != cc->m_knot) return false;
    for (int i = 0; i < rc->m_cv_count; i++) {
      r.emplace_back(), c.emplace_back();
      rc->GetCV(i, r.back()), cc->GetCV(i, c.back());
    }
  } else {
    return false;
  }
  std::vector<ON_3dPoint> a, b;
  for (size_t k = 0; k < r.size(); k++) {
    if (r[k].w != c[k].w || !(r[k].w != 0.0)) return false;
    a.emplace_back(r[k].x / r[k].w, r[k].y / r[k].w, r[k].z / r[k].w);
    b.emplace_back(c[k].x / c[k].w, c[k].y / c[k].w, c[k].z / c[k].w);
  }
  if (a.empty()) return false;
  // Orthonormal frames on three points of each net that span a plane (for a
  // curve, none: the turn must be none).
  ON_3dVector x0(1, 0, 0), y0(0, 1, 0), z0(0, 0, 1), x1 = x0, y1 = y0, z1 = z0;
  double size = 0.0;
  size_t far = 0, off = 0;
  for (size_t k = 0; k < a.size(); k++)
    if (a[k].DistanceTo(a[0]) > size) size = a[k].DistanceTo(a[0]), far = k;
  if (!(size > 0.0)) return false;
  if (rs) {
    double most = 0.0;
    const ON_3dVector d = (a[far] - a[0]) / size;
    for (size_t k = 0; k < a.size(); k++) {
      const ON_3dVector e = a[k] - a[0];
      const double h = (e - d * (e * d)).Length();
      if (h > most) most = h, off = k;
    }
    if (!(most > 1e-6 * size)) return false;
    auto frame = [&](const std::vector<ON_3dPoint>& p, ON_3dVector& x, ON_3dVector& y, ON_3dVector& z) {
      x = p[far] - p[0];
      z = ON_CrossProduct(x, p[off] - p[0]);
      y = ON_CrossProduct(z, x);
      return x.Unitize() && y.Unitize() && z.Unitize();
    };
    if (!frame(a, x0, y0, z0) || !frame(b, x1, y1, z1)) return false;
  }
  for (size_t k = 0; k < a.size(); k++) {
    const ON_3dVector e = a[k] - a[0];
    const ON_3dPoint want = b[0] + x1 * (e * x0) + y1 * (e * y0) + z1 * (e * z0);
    if (!(want.DistanceTo(b[k]) <= kExact * size)) return false;
  }
  return true;
}

// The cache's points moved by the map to `current`. A brep or a curve is
// checked against the map at its check points and between them; while it
// strays beyond kCaptiveTolerance its spans are cut, in a copy that the
// cache then keeps with its places (the shape stays, so later edits start
// from it), until it follows, can be cut no further, or the stray stops
// coming closer (a far one, halving); a stray left beyond the tolerance is
// then measured with new points against their own images where the
// estimate exceeds it, so that it is the true one within a few percent
// (an estimate overstates it where the map bends sharply). An affine map
// moves the points exactly and cuts nothing. Returns the stray left (0 for
// other kinds); infinite, with `moved` unusable, when the map cannot be
// applied.
double FollowFrom(CaptureCache& cache, const ShapeMap& map, const ON_Geometry& current,
                  std::vector<ON_3dPoint>& moved) {
  if (!map.Apply(current, cache.locals, moved)) return INFINITY;
  const Deformable::Kind kind = cache.form->kind;
  if (kind != Deformable::brep_kind && kind != Deformable::curve_kind) return 0.0;
  auto check = [&](Deformable& d, const std::vector<ON_3dPoint>& images, bool* cut, const ImagesOf* exact) {
    return kind == Deformable::curve_kind
               ? CheckCurve(d, moved, images, kCaptiveTolerance, kMostCaptiveSpans, cut, exact)
               : CheckBrep(d, moved, images, kCaptiveTolerance, kMostCaptiveSpans, cut, exact);
  };
  // Once the cuts end with the form's estimate beyond the tolerance, the
  // form is checked again with new points measured against their own
  // images where the estimate exceeds it: the true stray, which decides.
  const ImagesOf exact = [&](const std::vector<ON_3dPoint>& points, std::vector<ON_3dPoint>& out) {
    std::vector<Local> places;
    map.Locate(points, places);
    return map.Apply(current, places, out);
  };
  auto settle = [&](double stray) {
    return stray > kCaptiveTolerance && std::isfinite(stray)
               ? check(*cache.form, cache.check_images, nullptr, &exact)
               : stray;
  };
  // A control moved rigidly moves every point rigidly: nothing to check.
  if (cache.rest && MovedRigidly(*cache.rest, current)) return 0.0;
  std::vector<ON_3dPoint>& images = cache.check_images;
  double last = INFINITY;
  for (int round = 0;; round++) {
    const std::vector<ON_3dPoint>& checks = CheckPoints(*cache.form);
    if (cache.check_locals.size() != checks.size()) map.Locate(checks, cache.check_locals);
    if (images.capacity() < checks.size()) images.reserve(kRoomForCuts * checks.size());
    if (!map.Apply(current, cache.check_locals, images)) return INFINITY;
    const double stray = check(*cache.form, images, nullptr, nullptr);
    if (!(stray > kCaptiveTolerance) || !std::isfinite(stray) || round == kMostCutRounds) return settle(stray);
    // Far off and not halved by the last cut: a jump in the map (a net
    // folded over, the two sides of a crease), which no cut follows; nor
    // any stray the last cut did not bring closer (its spans cut to the
    // most already).
    if (stray > kFarOff * kCaptiveTolerance && !(stray < 0.5 * last)) return settle(stray);
    if (!(stray < last)) return settle(stray);
    last = stray;
    // Each round cuts a copy, so that the form it was checked on keeps its
    // points and places.
    std::shared_ptr<Deformable> own = CopyForCutting(*cache.form);
    bool cut = false;
    check(*own, images, &cut, nullptr);
    if (!cut) return settle(stray);
    // Points the cut left where they were keep their places (the form
    // they were found for held while they are copied).
    const std::shared_ptr<Deformable> before = cache.form;
    cache.form = own;
    PlaceAgain(map, {{&before->points, &cache.form->points, &cache.locals},
                     {&checks, &CheckPoints(*cache.form), &cache.check_locals}});
    if (!map.Apply(current, cache.locals, moved)) return INFINITY;
  }
}

// The same, from the form kept from an earlier edit; where that cannot be
// cut to follow, again from the form as captured, so that no earlier edit
// decides whether a later one follows or is refused (a kept form cut for
// another bend may have too many patches to cut where this one bends).
double Follow(CaptureCache& cache, const ShapeMap& map, const ON_Geometry& current, std::vector<ON_3dPoint>& moved) {
  const bool kept = cache.captured && cache.form != cache.captured;
  const double stray = FollowFrom(cache, map, current, moved);
  if (!kept || !(stray > kCaptiveTolerance) || cache.captured_locals.size() != cache.captured->points.size())
    return stray;
  cache.form = cache.captured;
  cache.locals = cache.captured_locals;
  cache.check_locals = cache.captured_check_locals;
  return FollowFrom(cache, map, current, moved);
}

// The control's current shape as its grips show it when they are on.
std::unique_ptr<ON_MorphControl> ControlAsShown(const CRhinoMorphControl& control) {
  const ON_MorphControl* mc = control.Control();
  if (!mc) return nullptr;
  if (control.m_grips && control.m_grips->GripsMoved()) {
    std::unique_ptr<CRhinoObject> moved(control.m_grips->NewObject());
    const CRhinoMorphControl* m = CRhinoMorphControl::Cast(moved.get());
    if (m && m->Control()) return std::make_unique<ON_MorphControl>(*m->Control());
  }
  return std::make_unique<ON_MorphControl>(*mc);
}

Capture* FindCapture(CRhinoCaptureTable& t, const ON_UUID& control, const ON_UUID& captive) {
  for (Capture& c : t.list)
    if (c.control == control && c.captive == captive) return &c;
  return nullptr;
}

}  // namespace

void AfterReplace(CRhinoDoc& doc, const CRhinoObject* old_obj, const CRhinoObject* new_obj) {
  CRhinoCaptureTable& t = Table(doc);
  if (CRhinoMorphControl::Cast(old_obj)) {
    t.grips.erase(std::remove_if(t.grips.begin(), t.grips.end(),
                                 [&](const CRhinoCaptureTable::GripsOf& g) { return g.control == old_obj; }),
                  t.grips.end());
    return;
  }
  if (!new_obj) return;
  for (size_t k = 0; k < t.list.size(); k++) {
    Capture& c = t.list[k];
    if (c.captive != new_obj->Id()) continue;
    const CRhinoMorphControl* control = LiveControl(doc, c.control);
    if (!control || !control->Control()) continue;
    bool update = false;
    if (c.cache)
      for (const auto& w : c.cache->outputs)
        if (auto g = w.lock(); g && g.get() == new_obj->Geometry()) update = true;
    if (update) continue;
    // Captured anew where it stands, against the control's current shape.
    doc.NoteCapturesChange();
    Capture& fresh = t.list[k];
    fresh.geometry = new_obj->m_geometry;
    fresh.base.reset(CurrentShape(*control->Control())->DuplicateGeometry());
    fresh.cache.reset();
  }
}

std::shared_ptr<CRhinoCaptureTable> Snapshot(const CRhinoCaptureTable& t) {
  auto s = std::make_shared<CRhinoCaptureTable>();
  s->list = t.list;
  return s;
}

void Restore(CRhinoCaptureTable& t, const CRhinoCaptureTable& snapshot) { t.list = snapshot.list; }

std::vector<const Capture*> SavedCaptures(const CRhinoDoc& doc, const CRhinoObject* control) {
  std::vector<const Capture*> out;
  if (!control) return out;
  for (const Capture& c : Table(doc).list)
    if (c.control == control->Id() && doc.LookupObject(c.captive) && c.geometry) out.push_back(&c);
  return out;
}

void AddLoadedCapture(CRhinoDoc& doc, Capture c) { Table(doc).list.push_back(std::move(c)); }

}  // namespace rhmorph

using namespace rhmorph;

bool RhinoCaptureObject(const CRhinoMorphControl* control, const CRhinoObject* object) {
  if (!control || !object || control == object) return false;
  CRhinoDoc* doc = control->Document();
  if (!doc || control->IsDeleted() || !control->Control() || !control->Control()->IsValid()) return false;
  if (object->Document() != doc || object->IsDeleted() || !Capturable(object)) return false;
  if (doc->LookupObject(control->Id()) != control || doc->LookupObject(object->Id()) != object) return false;
  CRhinoCaptureTable& t = Table(*doc);
  if (FindCapture(t, control->Id(), object->Id())) return true;
  doc->NoteCapturesChange();
  // One control at a time: a capture by another control ends.
  t.list.erase(std::remove_if(t.list.begin(), t.list.end(), [&](const Capture& c) { return c.captive == object->Id(); }),
               t.list.end());
  Capture c;
  c.control = control->Id();
  c.captive = object->Id();
  c.geometry = object->m_geometry;
  t.list.push_back(c);
  // The deformable form is made now, so that edits only move points.
  Ready(t.list.back(), *control->Control());
  return true;
}

int RhinoGetCaptiveObjects(const CRhinoMorphControl* control, ON_SimpleArray<const CRhinoObject*>& captives) {
  captives.Empty();
  if (!control || !control->Document()) return 0;
  const CRhinoDoc& doc = *control->Document();
  for (const Capture& c : Table(doc).list) {
    if (c.control != control->Id()) continue;
    if (const CRhinoObject* o = doc.LookupObject(c.captive)) captives.Append(o);
  }
  return captives.Count();
}

CRhinoObjectGrips* RhinoTurnOnCaptiveGrips(const CRhinoMorphControl* control, const CRhinoObject* captive,
                                           double* stray_out) {
  if (stray_out) *stray_out = INFINITY;
  if (!control || !captive || !control->Document() || captive->Document() != control->Document()) return nullptr;
  CRhinoDoc& doc = *control->Document();
  CRhinoCaptureTable& t = Table(doc);
  Capture* c = FindCapture(t, control->Id(), captive->Id());
  if (!c || !control->Control()) return nullptr;
  std::unique_ptr<ON_MorphControl> shown = ControlAsShown(*control);
  CaptureCache* cache = shown ? Ready(*c, *control->Control()) : nullptr;
  const ON_Geometry* current = shown ? CurrentShape(*shown) : nullptr;
  if (!cache || !current) return nullptr;
  std::unique_ptr<ShapeMap> map = ShapeMap::Make(*cache->rest);
  auto moved = std::make_shared<std::vector<ON_3dPoint>>();
  const double stray = map ? Follow(*cache, *map, *current, *moved) : INFINITY;
  if (!std::isfinite(stray)) return nullptr;
  if (stray_out) *stray_out = stray;

  const std::shared_ptr<Deformable> form = cache->form;
  // A curve is put in with the knots its cuts added taken out again where
  // it follows without them.
  std::shared_ptr<ON_NurbsCurve> reduced;
  ON_NurbsCurve own;
  const ON_Curve* captured = ON_Curve::Cast(c->geometry.get());
  if (form->kind == Deformable::curve_kind && stray <= kCaptiveTolerance && captured && captured->GetNurbForm(own) &&
      own.CVCount() < form->curve.CVCount()) {
    std::vector<double> kept(own.m_knot.begin(), own.m_knot.end());
    std::sort(kept.begin(), kept.end());
    std::vector<ON_3dPoint> images;
    auto r = std::make_shared<ON_NurbsCurve>();
    if (cache->check_locals.size() == CheckPoints(*form).size() && map->Apply(*current, cache->check_locals, images) &&
        ReduceCurve(*form, *moved, images, kept, kCaptiveTolerance, *r))
      reduced = r;
  }
  CRhinoGripNet net;
  if (form->kind == Deformable::curve_kind) {
    net.kind = CRhinoGripNet::curve_net;
    net.curve = form->curve;
  } else {
    net.kind = CRhinoGripNet::point_net;
    for (int i : form->grip_points) net.points.Append(form->points[(size_t)i]);
    net.point_neighbors.assign((size_t)net.points.Count(), {});
  }
  const std::shared_ptr<CaptureCache> keep = c->cache;
  auto build = [captive, form, moved, keep, reduced](const CRhinoGripNet&) -> CRhinoObject* {
    std::shared_ptr<ON_Geometry> g(reduced ? new ON_NurbsCurve(*reduced) : Rebuild(*form, *moved));
    if (!g) return nullptr;
    CRhinoObject* o = captive->Duplicate();
    if (!o) return nullptr;
    o->m_geometry = g;
    keep->outputs.erase(std::remove_if(keep->outputs.begin(), keep->outputs.end(),
                                       [](const std::weak_ptr<const ON_Geometry>& w) { return w.expired(); }),
                        keep->outputs.end());
    keep->outputs.push_back(g);
    return o;
  };
  std::unique_ptr<CRhinoObjectGrips> grips(
      CRhinoObjectGrips::CreateDetached(const_cast<CRhinoObject*>(captive), net, build));
  if (!grips) return nullptr;
  for (int k = 0; k < grips->GripCount() && k < (int)form->grip_points.size(); k++)
    grips->Grip(k)->MoveGrip((*moved)[(size_t)form->grip_points[(size_t)k]]);
  // One set per pair; sets of objects that are gone are dropped.
  t.grips.erase(std::remove_if(t.grips.begin(), t.grips.end(),
                               [&](const CRhinoCaptureTable::GripsOf& g) {
                                 return (g.control == control && g.captive == captive) || g.control->IsDeleted() ||
                                        g.captive->IsDeleted();
                               }),
                t.grips.end());
  t.grips.push_back({control, captive, std::move(grips)});
  return t.grips.back().grips.get();
}

ON_Geometry* RhinoMorphGeometry(const ON_MorphControl& control, const ON_Geometry& geometry) {
  const ON_Geometry* rest = RestShape(control);
  const ON_Geometry* current = CurrentShape(control);
  if (!control.IsValid() || !rest || !current) return nullptr;
  CaptureCache cache;
  cache.form = MakeDeformable(geometry);
  std::unique_ptr<ShapeMap> map = ShapeMap::Make(*rest);
  if (!cache.form || !map) return nullptr;
  std::vector<ON_3dPoint> moved;
  map->Locate(cache.form->points, cache.locals);
  // Geometry that cannot follow within the captive tolerance is not made.
  if (!(Follow(cache, *map, *current, moved) <= kCaptiveTolerance)) return nullptr;
  return Rebuild(*cache.form, moved);
}
