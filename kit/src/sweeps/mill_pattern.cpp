// The mill pattern between two rails: gap, cell count, cut parameters from
// the centre curve, and one loft cell per cut with the unit flowed in.
#include "kit/sweeps/mill_pattern.h"

#include <algorithm>
#include <cmath>

#include "kit/rings/loft_preset.h"
#include "kit/shell/escape_watch.h"
#include "kit/sweeps/two_rails.h"
#include "rhino_geomops.h"

namespace kit {

namespace {

// Rebuilt keeps the degree and adds this many CVs beyond the NURBS form's count.
constexpr int kExtraRebuildPoints = 10;
constexpr double kLengthTolerance = 1e-8;

// Rejects lines with an invalid end or zero length, so failed or touching samples do not count
// toward the mean.
bool LineCounts(const ON_Line& l) { return l.from.IsValid() && l.to.IsValid() && l.from != l.to; }

std::unique_ptr<ON_NurbsCurve> Rebuilt(const ON_Curve& c) {
  ON_NurbsCurve nc;
  // GetNurbForm returns 0 when it fails, and then no rebuilt curve is made.
  if (c.GetNurbForm(nc) <= 0) return nullptr;
  return std::unique_ptr<ON_NurbsCurve>(RhinoRebuildCurve(&nc, nc.Degree(), nc.CVCount() + kExtraRebuildPoints));
}

double LengthOf(const ON_Curve& c) {
  double l = 0.0;
  // A failed length measurement yields 0, which callers treat as no length.
  return c.GetLength(&l, kLengthTolerance) ? l : 0.0;
}

}  // namespace

// Measures from the domain fractions of each rail to the closest point on the other rail, in both
// directions, and averages the lines that count. Open rails give up to 10 lines and closed rails
// up to 8, because fraction 1 would repeat 0; with no usable line the result is 0.
double MeanRailGap(const ON_Curve& rebuilt1, const ON_Curve& rebuilt2) {
  static const double kFractions[] = {0.0, 0.25, 0.5, 0.75, 1.0};
  const int count = rebuilt1.IsClosed() ? 4 : 5;
  double sum = 0.0;
  int lines = 0;
  auto add = [&](const ON_Curve& from, const ON_Curve& to, double fraction) {
    const ON_3dPoint P = from.PointAt(from.Domain().ParameterAt(fraction));
    double t = 0.0;
    if (!to.GetClosestPoint(P, &t)) return;
    const ON_Line l(P, to.PointAt(t));
    if (!LineCounts(l)) return;
    sum += l.Length();
    lines++;
  };
  for (int j = 0; j < count; j++) {
    add(rebuilt1, rebuilt2, kFractions[j]);
    add(rebuilt2, rebuilt1, kFractions[j]);
  }
  return lines > 0 ? sum / lines : 0.0;
}

MillRailsOutcome PrepareMillRails(const ON_Curve& rail1, const ON_Curve& rail2, double tolerance, MillRails& out) {
  // Resetting out first means an early return leaves no values from an earlier call.
  out = MillRails();
  if (!SameOpenness(rail1, rail2)) return MillRailsOutcome::mixed;
  out.rail1 = &rail1;
  out.aligned2 = RailPairAlign(rail1, rail2, RailAlignForm::kTangentAtNearest);
  if (!out.aligned2) return MillRailsOutcome::failed;
  out.rebuilt1 = Rebuilt(rail1);
  out.rebuilt2 = Rebuilt(*out.aligned2);
  if (!out.rebuilt1 || !out.rebuilt2) return MillRailsOutcome::failed;
  out.gap = MeanRailGap(*out.rebuilt1, *out.rebuilt2);
  out.length_sum = LengthOf(*out.rebuilt1) + LengthOf(*out.rebuilt2);
  out.both_closed = rail1.IsClosed() && rail2.IsClosed();
  // Written as !(gap > tolerance) so that a NaN gap also fails; a 0 from MeanRailGap ends here as
  // no_gap.
  if (!(out.gap > tolerance) || !std::isfinite(out.gap)) return MillRailsOutcome::no_gap;
  // The centre curve is built from the original rail1 and the aligned rail2, not from the rebuilt
  // copies used for gap and length.
  out.centre = RailMidCurve(rail1, *out.aligned2, MidCurveForm::kArcLength, ArcLengthMidSamples(rail1, *out.aligned2));
  return out.centre ? MillRailsOutcome::ready : MillRailsOutcome::no_centre;
}

bool BaseIsoLengths(const ON_Surface& base, double* length0, double* length1) {
  // The middle iso curves: along direction 0 at the middle of direction 1,
  // and along direction 1 at the middle of direction 0.
  std::unique_ptr<ON_Curve> iso0(base.IsoCurve(0, base.Domain(1).Mid()));
  std::unique_ptr<ON_Curve> iso1(base.IsoCurve(1, base.Domain(0).Mid()));
  if (!iso0 || !iso1) return false;
  *length0 = LengthOf(*iso0);
  *length1 = LengthOf(*iso1);
  // Both middle iso lengths must be positive, since MillCellCount divides by them.
  return *length0 > 0.0 && *length1 > 0.0;
}

// The ratio is picked by rotation parity, then k = 0.5 * length_sum * ratio / gap is truncated and
// raised to at least 1. Example: lengths 10 and 2 with even rotations give ratio 5; length_sum 40
// and gap 4 give k = 25; offset -3 gives 22 cells. The result never falls below 1 or rises above
// kMaxMillCells.
int MillCellCount(double length0, double length1, double length_sum, double gap, int rotate_count, int offset,
                  bool* capped) {
  if (capped) *capped = false;
  const double a = rotate_count % 2 == 0 ? length0 / length1 : length1 / length0;
  const double k_real = 0.5 * length_sum * a / gap;
  // A zero gap gives an infinite k_real, which becomes 1; finite values are capped at 1e9 before
  // the cast so the integer cannot overflow.
  long long k = std::isfinite(k_real) ? (long long)std::min(k_real, 1e9) : 1;
  k = std::max(k, 1LL);
  long long n = std::max(k + offset, 1LL);
  if (n > kMaxMillCells) {
    n = kMaxMillCells;
    if (capped) *capped = true;
  }
  return (int)n;
}

MillBuildOutcome MillBuild(CRhinoDoc& doc, const UnitSource& source, double length0, double length1,
                           const MillRails& rails, const MillState& state, std::vector<const CRhinoObject*>& run,
                           UnitFlowCounts& counts) {
  bool capped = false;
  const int n = MillCellCount(length0, length1, rails.length_sum, rails.gap, state.rotations, state.offset, &capped);
  if (capped)
    RhinoApp().Print(Text(L"The cell count was limited to %d.\n", L"セルの数を%d個に制限しました。\n"), kMaxMillCells);
  const ON_Curve& r1 = *rails.rail1;
  const ON_Curve& r2 = *rails.aligned2;

  // Cut parameters where the centre curve's equal-length points are closest.
  std::vector<double> a(n + 1), b(n + 1);
  {
    const ON_NurbsCurve* centre = rails.centre.get();
    if (!centre) return MillBuildOutcome::no_centre;
    std::vector<double> s(n + 1), t(n + 1);
    // Equal arc-length fractions of the centre curve, such as 0, 0.25, 0.5, 0.75 and 1 for n = 4.
    for (int i = 0; i <= n; i++) s[i] = (double)i / n;
    if (!centre->GetNormalizedArcLengthPoints(n + 1, s.data(), t.data(), 0.0, kLengthTolerance))
      return MillBuildOutcome::no_centre;
    // The outer cuts use the rail domain ends, and each interior cut uses the closest points on
    // both rails to the centre point.
    a[0] = r1.Domain()[0], b[0] = r2.Domain()[0];
    a[n] = r1.Domain()[1], b[n] = r2.Domain()[1];
    for (int i = 1; i < n; i++) {
      const ON_3dPoint p = centre->PointAt(t[i]);
      if (!r1.GetClosestPoint(p, &a[i]) || !r2.GetClosestPoint(p, &b[i])) return MillBuildOutcome::no_centre;
    }
  }

  // Long runs say how far they are and stop on Escape before any cell; a
  // stopped build takes back what it added.
  const size_t kept = run.size();
  const bool progress = n > kMillProgressCells;
  // tenth is at least 1, so the modulo in the progress check never divides by zero.
  const int tenth = std::max(1, n / 10);
  EscapeKeyWatcher watch(true);
  if (progress)
    RhinoApp().Print(Text(L"Filling %d cells. Press Esc to cancel.\n", L"%d個のセルを作成します。Escキーで中止します。\n"),
                     n);
  for (int c = 0; c < n; c++) {
    // Escape is checked before each cell, and the cells already made are deleted along with their
    // divider lines and units.
    if (watch.IsCancelled()) {
      watch.Stop();
      for (size_t i = kept; i < run.size(); i++) doc.DeleteObject(run[i], true);
      run.resize(kept);
      return MillBuildOutcome::stopped;
    }
    if (progress && c > 0 && c % tenth == 0)
      RhinoApp().Print(Text(L"Cell %d of %d.\n", L"セル %d / %d\n"), c + 1, n);
    std::unique_ptr<ON_Curve> p1(ON_TrimCurve(r1, ON_Interval(a[c], a[c + 1])));
    std::unique_ptr<ON_Curve> p2(ON_TrimCurve(r2, ON_Interval(b[c], b[c + 1])));
    if (!p1 || !p2) {
      RhinoApp().Print(Text(L"Error occurred.Because of ill-balanced 2 rail-curves.\n",
                            L"２本のレール線のバランスが著しく悪く、エラーになっています。\n"));
      // A failed trim skips only this cell; the build still ends as built.
      continue;
    }
    // The start divider is drawn only for the first cell, and each cell draws its end divider,
    // except the last cell of closed rails, whose end would fall on the first divider.
    if (c == 0)
      if (const CRhinoObject* o = doc.AddCurveObject(ON_Line(p1->PointAtStart(), p2->PointAtStart())))
        run.push_back(o);
    if (!(c == n - 1 && rails.both_closed))
      if (const CRhinoObject* o = doc.AddCurveObject(ON_Line(p1->PointAtEnd(), p2->PointAtEnd()))) run.push_back(o);
    LoftPreset loft({p1.get(), p2.get()}, kSolidLoftType);
    std::vector<std::unique_ptr<ON_NurbsSurface>> surfaces = loft.Surfaces();
    // A cell whose loft gives anything other than exactly one surface gets dividers but no flowed
    // unit.
    if (surfaces.size() != 1) continue;
    if (const CRhinoObject* copy = UnitFlow(doc, source, *surfaces[0], state.rotations, state.flips, counts))
      run.push_back(copy);
  }
  return MillBuildOutcome::built;
}

}  // namespace kit
