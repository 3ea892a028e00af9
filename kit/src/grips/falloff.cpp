// Fall-off edits of a control net: rings of neighbours and rows by offset.
#include "kit/grips/falloff.h"

#include <cmath>
#include <memory>

#include "kit/grips/curve_centres.h"
#include "kit/grips/seam_twins.h"

namespace kit {

// ---------------------------------------------------------------- rings

namespace {

// Selects the seam twins of a grip taken by the pick or a ring: a seam point
// is one point, so its twins join no later ring (whose smaller move, made
// last, would win for both).
void SelectSeamTwins(const CRhinoGripObject* grip) {
  for (CRhinoGripObject* t : SeamTwinsOf(grip))
    if (t->IsSelectable()) t->Select(true);
}

// Each neighbour that is still selectable is added to the slot and selected at once. Selection
// serves as the visited mark, so a grip joins only the first ring that reaches it. Its seam twins
// are selected with it for the same reason.
void AddSelectableNeighbours(const CRhinoGripObject* grip, std::vector<CRhinoGripObject*>& slot) {
  ON_SimpleArray<CRhinoGripObject*> near;
  grip->GetNeighborGrips(near, true);  // round the seam of a closed net, as the net runs
  for (int i = 0; i < near.Count(); i++) {
    CRhinoGripObject* n = near[i];
    if (!n || !n->IsSelectable()) continue;  // already selected: in the pick or an earlier ring
    slot.push_back(n);
    n->Select(true);
    SelectSeamTwins(n);
  }
}

// The unit normal of the surface at the grip's own parameters; zero when
// either is missing.
ON_3dVector GripNormal(const CRhinoGripObject* grip, const ON_Surface* surface) {
  double u = 0, v = 0;
  // A grip with no surface parameters, or a missing surface, gives the zero vector, and Apply then
  // leaves that grip where it is.
  if (!surface || !grip->GetSurfaceParameters(u, v)) return ON_3dVector::ZeroVector;
  ON_3dVector n = surface->NormalAt(u, v);
  if (!n.IsValid() || !n.Unitize()) return ON_3dVector::ZeroVector;
  return n;
}

}  // namespace

void GrowGripRing(const CRhinoObject* owner, std::vector<CRhinoGripObject*>& slot) {
  if (!owner || !owner->m_grips) return;
  // The selected grips are collected before any neighbour is added, because
  // AddSelectableNeighbours selects grips as it goes. Without this snapshot one call could spread
  // more than one step. Each call therefore adds exactly the next ring around everything selected
  // so far.
  std::vector<CRhinoGripObject*> selected;
  for (int i = 0; i < owner->m_grips->GripCount(); i++) {
    CRhinoGripObject* g = owner->m_grips->Grip(i);
    if (g && g->IsSelected()) selected.push_back(g);
  }
  for (const CRhinoGripObject* g : selected) AddSelectableNeighbours(g, slot);
}

void RingFalloff::Build(const CRhinoObject* owner, const std::vector<CRhinoGripObject*>& picked, int N) {
  // Replaces any earlier rings, and a count below 1 still gives one ring. Slot 0 is filled from
  // the picks and each later slot grows by one more step.
  m_rings.assign((size_t)(N < 1 ? 1 : N), {});
  // The picks' seam twins are selected before any neighbours are gathered, so a twin is never
  // taken into the first ring as a neighbour of its own point.
  for (const CRhinoGripObject* g : picked) SelectSeamTwins(g);
  for (const CRhinoGripObject* g : picked) AddSelectableNeighbours(g, m_rings[0]);
  for (size_t i = 1; i < m_rings.size(); i++) GrowGripRing(owner, m_rings[i]);
}

// Gives 1 - (k/(N+1))^p. With N = 2 and p = 1, ring 1 gets 0.667 of the move and ring 2 gets
// 0.333. With p = 2, ring 1 gets 1 - 1/9 = 0.889. The weight stays above zero for every k up to N.
double RingFalloff::Weight(int k, int N, double p) { return 1.0 - std::pow((double)k / (double)(N + 1), p); }

std::vector<CRhinoGripObject*> RingFalloff::Apply(const CRhinoObject* owner, const ON_3dPointArray& saved,
                                                  const std::vector<CRhinoGripObject*>& picked,
                                                  const ON_Surface* surface, double d, double p) const {
  // Positions are restored first, so each call moves the net from its saved shape. Repeated
  // preview frames therefore never add up.
  RestoreGripPositions(owner, saved);
  std::vector<CRhinoGripObject*> moved;
  auto move = [&](CRhinoGripObject* g, double amount) {
    const ON_3dVector n = GripNormal(g, surface);
    if (n.IsZero()) return;
    g->MoveGrip(ON_Xform::TranslationTransformation(n * amount));
    moved.push_back(g);
  };
  // The picks move the full distance d along their own normals, and each ring moves a share of d
  // set by its weight.
  for (CRhinoGripObject* g : picked) move(g, d);
  const int N = RingCount();
  for (int k = 1; k <= N; k++)
    for (CRhinoGripObject* g : Ring(k)) move(g, d * Weight(k, N, p));
  return moved;
}

// ---------------------------------------------------------------- rows

int GripIndex(const CRhinoGripObject* grip, int component) {
  ON_SimpleArray<ON_2dex> cvs;
  if (!grip || grip->GetCVIndices(cvs) < 1) return -1;
  // Component 0 gives the first CV index (i) and any other component gives the second (j). Only
  // the first index pair is used, and a null grip or a grip with no CV indices gives -1.
  return component == 0 ? cvs[0].i : cvs[0].j;
}

bool RowsAreClosed(const ON_Surface* surface, bool v_direction) {
  if (!surface) return false;
  const int dir = v_direction ? 1 : 0;
  // Takes the isocurve at the start of the other direction's domain. When that curve is closed,
  // the rows being edited wrap round.
  std::unique_ptr<ON_Curve> iso(surface->IsoCurve(dir, surface->Domain(1 - dir).Min()));
  return iso && iso->IsClosed();
}

void RowFalloff::Build(const CRhinoGripObject* core, int component, int N, RowReach reach, RowShape shape,
                       bool closed) {
  m_rows.clear();
  // The count is clamped to at least 1, which also keeps the divisions in Weight away from zero.
  m_n = N < 1 ? 1 : N;
  const CRhinoObject* owner = core ? core->Owner() : nullptr;
  if (!owner || !owner->m_grips) return;
  const int c = GripIndex(core, component);
  for (int i = 0; i < owner->m_grips->GripCount(); i++) {
    CRhinoGripObject* g = owner->m_grips->Grip(i);
    const int index = GripIndex(g, component);
    if (!g || index < 0) continue;
    // k is the signed offset of the grip's row from the core's row, and grips sharing an index
    // fall into the same row.
    const int k = index - c;
    const int K = k < 0 ? -k : k;
    // Below keeps rows with K < N, and the other reach also keeps K = N. For example, with N = 2
    // and Below, offsets -1, 0 and 1 are kept. The ±2 rows would have weight (2-2)/2 = 0.
    if (reach == RowReach::Below ? K >= m_n : K > m_n) continue;
    FalloffRow& row = m_rows[k];
    row.offset = k;
    row.grips.push_back(g);
    row.points.push_back(g->Point().point);
  }
  if (shape != RowShape::Curves) return;
  for (auto& [k, row] : m_rows) {
    if (row.points.size() < 2) continue;
    // A seam stored twice (the row's last grip the twin of its first) is
    // one point of the row: counted once in the mean and the curve.
    const std::vector<CRhinoGripObject*> once = OncePerSeamPoint(row.grips);
    ON_3dPointArray pts;
    // Walks both lists in step. It keeps the point of row.grips[n] whenever that grip equals the
    // next kept grip.
    for (size_t n = 0, m = 0; n < row.grips.size() && m < once.size(); n++)
      if (row.grips[n] == once[m]) pts.Append(row.points[n]), m++;
    ON_3dPoint sum(0, 0, 0);
    for (const ON_3dPoint& p : pts) sum += p;
    // This mean is the centre used when the row has fewer than three points or when interpolation
    // fails.
    row.centre = sum / (double)pts.Count();
    if (pts.Count() < 3) continue;
    if (closed) {
      const ON_3dPoint start = pts[0];  // a copy: Append may move the array
      // On wrapping rows the first point is repeated, so the degree-3 interpolation returns to its
      // start.
      pts.Append(start);
    }
    std::unique_ptr<ON_NurbsCurve> curve(RhinoInterpCurve(3, pts, nullptr, nullptr, 3));
    if (!curve) continue;  // coincident points: the mean centre, no axis
    row.centre = CurveSampleCentroid(*curve, CentroidForm::NinePoint);
    const MeanNormal mn = CurveMeanNormal(*curve);
    // A row gets an axis only when the mean normal is usable and non-zero. Rotate skips rows
    // without one.
    row.has_axis = mn.Usable(NormalPolicy::Any) && !mn.normal.IsZero();
    if (row.has_axis) row.axis = mn.normal;
  }
}

double RowFalloff::Weight(int K, int N, double p, bool power) {
  // Linear weight (N-K)/N, optionally raised to p. With N = 3, K = 0, 1 and 2 give 1, 0.667 and
  // 0.333.
  const double w = (double)(N - K) / (double)N;
  return power ? std::pow(w, p) : w;
}

ON_Xform RowFalloff::ScaleOf(const FalloffRow& row, double s, double p) const {
  const double w = Weight(row.Distance(), m_n, p, true);
  // The weighted factor is 1 + w(s-1), so the core row gets s exactly. For example, with N = 2 and
  // s = 2, the row at K = 1 has w = 0.5 and is scaled by 1.5 about its centre.
  return ON_Xform::ScaleTransformation(row.centre, 1.0 + w * (s - 1.0));
}

ON_Xform RowFalloff::RotationOf(const FalloffRow& row, double degrees) const {
  if (!row.has_axis) return ON_Xform::IdentityTransformation;
  const double w = Weight(row.Distance(), m_n);
  // The angle is scaled by the row's weight and converted from degrees to radians.
  return ON_Xform::RotationTransformation(w * degrees * ON_PI / 180.0, row.axis, row.centre);
}

void RowFalloff::Scale(double s, double p) const {
  for (const auto& [k, row] : m_rows) {
    // A row of a single grip has nothing to scale about, so it is skipped.
    if (row.grips.size() < 2) continue;
    const ON_Xform xf = ScaleOf(row, s, p);
    for (CRhinoGripObject* g : row.grips) g->MoveGrip(xf);
  }
}

void RowFalloff::Rotate(double degrees) const {
  for (const auto& [k, row] : m_rows) {
    if (row.grips.size() < 2 || !row.has_axis) continue;
    const ON_Xform xf = RotationOf(row, degrees);
    for (CRhinoGripObject* g : row.grips) g->MoveGrip(xf);
  }
}

// For each picked core, every grip of its owner within N columns (component 0) moves along world Y
// by (N-K)·d/N. With N = 2 and d = 10, K = 0 moves 10, K = 1 moves 5, and K = 2 moves 0 but is
// still listed. Several cores add their moves together.
std::vector<CRhinoGripObject*> MoveRowsAlongY(const std::vector<CRhinoGripObject*>& picked, int N, double d) {
  std::vector<CRhinoGripObject*> moved;
  if (N < 1) return moved;
  for (const CRhinoGripObject* core : picked) {
    const CRhinoObject* owner = core ? core->Owner() : nullptr;
    if (!owner || !owner->m_grips) continue;
    const int i0 = GripIndex(core, 0);
    for (int gi = 0; gi < owner->m_grips->GripCount(); gi++) {
      CRhinoGripObject* g = owner->m_grips->Grip(gi);
      const int i = GripIndex(g, 0);
      if (!g || i < 0) continue;
      const int K = i > i0 ? i - i0 : i0 - i;
      if (K > N) continue;
      g->MoveGrip(ON_Xform::TranslationTransformation(0, (double)(N - K) * d / (double)N, 0));
      moved.push_back(g);
    }
  }
  return moved;
}

}  // namespace kit
