// Viewports and the recording display pipeline.
#include "rhino_display.h"

#include <cmath>
#include <memory>
#include <mutex>

#include "rhino_app.h"
#include "rhino_grips.h"
#include "rhino_morph.h"

// ---------------------------------------------------------------- viewport

ON_Viewport::ON_Viewport() = default;

// Builds an orthonormal frame by Gram-Schmidt: right is normalised, up loses its component along
// right and is normalised, and the third axis is their cross product. A zero right, or an up
// parallel to it, leaves the old frame untouched.
void ON_Viewport::SetCameraFrame(const ON_3dVector& right, const ON_3dVector& up) {
  ON_3dVector x = right, y = up;
  if (!x.Unitize()) return;
  y = y - x * (y * x);  // keep the frame orthonormal
  if (!y.Unitize()) return;
  m_x = x;
  m_y = y;
  m_z = ON_CrossProduct(x, y);
}

void ON_Viewport::ZoomExtents(const ON_BoundingBox& box) {
  if (!box.IsValid()) return;
  ON_3dPoint c[8];
  box.GetCorners(c);
  // Extents of the box's eight corners measured along the camera's right and up axes, as distances
  // from the world origin.
  double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
  for (const ON_3dPoint& p : c) {
    ON_3dVector v(p);
    x0 = std::min(x0, v * m_x), x1 = std::max(x1, v * m_x);
    y0 = std::min(y0, v * m_y), y1 = std::max(y1, v * m_y);
  }
  ON_3dPoint mid = box.Center();
  ON_3dVector vm(mid);
  double dz = vm * m_z;
  // The target sits at the middle of those extents in the screen plane and at the box centre's
  // depth along m_z.
  m_target = ON_3dPoint(0, 0, 0) + m_x * (0.5 * (x0 + x1)) + m_y * (0.5 * (y0 + y1)) + m_z * dz;
  double w = x1 - x0, h = y1 - y0;
  const double margin = 0.9;
  // Pixels per world unit that fit each extent into 90% of the port; a flat extent sets no limit.
  // For an 800 by 600 port and extents of 100 by 50, sx = 7.2 and sy = 10.8, so the scale is 7.2.
  double sx = w > 1e-12 ? margin * m_width / w : 1e300;
  double sy = h > 1e-12 ? margin * m_height / h : 1e300;
  double s = std::min(sx, sy);
  if (s >= 1e300) s = 20.0;  // a single point: keep the default scale
  m_scale = s;
}

// Switches to perspective only for a positive focal length and a valid eye point; a NaN focal
// length also fails the test, and then nothing changes.
void ON_Viewport::SetPerspective(const ON_3dPoint& location, double focal_pixels) {
  if (!(focal_pixels > 0) || !location.IsValid()) return;
  m_perspective = true;
  m_location = location;
  m_focal = focal_pixels;
}

// world -> camera: (p - target) in the camera frame (p - location in a
// perspective view); camera -> screen: pixels from the port centre, y down;
// clip: [-1, 1] over the port.
bool ON_Viewport::GetXform(ON::coordinate_system from, ON::coordinate_system to, ON_Xform& xform) const {
  // Ranks the spaces along the chain world, camera, clip, screen, so steps[i] maps level i to
  // level i + 1.
  auto level = [](ON::coordinate_system cs) {
    switch (cs) {
      case ON::world_cs: return 0;
      case ON::camera_cs: return 1;
      case ON::clip_cs: return 2;
      case ON::screen_cs: return 3;
    }
    return -1;
  };
  int a = level(from), b = level(to);
  if (a < 0 || b < 0) return false;
  ON_Xform w2c(1.0);
  for (int i = 0; i < 3; i++) {
    const ON_3dVector& ax = i == 0 ? m_x : (i == 1 ? m_y : m_z);
    w2c[i][0] = ax.x, w2c[i][1] = ax.y, w2c[i][2] = ax.z;
    // Each row holds one camera axis, and the translation subtracts the frame origin's component
    // along it, so the target (or the eye in perspective) maps to camera (0, 0, 0).
    w2c[i][3] = -(ax * ON_3dVector(m_perspective ? m_location : m_target));
  }
  // camera -> clip
  ON_Xform c2k(1.0);
  double hw = 0.5 * m_width, hh = 0.5 * m_height;
  if (m_perspective) {
    // x / -z and y / -z; the depth becomes 1 / -z.
    c2k[0][0] = m_focal / hw;
    c2k[1][1] = m_focal / hh;
    c2k[2][2] = 0.0, c2k[2][3] = 1.0;
    c2k[3][2] = -1.0, c2k[3][3] = 0.0;
  } else {
    // Orthographic: camera units times m_scale give pixels, and dividing by the half size lands
    // them in [-1, 1]. With width 800 and scale 20, camera x = 10 gives clip x 0.5.
    c2k[0][0] = m_scale / hw;
    c2k[1][1] = m_scale / hh;
    c2k[2][2] = m_scale / hw;
  }
  // clip -> screen
  ON_Xform k2s(1.0);
  // Clip x in [-1, 1] maps to 0..width and clip y to height..0, so clip (1, 1) lands at screen
  // (width, 0), the top right.
  k2s[0][0] = hw, k2s[0][3] = hw;
  k2s[1][1] = -hh, k2s[1][3] = hh;
  k2s[2][2] = hw;
  ON_Xform steps[3] = {w2c, c2k, k2s};
  ON_Xform m(1.0);
  // Later steps multiply on the left because a product applies its right factor to points first.
  // When the target level is below the source, the forward chain from the lower level to the
  // higher one is built and then inverted, and an uninvertible chain fails.
  if (a <= b) {
    for (int i = a; i < b; i++) m = steps[i] * m;
  } else {
    for (int i = b; i < a; i++) m = steps[i] * m;
    if (!m.Invert()) return false;
  }
  xform = m;
  return true;
}

// Projects directly without building a matrix, and agrees with GetXform from world to screen for
// points in front of the eye. Orthographic camera x = 10 with width 800 and scale 20 gives pixel x
// 400 + 200 = 600.
ON_2dPoint ON_Viewport::WorldToScreen(const ON_3dPoint& p) const {
  if (m_perspective) {
    ON_3dVector d = p - m_location;
    double depth = -(d * m_z);
    // Points on or behind the eye plane get a depth of 1e-12 instead of failing, so they project
    // very far from the centre.
    if (!(depth > 0)) depth = 1e-12;
    double k = m_focal / depth;
    return ON_2dPoint(0.5 * m_width + k * (d * m_x), 0.5 * m_height - k * (d * m_y));
  }
  ON_3dVector d = p - m_target;
  return ON_2dPoint(0.5 * m_width + m_scale * (d * m_x), 0.5 * m_height - m_scale * (d * m_y));
}

const ON_UUID& RhinoHostViewportId() {
  static const ON_UUID id = ON_UuidFromString("F3A0C2E1-5D47-4B8E-9C61-2A7D0B4E8F15");
  return id;
}

// Every view's viewport carries the same fixed id from RhinoHostViewportId.
CRhinoView::CRhinoView() { m_viewport.VP().SetViewportId(RhinoHostViewportId()); }

// A plane that is not finite is refused and the stack stays unchanged. Otherwise the current plane
// is saved so PopConstructionPlane can restore it, and the active document, if there is one, gets
// the new plane.
bool CRhinoViewport::PushConstructionPlane(const ON_3dmConstructionPlane& cp) {
  if (!ON_IsFinitePlane(cp.m_plane)) return false;
  m_cplane_stack.push_back(m_cplane);
  m_cplane = cp;
  if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->SetActiveConstructionPlane(m_cplane.m_plane);
  return true;
}

bool CRhinoViewport::PopConstructionPlane() {
  // Popping with no saved plane fails and keeps the current plane.
  if (m_cplane_stack.empty()) return false;
  m_cplane = m_cplane_stack.back();
  m_cplane_stack.pop_back();
  if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->SetActiveConstructionPlane(m_cplane.m_plane);
  return true;
}

void CRhinoView::Redraw() {
  if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
}

// ---------------------------------------------------------------- wires

namespace {

// Samples enough to show a curved span of a curve that is not a NURBS curve.
constexpr int kCurvedSamples = 64;
// Samples per span of a NURBS curve of degree 2 or more.
constexpr int kSamplesPerSpan = 16;

// Appends the display samples of c to pts.
void AppendCurveSamples(const ON_Curve& c, std::vector<ON_3dPoint>& pts) {
  auto add = [&pts](const ON_3dPoint& p) { pts.push_back(p); };
  if (const auto* pc = dynamic_cast<const ON_PolyCurve*>(&c)) {
    // Every piece on its own; a piece starting where the last one ended does
    // not repeat the shared point.
    for (int i = 0; i < pc->Count(); i++) {
      const ON_Curve* piece = pc->SegmentCurve(i);
      if (!piece) continue;
      const size_t first = pts.size();
      AppendCurveSamples(*piece, pts);
      // Exact equality only: pieces that meet within a tolerance but not exactly keep both
      // samples.
      if (first > 0 && pts.size() > first && pts[first] == pts[first - 1]) pts.erase(pts.begin() + first);
    }
    return;
  }
  // A brep edge is drawn through its underlying curve.
  if (const auto* e = dynamic_cast<const ON_BrepEdge*>(&c)) return AppendCurveSamples(e->m_curve, pts);
  if (const auto* pl = dynamic_cast<const ON_PolylineCurve*>(&c)) {
    for (int i = 0; i < pl->m_pline.Count(); i++) add(pl->m_pline[i]);
    return;
  }
  if (const auto* lc = dynamic_cast<const ON_LineCurve*>(&c)) {
    add(lc->m_line.from);
    add(lc->m_line.to);
    return;
  }
  const auto* nc = dynamic_cast<const ON_NurbsCurve*>(&c);
  ON_NurbsCurve form;  // any other curve of degree 1 is drawn through its NURBS form's corners
  if (!nc && c.Degree() <= 1 && c.GetNurbForm(form)) nc = &form;
  // A curve without a NURBS form gets 64 intervals. A NURBS curve of order 3 or more gets 16 per
  // span, with 64 as the floor: 10 CVs of order 4 give 7 spans, so 112 intervals and 113 points.
  int n = kCurvedSamples;
  if (nc) {
    if (nc->m_order <= 2) {  // polyline: its CVs
      for (int i = 0; i < nc->m_cv_count; i++) {
        ON_3dPoint p;
        nc->GetCV(i, p);
        add(p);
      }
      return;
    }
    const int spans = std::max(1, nc->m_cv_count - nc->m_order + 1);
    n = std::max(kCurvedSamples, kSamplesPerSpan * spans);
  }
  const ON_Interval d = c.Domain();
  // Parameters are spread evenly over the domain, so both ends are included and n intervals yield
  // n + 1 points.
  for (int i = 0; i <= n; i++) add(c.PointAt(d.ParameterAt((double)i / n)));
}

}  // namespace

// Replaces rather than appends, because pts is cleared first.
void RhinoSampleCurve(const ON_Curve& c, std::vector<ON_3dPoint>& pts) {
  pts.clear();
  AppendCurveSamples(c, pts);
}

// Appends to wires without clearing it. The casts are tried in order, and only the first match is
// drawn.
void RhinoGeometryWires(const ON_Geometry& g, std::vector<std::vector<ON_3dPoint>>& wires) {
  if (const auto* c = ON_Curve::Cast(&g)) {
    wires.emplace_back();
    RhinoSampleCurve(*c, wires.back());
  } else if (const auto* b = ON_Brep::Cast(&g)) {
    for (int i = 0; i < b->EdgeCount(); i++) {
      const ON_BrepEdge* e = b->Edge(i);
      if (!e) continue;
      wires.emplace_back();
      RhinoSampleCurve(e->m_curve, wires.back());
    }
  } else if (const auto* s = ON_Surface::Cast(&g)) {
    for (int dir = 0; dir < 2; dir++) {
      ON_Interval d = s->Domain(1 - dir);
      for (double c : {d[0], d[1]}) {
        ON_Curve* iso = s->IsoCurve(dir, c);
        if (!iso) continue;
        wires.emplace_back();
        RhinoSampleCurve(*iso, wires.back());
        // IsoCurve hands back a new curve that is owned here and deleted once it is sampled.
        delete iso;
      }
    }
  } else if (const auto* m = ON_Mesh::Cast(&g)) {
    for (int i = 0; i < m->FaceCount(); i++) {
      const ON_MeshFace& f = m->m_F[i];
      int n = f.IsTriangle() ? 3 : 4;
      std::vector<ON_3dPoint> loop;
      // Each face becomes a closed loop: k runs up to n so the first vertex repeats at the end,
      // and indices outside the vertex array are skipped rather than drawn.
      for (int k = 0; k <= n; k++) {
        int vi = f.vi[k % n];
        if (vi >= 0 && vi < m->VertexCount()) loop.push_back(m->m_V[vi]);
      }
      wires.push_back(loop);
    }
  } else if (const auto* p = ON_Point::Cast(&g)) {
    wires.push_back({p->point});
  } else if (const auto* t = ON_TextDot::Cast(&g)) {
    wires.push_back({t->m_point});
  } else if (const auto* k = ON_NurbsCage::Cast(&g)) {
    // The lattice lines along each of the three directions.
    const int* n = k->m_cv_count;
    for (int dir = 0; dir < 3; dir++) {
      // a and b are the two directions other than dir, and each wire walks dir with the other two
      // indices held. A 3 by 2 by 2 cage gives 4 wires of 3 points along the first direction and 6
      // wires of 2 points along each of the others, 16 in all.
      const int a = dir == 0 ? 1 : 0, b = dir == 2 ? 1 : 2;
      for (int p = 0; p < n[a]; p++)
        for (int q = 0; q < n[b]; q++) {
          std::vector<ON_3dPoint> line;
          for (int t = 0; t < n[dir]; t++) {
            int idx[3];
            idx[dir] = t, idx[a] = p, idx[b] = q;
            line.push_back(k->Point(idx[0], idx[1], idx[2]));
          }
          // One-point lines are dropped because they draw nothing.
          if (line.size() > 1) wires.push_back(line);
        }
    }
  } else if (const auto* mc = ON_MorphControl::Cast(&g)) {
    // The current shape and its control polygon (net).
    if (mc->IsCurveControl()) {
      const ON_NurbsCurve& c = mc->m_curve[ON_MorphControl::current];
      // The recursive call adds the current curve's own samples, and the CV polygon follows as a
      // separate wire.
      RhinoGeometryWires(c, wires);
      std::vector<ON_3dPoint> polygon;
      for (int i = 0; i < c.CVCount(); i++) {
        ON_3dPoint p;
        c.GetCV(i, p);
        polygon.push_back(p);
      }
      wires.push_back(polygon);
    } else if (mc->IsSurfaceControl()) {
      const ON_NurbsSurface& s = mc->m_surface[ON_MorphControl::current];
      RhinoGeometryWires(s, wires);
      // One wire per row of CVs in each direction, laid over the surface's boundary wires.
      for (int dir = 0; dir < 2; dir++)
        for (int a = 0; a < s.CVCount(dir); a++) {
          std::vector<ON_3dPoint> line;
          for (int b = 0; b < s.CVCount(1 - dir); b++) {
            ON_3dPoint p;
            // GetCV takes its indices in (u, v) order, so the second direction swaps a and b.
            dir == 0 ? s.GetCV(a, b, p) : s.GetCV(b, a, p);
            line.push_back(p);
          }
          wires.push_back(line);
        }
    }
  }
}

// ---------------------------------------------------------------- pipeline

static CRhinoDrawRecord Record(CRhinoDrawRecord::Kind kind) {
  // Only the kind is set; every other field keeps its default until the caller fills it.
  CRhinoDrawRecord r;
  r.kind = kind;
  return r;
}

CRhinoDisplayPipeline::CRhinoDisplayPipeline(CRhinoViewport* vp) {
  // A null viewport falls back to the active viewport of the application's drawing view.
  m_vp = vp ? vp : &RhinoApp().DrawingView()->ActiveViewport();
}

void CRhinoDisplayPipeline::Add(CRhinoDrawRecord r, const ON_Color& color) {
  // The unset color stands for the object color, and the flag records that this substitution was
  // made. Records are kept in the order they are drawn.
  r.color_unset = color == ON_Color::UnsetColor;
  r.color = r.color_unset ? m_object_color : color;
  m_frame.records.push_back(std::move(r));
}

void CRhinoDisplayPipeline::DrawLine(const ON_3dPoint& from, const ON_3dPoint& to, ON_Color color, int thickness,
                                     unsigned int pattern) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Line);
  r.points = {from, to};
  r.thickness = thickness;
  r.pattern = pattern;
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawPoint(const ON_3dPoint& p, int size, int style, const ON_Color& color) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Point);
  r.points = {p};
  r.thickness = size;
  r.style = style;
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawCurve(const ON_Curve& c, ON_Color color, int thickness, unsigned int pattern) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Curve);
  // The curve is sampled into points now, so later changes to c do not reach the record.
  RhinoSampleCurve(c, r.points);
  r.thickness = thickness;
  r.pattern = pattern;
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawCircle(const ON_Circle& c) { DrawCircle(c, ON_Color::UnsetColor); }

void CRhinoDisplayPipeline::DrawCircle(const ON_Circle& c, ON_Color color, int thickness, unsigned int pattern) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Circle);
  // 64 chords over a full turn, with the last point at angle 2 pi returning to the start to close
  // the loop.
  const int n = 64;
  for (int i = 0; i <= n; i++) r.points.push_back(c.PointAt(2.0 * ON_PI * i / n));
  r.thickness = thickness;
  r.pattern = pattern;
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawArc(const ON_Arc& a, ON_Color color, int thickness) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Curve);
  const int n = 64;
  // The arc's angle interval is split into 64 steps, so both end angles are drawn; the record kind
  // is Curve, not Circle.
  for (int i = 0; i <= n; i++) r.points.push_back(a.PointAt(a.m_angle.ParameterAt((double)i / n)));
  r.thickness = thickness;
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawPolyline(const ON_3dPointArray& pts, ON_Color color, int thickness) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Polyline);
  for (int i = 0; i < pts.Count(); i++) r.points.push_back(pts[i]);
  r.thickness = thickness;
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawBrep(const ON_Brep& b, ON_Color color, int wire_density) {
  (void)wire_density;
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Brep);
  // A brep records one polyline per edge.
  RhinoGeometryWires(b, r.polylines);
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawSurface(const ON_Surface& s, ON_Color color, int wire_density) {
  (void)wire_density;
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Surface);
  // A brep face is drawn through its underlying surface when it has one.
  if (const auto* f = dynamic_cast<const ON_BrepFace*>(&s); f && f->m_srf)
    RhinoGeometryWires(*f->m_srf, r.polylines);
  else
    RhinoGeometryWires(s, r.polylines);
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawObject(const CRhinoObject* obj) { DrawObject(obj, nullptr, ON_Color::UnsetColor); }

void CRhinoDisplayPipeline::DrawObject(const CRhinoObject* obj, const ON_Xform* xform, const ON_Color& color) {
  // Objects without geometry draw nothing.
  if (!obj || !obj->Geometry()) return;
  std::unique_ptr<ON_Geometry> moved;
  if (xform) {
    // With a transform, a duplicate is moved and drawn, and the object's own geometry is never
    // changed. A failed duplicate or transform draws nothing, and the unique_ptr frees the copy on
    // return.
    moved.reset(obj->Geometry()->DuplicateGeometry());
    if (!moved || !moved->Transform(*xform)) return;
  }
  const ON_Geometry& g = moved ? *moved : *obj->Geometry();
  // Text dots are tested first and placed at the screen projection of their point. Their color is
  // resolved here, so the record's color_unset flag stays false.
  if (const auto* t = ON_TextDot::Cast(&g)) {
    DrawString(t->m_text, color == ON_Color::UnsetColor ? ObjectColor() : color, VP().WorldToScreen(t->m_point),
               true, t->m_height, t->m_fontface);
  } else if (const auto* p = ON_Point::Cast(&g)) {
    // Points draw at size 3 in style 0.
    DrawPoint(p->point, 3, 0, color);
  } else if (const auto* c = ON_Curve::Cast(&g)) {
    DrawCurve(*c, color);
  } else if (const auto* b = ON_Brep::Cast(&g)) {
    DrawBrep(*b, color);
  } else if (const auto* m = ON_Mesh::Cast(&g)) {
    DrawWireframeMesh(*m, color);
  } else if (const auto* s = ON_Surface::Cast(&g)) {
    DrawSurface(*s, color);
  } else {
    // Anything else, such as a cage or a morph control, is drawn as its wire polylines, one record
    // per wire.
    std::vector<std::vector<ON_3dPoint>> wires;
    RhinoGeometryWires(g, wires);
    for (const auto& w : wires) {
      CRhinoDrawRecord line = Record(CRhinoDrawRecord::Polyline);
      line.points = w;
      Add(std::move(line), color);
    }
  }
}

void CRhinoDisplayPipeline::DrawString(const wchar_t* text, const ON_Color& color, const ON_2dPoint& screen,
                                       bool middle_justified, int height, const wchar_t* font) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::String);
  // Null text or a null font becomes an empty string, so the record never holds a null.
  r.text = text ? text : L"";
  r.screen = screen;
  r.centered = middle_justified;
  r.height = height;
  r.font = font ? font : L"";
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawDirectionArrow(const ON_3dPoint& p, const ON_3dVector& v, ON_Color color) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::Arrow);
  // The record keeps the tail point, the tip point and the vector itself.
  r.points = {p, p + v};
  r.vector = v;
  Add(std::move(r), color);
}

void CRhinoDisplayPipeline::DrawShadedMesh(const ON_Mesh& m, const void* material) {
  (void)material;
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::ShadedMesh);
  RhinoGeometryWires(m, r.polylines);
  // The record keeps a shared copy of the mesh along with its face outlines, and always takes the
  // object color.
  r.mesh = std::make_shared<ON_Mesh>(m);
  Add(std::move(r), ON_Color::UnsetColor);
}

// One shared default, built on first use.
const CDisplayPipelineMaterial& CDisplayPipelineMaterial::Default() {
  static const CDisplayPipelineMaterial material;
  return material;
}

// Held through a shared_ptr, so copies of a shade share one mesh and one flag, and the mesh is
// built at most once even under concurrent calls.
struct CRhinoDrawShade::Cache {
  std::once_flag made;
  std::unique_ptr<ON_Mesh> mesh;
};

CRhinoDrawShade::CRhinoDrawShade(std::shared_ptr<const ON_Brep> brep, bool closed)
    : m_brep(std::move(brep)), m_closed(closed), m_cache(std::make_shared<Cache>()) {}

// Builds the mesh on the first call and returns the cached one afterwards; without a brep the
// result is null. A null from CreateMesh is cached too, because call_once does not run again once
// the lambda has returned.
const ON_Mesh* CRhinoDrawShade::Mesh() const {
  if (!m_brep) return nullptr;
  std::call_once(m_cache->made, [this] {
    // A small part of the brep's size (its edges' control boxes, cheap to find).
    ON_BoundingBox box;
    for (const ON_BrepEdge* e : m_brep->m_E) e->m_curve.GetBoundingBox(box, box.IsValid());
    for (const ON_BrepVertex* v : m_brep->m_V) box.Set(v->point, box.IsValid());
    // A brep with no edges or vertices leaves the box invalid and the size at 0.
    const double size = box.IsValid() ? box.Diagonal().Length() : 0.0;
    // The mesh tolerance is 0.2% of the diagonal, or 0.01 when the size is unknown; a 500-unit
    // diagonal gives 1.0.
    m_cache->mesh.reset(m_brep->CreateMesh(size > 0 ? 0.002 * size : 0.01));
  });
  return m_cache->mesh.get();
}

void CRhinoDisplayPipeline::DrawShadedBreps(const ON_SimpleArray<const ON_Brep*>& breps,
                                            const CDisplayPipelineMaterial* material) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::ShadedBreps);
  // Each non-null brep with faces is copied into a shade, marked closed when it is solid, so the
  // caller's breps may change or be freed afterwards.
  for (const ON_Brep* b : breps)
    if (b && b->FaceCount() > 0) r.shades.emplace_back(std::make_shared<const ON_Brep>(*b), b->IsSolid());
  // A null material falls back to the default, and the record color is the material's diffuse
  // color.
  Add(std::move(r), (material ? *material : CDisplayPipelineMaterial::Default()).m_diffuse);
}

void CRhinoDisplayPipeline::DrawWireframeMesh(const ON_Mesh& m, const ON_Color& color) {
  CRhinoDrawRecord r = Record(CRhinoDrawRecord::WireMesh);
  RhinoGeometryWires(m, r.polylines);
  Add(std::move(r), color);
}
