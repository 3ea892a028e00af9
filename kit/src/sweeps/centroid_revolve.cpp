#include "kit/sweeps/centroid_revolve.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/grips/curve_centres.h"
#include "kit/shell/help_prompt.h"
#include "kit/shell/run_bounds.h"
#include "kit/transforms/drag.h"
#include "rhino_brep_borders.h"

namespace kit {

namespace {

constexpr unsigned int kSolidPattern = 0xFFFFFFFF;  // all 32 pattern bits set
constexpr int kProfileOrder = 4;                    // degree 3 point profiles
constexpr double kWholeLength = 1e-8;               // fractional tolerance of GetLength
constexpr int kFanMaxHalvings = 40;                 // depth of the fold test's halvings of a span
constexpr int kFanSamplesPerSpan = 16;              // points per span without a hull (a weight not positive)

std::unique_ptr<ON_NurbsCurve> PointProfile(const ON_3dPoint* points, int count) {
  auto nc = std::make_unique<ON_NurbsCurve>();
  if (!nc->CreateClampedUniformNurbs(3, kProfileOrder, count, points, 1.0) || !nc->IsValid()) return nullptr;
  return nc;
}

// The revolve axis through C and T: C to T, or C to C + n when T = C (the
// same line), so that a height of 0 still has an axis.
ON_Line CentreToTop(const ON_3dPoint& c, const ON_3dVector& n, const ON_3dPoint& t) {
  return t.DistanceTo(c) > 0 ? ON_Line(c, t) : ON_Line(c, c + n);
}

}  // namespace

bool MakeRevolveFrame(const ON_Curve& curve, int cv_count, RevolveFrame* frame) {
  std::unique_ptr<ON_NurbsCurve> a(RhinoRebuildCurve(&curve, kRevolveRebuildDegree, cv_count));
  if (!a) return false;
  frame->centre = CurveSampleCentroid(*a, CentroidForm::HundredSample);
  frame->normal = CurveMeanNormal(*a).normal;
  frame->analysis = std::move(a);
  return true;
}

const TwoTexts kFoldedFanMessage = {
    L"Error!!! The curve is not star-shaped about its centre: a ray from the centre crosses it more than once, so "
    L"the surface would fold over itself.\n",
    L"Error!!! 曲線が中心に対して星形ではありません。中心から伸ばした直線が曲線と2回以上交わるため、"
    L"サーフェスが折り重なります。\n"};

namespace {

// A piece of a curve seen along the fan's axis: its control points as
// weighted offsets from the centre (w x, w y) and weights w, so the piece is
// their weighted mean and with positive weights lies in their hull.
struct FanPiece {
  std::vector<ON_3dPoint> q;  // (w x, w y, w)
};

// True when the angle round the centre is monotone over the whole piece and
// turns less than half a turn: its control points lie in an open half-plane
// through the centre (so does the piece), and the Bernstein coefficients of
// x y' - y x' (of degree 2p - 1 from the product of the points and their
// differences) share a sign, to rounding. Then the angles at the piece's ends
// tell all it does in between.
bool TurnsOneWay(const FanPiece& f) {
  const int p = (int)f.q.size() - 1;
  if (p < 1) return true;
  const ON_3dPoint& q0 = f.q[0];
  double lo = 0, hi = 0;
  for (const ON_3dPoint& q : f.q) {
    if (!(q.z > 0) || (q.x == 0 && q.y == 0)) return false;
    const double a = std::atan2(q0.x * q.y - q0.y * q.x, q0.x * q.x + q0.y * q.y);
    lo = std::min(lo, a), hi = std::max(hi, a);
  }
  if (!(hi - lo < ON_PI)) return false;
  auto binomial = [](int n, int k) {
    double b = 1;
    for (int i = 1; i <= k; i++) b = b * (n - k + i) / i;
    return b;
  };
  std::vector<double> coef(2 * p, 0.0), size(2 * p, 0.0);
  for (int i = 0; i <= p; i++)
    for (int j = 0; j < p; j++) {
      const double dx = f.q[j + 1].x - f.q[j].x, dy = f.q[j + 1].y - f.q[j].y;
      const double m = binomial(p, i) * binomial(p - 1, j) / binomial(2 * p - 1, i + j);
      coef[i + j] += m * (f.q[i].x * dy - f.q[i].y * dx);
      size[i + j] += m * std::hypot(f.q[i].x, f.q[i].y) * std::hypot(dx, dy);
    }
  bool up = true, down = true;
  for (int k = 0; k < 2 * p; k++) {
    const double noise = 1e-12 * size[k];  // rounding of the products
    up = up && coef[k] >= -noise;
    down = down && coef[k] <= noise;
  }
  return up || down;
}

// The part of a span of the curve over [a, b] as a FanPiece seen from the
// frame's origin in its plane; false when it has no single-span NURBS form or
// a weight is not positive.
bool FanPieceOf(const ON_NurbsCurve& nc, double a, double b, const ON_Plane& frame, FanPiece& f) {
  std::unique_ptr<ON_Curve> part(ON_TrimCurve(nc, ON_Interval(a, b)));
  const ON_NurbsCurve* span = ON_NurbsCurve::Cast(part.get());
  if (!span || span->CVCount() != span->Order()) return false;
  f.q.clear();
  for (int i = 0; i < span->CVCount(); i++) {
    ON_3dPoint p;
    const double w = span->Weight(i);
    if (!(w > 0) || !span->GetCV(i, p)) return false;
    const ON_3dVector v = p - frame.origin;
    f.q.push_back(ON_3dPoint(w * (v * frame.xaxis), w * (v * frame.yaxis), w));
  }
  return true;
}

// Appends the starts of the pieces of the span part [a, b] that the fold
// test walks: a piece that turns one way is walked by its ends alone; any
// other is halved until it does, or until its control points lie within
// `tolerance` of each other (then nothing in it turns back further than
// that across the ray). A part without a hull to trust (a weight not
// positive) is walked by evenly spaced samples.
void FanParameters(const ON_NurbsCurve& nc, double a, double b, const ON_Plane& frame, double tolerance, int depth,
                   std::vector<double>& ts) {
  FanPiece f;
  if (!FanPieceOf(nc, a, b, frame, f)) {
    for (int j = 0; j < kFanSamplesPerSpan; j++) ts.push_back(a + (b - a) * j / kFanSamplesPerSpan);
    return;
  }
  ON_BoundingBox hull;
  for (size_t i = 0; i < f.q.size(); i++) hull.Set(ON_3dPoint(f.q[i].x / f.q[i].z, f.q[i].y / f.q[i].z, 0), i > 0);
  if (depth >= kFanMaxHalvings || TurnsOneWay(f) || hull.Diagonal().Length() <= tolerance) {
    ts.push_back(a);
    return;
  }
  const double m = 0.5 * (a + b);
  FanParameters(nc, a, m, frame, tolerance, depth + 1, ts);
  FanParameters(nc, m, b, frame, tolerance, depth + 1, ts);
}

}  // namespace

bool FanFolds(const ON_Curve& curve, const ON_3dPoint& c, const ON_3dVector& n, double tolerance) {
  ON_NurbsCurve nc;
  if (n.IsZero() || !curve.GetNurbForm(nc) || !nc.IsValid()) return false;
  const ON_Plane frame(c, n);
  // The parameters: every span's start and the starts of the pieces it is
  // halved into until each turns one way (evenly spaced samples in a span
  // whose control points do not hold it), and the domain's end.
  std::vector<double> knots;
  const ON_Interval dom = nc.Domain();
  knots.push_back(dom[0]);
  for (int k = 0; k < nc.KnotCount(); k++)
    if (nc.m_knot[k] > knots.back() && nc.m_knot[k] < dom[1]) knots.push_back(nc.m_knot[k]);
  knots.push_back(dom[1]);
  std::vector<double> ts;
  for (size_t i = 0; i + 1 < knots.size(); i++) FanParameters(nc, knots[i], knots[i + 1], frame, tolerance, 0, ts);
  ts.push_back(dom[1]);
  // The angle round c, unwound from the start, and the distance from c.
  double angle = 0, px = 0, py = 0;
  std::vector<double> angles, radii;
  for (size_t i = 0; i < ts.size(); i++) {
    const ON_3dVector v = nc.PointAt(ts[i]) - c;
    const double x = v * frame.xaxis, y = v * frame.yaxis, r = std::hypot(x, y);
    if (!(r > tolerance)) return true;  // through the centre (or not finite)
    if (i > 0) angle += std::atan2(px * y - py * x, px * x + py * y);
    px = x, py = y;
    angles.push_back(angle);
    radii.push_back(r);
  }
  // Once round: the closed curve's turn is a whole number of turns.
  const double turn = angles.back();
  if (!(std::fabs(turn) > ON_PI && std::fabs(turn) < 3 * ON_PI)) return true;
  const double sense = turn > 0 ? 1.0 : -1.0;
  double most = 0;
  for (size_t i = 0; i < angles.size(); i++) {
    const double a = sense * angles[i];
    // Back from the farthest angle reached, measured across the ray.
    if ((most - a) * radii[i] > tolerance) return true;
    most = std::max(most, a);
  }
  return false;
}

std::unique_ptr<ON_NurbsCurve> DomeProfile(DomeProfileKind kind, const ON_3dPoint& s, const ON_3dPoint& c,
                                           const ON_3dPoint& t) {
  const ON_3dVector v = t - c;
  switch (kind) {
    case DomeProfileKind::s_bend: {
      const ON_3dPoint pts[5] = {s, s + v * 0.5, s + v, (s + c) * 0.5 + v, t};
      return PointProfile(pts, 5);
    }
    case DomeProfileKind::straight: {
      const ON_3dPoint pts[4] = {s, (2.0 * s + t) / 3.0, (s + 2.0 * t) / 3.0, t};
      return PointProfile(pts, 4);
    }
    case DomeProfileKind::arc: {
      ON_Arc arc;
      if (!arc.Create(s, t, c + (c - s)) || !arc.IsValid()) return nullptr;
      ON_ArcCurve ac(arc);
      if (!ac.SetEndPoint(t)) return nullptr;
      auto nc = std::make_unique<ON_NurbsCurve>();
      if (!ac.GetNurbForm(*nc, 0.0) || !nc->IsValid()) return nullptr;
      return nc;
    }
  }
  return nullptr;
}

std::unique_ptr<ON_NurbsSurface> CentroidRailRevolve(const ON_Curve& rail, DomeProfileKind kind, const ON_3dPoint& s,
                                                     const ON_3dPoint& c, const ON_3dVector& n, const ON_3dPoint& t,
                                                     int point_count, DomeAxis axis) {
  std::unique_ptr<ON_NurbsCurve> profile = DomeProfile(kind, s, c, t);
  if (!profile) return nullptr;
  const bool rebuilt = point_count > kDomeKeepProfileCount;
  if (rebuilt) {
    profile.reset(RhinoRebuildCurve(profile.get(), kRevolveRebuildDegree, point_count));
    if (!profile) return nullptr;
  }
  if (axis == DomeAxis::long_axis) {
    const ON_Line line(c + n * kAxisHalfLength, c - n * kAxisHalfLength);
    return std::unique_ptr<ON_NurbsSurface>(RhinoRailRevolve(profile.get(), &rail, line, rebuilt));
  }
  // The preview path of the straight profile keeps the scale-height rule of
  // the typed path; the domes never scale.
  const bool scale = kind == DomeProfileKind::straight && rebuilt;
  return std::unique_ptr<ON_NurbsSurface>(RhinoRailRevolve(profile.get(), &rail, CentreToTop(c, n, t), scale));
}

void DomeHeightPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) {
  const ON_3dPoint c = axis.centre;
  const double d = axis.PickedDistance(pt);
  if (keep_height && state) state->last_height = d;
  if (state) state->preview.reset();
  if (profile == DomeProfileKind::arc && pt.DistanceTo(c) == 0) return;
  std::unique_ptr<ON_NurbsSurface> srf;
  if (rail) srf = CentroidRailRevolve(*rail, profile, start, c, axis.direction, pt, point_count, DomeAxis::centre_to_top);
  CursorValueLabel(dp, pt, FormatValueLabel(kAxisDistanceFormat, d, kAxisDistanceCut));
  dp.DrawLine(c, pt, ON_Color(255, 255, 255), 0, kSolidPattern);
  dp.DrawPoint(c);
  dp.DrawPoint(pt);
  if (srf) dp.DrawSurface(*srf, ON_Color::UnsetColor, 1);
  if (state) state->preview = std::move(srf);
  CRhinoGetPoint::DynamicDraw(dp, pt);
}

namespace {

const TwoTexts kNotClosed = {L"Error!!! Curve or edge must be closed.\n",
                             L"Error!!! 閉じた曲線または、エッジを選んでください。\n"};
const TwoTexts kNotFlat = {L"Error!!! Select only flat closed curve.\n", L"Error!!! 平面上にある閉じた線しか選べません。"};

bool AddSurface(CRhinoDoc& doc, const ON_NurbsSurface* srf) { return srf && doc.AddSurfaceObject(*srf) != nullptr; }

// The height prompt at the first curve that passed. Returns false when it
// ended without a number or a click (the run then stops with nothing).
bool AskHeight(CRhinoDoc& doc, const DomeStyle& style, DomeState& state, const ON_Curve& curve,
               const RevolveFrame& frame, int point_count) {
  const DistanceAxis axis = DistanceAxis::Through(frame.centre, frame.normal);
  const ON_3dPoint s = curve.PointAtStart();
  for (;;) {
    DomeHeightPoint gp;
    gp.rail = &curve;
    gp.start = s;
    gp.axis = axis;
    gp.profile = style.profile;
    gp.point_count = point_count;
    gp.state = &state;
    gp.keep_height = style.keep_height;
    PrepareAxisDistancePick(gp, axis);
    if (style.point_count_option)
      gp.AddCommandOptionInteger(CRhinoCommandOptionName(L"PointCount", Text(L"PointCount", L"コントロールポイントの数")),
                                 &point_count, Text(L"Point count", L"コントロールポイントの数を入力"),
                                 kDomeKeepProfileCount, kMaxTypedCount);
    gp.SetCommandPrompt(Text(L"Moving distance or move mouse and click",
                             L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
    const CRhinoGet::result r = gp.GetPoint(nullptr, false);
    if (r == CRhinoGet::option) continue;  // a fresh getter with the new count
    if (r == CRhinoGet::number) {
      state.preview.reset();
      const double d = gp.Number();
      state.last_height = d;
      auto srf = CentroidRailRevolve(curve, style.profile, s, frame.centre, frame.normal, frame.centre + frame.normal * d,
                                     point_count, style.typed_axis);
      AddSurface(doc, srf.get());
      doc.Redraw();
      return true;
    }
    if (r == CRhinoGet::point) {
      // The surface the user saw is the one added.
      std::unique_ptr<ON_NurbsSurface> seen = std::move(state.preview);
      AddSurface(doc, seen.get());
      doc.Redraw();
      return true;
    }
    state.preview.reset();
    doc.Redraw();
    return false;
  }
}

}  // namespace

CRhinoCommand::result RunDomeCommand(const ShellCommand& command, CRhinoDoc& doc, const DomeStyle& style,
                                     DomeState& state) {
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::curve_object);
  go.SetGeometryAttributeFilter(CRhinoGetObject::closed_curve);
  go.SetCommandPrompt(style.prompt.Get());
  if (!GetObjectsWithHelpKey(go, command, 1, style.several ? 0 : 1)) return CRhinoCommand::failure;

  bool asked = false;
  for (int i = 0; i < go.ObjectCount(); i++) {
    const ON_Curve* curve = go.Object(i).Curve();
    if (!curve) {
      if (i == 0) return CRhinoCommand::nothing;
      continue;
    }
    // The flat test reads K itself: A is made only for a curve that passes.
    RevolveFrame frame;
    const bool flat = !style.flat_test || (curve->IsClosed() && curve->IsPlanar(nullptr, ON_ZERO_TOLERANCE));
    const bool made = flat && MakeRevolveFrame(*curve, kDomeAnalysisCount, &frame);
    const bool passes = style.flat_test ? flat : made && frame.analysis->IsClosed();
    if (!passes) {
      RhinoApp().Print((style.flat_test ? kNotFlat : kNotClosed).Get());
      if (!style.several) {
        doc.Redraw();
        return CRhinoCommand::success;
      }
      continue;
    }
    if (!made) continue;  // no analysis copy: no centre to revolve about
    if (FanFolds(*curve, frame.centre, frame.normal, doc.AbsoluteTolerance())) {
      RhinoApp().Print(kFoldedFanMessage.Get());
      if (!style.several) {
        doc.Redraw();
        return CRhinoCommand::success;
      }
      continue;
    }
    if (!asked) {
      // The height is asked at the first curve that passes, so that no dome
      // is built with a height not given in this run.
      asked = true;
      int point_count = kDomeKeepProfileCount;
      if (style.point_count_option) {
        ON_NurbsCurve nc;
        point_count = curve->GetNurbForm(nc, 0.0) ? nc.CVCount() / 2 : 0;
      }
      if (!AskHeight(doc, style, state, *curve, frame, point_count)) return CRhinoCommand::nothing;
      continue;
    }
    const double d = state.last_height;
    auto srf = CentroidRailRevolve(*curve, style.profile, curve->PointAtStart(), frame.centre, frame.normal,
                                   frame.centre + frame.normal * d, kDomeKeepProfileCount, style.typed_axis);
    AddSurface(doc, srf.get());
  }
  if (style.redraw_after_further) doc.Redraw();
  return CRhinoCommand::success;
}

DomeShellCommand::DomeShellCommand(const char* deliverable_name, const DomeStyle& style)
    : ShellCommand(deliverable_name), m_style(style) {}

CRhinoCommand::result DomeShellCommand::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  return RunDomeCommand(*this, *doc, m_style, m_state);
}

// ---------------------------------------------------------------- caps, cones

std::unique_ptr<ON_NurbsSurface> CapSurface(const ON_Curve& rail, const ON_Curve& profile, const ON_3dPoint& c,
                                            const ON_3dVector& n) {
  return std::unique_ptr<ON_NurbsSurface>(RhinoRailRevolve(&profile, &rail, ON_Line(c, c + n), false));
}

int NearestApex(const ON_3dPoint& from, const std::vector<ON_3dPoint>& apexes) {
  int best = -1;
  double best_distance = 0;
  for (int i = 0; i < (int)apexes.size(); i++) {
    const double d = from.DistanceTo(apexes[(size_t)i]);
    if (best < 0 || d < best_distance) best = i, best_distance = d;
  }
  return best;
}

std::unique_ptr<ON_NurbsSurface> ConeSurface(const ON_Curve& border, const std::vector<ON_3dPoint>& apexes,
                                             ON_3dPoint* box_centre, ON_3dPoint* apex) {
  ON_BoundingBox box;
  if (!border.GetTightBoundingBox(box, false, nullptr)) return nullptr;
  const ON_3dPoint b = box.Center();
  const int k = NearestApex(b, apexes);
  if (k < 0) return nullptr;
  const ON_3dPoint top = apexes[(size_t)k];
  if (box_centre) *box_centre = b;
  if (apex) *apex = top;
  const ON_LineCurve profile(border.PointAtStart(), top);
  return std::unique_ptr<ON_NurbsSurface>(RhinoRailRevolve(&profile, &border, ON_Line(b, top), false));
}

ConeClosure CloseBorderWithCone(const ON_Brep& base, const std::vector<ON_3dPoint>& apexes, double pull_distance,
                                double tolerance, std::unique_ptr<ON_Brep>* result) {
  ON_SimpleArray<ON_Curve*> joined;
  if (!RhinoJoinNakedEdges(base, 0.0, joined) || joined.Count() == 0) {
    for (int i = 0; i < joined.Count(); i++) delete joined[i];
    return ConeClosure::no_border;
  }
  std::vector<std::unique_ptr<ON_Curve>> borders;
  for (int i = 0; i < joined.Count(); i++) borders.emplace_back(joined[i]);
  // The longest border (the first of equal lengths).
  int longest = -1;
  double longest_length = 0;
  for (int i = 0; i < (int)borders.size(); i++) {
    double length = 0;
    if (!borders[(size_t)i] || !borders[(size_t)i]->GetLength(&length, kWholeLength)) continue;
    if (longest < 0 || length > longest_length) longest = i, longest_length = length;
  }
  if (longest < 0) return ConeClosure::no_border;
  const ON_Curve& border = *borders[(size_t)longest];
  if (!border.IsClosed()) return ConeClosure::open_border;

  ON_3dPoint b, apex;
  std::unique_ptr<ON_NurbsSurface> srf = ConeSurface(border, apexes, &b, &apex);
  if (!srf) return ConeClosure::no_cone;
  std::unique_ptr<ON_Brep> cone(srf->BrepForm());
  if (!cone) return ConeClosure::no_cone;
  ON_Brep copy(base);
  ON_BrepMergeFaces(copy);
  ON_SimpleArray<const ON_Brep*> in;
  in.Append(&copy);
  in.Append(cone.get());
  ON_SimpleArray<ON_Brep*> out;
  // A join that leaves the cone apart from the base (two breps) would put
  // the base alone in place of the object: count it as no join.
  if (!RhinoJoinBreps(in, out, tolerance) || out.Count() != 1) {
    for (int i = 0; i < out.Count(); i++) delete out[i];
    return ConeClosure::no_join;
  }
  std::unique_ptr<ON_Brep> brep(out[0]);
  ON_3dVector move = b - apex;
  if (move.Unitize()) brep->Translate(move * pull_distance);
  *result = std::move(brep);
  return ConeClosure::joined;
}

}  // namespace kit
