#include "kit/rings/loft_preset.h"

namespace kit {

namespace {
constexpr double kShortSegment = 2.3283064365386963e-10;  // 2^-32
}

LoftPreset::LoftPreset(const ON_Curve& c1, const ON_Curve& c2, int loft_type) {
  m_args.m_bClosed = false;
  m_args.m_bAdjustSeams = false;
  m_args.m_loft_type = loft_type;
  m_args.m_simplify_method = CArgsRhinoLoft::no_simplify;
  m_args.m_start_end_condition = 0;
  m_args.m_rebuild_point_count = 10;
  const CRhinoDoc* doc = RhinoApp().ActiveDoc();
  m_args.m_refit_tolerance = doc ? doc->AbsoluteTolerance() : 0.001;
  m_args.m_rebuild_degree = 3;
  m_args.m_refit_degree = 3;
  m_args.m_loftcurves.Reserve(2);
  for (const ON_Curve* input : {&c1, &c2}) {
    auto* lc = new CRhinoLoftCurve();
    lc->m_curve = input->DuplicateCurve();
    if (lc->m_curve) {
      lc->m_curve->RemoveShortSegments(kShortSegment, true);
      lc->m_bClosed = lc->m_curve->IsClosed();
      lc->m_bPlanar = lc->m_curve->IsPlanar(&lc->m_plane, kShortSegment);
    }
    lc->m_trim = nullptr;
    lc->m_pt = ON_3dPoint::UnsetPoint;
    lc->m_seam_t = ON_UNSET_VALUE;
    m_args.m_loftcurves.Append(lc);
  }
}

LoftPreset::~LoftPreset() {
  for (int i = 0; i < m_args.m_loftcurves.Count(); i++) {
    delete m_args.m_loftcurves[i]->m_curve;
    delete m_args.m_loftcurves[i];
  }
}

std::unique_ptr<ON_NurbsSurface> LoftPreset::FirstSurface(bool* loft_ok) const {
  ON_SimpleArray<ON_NurbsSurface*> surfaces;
  const bool ok = RhinoSdkLoftSurface(m_args, surfaces, nullptr);
  if (loft_ok) *loft_ok = ok;
  std::unique_ptr<ON_NurbsSurface> first(surfaces.Count() > 0 ? surfaces[0] : nullptr);
  for (int i = 1; i < surfaces.Count(); i++) delete surfaces[i];
  return first;
}

}  // namespace kit
