// Morph controls in the layer: the control object and its grips, captures
// (kept through replace, delete, undo and files), and captives deformed when
// the control's current shape changes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>

#include <OSD_Parallel.hxx>
#include <OSD_ThreadPool.hxx>

#include "grip_fixtures.h"
#include "morph_fixtures.h"
#include "kit/grips/grip_frame.h"
#include "kit/grips/morph_controls.h"
#include "morph/morph_internal.h"
#include "morph/surface_patches.h"
#include "rhino_fileio.h"
#include "support.h"

namespace {

using mfx::StraightZ;
using mfx::SurfaceControl;

std::vector<ON_3dPoint> Vertices(const CRhinoObject* o) {
  std::vector<ON_3dPoint> out;
  const ON_Brep* b = o ? ON_Brep::Cast(o->Geometry()) : nullptr;
  if (b)
    for (int i = 0; i < b->VertexCount(); i++) out.push_back(b->Vertex(i)->point);
  return out;
}

// The face whose surface centre lies highest (or lowest) and that centre.
const ON_BrepFace* ExtremeFace(const ON_Brep& b, bool top, ON_3dPoint* centre) {
  const ON_BrepFace* best = nullptr;
  ON_3dPoint at;
  for (int i = 0; i < b.FaceCount(); i++) {
    const ON_BrepFace* f = b.Face(i);
    const ON_3dPoint c = f->PointAt(f->Domain(0).Mid(), f->Domain(1).Mid());
    if (!best || (top ? c.z > at.z : c.z < at.z)) best = f, at = c;
  }
  if (centre) *centre = at;
  return best;
}

// Work side by side on the engine's own pool (sized by each test with
// Init), put back as it was however the test ends.
struct EnginePool {
  const bool occt = OSD_Parallel::ToUseOcctThreads();
  const int threads = OSD_ThreadPool::DefaultPool()->NbThreads();
  EnginePool() { OSD_Parallel::SetUseOcctThreads(true); }
  ~EnginePool() {
    OSD_ThreadPool::DefaultPool()->Init(threads);
    OSD_Parallel::SetUseOcctThreads(occt);
  }
};

class MorphTest : public mfx::MorphHostTest {
 protected:
  CRhinoMorphControl* Control(const char* name) { return CRhinoMorphControl::Cast(Named(name)); }
  std::string TempPath(const char* name) { return PublicDir() + "/" + name; }
};

// ---------------------------------------------------------------- the object

TEST_F(MorphTest, ControlObjectTypeGripsAndReferences) {
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* b = AddNamed("BOX", *box);
  CRhinoMorphControl* c = AddControl("CTRL", StraightZ(), {b});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ObjectType(), ON::morph_control_object);
  EXPECT_EQ(CRhinoObjRef(c).GeometryType(), ON::morph_control_object);
  // Its grips are the current curve's control points; references give the
  // current curve and no surface.
  ASSERT_TRUE(c->GripsOn());
  ASSERT_EQ(c->m_grips->GripCount(), 4);
  const double z[4] = {4, 4 + 2.0 / 3, 4 + 4.0 / 3, 6};
  for (int k = 0; k < 4; k++) EXPECT_NEAR(c->m_grips->Grip(k)->Point().point.z, z[k], 1e-12);
  const ON_Curve* crv = CRhinoObjRef(c).Curve();
  ASSERT_NE(crv, nullptr);
  EXPECT_EQ(crv, &c->Control()->m_curve[ON_MorphControl::current]);
  EXPECT_EQ(CRhinoObjRef(c).Surface(), nullptr);
  // Picks by type: the control passes the morph-control filter only.
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::morph_control_object);
  EXPECT_TRUE(go.Accepts(CRhinoObjRef(c)));
  EXPECT_FALSE(go.Accepts(CRhinoObjRef(b)));
  go.SetGeometryFilter(ON::curve_object);
  EXPECT_FALSE(go.Accepts(CRhinoObjRef(c)));
  // Its grips build a control with the same rest shape.
  c->m_grips->Grip(3)->MoveGrip(ON_3dPoint(1, 0, 6));
  std::unique_ptr<CRhinoObject> moved(c->m_grips->NewObject());
  const CRhinoMorphControl* m = CRhinoMorphControl::Cast(moved.get());
  ASSERT_NE(m, nullptr);
  ON_3dPoint p;
  m->Control()->m_curve[ON_MorphControl::current].GetCV(3, p);
  EXPECT_EQ(p, ON_3dPoint(1, 0, 6));
  m->Control()->m_curve[ON_MorphControl::rest].GetCV(1, p);
  EXPECT_EQ(p, ON_3dPoint(0, 0, 6));
  c->m_grips->Reset();
}

TEST_F(MorphTest, RefusedControlsAndCaptures) {
  // An invalid or non-finite record is refused by the document.
  auto* bad = new ON_MorphControl();
  EXPECT_EQ(kit::MorphControlCapture(Doc(), bad, {}), nullptr);
  ON_MorphControl* nan = StraightZ();
  nan->m_curve[1].SetCV(2, ON_3dPoint(NAN, 0, 5));
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* b = AddNamed("BOX", *box);
  b->Select(true);
  EXPECT_EQ(kit::MorphControlCapture(Doc(), nan, {b}), nullptr);
  EXPECT_EQ(Doc().ObjectCount(), 1);
  EXPECT_TRUE(b->IsSelected());  // nothing unselected

  CRhinoMorphControl* c = AddControl("CTRL", StraightZ(), {});
  CRhinoMorphControl* other = AddControl("OTHER", StraightZ(), {});
  CRhinoObject* dot = Doc().AddTextDot(ON_TextDot(ON_3dPoint(0, 0, 0), L"x"));
  EXPECT_FALSE(RhinoCaptureObject(c, c));
  EXPECT_FALSE(RhinoCaptureObject(c, other));
  EXPECT_FALSE(RhinoCaptureObject(c, dot));
  EXPECT_FALSE(RhinoCaptureObject(c, c->m_grips->Grip(0)));
  CRhinoDoc elsewhere;
  CRhinoObject* foreign = elsewhere.AddBrepObject(*box);
  EXPECT_FALSE(RhinoCaptureObject(c, foreign));
  Doc().DeleteObject(b);
  EXPECT_FALSE(RhinoCaptureObject(c, b));
  auto* outside = new CRhinoMorphControl();
  outside->SetControl(StraightZ());
  EXPECT_FALSE(RhinoCaptureObject(outside, foreign));
  delete outside;
  EXPECT_TRUE(Captives("CTRL").empty());
}

// ---------------------------------------------------------------- deformation

TEST_F(MorphTest, ControlCurveBendsItsCaptiveAndMovingBackRestoresIt) {
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* b = AddNamed("BOX", *box);
  const std::vector<ON_3dPoint> before = Vertices(b);
  AddControl("CTRL", StraightZ(), {b});

  MoveGripTo("CTRL", 3, ON_3dPoint(2, 0, 6));
  const CRhinoObject* bent = Named("BOX");
  ASSERT_NE(bent, nullptr);
  ASSERT_NE(bent, b);
  const ON_Brep* brep = ON_Brep::Cast(bent->Geometry());
  ASSERT_NE(brep, nullptr);
  EXPECT_TRUE(brep->IsValid());
  EXPECT_TRUE(brep->IsSolid());
  ON_3dPoint top, bottom;
  ExtremeFace(*brep, true, &top);
  EXPECT_LT(top.DistanceTo(ON_3dPoint(2, 0, 6)), 1e-6) << gfx::Str(top);
  const ON_BrepFace* low = ExtremeFace(*brep, false, &bottom);
  for (int i = 0; i <= 4; i++)
    for (int j = 0; j <= 4; j++) {
      const ON_3dPoint p = low->PointAt(low->Domain(0).ParameterAt(i / 4.0), low->Domain(1).ParameterAt(j / 4.0));
      EXPECT_NEAR(p.z, 4.0, 1e-9);
      EXPECT_LE(std::fabs(p.x), 1 + 1e-9);
      EXPECT_LE(std::fabs(p.y), 1 + 1e-9);
    }
  // The top turns with the curve's end tangent (2, 0, 2/3): its corners
  // reach x = 2 + 1/sqrt(10).
  ON_BoundingBox turned;
  ASSERT_TRUE(bent->GetTightBoundingBox(turned));
  EXPECT_NEAR(turned.m_max.x, 2 + 1 / std::sqrt(10.0), 1e-6);
  EXPECT_EQ(Captives("CTRL").size(), 1u);

  // Moving the point back restores the box.
  MoveGripTo("CTRL", 3, ON_3dPoint(0, 0, 6));
  const std::vector<ON_3dPoint> back = Vertices(Named("BOX"));
  ASSERT_EQ(back.size(), before.size());
  for (size_t k = 0; k < back.size(); k++) EXPECT_LT(back[k].DistanceTo(before[k]), 1e-9) << k;
  ON_BoundingBox bb;
  ASSERT_TRUE(Named("BOX")->GetTightBoundingBox(bb));
  EXPECT_LT(bb.m_min.DistanceTo(ON_3dPoint(-1, -1, 4)), 1e-9);
  EXPECT_LT(bb.m_max.DistanceTo(ON_3dPoint(1, 1, 6)), 1e-9);

  // Saved and reopened, the control still holds the box.
  const std::string path = TempPath("bent.jcd");
  ASSERT_EQ(Run({("Save " + path).c_str(), ("Open " + path).c_str()}), 0) << Output();
  ASSERT_EQ(Captives("CTRL").size(), 1u);
  EXPECT_EQ(Captives("CTRL")[0], Named("BOX"));
  MoveGripTo("CTRL", 3, ON_3dPoint(2, 0, 6));
  ExtremeFace(*ON_Brep::Cast(Named("BOX")->Geometry()), true, &top);
  EXPECT_LT(top.DistanceTo(ON_3dPoint(2, 0, 6)), 1e-6) << gfx::Str(top);
}

TEST_F(MorphTest, SurfaceControlCarriesItsCaptiveThroughAGripCommand) {
  CRhinoObject* b2 = AddBox("BOX2", ON_3dPoint(1, 1, 1), ON_3dPoint(2, 2, 2));
  const std::vector<ON_3dPoint> before = Vertices(b2);
  CRhinoMorphControl* c = AddControl("CTRL", SurfaceControl(gfx::P4()), {b2});
  ASSERT_NE(c, nullptr);
  std::string picks = "pick";
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) picks += " CTRL/cv:" + std::to_string(i) + "," + std::to_string(j);
  // The drag preview draws the captive as it would follow.
  // Escape there moves nothing: the box is written back where it was.
  ASSERT_EQ(Run({"Gripouplen", picks.c_str(), "Enter", "0", "cursor 2,0,0", "Esc"}), 0) << Output();
  ASSERT_FALSE(Frames().empty());
  int breps = 0;
  for (const CRhinoDrawRecord& r : Frames().back().records) breps += r.kind == CRhinoDrawRecord::Brep;
  EXPECT_EQ(breps, 1);
  const std::vector<ON_3dPoint> still = Vertices(Named("BOX2"));
  ASSERT_EQ(still.size(), before.size());
  for (size_t k = 0; k < still.size(); k++) EXPECT_LT(still[k].DistanceTo(before[k]), 1e-9);
  ASSERT_EQ(Run({"SelNone", "Gripouplen", picks.c_str(), "Enter", "1"}), 0) << Output();
  const CRhinoObject* moved = Named("BOX2");
  const CRhinoObject* control = Named("CTRL");
  ASSERT_NE(control, c);
  const std::vector<ON_3dPoint> after = Vertices(moved);
  ASSERT_EQ(after.size(), before.size());
  for (size_t k = 0; k < after.size(); k++) EXPECT_LT(after[k].DistanceTo(before[k] + ON_3dVector(0, 0, 1)), 1e-9);
  // The captive was replaced before the control.
  EXPECT_LT(moved->RuntimeSerialNumber(), control->RuntimeSerialNumber());
  EXPECT_EQ(Captives("CTRL").size(), 1u);

  // Deleting the captive empties the list; undo brings it back captured.
  ASSERT_EQ(Run({"SelNone", "Select BOX2", "Delete"}), 0) << Output();
  EXPECT_TRUE(Captives("CTRL").empty());
  ASSERT_EQ(Run({"Undo"}), 0) << Output();
  ASSERT_EQ(Captives("CTRL").size(), 1u);
  EXPECT_EQ(Captives("CTRL")[0], Named("BOX2"));
}

TEST_F(MorphTest, CapturesFollowReplaceDeleteAndUndo) {
  CRhinoObject* a = AddBox("A", ON_3dPoint(0, 0, 0.5), ON_3dPoint(1, 1, 1));
  CRhinoObject* b = AddBox("B", ON_3dPoint(2, 0, 0.5), ON_3dPoint(3, 1, 1));
  CRhinoObject* c = AddLine("C", ON_3dPoint(0, 2, 1), ON_3dPoint(3, 2, 1));
  // Added inside a command: undo takes the control and its captures away.
  jtest::TestCommand make(L"MakeControl", [&](const CRhinoCommandContext&) {
    return AddControl("CTRL", SurfaceControl(gfx::P4()), {b, a, c}) ? CRhinoCommand::success
                                                                    : CRhinoCommand::failure;
  });
  ASSERT_EQ(Run({"MakeControl"}), 0) << Output();
  EXPECT_EQ(Captives("CTRL"), (std::vector<const CRhinoObject*>{b, a, c}));
  EXPECT_FALSE(b->IsSelected());

  // Capturing by another control moves the object there.
  jtest::TestCommand take(L"TakeA", [&](const CRhinoCommandContext&) {
    AddControl("OTHER", SurfaceControl(gfx::P4()), {Named("A")});
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"TakeA"}), 0) << Output();
  EXPECT_EQ(Captives("CTRL"), (std::vector<const CRhinoObject*>{b, c}));
  EXPECT_EQ(Captives("OTHER").size(), 1u);
  ASSERT_EQ(Run({"Undo"}), 0);
  EXPECT_EQ(Captives("CTRL"), (std::vector<const CRhinoObject*>{b, a, c}));

  // Replacing the control or a captive keeps the captures.
  jtest::TestCommand replace(L"ReplaceBoth", [&](const CRhinoCommandContext&) {
    CRhinoObject* ctrl = Named("CTRL");
    if (!Doc().ReplaceObject(CRhinoObjRef(ctrl), ctrl->Duplicate())) return CRhinoCommand::failure;
    ON_LineCurve longer(ON_3dPoint(0, 2, 1), ON_3dPoint(3, 2, 2));
    return Doc().ReplaceObject(CRhinoObjRef(c), longer) ? CRhinoCommand::success : CRhinoCommand::failure;
  });
  ASSERT_EQ(Run({"ReplaceBoth"}), 0) << Output();
  EXPECT_NE(Named("C"), c);
  EXPECT_EQ(Captives("CTRL"), (std::vector<const CRhinoObject*>{b, a, Named("C")}));

  // Deleting the control leaves the captives as they are.
  ASSERT_EQ(Run({"SelNone", "Select CTRL", "Delete"}), 0) << Output();
  EXPECT_EQ(Named("A"), a);
  EXPECT_EQ(Named("B"), b);
  ASSERT_EQ(Run({"Undo"}), 0);
  EXPECT_EQ(Captives("CTRL").size(), 3u);
  ASSERT_EQ(Run({"Undo"}), 0);
  EXPECT_EQ(Captives("CTRL"), (std::vector<const CRhinoObject*>{b, a, c}));
  ASSERT_EQ(Run({"Undo"}), 0);
  EXPECT_EQ(Named("CTRL"), nullptr);
}

TEST_F(MorphTest, AReplacedCaptiveIsCapturedWhereItStands) {
  // A control bent to the side, then the captive moved by another edit: the
  // next control edit bends it from where it was put, not from its first
  // shape.
  CRhinoObject* p = AddPoint("P", ON_3dPoint(0.5, 0, 5));
  AddControl("CTRL", StraightZ(), {p});
  MoveGripTo("CTRL", 3, ON_3dPoint(0, 0, 7));  // stretches along z
  const ON_3dPoint stretched = ON_Point::Cast(Named("P")->Geometry())->point;
  EXPECT_GT(stretched.z, 5.0);
  ASSERT_NE(Doc().ReplaceObject(CRhinoObjRef(Named("P")), ON_Point(ON_3dPoint(0.5, 0, 6))), nullptr);
  MoveGripTo("CTRL", 3, ON_3dPoint(0, 0, 7));  // no change of the control's shape
  EXPECT_LT(ON_Point::Cast(Named("P")->Geometry())->point.DistanceTo(ON_3dPoint(0.5, 0, 6)), 1e-9);
  MoveGripTo("CTRL", 3, ON_3dPoint(0, 0, 6));  // back: the point follows from where it was put
  EXPECT_LT(ON_Point::Cast(Named("P")->Geometry())->point.z, 6.0);
}

// ---------------------------------------------------------------- files

TEST_F(MorphTest, FilesKeepControlsCapturesAndCaptureTimeGeometry) {
  CRhinoObject* a = AddBox("A", ON_3dPoint(0.5, 0.5, 0.5), ON_3dPoint(1, 1, 1));
  CRhinoObject* m = AddNamed("M", gfx::M2());
  CRhinoObject* c = AddLine("C", ON_3dPoint(0, 2, 1), ON_3dPoint(3, 2, 1));
  AddControl("CTRL", SurfaceControl(gfx::P4()), {m, a, c});
  std::unique_ptr<ON_Brep> box(gfx::Box());
  CRhinoObject* b = AddNamed("BOX", *box);
  AddControl("ZC", StraightZ(), {b});
  MoveGripTo("ZC", 3, ON_3dPoint(1, 0, 6));  // the box saved bent, its capture-time shape straight

  const std::string path = TempPath("controls.jcd");
  std::string err;
  ASSERT_TRUE(RhinoWriteDocument(Doc(), path, &err)) << err;
  CRhinoDoc doc;
  ASSERT_TRUE(RhinoReadDocument(doc, path, &err)) << err;
  auto named = [&](const char* n) -> CRhinoObject* {
    std::vector<CRhinoObject*> v = doc.LookupObjectsByName(ON_wString(n));
    return v.size() == 1 ? v[0] : nullptr;
  };
  const CRhinoMorphControl* ctrl = CRhinoMorphControl::Cast(named("CTRL"));
  ASSERT_NE(ctrl, nullptr);
  EXPECT_TRUE(ctrl->Control()->IsSurfaceControl());
  const ON_NurbsSurface& rest = ctrl->Control()->m_surface[0];
  const ON_NurbsSurface p4 = gfx::P4();
  EXPECT_EQ(rest.m_cv, p4.m_cv);
  EXPECT_EQ(rest.m_knot[0], p4.m_knot[0]);
  EXPECT_EQ(rest.m_knot[1], p4.m_knot[1]);
  ON_SimpleArray<const CRhinoObject*> list;
  RhinoGetCaptiveObjects(ctrl, list);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list[0], named("M"));
  EXPECT_EQ(list[1], named("A"));
  EXPECT_EQ(list[2], named("C"));
  EXPECT_TRUE(ctrl->GripsOn());

  const CRhinoMorphControl* zc = CRhinoMorphControl::Cast(named("ZC"));
  ASSERT_NE(zc, nullptr);
  EXPECT_EQ(zc->Control()->m_curve[0].CVCount(), 2);
  EXPECT_EQ(zc->Control()->m_curve[1].CVCount(), 4);
  // Putting the point back restores the box's capture-time shape.
  CRhinoObjectGrips* grips = RhinoTurnOnCaptiveGrips(zc, named("BOX"));
  ASSERT_NE(grips, nullptr);
  zc->m_grips->Grip(3)->MoveGrip(ON_3dPoint(0, 0, 6));
  grips = RhinoTurnOnCaptiveGrips(zc, named("BOX"));
  ASSERT_NE(grips, nullptr);
  std::unique_ptr<CRhinoObject> back(grips->NewObject());
  ASSERT_NE(back, nullptr);
  ON_BoundingBox bb;
  ASSERT_TRUE(back->GetTightBoundingBox(bb));
  EXPECT_LT(bb.m_min.DistanceTo(ON_3dPoint(-1, -1, 4)), 1e-9);
  EXPECT_LT(bb.m_max.DistanceTo(ON_3dPoint(1, 1, 6)), 1e-9);
  zc->m_grips->Reset();
}

}  // namespace

TEST_F(MorphTest, DamagedControlRecordsAreRefusedWithTheirReason) {
  std::unique_ptr<ON_Brep> box(gfx::Box());
  AddControl("ZC", StraightZ(), {AddNamed("BOX", *box)});
  const std::string path = TempPath("zc.jcd");
  ASSERT_EQ(Run({("Save " + path).c_str()}), 0) << Output();
  const std::string text = jtest::ReadAll(path);
  struct Case {
    const char* from;
    const char* to;
    const char* reason;
  } cases[] = {
      {"morph 1", "morph 3", "morph control kind 3 out of range"},
      {"captures 1", "captures 2", "expected \"capture\""},
      {"geometry brep", "geometry cage", "unknown captive geometry \"cage\""},
  };
  for (const Case& c : cases) {
    std::string bad = text;
    const size_t at = bad.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    bad.replace(at, std::strlen(c.from), c.to);
    const std::string bad_path = TempPath("bad.jcd");
    jtest::WriteAll(bad_path, jtest::Resealed(bad));
    CRhinoDoc doc;
    std::string err;
    EXPECT_FALSE(RhinoReadDocument(doc, bad_path, &err)) << c.from;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(doc.ObjectCount(true), 0);
  }
}

// ---------------------------------------------------------------- captives of a bent control

namespace {

// The control's map worked from its nets, as rhino_morph.h defines it: P's
// closest point R(u, v) on the rest net (the nearest of a grid, then
// Gauss-Newton steps), P - R = a Ru + b Rv + h N there, and the image
// C(u, v) + a Cu + b Cv + h Nc on the current net. Each point's place on the
// rest net is found once (the grid of the net's points made once for every
// point placed); its image on any current net follows from the place alone.
class NetMap {
 public:
  struct Place {
    double u = 0, v = 0;  // the closest point's parameters on the rest net
    double a = 0, b = 0, h = 0;  // P - R(u, v) = a Ru + b Rv + h N
  };
  explicit NetMap(const ON_NurbsSurface& rest) : m_rest(rest) {
    for (int i = 0; i <= kAcross; i++) m_us.push_back(rest.Domain(0).ParameterAt(i / (double)kAcross));
    for (int j = 0; j <= kAlong; j++) m_vs.push_back(rest.Domain(1).ParameterAt(j / (double)kAlong));
    for (double u : m_us)
      for (double v : m_vs) m_grid.push_back(rest.PointAt(u, v));
  }
  // The nearest of the places Gauss-Newton steps reach from the grid's
  // nearest points: a point beside a crease or a closed net's seam is
  // nearest the side its nearest grid point may not lie on.
  Place Locate(const ON_3dPoint& P) const {
    std::vector<size_t> order(m_grid.size());
    std::vector<double> far(m_grid.size());  // each grid point's squared distance, worked out once
    for (size_t k = 0; k < order.size(); k++) {
      const double dx = m_grid[k].x - P.x, dy = m_grid[k].y - P.y, dz = m_grid[k].z - P.z;
      order[k] = k, far[k] = dx * dx + dy * dy + dz * dz;
    }
    const size_t starts = std::min<size_t>(8, order.size());
    std::partial_sort(order.begin(), order.begin() + (long)starts, order.end(),
                      [&](size_t a, size_t b) { return far[a] < far[b]; });
    Place best;
    double least = INFINITY;
    for (size_t k = 0; k < starts; k++) {
      double d = 0;
      const Place p = Descend(P, order[k], d);
      if (d < least) least = d, best = p;
    }
    return best;
  }
  // C(u, v) + a Cu + b Cv + h Nc.
  static ON_3dPoint Image(const ON_NurbsSurface& current, const Place& p) {
    ON_3dPoint C;
    ON_3dVector Cu, Cv;
    current.Evaluate(p.u, p.v, 1, C, &Cu, &Cv);
    return C + Cu * p.a + Cv * p.b + ON_CrossProduct(Cu, Cv).UnitVector() * p.h;
  }

 private:
  // Gauss-Newton steps from grid point `best`; `dist` gets how far P lies
  // from where they end.
  Place Descend(const ON_3dPoint& P, size_t best, double& dist) const {
    const ON_Interval d0 = m_rest.Domain(0), d1 = m_rest.Domain(1);
    Place p;
    p.u = m_us[best / m_vs.size()], p.v = m_vs[best % m_vs.size()];
    for (int it = 0; it < 60; it++) {
      ON_3dPoint R;
      ON_3dVector Ru, Rv;
      m_rest.Evaluate(p.u, p.v, 1, R, &Ru, &Rv);
      const ON_3dVector r = P - R;
      const double a = Ru * Ru, b = Ru * Rv, c = Rv * Rv, det = a * c - b * b;
      const double du = (c * (r * Ru) - b * (r * Rv)) / det, dv = (a * (r * Rv) - b * (r * Ru)) / det;
      p.u = Keep(p.u + du, d0, m_rest.IsPeriodic(0));
      p.v = Keep(p.v + dv, d1, m_rest.IsPeriodic(1));
      if (std::fabs(du) < 1e-15 * d0.Length() && std::fabs(dv) < 1e-15 * d1.Length()) break;
    }
    ON_3dPoint R;
    ON_3dVector Ru, Rv;
    m_rest.Evaluate(p.u, p.v, 1, R, &Ru, &Rv);
    const ON_3dVector N = ON_CrossProduct(Ru, Rv).UnitVector(), r = P - R;
    p.h = r * N;
    const ON_3dVector t = r - N * p.h;
    const double a = Ru * Ru, b = Ru * Rv, c = Rv * Rv, det = a * c - b * b;
    p.a = (c * (t * Ru) - b * (t * Rv)) / det, p.b = (a * (t * Rv) - b * (t * Ru)) / det;
    dist = r.Length();
    return p;
  }
  static constexpr int kAcross = 240, kAlong = 16;  // the grid's steps in u and in v
  static double Keep(double t, const ON_Interval& d, bool periodic) {
    if (periodic) return d[0] + std::fmod(std::fmod(t - d[0], d.Length()) + d.Length(), d.Length());
    return std::min(std::max(t, d[0]), d[1]);
  }
  ON_NurbsSurface m_rest;
  std::vector<double> m_us, m_vs;
  std::vector<ON_3dPoint> m_grid;
};

// Points of a brep's faces inside their trims: a grid over each face's
// surface, the points that lie on the brep, with the face and parameters
// they were taken at.
struct Sample {
  int face = 0;
  double u = 0, v = 0;
  ON_3dPoint p;
};
std::vector<Sample> BrepSamples(const ON_Brep& b, int n) {
  std::vector<Sample> out;
  for (int f = 0; f < b.FaceCount(); f++) {
    const ON_BrepFace* face = b.Face(f);
    for (int i = 0; i <= n; i++)
      for (int j = 0; j <= n; j++) {
        const double u = face->Domain(0).ParameterAt(i / (double)n), v = face->Domain(1).ParameterAt(j / (double)n);
        const ON_3dPoint p = face->PointAt(u, v);
        ON_3dPoint on;
        if (RhinoBrepClosestPoint(b, p, nullptr, nullptr, nullptr, &on) && on.DistanceTo(p) < 1e-6)
          out.push_back({f, u, v, p});
      }
  }
  return out;
}

std::string Replace(std::string s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
  return s;
}

double DistanceTo(const ON_Brep& b, const ON_3dPoint& p) {
  ON_3dPoint on;
  return RhinoBrepClosestPoint(b, p, nullptr, nullptr, nullptr, &on) ? on.DistanceTo(p) : INFINITY;
}

class CaptiveTest : public mfx::MorphHostTest {
 protected:
  // The band (or ring) and the control Thibreil puts on it.
  const CRhinoObject* Ring() const { return LiveBreps().size() == 1 ? LiveBreps()[0] : nullptr; }
  const ON_MorphControl* OnlyControl() const {
    std::vector<const CRhinoMorphControl*> c = Controls();
    return c.size() == 1 ? c[0]->Control() : nullptr;
  }
  static std::string Serial(const CRhinoObject* o) { return "#" + std::to_string(o ? o->RuntimeSerialNumber() : 0); }
  // The document's one control (its serial in *control), the ring under it
  // deleted when `curves_alone`, so that its captured curves are its only
  // captives.
  void TheControl(bool curves_alone, std::string* control) {
    ASSERT_EQ(Controls().size(), 1u);
    *control = Serial(Controls()[0]);
    if (curves_alone) {
      ASSERT_TRUE(Ring());
      ASSERT_EQ(Run({"SelNone", "Select " + Serial(Ring()), "Delete"}), 0) << Output();
    }
  }
  // A new document holding the closed ring Taifeikirk sweeps at size 13,
  // with straight ends and a scale coefficient of 1, from `section`: "D", a
  // half disc of radius 1.5 on a flat side 3 long, or "example", the
  // example document's section. The section is deleted.
  bool SweptRing(const std::string& section) {
    if (Run({"New"}) != 0) return false;
    if (section == "D") {
      // Degree 2, rational: two quarter circles round (20, 6.5), then the
      // flat side as one straight span.
      const double w = std::sqrt(0.5);
      const ON_4dPoint cv[7] = {{20, 5, 0, 1},          {21.5 * w, 5 * w, 0, w}, {21.5, 6.5, 0, 1},
                                {21.5 * w, 8 * w, 0, w}, {20, 8, 0, 1},          {20, 6.5, 0, 1},
                                {20, 5, 0, 1}};
      ON_NurbsCurve d(3, true, 3, 7);
      const double knots[8] = {0, 0, 1, 1, 2, 2, 3, 3};
      for (int k = 0; k < 8; k++) d.SetKnot(k, knots[k]);
      for (int k = 0; k < 7; k++) d.SetCV(k, cv[k]);
      if (!d.IsValid() || !d.IsClosed()) return false;
      AddNamed("section", d)->Select(true);
    } else if (Run({"Open " + std::string(JCAD_SOURCE_DIR) + "/examples/section.jcd", "Select section"}) != 0) {
      return false;
    }
    if (Run({"Taifeikirk", "dialog click 10005", "dialog set 10009 \"1\"", "dialog set 10008 \"13\"",
             "dialog click 10002", "dialog close", "SelNone"}) != 0)
      return false;
    for (CRhinoObject* o : Live())
      if (ON_Curve::Cast(o->Geometry())) Doc().DeleteObject(o, true, true);
    return Ring() != nullptr;
  }
  // The places of `samples` (points of the ring before the edit) on the
  // control's rest net.
  std::vector<NetMap::Place> Places(const std::vector<Sample>& samples) const {
    const NetMap map(OnlyControl()->m_surface[ON_MorphControl::rest]);
    std::vector<NetMap::Place> out;
    for (const Sample& s : samples) out.push_back(map.Locate(s.p));
    return out;
  }
  // The farthest that the deformed ring lies from the map's images of the
  // samples at those places: the distance from each image to the deformed
  // face's point at the sample's parameters, which bounds its distance to
  // the ring, or where that is not within `within` (as when a face were
  // built anew), its distance to the ring itself.
  double Stray(const std::vector<Sample>& samples, const std::vector<NetMap::Place>& places, double within) const {
    const ON_MorphControl* mc = OnlyControl();
    const ON_Brep* after = Ring() ? ON_Brep::Cast(Ring()->Geometry()) : nullptr;
    if (!mc || !after || samples.size() != places.size()) return INFINITY;
    double worst = 0;
    for (size_t k = 0; k < samples.size(); k++) {
      const ON_3dPoint want = NetMap::Image(mc->m_surface[ON_MorphControl::current], places[k]);
      const Sample& s = samples[k];
      double d = s.face < after->FaceCount() ? after->Face(s.face)->PointAt(s.u, s.v).DistanceTo(want) : INFINITY;
      if (!(d < within)) d = std::min(d, DistanceTo(*after, want));
      worst = std::max(worst, d);
    }
    return worst;
  }
  // The farthest that the deformed ring's point at each sample's face and
  // parameters lies from the map's image of the sample: the deformation
  // only moves control points, so each face keeps its parameters and every
  // point of the ring answers for its own image.
  double Apart(const std::vector<Sample>& samples, const std::vector<NetMap::Place>& places) const {
    const ON_MorphControl* mc = OnlyControl();
    const ON_Brep* after = Ring() ? ON_Brep::Cast(Ring()->Geometry()) : nullptr;
    if (!mc || !after || samples.size() != places.size()) return INFINITY;
    double worst = 0;
    for (size_t k = 0; k < samples.size(); k++) {
      const Sample& s = samples[k];
      if (s.face >= after->FaceCount()) return INFINITY;
      const ON_3dPoint want = NetMap::Image(mc->m_surface[ON_MorphControl::current], places[k]);
      worst = std::max(worst, after->Face(s.face)->PointAt(s.u, s.v).DistanceTo(want));
    }
    return worst;
  }
};

constexpr double kFollows = 0.002;  // how near its control's map a captive must land

// Seen: the band under Thibreil's control, its inner ring of points turned 3
// degrees by Fiavepoum: success, inner wall 8.167 to 8.287 and outer 9.817 to
// 9.939 where the map keeps them round to 0.0003; at 30 degrees the outer
// wall bulged 1.5 and the volume grew 34 %; the outer ring scaled by 1.05
// left it 0.33 off. Every point of the band lands within 0.002 of where the
// control's map sends it, and a uniform scale or a rigid turn of the whole
// control stays exact.
//
// By hand: Thibreil's probes hit the band (8.23 to 9.87) at 8.3 and 9.8, so
// its rows stand at r 8.2 and 9.9, and a wall at r sits at v = (r - 8.2) /
// 1.7 between them (inner 0.0176, outer 0.9824). Turning the inner row by t
// sends a wall point to (1 - v) 8.2 e^(it) + v 9.9 (in the plane of the
// ring, y kept), of radius sqrt(A^2 + B^2 + 2AB cos t), A = (1 - v) 8.2,
// B = v 9.9:
//   3 degrees:  inner A 8.0553, B 0.1747: 8.2298;  outer A 0.1447, B 9.7253: 9.8698
//   30 degrees: inner sqrt(64.888 + 0.0305 + 2.4374) = 8.2070;  outer sqrt(94.601 + 2.4374) = 9.8508
// Scaling the outer row by 1.05: inner 8.0553 + 0.0176 10.395 = 8.2388;
// outer 0.1447 + 0.9824 10.395 = 10.3563. The rebuilt control's rows are
// round to about +-0.013, which spreads each figure (the ranges below are the
// map's own, from the nets).
TEST_F(CaptiveTest, ABandFollowsItsBentControlEverywhere) {
  const std::string band = std::string(JCAD_SHARED_FIXTURES) + "/ring-band.brep";
  struct Case {
    const char* what;
    std::vector<std::string> edit;
    double inner_lo, inner_hi, outer_lo, outer_hi;  // the walls' radii under the map
    double within;                                  // how near the map the band lands
  } cases[] = {
      {"inner row turned 3 degrees", {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "3"},
       8.2296, 8.2299, 9.8697, 9.8699, kFollows},
      {"inner row turned 30 degrees", {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "30"},
       8.1954, 8.2205, 9.8376, 9.8630, kFollows},
      {"outer row scaled by 1.05",
       {"Stiakifir => any", "pick #2/cv:1,1", "Enter", "Direction", "Enter", "SelectAll", "Enter", "1.05"},
       8.2388, 8.2388, 10.3563, 10.3563, kFollows},
      // A bump: one point (and its periodic copy, the net's last) lifted
      // along the normal, a move no turn or shift makes (a check that took
      // it for one would leave the band unchecked). The walls' radii move
      // by the tilt alone and are not worked out here.
      {"one point lifted 0.5 along the normal", {"Gripouplen => any", "pick #2/cv:2,1", "Enter", "0.5"}, NAN, NAN,
       NAN, NAN, kFollows},
      // Affine maps: exact, as the control points are moved.
      {"both rows turned 30 degrees",
       {"Fiavepoum => any", "pick #2/cv:1,0 #2/cv:1,1", "Enter", "Direction", "Enter", "30"}, 8.23, 8.23, 9.87,
       9.87, 1e-7},
      {"both rows scaled by 1.05",
       {"Stiakifir => any", "pick #2/cv:1,0 #2/cv:1,1", "Enter", "Direction", "Enter", "SelectAll", "Enter",
        "1.05"},
       8.6415, 8.6415, 10.3635, 10.3635, 1e-7},
  };
  ASSERT_EQ(Run({("Import " + band).c_str()}), 0) << Output();
  ASSERT_TRUE(Ring());
  ASSERT_EQ(Run({"SelNone", "Thibreil", "pick " + Serial(Ring())}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  ASSERT_TRUE(OnlyControl()->IsSurfaceControl());
  const std::string control = Serial(Controls()[0]);
  // The band's points and their places on the rest net, the same for every
  // edit (each edit is undone before the next).
  const std::shared_ptr<const ON_Geometry> before = Ring()->m_geometry;
  const std::vector<Sample> samples = BrepSamples(*ON_Brep::Cast(before.get()), 16);
  ASSERT_GT(samples.size(), 300u);
  const std::vector<NetMap::Place> places = Places(samples);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run({"SelNone", "PointsOn " + control}), 0) << Output();
    const ON_MorphControl* mc = OnlyControl();
    ASSERT_TRUE(Ring() && mc);
    ASSERT_EQ(Ring()->Geometry(), before.get());
    std::vector<std::string> edit;
    for (const std::string& line : c.edit) edit.push_back(Replace(line, "#2", control));
    edit.push_back("Esc");
    ASSERT_EQ(Run(edit), 0) << Output();
    mc = OnlyControl();
    ASSERT_TRUE(Ring() && mc);
    const ON_Brep* after = ON_Brep::Cast(Ring()->Geometry());
    ASSERT_TRUE(after && after->IsValid());
    EXPECT_NE(Ring()->Geometry(), before.get());
    double inner_lo = 1e9, inner_hi = 0, outer_lo = 1e9, outer_hi = 0;
    for (size_t k = 0; k < samples.size(); k++) {
      const ON_3dPoint& p = samples[k].p;
      const ON_3dPoint q = NetMap::Image(mc->m_surface[ON_MorphControl::current], places[k]);
      const double r0 = std::hypot(p.x, p.z), r = std::hypot(q.x, q.z);
      if (std::fabs(r0 - 8.23) < 1e-6) inner_lo = std::min(inner_lo, r), inner_hi = std::max(inner_hi, r);
      if (std::fabs(r0 - 9.87) < 1e-6) outer_lo = std::min(outer_lo, r), outer_hi = std::max(outer_hi, r);
    }
    // The map from the nets gives the walls worked out above.
    if (!std::isnan(c.inner_lo)) {
      EXPECT_NEAR(inner_lo, c.inner_lo, 0.015);
      EXPECT_NEAR(inner_hi, c.inner_hi, 0.015);
      EXPECT_NEAR(outer_lo, c.outer_lo, 0.015);
      EXPECT_NEAR(outer_hi, c.outer_hi, 0.015);
    }
    EXPECT_LT(Apart(samples, places), c.within);
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    ASSERT_TRUE(Ring());
    EXPECT_EQ(Ring()->Geometry(), before.get());
  }
}

// Seen: a control moved with one point off a rigid move taken for rigid
// (its captives then not checked, their control points alone moved) passed
// every test: the row above that lifts one point runs on a band its earlier
// edits have refined, which follows the lift unchecked. Here the band is as
// captured (refined only to its first spans), one point
// of the control (and its periodic copy) lifted 0.5 off the net's plane, a
// move that keeps every other point: unchecked, the band lies 0.19 off the
// map at its own points. Each point of the band is held to its own image,
// worked from the nets.
TEST_F(CaptiveTest, ABandUnderAControlWithOnePointLiftedFollowsPointByPoint) {
  const std::string band = std::string(JCAD_SHARED_FIXTURES) + "/ring-band.brep";
  ASSERT_EQ(Run({("Import " + band).c_str()}), 0) << Output();
  ASSERT_TRUE(Ring());
  ASSERT_EQ(Run({"SelNone", "Thibreil", "pick " + Serial(Ring())}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  const std::string control = Serial(Controls()[0]);
  const ON_NurbsSurface rest = OnlyControl()->m_surface[ON_MorphControl::rest];
  const std::shared_ptr<const ON_Geometry> before = Ring()->m_geometry;
  const std::vector<Sample> samples = BrepSamples(*ON_Brep::Cast(before.get()), 24);
  ASSERT_GT(samples.size(), 1000u);
  const std::vector<NetMap::Place> places = Places(samples);
  ASSERT_EQ(Run({"SelNone", "PointsOn " + control, "Gripouplen => any", "pick " + control + "/cv:0,1", "Enter", "0.5",
                 "Esc"}),
            0)
      << Output();
  ASSERT_TRUE(Ring() && OnlyControl());
  EXPECT_NE(Ring()->Geometry(), before.get());
  // The edit moved the one point and its copy, and nothing else.
  const ON_NurbsSurface& now = OnlyControl()->m_surface[ON_MorphControl::current];
  int moved = 0;
  for (int i = 0; i < rest.CVCount(0); i++)
    for (int j = 0; j < rest.CVCount(1); j++) {
      ON_3dPoint a, b;
      rest.GetCV(i, j, a), now.GetCV(i, j, b);
      if (a.DistanceTo(b) > 1e-9) {
        moved++;
        EXPECT_NEAR(a.DistanceTo(b), 0.5, 1e-9);
      }
    }
  EXPECT_EQ(moved, rest.IsPeriodic(0) ? 2 : 1);
  const ON_Brep* after = ON_Brep::Cast(Ring()->Geometry());
  ASSERT_TRUE(after && after->IsValid());
  EXPECT_LT(Apart(samples, places), kFollows);
}

// The places of the points a cut adds are found in pieces side by side, the
// check grids' trims asked and the band's images worked likewise: the band
// after a commit that cuts it, and after a later one, is the same byte for
// byte on one thread of the engine's pool as on eight.
TEST_F(CaptiveTest, ABandsCommitsAreTheSameOnOneThreadAsOnMany) {
  const std::string band = std::string(JCAD_SHARED_FIXTURES) + "/ring-band.brep";
  const EnginePool pool;
  std::vector<std::string> bands[2];
  for (int run = 0; run < 2; run++) {
    OSD_ThreadPool::DefaultPool()->Init(run == 0 ? 1 : 8);
    ASSERT_EQ(Run({"New", "Import " + band, "SelNone"}), 0) << Output();
    ASSERT_TRUE(Ring());
    ASSERT_EQ(Run({"SelNone", "Thibreil", "pick " + Serial(Ring())}), 0) << Output();
    for (const char* degrees : {"3", "6"}) {
      ASSERT_EQ(Controls().size(), 1u);
      const std::string control = Serial(Controls()[0]);  // each edit replaces it
      const size_t from = Output().size();
      ASSERT_EQ(Run({"SelNone", "PointsOn " + control, "Fiavepoum => any", "pick " + control + "/cv:1,0", "Enter",
                     "Direction", "Enter", degrees, "Esc"}),
                0)
          << Output();
      EXPECT_EQ(Output().find("only within", from), std::string::npos) << Output().substr(from);
      const ON_Brep* b = Ring() ? ON_Brep::Cast(Ring()->Geometry()) : nullptr;
      ASSERT_TRUE(b && b->IsValid());
      bands[run].push_back(b->Serialize());
    }
  }
  ASSERT_EQ(bands[0].size(), 2u);
  ASSERT_EQ(bands[1].size(), 2u);
  EXPECT_TRUE(bands[0][0] != bands[0][1]) << "the later commit left the band as it was";
  EXPECT_TRUE(bands[0][0] == bands[1][0]) << "the first commit differs";
  EXPECT_TRUE(bands[0][1] == bands[1][1]) << "the later commit differs";
}

// Seen: on the band under Thibreil's control, one point lifted 0.5 and the
// lift undone, the inner row turned 30 degrees was refused ("would lie
// 0.2506 off"), where on the band as captured the same turn follows: the
// band kept the cuts the lift made, and a face so cut could not be cut
// again where the turn bends it. Whether an edit follows never depends on
// the edits before it: here it follows within 0.002 of the map worked from
// the nets, after the lift as on a fresh capture.
TEST_F(CaptiveTest, AnEarlierEditsCutsDecideNothingLater) {
  const std::string band = std::string(JCAD_SHARED_FIXTURES) + "/ring-band.brep";
  for (const bool lifted_first : {false, true}) {
    SCOPED_TRACE(lifted_first ? "after a lift, undone" : "as captured");
    ASSERT_EQ(Run({"New", "Import " + band, "SelNone"}), 0) << Output();
    ASSERT_TRUE(Ring());
    ASSERT_EQ(Run({"SelNone", "Thibreil", "pick " + Serial(Ring())}), 0) << Output();
    ASSERT_EQ(Controls().size(), 1u);
    const std::string control = Serial(Controls()[0]);
    const std::shared_ptr<const ON_Geometry> before = Ring()->m_geometry;
    const std::vector<Sample> samples = BrepSamples(*ON_Brep::Cast(before.get()), 24);
    const std::vector<NetMap::Place> places = Places(samples);
    if (lifted_first) {
      ASSERT_EQ(Run({"SelNone", "PointsOn " + control, "Gripouplen => any", "pick " + control + "/cv:0,1", "Enter",
                     "0.5", "Esc"}),
                0)
          << Output();
      EXPECT_NE(Ring()->Geometry(), before.get());
      ASSERT_EQ(Run({"Undo"}), 0) << Output();
      ASSERT_EQ(Ring()->Geometry(), before.get());
    }
    const size_t from = Output().size();
    ASSERT_EQ(Run({"SelNone", "PointsOn " + control, "Fiavepoum => any", "pick " + control + "/cv:1,0", "Enter",
                   "Direction", "Enter", "30", "Esc"}),
              0)
        << Output();
    const std::string out = Output().substr(from);
    EXPECT_EQ(out.find("cannot follow"), std::string::npos) << out;
    EXPECT_EQ(out.find("only within"), std::string::npos) << out;
    EXPECT_NE(Ring()->Geometry(), before.get());
    EXPECT_LT(Stray(samples, places, kFollows), kFollows);
  }
}

// Whether a net folds: the sign of its normal along the hole axis, over a
// dense grid, is not one.
bool Folds(const ON_NurbsSurface& c) {
  double lo = 1, hi = -1;
  for (int i = 0; i <= 720; i++)
    for (int j = 0; j <= 8; j++) {
      ON_3dPoint P;
      ON_3dVector Cu, Cv;
      c.Evaluate(c.Domain(0).ParameterAt(i / 720.0), c.Domain(1).ParameterAt(j / 8.0), 1, P, &Cu, &Cv);
      const double ny = ON_CrossProduct(Cu, Cv).UnitVector().y;
      lo = std::min(lo, ny), hi = std::max(hi, ny);
    }
  return lo < 0 && hi > 0;
}

// The net with its inner row turned about the row's centre (each point of
// the seam's copies counted once), the way Fiavepoum turns it.
ON_NurbsSurface InnerRowTurned(const ON_NurbsSurface& rest, double degrees) {
  ON_NurbsSurface out = rest;
  std::vector<ON_3dPoint> distinct;
  for (int i = 0; i < rest.CVCount(0); i++) {
    ON_3dPoint p;
    rest.GetCV(i, 0, p);
    if (std::none_of(distinct.begin(), distinct.end(), [&](const ON_3dPoint& q) { return q.DistanceTo(p) < 1e-9; }))
      distinct.push_back(p);
  }
  ON_3dPoint centre(0, 0, 0);
  for (const ON_3dPoint& p : distinct) centre += p / (double)distinct.size();
  const ON_Xform turn = ON_Xform::RotationTransformation(degrees * ON_PI / 180, ON_3dVector(0, 1, 0), centre);
  for (int i = 0; i < rest.CVCount(0); i++) {
    ON_3dPoint p;
    rest.GetCV(i, 0, p);
    out.SetCV(i, 0, turn * p);
  }
  return out;
}

// Seen: the band under a control that Daibouzeind rebuilt from Thibreil's
// (clamped, closed, with a crease at its seam): the inner row turned 3
// degrees left the band 0.017 off with a line, and turned 30 degrees "only
// within 5.816" with the band kept 3.4 below its control, saved so. Points
// beside the seam were placed at the end of the net they were first found
// at, with a sideways offset, not on the other side where they are nearest.
// Each place is now the true nearest point, so the band follows small edits;
// the 30-degree turn folds the net (its normal turns over, worked from the
// nets below), a map no captive can follow across: the edit is refused with
// one line and the document left as it was, byte for byte.
TEST_F(CaptiveTest, ABandUnderARebuiltControlFollowsOrTheEditIsRefused) {
  const std::string file = std::string(JCAD_SHARED_FIXTURES) + "/band-under-a-rebuilt-control.jcd";
  ASSERT_EQ(Run({"Open " + file}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  ASSERT_TRUE(Ring());
  const std::string control = Serial(Controls()[0]);
  const ON_NurbsSurface rest = OnlyControl()->m_surface[ON_MorphControl::rest];
  ASSERT_FALSE(rest.IsPeriodic(0));
  ASSERT_TRUE(rest.IsClosed(0));
  const std::shared_ptr<const ON_Geometry> before = Ring()->m_geometry;
  const std::vector<Sample> samples = BrepSamples(*ON_Brep::Cast(before.get()), 16);
  ASSERT_GT(samples.size(), 300u);
  const std::vector<NetMap::Place> places = Places(samples);
  const std::string saved = PublicDir() + "/rebuilt-before.jcd", after_refusal = PublicDir() + "/rebuilt-refused.jcd";
  // Compared with the control's points off (their places are not the
  // document's geometry).
  ASSERT_EQ(Run({"PointsOff " + control, "Save " + saved}), 0) << Output();
  const char* const refused = "cannot follow its control within 0.002";
  struct Case {
    const char* what;
    std::vector<std::string> edit;
    bool refused;
    double within;
  } cases[] = {
      {"inner row turned 3 degrees", {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "3"},
       false, kFollows},
      {"outer row scaled by 1.05",
       {"Stiakifir => any", "pick #2/cv:1,1", "Enter", "Direction", "Enter", "SelectAll", "Enter", "1.05"}, false,
       kFollows},
      {"one point moved 0.2 along the normal", {"Gripouplen => any", "pick #2/cv:4,1", "Enter", "0.2"},
       false, kFollows},
      {"inner row turned 30 degrees: the net folds",
       {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "30"}, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run({"SelNone", "PointsOn " + control}), 0) << Output();
    std::vector<std::string> edit;
    for (const std::string& line : c.edit) edit.push_back(Replace(line, "#2", control));
    edit.push_back("Esc");
    ASSERT_EQ(Run(edit), 0) << Output();
    const std::string out = Output();
    if (c.refused) {
      // One line, and nothing written: the band, the control, the file.
      EXPECT_NE(out.find(refused), std::string::npos) << out;
      EXPECT_EQ(out.find(refused), out.rfind(refused)) << out;
      EXPECT_EQ(Ring()->Geometry(), before.get());
      EXPECT_TRUE(rhmorph::SameShape(&OnlyControl()->m_surface[ON_MorphControl::current], &rest));
      ASSERT_EQ(Run({"PointsOff " + control, "Save " + after_refusal}), 0) << Output();
      EXPECT_EQ(jtest::FileBytes(after_refusal), jtest::FileBytes(saved));
      // What refused it: the net with its inner row turned 30 degrees folds.
      EXPECT_TRUE(Folds(InnerRowTurned(rest, 30)));
      continue;
    }
    EXPECT_EQ(out.find(refused), std::string::npos) << out;
    EXPECT_EQ(out.find("only within"), std::string::npos) << out;
    EXPECT_NE(Ring()->Geometry(), before.get());
    EXPECT_FALSE(Folds(OnlyControl()->m_surface[ON_MorphControl::current]));
    EXPECT_LT(Stray(samples, places, c.within), c.within);
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    EXPECT_EQ(Ring()->Geometry(), before.get());
  }
}

// Seen: a ring made by Raikinax with its defaults, under Thibreil's control
// with the inner ring of points turned 3 degrees, lay 0.020 off the map.
TEST_F(CaptiveTest, ARingMadeByRaikinaxFollowsItsBentControl) {
  // Its section: an ellipse 1.6 by 1.0 in its rational form, selected.
  ON_NurbsCurve section;
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(section);
  section.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  section.Translate(ON_3dVector(20, 5, 0));
  AddNamed("section", section)->Select(true);
  ASSERT_EQ(Run({"Raikinax", "dialog click 9002"}), 0) << Output();
  ASSERT_TRUE(Ring());
  ASSERT_EQ(Run({"SelNone", "Thibreil", "pick " + Serial(Ring())}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  const std::string control = Serial(Controls()[0]);
  const std::vector<Sample> samples = BrepSamples(*ON_Brep::Cast(Ring()->Geometry()), 16);
  ASSERT_GT(samples.size(), 150u);
  const std::vector<NetMap::Place> places = Places(samples);
  ASSERT_EQ(Run({"SelNone", "PointsOn " + control, "Fiavepoum => any", "pick " + control + "/cv:1,0", "Enter",
                 "Direction", "Enter", "3", "Esc"}),
            0)
      << Output();
  const ON_Brep* after = Ring() ? ON_Brep::Cast(Ring()->Geometry()) : nullptr;
  ASSERT_TRUE(after && after->IsValid());
  EXPECT_LT(Stray(samples, places, kFollows), kFollows);
}

// Seen: the band under Thibreil's control with a circle and a rational arc
// captured by the same control, the control's inner ring of points turned 3
// degrees by Fiavepoum: the band landed within 0.0005 of the map, but the
// circle 0.129 off and the arc 0.41, silently (at 30 degrees 1.70 and 2.07).
// Every point of both curves lands within 0.002 of where the map (worked
// here from the control's nets) sends the curve as captured: each curve keeps
// its parameters, so its point at t is measured against the image of the
// captured curve's point at t, 2,000 times along it.
TEST_F(CaptiveTest, CapturedCurvesFollowTheirBentControl) {
  const std::string file = std::string(JCAD_SHARED_FIXTURES) + "/band-with-captured-curves.jcd";
  ASSERT_EQ(Run({"Open " + file}), 0) << Output();
  ASSERT_EQ(Controls().size(), 1u);
  const std::string control = Serial(Controls()[0]);
  const std::vector<const CRhinoObject*> held = CaptivesOf(Controls()[0]);
  struct Captured {
    ON_UUID id;
    std::shared_ptr<const ON_Geometry> before;
    std::vector<double> ts;
    std::vector<NetMap::Place> places;
  };
  std::vector<Captured> curves;
  const NetMap map(OnlyControl()->m_surface[ON_MorphControl::rest]);
  for (const CRhinoObject* o : held) {
    const ON_Curve* c = ON_Curve::Cast(o->Geometry());
    if (!c) continue;
    Captured k{o->Id(), o->m_geometry, {}, {}};
    constexpr int kAlong = 2000;
    for (int i = 0; i <= kAlong; i++) {
      k.ts.push_back(c->Domain().ParameterAt(i / (double)kAlong));
      k.places.push_back(map.Locate(c->PointAt(k.ts.back())));
    }
    curves.push_back(k);
  }
  ASSERT_EQ(curves.size(), 2u);  // the circle and the arc
  for (const char* degrees : {"3", "30"}) {
    SCOPED_TRACE(std::string(degrees) + " degrees");
    ASSERT_EQ(Run({"SelNone", "PointsOn " + control, "Fiavepoum => any", "pick " + control + "/cv:1,0", "Enter",
                   "Direction", "Enter", degrees, "Esc"}),
              0)
        << Output();
    EXPECT_EQ(Output().find("follows its control only within"), std::string::npos) << Output();
    const ON_NurbsSurface& now = OnlyControl()->m_surface[ON_MorphControl::current];
    for (const Captured& k : curves) {
      const CRhinoObject* o = Doc().LookupObject(k.id);
      const ON_Curve* after = o ? ON_Curve::Cast(o->Geometry()) : nullptr;
      ASSERT_TRUE(after && after->IsValid());
      const ON_Curve* before = ON_Curve::Cast(k.before.get());
      EXPECT_EQ(after->Domain()[0], before->Domain()[0]);
      EXPECT_EQ(after->Domain()[1], before->Domain()[1]);
      EXPECT_EQ(after->IsClosed(), before->IsClosed());
      double worst = 0, moved = 0;
      for (size_t i = 0; i < k.ts.size(); i++) {
        const ON_3dPoint want = NetMap::Image(now, k.places[i]);
        worst = std::max(worst, after->PointAt(k.ts[i]).DistanceTo(want));
        moved = std::max(moved, before->PointAt(k.ts[i]).DistanceTo(want));
      }
      EXPECT_GT(moved, 0.1);  // the map bends the curve
      EXPECT_LT(worst, kFollows);
    }
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
  }
}


// A captive's dense samples before an edit and their places on the control's
// rest net: a brep's grid over each face (`across` steps each way) inside its
// trims, a curve's points at kAlong equal steps of its parameter.
struct Held {
  ON_UUID id = ON_nil_uuid;
  std::shared_ptr<const ON_Geometry> before;
  std::vector<Sample> samples;
  std::vector<double> ts;
  std::vector<NetMap::Place> places;
};

Held Hold(const CRhinoObject* o, const NetMap& map, int across) {
  constexpr int kAlong = 2000;
  Held h;
  h.id = o->Id();
  h.before = o->m_geometry;
  if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) {
    h.samples = BrepSamples(*b, across);
    for (const Sample& s : h.samples) h.places.push_back(map.Locate(s.p));
  } else if (const ON_Curve* c = ON_Curve::Cast(o->Geometry())) {
    for (int i = 0; i <= kAlong; i++) {
      h.ts.push_back(c->Domain().ParameterAt(i / (double)kAlong));
      h.places.push_back(map.Locate(c->PointAt(h.ts.back())));
    }
  }
  return h;
}

// How far the captive now lies from the map's images of its samples (against
// the current net): a face's point at the sample's parameters, or where that
// is not within `within`, the brep's nearest point; a curve's point at the
// sample's parameter.
double HeldStray(const CRhinoDoc& doc, const Held& h, const ON_NurbsSurface& current, double within) {
  const CRhinoObject* o = doc.LookupObject(h.id);
  if (!o) return INFINITY;
  double worst = 0;
  if (const ON_Brep* b = ON_Brep::Cast(o->Geometry())) {
    for (size_t k = 0; k < h.samples.size(); k++) {
      const ON_3dPoint want = NetMap::Image(current, h.places[k]);
      const Sample& s = h.samples[k];
      double d = s.face < b->FaceCount() ? b->Face(s.face)->PointAt(s.u, s.v).DistanceTo(want) : INFINITY;
      if (!(d < within)) d = std::min(d, DistanceTo(*b, want));
      worst = std::max(worst, d);
    }
  } else if (const ON_Curve* c = ON_Curve::Cast(o->Geometry())) {
    for (size_t k = 0; k < h.ts.size(); k++)
      worst = std::max(worst, c->PointAt(h.ts[k]).DistanceTo(NetMap::Image(current, h.places[k])));
  } else {
    return INFINITY;
  }
  return worst;
}

// Seen: the band under Thibreil's control with a circle, a rational arc, a
// degree-5 curve and a polyline captured too, one point of the inner ring
// moved 1 along the normal by Keiriaram: "follows its control only within
// 0.002464", though every captive lay within 0.0019 of the map: the band's
// check blamed the stray of samples on a face's rim (no three in a row
// inside its trims along u) on v alone and cut v again and again; and with the
// inner ring turned 60 degrees (the net folds over: its normal turns, worked
// from the nets below) a captured curve was cut to 517 points and kept
// "only within 3.335"; at 30 degrees the degree-5 curve of 12 points was
// kept with 482. On a control with a crease, the control turned whole left
// the band 0.00137 off. On Thibreil's rings (one closed surface), the outer
// row scaled by 0.8 or one point moved 0.5 left them 0.003 to 0.0095 off with
// no line (rings of round, D, flat and the example section at size 13, and
// the D ring of size 25). Each captive now lands within 0.002 of the map
// worked from the control's nets (dense samples of the captive before the
// edit against the map's images of them), or the edit is refused with one
// line and the document left byte for byte as it was. Seen since: an edit a
// captive could not follow within 0.002 but within 0.01 was kept with
// "only within" (a point beside a crease moved 0.01: 0.0088), and one it
// followed within 0.0017 was said to stray 0.00366: the figure is now the
// true one, and any edit it exceeds the aim by is refused.
TEST_F(CaptiveTest, CaptivesFollowStrongEditsOrTheEditIsRefused) {
  const char* const refused = "cannot follow its control within 0.002";
  const ON_Xform rigid = ON_Xform::RotationTransformation(0.7, ON_3dVector(0.3, 1, 0.2), ON_3dPoint(1, 2, 3));
  struct Case {
    const char* what;
    const char* file;
    bool curves_alone;  // the band deleted first
    std::vector<std::string> edit;  // empty: the whole control moved by `rigid`
    bool refused;
    double within;
    // With no file: the section Taifeikirk sweeps into a ring of size 13
    // ("D": a half disc of radius 1.5 on a flat 3 wide; "example": the
    // example document's section).
    const char* section = nullptr;
    // A refusal whose figure lies between the aim and ten times it (an
    // edit the last head kept with "only within").
    bool near_miss = false;
  } cases[] = {
      {"four curves and the band, one point moved 1 by Keiriaram", "band-with-four-captured-curves.jcd", false,
       {"Keiriaram", "pick #2/cv:2,0", "Enter", "1"}, false, kFollows},
      {"the four curves alone, the same", "band-with-four-captured-curves.jcd", true,
       {"Keiriaram", "pick #2/cv:2,0", "Enter", "1"}, false, kFollows},
      // As captured: an inner-row point lifted along the normal (the map
      // worked from the nets agrees with the command's own check here).
      {"four curves and the band, an inner-row point lifted 0.5", "band-with-four-captured-curves.jcd", false,
       {"Gripouplen => any", "pick #2/cv:2,0", "Enter", "0.5"}, false, kFollows},
      {"four curves and the band, the next inner-row point lifted 0.5", "band-with-four-captured-curves.jcd", false,
       {"Gripouplen => any", "pick #2/cv:3,0", "Enter", "0.5"}, false, kFollows},
      // Lifted 2 it said "only within 0.00366" where the band lies within
      // 0.0017 of the map: the flat face's grid, kept to the trims by
      // their polygons, had samples inside the hole, past the inner wall.
      {"four curves and the band, the next inner-row point lifted 2", "band-with-four-captured-curves.jcd", false,
       {"Gripouplen => any", "pick #2/cv:3,0", "Enter", "2"}, false, kFollows},
      {"the four curves alone, the inner row turned 30 degrees", "band-with-four-captured-curves.jcd", true,
       {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "30"}, false, kFollows},
      {"four curves and the band, the inner row turned 60 degrees: the net folds",
       "band-with-four-captured-curves.jcd", false,
       {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "60"}, true, 0},
      {"the four curves alone, the same", "band-with-four-captured-curves.jcd", true,
       {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "60"}, true, 0},
      {"the band under a rebuilt control (a crease at its seam), the control turned whole",
       "band-under-a-rebuilt-control.jcd", false, {}, false, 1e-7},
      {"the same, both rows turned 30 degrees", "band-under-a-rebuilt-control.jcd", false,
       {"Fiavepoum => any", "pick #2/cv:1,0 #2/cv:1,1", "Enter", "Direction", "Enter", "30"}, false, kFollows},
      {"the same, one point moved 0.5 along the normal", "band-under-a-rebuilt-control.jcd", false,
       {"Gripouplen => any", "pick #2/cv:4,1", "Enter", "0.5"}, false, kFollows},
      // A point beside the crease moved 0.01: the map tears along the
      // crease (a point off the net there is nearest both sides, which the
      // move turns apart), which no cut follows; it was kept "only within
      // 0.0088".
      {"the same, a point beside the crease moved 0.01", "band-under-a-rebuilt-control.jcd", false,
       {"Gripouplen => any", "pick #2/cv:1,1", "Enter", "0.01"}, true, 0, nullptr, true},
      {"Thibreil's round ring, the outer row scaled by 0.8", "round-section-ring-of-size-13.jcd", false,
       {"Stiakifir => any", "pick #2/cv:0,1", "Enter", "Direction", "Enter", "SelectAll=Yes", "Enter", "0.8"},
       false, kFollows},
      {"Thibreil's flat ring, the same", "flat-section-ring-of-size-13.jcd", false,
       {"Stiakifir => any", "pick #2/cv:0,1", "Enter", "Direction", "Enter", "SelectAll=Yes", "Enter", "0.8"},
       false, kFollows},
      {"Thibreil's flat ring, one point moved 0.5", "flat-section-ring-of-size-13.jcd", false,
       {"Gripouplen => any", "pick #2/cv:3,0", "Enter", "0.5"}, false, kFollows},
      {"Thibreil's D ring of size 13, the outer row scaled by 0.8", nullptr, false,
       {"Stiakifir => any", "pick #2/cv:0,1", "Enter", "Direction", "Enter", "SelectAll=Yes", "Enter", "0.8"},
       false, kFollows, "D"},
      {"Thibreil's ring of the example section, the same", nullptr, false,
       {"Stiakifir => any", "pick #2/cv:0,1", "Enter", "Direction", "Enter", "SelectAll=Yes", "Enter", "0.8"},
       false, kFollows, "example"},
      {"Thibreil's D ring, the outer row scaled by 0.8", "d-section-ring-of-size-25.brep", false,
       {"Stiakifir => any", "pick #2/cv:0,1", "Enter", "Direction", "Enter", "SelectAll=Yes", "Enter", "0.8"},
       false, kFollows},
      {"Thibreil's D ring, one point moved 0.5", "d-section-ring-of-size-25.brep", false,
       {"Gripouplen => any", "pick #2/cv:3,0", "Enter", "0.5"}, false, kFollows},
  };
  const std::string saved = PublicDir() + "/captives-before.jcd", after_refusal = PublicDir() + "/captives-refused.jcd";
  std::map<std::string, std::vector<Held>> held_by_file;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.file ? c.file : "";
    const bool brep = file.size() > 5 && file.substr(file.size() - 5) == ".brep";
    if (c.file) {
      ASSERT_EQ(Run({"New", (brep ? "Import " : "Open ") + std::string(JCAD_SHARED_FIXTURES) + "/" + file, "SelNone"}),
                0)
          << Output();
    } else {
      ASSERT_TRUE(SweptRing(c.section));
    }
    if (Controls().empty()) {  // a ring alone: Thibreil puts its control on
      ASSERT_TRUE(Ring());
      ASSERT_EQ(Run({"SelNone", "Thibreil", "pick " + Serial(Ring())}), 0) << Output();
    }
    std::string control;
    ASSERT_NO_FATAL_FAILURE(TheControl(c.curves_alone, &control));
    const ON_NurbsSurface rest = OnlyControl()->m_surface[ON_MorphControl::rest];
    const NetMap map(rest);
    // A file opened afresh holds the same captives under the same net: their
    // samples and places are taken once for every edit of it.
    std::vector<Held> held;
    const std::string kept_as = file + (c.curves_alone ? " alone" : "");
    const std::vector<const CRhinoObject*> captives = CaptivesOf(Controls()[0]);
    const auto kept = held_by_file.find(kept_as);
    if (c.file && kept != held_by_file.end() && kept->second.size() == captives.size()) {
      held = kept->second;
      for (size_t k = 0; k < held.size(); k++) held[k].id = captives[k]->Id(), held[k].before = captives[k]->m_geometry;
    } else {
      for (const CRhinoObject* o : captives) held.push_back(Hold(o, map, 48));
      if (c.file) held_by_file[kept_as] = held;
    }
    ASSERT_EQ(held.size(), c.curves_alone ? 4u : file.find("four") != std::string::npos ? 5u : 1u);
    ASSERT_EQ(Run({"PointsOff " + control, "Save " + saved}), 0) << Output();
    ASSERT_EQ(Run({"SelNone", "PointsOn " + control}), 0) << Output();
    const size_t from = Output().size();
    if (c.edit.empty()) {
      jtest::TestCommand cmd(L"TurnControl", [&](const CRhinoCommandContext&) {
        CRhinoObject* o = const_cast<CRhinoMorphControl*>(Controls()[0]);
        if (!o->m_grips) return CRhinoCommand::failure;
        // Every point taken first: moving one of a seam's twins moves the other.
        std::vector<ON_3dPoint> at;
        for (int k = 0; k < o->m_grips->GripCount(); k++) at.push_back(o->m_grips->Grip(k)->Point().point);
        for (int k = 0; k < o->m_grips->GripCount(); k++) o->m_grips->Grip(k)->MoveGrip(rigid * at[(size_t)k]);
        kit::GripOwnerCommit(Doc(), o, kit::CommitFlagsOf(kit::GripVariant::D));
        return CRhinoCommand::success;
      });
      ASSERT_EQ(Run({"TurnControl"}), 0) << Output();
    } else {
      std::vector<std::string> edit;
      for (const std::string& line : c.edit) edit.push_back(Replace(line, "#2", control));
      edit.push_back("Esc");
      ASSERT_EQ(Run(edit), 0) << Output();
    }
    const std::string out = Output().substr(from);
    if (c.refused) {
      EXPECT_NE(out.find(refused), std::string::npos) << out;
      EXPECT_EQ(out.find(refused), out.rfind(refused)) << out;
      for (const Held& h : held) EXPECT_EQ(Doc().LookupObject(h.id)->m_geometry, h.before);
      ASSERT_EQ(Run({"PointsOff " + control, "Save " + after_refusal}), 0) << Output();
      EXPECT_EQ(jtest::FileBytes(after_refusal), jtest::FileBytes(saved));
      if (c.near_miss) {
        // The figure the line gives: off by more than the aim, less than
        // ten times it (the band would lie 0.0113 off, by dense sampling in
        // ARefusedEditGivesTheTrueDistance; the 0.0088 once said was short).
        const size_t at = out.find("it would lie ");
        ASSERT_NE(at, std::string::npos) << out;
        const double lies = std::atof(out.c_str() + at + 13);
        EXPECT_GT(lies, kFollows);
        EXPECT_LT(lies, 10 * kFollows);
      } else {
        // What refused it: the turned net folds.
        EXPECT_TRUE(Folds(InnerRowTurned(rest, 60)));
      }
      continue;
    }
    EXPECT_EQ(out.find(refused), std::string::npos) << out;
    EXPECT_EQ(out.find("only within"), std::string::npos) << out;
    const ON_NurbsSurface& now = OnlyControl()->m_surface[ON_MorphControl::current];
    EXPECT_FALSE(rhmorph::SameShape(&now, &rest));
    for (const Held& h : held) {
      EXPECT_NE(Doc().LookupObject(h.id)->m_geometry, h.before);
      EXPECT_LT(HeldStray(Doc(), h, now, c.within), c.within);
      // A curve keeps its kind, degree and parameters, and a size of its
      // own: the knots the cuts added come out again where the map lets
      // them (a polyline keeps a corner wherever the bend needs one).
      const ON_Curve* before = ON_Curve::Cast(h.before.get());
      const ON_NurbsCurve* after = ON_NurbsCurve::Cast(Doc().LookupObject(h.id)->Geometry());
      if (!before) continue;
      ASSERT_TRUE(after);
      EXPECT_EQ(after->Domain()[0], before->Domain()[0]);
      EXPECT_EQ(after->Domain()[1], before->Domain()[1]);
      EXPECT_EQ(after->Degree(), before->Degree());
      if (after->Degree() > 1) { EXPECT_LE(after->CVCount(), 128); }
      // A polyline stays a polyline through its own corners' images.
      ON_NurbsCurve own;
      if (after->Degree() == 1 && before->GetNurbForm(own)) {
        for (int k = 0; k < own.CVCount(); k++) {
          const double t = own.m_knot[(size_t)k];
          EXPECT_NE(std::find(after->m_knot.begin(), after->m_knot.end(), t), after->m_knot.end()) << t;
        }
        // It keeps only the corners the map's bend needs, not a corner at
        // every point the map is checked at (a span of the cut polyline
        // holds four or more): a chord of length s over an arc of curvature
        // k strays k s^2 / 8, so a segment whose image is L long and bends
        // at most k needs at most ceil(L sqrt(k / (8 a))) chords within a
        // (here 0.0009, no more than the least a corner is sought within),
        // and one more where corners stand only at checked points. L and k
        // are worked from the images of the dense samples above (here 79
        // corners kept of at most 139, 271 of at most 759).
        int need = 1;
        for (int k = 0; k + 1 < own.CVCount(); k++) {
          const double t0 = own.m_knot[(size_t)k], t1 = own.m_knot[(size_t)k + 1];
          std::vector<ON_3dPoint> im;
          for (size_t i = 0; i < h.ts.size(); i++)
            if (h.ts[i] >= t0 && h.ts[i] <= t1) im.push_back(NetMap::Image(now, h.places[i]));
          double length = 0, bend = 0;
          for (size_t i = 1; i < im.size(); i++) length += im[i].DistanceTo(im[i - 1]);
          for (size_t i = 1; i + 1 < im.size(); i++) {
            const double step = 0.5 * (im[i].DistanceTo(im[i - 1]) + im[i + 1].DistanceTo(im[i]));
            if (step > 1e-9) bend = std::max(bend, ((im[i - 1] - im[i]) + (im[i + 1] - im[i])).Length() / (step * step));
          }
          need += (int)std::ceil(length * std::sqrt(bend / (8 * 0.0009))) + 1 + 1;
        }
        EXPECT_LE(after->CVCount(), need);
        // And each segment kept lies within the aim of the map along it,
        // 32 points a segment, not at its corners alone.
        double worst = 0;
        for (int k = 0; k + 1 < after->CVCount(); k++)
          for (int i = 1; i < 32; i++) {
            const double t = after->m_knot[(size_t)k] + (after->m_knot[(size_t)k + 1] - after->m_knot[(size_t)k]) * i / 32;
            worst = std::max(worst, after->PointAt(t).DistanceTo(NetMap::Image(now, map.Locate(before->PointAt(t)))));
          }
        EXPECT_LT(worst, kFollows);
      }
    }
  }
}


// The largest of a distance found by dense sampling: `at(x, d)` gives the
// distance d at parameters x (false outside what is sampled), first on a
// grid of `steps` equal steps each way (`dims` of them), then about the
// largest found, level by level, on grids `finer` times finer over the cells
// about them, the largest `top` of each level looked at on the next (a
// stray runs up steeply beside a fold, over less than a step).
template <class At>
double Densest(int dims, int steps, int top, int finer, int levels, const At& at) {
  struct Found {
    double d, x[2];
  };
  std::vector<Found> all;
  const int n1 = dims == 2 ? steps : 0;
  for (int i = 0; i <= steps; i++)
    for (int j = 0; j <= n1; j++) {
      Found f{0, {i / (double)steps, j / (double)steps}};
      if (at(f.x, f.d)) all.push_back(f);
    }
  if (all.empty()) return NAN;
  double cell = 1.0 / steps, worst = 0;
  for (int level = 0;; level++) {
    const size_t k = std::min<size_t>((size_t)top, all.size());
    std::partial_sort(all.begin(), all.begin() + (long)k, all.end(),
                      [](const Found& a, const Found& b) { return a.d > b.d; });
    worst = std::max(worst, all[0].d);
    if (level == levels) return worst;
    const std::vector<Found> best(all.begin(), all.begin() + (long)k);
    all.clear();
    const int m1 = dims == 2 ? finer : 0;
    for (const Found& b : best)
      for (int i = -finer; i <= finer; i++)
        for (int j = -m1; j <= m1; j++) {
          Found f{0, {b.x[0] + i * cell / finer, b.x[1] + j * cell / finer}};
          if (f.x[0] >= 0 && f.x[0] <= 1 && f.x[1] >= 0 && f.x[1] <= 1 && at(f.x, f.d)) all.push_back(f);
        }
    all.insert(all.end(), best.begin(), best.end());
    cell /= finer;
  }
}

// How much farther apart than their points two images lie across a fold.
constexpr double kStretch = 6;

// The largest distance beside a fold of the map, where the image leaps from
// one sheet to the other between points however near, and the distance
// runs up to its value at the leap on one side over less than any grid's
// step. `at(x, d, image, point)` gives the distance at parameters x, the
// map's image and the point imaged (false outside what is sampled). On a
// grid of `steps` equal steps each way, each two neighbours whose images
// lie more than `stretch` times as far apart as their points are bisected
// towards the leap (the half whose images lie farther apart kept), and both
// ends' distances taken; then the same, `levels` times, on grids of `finer`
// steps over the four cells about each of the largest `top` leaps found (a
// quarter as many each level).
template <class At>
double AtFolds(int dims, int steps, int finer, int top, int levels, double stretch, const At& at) {
  struct Leap {
    double d, x[2];
  };
  struct Sample {
    bool in = false;
    double d = 0;
    ON_3dPoint image, point;
  };
  std::vector<Leap> leaps;
  double worst = 0;
  auto sample = [&](const double* x, Sample& s) { return s.in = at(x, s.d, s.image, s.point); };
  auto bisect = [&](double a0, double a1, Sample sa, double b0, double b1, Sample sb) {
    while (std::fabs(b0 - a0) + std::fabs(b1 - a1) > 1e-7) {
      const double m[2] = {0.5 * (a0 + b0), 0.5 * (a1 + b1)};
      Sample sm;
      if (!sample(m, sm)) return;
      if (sm.image.DistanceTo(sa.image) > sm.image.DistanceTo(sb.image))
        b0 = m[0], b1 = m[1], sb = sm;
      else
        a0 = m[0], a1 = m[1], sa = sm;
    }
    leaps.push_back({std::max(sa.d, sb.d), {a0, a1}});
    worst = std::max({worst, sa.d, sb.d});
  };
  // One grid over the box from `lo`, `size` wide each way.
  auto grid = [&](const double* lo, double size, int steps) {
    const int n1 = dims == 2 ? steps : 0;
    std::vector<Sample> g((size_t)(steps + 1) * (size_t)(n1 + 1));
    auto index = [&](int i, int j) { return (size_t)i * (size_t)(n1 + 1) + (size_t)j; };
    auto x = [&](int i, int j, double* out) {
      out[0] = lo[0] + size * i / steps, out[1] = dims == 2 ? lo[1] + size * j / steps : 0.0;
      return out[0] >= 0 && out[0] <= 1 && out[1] >= 0 && out[1] <= 1;
    };
    for (int i = 0; i <= steps; i++)
      for (int j = 0; j <= n1; j++) {
        double p[2];
        Sample& s = g[index(i, j)];
        if (x(i, j, p) && sample(p, s)) worst = std::max(worst, s.d);
      }
    for (int i = 0; i <= steps; i++)
      for (int j = 0; j <= n1; j++)
        for (int dir = 0; dir < dims; dir++) {
          const int i2 = i + (dir == 0), j2 = j + (dir == 1);
          if (i2 > steps || j2 > n1) continue;
          const Sample &a = g[index(i, j)], &b = g[index(i2, j2)];
          if (!a.in || !b.in || !(a.image.DistanceTo(b.image) > stretch * a.point.DistanceTo(b.point))) continue;
          double p[2], q[2];
          x(i, j, p), x(i2, j2, q);
          bisect(p[0], p[1], a, q[0], q[1], b);
        }
  };
  const double origin[2] = {0, 0};
  grid(origin, 1.0, steps);
  double cell = 1.0 / steps;
  for (int level = 0; level < levels; level++, top = std::max(1, top / 4)) {
    const size_t k = std::min<size_t>((size_t)top, leaps.size());
    std::partial_sort(leaps.begin(), leaps.begin() + (long)k, leaps.end(),
                      [](const Leap& a, const Leap& b) { return a.d > b.d; });
    const std::vector<Leap> best(leaps.begin(), leaps.begin() + (long)k);
    leaps.clear();
    for (const Leap& l : best) {
      const double lo[2] = {l.x[0] - cell, dims == 2 ? l.x[1] - cell : 0.0};
      grid(lo, 2 * cell, finer);
    }
    cell = 2 * cell / finer;
  }
  return worst;
}

// The largest distance, found by dense sampling, of `after`'s point at each
// parameter from the map's image (against `now`) of `before`'s point there:
// 2,000 equal steps, then four levels each 16 times finer about the largest;
// and at the folds the steps cross.
double DenseCurveStray(const ON_Curve& before, const ON_Curve& after, const NetMap& map, const ON_NurbsSurface& now) {
  const ON_Interval dom = before.Domain();
  const auto at = [&](const double* x, double& d, ON_3dPoint& image, ON_3dPoint& point) {
    const double t = dom.ParameterAt(x[0]);
    point = before.PointAt(t);
    image = NetMap::Image(now, map.Locate(point));
    d = after.PointAt(t).DistanceTo(image);
    return true;
  };
  ON_3dPoint image, point;
  const auto distance = [&](const double* x, double& d) { return at(x, d, image, point); };
  return std::max(Densest(1, 2000, 8, 16, 4, distance), AtFolds(1, 2000, 16, 8, 3, kStretch, at));
}

// The same for a brep whose faces keep their parameters: a 32 x 32 grid over
// each face inside its trims, then three levels each 8 times finer about the
// largest four (a smooth peak is found to a 512th of a cell, far inside
// the 5 % a figure may overstate by), and at the folds a 64 x 64 grid
// crosses, the largest 64 leaps looked at again (the largest strays lie
// at one or two folds a face); and each edge as a
// curve, against `edges`, the brep as the map at
// rest rebuilds it (its edges in the parameters the deformed edges keep).
double DenseBrepStray(const ON_Brep& before, const ON_Brep& edges, const ON_Brep& after, const NetMap& map,
                      const ON_NurbsSurface& now) {
  if (before.FaceCount() != after.FaceCount() || edges.EdgeCount() != after.EdgeCount()) return NAN;
  double worst = 0;
  for (int f = 0; f < before.FaceCount(); f++) {
    const ON_BrepFace* b = before.Face(f);
    const auto at = [&](const double* x, double& d, ON_3dPoint& image, ON_3dPoint& p) {
      const double u = b->Domain(0).ParameterAt(x[0]), v = b->Domain(1).ParameterAt(x[1]);
      p = b->PointAt(u, v);
      if (!(DistanceTo(before, p) < 1e-6)) return false;  // outside the trims
      image = NetMap::Image(now, map.Locate(p));
      d = after.Face(f)->PointAt(u, v).DistanceTo(image);
      return true;
    };
    ON_3dPoint image, point;
    const auto distance = [&](const double* x, double& d) { return at(x, d, image, point); };
    const double d = std::max(Densest(2, 32, 4, 8, 3, distance), AtFolds(2, 64, 8, 64, 3, kStretch, at));
    if (!std::isnan(d)) worst = std::max(worst, d);
  }
  for (int e = 0; e < edges.EdgeCount(); e++) {
    const double d = DenseCurveStray(*edges.Edge(e), *after.Edge(e), map, now);
    worst = std::max(worst, d);
  }
  return worst;
}

// The figure a refusal's line gives ("it would lie X off"), NaN without one.
double LiesOff(const std::string& out) {
  const size_t at = out.find("it would lie ");
  return at == std::string::npos ? NAN : std::atof(out.c_str() + at + 13);
}

// Seen: an edit no captive can follow is refused with "it would lie X off",
// X the check's bound from halving its samples against the map's images,
// never held to the captive's true distance: a point beside the rebuilt
// control's crease moved 0.01 said 0.008788 where the band lies 0.0113 off
// (the map tears there, and the halving stopped at the tear), and the inner
// row turned 30 degrees said 5.796 where the band lies 5.06 off (beside the
// fold the bound kept what the quadratics put across the jump); later the
// same edit said 5.119 and the band kept under four captured curves, its
// inner row turned 60 degrees, said 5.1, where the bands lie 5.37 and 5.54
// off at a fold that runs between two rows of check points (the stray
// climbs to it over less than a step, and the quadratics through the
// samples stay below it). Here each
// captive deformed as the refused edit would leave it is sampled densely
// against the map worked from the control's nets, its faces, edges and
// curves: the figure is never below the largest distance found, and at most
// 5 % above it (a figure a user reads to two digits to judge how far to
// take an edit back; more would mislead by a unit of the second digit).
// Each edit is made twice: by the command, whose line is the one checked,
// and by moving the control's grips to the net worked out here, whose
// would-be captives are sampled; both lines give the same figure.
TEST_F(CaptiveTest, ARefusedEditGivesTheTrueDistance) {
  constexpr double kAbove = 0.05;    // how far the figure may overstate the distance
  constexpr double kPrinted = 5e-4;  // the figure's four digits
  // A point beside the crease moved 0.01 along the net's normal at its own
  // Greville place.
  const auto beside_crease = [](const ON_NurbsSurface& s) {
    ON_NurbsSurface out = s;
    ON_3dPoint p, at;
    ON_3dVector su, sv;
    s.GetCV(1, 1, p);
    auto greville = [&](int dir, int i) {
      double sum = 0;
      for (int k = 0; k < s.Degree(dir); k++) sum += s.m_knot[dir][(size_t)(i + k)];
      return sum / s.Degree(dir);
    };
    s.Evaluate(greville(0, 1), greville(1, 1), 1, at, &su, &sv);
    out.SetCV(1, 1, p + ON_CrossProduct(su, sv).UnitVector() * 0.01);
    return out;
  };
  struct Case {
    const char* what;
    const char* file;
    bool curves_alone;
    std::function<ON_NurbsSurface(const ON_NurbsSurface&)> edit;
    std::vector<std::string> command;  // the same edit by a command
  } cases[] = {
      {"the band under a rebuilt control, the inner row turned 30 degrees", "band-under-a-rebuilt-control.jcd", false,
       [](const ON_NurbsSurface& s) { return InnerRowTurned(s, 30); },
       {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "30"}},
      {"the same, a point beside the crease moved 0.01", "band-under-a-rebuilt-control.jcd", false, beside_crease,
       {"Gripouplen => any", "pick #2/cv:1,1", "Enter", "0.01"}},
      {"four curves captured with a band, the band deleted, the inner row turned 60 degrees",
       "band-with-four-captured-curves.jcd", true,
       [](const ON_NurbsSurface& s) { return InnerRowTurned(s, 60); },
       {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "60"}},
      {"four curves captured with a band, the band kept, the inner row turned 60 degrees",
       "band-with-four-captured-curves.jcd", false,
       [](const ON_NurbsSurface& s) { return InnerRowTurned(s, 60); },
       {"Fiavepoum => any", "pick #2/cv:1,0", "Enter", "Direction", "Enter", "60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run({"New", "Open " + std::string(JCAD_SHARED_FIXTURES) + "/" + c.file, "SelNone"}), 0) << Output();
    std::string control;
    ASSERT_NO_FATAL_FAILURE(TheControl(c.curves_alone, &control));
    const ON_NurbsSurface rest = OnlyControl()->m_surface[ON_MorphControl::rest];
    const ON_NurbsSurface was = OnlyControl()->m_surface[ON_MorphControl::current];
    const ON_NurbsSurface now = c.edit(was);
    const NetMap map(rest);
    // By the command.
    std::vector<std::string> edit = {"SelNone", "PointsOn " + control};
    for (const std::string& line : c.command) edit.push_back(Replace(line, "#2", control));
    edit.push_back("Esc");
    size_t from = Output().size();
    ASSERT_EQ(Run(edit), 0) << Output();
    const double by_command = LiesOff(Output().substr(from));
    ASSERT_FALSE(std::isnan(by_command)) << Output().substr(from);
    // By the grips: each captive as the edit would leave it, then the commit
    // that refuses it.
    std::vector<std::pair<const CRhinoObject*, std::unique_ptr<CRhinoObject>>> would;
    jtest::TestCommand cmd(L"BendControl", [&](const CRhinoCommandContext&) {
      CRhinoObject* o = const_cast<CRhinoMorphControl*>(Controls()[0]);
      if (!o->m_grips) return CRhinoCommand::failure;
      // Each grip to the edited net's point where it stood on the net (a
      // seam's twins both).
      for (int k = 0; k < o->m_grips->GripCount(); k++) {
        const ON_3dPoint p = o->m_grips->Grip(k)->Point().point;
        for (int i = 0; i < was.CVCount(0); i++)
          for (int j = 0; j < was.CVCount(1); j++) {
            ON_3dPoint a, b;
            was.GetCV(i, j, a), now.GetCV(i, j, b);
            if (a.DistanceTo(p) < 1e-9 && a.DistanceTo(b) > 0) o->m_grips->Grip(k)->MoveGrip(b);
          }
      }
      for (const CRhinoObject* captive : CaptivesOf(o)) {
        CRhinoObjectGrips* g = RhinoTurnOnCaptiveGrips(CRhinoMorphControl::Cast(o), captive);
        would.emplace_back(captive, g ? g->NewObject() : nullptr);
      }
      kit::GripOwnerCommit(Doc(), o, kit::CommitFlagsOf(kit::GripVariant::D));
      return CRhinoCommand::success;
    });
    from = Output().size();
    ASSERT_EQ(Run({"SelNone", "PointsOn " + control, "BendControl", "PointsOff " + control}), 0) << Output();
    EXPECT_EQ(LiesOff(Output().substr(from)), by_command) << Output().substr(from);
    double worst = 0;
    for (const auto& [captive, after] : would) {
      ASSERT_TRUE(after);
      double d = NAN;
      if (const ON_Curve* a = ON_Curve::Cast(after->Geometry()))
        d = DenseCurveStray(*ON_Curve::Cast(captive->Geometry()), *a, map, now);
      else if (const ON_Brep* b = ON_Brep::Cast(after->Geometry())) {
        ON_MorphControl at_rest = *OnlyControl();
        at_rest.m_surface[ON_MorphControl::current] = rest;
        const std::unique_ptr<ON_Geometry> edges(RhinoMorphGeometry(at_rest, *captive->Geometry()));
        ASSERT_TRUE(edges && ON_Brep::Cast(edges.get()));
        d = DenseBrepStray(*ON_Brep::Cast(captive->Geometry()), *ON_Brep::Cast(edges.get()), *b, map, now);
      }
      ASSERT_FALSE(std::isnan(d));
      worst = std::max(worst, d);
    }
    EXPECT_GT(worst, kFollows);
    EXPECT_GE(by_command, worst * (1 - kPrinted));
    EXPECT_LE(by_command, worst * (1 + kAbove));
  }
}

}  // namespace

// ---------------------------------------------------------------- platform calls

namespace {

std::vector<ON_3dPoint> Crossings(const ON_Curve& c, const ON_Brep& b, bool* ok = nullptr) {
  ON_SimpleArray<ON_Curve*> overlaps;
  ON_SimpleArray<ON_3dPoint> pts;
  const bool r = RhinoCurveBrepIntersect(&c, &b, 1e-6, overlaps, pts);
  if (ok) *ok = r;
  EXPECT_EQ(overlaps.Count(), 0);
  return std::vector<ON_3dPoint>(pts.begin(), pts.end());
}

TEST(MorphPlatform, CurveBrepIntersectionsInOrderAlongTheCurve) {
  std::unique_ptr<ON_Brep> box(jtest::MakeBoxBrep(ON_3dPoint(0, 0, 0), ON_3dPoint(1, 1, 1)));
  struct Case {
    const char* what;
    ON_3dPoint from, to;
    std::vector<ON_3dPoint> want;
  } cases[] = {
      {"through two faces", {0.5, 0.5, 3}, {0.5, 0.5, -3}, {{0.5, 0.5, 1}, {0.5, 0.5, 0}}},
      {"the other way", {0.5, 0.5, -3}, {0.5, 0.5, 3}, {{0.5, 0.5, 0}, {0.5, 0.5, 1}}},
      {"through two edges", {2, 0.5, -1}, {-1, 0.5, 2}, {{1, 0.5, 0}, {0, 0.5, 1}}},
      {"through two vertices", {-1, -1, -1}, {2, 2, 2}, {{0, 0, 0}, {1, 1, 1}}},
      {"missing", {3, 3, -1}, {3, 3, 2}, {}},
  };
  for (const Case& c : cases) {
    bool ok = false;
    const std::vector<ON_3dPoint> got = Crossings(ON_LineCurve(c.from, c.to), *box, &ok);
    EXPECT_TRUE(ok) << c.what;
    ASSERT_EQ(got.size(), c.want.size()) << c.what;
    for (size_t k = 0; k < got.size(); k++) EXPECT_LT(got[k].DistanceTo(c.want[k]), 1e-7) << c.what << " " << k;
  }
  // A NURBS curve is followed by its own parameter.
  const ON_NurbsCurve c6 = gfx::C6();  // (0..5, 0, 0)
  std::unique_ptr<ON_Brep> bar(jtest::MakeBoxBrep(ON_3dPoint(1, -1, -1), ON_3dPoint(2, 1, 1)));
  const std::vector<ON_3dPoint> got = Crossings(c6, *bar);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_LT(got[0].DistanceTo(ON_3dPoint(1, 0, 0)), 1e-7);
  EXPECT_LT(got[1].DistanceTo(ON_3dPoint(2, 0, 0)), 1e-7);
  ON_SimpleArray<ON_Curve*> overlaps;
  ON_SimpleArray<ON_3dPoint> pts;
  EXPECT_FALSE(RhinoCurveBrepIntersect(nullptr, box.get(), 1e-6, overlaps, pts));
  EXPECT_FALSE(RhinoCurveBrepIntersect(&c6, nullptr, 1e-6, overlaps, pts));
}

TEST(MorphPlatform, SurfaceRebuildToExactDegreesAndCounts) {
  const ON_NurbsSurface p4 = gfx::P4();
  std::unique_ptr<ON_NurbsSurface> r(RhinoRebuildSurface(&p4, 3, 2, 6, 5));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Degree(0), 3);
  EXPECT_EQ(r->Degree(1), 2);
  EXPECT_EQ(r->CVCount(0), 6);
  EXPECT_EQ(r->CVCount(1), 5);
  EXPECT_FALSE(r->IsRational());
  EXPECT_EQ(r->Domain(0)[1], p4.Domain(0)[1]);
  // Clamped uniform knots; the flat net is reproduced.
  EXPECT_EQ(r->Knot(0, 0), 0.0);
  EXPECT_EQ(r->Knot(0, 2), 0.0);
  EXPECT_NEAR(r->Knot(0, 3), 1.0 / 3, 1e-15);
  for (int i = 0; i <= 4; i++)
    for (int j = 0; j <= 4; j++)
      EXPECT_LT(r->PointAt(i / 4.0, j / 4.0).DistanceTo(p4.PointAt(i / 4.0, j / 4.0)), 1e-9);
  // A closed surface stays closed.
  std::unique_ptr<ON_Brep> wall(jtest::MakeCylinderBrep(ON_Plane::World_xy, 5, 10, false));
  const ON_Surface* s = wall->Face(0)->SurfaceOf();
  const int closed_dir = s->IsClosed(0) ? 0 : 1;
  std::unique_ptr<ON_NurbsSurface> rc(RhinoRebuildSurface(s, 3, 3, 20, 4));
  ASSERT_NE(rc, nullptr);
  EXPECT_TRUE(rc->IsClosed(closed_dir));
  for (int k = 0; k < rc->CVCount(1 - closed_dir); k++) {
    ON_3dPoint a, b;
    closed_dir == 0 ? rc->GetCV(0, k, a) : rc->GetCV(k, 0, a);
    closed_dir == 0 ? rc->GetCV(19, k, b) : rc->GetCV(k, 19, b);
    EXPECT_EQ(a, b);
  }
  for (int i = 0; i <= 50; i++) {
    const ON_3dPoint q = rc->PointAt(rc->Domain(0).ParameterAt(i / 50.0), rc->Domain(1).ParameterAt(i / 50.0));
    EXPECT_LT(std::fabs(std::hypot(q.x, q.y) - 5), 0.005) << i;
  }
  // A count not above its degree gives nothing.
  EXPECT_EQ(RhinoRebuildSurface(&p4, 3, 3, 4, 3), nullptr);
  EXPECT_EQ(RhinoRebuildSurface(&p4, 3, 1, 3, 2), nullptr);
  EXPECT_EQ(RhinoRebuildSurface(nullptr, 3, 3, 4, 4), nullptr);
}

TEST(MorphPlatform, ClampedKnotsGrevilleAndAppend) {
  ON_NurbsCurve c(3, false, 4, 6);
  ASSERT_TRUE(c.MakeClampedUniformKnotVector(2.0));
  EXPECT_EQ(c.m_knot, (std::vector<double>{0, 0, 0, 2, 4, 6, 6, 6}));
  double g[6];
  ASSERT_TRUE(c.GetGrevilleAbcissae(g));
  const double want[6] = {0, 2.0 / 3, 2, 4, 16.0 / 3, 6};
  for (int i = 0; i < 6; i++) EXPECT_NEAR(g[i], want[i], 1e-15);
  EXPECT_FALSE(c.MakeClampedUniformKnotVector(0.0));
  // Appended to an empty curve: a copy of the NURBS form.
  ON_NurbsCurve empty;
  const ON_ArcCurve circle(ON_Circle(ON_3dPoint(1, 2, 3), 4));
  ASSERT_TRUE(empty.Append(circle));
  EXPECT_TRUE(empty.IsValid());
  EXPECT_TRUE(empty.IsRational());
  EXPECT_EQ(empty.CVCount(), 9);
  for (int i = 0; i <= 8; i++)
    EXPECT_NEAR(empty.PointAt(empty.Domain().ParameterAt(i / 8.0)).DistanceTo(ON_3dPoint(1, 2, 3)), 4, 1e-12);
  EXPECT_FALSE(empty.Append(circle));  // no join onto a curve with points
}

TEST(MorphPlatform, MorphGeometryMapsEveryKind) {
  // A surface control lifted by (0, 0, 1) moves everything by that.
  ON_MorphControl up;
  up.m_kind = ON_MorphControl::surface_control;
  up.m_surface[0] = up.m_surface[1] = gfx::P4();
  up.m_surface[1].Transform(ON_Xform::TranslationTransformation(0, 0, 1));
  const ON_Point p(ON_3dPoint(0.3, 2.5, -4));
  std::unique_ptr<ON_Geometry> q(RhinoMorphGeometry(up, p));
  ASSERT_NE(q, nullptr);
  EXPECT_LT(ON_Point::Cast(q.get())->point.DistanceTo(ON_3dPoint(0.3, 2.5, -3)), 1e-9);
  const ON_Mesh m2 = gfx::M2();
  std::unique_ptr<ON_Geometry> m(RhinoMorphGeometry(up, m2));
  ASSERT_NE(m, nullptr);
  EXPECT_LT(ON_Mesh::Cast(m.get())->m_V[2].DistanceTo(ON_3dPoint(1, 1, 1)), 1e-9);
  // A curve control: beyond the end a point keeps its offset along the end
  // tangent; a turned end turns it.
  ON_MorphControl bend;
  ASSERT_TRUE(kit::StraightControlCurve(ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 3)), 1, 2, bend));
  bend.m_curve[1].SetCV(1, ON_3dPoint(3, 0, 0));  // the control now runs along +X
  std::unique_ptr<ON_Geometry> beyond(RhinoMorphGeometry(bend, ON_Point(ON_3dPoint(0, 0, 5))));
  ASSERT_NE(beyond, nullptr);
  EXPECT_LT(ON_Point::Cast(beyond.get())->point.DistanceTo(ON_3dPoint(5, 0, 0)), 1e-9);
  const ON_NurbsCurve c6 = gfx::C6();
  std::unique_ptr<ON_Geometry> c(RhinoMorphGeometry(bend, c6));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(ON_NurbsCurve::Cast(c.get())->CVCount(), 6);
  ON_MorphControl invalid;
  EXPECT_EQ(RhinoMorphGeometry(invalid, p), nullptr);
}

}  // namespace

// ------------------------------------------------------- the surface map

namespace {

// A rational surface of several spans, tilted: periodic and cubic along u
// (uneven knots, a ring of five poles about the z axis), quadratic along v
// (with a double knot, a crease, at v = 1 when asked), its weights uneven
// everywhere.
ON_NurbsSurface TiltedRationalRing(bool crease) {
  const int n0 = 8, n1 = 6;
  ON_NurbsSurface s(3, true, 4, 3, n0, n1);
  const double gaps[5] = {0.5, 0.9, 0.7, 1.1, 0.6};
  s.m_knot[0][0] = -1.0;
  for (int k = 1; k < s.KnotCount(0); k++) s.m_knot[0][(size_t)k] = s.m_knot[0][(size_t)k - 1] + gaps[(k - 1) % 5];
  s.m_knot[1] = crease ? std::vector<double>{0, 0, 1, 1, 2.2, 3.5, 3.5}
                       : std::vector<double>{0, 0, 0.9, 1.6, 2.4, 3.5, 3.5};
  const double radius[n1] = {5, 5.6, 6.1, 5.8, 6.4, 5.2}, height[n1] = {0, 0.4, 1.1, 1.6, 2.3, 3.0};
  for (int i = 0; i < n0; i++)
    for (int j = 0; j < n1; j++) {
      const double a = 2 * ON_PI * (i % 5) / 5, w = 0.7 + 0.3 * ((i % 5 + j) % 3);
      const double r = radius[j] * (1 + 0.08 * (i % 5));
      s.SetCV(i, j, ON_4dPoint(r * std::cos(a) * w, r * std::sin(a) * w, height[j] * w, w));
    }
  s.Transform(ON_Xform::RotationTransformation(0.6, ON_3dVector(1, 2, 0.5), ON_3dPoint(1, -2, 3)));
  return s;
}

// A non-rational linear x cubic net, tilted and curled.
ON_NurbsSurface CurledStrip() {
  ON_NurbsSurface s(3, false, 2, 4, 3, 7);
  s.m_knot[0] = {0, 0.4, 1};
  s.m_knot[1] = {0, 0, 0, 0.3, 1.2, 1.5, 2.5, 2.5, 2.5};
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 7; j++)
      s.SetCV(i, j, ON_3dPoint(j * 1.3 + 0.2 * i * i, i * 2.0 + 0.3 * std::sin(j), 0.5 * j * j - 0.4 * i * j + 7));
  s.Transform(ON_Xform::RotationTransformation(-0.9, ON_3dVector(0.3, -1, 2), ON_3dPoint(0, 0, 0)));
  return s;
}

}  // namespace

TEST(MorphPlatform, SurfacePatchesAgreeWithTheGeneralEvaluation) {
  struct Case {
    const char* what;
    ON_NurbsSurface s;
  } cases[] = {{"tilted rational periodic ring", TiltedRationalRing(true)}, {"curled strip", CurledStrip()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.s.IsValid());
    rhmorph::SurfacePatches fast;
    ASSERT_TRUE(fast.Make(c.s));
    // Rounding: 1e-12 of the surface's size, per unit of the shortest span
    // for each order of derivative.
    const ON_BoundingBox box = c.s.BoundingBox();
    const double size = box.m_max.DistanceTo(ON_3dPoint::Origin) + box.m_min.DistanceTo(ON_3dPoint::Origin);
    double shortest = INFINITY;
    std::vector<double> at[2];
    for (int dir = 0; dir < 2; dir++) {
      const std::vector<double>& k = c.s.m_knot[dir];
      for (int i = c.s.m_order[dir] - 2; i < c.s.m_cv_count[dir] - 1; i++) {
        if (k[(size_t)i + 1] > k[(size_t)i]) shortest = std::min(shortest, k[(size_t)i + 1] - k[(size_t)i]);
        at[dir].push_back(k[(size_t)i]);  // every knot of the domain, the seam's ends among them
      }
      at[dir].push_back(c.s.Domain(dir)[1]);
      const ON_Interval d = c.s.Domain(dir);
      at[dir].push_back(d[0] - 0.1 * d.Length());  // the end spans go on
      at[dir].push_back(d[1] + 0.05 * d.Length());
      std::mt19937 gen(7 + dir);
      std::uniform_real_distribution<double> in(d[0], d[1]);
      for (int k = 0; k < 40; k++) at[dir].push_back(in(gen));
    }
    const double tol[3] = {1e-12 * size, 1e-12 * size / shortest, 1e-12 * size / (shortest * shortest)};
    for (double u : at[0])
      for (double v : at[1]) {
        ON_3dPoint P;
        ON_3dVector want[6];
        ASSERT_TRUE(c.s.Evaluate(u, v, 2, P, &want[1], &want[2], &want[3], &want[4], &want[5]));
        want[0] = ON_3dVector(P);
        ON_3dVector got[6], point[6];
        ASSERT_TRUE(fast.Evaluate(u, v, 2, got));
        ASSERT_TRUE(fast.Evaluate(u, v, 0, point));
        EXPECT_EQ(point[0], got[0]);
        EXPECT_EQ(fast.Span(0, u), onx::FindSpan(c.s.m_order[0], c.s.m_cv_count[0], c.s.m_knot[0].data(), u));
        EXPECT_EQ(fast.Span(1, v), onx::FindSpan(c.s.m_order[1], c.s.m_cv_count[1], c.s.m_knot[1].data(), v));
        for (int n = 0; n < 6; n++)
          ASSERT_LT((got[n] - want[n]).Length(), tol[n == 0 ? 0 : n < 3 ? 1 : 2]) << u << ", " << v << " #" << n;
      }
    ON_3dVector d[6];
    EXPECT_FALSE(fast.Evaluate(NAN, 0.5, 2, d));
  }
  // Orders above 4 are not held.
  ON_NurbsSurface quintic(3, false, 6, 2, 6, 2);
  for (int dir = 0; dir < 2; dir++)
    for (int k = 0; k < quintic.KnotCount(dir); k++)
      quintic.m_knot[dir][(size_t)k] = k < quintic.m_order[dir] - 1 ? 0 : 1;
  for (int i = 0; i < 6; i++)
    for (int j = 0; j < 2; j++) quintic.SetCV(i, j, ON_3dPoint(i, j, i * j));
  rhmorph::SurfacePatches none;
  EXPECT_FALSE(none.Make(quintic));
  EXPECT_TRUE(none.Empty());
}

TEST(MorphPlatform, SurfaceMapPlacesAreTheClosestPointsAndApplyFollowsTheSurface) {
  // Points at known heights over known places of a tilted rational
  // periodic surface, near enough for each to be its point's only closest
  // place, listed so that a point's seed (the place before it) is
  // sometimes near and sometimes across the surface.
  const ON_NurbsSurface rest = TiltedRationalRing(false);
  std::unique_ptr<rhmorph::ShapeMap> map = rhmorph::ShapeMap::Make(rest);
  ASSERT_NE(map, nullptr);
  const ON_Interval d0 = rest.Domain(0), d1 = rest.Domain(1);
  std::mt19937 gen(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Known {
    double u, v, h;
  };
  std::vector<Known> known;
  std::vector<ON_3dPoint> points;
  for (int k = 0; k < 400; k++) {
    // Runs of neighbours along u, then a jump; v on either of two bands.
    const double step = 0.013;  // of the domain, between neighbours
    const double u = k % 8 == 0 || known.empty()
                         ? d0.ParameterAt(unit(gen))
                         : d0.ParameterAt(std::fmod(d0.NormalizedParameterAt(known.back().u) + step, 1.0));
    const double v = d1.ParameterAt(unit(gen) < 0.5 ? 0.02 + 0.2 * unit(gen) : 0.35 + 0.6 * unit(gen));
    const double h = 0.05 * (2 * unit(gen) - 1);
    ON_3dPoint S;
    ON_3dVector Su, Sv;
    ASSERT_TRUE(rest.Evaluate(u, v, 1, S, &Su, &Sv));
    known.push_back({u, v, h});
    points.push_back(S + ON_CrossProduct(Su, Sv).UnitVector() * h);
  }
  std::vector<rhmorph::Local> places;
  map->Locate(points, places);
  ASSERT_EQ(places.size(), points.size());
  for (size_t k = 0; k < points.size(); k++) {
    SCOPED_TRACE(k);
    // The same place (across the seam, the same point of the period).
    double du = std::fabs(places[k].p[0] - known[k].u);
    du = std::min(du, d0.Length() - du);
    EXPECT_LT(du, 1e-6 * d0.Length());
    EXPECT_LT(std::fabs(places[k].p[1] - known[k].v), 1e-6 * d1.Length());
    EXPECT_NEAR(places[k].h, known[k].h, 1e-9);
  }
  // Against the rest itself every point stays; against a copy with a row of
  // poles moved and weighted anew each image is its place's point,
  // derivatives and unit normal there.
  std::vector<ON_3dPoint> images;
  ASSERT_TRUE(map->Apply(rest, places, images));
  for (size_t k = 0; k < points.size(); k++) EXPECT_LT(images[k].DistanceTo(points[k]), 1e-9) << k;
  ON_NurbsSurface moved = rest;
  for (int j = 0; j < moved.m_cv_count[1]; j++) {
    double* cv = moved.CV(1, j);
    cv[0] += 0.7 * cv[3], cv[2] -= 0.4 * cv[3];
    cv[3] *= 1.3, cv[1] *= 1.3;
  }
  ASSERT_TRUE(map->Apply(moved, places, images));
  for (size_t k = 0; k < points.size(); k++) {
    const rhmorph::Local& l = places[k];
    ON_3dPoint S;
    ON_3dVector Su, Sv;
    ASSERT_TRUE(moved.Evaluate(l.p[0], l.p[1], 1, S, &Su, &Sv));
    const ON_3dPoint want = S + Su * l.a + Sv * l.b + ON_CrossProduct(Su, Sv).UnitVector() * l.h;
    EXPECT_LT(images[k].DistanceTo(want), 1e-12 * (1 + want.DistanceTo(ON_3dPoint::Origin))) << k;
  }
  // A point that is not finite gets a place on the surface all the same:
  // the map still applies to the points beside it.
  const std::vector<ON_3dPoint> odd = {ON_3dPoint(NAN, 0, 0), points[0]};
  map->Locate(odd, places);
  ASSERT_EQ(places.size(), 2u);
  EXPECT_TRUE(std::isfinite(places[0].p[0]) && std::isfinite(places[0].p[1]));
  ASSERT_TRUE(map->Apply(rest, places, images));
  EXPECT_LT(images[1].DistanceTo(points[0]), 1e-9);
}

// A list's places sought for some of its points only (the points a cut
// added) are the very places a search of the whole list gives them, on one
// thread as on many: a search starts from the place of the point before it
// within the list's own pieces, whichever pieces hold points to seek. An
// empty list leaves every place as it was.
TEST(MorphPlatform, SurfaceMapPlacesOfSomePointsAreThoseOfTheWholeList) {
  const ON_NurbsSurface rest = TiltedRationalRing(false);
  std::unique_ptr<rhmorph::ShapeMap> map = rhmorph::ShapeMap::Make(rest);
  ASSERT_NE(map, nullptr);
  const ON_Interval d0 = rest.Domain(0), d1 = rest.Domain(1);
  // Rows of neighbours over the surface, off it by up to 0.05: more than
  // three pieces' worth.
  std::vector<ON_3dPoint> points;
  for (int k = 0; k < 3500; k++) {
    const double u = d0.ParameterAt((k % 70 + 0.5) / 70.0), v = d1.ParameterAt(0.05 + 0.9 * (k / 70) / 50.0);
    ON_3dPoint S;
    ON_3dVector Su, Sv;
    ASSERT_TRUE(rest.Evaluate(u, v, 1, S, &Su, &Sv));
    points.push_back(S + ON_CrossProduct(Su, Sv).UnitVector() * (0.05 * std::sin(0.37 * k)));
  }
  auto same = [](const rhmorph::Local& x, const rhmorph::Local& y) {
    return !std::memcmp(x.p, y.p, sizeof x.p) && x.a == y.a && x.b == y.b && x.h == y.h &&
           !std::memcmp(x.span, y.span, sizeof x.span) && !std::memcmp(x.basis, y.basis, sizeof x.basis);
  };
  // Sought: every third point of the first 600, the first points of the
  // third piece and the last point; none in the second piece or the rest
  // of the third.
  std::vector<size_t> at;
  for (size_t k = 0; k < 600; k += 3) at.push_back(k);
  for (size_t k = 2048; k < 2060; k++) at.push_back(k);
  at.push_back(points.size() - 1);
  const EnginePool pool;
  for (int threads : {1, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    OSD_ThreadPool::DefaultPool()->Init(threads);
    std::vector<rhmorph::Local> whole, some;
    map->Locate(points, whole);
    ASSERT_EQ(whole.size(), points.size());
    some = whole;
    map->LocateAt(points, {}, some);
    for (size_t k = 0; k < points.size(); k++) ASSERT_TRUE(same(some[k], whole[k])) << k;
    for (size_t k : at) some[k] = rhmorph::Local();
    map->LocateAt(points, at, some);
    for (size_t k = 0; k < points.size(); k++) ASSERT_TRUE(same(some[k], whole[k])) << k;
  }
}
