/*
 * Places stone circles on a base and draws their live previews. PlaceCircleOnBrep and
 * TangentCircleOnSurface find the closest point and normal, and MakeCircle builds the circle
 * there; on a brep it seats the circle with CircleReseat, which shifts it along the normal onto
 * the face. The two get-point classes fill a PreviewValues from their members at each cursor move
 * and call DrawOnBrep or DrawOnSurface. These rebuild the placement every time and add the spacing
 * ring and the profile cut by a two-unit cylinder. The remaining functions add a curve to the
 * document, check inputs and register command options.
 */
#include "kit/stones/circle_layout.h"

#include <cmath>

#include "kit/transforms/drag.h"

namespace kit {

// Returns the shift along n that seats curve C on face F. At 20 parameters, from the domain start
// in steps of 5% up to 95%, a segment 4r long centred on the curve point and running along n is
// cut with F at tolerance 0.01. A sample with no crossing is skipped, and the zero vector comes
// back when no sample meets the face.
ON_3dVector CircleReseat(const ON_Curve& C, const ON_3dVector& n, double r, const ON_BrepFace& F) {
  double t0 = 0.0, t1 = 0.0;
  C.GetDomain(&t0, &t1);
  ON_3dVector T(0.0, 0.0, 0.0);
  bool met = false;
  for (int i = 0; i < 20; i++) {
    const ON_3dPoint S = C.PointAt(t0 + i * 0.05 * (t1 - t0));
    const ON_3dPoint A = S + (n * r) * 2.0;
    const ON_3dPoint B = S - (n * r) * 2.0;
    const ON_LineCurve segment(A, B);
    ON_SimpleArray<ON_Curve*> overlaps;
    ON_SimpleArray<ON_3dPoint> points;
    const bool ok = RhinoCurveFaceIntersect(&segment, &F, 0.01, overlaps, points);
    // The overlap curves are not used, but the call allocates them, so they are freed before any
    // sample can be skipped.
    for (int k = 0; k < overlaps.Count(); k++) delete overlaps[k];
    if (!ok || points.Count() == 0) continue;
    // The crossing nearest the upper end.
    ON_3dPoint H = points[0];
    for (int k = 1; k < points.Count(); k++)
      if (ON_Line(A, points[k]).Length() < ON_Line(A, H).Length()) H = points[k];
    // H lies on the segment, so v runs along n from the sample point.
    const ON_3dVector v = H - S;
    // The first hit is taken unconditionally; later ones replace it when their sum with n is
    // longer. With a unit n, offsets 0.1n and -0.2n give lengths 1.1 and 0.8, so 0.1n is kept.
    if (!met || (v + n).Length() > (T + n).Length()) T = v;
    met = true;
  }
  return T;
}

namespace {

// The circle of the radius in the plane through P with normal n, seated on
// the face when one is given.
bool MakeCircle(const ON_3dPoint& P, const ON_3dVector& n, double radius, const ON_BrepFace* seat_on,
                CirclePlacement& out) {
  out.P = P;
  out.n = n;
  out.circle = ON_Circle(ON_Plane(P, n), radius);
  // Fails for a zero, negative or NaN radius, an invalid circle or one with no NURBS form; P, n
  // and circle are already written into out by then.
  if (!(radius > 0.0) || !out.circle.IsValid() || !out.circle.GetNurbForm(out.curve)) return false;
  out.T = ON_3dVector(0.0, 0.0, 0.0);
  // Curve and circle move together by T so they still agree, while out.P keeps the unseated point.
  if (seat_on) {
    out.T = CircleReseat(out.curve, n, radius, *seat_on);
    out.curve.Translate(out.T);
    out.circle.Translate(out.T);
  }
  return true;
}

}  // namespace

bool PlaceCircleOnBrep(const ON_Brep& base, const ON_3dPoint& point, double radius, bool flip,
                       const ON_BrepFace* kept_face, CirclePlacement& out) {
  // Resetting first means a failed placement never leaves values from an earlier call in out.
  out = CirclePlacement();
  double s = 0.0, t = 0.0;
  ON_COMPONENT_INDEX ci;
  RhinoBrepClosestPoint(base, point, &ci, &s, &t, nullptr, 0.0);
  out.ci = ci;
  // A point nearest an edge or vertex of the brep gives no placement.
  if (ci.m_type != ON_COMPONENT_INDEX::brep_face) return false;
  const ON_BrepFace* face = base.Face(ci.m_index);
  if (!face) return false;
  // With kept_face null the nearest face is used as found; a kept face overrides it and also
  // replaces the reported component index so it names the face actually used.
  if (kept_face && face != kept_face) {
    // Nearest another face: the point is taken on the kept face itself.
    if (!kept_face->GetClosestPoint(point, &s, &t)) return false;
    face = kept_face;
    out.ci = face->ComponentIndex();
  }
  out.face = face;
  out.s = s;
  out.t = t;
  // The normal is flipped before the circle plane is built, so flip also reverses which end of the
  // seating segment counts as the upper one.
  ON_3dVector n = face->NormalAt(s, t);
  if (flip) n = -n;
  return MakeCircle(face->PointAt(s, t), n, radius, face, out);
}

// Builds the circle in the surface's tangent plane at the closest point without seating it; face
// and component index stay as reset.
bool TangentCircleOnSurface(const ON_Surface& surface, const ON_3dPoint& point, double radius, CirclePlacement& out) {
  out = CirclePlacement();
  double s = 0.0, t = 0.0;
  if (!surface.GetClosestPoint(point, &s, &t, 0.0)) return false;
  out.s = s;
  out.t = t;
  return MakeCircle(surface.PointAt(s, t), surface.NormalAt(s, t), radius, nullptr, out);
}

// On success the document holds obj and the pointer is returned; if adding fails, obj is deleted
// here and null comes back.
CRhinoCurveObject* AddStoneCircle(CRhinoDoc& doc, const ON_Curve& curve, const CRhinoObjectAttributes& attributes) {
  auto* obj = new CRhinoCurveObject(attributes);
  obj->SetCurve(curve);
  if (!doc.AddObject(obj, false, false)) {
    delete obj;
    return nullptr;
  }
  return obj;
}

void UnselectPick(const CRhinoObjRef& ref) {
  // Select is non-const, so the document's object is cast to clear its selection; a reference with
  // no object is ignored.
  if (const CRhinoObject* obj = ref.Object()) const_cast<CRhinoObject*>(obj)->Select(false, true, true, false);
}

bool AcceptDiameter(double diameter) {
  // isfinite rejects infinity and NaN, and NaN also fails the comparison, so only positive finite
  // diameters pass.
  if (diameter > 0.0 && std::isfinite(diameter)) return true;
  RhinoApp().Print(Text(L"The diameter must be greater than 0.\n", L"円の直径には0より大きい数値を入力してください。\n"));
  return false;
}

void AddToggleOption(CRhinoGet& get, const wchar_t* english, const wchar_t* japanese, bool* value,
                     const wchar_t* off_en, const wchar_t* off_ja, const wchar_t* on_en, const wchar_t* on_ja) {
  // The English option name is always registered; the shown name and both state labels switch to
  // Japanese only in a Japanese UI, and value is both the initial state and where the toggle
  // writes back.
  const bool ja = IsJapanese();
  get.AddCommandOptionToggle(CRhinoCommandOptionName(english, ja ? japanese : english),
                             CRhinoCommandOptionValue(off_en, ja ? off_ja : off_en),
                             CRhinoCommandOptionValue(on_en, ja ? on_ja : on_en), *value, value);
}

// Adds the spacing number, limited to 0 to 99.9, under one of two naming styles chosen by names.
void AddSpacingOption(CRhinoGet& get, double* distance, SpacingNames names) {
  const bool ja = IsJapanese();
  const wchar_t* local = L"外周円との距離";
  if (names == SpacingNames::joined) {
    const CRhinoCommandOptionName name(L"OffsetDistance", ja ? local : L"OffsetDistance");
    get.AddCommandOptionNumber(name, distance, ja ? L"Offset distance" : local, false, 0.0, 99.9);
    return;
  }
  const CRhinoCommandOptionName name(ja ? L"Distance" : L"Offset distance", ja ? local : L"Offset distance");
  get.AddCommandOptionNumber(name, distance, ja ? local : L"Offset distance", false, 0.0, 99.9);
}

bool RefuseZeroSpacing(double* distance, double previous) {
  // A positive distance is accepted and false returned; zero, negative or NaN is refused,
  // announced and replaced by previous, and true reports the refusal.
  if (*distance > 0.0) return false;
  RhinoApp().Print(Text(L"The offset distance must be greater than 0.\n",
                        L"外周円との距離には0より大きい数値を入力してください。\n"));
  *distance = previous;
  return true;
}

// ---------------------------------------------------------------- previews

namespace {

const ON_Color kWhite(255, 255, 255);
const ON_Color kRed(255, 0, 0);

// Texts beside the cursor: white, height 24, "System", not cut; `up`
// pixels above the cursor's screen point (negative: below), 55 to the left.
void CursorText(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q, const wchar_t* text, double up) {
  CursorValueLabel(dp, Q, text, up, L"System");
}

void SizeText(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q, const ON_Circle& circle) {
  // Shows the circle's diameter 20 pixels above the cursor.
  CursorText(dp, Q, FormatValueLabel(L"current size %f", circle.Diameter(), -1), 20.0);
}

// The cylinder whose cut with the base is the stone's profile: on the
// circle, from one unit above it to one unit below.
bool ProfileCylinder(const ON_Circle& circle, ON_NurbsSurface& out) {
  ON_Circle top = circle;
  top.Translate(circle.Normal() * 1.0);
  const ON_Cylinder cylinder(top, -2.0);
  // GetNurbForm returns an int; any nonzero value counts as success.
  return cylinder.GetNurbForm(out) != 0;
}

// The profile curves of the circle on the surface; false when the
// intersection fails. `draw` gets each curve, which is freed afterwards.
template <class Draw>
bool ProfileCurves(const ON_Surface& surface, const ON_NurbsSurface& cylinder, Draw draw) {
  ON_SimpleArray<ON_Curve*> curves;
  // Intersects at tolerance 0.001; the new curves in the array are owned here.
  const bool ok = RhinoIntersectSurfaces(surface, cylinder, 0.001, curves, nullptr);
  for (int k = 0; k < curves.Count(); k++) {
    // Curves are freed even when the intersection reports failure, but draw is then never called.
    if (ok && curves[k]) draw(*curves[k]);
    delete curves[k];
  }
  return ok;
}

void RedrawActiveDocument() {
  // Does nothing when no document is active.
  if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
}

enum class PreviewKind { set, move };

// Everything a preview needs from its get-point class; stage and kept_face matter only for the set
// kind, and kept_face only at stage 2.
struct PreviewValues {
  PreviewKind kind;
  double radius, distance;
  bool flip, copy, show_profile;
  int stage;
  const ON_BrepFace* kept_face;
};

// Seated on a brep base: circle in the current colour, white spacing ring
// and normal arrow, red profile.
bool DrawOnBrep(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q, const ON_Brep& base, const PreviewValues& v) {
  // Set previews label the stage: stages 1 and 2 show the surface mode line, and stage 1 adds its
  // first-circle line.
  if (v.kind == PreviewKind::set && v.stage > 0) {
    CursorText(dp, Q, L"on surface mode", -20.0);
    if (v.stage == 1) CursorText(dp, Q, L"first circle", -40.0);
  }
  CirclePlacement pl;
  // A failed placement draws nothing more and returns false, so the caller skips its own drawing.
  if (!PlaceCircleOnBrep(base, Q, v.radius, v.flip, v.stage == 2 ? v.kept_face : nullptr, pl)) return false;
  // The spacing ring shares the placed plane; radius 1 and distance 0.2 give a ring of radius 1.2.
  ON_Circle ring(pl.circle.Plane(), v.radius + v.distance);
  ON_NurbsSurface cylinder;
  const bool has_cylinder = ProfileCylinder(pl.circle, cylinder);

  SizeText(dp, Q, pl.circle);
  // The stone circle is drawn in the current object colour before the colour is switched to white.
  dp.DrawCircle(pl.circle);
  if (v.kind == PreviewKind::move && v.copy) CursorText(dp, Q, L"copy mode is ON", -35.0);
  dp.SetObjectColor(kWhite);
  if (ring.IsValid()) dp.DrawCircle(ring);
  dp.DrawDirectionArrow(pl.P, pl.n);
  // Move previews leave the colour red after the arrow; the profile lambda sets red itself in
  // either case.
  if (v.kind == PreviewKind::move) dp.SetObjectColor(kRed);
  // The profile is cut from the face's underlying surface, so it is skipped when the face has none
  // or the cylinder failed.
  if (v.show_profile && has_cylinder && pl.face->SurfaceOf()) {
    ProfileCurves(*pl.face->SurfaceOf(), cylinder, [&](const ON_Curve& c) {
      dp.SetObjectColor(kRed);
      dp.DrawCurve(c, ON_Color::UnsetColor, 0, 0);
    });
  }
  return true;
}

// In the tangent plane of a surface: no arrow, ring and profile in their
// own colours.
bool DrawOnSurface(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q, const ON_Surface& surface, const PreviewValues& v) {
  CirclePlacement pl;
  if (!TangentCircleOnSurface(surface, Q, v.radius, pl)) return false;
  ON_Circle ring(pl.circle.Plane(), v.radius + v.distance);
  ON_NurbsSurface cylinder;
  const bool has_cylinder = ProfileCylinder(pl.circle, cylinder);

  SizeText(dp, Q, pl.circle);
  // Set previews draw the circle with an explicit width and full pattern in the current object
  // colour; move previews use the pipeline defaults.
  if (v.kind == PreviewKind::set)
    dp.DrawCircle(pl.circle, dp.ObjectColor(), 1, 0xFFFFFFFF);
  else
    dp.DrawCircle(pl.circle);
  if (v.kind == PreviewKind::move && v.copy) CursorText(dp, Q, L"copy mode is ON", -35.0);
  // Here the ring gets white directly in the call instead of through the object colour.
  if (ring.IsValid()) dp.DrawCircle(ring, kWhite, 1, 0xFFFFFFFF);
  if (v.show_profile && has_cylinder)
    ProfileCurves(surface, cylinder, [&](const ON_Curve& c) { dp.DrawCurve(c, kRed, 0, 0); });
  return true;
}

}  // namespace

CHalvikGetPoint_set::~CHalvikGetPoint_set() = default;

void CHalvikGetPoint_set::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q) {
  // The kept face is looked up by the index m_kept_face on every draw; copy mode does not apply to
  // setting.
  const PreviewValues v{PreviewKind::set, m_radius, m_distance, m_flip, false, m_show_profile, m_stage,
                        m_base ? m_base->Face(m_kept_face) : nullptr};
  if (m_base) {
    if (!DrawOnBrep(dp, Q, *m_base, v)) return;
    // The base drawing and redraw follow only a successful brep preview; the surface branch
    // redraws without the base drawing, and with neither base nothing is drawn.
    CRhinoGetPoint::DynamicDraw(dp, Q);
    RedrawActiveDocument();
  } else if (m_surface) {
    if (!DrawOnSurface(dp, Q, *m_surface, v)) return;
    RedrawActiveDocument();
  }
}

CHalvikGetPoint_move::~CHalvikGetPoint_move() = default;

void CHalvikGetPoint_move::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q) {
  // Stage and kept face are fixed at 0 and null, so a move preview always uses the nearest face.
  const PreviewValues v{PreviewKind::move, m_radius, m_distance, m_flip, m_copy, m_show_profile, 0, nullptr};
  if (m_base) {
    if (!DrawOnBrep(dp, Q, *m_base, v)) return;
  } else if (m_surface) {
    if (!DrawOnSurface(dp, Q, *m_surface, v)) return;
  } else {
    return;
  }
  // Reached only after a successful preview on either kind of base.
  CRhinoGetPoint::DynamicDraw(dp, Q);
  RedrawActiveDocument();
}

}  // namespace kit
