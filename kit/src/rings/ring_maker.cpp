// The ring makers' geometry (see kit/rings/ring_maker.h).
#include "kit/rings/ring_maker.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

constexpr double kDeg = ON_PI / 180.0;

ON_3dPoint Turned(const ON_3dPoint& p, double degrees) {
  const double a = degrees * kDeg;
  // Right-handed about world Y: x' = x cos a + z sin a, z' = -x sin a + z cos a.
  return ON_3dPoint(p.x * std::cos(a) + p.z * std::sin(a), p.y, -p.x * std::sin(a) + p.z * std::cos(a));
}

// Rotates about world Y through the origin, in the same sense as Turned.
bool Turn(ON_Geometry& g, double degrees) {
  return g.Rotate(degrees * kDeg, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0));
}

// Scale by f along the unit direction d about the point o.
ON_Xform DirectionalScale(const ON_3dPoint& o, const ON_3dVector& d, double f) {
  // The matrix is I + (f-1)·d·dᵀ with translation -(f-1)(o·d)·d, so points move only along d and o
  // stays fixed; d must be unit length. For f = 2, d = Y and o = (0, 1, 0), y = 1 stays and y = 3
  // goes to 5.
  ON_Xform x(1.0);
  const double k = f - 1.0;
  const double od = o.x * d.x + o.y * d.y + o.z * d.z;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) x[i][j] += k * d[i] * d[j];
    x[i][3] = -k * od * d[i];
  }
  return x;
}

// Id 0 means no slider and reads as position 0.
double Position(const SliderPositions& P, int id) { return id ? (double)P(id) : 0.0; }

RingMaker MakeOpenMaker() {
  RingMaker m;
  m.closed = false;
  // The open maker takes up to two sections and reverses the end template.
  m.max_sections = 2;
  m.rail_factor = 0.9;
  m.knot_style = 1;
  m.reverse_template = true;
  const double q = -0.375, e = -0.1875;
  m.rail = {
      {181, 9041, 5, {{9010, q}}, false},
      {210.5, 9041, 2.5, {{9010, e}, {9011, e}, {9014, e}}, false},
      {-120, 0, 0, {{9014, q}}, false},
      {-60, 0, 0, {{9016, q}}, false},
      {0, 0, 0, {{9018, -1.0}}, false},
      {60, 0, 0, {{9017, q}}, false},
      {120, 0, 0, {{9015, q}}, false},
      {149.5, 9042, -2.5, {{9012, e}, {9013, e}, {9015, e}}, false},
      {179, 9042, -5, {{9012, q}}, false},
  };
  m.stations = {
      {182, 181, 9041, 5, 'A', 9010, 9023, 9034, true, true, 'A'},
      {-120, -120, 0, 0, 'A', 9014, 9025, 9036, false, false, 'A'},
      {-60, -60, 0, 0, 'E', 9016, 9027, 9038, false, false, 'A'},
      {0, 0, 0, 0, 'E', 9018, 9029, 9040, true, false, 'A'},
      {60, 60, 0, 0, 'E', 9017, 9028, 9039, false, false, 'B'},
      {120, 120, 0, 0, 'B', 9015, 9026, 9037, false, false, 'B'},
      {178, 179, 9042, -5, 'B', 9012, 9024, 9035, true, true, 'B'},
  };
  // Slider ids the open maker uses, in three runs.
  for (int id = 9010; id <= 9018; id++) m.trackbars.push_back(id);
  for (int id = 9023; id <= 9029; id++) m.trackbars.push_back(id);
  for (int id = 9034; id <= 9042; id++) m.trackbars.push_back(id);
  // Sliders whose positions RingInfoValues reports after the size.
  m.info_updown = {9010, 9012};
  return m;
}

RingMaker MakeClosedMaker() {
  RingMaker m;
  m.closed = true;
  // The closed maker takes one section, repeats its first rail point to close the rail, and uses
  // knot style 3.
  m.max_sections = 1;
  m.rail_factor = 0.85;
  m.knot_style = 3;
  m.reverse_template = false;
  const double k = -0.33;
  m.rail = {
      {0, 0, 0, {{10011, -0.5}}, false},  {-60, 0, 0, {{10014, k}}, true}, {-120, 0, 0, {{10012, k}}, true},
      {180, 0, 0, {{10010, k}}, true},    {120, 0, 0, {{10013, k}}, true}, {60, 0, 0, {{10015, k}}, true},
  };
  m.stations = {
      {0, 0, 0, 0, 'E', 10011, 10017, 10023, true, false, 'A'},
      {-60, -60, 0, 0, 'E', 10014, 10020, 10026, false, false, 'A'},
      {-120, -120, 0, 0, 'A', 10012, 10018, 10024, false, false, 'A'},
      {180, 180, 0, 0, 'A', 10010, 10016, 10022, true, false, 'A'},
      {120, 120, 0, 0, 'A', 10013, 10019, 10025, false, false, 'A'},
      {60, 60, 0, 0, 'E', 10015, 10021, 10027, false, false, 'A'},
  };
  for (int id = 10010; id <= 10027; id++) m.trackbars.push_back(id);
  m.info_updown = {10010};
  return m;
}

// A section prepared for the stations.
struct Section {
  std::unique_ptr<ON_NurbsCurve> curve;
  // `w` and `h` are the section's box width in Y and height in Z, measured after the seam move.
  ON_Interval domain;  // before the seam moved
  double w = 0, h = 0;
};

// Turned into the plane x = 0, seam at the inner side, its top moved to
// (0, 0, -R). `highest` is the running maximum of the sampled heights.
bool PrepareSection(const ON_Curve& picked, double R, double& highest, Section& s) {
  s.curve.reset(new ON_NurbsCurve());
  if (!picked.GetNurbForm(*s.curve) || !s.curve->IsValid()) return false;
  ON_NurbsCurve& c = *s.curve;
  Turn(c, 90.0);
  const ON_BoundingBox box = c.BoundingBox();
  const ON_3dPoint T(0, 0.5 * (box.m_min.y + box.m_max.y), box.m_max.z);
  s.domain = c.Domain();
  double t = s.domain[0];
  if (c.GetClosestPoint(T, &t)) c.ChangeClosedCurveSeam(t);
  const ON_BoundingBox moved = c.BoundingBox();
  s.w = moved.m_max.y - moved.m_min.y;
  s.h = moved.m_max.z - moved.m_min.z;
  ON_3dPoint J(0, 0.5 * (moved.m_min.y + moved.m_max.y), moved.m_max.z);
  // Highest sampled point, 0.1 apart in parameter (at most 100000 samples).
  const ON_Interval d = c.Domain();
  // For example, a domain of length 50 gives a step of 0.1 and 500 samples, and one of length
  // 20000 gives a step of 0.2 and 100000 samples.
  const double step = std::max(0.1, d.Length() / 100000.0);
  for (int k = 0;; k++) {
    const double x = d[0] + step * k;
    if (!(x < d[1])) break;
    highest = std::max(highest, c.PointAt(x).z);
  }
  J.z = highest;
  // Puts the box's top centre, raised to the running highest z, at (0, 0, -R).
  c.Translate(ON_3dPoint(0, 0, -R) - J);
  return true;
}

}  // namespace

// Size 10 gives 12/6 + 6 = 8.
double RingSizeToRadius(double size) { return (size + 2.0) / 6.0 + 6.0; }

const RingMaker& OpenRingMaker() {
  // Built on first use and shared by every caller after that.
  static const RingMaker m = MakeOpenMaker();
  return m;
}

const RingMaker& ClosedRingMaker() {
  static const RingMaker m = MakeClosedMaker();
  return m;
}

ON_NurbsCurve* RingMakerRail(const RingMaker& maker, double radius, const SliderPositions& P, RingEndStyle style) {
  ON_3dPointArray pts;
  // Each rail point turns this base point by its angle plus step × slider. Its y is the weighted
  // sum of its sliders, forced to 0 for flagged points in straight style.
  const ON_3dPoint base(0, 0, -maker.rail_factor * radius);
  for (const RingRailPoint& rp : maker.rail) {
    ON_3dPoint p = Turned(base, rp.angle + rp.rotation_step * Position(P, rp.rotation_id));
    double y = 0.0;
    for (const RingRailPoint::Term& t : rp.y) y += t.factor * Position(P, t.id);
    p.y = (rp.flat_when_straight && style == RingEndStyle::straight) ? 0.0 : y;
    pts.Append(p);
  }
  // Closed makers repeat the first point so the interpolated rail ends where it starts.
  if (maker.closed && pts.Count() > 0) pts.Append(pts[0]);
  return RhinoInterpCurve(3, pts, nullptr, nullptr, maker.knot_style);
}

ON_NurbsCurve* RingEndTemplate(RingEndStyle style, bool reversed) {
  // The straight style has no template and gives null.
  if (style == RingEndStyle::straight) return nullptr;
  static const double standard[19][2] = {
      {-0.25, 0},   {0, 0},          {0.25, 0},       {0.5, 0},     {0.5, 0.20833333}, {0.5, 0.4166666}, {0.5, 0.625},
      {0.5, 0.833333}, {0.45, 1},    {0, 1},          {-0.45, 1},   {-0.5, 0.833333},  {-0.5, 0.625},   {-0.5, 0.4166666},
      {-0.5, 0.20833333}, {-0.5, 0}, {-0.25, 0},      {0, 0},       {0.25, 0}};
  static const double round[19][2] = {
      {-0.25, 0},  {0, 0},        {0.25, 0},     {0.5, 0},     {0.5, 0.167}, {0.5, 0.333}, {0.5, 0.537},
      {0.5, 0.7},  {0.348, 0.915}, {0, 1},       {-0.348, 0.915}, {-0.5, 0.7}, {-0.5, 0.537}, {-0.5, 0.333},
      {-0.5, 0.167}, {-0.5, 0},   {-0.25, 0},    {0, 0},       {0.25, 0}};
  const bool rational = style == RingEndStyle::standard;
  const double(*cv)[2] = rational ? standard : round;
  auto* c = new ON_NurbsCurve(3, rational, 4, 19);
  for (int i = 0; i < 19; i++) c->SetCV(i, ON_3dPoint(0, cv[i][0], cv[i][1]));
  // A degree 3 curve with 19 CVs has 21 knots, -2 to 18, so its domain is 0..16. The first and
  // last three CVs match, so the curve ends where it starts.
  for (int i = 0; i < c->KnotCount(); i++) c->m_knot[i] = i - 2.0;
  if (reversed) c->Reverse();
  return c;
}

bool PlaceRingShapes(const RingMaker& maker, double size, double coefficient, RingEndStyle style,
                     const SliderPositions& P, const std::vector<const ON_Curve*>& sections, const ON_Curve& rail,
                     RingShapes& out) {
  out.shapes.clear();
  out.params.clear();
  // Sections beyond max_sections are ignored, and none at all fails.
  const int count = std::min((int)sections.size(), maker.max_sections);
  if (count < 1) return false;
  const double R = RingSizeToRadius(size), c = coefficient;
  const ON_3dPoint inner(0, 0, -R);

  // A is the section whose box centre lies further right; the second
  // picked only when strictly so.
  const ON_Curve* a = sections[0];
  const ON_Curve* b = count > 1 ? sections[1] : nullptr;
  if (b && b->BoundingBox().Center().x > a->BoundingBox().Center().x) std::swap(a, b);
  // Starts below any expected height, and is shared by both sections so they get the same vertical
  // placement.
  double highest = -100.0;
  Section A, B;
  if (!a || !PrepareSection(*a, R, highest, A)) return false;
  if (b && !PrepareSection(*b, R, highest, B)) return false;
  std::vector<Section*> prepared = {&A};
  if (b) prepared.push_back(&B);

  // End shapes.
  std::unique_ptr<ON_NurbsCurve> end_a, end_b;
  if (style == RingEndStyle::straight) {
    // Straight style restores the pre-seam domains and scales copies of the sections by the
    // coefficient about the inner point to make the end shapes.
    for (Section* s : prepared) s->curve->SetDomain(s->domain[0], s->domain[1]);
    end_a.reset(A.curve->Duplicate());
    end_a->Transform(ON_Xform::ScaleTransformation(inner, c));
    if (b) {
      end_b.reset(B.curve->Duplicate());
      end_b->Transform(ON_Xform::ScaleTransformation(inner, c));
    }
  } else {
    std::unique_ptr<ON_NurbsCurve> t(RingEndTemplate(style, maker.reverse_template));
    double w = 0, h = 0;
    for (Section* s : prepared) w += s->w, h += s->h;
    w /= prepared.size();
    h /= prepared.size();
    Turn(*t, 180.0);
    // Scales by 1 in X, c × average width in Y and c × average height in Z, after a 180° turn.
    t->Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 1.0, c * w, c * h));
    t->Translate(ON_3dVector(0, 0, -R));
    const ON_3dPoint tp = t->PointAt(0.0);
    const ON_3dVector tt = t->TangentAt(0.0);
    for (Section* s : prepared) {
      double u = 0;
      if (s->curve->GetClosestPoint(tp, &u)) {
        const ON_3dVector ts = s->curve->TangentAt(u);
        // TangentAt gives unit vectors, so this reverses a section when ts·tt < -0.5, meaning its
        // tangent is more than 120° from the template's.
        if (ts.Length() > (ts + tt).Length()) s->curve->Reverse();
      }
      s->curve->SetDomain(s->domain[0], s->domain[1]);
    }
    end_a = std::move(t);
  }

  for (const RingStation& st : maker.stations) {
    const ON_Curve* src;
    // 'E' stations take an end shape, and B's end only in straight style for a 'B' source; other
    // stations take section A or B.
    if (st.shape == 'E')
      src = (style == RingEndStyle::straight && st.straight_source == 'B' && end_b) ? end_b.get() : end_a.get();
    else
      src = (st.shape == 'B' && b) ? B.curve.get() : A.curve.get();
    std::unique_ptr<ON_Curve> shape(src->DuplicateCurve());
    // With two sections the stations use their angle_two.
    const double angle = (count > 1 ? st.angle_two : st.angle) + st.rotation_step * Position(P, st.rotation_id);
    Turn(*shape, angle);
    // The reference point lies on the inner circle at the station angle, or at 180° for arm ends.
    ON_3dPoint ref = Turned(inner, st.arm_end ? 180.0 : angle);
    const ON_3dVector shift(0, -0.5 * Position(P, st.updown), 0);
    shape->Translate(shift);
    ref += shift;
    // The width slider scales along Y about the reference, so position 2 gives a factor of 0.8.
    shape->Transform(DirectionalScale(ref, ON_3dVector(0, 1, 0), 1.0 - 0.1 * Position(P, st.width)));
    ON_3dVector dir = st.world_z ? ON_3dVector(0, 0, 1) : ON_3dVector(ref.x, 0, ref.z);
    dir.Unitize();
    // Thickness scales along world Z or radially toward the reference by 1 - 0.05 × position, so
    // position 4 gives 0.8.
    shape->Transform(DirectionalScale(ref, dir, 1.0 - 0.05 * Position(P, st.thickness)));
    double t = rail.Domain()[0];
    // The rail parameter is the one nearest the shape's start point; if the search fails it is the
    // rail start.
    rail.GetClosestPoint(shape->PointAtStart(), &t);
    out.shapes.push_back(std::move(shape));
    out.params.push_back(t);
  }
  return true;
}

// The shape curves are borrowed from `shapes`, which must outlive the call. The sweep is closed
// only when both the maker and the rail are closed.
std::vector<std::unique_ptr<ON_Brep>> SweepRing(const RingMaker& maker, const ON_Curve& rail, const RingShapes& shapes) {
  std::vector<std::unique_ptr<ON_Brep>> out;
  CRhinoPolyEdge edge;
  if (!edge.Create(&rail)) return out;
  CArgsRhinoSweep1 args;
  args.m_rail_curve = &edge;
  for (size_t i = 0; i < shapes.shapes.size(); i++) {
    args.m_shape_curves.Append(shapes.shapes[i].get());
    args.m_rail_params.Append(shapes.params[i]);
  }
  args.m_bClosed = maker.closed && rail.IsClosed();
  args.m_planar_up = ON_3dVector(0, 0, 1);
  args.m_simplify = 0;
  args.m_rebuild_count = -1;
  args.m_refit_tolerance = args.m_sweep_tolerance = args.m_angle_tolerance = 0.1;
  ON_SimpleArray<ON_Brep*> breps;
  RhinoSweep1(args, breps);
  for (ON_Brep* b : breps) out.emplace_back(b);
  return out;
}

std::vector<double> RingInfoValues(const RingMaker& maker, double size, const SliderPositions& P) {
  std::vector<double> v = {size};
  // Reports the size, then -0.5 × the position of each info slider.
  for (int id : maker.info_updown) v.push_back(-0.5 * P(id));
  return v;
}

std::vector<unsigned char> EncodeSliderPreset(const std::vector<int>& values) {
  std::vector<unsigned char> bytes;
  for (int v : values) {
    const uint32_t u = (uint32_t)v;
    // Stores each value as 4 little-endian bytes: 258 becomes 02 01 00 00, and -1 becomes FF FF FF
    // FF.
    for (int k = 0; k < 4; k++) bytes.push_back((unsigned char)(u >> (8 * k)));
  }
  return bytes;
}

std::vector<int> DecodeSliderPreset(const std::vector<unsigned char>& bytes) {
  std::vector<int> values;
  // Trailing bytes short of a full group of four are ignored.
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t u = 0;
    for (int k = 0; k < 4; k++) u |= (uint32_t)bytes[i + k] << (8 * k);
    values.push_back((int32_t)u);
  }
  return values;
}

}  // namespace kit
