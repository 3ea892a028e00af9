// The loft between two curves: the curves made compatible (one degree, one
// parameter range, one knot vector) and joined by straight rulings, the
// engine's section generator underneath.
#include <GeomFill_Generator.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Standard_Failure.hxx>

#include <cmath>

#include "brep/occt_bridge.h"
#include "rhino_brepops.h"

bool RhinoSdkLoftSurface(const CArgsRhinoLoft& args, ON_SimpleArray<ON_NurbsSurface*>& surfaces,
                         CRhinoHistory* history) {
  (void)history;
  if (args.m_loftcurves.Count() != 2 || args.m_bClosed || args.m_bAdjustSeams) return false;
  if (args.m_loft_type < CArgsRhinoLoft::normal || args.m_loft_type > CArgsRhinoLoft::uniform) return false;
  if (args.m_simplify_method != CArgsRhinoLoft::no_simplify) return false;
  Handle(Geom_BSplineCurve) section[2];
  for (int i = 0; i < 2; i++) {
    const CRhinoLoftCurve* lc = args.m_loftcurves[i];
    if (!lc || !lc->m_curve || !lc->m_curve->IsValid() || lc->m_trim || lc->m_pt.IsValid()) return false;
    if (lc->m_seam_t != ON_UNSET_VALUE) return false;
    // Lofted from clamped forms: a periodic curve's wrapped knots would
    // reach the engine as an unclamped open curve.
    ON_NurbsCurve clamped;
    if (!lc->m_curve->GetNurbForm(clamped) || !clamped.ClampEnd(2)) return false;
    section[i] = occt_bridge::ToGeom(clamped);
    if (section[i].IsNull()) return false;
    if (section[i]->IsPeriodic()) section[i]->SetNotPeriodic();
  }
  ON_NurbsSurface* ns = nullptr;
  try {
    GeomFill_Generator gen;
    gen.AddCurve(section[0]);
    gen.AddCurve(section[1]);
    const double tol = args.m_refit_tolerance > 0.0 && std::isfinite(args.m_refit_tolerance) ? args.m_refit_tolerance : 1e-6;
    gen.Perform(std::min(tol, 1e-6));
    Handle(Geom_BSplineSurface) s = Handle(Geom_BSplineSurface)::DownCast(gen.Surface());
    if (s.IsNull()) return false;
    ns = new ON_NurbsSurface();
    // The generator runs along the curves first; across comes first here.
    if (!occt_bridge::FromBSpline(s, *ns) || !ns->Transpose() || !ns->IsValid()) {
      delete ns;
      return false;
    }
  } catch (const Standard_Failure&) {
    delete ns;
    return false;
  }
  surfaces.Append(ns);
  return true;
}
