/*
 * Builds a surface by lofting two copies of a curve moved along a vector, and either adds it to
 * the document or draws it as a preview. FlattenedCurve can replace the far copy with one whose
 * CVs are projected onto a plane and clamped to a square patch. ExtrusionSections makes the two
 * sections, SectionLoftSurface lofts them, and both SectionLoftExtrude and DrawExtrusionPreview go
 * through that path.
 */
#include "kit/sweeps/section_loft_extrude.h"

#include <algorithm>

#include "kit/curves/weighted_points.h"
#include "kit/rings/loft_preset.h"

namespace kit {

std::unique_ptr<ON_NurbsCurve> FlattenedCurve(const ON_Curve& curve, const ON_Plane& plane) {
  ON_NurbsCurve form;
  if (!curve.GetNurbForm(form, 0.0)) return nullptr;
  auto flat = std::make_unique<ON_NurbsCurve>(form);
  // The unit patch [0, 1] x [0, 1] scaled by 1000 about its middle (0.5, 0.5).
  const double lo = 0.5 - 0.5 * kFlatPatchSide, hi = 0.5 + 0.5 * kFlatPatchSide;
  for (int k = 0; k < form.CVCount(); k++) {
    ON_3dPoint p;
    if (!form.GetCV(k, p)) return nullptr;
    double s = 0, t = 0;
    if (!plane.ClosestPointTo(p, &s, &t)) return nullptr;
    // Each CV is replaced by its closest point on the plane, with its plane coordinates clamped;
    // any failed CV makes the whole flattening fail.
    if (!MoveCV(*flat, k, plane.PointAt(std::clamp(s, lo, hi), std::clamp(t, lo, hi)))) return nullptr;
  }
  return flat;
}

// Without both_sides the first section stays where the curve is and the second moves by +v; with
// both_sides the first moves by -v. With flat_top the second section, and with both_sides the
// first as well, is the flattened curve.
bool ExtrusionSections(const ON_Curve& curve, const ON_3dVector& v, const ExtrudeSettings& settings,
                       std::unique_ptr<ON_Curve>& section1, std::unique_ptr<ON_Curve>& section2) {
  section1.reset(curve.DuplicateCurve());
  if (!section1) return false;
  if (settings.both_sides) section1->Translate(-v);
  if (settings.flat_top) {
    std::unique_ptr<ON_NurbsCurve> flat = FlattenedCurve(curve, *settings.flat_top);
    if (!flat) return false;
    if (settings.both_sides) {
      section1.reset(flat->DuplicateCurve());
      section1->Translate(-v);
    }
    section2 = std::move(flat);
  } else {
    section2.reset(curve.DuplicateCurve());
    if (!section2) return false;
  }
  section2->Translate(v);
  return true;
}

std::unique_ptr<ON_NurbsSurface> SectionLoftSurface(const ON_Curve& curve, const ON_3dVector& v,
                                                    const ExtrudeSettings& settings) {
  std::unique_ptr<ON_Curve> s1, s2;
  if (!ExtrusionSections(curve, v, settings, s1, s2)) return nullptr;
  LoftPreset loft({s1.get(), s2.get()}, kSolidLoftType);
  std::vector<std::unique_ptr<ON_NurbsSurface>> surfaces = loft.Surfaces();
  // The loft must give exactly one surface; otherwise no surface is built.
  if (surfaces.size() != 1) return nullptr;
  return std::move(surfaces[0]);
}

CRhinoObject* SectionLoftExtrude(CRhinoDoc& doc, const ON_Curve& curve, const ON_3dVector& v,
                                 const ExtrudeSettings& settings) {
  std::unique_ptr<ON_NurbsSurface> surface = SectionLoftSurface(curve, v, settings);
  if (!surface) return nullptr;
  return doc.AddSurfaceObject(*surface);
}

void DrawExtrusionPreview(CRhinoDisplayPipeline& dp, const DistanceAxis& axis, const ON_3dPoint& p,
                          const std::vector<const ON_Curve*>& curves, const std::vector<ON_3dVector>& directions,
                          const ExtrudeSettings& settings, const ON_Color& line_color) {
  // One drag distance scales every direction; a null curve or a zero direction is skipped, and the
  // distance marker is drawn once for each surface drawn.
  const double a = axis.LabelDistance(p);
  for (size_t i = 0; i < curves.size() && i < directions.size(); i++) {
    if (!curves[i] || directions[i].IsZero()) continue;
    std::unique_ptr<ON_NurbsSurface> surface = SectionLoftSurface(*curves[i], directions[i] * a, settings);
    if (!surface) continue;
    DrawAxisDistance(dp, axis, p, line_color);
    dp.DrawSurface(*surface, ON_Color::UnsetColor, 1);
  }
}

}  // namespace kit
