// Laying stone circles on a base: seating a circle on a face, placing one
// circle at a clicked point, and the live previews of a circle about to be
// placed or moved.
//
// A stone circle is put in the tangent plane of the base at the point, then
// (on a brep base) slid along the normal until its rim rests on the face:
//
//   kit::CirclePlacement pl;
//   if (kit::PlaceCircleOnBrep(base, click, radius, flip, nullptr, pl))
//     kit::AddStoneCircle(doc, pl.curve, doc.DefaultAttributes());
//
// The previews are point getters; the command fills their members before
// every GetPoint (they are copies: a getter shows the values of the moment it
// was built). With `m_base` set they seat on a brep (arrow, Flip, stages);
// with `m_surface` set instead they stay in the surface's tangent plane.
#pragma once

#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The translation that seats the NURBS form C of a circle (plane normal n,
// radius r) on face F: 20 samples of C at equal steps of its domain (the
// first at the start, the last at 0.95 of it); through each sample S the
// segment from S + 2rn to S - 2rn is cut with F (tolerance 0.01) and the
// crossing nearest the upper end gives v = H - S. The first v found is kept,
// a later one replaces it when |v + n| is strictly larger. Zero when no
// segment meets F.
ON_3dVector CircleReseat(const ON_Curve& C, const ON_3dVector& n, double r, const ON_BrepFace& F);

// One circle placed at a point of a base.
struct CirclePlacement {
  ON_COMPONENT_INDEX ci;              // closest component of the point on the base
  const ON_BrepFace* face = nullptr;  // the face it sits on (brep bases)
  double s = 0, t = 0;                // surface parameters of P
  ON_3dPoint P;                       // surface point, before seating
  ON_3dVector n;                      // unit normal used (reversed by Flip)
  ON_3dVector T;                      // seating translation (zero in the tangent plane)
  ON_Circle circle;                   // the circle after seating
  ON_NurbsCurve curve;                // its NURBS form (translated by T)
};

// The closest point of `point` on the base must lie inside a face; with
// `kept_face`, when another face is nearest, the point is taken on the kept
// face instead (the closest point of its surface). P and n come from that
// face, the circle of `radius` in the plane through P with normal n is
// seated on it. False (nothing usable) when the point is nearest an edge or
// a vertex, or the radius gives no circle.
bool PlaceCircleOnBrep(const ON_Brep& base, const ON_3dPoint& point, double radius, bool flip,
                       const ON_BrepFace* kept_face, CirclePlacement& out);

// The circle of `radius` in the tangent plane at the surface point nearest
// `point` (untrimmed surface, no seating). False when the closest point or
// the circle cannot be found.
bool TangentCircleOnSurface(const ON_Surface& surface, const ON_3dPoint& point, double radius, CirclePlacement& out);

// Adds a curve object holding a copy of `curve` with the attributes (not as
// a reference, not in history). Null when the document refused it.
CRhinoCurveObject* AddStoneCircle(CRhinoDoc& doc, const ON_Curve& curve, const CRhinoObjectAttributes& attributes);

// Unselects the picked object (Select with false, true, true, false).
void UnselectPick(const CRhinoObjRef& ref);

// A typed diameter is usable when it is a positive finite number; otherwise
// a message is printed and the caller asks again.
bool AcceptDiameter(double diameter);

// Options of the placing commands, named in the interface language.
// Toggles take "No"/"Yes" ("いいえ"/"はい") unless other values are given.
void AddToggleOption(CRhinoGet& get, const wchar_t* english, const wchar_t* japanese, bool* value,
                     const wchar_t* off_en = L"No", const wchar_t* off_ja = L"いいえ", const wchar_t* on_en = L"Yes",
                     const wchar_t* on_ja = L"はい");
// The spacing distance, a number from 0 to 99.9, in one of two namings:
// - spaced: English name and number prompt "Offset distance"; in Japanese the
//   English name "Distance", local name and prompt "外周円との距離";
// - joined: English name "OffsetDistance" in both languages, local name
//   "外周円との距離" in Japanese; number prompt "外周円との距離" in English and
//   "Offset distance" in Japanese.
enum class SpacingNames { spaced, joined };
void AddSpacingOption(CRhinoGet& get, double* distance, SpacingNames names = SpacingNames::spaced);
// After an option result: a spacing distance of zero (or below) is refused
// with a message and the previous value comes back. True when refused.
bool RefuseZeroSpacing(double* distance, double previous);

// The preview of a circle about to be placed.
class CHalvikGetPoint_set : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_set() override;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q) override;

  const ON_Brep* m_base = nullptr;   // brep base: seated, stage texts, arrow (not owned)
  double m_radius = 0.0;
  int m_stage = 0;                   // 0 anywhere, 1 one-surface armed, 2 held to the kept face
  bool m_flip = false;
  bool m_show_profile = false;
  ON_COMPONENT_INDEX m_kept_face;
  double m_distance = 0.1;           // spacing ring gap
  const ON_Surface* m_surface = nullptr;  // surface base: tangent plane only (not owned)
};

// The preview of a circle being moved.
class CHalvikGetPoint_move : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint_move() override;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& Q) override;

  const ON_Brep* m_base = nullptr;        // brep base: seated, arrow (not owned)
  double m_radius = 0.0;
  double m_distance = 0.1;
  bool m_flip = false;
  bool m_copy = false;                    // draws "copy mode is ON"
  bool m_show_profile = false;
  const ON_Surface* m_surface = nullptr;  // surface base: tangent plane only (not owned)
};

}  // namespace kit

#pragma GCC visibility pop
