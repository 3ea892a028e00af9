/*
 * Fills loft arguments from section curves and runs the loft. Each section is a copy of its input
 * with short segments removed; the preset owns both the copy and its loft curve and deletes them
 * on destruction. Surfaces hands every lofted surface to a unique_ptr.
 */
#include "kit/rings/loft_preset.h"

namespace kit {

namespace {
constexpr double kShortSegment = 2.3283064365386963e-10;  // 2^-32

// The fixed values both forms share.
void SetUp(CArgsRhinoLoft& args, int loft_type, bool closed, int count_setting) {
  // Fixes no simplification, no seam adjustment, degree 3 rebuild and refit, and a refit tolerance
  // of the active document's absolute tolerance, or 0.001 with no document.
  args.m_bClosed = closed;
  args.m_bAdjustSeams = false;
  args.m_loft_type = loft_type;
  args.m_simplify_method = CArgsRhinoLoft::no_simplify;
  args.m_start_end_condition = 0;
  args.m_rebuild_point_count = count_setting;
  const CRhinoDoc* doc = RhinoApp().ActiveDoc();
  args.m_refit_tolerance = doc ? doc->AbsoluteTolerance() : 0.001;
  args.m_rebuild_degree = 3;
  args.m_refit_degree = 3;
}

// A loft curve on a copy of the input (short segments removed).
CRhinoLoftCurve* Section(const ON_Curve* input) {
  auto* lc = new CRhinoLoftCurve();
  // A null input still gives a loft curve, only without a curve.
  lc->m_curve = input ? input->DuplicateCurve() : nullptr;
  if (lc->m_curve) {
    lc->m_curve->RemoveShortSegments(kShortSegment, true);
    lc->m_bClosed = lc->m_curve->IsClosed();
    lc->m_bPlanar = lc->m_curve->IsPlanar(&lc->m_plane, kShortSegment);
  }
  lc->m_trim = nullptr;
  lc->m_pt = ON_3dPoint::UnsetPoint;
  lc->m_seam_t = ON_UNSET_VALUE;
  return lc;
}
}  // namespace

LoftPreset::LoftPreset(const ON_Curve& c1, const ON_Curve& c2, int loft_type) {
  // The two-curve form is always open and uses kLoftCountSetting.
  SetUp(m_args, loft_type, false, kLoftCountSetting);
  m_args.m_loftcurves.Reserve(2);
  for (const ON_Curve* input : {&c1, &c2}) m_args.m_loftcurves.Append(Section(input));
}

LoftPreset::LoftPreset(const std::vector<const ON_Curve*>& sections, int loft_type, bool closed, int count_setting) {
  SetUp(m_args, loft_type, closed, count_setting);
  // Reserve(2) is only a capacity hint, so any number of sections is appended.
  m_args.m_loftcurves.Reserve(2);
  for (const ON_Curve* input : sections) m_args.m_loftcurves.Append(Section(input));
}

LoftPreset::~LoftPreset() {
  for (int i = 0; i < m_args.m_loftcurves.Count(); i++) {
    delete m_args.m_loftcurves[i]->m_curve;
    delete m_args.m_loftcurves[i];
  }
}

std::vector<std::unique_ptr<ON_NurbsSurface>> LoftPreset::Surfaces(bool* loft_ok) const {
  ON_SimpleArray<ON_NurbsSurface*> surfaces;
  const bool ok = RhinoSdkLoftSurface(m_args, surfaces, nullptr);
  if (loft_ok) *loft_ok = ok;
  std::vector<std::unique_ptr<ON_NurbsSurface>> out;
  for (int i = 0; i < surfaces.Count(); i++) out.emplace_back(surfaces[i]);
  return out;
}

std::unique_ptr<ON_NurbsSurface> LoftPreset::FirstSurface(bool* loft_ok) const {
  std::vector<std::unique_ptr<ON_NurbsSurface>> all = Surfaces(loft_ok);
  if (all.empty()) return nullptr;
  // Only the first surface is kept; the others are freed with `all`.
  return std::move(all[0]);
}

}  // namespace kit
