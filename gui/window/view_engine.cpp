// The 3-D view on OCCT's viewer. OpenGL and X headers come in through
// OCCT's OpenGl package: no Qt header may be included here.
#include "view_engine.h"

#include <AIS_InteractiveContext.hxx>
#include <AIS_Shape.hxx>
#include <AIS_TextLabel.hxx>
#include <Aspect_DisplayConnection.hxx>
#include <Aspect_Grid.hxx>
#include <Aspect_NeutralWindow.hxx>
#include <BRepBndLib.hxx>
#include <BRepBuilderAPI_Copy.hxx>
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepAdaptor_Curve.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <TopExp_Explorer.hxx>
#include <Bnd_Box.hxx>
#include <GCPnts_TangentialDeflection.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Surface.hxx>
#include <Precision.hxx>
#include <Prs3d_Presentation.hxx>
#include <PrsMgr_PresentationManager.hxx>
#include <ShapeAnalysis_Curve.hxx>
#include <ShapeAnalysis_Surface.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <gp_Pnt2d.hxx>
#include <Graphic3d_ArrayOfPoints.hxx>
#include <Graphic3d_ArrayOfPolylines.hxx>
#include <Graphic3d_ArrayOfTriangles.hxx>
#include <Graphic3d_AspectFillArea3d.hxx>
#include <Graphic3d_AspectLine3d.hxx>
#include <Graphic3d_AspectMarker3d.hxx>
#include <Graphic3d_AspectText3d.hxx>
#include <Graphic3d_Group.hxx>
#include <Graphic3d_LightSet.hxx>
#include <Graphic3d_ZLayerSettings.hxx>
#include <V3d_AmbientLight.hxx>
#include <V3d_DirectionalLight.hxx>
#include <Graphic3d_Structure.hxx>
#include <Graphic3d_Text.hxx>
#include <Graphic3d_TransformPers.hxx>
#include <OSD_Parallel.hxx>
#include <OpenGl_Context.hxx>
#include <OpenGl_FrameBuffer.hxx>
#include <OpenGl_GraphicDriver.hxx>
#include <OpenGl_View.hxx>
#include <OpenGl_Window.hxx>
#include <Poly_Triangulation.hxx>
#include <Graphic3d_MaterialAspect.hxx>
#include <Prs3d_Drawer.hxx>
#include <Prs3d_IsoAspect.hxx>
#include <Prs3d_LineAspect.hxx>
#include <Prs3d_PointAspect.hxx>
#include <Prs3d_ShadingAspect.hxx>
#include <Prs3d_TextAspect.hxx>
#include <SelectMgr_EntityOwner.hxx>
#include <Standard_Failure.hxx>
#include <StdSelect_BRepOwner.hxx>
#include <StdSelect_ViewerSelector3d.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Face.hxx>
#include <V3d_View.hxx>
#include <V3d_Viewer.hxx>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <future>
#include <map>
#include <unordered_map>

#include "app/history_lines.h"
#include "brep/mesh_budget.h"
#include "brep/occt_bridge.h"

namespace jwin {
namespace {

// Colours of the view (sRGB).
Quantity_Color Srgb(int r, int g, int b) { return Quantity_Color(r / 255.0, g / 255.0, b / 255.0, Quantity_TOC_sRGB); }
Quantity_Color Srgb(const ON_Color& c) { return Srgb(c.Red(), c.Green(), c.Blue()); }
const ON_Color kBackground(163, 165, 170);
const ON_Color kMetal(186, 189, 195);  // shaded surfaces with no colour chosen: darker than white stones
// The selection colour and its dark shade: a selected object is drawn in
// the one its own colour lies far from (the shade for yellows, golds and
// oranges), and a selected surface's edges thick in the other.
const ON_Color kSelected(255, 234, 0);
const ON_Color kSelectedDark(140, 100, 0);
constexpr double kNearSelected = 100.0;  // RGB distance under which a colour passes for the selection colour
constexpr double kEdgeWidth = 1.0, kSelectedEdgeWidth = 3.0;
constexpr double kCurveWidth = 1.5, kSelectedCurveWidth = 3.0;
// A selected surface keeps some of its own shading, tinted this far towards
// its selection colour: a selected curve or edge on it still shows.
constexpr double kSelectedTint = 0.7;
// Faces are drawn this far behind their depth (the engine's polygon offset:
// a slope factor and units of the depth buffer's resolution), so that
// curves and edges lying in them are drawn whole; and at least this many
// edge chords (half a pixel each) behind, as an edge's chord sags under
// the face's mesh by up to one.
constexpr float kFaceOffsetFactor = 1.5f, kFaceOffsetUnits = 12.0f;
constexpr double kFaceOffsetChords = 2.0;
constexpr double kDepthSteps = 16777216.0;  // a 24-bit depth buffer
const ON_Color kViewName(25, 25, 30);
constexpr double kGridHalfSize = 50.0;  // grid lines every unit to this distance, major ones every 10
constexpr int kGridMajorEvery = 10;
const ON_Color kLocked(110, 110, 110);
const ON_Color kGridMinor(150, 152, 157);
const ON_Color kGridMajor(128, 130, 135);
const ON_Color kGrip(20, 20, 24);         // control points
const ON_Color kGripSelected(255, 234, 0);
const ON_Color kControlPolygon(70, 72, 80);
const ON_Color kRubberBand(20, 20, 24);
constexpr double kGripMarkerScale = 6.0;  // a square point 6 px across

// The colour an object is drawn in: its own, or its layer's; layer 0's
// black stands for no colour chosen, which shades as metal.
ON_Color ObjectColour(const CRhinoObject& o, bool shaded) {
  const CRhinoObjectAttributes& a = o.Attributes();
  ON_Color c(0, 0, 0);
  if (a.m_color_source == CRhinoObjectAttributes::color_from_object) {
    c = a.m_color;
  } else if (const CRhinoDoc* d = o.Document()) {
    int li = a.m_layer_index;
    if (li >= 0 && li < d->m_layer_table.LayerCount()) c = d->m_layer_table[li].m_color;
  }
  if (shaded && c.Red() == 0 && c.Green() == 0 && c.Blue() == 0) return kMetal;
  return c;
}

// `a` moved the fraction t of the way to `b`.
ON_Color Mix(const ON_Color& a, const ON_Color& b, double t) {
  auto m = [t](int x, int y) { return (int)std::lround(x + (y - x) * t); };
  return ON_Color(m(a.Red(), b.Red()), m(a.Green(), b.Green()), m(a.Blue(), b.Blue()));
}

double Distance(const ON_Color& a, const ON_Color& b) {
  return std::hypot(a.Red() - b.Red(), a.Green() - b.Green(), a.Blue() - b.Blue());
}

// The colour a selected object of colour c is drawn in (its curves) or
// tinted towards (its faces): the selection colour, or its dark shade when
// c is close to it.
ON_Color SelectionColour(const ON_Color& c) {
  return Distance(c, kSelected) < kNearSelected ? kSelectedDark : kSelected;
}

// The other one: thick edges of a selected surface, told apart from its fill.
ON_Color SelectedEdgeColour(const ON_Color& c) {
  return SelectionColour(c) == kSelected ? kSelectedDark : kSelected;
}

bool LayerLocked(const CRhinoObject& o) {
  const CRhinoDoc* d = o.Document();
  int li = o.Attributes().m_layer_index;
  return d && li >= 0 && li < d->m_layer_table.LayerCount() && d->m_layer_table[li].m_locked;
}

// Display meshes follow a relative rule: a chord within a thousandth of the
// object's largest extent (the engine viewer's default is four times
// coarser). Picking does not depend on it: a mesh hit is carried onto the
// exact surface.
constexpr double kRelativeDeflection = 0.001;
// Close up, the meshes of what is on screen are made again once their chord
// passes a pixel: within half a pixel at the zoom's power-of-two level,
// never finer than this fraction of the object's size.
constexpr double kMeshRefinePixels = 1.0;
constexpr double kMeshPixels = 0.5;
constexpr double kFinestMesh = 1e-5;
// Curves and edges are drawn within half a pixel at the current zoom, but
// never finer than this fraction of their object's size.
constexpr double kCurvePixels = 0.5;
constexpr double kFinestCurve = 1e-6;
constexpr double kEdgeAngle = 0.5;  // radians between polyline segments at most
// How far from the selector's hit, in pixels, the exact point under the
// cursor may lie (the selector's tolerance is 4).
constexpr double kPickReachPixels = 8.0;

// The largest extent of a shape (0 when it has none).
double Size(const TopoDS_Shape& s) {
  Bnd_Box b;
  BRepBndLib::Add(s, b);
  if (b.IsVoid()) return 0;
  double x0, y0, z0, x1, y1, z1;
  b.Get(x0, y0, z0, x1, y1, z1);
  return std::max({x1 - x0, y1 - y0, z1 - z0});
}

// The largest power of two not above x: levels of detail that change only
// when the zoom doubles.
double PowerOfTwoBelow(double x) { return std::ldexp(1.0, (int)std::floor(std::log2(x))); }

// Polylines of a shape's edges within `deflection` of them (degenerate
// edges left out).
std::vector<std::vector<gp_Pnt>> EdgeLines(const TopTools_IndexedMapOfShape& edges, double deflection) {
  std::vector<std::vector<gp_Pnt>> out;
  for (int i = 1; i <= edges.Extent(); i++) {
    const TopoDS_Edge& e = TopoDS::Edge(edges(i));
    if (BRep_Tool::Degenerated(e)) continue;
    try {
      BRepAdaptor_Curve c(e);
      GCPnts_TangentialDeflection td(c, kEdgeAngle, deflection, 2, 1e-9, Precision::Confusion());
      std::vector<gp_Pnt> l;
      for (int k = 1; k <= td.NbPoints(); k++) l.push_back(td.Value(k));
      if (l.size() >= 2) out.push_back(std::move(l));
    } catch (Standard_Failure&) {
    }
  }
  return out;
}

// A face's triangulation from its display mesh, in the face's own frame
// and the surface's orientation (the presentation turns reversed faces).
Handle(Poly_Triangulation) FaceTriangulation(const TopoDS_Face& f, const ON_Mesh& m, double deflection) {
  int tris = 0;
  for (int i = 0; i < m.FaceCount(); i++) tris += m.m_F[i].IsTriangle() ? 1 : 2;
  if (m.VertexCount() < 3 || tris == 0) return nullptr;
  Handle(Poly_Triangulation) t = new Poly_Triangulation(m.VertexCount(), tris, false);
  const TopLoc_Location loc = f.Location();
  const gp_Trsf to_face = loc.IsIdentity() ? gp_Trsf() : loc.Transformation().Inverted();
  for (int i = 0; i < m.VertexCount(); i++) t->SetNode(i + 1, occt_bridge::ToPnt(m.m_V[i]).Transformed(to_face));
  const bool reversed = f.Orientation() == TopAbs_REVERSED;
  int k = 1;
  auto add = [&](int a, int b, int c) {
    if (reversed) std::swap(b, c);
    t->SetTriangle(k++, Poly_Triangle(a + 1, b + 1, c + 1));
  };
  for (int i = 0; i < m.FaceCount(); i++) {
    const ON_MeshFace& mf = m.m_F[i];
    add(mf.vi[0], mf.vi[1], mf.vi[2]);
    if (!mf.IsTriangle()) add(mf.vi[0], mf.vi[2], mf.vi[3]);
  }
  t->Deflection(deflection);
  t->ComputeNormals();
  return t;
}

// A brep shown from its display meshes: the engine's shaded and wireframe
// looks over triangulations given to it (never meshed by the view), and in
// the shaded look the brep's edges as polylines within the curve
// deflection, in the face-boundary aspect.
class BrepShape : public AIS_Shape {
  DEFINE_STANDARD_RTTI_INLINE(BrepShape, AIS_Shape)
 public:
  explicit BrepShape(const TopoDS_Shape& s) : AIS_Shape(s) {}
  std::vector<std::vector<gp_Pnt>> edge_lines;

  void Compute(const Handle(PrsMgr_PresentationManager)& pm, const Handle(Prs3d_Presentation)& prs,
               const Standard_Integer mode) override {
    AIS_Shape::Compute(pm, prs, mode);
    if (mode != AIS_Shaded || edge_lines.empty()) return;
    int verts = 0;
    for (const auto& l : edge_lines) verts += (int)l.size();
    Handle(Graphic3d_ArrayOfPolylines) a = new Graphic3d_ArrayOfPolylines(verts, (int)edge_lines.size());
    for (const auto& l : edge_lines) {
      a->AddBound((int)l.size());
      for (const gp_Pnt& p : l) a->AddVertex(p);
    }
    Handle(Graphic3d_Group) g = prs->NewGroup();
    g->SetGroupPrimitivesAspect(myDrawer->FaceBoundaryAspect()->Aspect());
    g->AddPrimitiveArray(a);
  }
};

// The point where a pixel's ray (origin, direction) meets a face's exact
// surface near the mesh hit, by Newton's steps from the surface point
// closest to the hit; that closest point when the steps go astray
// (`reach`: how far from the hit the surface may lie).
gp_Pnt OnSurface(const TopoDS_Face& f, const gp_Pnt& hit, const gp_Pnt& o, const gp_Dir& d, double reach) {
  Handle(Geom_Surface) s = BRep_Tool::Surface(f);
  if (s.IsNull()) return hit;
  ShapeAnalysis_Surface sas(s);
  const gp_Pnt2d uv = sas.ValueOfUV(hit, Precision::Confusion());
  const gp_Pnt closest = s->Value(uv.X(), uv.Y());
  double u0, u1, v0, v1;
  s->Bounds(u0, u1, v0, v1);
  const gp_Dir e1 = std::fabs(d.X()) < 0.9 ? gp_Dir(gp_Vec(d).Crossed(gp_Vec(1, 0, 0)))
                                           : gp_Dir(gp_Vec(d).Crossed(gp_Vec(0, 1, 0)));
  const gp_Dir e2 = d.Crossed(e1);
  double u = uv.X(), v = uv.Y();
  for (int it = 0; it < 30; it++) {
    gp_Pnt p;
    gp_Vec du, dv;
    s->D1(u, v, p, du, dv);
    const gp_Vec r(o, p);
    const double f1 = r.Dot(gp_Vec(e1)), f2 = r.Dot(gp_Vec(e2));
    if (std::hypot(f1, f2) < 1e-10) {
      if (p.Distance(hit) <= reach) return p;
      break;
    }
    const double a = du.Dot(gp_Vec(e1)), b = dv.Dot(gp_Vec(e1)), c = du.Dot(gp_Vec(e2)), dd = dv.Dot(gp_Vec(e2));
    const double det = a * dd - b * c;
    if (!(std::fabs(det) > 1e-300)) break;
    u -= (dd * f1 - b * f2) / det;
    v -= (a * f2 - c * f1) / det;
    if (!s->IsUPeriodic()) u = std::min(u1, std::max(u0, u));
    if (!s->IsVPeriodic()) v = std::min(v1, std::max(v0, v));
  }
  return closest;
}

constexpr double kAngle = 0.35;  // radians

// Arrowheads of a decorated curve: four strokes from each decorated end back
// to a ring around the curve (so that some of them show from any side), a
// sixth of the curve long, the ring 0.4 of that wide.
TopoDS_Shape WithArrowheads(const ON_Curve& c, const TopoDS_Edge& edge, unsigned int decoration) {
  double length = 0;
  if (!decoration || !c.GetLength(&length) || !(length > 0)) return edge;
  const double h = length / 6.0, w = 0.4 * h;
  BRep_Builder builder;
  TopoDS_Compound all;
  builder.MakeCompound(all);
  builder.Add(all, edge);
  double t0 = 0, t1 = 0;
  c.GetDomain(&t0, &t1);
  const struct {
    unsigned int bit;
    ON_3dPoint tip;
    ON_3dVector out;
  } ends[2] = {{ON::start_arrowhead, c.PointAtStart(), -c.TangentAt(t0)}, {ON::end_arrowhead, c.PointAtEnd(), c.TangentAt(t1)}};
  for (const auto& e : ends) {
    ON_3dVector d = e.out;
    if (!(decoration & e.bit) || !d.Unitize()) continue;
    ON_3dVector p1;
    p1.PerpendicularTo(d);
    if (!p1.Unitize()) continue;
    const ON_3dVector p2 = ON_CrossProduct(d, p1);
    const ON_3dPoint base = e.tip - d * h;
    for (const ON_3dVector& side : {p1 * w, p1 * -w, p2 * w, p2 * -w})
      builder.Add(all, BRepBuilderAPI_MakeEdge(occt_bridge::ToPnt(e.tip), occt_bridge::ToPnt(base + side)).Edge());
  }
  return all;
}

enum Kind { k_brep, k_curve, k_point, k_mesh, k_dot, k_none };

struct Entry {
  const CRhinoObject* obj = nullptr;
  Kind kind = k_none;
  Handle(AIS_InteractiveObject) ais;
  TopoDS_Shape shape;  // the display copy
  TopTools_IndexedMapOfShape faces, edges, vertices;
  std::vector<int> edge_of_map;  // engine edge -> layer edge
  double deflection = 0.01;        // of the display meshes
  double base_deflection = 0.01;   // the relative one, away from close-ups
  double refused = 0;              // a close-up deflection over the mesh budget (0: none)
  double size = 0;                 // largest extent of the display copy
  Bnd_Box box;                     // of the display copy
  double curve_deflection = 0.0;   // of the curve or the edges as drawn (0: not drawn yet)
  bool meshed = false;
  bool shown = false;
  bool has_state = false;
  ON_Color colour;
  bool selected = false;
  unsigned int modes = 0;  // active selection modes (bits)
  RhinoObjectLook look = RhinoObjectLook::view_default;  // the per-object display mode shown
  std::vector<std::vector<gp_Pnt>> lines;  // a curve's polylines as drawn (for the thick selected look)
};

// Pushes a shaded object's faces back by the face offset, `units` steps of
// the depth buffer (its own shading aspect, made by setting its material).
void PushFacesBack(AIS_Shape& s, float units) {
  if (s.Attributes()->HasOwnShadingAspect())
    s.Attributes()->ShadingAspect()->Aspect()->SetPolygonOffsets(Aspect_POM_Fill, kFaceOffsetFactor, units);
}

}  // namespace

// The framebuffer Qt binds for the widget, used by OCCT as its window's.
class QtBoundFrameBuffer : public OpenGl_FrameBuffer {
  DEFINE_STANDARD_RTTI_INLINE(QtBoundFrameBuffer, OpenGl_FrameBuffer)
 public:
  void BindBuffer(const Handle(OpenGl_Context)& ctx) override {
    OpenGl_FrameBuffer::BindBuffer(ctx);
    ctx->SetFrameBufferSRGB(true, false);
  }
  void BindDrawBuffer(const Handle(OpenGl_Context)& ctx) override {
    OpenGl_FrameBuffer::BindDrawBuffer(ctx);
    ctx->SetFrameBufferSRGB(true, false);
  }
  void BindReadBuffer(const Handle(OpenGl_Context)& ctx) override { OpenGl_FrameBuffer::BindReadBuffer(ctx); }
};

// Iso curves drawn inside each direction of a face in the wireframe look.
constexpr int kWireframeIsoCount = 2;

// The rendered look: the object's colour lit smooth with a strong white
// highlight.
Graphic3d_MaterialAspect RenderedMaterial() {
  Graphic3d_MaterialAspect m(Graphic3d_NameOfMaterial_Plastified);
  m.SetSpecularColor(Quantity_Color(0.9, 0.9, 0.9, Quantity_TOC_RGB));
  m.SetShininess(0.5f);
  return m;
}

// The viewport whose per-object display modes the window shows: the host
// view's.
ON_UUID ShownViewportId() {
  const CRhinoView* view = RhinoApp().ActiveView();
  return view ? view->Viewport().VP().ViewportId() : RhinoHostViewportId();
}

struct ViewEngine::Impl {
  Handle(Aspect_DisplayConnection) display;
  Handle(OpenGl_GraphicDriver) driver;
  Handle(V3d_Viewer) viewer;
  Handle(V3d_View) view;
  Handle(AIS_InteractiveContext) ctx;
  Handle(Aspect_NeutralWindow) window;
  Handle(Graphic3d_Structure) overlay;
  Handle(Graphic3d_Structure) grips;  // control points and polygons
  Handle(Graphic3d_Structure) band;   // the selection window
  Handle(Graphic3d_Structure) grid;   // under the model: drawn first, no depth test
  // Selected curves and edges drawn thick, as bands of triangles a few
  // pixels wide across the line of sight (OpenGL's wide lines are not
  // there in a core profile): made again when the camera moves. The
  // curves' bands in the curves' layer, over the edges'.
  Handle(Graphic3d_Structure) thick_edges, thick_curves;
  std::string thick_camera;  // the camera the bands were made for (empty: make them)
  Handle(Graphic3d_Structure) name;   // the view's name in its top-left corner
  // Drawn over everything in the order given, with no depth test: control
  // points (selected ones last) and text dots.
  Graphic3d_ZLayerId on_top = Graphic3d_ZLayerId_Topmost;
  // Objects in the rendered look: the model's depth, their own lights.
  Graphic3d_ZLayerId rendered = Graphic3d_ZLayerId_Default;
  // Curve objects, drawn after the model and over it: a curve lying on an
  // edge or face (a stone's circle under its seat cutter's rim in the Top
  // view) wins every pixel they share.
  Graphic3d_ZLayerId curve_layer = Graphic3d_ZLayerId_Default;
  std::vector<GripSpot> spots;
  std::vector<std::vector<ON_3dPoint>> polygons;
  Bnd_Box overlay_box, grips_box;  // what the depth range takes in besides the model
  bool ready = false;
  bool full_redraw = true;
  bool has_overlay = false;
  CRhinoDoc* doc = nullptr;
  std::unordered_map<const CRhinoObject*, std::unique_ptr<Entry>> entries;
  std::map<const AIS_InteractiveObject*, Entry*> by_ais;
  PickModes modes;
  int meshes = 0;
  double curve_defl = 0.01;  // curves drawn within it: half a pixel at the current zoom
  float face_units = kFaceOffsetUnits;  // the faces' offset now, in depth steps
  std::vector<Handle(SelectMgr_EntityOwner)> picked_owners;

  Impl() {
    // One connection for the process: closing it under a live OpenGL
    // context of the toolkit breaks that context.
    static Handle(Aspect_DisplayConnection) shared = new Aspect_DisplayConnection();
    display = shared;
    driver = new OpenGl_GraphicDriver(display, false);
    // Qt owns the context and swaps the buffers; OCCT draws into its own
    // framebuffers and copies to the one Qt binds. No sRGB: the screen
    // then shows the same colours as a grab.
    driver->ChangeOptions().buffersNoSwap = true;
    driver->ChangeOptions().buffersOpaqueAlpha = true;
    driver->ChangeOptions().useSystemBuffer = false;
    driver->ChangeOptions().sRGBDisable = true;
    viewer = new V3d_Viewer(driver);
    viewer->SetDefaultBackgroundColor(Srgb(kBackground));
    viewer->SetDefaultLights();
    viewer->SetLightOn();
    view = viewer->CreateView();
    view->SetImmediateUpdate(false);
    view->SetAutoZFitMode(false);  // FitDepth before each frame
    view->SetBackgroundColor(Srgb(kBackground));
    ctx = new AIS_InteractiveContext(viewer);
    ctx->SetAutomaticHilight(false);
    ctx->SetPixelTolerance(4);
    for (Prs3d_TypeOfHighlight t : {Prs3d_TypeOfHighlight_Selected, Prs3d_TypeOfHighlight_LocalSelected}) {
      ctx->HighlightStyle(t)->SetColor(Srgb(kSelected));
      ctx->HighlightStyle(t)->SetDisplayMode(AIS_Shaded);
      // Picked edges and vertices' wires as thick as selected curves.
      const Handle(Prs3d_Drawer)& h = ctx->HighlightStyle(t);
      h->SetWireAspect(new Prs3d_LineAspect(Srgb(kSelected), Aspect_TOL_SOLID, kSelectedCurveWidth));
      h->SetFreeBoundaryAspect(new Prs3d_LineAspect(Srgb(kSelected), Aspect_TOL_SOLID, kSelectedCurveWidth));
      h->SetUnFreeBoundaryAspect(new Prs3d_LineAspect(Srgb(kSelected), Aspect_TOL_SOLID, kSelectedCurveWidth));
    }
    Handle(Prs3d_Drawer) def = ctx->DefaultDrawer();
    def->SetFaceBoundaryDraw(true);
    def->SetFaceBoundaryAspect(new Prs3d_LineAspect(Quantity_NOC_BLACK, Aspect_TOL_SOLID, 1.0));
    def->UIsoAspect()->SetNumber(0);
    def->VIsoAspect()->SetNumber(0);
    def->SetTypeOfDeflection(Aspect_TOD_ABSOLUTE);
    def->SetDeviationAngle(kAngle);
    def->ShadingAspect()->Aspect()->SetPolygonOffsets(Aspect_POM_Fill, kFaceOffsetFactor, kFaceOffsetUnits);
    // Breps carry their display meshes: nothing is meshed by the viewer,
    // neither shown nor highlighted.
    def->SetAutoTriangulation(false);
    for (int t = 0; t < Prs3d_TypeOfHighlight_NB; t++) ctx->HighlightStyle((Prs3d_TypeOfHighlight)t)->SetAutoTriangulation(false);
    overlay = new Graphic3d_Structure(viewer->StructureManager());
    overlay->SetZLayer(Graphic3d_ZLayerId_Topmost);
    overlay->SetInfiniteState(true);
    overlay->SetMutable(true);
    overlay->Display();
    AddLayers();
    for (Handle(Graphic3d_Structure)* st : {&thick_edges, &thick_curves}) {
      *st = new Graphic3d_Structure(viewer->StructureManager());
      (*st)->SetZLayer(st == &thick_curves ? curve_layer : Graphic3d_ZLayerId_Default);
      (*st)->SetInfiniteState(true);
      (*st)->SetMutable(true);
      (*st)->Display();
    }
    for (Handle(Graphic3d_Structure)* st : {&grips, &band, &grid, &name}) {
      *st = new Graphic3d_Structure(viewer->StructureManager());
      (*st)->SetZLayer(st == &grid ? Graphic3d_ZLayerId_BotOSD
                       : st == &name ? Graphic3d_ZLayerId_TopOSD
                       : st == &grips ? on_top : Graphic3d_ZLayerId_Topmost);
      (*st)->SetInfiniteState(true);
      (*st)->SetMutable(true);
      (*st)->Display();
    }
  }

  // The depth range: the model's, taking in the preview and the control
  // points (previews off the model's plane would be clipped otherwise).
  void FitDepth() {
    view->ZFitAll();
    Bnd_Box extra = overlay_box;
    extra.Add(grips_box);
    if (extra.IsVoid()) return;
    Bnd_Box scene = view->View()->MinMaxValues(false), graphic = view->View()->MinMaxValues(true);
    scene.Add(extra);
    graphic.Add(extra);
    try {
      view->Camera()->ZFitAll(1.0, scene, graphic);
    } catch (Standard_Failure&) {
    }
  }

  // The faces' offset for the camera now: the edge chords in depth steps at
  // the view's centre, rounded up to a power of two (a change pushes every
  // shaded object's faces again, in the aspects drawn: nothing is remade).
  void UpdateFaceOffset() {
    const Handle(Graphic3d_Camera)& cam = view->Camera();
    const double n = cam->ZNear(), f = cam->ZFar(), z = cam->Distance();
    if (!(f > n) || !(n > 0) || !(z > 0)) return;
    // World depth of one step: even in a parallel view, growing with the
    // square of the distance in a perspective one.
    const double step = cam->IsOrthographic() ? (f - n) / kDepthSteps : (f - n) * z * z / (f * n) / kDepthSteps;
    const double want = kFaceOffsetChords * curve_defl / step;
    if (!std::isfinite(want)) return;
    const float units = std::max(kFaceOffsetUnits, (float)(2 * PowerOfTwoBelow(want)));
    if (units == face_units) return;
    face_units = units;
    ctx->DefaultDrawer()->ShadingAspect()->Aspect()->SetPolygonOffsets(Aspect_POM_Fill, kFaceOffsetFactor, face_units);
    for (auto& kv : entries)
      if (Handle(AIS_Shape) s = Handle(AIS_Shape)::DownCast(kv.second->ais)) {
        PushFacesBack(*s, face_units);
        s->SynchronizeAspects();
      }
    full_redraw = true;
  }

  // The layer over everything without depth test, and the rendered look's
  // layer with its lights: a light at the eye (a highlight on what faces
  // the viewer), a key light from over the viewer's left shoulder, a fill
  // light from the right and a little ambient light, all turning with the
  // camera, so that each face's brightness follows its normal.
  void AddLayers() {
    Graphic3d_ZLayerSettings top = viewer->ZLayerSettings(Graphic3d_ZLayerId_Topmost);
    top.SetName("on top");
    top.SetEnableDepthTest(false);
    top.SetEnableDepthWrite(false);
    if (!viewer->InsertLayerAfter(on_top, top, Graphic3d_ZLayerId_Topmost)) on_top = Graphic3d_ZLayerId_Topmost;
    Graphic3d_ZLayerSettings lit = viewer->ZLayerSettings(Graphic3d_ZLayerId_Default);
    lit.SetName("rendered");
    lit.SetClearDepth(false);
    Handle(Graphic3d_LightSet) lights = new Graphic3d_LightSet();
    Handle(V3d_AmbientLight) ambient = new V3d_AmbientLight(Quantity_Color(0.22, 0.22, 0.22, Quantity_TOC_RGB));
    Handle(V3d_DirectionalLight) eye = new V3d_DirectionalLight(gp_Dir(0.0, 0.0, -1.0));
    eye->SetHeadlight(true);
    eye->SetIntensity(0.5f);
    Handle(V3d_DirectionalLight) key = new V3d_DirectionalLight(gp_Dir(0.35, -0.45, -1.0));
    key->SetHeadlight(true);
    key->SetIntensity(0.55f);
    Handle(V3d_DirectionalLight) fill = new V3d_DirectionalLight(gp_Dir(-1.0, 0.1, -0.35));
    fill->SetHeadlight(true);
    fill->SetIntensity(0.3f);
    for (const Handle(Graphic3d_CLight)& l : {Handle(Graphic3d_CLight)(ambient), Handle(Graphic3d_CLight)(eye),
                                              Handle(Graphic3d_CLight)(key), Handle(Graphic3d_CLight)(fill)})
      lights->Add(l);
    lit.SetLights(lights);
    if (!viewer->InsertLayerAfter(rendered, lit, Graphic3d_ZLayerId_Default)) rendered = Graphic3d_ZLayerId_Default;
    Graphic3d_ZLayerSettings lines = viewer->ZLayerSettings(Graphic3d_ZLayerId_Default);
    lines.SetName("curves");
    lines.SetClearDepth(false);
    lines.SetEnableDepthTest(false);
    lines.SetEnableDepthWrite(false);
    if (!viewer->InsertLayerAfter(curve_layer, lines, rendered)) curve_layer = Graphic3d_ZLayerId_Default;
  }

  // The grid on a construction plane, in the underlay: the model covers it.
  void Grid(const ON_Plane& p) {
    grid->Clear();
    std::vector<std::vector<ON_3dPoint>> minor, major;
    const int n = (int)kGridHalfSize;
    for (int k = -n; k <= n; k++) {
      auto& set = k % kGridMajorEvery == 0 ? major : minor;
      set.push_back({p.PointAt(k, -kGridHalfSize), p.PointAt(k, kGridHalfSize)});
      set.push_back({p.PointAt(-kGridHalfSize, k), p.PointAt(kGridHalfSize, k)});
    }
    for (auto* set : {&minor, &major}) {
      std::vector<const std::vector<ON_3dPoint>*> ls;
      for (const auto& l : *set) ls.push_back(&l);
      Polylines(grid, ls, set == &minor ? kGridMinor : kGridMajor, 1, 0xFFFFFFFF);
    }
  }

  void ViewName(const char* text) {
    name->Clear();
    Handle(Graphic3d_Group) g = name->NewGroup();
    g->SetTransformPersistence(
        new Graphic3d_TransformPers(Graphic3d_TMF_2d, Aspect_TOTP_LEFT_UPPER, Graphic3d_Vec2i(8, 20)));
    // A name in Japanese takes a Japanese font.
    bool ascii = true;
    for (const char* c = text; *c; c++) ascii = ascii && (unsigned char)*c < 0x80;
    Handle(Graphic3d_AspectText3d) asp =
        new Graphic3d_AspectText3d(Srgb(kViewName), ascii ? "sans-serif" : "IPAGothic", 1.0, 0.0);
    g->SetGroupPrimitivesAspect(asp);
    Handle(Graphic3d_Text) t = new Graphic3d_Text(14.0f);
    t->SetText(text);
    t->SetPosition(gp_Pnt(0, 0, 0));
    t->SetHorizontalAlignment(Graphic3d_HTA_LEFT);
    t->SetVerticalAlignment(Graphic3d_VTA_BOTTOM);
    g->AddText(t);
  }

  // ------------------------------------------------------------ grips

  // The control polygon of an owner's net through its grips' locations
  // (rows and columns of a surface net, the curve's polygon, the
  // neighbour segments of a point net).
  static void Polygons(const CRhinoObjectGrips& g, std::vector<std::vector<ON_3dPoint>>& out) {
    const CRhinoGripNet& net = g.Net();
    int rows = 0, cols = 1;
    if (net.kind == CRhinoGripNet::surface_net) {
      rows = net.surface.CVCount(0), cols = net.surface.CVCount(1);
    } else if (net.kind == CRhinoGripNet::curve_net) {
      rows = net.curve.CVCount();
    }
    std::vector<ON_3dPoint> at;
    std::vector<char> known;
    if (rows > 0 && cols > 0) {
      at.assign((size_t)rows * cols, ON_3dPoint::Origin);
      known.assign(at.size(), 0);
      for (int k = 0; k < g.GripCount(); k++) {
        const CRhinoGripObject* grip = g.Grip(k);
        const ON_Point* p = ON_Point::Cast(grip->Geometry());
        ON_SimpleArray<ON_2dex> cvs;
        grip->GetCVIndices(cvs);
        for (const ON_2dex& cv : cvs)
          if (p && cv.i >= 0 && cv.i < rows && cv.j >= 0 && cv.j < cols)
            at[(size_t)cv.i * cols + cv.j] = p->point, known[(size_t)cv.i * cols + cv.j] = 1;
      }
      auto line = [&](int i0, int j0, int di, int dj, int n) {
        std::vector<ON_3dPoint> l;
        for (int k = 0; k < n; k++) {
          size_t idx = (size_t)(i0 + k * di) * cols + (j0 + k * dj);
          if (!known[idx]) return;
          l.push_back(at[idx]);
        }
        if (l.size() >= 2) out.push_back(std::move(l));
      };
      for (int i = 0; i < rows; i++) line(i, 0, 0, 1, cols);
      if (cols > 1)
        for (int j = 0; j < cols; j++) line(0, j, 1, 0, rows);
    } else if (net.kind == CRhinoGripNet::point_net) {
      for (int a = 0; a < g.GripCount(); a++)
        for (int b : g.Neighbors(a, false))
          if (b > a && g.Grip(b)) {
            const ON_Point* pa = ON_Point::Cast(g.Grip(a)->Geometry());
            const ON_Point* pb = ON_Point::Cast(g.Grip(b)->Geometry());
            if (pa && pb) out.push_back({pa->point, pb->point});
          }
    }
  }

  // Rebuilds the grips' structure when what it shows changed; true then.
  bool UpdateGrips() {
    std::vector<GripSpot> now;
    std::vector<std::vector<ON_3dPoint>> lines;
    if (doc)
      for (CRhinoObject* o : doc->Objects()) {
        if (!o || o->IsDeleted() || !o->GripsOn() || !o->IsVisible()) continue;
        const CRhinoObjectGrips& g = *o->m_grips;
        for (int k = 0; k < g.GripCount(); k++) {
          CRhinoGripObject* grip = g.Grip(k);
          const ON_Point* p = grip ? ON_Point::Cast(grip->Geometry()) : nullptr;
          if (p) now.push_back({grip, p->point, grip->IsSelected() != 0});
        }
        Polygons(g, lines);
      }
    auto same = [&] {
      if (now.size() != spots.size() || lines != polygons) return false;
      for (size_t i = 0; i < now.size(); i++)
        if (now[i].grip != spots[i].grip || now[i].at != spots[i].at || now[i].selected != spots[i].selected)
          return false;
      return true;
    };
    if (same()) return false;
    spots = std::move(now);
    polygons = std::move(lines);
    grips->Clear();
    std::vector<const std::vector<ON_3dPoint>*> ls;
    for (const auto& l : polygons) ls.push_back(&l);
    Polylines(grips, ls, kControlPolygon, 1, 0xFFFFFFFF);
    for (bool sel : {false, true}) {
      std::vector<ON_3dPoint> pts;
      for (const GripSpot& sp : spots)
        if (sp.selected == sel) pts.push_back(sp.at);
      Markers(grips, pts, sel ? kGripSelected : kGrip, kGripMarkerScale, Aspect_TOM_POINT);
    }
    grips_box.SetVoid();
    for (const GripSpot& sp : spots) grips_box.Add(occt_bridge::ToPnt(sp.at));
    view->InvalidateImmediate();
    return true;
  }

  // ------------------------------------------------------------ objects

  // A brep's display copy (sharing the geometry) carrying the layer's
  // display meshes of the object, at the relative deflection. Safe to run
  // for several objects at once.
  static bool Prepare(Entry& e) {
    const ON_Brep* b = ON_Brep::Cast(e.obj->Geometry());
    if (!b || !b->m_impl || b->m_impl->shape.IsNull()) return false;
    try {
      e.shape = BRepBuilderAPI_Copy(b->m_impl->shape, false, false).Shape();
      TopExp::MapShapes(e.shape, TopAbs_FACE, e.faces);
      TopExp::MapShapes(e.shape, TopAbs_EDGE, e.edges);
      TopExp::MapShapes(e.shape, TopAbs_VERTEX, e.vertices);
      // The layer's display meshes keep to its triangle budget: an object
      // over it is drawn coarser and the layer says so once.
      BRepBndLib::Add(e.shape, e.box);
      const double size = Size(e.shape);
      const double defl = size > 0 ? kRelativeDeflection * size : 0.01;
      e.size = size;
      e.base_deflection = defl;
      SetMeshes(e, b->DisplayMeshes(defl), defl);
      e.meshed = true;
    } catch (Standard_Failure&) {
      e.shape.Nullify();
      return false;
    }
    return true;
  }

  // Puts display meshes made at `defl` on the display copy's faces.
  static void SetMeshes(Entry& e, const std::vector<std::shared_ptr<const ON_Mesh>>& meshes, double defl) {
    BRep_Builder builder;
    for (int i = 1; i <= e.faces.Extent() && i <= (int)meshes.size(); i++) {
      if (!meshes[i - 1]) continue;
      const TopoDS_Face& f = TopoDS::Face(e.faces(i));
      Handle(Poly_Triangulation) t = FaceTriangulation(f, *meshes[i - 1], defl);
      if (!t.IsNull()) builder.UpdateFace(f, t);
    }
    e.deflection = defl;
  }

  // ------------------------------------------------------------ close-ups

  // A brep's meshes made again at another deflection, on a worker thread:
  // the geometry is held while they are made, and they are used only while
  // the object still shows that geometry.
  struct Remesh {
    const CRhinoObject* obj = nullptr;
    std::shared_ptr<ON_Geometry> geometry;
    double deflection = 0;
    std::vector<std::shared_ptr<const ON_Mesh>> meshes;
    bool made = false;
  };
  std::future<std::vector<Remesh>> remeshing;
  double mesh_pixel = 0;  // world units per pixel the meshes were last chosen for

  // Whether any of a box shows in the view.
  bool OnScreen(const Bnd_Box& b) const {
    if (b.IsVoid()) return false;
    const Handle(Graphic3d_Camera)& cam = view->Camera();
    double x0, y0, z0, x1, y1, z1;
    b.Get(x0, y0, z0, x1, y1, z1);
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (int k = 0; k < 8; k++) {
      const gp_Pnt p(k & 1 ? x1 : x0, k & 2 ? y1 : y0, k & 4 ? z1 : z0);
      if (!cam->IsOrthographic() && gp_Vec(cam->Eye(), p).Dot(gp_Vec(cam->Direction())) <= 0) return true;
      const gp_Pnt n = cam->Project(p);
      lo[0] = std::min(lo[0], n.X()), hi[0] = std::max(hi[0], n.X());
      lo[1] = std::min(lo[1], n.Y()), hi[1] = std::max(hi[1], n.Y());
    }
    return hi[0] >= -1 && lo[0] <= 1 && hi[1] >= -1 && lo[1] <= 1;
  }

  // The deflection an entry's meshes should have at `pixel` world units a
  // pixel: its relative one, or within half a pixel once that one's chord
  // passes a pixel while the object is on screen (kept while it is off).
  double WantedDeflection(const Entry& e, double pixel) const {
    const double fine = std::max(PowerOfTwoBelow(kMeshPixels * pixel), kFinestMesh * std::max(e.size, 1e-3));
    if (fine >= e.base_deflection) return e.base_deflection;
    if (!OnScreen(e.box) || fine <= e.refused) return e.deflection;
    if (e.deflection <= kMeshRefinePixels * pixel && e.deflection <= e.base_deflection) return e.deflection;
    return fine;
  }

  // Starts making the meshes that the zoom asks for, unless some are being
  // made (they are chosen again when those arrive).
  void RefreshMeshes(double pixel) {
    if (!(pixel > 0) || !std::isfinite(pixel)) return;
    mesh_pixel = pixel;
    if (remeshing.valid()) return;
    std::vector<Remesh> jobs;
    for (auto& kv : entries) {
      const Entry& e = *kv.second;
      if (!e.shown || e.kind != k_brep || !e.meshed || !e.obj->m_geometry) continue;
      const double want = WantedDeflection(e, pixel);
      if (std::fabs(want - e.deflection) <= 1e-9 * want) continue;
      Remesh r;
      r.obj = e.obj;
      r.geometry = e.obj->m_geometry;
      r.deflection = want;
      jobs.push_back(std::move(r));
    }
    if (jobs.empty()) return;
    remeshing = std::async(std::launch::async, [jobs = std::move(jobs)]() mutable {
      OSD_Parallel::For(0, (int)jobs.size(), [&](int i) {
        Remesh& r = jobs[i];
        const ON_Brep* b = ON_Brep::Cast(r.geometry.get());
        if (!b || !b->m_impl || b->m_impl->shape.IsNull()) return;
        try {
          // Never over the layer's mesh budget: that would draw it coarser.
          ON_BoundingBox box;
          const double size = b->GetLooseBoundingBox(box) ? box.Diagonal().Length() : 0;
          if (occt_bridge::CheckMeshBudget(b->m_impl->shape, size, r.deflection).Over()) return;
          r.meshes = b->DisplayMeshes(r.deflection);
          r.made = true;
        } catch (...) {
        }
      });
      return std::move(jobs);
    });
  }

  // Takes the meshes made when they are ready (`wait`: waits for them);
  // true while some are still being made.
  bool TakeMeshes(bool wait) {
    if (!remeshing.valid()) return false;
    if (!wait && remeshing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return true;
    std::vector<Remesh> done = remeshing.get();
    for (Remesh& r : done) {
      Entry* e = Find(*r.obj);
      if (!e || e->obj->Geometry() != r.geometry.get() || e->ais.IsNull()) continue;
      if (!r.made) {
        e->refused = std::max(e->refused, r.deflection);
        continue;
      }
      try {
        SetMeshes(*e, r.meshes, r.deflection);
        ctx->Redisplay(e->ais, false);
        ctx->RecomputeSelectionOnly(e->ais);
        full_redraw = true;
      } catch (Standard_Failure&) {
      }
    }
    // The zoom may have moved on meanwhile.
    RefreshMeshes(mesh_pixel);
    return remeshing.valid();
  }

  // Prepares the shown breps of many new entries at once, on all cores.
  void MeshInParallel(const std::vector<Entry*>& list) {
    std::vector<Entry*> todo;
    for (Entry* e : list)
      if (e->obj->IsVisible() && ON_Brep::Cast(e->obj->Geometry())) todo.push_back(e);
    OSD_Parallel::For(0, (int)todo.size(), [&](int i) { Prepare(*todo[i]); });
    for (Entry* e : todo) Meshed(*e);
  }

  // Counts a prepared entry; writes the lines its meshing printed.
  void Meshed(Entry& e) {
    rhsdk::FlushDeferredHistory();
    if (e.meshed) meshes++;
  }


  // The curve deflection an entry is drawn with: half a pixel, never
  // finer than a millionth of its size.
  double CurveDeflection(const Entry& e) const {
    return std::max(curve_defl, kFinestCurve * std::max(Size(e.shape), 1e-3));
  }

  // Draws a brep's edges or a curve again at the engine's curve
  // deflection; true when it changed.
  bool Refine(Entry& e) {
    if (e.ais.IsNull() || (e.kind != k_brep && e.kind != k_curve)) return false;
    const double want = CurveDeflection(e);
    if (e.curve_deflection > 0 && e.curve_deflection <= want * 1.0000001 && e.curve_deflection * 4 > want) return false;
    e.curve_deflection = want;
    Handle(AIS_Shape) s = Handle(AIS_Shape)::DownCast(e.ais);
    s->Attributes()->SetMaximalChordialDeviation(want);
    if (Handle(BrepShape) bs = Handle(BrepShape)::DownCast(e.ais)) bs->edge_lines = EdgeLines(e.edges, want);
    if (e.kind == k_curve) {
      TopTools_IndexedMapOfShape edges;
      TopExp::MapShapes(e.shape, TopAbs_EDGE, edges);
      e.lines = EdgeLines(edges, want);
    }
    thick_camera.clear();
    return true;
  }

  // Curves and edges again within half a pixel (`pixel`: world units per
  // pixel at the view's centre) where the zoom changed their level.
  void RefreshCurves(double pixel) {
    if (!(pixel > 0) || !std::isfinite(pixel)) return;
    RefreshMeshes(pixel);
    const double want = PowerOfTwoBelow(kCurvePixels * pixel);
    if (want == curve_defl) return;
    curve_defl = want;
    for (auto& kv : entries) {
      Entry& e = *kv.second;
      if (e.shown && Refine(e)) {
        ctx->Redisplay(e.ais, false);
        full_redraw = true;
      }
    }
  }

  // The viewer object of a document object (null for what cannot be shown).
  bool Build(Entry& e) {
    const ON_Geometry* g = e.obj->Geometry();
    if (!g) return false;
    try {
      if (const ON_Brep* b = ON_Brep::Cast(g)) {
        if (!b->m_impl || b->m_impl->shape.IsNull()) return false;
        e.kind = k_brep;
        if (!e.meshed) {
          if (!Prepare(e)) return false;
          Meshed(e);
        }
        e.edge_of_map = b->m_impl->edge_of_map;
        Handle(BrepShape) s = new BrepShape(e.shape);
        s->Attributes()->SetAutoTriangulation(false);
        s->Attributes()->SetFaceBoundaryDraw(false);
        s->Attributes()->SetTypeOfDeflection(Aspect_TOD_ABSOLUTE);
        s->SetMaterial(Graphic3d_NameOfMaterial_Plastified);
        PushFacesBack(*s, face_units);
        e.ais = s;
        Refine(e);
      } else if (const ON_Curve* c = ON_Curve::Cast(g)) {
        e.kind = k_curve;
        const TopoDS_Edge edge = occt_bridge::MakeEdge(*c);
        if (edge.IsNull()) return false;
        e.shape = WithArrowheads(*c, edge, e.obj->Attributes().m_object_decoration);
        Handle(AIS_Shape) s = new AIS_Shape(e.shape);
        s->Attributes()->SetTypeOfDeflection(Aspect_TOD_ABSOLUTE);
        s->Attributes()->SetWireAspect(new Prs3d_LineAspect(Quantity_NOC_BLACK, Aspect_TOL_SOLID, 1.5));
        e.ais = s;
        Refine(e);
      } else if (const ON_Point* p = ON_Point::Cast(g)) {
        e.kind = k_point;
        e.shape = BRepBuilderAPI_MakeVertex(occt_bridge::ToPnt(p->point)).Vertex();
        Handle(AIS_Shape) s = new AIS_Shape(e.shape);
        s->Attributes()->SetPointAspect(new Prs3d_PointAspect(Aspect_TOM_BALL, Quantity_NOC_BLACK, 1.5));
        e.ais = s;
      } else if (const ON_Mesh* m = ON_Mesh::Cast(g)) {
        e.kind = k_mesh;
        int tris = 0;
        for (int i = 0; i < m->FaceCount(); i++) tris += m->m_F[i].IsTriangle() ? 1 : 2;
        if (m->VertexCount() < 3 || tris == 0) return false;
        Handle(Poly_Triangulation) t = new Poly_Triangulation(m->VertexCount(), tris, false);
        for (int i = 0; i < m->VertexCount(); i++) t->SetNode(i + 1, occt_bridge::ToPnt(m->m_V[i]));
        int k = 1;
        for (int i = 0; i < m->FaceCount(); i++) {
          const ON_MeshFace& f = m->m_F[i];
          t->SetTriangle(k++, Poly_Triangle(f.vi[0] + 1, f.vi[1] + 1, f.vi[2] + 1));
          if (!f.IsTriangle()) t->SetTriangle(k++, Poly_Triangle(f.vi[0] + 1, f.vi[2] + 1, f.vi[3] + 1));
        }
        TopoDS_Face face;
        BRep_Builder().MakeFace(face, t);
        e.shape = face;
        Handle(AIS_Shape) s = new AIS_Shape(face);
        s->SetMaterial(Graphic3d_NameOfMaterial_Plastified);
        PushFacesBack(*s, face_units);
        e.ais = s;
      } else if (const ON_TextDot* d = ON_TextDot::Cast(g)) {
        e.kind = k_dot;
        Handle(AIS_TextLabel) l = new AIS_TextLabel();
        l->SetText(TCollection_ExtendedString(ON_WideToUtf8(d->m_text.Str()).c_str(), true));
        l->SetPosition(occt_bridge::ToPnt(d->m_point));
        l->SetHJustification(Graphic3d_HTA_CENTER);
        l->SetVJustification(Graphic3d_VTA_CENTER);
        l->SetHeight(d->m_height > 0 ? d->m_height : 14);
        l->SetDisplayType(Aspect_TODT_SUBTITLE);
        l->SetFont("sans-serif");
        e.ais = l;
      } else {
        return false;
      }
    } catch (Standard_Failure&) {
      e.ais.Nullify();
      return false;
    }
    by_ais[e.ais.get()] = &e;
    return true;
  }

  void Apply(Entry& e) {
    const CRhinoObject& o = *e.obj;
    bool visible = !o.IsDeleted() && o.IsVisible() && o.Document() == doc;
    if (!visible) {
      if (e.shown) {
        ctx->Erase(e.ais, false);
        thick_camera.clear();
        e.shown = false;
        e.modes = 0;
        full_redraw = true;
      }
      return;
    }
    if (e.ais.IsNull() && e.kind == k_none && !Build(e)) {
      e.kind = k_none;
      return;
    }
    if (e.ais.IsNull()) return;
    bool shaded = e.kind == k_brep || e.kind == k_mesh;
    ON_Color colour = o.IsLocked() || LayerLocked(o) ? kLocked : ObjectColour(o, shaded);
    if (!e.shown) {
      // Displayed with a selection mode: an object displayed with none
      // never becomes pickable later.
      int first = e.kind == k_brep ? 4 : 0;
      e.ais->SetDisplayMode(shaded ? AIS_Shaded : AIS_WireFrame);
      ctx->Display(e.ais, shaded ? AIS_Shaded : AIS_WireFrame, first, false);
      // Dots are labels over everything.
      if (e.kind == k_dot) ctx->SetZLayer(e.ais, on_top);
      if (e.kind == k_curve) ctx->SetZLayer(e.ais, curve_layer);
      e.shown = true;
      e.has_state = false;
      thick_camera.clear();
      e.modes = 1u << first;
    }
    bool look_changed = false;
    if (shaded) {
      const RhinoObjectLook look = RhinoObjectLookIn(o, ShownViewportId());
      if (!e.has_state || look != e.look) {
        ApplyLook(e, look, colour);
        look_changed = true;
      }
    }
    bool selected = o.IsSelected() != 0;
    if (!e.has_state || look_changed || colour != e.colour || selected != e.selected) {
      // Selected: curves, dots and a wireframe object's wires in the
      // selection colour, thickened; a shaded object's faces tinted towards
      // it, with thick edges in the other selection colour.
      const ON_Color shown = selected ? SelectionColour(colour) : colour;
      const ON_Color fill = selected ? Mix(colour, shown, kSelectedTint) : colour;
      if (e.kind == k_dot) {
        Handle(AIS_TextLabel) l = Handle(AIS_TextLabel)::DownCast(e.ais);
        bool dark = shown.Red() * 299 + shown.Green() * 587 + shown.Blue() * 114 < 128000;
        l->SetColorSubTitle(Srgb(shown));
        l->SetColor(dark ? Quantity_NOC_WHITE : Quantity_NOC_BLACK);
        ctx->Redisplay(e.ais, false);
      } else if (shaded) {
        const bool wire = e.look == RhinoObjectLook::wireframe;
        if (wire) ApplyLook(e, e.look, shown);
        ctx->SetColor(e.ais, Srgb(wire ? shown : fill), false);
        e.ais->Attributes()->SetFaceBoundaryAspect(
            new Prs3d_LineAspect(selected ? Srgb(SelectedEdgeColour(colour)) : Quantity_Color(Quantity_NOC_BLACK),
                                 Aspect_TOL_SOLID, selected ? kSelectedEdgeWidth : kEdgeWidth));
        ctx->Redisplay(e.ais, false);
      } else {
        ctx->SetColor(e.ais, Srgb(shown), false);
        if (e.kind == k_curve) ctx->SetWidth(e.ais, selected ? kSelectedCurveWidth : kCurveWidth, false);
      }
      e.colour = colour;
      e.selected = selected;
      thick_camera.clear();
    }
    e.has_state = true;
    ApplyModes(e);
    full_redraw = true;
  }

  // An object's per-object display mode: wireframe shows edges and iso
  // curves without fill, rendered a smooth fill with a highlight, shaded and
  // the view's own look today's shaded look.
  void ApplyLook(Entry& e, RhinoObjectLook look, const ON_Color& colour) {
    Handle(AIS_Shape) s = Handle(AIS_Shape)::DownCast(e.ais);
    if (s.IsNull()) return;
    const bool wire = look == RhinoObjectLook::wireframe;
    const int isos = wire && e.kind == k_brep ? kWireframeIsoCount : 0;
    s->Attributes()->SetUIsoAspect(new Prs3d_IsoAspect(Srgb(colour), Aspect_TOL_SOLID, 1.0, isos));
    s->Attributes()->SetVIsoAspect(new Prs3d_IsoAspect(Srgb(colour), Aspect_TOL_SOLID, 1.0, isos));
    if (look == RhinoObjectLook::rendered)
      s->SetMaterial(RenderedMaterial());
    else
      s->SetMaterial(Graphic3d_NameOfMaterial_Plastified);
    // Rendered: smooth per-pixel light under the rendered layer's lights.
    if (s->Attributes()->HasOwnShadingAspect())
      s->Attributes()->ShadingAspect()->Aspect()->SetShadingModel(look == RhinoObjectLook::rendered
                                                                     ? Graphic3d_TypeOfShadingModel_Phong
                                                                     : Graphic3d_TypeOfShadingModel_DEFAULT);
    ctx->SetZLayer(e.ais, look == RhinoObjectLook::rendered ? rendered : Graphic3d_ZLayerId_Default);
    ctx->SetDisplayMode(e.ais, wire ? AIS_WireFrame : AIS_Shaded, false);
    ctx->Redisplay(e.ais, false);
    e.look = look;
    thick_camera.clear();
  }

  // Selection modes: 0 whole object; breps 4 faces (and so the object), 2
  // edges, 1 vertices. Locked objects are never picked.
  void ApplyModes(Entry& e) {
    if (!e.shown) return;
    unsigned int want = 0;
    bool pickable = !e.obj->IsLocked() && !LayerLocked(*e.obj);
    if (pickable) {
      if (e.kind == k_brep) {
        want |= 1u << 4;
        if (modes.edges) want |= 1u << 2;
        if (modes.vertices) want |= 1u << 1;
      } else {
        want |= 1u << 0;
      }
    }
    for (int m = 0; m <= 4; m++) {
      unsigned int bit = 1u << m;
      if ((want & bit) && !(e.modes & bit)) ctx->Activate(e.ais, m);
      if (!(want & bit) && (e.modes & bit)) ctx->Deactivate(e.ais, m);
    }
    e.modes = want;
  }

  Entry* Find(const CRhinoObject& o) {
    auto it = entries.find(&o);
    return it == entries.end() ? nullptr : it->second.get();
  }

  void Add(const CRhinoObject& o) {
    if (Find(o)) {
      Apply(*Find(o));
      return;
    }
    auto e = std::make_unique<Entry>();
    e->obj = &o;
    Entry& ref = *e;
    entries[&o] = std::move(e);
    Apply(ref);
  }

  // The thick bands of the selected curves (selection colour) and of the
  // edges of selected surfaces (their edge colour), for the camera now.
  void UpdateThick(int width, int height) {
    const Handle(Graphic3d_Camera)& cam = view->Camera();
    char key[512];
    const gp_Pnt eye = cam->Eye(), centre = cam->Center();
    const gp_Dir up = cam->Up();
    std::snprintf(key, sizeof key, "%.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %d %d %d",
                  eye.X(), eye.Y(), eye.Z(), centre.X(), centre.Y(), centre.Z(), up.X(), up.Y(), up.Z(), cam->Scale(),
                  cam->FOVy(), (int)cam->IsOrthographic(), width, height);
    if (thick_camera == key) return;
    thick_camera = key;
    thick_edges->Clear();
    thick_curves->Clear();
    if (width <= 0 || height <= 0) return;
    for (int pass = 0; pass < 4; pass++) {
      const bool curves = pass < 2;
      const ON_Color& colour = pass % 2 ? kSelectedDark : kSelected;
      std::vector<const std::vector<gp_Pnt>*> lines;
      for (auto& kv : entries) {
        const Entry& e = *kv.second;
        if (!e.shown || !e.selected) continue;
        if (curves && e.kind == k_curve && SelectionColour(e.colour) == colour)
          for (const auto& l : e.lines) lines.push_back(&l);
        if (!curves && e.kind == k_brep && e.look != RhinoObjectLook::wireframe &&
            SelectedEdgeColour(e.colour) == colour)
          if (Handle(BrepShape) bs = Handle(BrepShape)::DownCast(e.ais))
            for (const auto& l : bs->edge_lines) lines.push_back(&l);
      }
      const double pixels = curves ? kSelectedCurveWidth : kSelectedEdgeWidth;
      Bands(curves ? thick_curves : thick_edges, lines, colour, pixels, width, height);
    }
  }

  // Each segment as two triangles `pixels` wide across it on screen, at
  // its own depth.
  void Bands(const Handle(Graphic3d_Structure)& into, const std::vector<const std::vector<gp_Pnt>*>& lines,
             const ON_Color& c, double pixels, int width, int height) {
    int segments = 0;
    for (const auto* l : lines) segments += l->size() >= 2 ? (int)l->size() - 1 : 0;
    if (segments == 0) return;
    const Handle(Graphic3d_Camera)& cam = view->Camera();
    Handle(Graphic3d_ArrayOfTriangles) a = new Graphic3d_ArrayOfTriangles(6 * segments);
    const double hx = pixels / width, hy = pixels / height;  // half the width in normalised units each way
    for (const auto* l : lines)
      for (size_t k = 0; k + 1 < l->size(); k++) {
        const gp_Pnt p = cam->Project((*l)[k]), q = cam->Project((*l)[k + 1]);
        double dx = (q.X() - p.X()) * width, dy = (q.Y() - p.Y()) * height;  // in pixels (times two)
        const double len = std::hypot(dx, dy);
        if (!(len > 1e-12)) continue;
        const double ox = -dy / len * hx, oy = dx / len * hy;
        const gp_Pnt c0 = cam->UnProject(gp_Pnt(p.X() + ox, p.Y() + oy, p.Z()));
        const gp_Pnt c1 = cam->UnProject(gp_Pnt(p.X() - ox, p.Y() - oy, p.Z()));
        const gp_Pnt c2 = cam->UnProject(gp_Pnt(q.X() - ox, q.Y() - oy, q.Z()));
        const gp_Pnt c3 = cam->UnProject(gp_Pnt(q.X() + ox, q.Y() + oy, q.Z()));
        for (const gp_Pnt& v : {c0, c1, c2, c0, c2, c3}) a->AddVertex(v);
      }
    if (a->VertexNumber() == 0) return;
    Handle(Graphic3d_AspectFillArea3d) asp = new Graphic3d_AspectFillArea3d();
    asp->SetInteriorStyle(Aspect_IS_SOLID);
    asp->SetShadingModel(Graphic3d_TypeOfShadingModel_Unlit);
    asp->SetInteriorColor(Srgb(c));
    asp->SetFaceCulling(Graphic3d_TypeOfBackfacingModel_DoubleSided);
    asp->SetPolygonOffsets(Aspect_POM_None, 0.0f, 0.0f);
    Handle(Graphic3d_Group) g = into->NewGroup();
    g->SetGroupPrimitivesAspect(asp);
    g->AddPrimitiveArray(a);
  }

  void Remove(const CRhinoObject& o) {
    auto it = entries.find(&o);
    if (it == entries.end()) return;
    Entry& e = *it->second;
    if (!e.ais.IsNull()) {
      ctx->Remove(e.ais, false);
      by_ais.erase(e.ais.get());
    }
    entries.erase(it);
    full_redraw = true;
    thick_camera.clear();
  }

  void Clear() {
    ClearPicked();
    spots.clear();
    polygons.clear();
    if (!grips.IsNull()) grips->Clear();
    for (auto& kv : entries)
      if (!kv.second->ais.IsNull()) ctx->Remove(kv.second->ais, false);
    entries.clear();
    by_ais.clear();
    thick_camera.clear();
    full_redraw = true;
  }

  void ClearPicked() {
    if (!picked_owners.empty()) ctx->ClearSelected(false);
    picked_owners.clear();
  }

  // The selection owner of one brep component of a shown object.
  Handle(SelectMgr_EntityOwner) OwnerOf(Entry& e, ON_COMPONENT_INDEX ci) {
    TopoDS_Shape sub;
    int mode = 4;
    if (ci.m_type == ON_COMPONENT_INDEX::brep_face && ci.m_index < e.faces.Extent()) {
      sub = e.faces(ci.m_index + 1);
    } else if (ci.m_type == ON_COMPONENT_INDEX::brep_edge) {
      auto it = std::find(e.edge_of_map.begin(), e.edge_of_map.end(), ci.m_index);
      if (it == e.edge_of_map.end()) return nullptr;
      sub = e.edges((int)(it - e.edge_of_map.begin()) + 1);
      mode = 2;
    } else if (ci.m_type == ON_COMPONENT_INDEX::brep_vertex && ci.m_index < e.vertices.Extent()) {
      sub = e.vertices(ci.m_index + 1);
      mode = 1;
    }
    if (sub.IsNull()) return nullptr;
    Handle(SelectMgr_SelectableObject) so = e.ais;
    if (!so->HasSelection(mode)) ctx->Activate(e.ais, mode), ctx->Deactivate(e.ais, mode);
    const Handle(SelectMgr_Selection)& sel = so->Selection(mode);
    if (sel.IsNull()) return nullptr;
    for (const Handle(SelectMgr_SensitiveEntity)& se : sel->Entities()) {
      Handle(StdSelect_BRepOwner) owner = Handle(StdSelect_BRepOwner)::DownCast(se->BaseSensitive()->OwnerId());
      if (!owner.IsNull() && owner->HasShape() && owner->Shape().IsSame(sub)) return owner;
    }
    return nullptr;
  }

  // ------------------------------------------------------------ overlay

  static Graphic3d_Vec3d V(const ON_3dPoint& p) { return Graphic3d_Vec3d(p.x, p.y, p.z); }

  void Polylines(const std::vector<const std::vector<ON_3dPoint>*>& lines, const ON_Color& c, int thickness,
                 unsigned int pattern) {
    Polylines(overlay, lines, c, thickness, pattern);
  }
  static void Polylines(const Handle(Graphic3d_Structure)& st, const std::vector<const std::vector<ON_3dPoint>*>& lines,
                        const ON_Color& c, int thickness, unsigned int pattern) {
    int verts = 0, bounds = 0;
    for (const auto* l : lines)
      if (l->size() >= 2) verts += (int)l->size(), bounds++;
    if (bounds == 0) return;
    Handle(Graphic3d_ArrayOfPolylines) a = new Graphic3d_ArrayOfPolylines(verts, bounds);
    for (const auto* l : lines) {
      if (l->size() < 2) continue;
      a->AddBound((int)l->size());
      for (const ON_3dPoint& p : *l) a->AddVertex(p.x, p.y, p.z);
    }
    Aspect_TypeOfLine type = (pattern == 0xFFFFFFFF || pattern == 0) ? Aspect_TOL_SOLID : Aspect_TOL_DASH;
    Handle(Graphic3d_Group) g = st->NewGroup();
    g->SetGroupPrimitivesAspect(new Graphic3d_AspectLine3d(Srgb(c), type, std::max(1, thickness)));
    g->AddPrimitiveArray(a);
  }

  void Points(const std::vector<ON_3dPoint>& pts, const ON_Color& c, int size) {
    Markers(overlay, pts, c, std::max(1, size) / 2.0);
  }
  static void Markers(const Handle(Graphic3d_Structure)& st, const std::vector<ON_3dPoint>& pts, const ON_Color& c,
                      double scale, Aspect_TypeOfMarker type = Aspect_TOM_BALL) {
    if (pts.empty()) return;
    Handle(Graphic3d_ArrayOfPoints) a = new Graphic3d_ArrayOfPoints((int)pts.size());
    for (const ON_3dPoint& p : pts) a->AddVertex(p.x, p.y, p.z);
    Handle(Graphic3d_Group) g = st->NewGroup();
    g->SetGroupPrimitivesAspect(new Graphic3d_AspectMarker3d(type, Srgb(c), scale));
    g->AddPrimitiveArray(a);
  }

  void Shaded(const ON_Mesh& m, const ON_Color& c) {
    int tris = 0;
    for (int i = 0; i < m.FaceCount(); i++) tris += m.m_F[i].IsTriangle() ? 1 : 2;
    if (tris == 0) return;
    Handle(Graphic3d_ArrayOfTriangles) a = new Graphic3d_ArrayOfTriangles(3 * tris);
    for (int i = 0; i < m.FaceCount(); i++) {
      const ON_MeshFace& f = m.m_F[i];
      int corners[2][3] = {{f.vi[0], f.vi[1], f.vi[2]}, {f.vi[0], f.vi[2], f.vi[3]}};
      for (int t = 0; t < (f.IsTriangle() ? 1 : 2); t++)
        for (int k = 0; k < 3; k++) {
          int vi = corners[t][k];
          if (vi < 0 || vi >= m.VertexCount()) vi = 0;
          a->AddVertex(m.m_V[vi].x, m.m_V[vi].y, m.m_V[vi].z);
        }
    }
    Handle(Graphic3d_AspectFillArea3d) asp = new Graphic3d_AspectFillArea3d();
    asp->SetInteriorStyle(Aspect_IS_SOLID);
    asp->SetShadingModel(Graphic3d_TypeOfShadingModel_Unlit);
    asp->SetInteriorColor(Srgb(c));
    asp->SetFaceCulling(Graphic3d_TypeOfBackfacingModel_DoubleSided);
    Handle(Graphic3d_Group) g = overlay->NewGroup();
    g->SetGroupPrimitivesAspect(asp);
    g->AddPrimitiveArray(a);
  }

  void Text(const CRhinoDrawRecord& r) {
    if (r.text.empty()) return;
    Handle(Graphic3d_Group) g = overlay->NewGroup();
    g->SetTransformPersistence(new Graphic3d_TransformPers(
        Graphic3d_TMF_2d, Aspect_TOTP_LEFT_UPPER,
        Graphic3d_Vec2i((int)std::lround(r.screen.x), (int)std::lround(r.screen.y))));
    std::string font = ON_WideToUtf8(r.font);
    // "System" and other names the platform lacks fall back to sans serif.
    Handle(Graphic3d_AspectText3d) asp =
        new Graphic3d_AspectText3d(Srgb(r.color), font == "System" || font.empty() ? "sans-serif" : font.c_str(), 1.0, 0.0);
    // An outline of the opposite brightness keeps a label readable on any metal.
    bool light = r.color.Red() * 299 + r.color.Green() * 587 + r.color.Blue() * 114 >= 128000;
    asp->SetTextDisplayType(Aspect_TODT_DEKALE);
    asp->SetColorSubTitle(light ? Quantity_Color(Quantity_NOC_BLACK) : Quantity_Color(Quantity_NOC_WHITE));
    g->SetGroupPrimitivesAspect(asp);
    Handle(Graphic3d_Text) t = new Graphic3d_Text((Standard_ShortReal)(r.height > 0 ? r.height : 12));
    t->SetText(ON_WideToUtf8(r.text).c_str());
    t->SetPosition(gp_Pnt(0, 0, 0));
    t->SetHorizontalAlignment(r.centered ? Graphic3d_HTA_CENTER : Graphic3d_HTA_LEFT);
    t->SetVerticalAlignment(Graphic3d_VTA_BOTTOM);
    g->AddText(t);
  }

  static bool IsLine(const CRhinoDrawRecord& r) {
    return r.kind == CRhinoDrawRecord::Line || r.kind == CRhinoDrawRecord::Curve ||
           r.kind == CRhinoDrawRecord::Circle || r.kind == CRhinoDrawRecord::Polyline;
  }
  static int PointSize(const CRhinoDrawRecord& r) { return r.thickness > 0 ? r.thickness : 3; }

  void Overlay(const CRhinoDrawFrame* frame) {
    overlay->Clear();
    has_overlay = frame && !frame->records.empty();
    if (has_overlay) {
      const std::vector<CRhinoDrawRecord>& rs = frame->records;
      for (size_t i = 0; i < rs.size(); i++) {
        const CRhinoDrawRecord& r = rs[i];
        // A run of points or of lines drawn alike is one array: a frame of
        // thousands of grips draws as one primitive, not thousands.
        if (r.kind == CRhinoDrawRecord::Point || IsLine(r)) {
          std::vector<ON_3dPoint> pts;
          std::vector<const std::vector<ON_3dPoint>*> lines;
          size_t j = i;
          for (; j < rs.size(); j++) {
            const CRhinoDrawRecord& q = rs[j];
            if (q.color != r.color) break;
            if (r.kind == CRhinoDrawRecord::Point) {
              if (q.kind != CRhinoDrawRecord::Point || PointSize(q) != PointSize(r)) break;
              pts.insert(pts.end(), q.points.begin(), q.points.end());
            } else {
              if (!IsLine(q) || q.thickness != r.thickness || q.pattern != r.pattern) break;
              lines.push_back(&q.points);
            }
          }
          if (r.kind == CRhinoDrawRecord::Point)
            Points(pts, r.color, PointSize(r));
          else
            Polylines(lines, r.color, r.thickness, r.pattern);
          i = j - 1;
          continue;
        }
        switch (r.kind) {
          case CRhinoDrawRecord::Brep:
          case CRhinoDrawRecord::Surface:
          case CRhinoDrawRecord::WireMesh: {
            std::vector<const std::vector<ON_3dPoint>*> ls;
            for (const auto& l : r.polylines) ls.push_back(&l);
            Polylines(ls, r.color, r.thickness, r.pattern);
            for (const auto& l : r.polylines)
              if (l.size() == 1) Points(l, r.color, 3);
            break;
          }
          case CRhinoDrawRecord::ShadedMesh:
            if (r.mesh) Shaded(*r.mesh, r.color);
            break;
          case CRhinoDrawRecord::ShadedBreps:
            for (const CRhinoDrawShade& shade : r.shades)
              if (const ON_Mesh* mesh = shade.Mesh()) Shaded(*mesh, r.color);
            break;
          case CRhinoDrawRecord::Arrow:
            Arrow(r);
            break;
          case CRhinoDrawRecord::String:
            Text(r);
            break;
          default:  // points and lines: above
            break;
        }
      }
    }
    overlay_box.SetVoid();
    if (has_overlay)
      for (const CRhinoDrawRecord& r : frame->records) {
        for (const ON_3dPoint& p : r.points) overlay_box.Add(occt_bridge::ToPnt(p));
        for (const auto& l : r.polylines)
          for (const ON_3dPoint& p : l) overlay_box.Add(occt_bridge::ToPnt(p));
        if (r.mesh)
          for (int i = 0; i < r.mesh->VertexCount(); i++) overlay_box.Add(occt_bridge::ToPnt(r.mesh->m_V[i]));
        for (const CRhinoDrawShade& shade : r.shades)
          if (const ON_Mesh* m = shade.Mesh())
            for (int i = 0; i < m->VertexCount(); i++) overlay_box.Add(occt_bridge::ToPnt(m->m_V[i]));
      }
    view->InvalidateImmediate();
  }

  // A shaft and a two-stroke head a fifth of its length, in the plane of
  // the shaft and the line of sight.
  void Arrow(const CRhinoDrawRecord& r) {
    if (r.points.size() < 2) return;
    ON_3dPoint a = r.points[0], b = r.points[1];
    ON_3dVector d = b - a;
    double len = d.Length();
    if (!(len > 0)) return;
    d = d * (1.0 / len);
    gp_Dir vd = view->Camera()->Direction();
    ON_3dVector side = ON_CrossProduct(d, ON_3dVector(vd.X(), vd.Y(), vd.Z()));
    if (!side.Unitize()) {
      side.PerpendicularTo(d);
      side.Unitize();
    }
    double h = 0.2 * len;
    std::vector<ON_3dPoint> shaft{a, b};
    std::vector<ON_3dPoint> head{b - d * h + side * (0.4 * h), b, b - d * h - side * (0.4 * h)};
    Polylines({&shaft, &head}, r.color, std::max(1, r.thickness), 0xFFFFFFFF);
  }
};

ViewEngine::ViewEngine() : m_impl(new Impl()) {
  SetStandardView(StandardView::top);
  SetConstructionPlane(ON_Plane::World_xy);
}

ViewEngine::~ViewEngine() {
  if (m_impl) {
    m_impl->Clear();
    m_impl->overlay->Erase();
    for (auto* st :
         {&m_impl->grips, &m_impl->band, &m_impl->grid, &m_impl->name, &m_impl->thick_edges, &m_impl->thick_curves})
      (*st)->Erase();
  }
}

bool ViewEngine::InitGL(unsigned long native_window, int width, int height, bool core_profile, std::string* err) {
  Impl& d = *m_impl;
  Handle(OpenGl_Context) gl = new OpenGl_Context();
  if (!gl->Init(core_profile)) {
    if (err) *err = "OpenGL could not be initialised for the 3-D view.";
    return false;
  }
  if (d.window.IsNull()) {
    d.window = new Aspect_NeutralWindow();
    d.window->SetVirtual(true);
  }
  d.window->SetNativeHandle((Aspect_Drawable)native_window);
  d.window->SetSize(std::max(1, width), std::max(1, height));
  d.view->SetWindow(d.window, gl->RenderingContext());
  d.view->TriedronDisplay(Aspect_TOTP_LEFT_LOWER, Quantity_NOC_GRAY20, 0.08, V3d_ZBUFFER);
  d.ready = true;
  d.full_redraw = true;
  return true;
}

bool ViewEngine::Ready() const { return m_impl->ready; }

void ViewEngine::Paint() {
  Impl& d = *m_impl;
  if (!d.ready || d.view->Window().IsNull()) return;
  Handle(OpenGl_View) glview = Handle(OpenGl_View)::DownCast(d.view->View());
  if (glview.IsNull() || glview->GlWindow().IsNull()) return;
  // Close-up meshes made since the last frame join it; while more are
  // being made, another frame follows to take them.
  const bool meshing = d.TakeMeshes(false);
  Handle(OpenGl_Context) gl = glview->GlWindow()->GetGlContext();
  Handle(OpenGl_FrameBuffer) fbo = gl->DefaultFrameBuffer();
  if (fbo.IsNull()) {
    fbo = new QtBoundFrameBuffer();
    gl->SetDefaultFrameBuffer(fbo);
  }
  if (!fbo->InitWrapper(gl)) {
    fbo.Nullify();
    gl->SetDefaultFrameBuffer(fbo);
    return;
  }
  Graphic3d_Vec2i size = fbo->GetVPSize();
  int w = 0, h = 0;
  d.window->Size(w, h);
  if (size.x() != w || size.y() != h) {
    d.window->SetSize(size.x(), size.y());
    d.view->MustBeResized();
    d.RefreshCurves(PixelSize(occt_bridge::FromPnt(d.view->Camera()->Center())));
    d.full_redraw = true;
  }
  // The widget's framebuffer is new for every paint: the scene is copied
  // to it each time, the overlay drawn over.
  d.FitDepth();
  d.UpdateFaceOffset();
  {
    const std::string before = d.thick_camera;
    d.window->Size(w, h);
    d.UpdateThick(w, h);
    if (d.thick_camera != before) d.full_redraw = true;
  }
  if (d.full_redraw) {
    d.view->Invalidate();
    d.view->Redraw();
    d.full_redraw = false;
  } else {
    d.view->InvalidateImmediate();
    d.view->RedrawImmediate();
  }
  // What the structures let go since the last frame (an overlay or the
  // grips made again: their buffers) is freed now, with the context
  // current; the engine does so only in its full redraws.
  gl->ReleaseDelayed();
  if (meshing && m_request_paint) m_request_paint();
}

void ViewEngine::FinishMeshes() {
  // Each round asks only for meshes no round made: the zoom's level, or
  // refused once.
  for (int round = 0; round < 4 && m_impl->TakeMeshes(true); round++) {
  }
  if (m_impl->full_redraw) Invalidate();
}

void ViewEngine::Invalidate() {
  m_impl->full_redraw = true;
  if (m_request_paint) m_request_paint();
}

bool ViewEngine::NeedsFullRedraw() const { return m_impl->full_redraw; }

void ViewEngine::SetDocument(CRhinoDoc* doc) {
  Impl& d = *m_impl;
  d.Clear();
  d.doc = doc;
  if (doc) {
    std::vector<Entry*> fresh;
    for (CRhinoObject* o : doc->Objects()) {
      if (o->IsDeleted()) continue;
      auto e = std::make_unique<Entry>();
      e->obj = o;
      fresh.push_back(e.get());
      d.entries[o] = std::move(e);
    }
    // Curves at the level the fitted view will want (half a pixel of the
    // document's extent over the view), so that fitting redraws nothing.
    ON_BoundingBox box;
    for (Entry* e : fresh)
      if (const ON_Geometry* g = e->obj->Geometry()) {
        if (const ON_Brep* b = ON_Brep::Cast(g))
          b->GetLooseBoundingBox(box, true);
        else
          g->GetBoundingBox(box, true);
      }
    const int across = std::min(Width(), Height());
    if (box.IsValid() && across > 0) {
      const ON_3dVector ext = box.m_max - box.m_min;
      d.RefreshCurves(std::max({ext.x, ext.y, ext.z}) / across);
    }
    d.MeshInParallel(fresh);
    for (Entry* e : fresh) d.Apply(*e);
  }
  Invalidate();
}

CRhinoDoc* ViewEngine::Document() const { return m_impl->doc; }

void ViewEngine::ObjectAdded(const CRhinoObject& obj) {
  m_impl->Add(obj);
  Invalidate();
}

void ViewEngine::ObjectRemoved(const CRhinoObject& obj) {
  m_impl->Remove(obj);
  Invalidate();
}

void ViewEngine::ObjectChanged(const CRhinoObject& obj) {
  Impl& d = *m_impl;
  if (Entry* e = d.Find(obj))
    d.Apply(*e);
  else if (!obj.IsDeleted())
    d.Add(obj);
  Invalidate();
}

void ViewEngine::AllChanged() {
  for (auto& kv : m_impl->entries) m_impl->Apply(*kv.second);
  Invalidate();
}

void ViewEngine::SetPickedComponents(const std::vector<std::pair<const CRhinoObject*, ON_COMPONENT_INDEX>>& picks) {
  Impl& d = *m_impl;
  if (picks.empty() && d.picked_owners.empty()) return;
  d.ClearPicked();
  for (const auto& p : picks) {
    Entry* e = p.first ? d.Find(*p.first) : nullptr;
    if (!e || !e->shown || e->kind != k_brep || !p.second.IsSet()) continue;
    Handle(SelectMgr_EntityOwner) owner = d.OwnerOf(*e, p.second);
    if (owner.IsNull()) continue;
    d.ctx->AddOrRemoveSelected(owner, false);
    d.picked_owners.push_back(owner);
  }
  Invalidate();
}

int ViewEngine::ShownObjectCount() const {
  int n = 0;
  for (const auto& kv : m_impl->entries) n += kv.second->shown ? 1 : 0;
  return n;
}

int ViewEngine::MeshCount() const { return m_impl->meshes; }

void ViewEngine::SetOverlay(const CRhinoDrawFrame* frame) {
  if (!frame && !m_impl->has_overlay) return;
  m_impl->Overlay(frame);
  if (m_request_paint) m_request_paint();
}

bool ViewEngine::HasOverlay() const { return m_impl->has_overlay; }

void ViewEngine::UpdateGrips() {
  if (m_impl->UpdateGrips() && m_request_paint) m_request_paint();
}

const std::vector<GripSpot>& ViewEngine::Grips() const { return m_impl->spots; }

void ViewEngine::SetRubberBand(bool on, double x0, double y0, double x1, double y1) {
  Impl& d = *m_impl;
  d.band->Clear();
  if (on && Width() > 0 && Height() > 0) {
    // The corners on the plane through the view's centre, across the line of sight.
    const Handle(Graphic3d_Camera)& cam = d.view->Camera();
    double depth = cam->Project(cam->Center()).Z();
    std::vector<ON_3dPoint> loop;
    const double xs[5] = {x0, x1, x1, x0, x0}, ys[5] = {y0, y0, y1, y1, y0};
    for (int k = 0; k < 5; k++)
      loop.push_back(occt_bridge::FromPnt(
          cam->UnProject(gp_Pnt(2.0 * xs[k] / Width() - 1.0, 1.0 - 2.0 * ys[k] / Height(), depth))));
    Impl::Polylines(d.band, {&loop}, kRubberBand, 1, 0xF0F0F0F0);
  }
  d.view->InvalidateImmediate();
  if (m_request_paint) m_request_paint();
}

void ViewEngine::SetStandardView(StandardView v) {
  Impl& d = *m_impl;
  m_view_kind = v;
  Handle(Graphic3d_Camera) cam = d.view->Camera();
  cam->SetProjectionType(v == StandardView::perspective ? Graphic3d_Camera::Projection_Perspective
                                                        : Graphic3d_Camera::Projection_Orthographic);
  switch (v) {
    case StandardView::top: d.view->SetProj(V3d_Zpos, Standard_False); break;
    case StandardView::front: d.view->SetProj(V3d_Yneg, Standard_False); break;
    case StandardView::right: d.view->SetProj(V3d_Xpos, Standard_False); break;
    case StandardView::perspective: d.view->SetProj(V3d_XposYnegZpos, Standard_False); break;
  }
  static const char* const kNames[] = {"Top", "Front", "Right", "Perspective"};
  d.ViewName(kNames[(int)v]);
  ZoomExtents();
}

void ViewEngine::SetViewName(const std::string& text) {
  m_impl->ViewName(text.c_str());
  Invalidate();
}

void ViewEngine::ZoomExtents() {
  Impl& d = *m_impl;
  Bnd_Box box;
  std::vector<gp_Pnt> pts;  // what is shown, as drawn
  for (auto& kv : d.entries) {
    Entry& e = *kv.second;
    if (!e.shown) continue;
    if (!e.shape.IsNull()) {
      BRepBndLib::Add(e.shape, box);
      for (int i = 1; i <= e.faces.Extent(); i++) {
        TopLoc_Location loc;
        Handle(Poly_Triangulation) t = BRep_Tool::Triangulation(TopoDS::Face(e.faces(i)), loc);
        if (t.IsNull()) continue;
        for (int n = 1; n <= t->NbNodes(); n++) pts.push_back(t->Node(n).Transformed(loc.Transformation()));
      }
      if (e.faces.IsEmpty()) {
        for (TopExp_Explorer x(e.shape, TopAbs_EDGE); x.More(); x.Next()) {
          BRepAdaptor_Curve c(TopoDS::Edge(x.Current()));
          for (int k = 0; k <= 64; k++) pts.push_back(c.Value(c.FirstParameter() + k * (c.LastParameter() - c.FirstParameter()) / 64));
        }
        for (TopExp_Explorer x(e.shape, TopAbs_VERTEX); x.More(); x.Next())
          pts.push_back(BRep_Tool::Pnt(TopoDS::Vertex(x.Current())));
      }
    } else if (const ON_TextDot* t = ON_TextDot::Cast(e.obj->Geometry())) {
      box.Add(occt_bridge::ToPnt(t->m_point));
      pts.push_back(occt_bridge::ToPnt(t->m_point));
    }
  }
  if (box.IsVoid()) box.Update(-10, -10, -10, 10, 10, 10);
  if (box.IsThin(1e-9)) box.Enlarge(1.0);
  d.view->FitAll(box, 0.05, false);
  d.view->ZFitAll();
  // Then the drawn points themselves fill the view within a margin of 5 %
  // on each side (the box's corners overstate a round shape).
  int w = Width(), h = Height();
  if (!pts.empty() && w > 0 && h > 0) {
    const Handle(Graphic3d_Camera)& cam = d.view->Camera();
    for (int it = 0; it < 6; it++) {
      double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
      for (const gp_Pnt& p : pts) {
        ON_2dPoint s = Project(occt_bridge::FromPnt(p));
        x0 = std::min(x0, s.x), x1 = std::max(x1, s.x), y0 = std::min(y0, s.y), y1 = std::max(y1, s.y);
      }
      double f = std::max((x1 - x0) / w, (y1 - y0) / h) / 0.9;
      if (!(f > 1e-9) || !std::isfinite(f)) break;
      gp_Pnt c = cam->Center();
      double px = PixelSize(occt_bridge::FromPnt(c));
      gp_Dir up = cam->Up(), dir = cam->Direction();
      gp_Vec right = gp_Vec(dir).Crossed(gp_Vec(up));
      gp_Vec shift = right * ((0.5 * (x0 + x1) - 0.5 * w) * px) - gp_Vec(up) * ((0.5 * (y0 + y1) - 0.5 * h) * px);
      cam->SetEyeAndCenter(cam->Eye().Translated(shift), c.Translated(shift));
      if (cam->IsOrthographic())
        cam->SetScale(cam->Scale() * f);
      else
        cam->SetDistance(cam->Distance() * f);
      d.view->ZFitAll();
      if (std::fabs(f - 1.0) < 1e-3) break;
    }
  }
  d.RefreshCurves(PixelSize(occt_bridge::FromPnt(d.view->Camera()->Center())));
  Invalidate();
}

void ViewEngine::StartRotation(int x, int y) { m_impl->view->StartRotation(x, y); }

void ViewEngine::Rotation(int x, int y) {
  m_impl->view->Rotation(x, y);
  m_impl->view->ZFitAll();
  Invalidate();
}

void ViewEngine::Pan(int dx, int dy) {
  // Each movement from where the last one left the camera.
  m_impl->view->Pan(dx, -dy, 1.0, true);
  m_impl->RefreshMeshes(PixelSize(occt_bridge::FromPnt(m_impl->view->Camera()->Center())));
  Invalidate();
}

void ViewEngine::ZoomAt(int x, int y, double factor) {
  Impl& d = *m_impl;
  // Zooming about a pixel: the scale by `factor`, then the camera moved so
  // the point under the pixel stays there.
  double w = Width(), h = Height();
  if (w <= 0 || h <= 0 || !(factor > 0)) return;
  const Handle(Graphic3d_Camera)& cam = d.view->Camera();
  double nx = 2.0 * x / w - 1.0, ny = 1.0 - 2.0 * y / h;
  gp_Pnt under = cam->UnProject(gp_Pnt(nx, ny, 0.0));
  cam->SetScale(cam->Scale() / factor);
  double depth = cam->Project(under).Z();
  gp_Vec shift(cam->UnProject(gp_Pnt(nx, ny, depth)), under);
  cam->SetEye(cam->Eye().Translated(shift));
  cam->SetCenter(cam->Center().Translated(shift));
  d.view->ZFitAll();
  d.RefreshCurves(PixelSize(occt_bridge::FromPnt(cam->Center())));
  Invalidate();
}

void ViewEngine::SetConstructionPlane(const ON_Plane& p) {
  Impl& d = *m_impl;
  gp_Ax3 ax(occt_bridge::ToPnt(p.origin), gp_Dir(p.zaxis.x, p.zaxis.y, p.zaxis.z),
            gp_Dir(p.xaxis.x, p.xaxis.y, p.xaxis.z));
  d.viewer->SetPrivilegedPlane(ax);
  d.Grid(p);
  Invalidate();
}

ON_Plane ViewEngine::GridPlane() const {
  const gp_Ax3 ax = m_impl->viewer->PrivilegedPlane();
  const gp_Dir x = ax.XDirection(), y = ax.YDirection();
  return ON_Plane(occt_bridge::FromPnt(ax.Location()), ON_3dVector(x.X(), x.Y(), x.Z()), ON_3dVector(y.X(), y.Y(), y.Z()));
}

int ViewEngine::Width() const {
  int w = 0, h = 0;
  if (!m_impl->window.IsNull()) m_impl->window->Size(w, h);
  return w;
}

int ViewEngine::Height() const {
  int w = 0, h = 0;
  if (!m_impl->window.IsNull()) m_impl->window->Size(w, h);
  return h;
}

ON_2dPoint ViewEngine::Project(const ON_3dPoint& p) const {
  gp_Pnt n = m_impl->view->Camera()->Project(occt_bridge::ToPnt(p));
  double w = Width(), h = Height();
  return ON_2dPoint(0.5 * (n.X() + 1.0) * w, 0.5 * (1.0 - n.Y()) * h);
}

bool ViewEngine::Ray(double x, double y, ON_3dPoint* from, ON_3dVector* dir) const {
  double w = Width(), h = Height();
  if (w <= 0 || h <= 0) return false;
  double nx = 2.0 * x / w - 1.0, ny = 1.0 - 2.0 * y / h;
  const Handle(Graphic3d_Camera)& cam = m_impl->view->Camera();
  gp_Pnt a = cam->UnProject(gp_Pnt(nx, ny, -1.0));
  gp_Pnt b = cam->UnProject(gp_Pnt(nx, ny, 1.0));
  ON_3dVector d = occt_bridge::FromPnt(b) - occt_bridge::FromPnt(a);
  if (!d.Unitize()) return false;
  *from = occt_bridge::FromPnt(a);
  *dir = d;
  return true;
}

double ViewEngine::PixelSize(const ON_3dPoint& at) const {
  const Handle(Graphic3d_Camera)& cam = m_impl->view->Camera();
  gp_Dir up = cam->Up();
  ON_2dPoint a = Project(at);
  ON_2dPoint b = Project(at + ON_3dVector(up.X(), up.Y(), up.Z()));
  double px = std::hypot(b.x - a.x, b.y - a.y);
  return px > 0 ? 1.0 / px : 0.0;
}

void ViewEngine::DescribeViewport(ON_Viewport& vp) const {
  const Handle(Graphic3d_Camera)& cam = m_impl->view->Camera();
  gp_Dir dir = cam->Direction(), up = cam->Up();
  ON_3dVector y(up.X(), up.Y(), up.Z());
  ON_3dVector x = ON_CrossProduct(ON_3dVector(dir.X(), dir.Y(), dir.Z()), y);
  vp.SetScreenPort(Width(), Height());
  vp.SetCameraFrame(x, y);
  ON_3dPoint target = occt_bridge::FromPnt(cam->Center());
  vp.SetTarget(target);
  double ppu = 1.0 / std::max(1e-300, PixelSize(target));
  vp.SetScale(ppu);
  if (cam->IsOrthographic()) {
    vp.SetParallel();
  } else {
    double focal = 0.5 * Height() / std::tan(0.5 * cam->FOVy() * M_PI / 180.0);
    vp.SetPerspective(occt_bridge::FromPnt(cam->Eye()), focal);
  }
}

void ViewEngine::SetPickModes(const PickModes& modes) {
  Impl& d = *m_impl;
  if (modes == d.modes) return;
  d.modes = modes;
  for (auto& kv : d.entries) d.ApplyModes(*kv.second);
}

std::vector<Hit> ViewEngine::Pick(int x, int y) {
  Impl& d = *m_impl;
  std::vector<Hit> out;
  if (!d.ready) return out;
  const Handle(StdSelect_ViewerSelector3d)& sel = d.ctx->MainSelector();
  sel->Pick(x, y, d.view);
  ON_3dPoint ray_from;
  ON_3dVector ray_dir;
  const bool has_ray = Ray(x, y, &ray_from, &ray_dir);
  for (int i = 1; i <= sel->NbPicked(); i++) {
    Handle(SelectMgr_EntityOwner) owner = sel->Picked(i);
    if (owner.IsNull()) continue;
    auto it = d.by_ais.find(dynamic_cast<AIS_InteractiveObject*>(owner->Selectable().get()));
    if (it == d.by_ais.end()) continue;
    Entry& e = *it->second;
    Hit h;
    h.object = e.obj;
    h.point = occt_bridge::FromPnt(sel->PickedPoint(i));
    Handle(StdSelect_BRepOwner) bo = Handle(StdSelect_BRepOwner)::DownCast(owner);
    if (e.kind == k_brep && !bo.IsNull() && bo->HasShape()) {
      const TopoDS_Shape& s = bo->Shape();
      // The hit lies on the display mesh or a polyline, within the
      // selector's few pixels: carried onto the exact face (where the
      // pixel's ray meets it), edge or vertex.
      const gp_Pnt on_mesh = sel->PickedPoint(i);
      const double reach = 4 * e.deflection + kPickReachPixels * PixelSize(occt_bridge::FromPnt(on_mesh));
      try {
        if (s.ShapeType() == TopAbs_FACE) {
          int k = e.faces.FindIndex(s);
          if (k > 0) h.ci = ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_face, k - 1);
          if (has_ray)
            h.point = occt_bridge::FromPnt(OnSurface(TopoDS::Face(s), on_mesh, occt_bridge::ToPnt(ray_from),
                                                     gp_Dir(ray_dir.x, ray_dir.y, ray_dir.z), reach));
        } else if (s.ShapeType() == TopAbs_EDGE) {
          int k = e.edges.FindIndex(s);
          if (k <= 0 || k > (int)e.edge_of_map.size() || e.edge_of_map[k - 1] < 0) continue;  // degenerate
          h.ci = ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_edge, e.edge_of_map[k - 1]);
          BRepAdaptor_Curve c(TopoDS::Edge(s));
          gp_Pnt on_edge;
          double t = 0;
          ShapeAnalysis_Curve().Project(c, on_mesh, Precision::Confusion(), on_edge, t);
          h.point = occt_bridge::FromPnt(on_edge);
        } else if (s.ShapeType() == TopAbs_VERTEX) {
          int k = e.vertices.FindIndex(s);
          if (k > 0) h.ci = ON_COMPONENT_INDEX(ON_COMPONENT_INDEX::brep_vertex, k - 1);
          h.point = occt_bridge::FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(s)));
        }
      } catch (Standard_Failure&) {
      }
    } else if (e.kind == k_curve) {
      // On the curve itself, not on its polyline.
      const ON_Curve* c = ON_Curve::Cast(e.obj->Geometry());
      double t = 0;
      if (c && c->GetClosestPoint(h.point, &t)) h.point = c->PointAt(t);
    }
    out.push_back(h);
  }
  return out;
}

void ViewEngine::RedrawImmediateOnly() {
  m_impl->view->InvalidateImmediate();
  m_impl->view->RedrawImmediate();
}

void ViewEngine::Finish() {
  Handle(OpenGl_View) glview = Handle(OpenGl_View)::DownCast(m_impl->view->View());
  if (glview.IsNull() || glview->GlWindow().IsNull()) return;
  glview->GlWindow()->GetGlContext()->core11fwd->glFinish();
}

}  // namespace jwin
