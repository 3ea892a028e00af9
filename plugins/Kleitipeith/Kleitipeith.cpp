// Kleitipeith: balances pairs of section curves sitting on two rails of
// different curvature: each section is stretched or squeezed along its
// rail's tangent by the ratio of that rail's radius of curvature to the mean
// radius of the two (strengthened by a factor); the scaled copies are added,
// turned to run alike and lofted. Pairs are picked until Enter. Its
// command-line messages exist in English only.
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "kit/rings/loft_preset.h"
#include "kit/shell/help_prompt.h"

class CCommandKleitipeith : public kit::ShellCommand {
 public:
  CCommandKleitipeith() : kit::ShellCommand("Kleitipeith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Kleitipeith)

namespace {

constexpr double kStraight = 1.490116119385e-8;  // a curvature below this is a straight place
constexpr double kDirectionStep = 0.1;            // the parameter at which closed sections compare directions
// Closed sections are sampled this often, at equal steps of their domains,
// to see how their points pair up in the loft.
constexpr int kPairingSamples = 360;
// A pairing of closed sections whose agreement falls below this fraction of
// the best one's (a turn of more than 60 degrees between them) is twisted.
constexpr double kLeastAgreement = 0.5;

const wchar_t* const kNoRadius = L"Failed to compute radius of curvature.\n";

// The rail point nearest to p with its tangent and osculating radius.
struct RailPlace {
  ON_3dPoint point;
  ON_3dVector tangent;
  double radius = 0;
};

// What became of the rail place: found, or the message that ends the pair.
const wchar_t* MeasureRail(const ON_Curve& rail, const ON_3dPoint& near, RailPlace* place) {
  double t = 0;
  if (!rail.GetClosestPoint(near, &t)) return kNoRadius;
  place->point = rail.PointAt(t);
  place->tangent = rail.TangentAt(t);
  if (place->tangent.IsTiny(ON_ZERO_TOLERANCE))
    return L"Failed to compute radius of curvature. Curve may have stacked control points.\n";
  const ON_3dVector k = rail.CurvatureAt(t);
  if (k.Length() < kStraight) return L"Radius of curvature: infinite.\n";
  ON_Circle osculating;
  if (!osculating.Create(place->point, place->tangent, place->point + k * (2.0 / (k * k)))) return kNoRadius;
  place->radius = osculating.Radius();
  return nullptr;
}

ON_3dVector Unit(ON_3dVector v) {
  v.Unitize();
  return v;
}

// The knot value of b whose point lies nearest a's point at its first knot
// (the first of equal ones).
double SeamCandidate(const ON_NurbsCurve& a, const ON_NurbsCurve& b) {
  const ON_3dPoint target = a.PointAt(a.Knot(0));
  double best_t = b.Knot(0), best = b.PointAt(best_t).DistanceTo(target);
  for (int i = 1; i < b.KnotCount(); i++) {
    const double dist = b.PointAt(b.Knot(i)).DistanceTo(target);
    if (dist < best) best = dist, best_t = b.Knot(i);
  }
  return best_t;
}

// Turns s2 to run as s1 does (closed: its seam moved to the candidate first).
void AlignSections(const ON_NurbsCurve& s1, ON_NurbsCurve& s2, double seam) {
  ON_3dVector y;
  if (s1.IsClosed() && s2.IsClosed()) {
    s2.ChangeClosedCurveSeam(seam);
    const double e = s2.Domain()[1], h = kDirectionStep;
    const ON_3dVector d1 = Unit(s1.PointAt(h) - s1.PointAtStart());
    const ON_3dVector d2 = Unit(s2.PointAt(h) - s2.PointAtStart());
    const ON_3dVector d3 = Unit(s2.PointAt(e - h) - s2.PointAtStart());
    y = (d1 + d2).Length() > (d1 + d3).Length() ? s1.TangentAt(h) + s2.TangentAt(h)
                                                 : s1.TangentAt(h) + s2.TangentAt(e - h);
  } else {
    y = Unit(s1.PointAtEnd() - s1.PointAtStart()) + Unit(s2.PointAtEnd() - s2.PointAtStart());
  }
  if (y.Length() < 1.0) s2.Reverse();
}

// The offsets from their centre of the section's points at equal fractions
// of its domain, as the loft pairs them.
std::vector<ON_3dVector> CentredSamples(const ON_NurbsCurve& c) {
  std::vector<ON_3dVector> out;
  ON_3dVector centre(0, 0, 0);
  for (int k = 0; k < kPairingSamples; k++) {
    out.push_back(ON_3dVector(c.PointAt(c.Domain().ParameterAt((double)k / kPairingSamples))));
    centre = centre + out.back();
  }
  centre = centre * (1.0 / kPairingSamples);
  for (ON_3dVector& v : out) v = v - centre;
  return out;
}

// How well the points of closed s2, starting at its sample `shift` and
// running forwards or backwards, follow those of s1 about their centres: the
// sum of the products of their offsets. High when the rulings run alongside
// each other, negative when they cross.
double Agreement(const std::vector<ON_3dVector>& a, const std::vector<ON_3dVector>& b, int shift, bool backwards) {
  double sum = 0;
  for (int k = 0; k < kPairingSamples; k++) {
    const int j = ((shift + (backwards ? -k : k)) % kPairingSamples + kPairingSamples) % kPairingSamples;
    sum += a[(size_t)k] * b[(size_t)j];
  }
  return sum;
}

// Closed sections already seamed and turned by the nearest-knot rule: where
// that pairing twists the loft (its points meet those of the other section
// turned far round), s2's seam moves to the place that pairs best with s1's
// start, and s2 runs the way s1 does.
void UntwistSections(const ON_NurbsCurve& s1, ON_NurbsCurve& s2) {
  const std::vector<ON_3dVector> a = CentredSamples(s1), b = CentredSamples(s2);
  double best = -INFINITY;
  int best_shift = 0;
  bool best_backwards = false;
  for (int k = 0; k < kPairingSamples; k++)
    for (bool backwards : {false, true}) {
      const double v = Agreement(a, b, k, backwards);
      if (v > best) best = v, best_shift = k, best_backwards = backwards;
    }
  if (!(best > 0) || Agreement(a, b, 0, false) >= kLeastAgreement * best) return;
  s2.ChangeClosedCurveSeam(s2.Domain().ParameterAt((double)best_shift / kPairingSamples));
  if (best_backwards) s2.Reverse();
}

// Adds the loft of the two sections: one surface, else the valid surfaces
// joined, else each as its own one-face brep.
void AddLoft(CRhinoDoc& doc, const ON_NurbsCurve& s1, const ON_NurbsCurve& s2) {
  kit::LoftPreset loft({&s1, &s2}, kit::kSolidLoftType);
  std::vector<std::unique_ptr<ON_NurbsSurface>> surfaces = loft.Surfaces();
  if (surfaces.size() == 1) {
    if (doc.AddSurfaceObject(*surfaces[0])) doc.Redraw();
    return;
  }
  std::vector<std::unique_ptr<ON_Brep>> faces;
  ON_SimpleArray<const ON_Brep*> in;
  for (const auto& s : surfaces) {
    if (!s->IsValid()) continue;
    std::unique_ptr<ON_Brep> b(ON_Brep::New());
    if (!b->NewFace(*s)) continue;
    in.Append(b.get());
    faces.push_back(std::move(b));
  }
  if (faces.empty()) return;
  ON_SimpleArray<ON_Brep*> joined;
  if (RhinoJoinBreps(in, joined, doc.AbsoluteTolerance()) && joined.Count() > 0) {
    for (ON_Brep* b : joined) {
      doc.AddBrepObject(*b);
      delete b;
    }
  } else {
    for (const auto& b : faces) doc.AddBrepObject(*b);
  }
  doc.Redraw();
}

// One pair: rails matched and measured, the sections scaled, added, aligned
// and lofted. The rails swap when S1 lies nearer B (kept for later pairs).
CRhinoCommand::result ProcessPair(CRhinoDoc& doc, const ON_Curve*& rail_a, const ON_Curve*& rail_b,
                                  const ON_Curve& s1, const ON_Curve& s2, double factor) {
  const ON_3dPoint c1 = s1.BoundingBox().Center(), c2 = s2.BoundingBox().Center();
  double ta = 0, tb = 0;
  if (!rail_a->GetClosestPoint(c1, &ta) || !rail_b->GetClosestPoint(c1, &tb)) {
    RhinoApp().Print(L"%ls", kNoRadius);
    return CRhinoCommand::failure;
  }
  if (rail_a->PointAt(ta).DistanceTo(c1) > rail_b->PointAt(tb).DistanceTo(c1)) std::swap(rail_a, rail_b);
  RailPlace a, b;
  const wchar_t* why = MeasureRail(*rail_a, c1, &a);
  if (!why) why = MeasureRail(*rail_b, c2, &b);
  if (why) {
    RhinoApp().Print(L"%ls", why);
    return CRhinoCommand::failure;
  }
  const double standard = (a.radius + b.radius) * 0.5;
  if (standard == 0.0) {
    RhinoApp().Print(L"Failed to compute standard_radius.\n");
    return CRhinoCommand::failure;
  }
  const double sa = (a.radius / standard - 1.0) * factor + a.radius / standard;
  const double sb = (b.radius / standard - 1.0) * factor + b.radius / standard;

  ON_NurbsCurve n1, n2;
  if (!s1.GetNurbForm(n1, 0.0) || !n1.IsValid()) {
    RhinoApp().Print(L"Failed to make curve_new1.\n");
    return CRhinoCommand::failure;
  }
  if (!s2.GetNurbForm(n2, 0.0) || !n2.IsValid()) {
    RhinoApp().Print(L"Failed to make curve_new2.\n");
    return CRhinoCommand::failure;
  }
  // One-directional scales along each rail's tangent through its point.
  n1.Transform(ON_Xform::ScaleTransformation(ON_Plane(a.point, a.tangent), 1, 1, sa));
  n2.Transform(ON_Xform::ScaleTransformation(ON_Plane(b.point, b.tangent), 1, 1, sb));
  const double seam = SeamCandidate(n1, n2);
  doc.AddCurveObject(n1);
  doc.AddCurveObject(n2);
  if (n1.IsClosed() != n2.IsClosed()) {
    RhinoApp().Print(L"Unable to loft - select either open or closed curves, but not both.");
    return CRhinoCommand::cancel;
  }
  AlignSections(n1, n2, seam);
  if (n1.IsClosed() && n2.IsClosed()) UntwistSections(n1, n2);
  AddLoft(doc, n1, n2);
  return CRhinoCommand::success;
}

}  // namespace

CRhinoCommand::result CCommandKleitipeith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject gr;
  gr.SetGeometryFilter(ON::curve_object);
  gr.SetCommandPrompt(kit::Text(L"Select 2 rail curves", L"２本のレール線を選択。コマンドヘルプは'H'キー。"));
  if (!kit::GetObjectsWithHelpKey(gr, *this, 2, 2)) return CRhinoCommand::failure;
  const ON_Curve* rail_a = gr.Object(0).Curve();
  const ON_Curve* rail_b = gr.Object(1).Curve();
  if (!rail_a || !rail_b) return CRhinoCommand::failure;

  // The prompt's result is not tested: the getter's number goes on.
  CRhinoGetNumber gn;
  gn.SetDefaultNumber(1.0);
  gn.SetCommandPrompt(kit::Text(L"Intensification factor",
                                L"バランス修正のための補正値を入力。デフォルト値より大きくするとよりメリハリがつきます。"));
  gn.GetNumber();
  const double factor = gn.Number();

  for (;;) {
    CRhinoGetObject gs;
    gs.EnablePreSelect(false, true);
    gs.SetGeometryFilter(ON::curve_object);
    gs.EnableSubObjectSelect(true);
    gs.SetCommandPrompt(kit::Text(L"Select a couple of curves or edges.Press Enter when finished",
                                  L"セットになる曲線、もしくはエッジを２本ごとに選択していきます。終了するにはEnterキーを押してください"));
    gs.GetObjects(2, 2);
    if (gs.CommandResult() != CRhinoCommand::success) return gs.CommandResult();
    if (gs.ObjectCount() < 2) return CRhinoCommand::failure;
    const ON_Curve* s1 = gs.Object(0).Curve();
    const ON_Curve* s2 = gs.Object(1).Curve();
    if (!s1 || !s2) return CRhinoCommand::failure;
    const CRhinoCommand::result r = ProcessPair(*doc, rail_a, rail_b, *s1, *s2, factor);
    if (r != CRhinoCommand::success) return r;
  }
}
