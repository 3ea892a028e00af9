#include "kit/rings/ring_resize.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/rings/ring_maker.h"
#include "rhino_brep_borders.h"

namespace kit {

namespace {

using CurvePtr = std::unique_ptr<ON_Curve>;
using BrepPtr = std::unique_ptr<ON_Brep>;

template <class T>
struct Owned {  // a list of new objects from the layer, deleted with it
  ON_SimpleArray<T*> items;
  ~Owned() {
    for (int i = 0; i < items.Count(); i++) delete items[i];
  }
  T* Take(int i) {
    T* t = items[i];
    items[i] = nullptr;
    return t;
  }
};

ON_BoundingBox TightBox(const ON_Geometry& g) {
  ON_BoundingBox box;
  g.GetTightBoundingBox(box, false, nullptr);
  return box;
}

// The cylinder about world Y of radius rho from y = -100 to y = +100.
BrepPtr AxisCylinder(double rho) {
  ON_Circle base(ON_Plane(ON_3dPoint(0, -100, 0), ON_3dVector(0, 1, 0)), rho);
  ON_Cylinder cylinder(base, 200.0);
  ON_NurbsSurface surface;
  if (!(rho > 0.0) || !cylinder.GetNurbForm(surface)) return nullptr;
  return BrepPtr(surface.BrepForm());
}

BrepPtr CornerBrep(const ON_3dPoint& p0, const ON_3dPoint& p1, const ON_3dPoint& p2, const ON_3dPoint& p3,
                   double scale) {
  std::unique_ptr<ON_NurbsSurface> s(RhinoCreateSurfaceFromCorners(p0, p1, p2, p3, 0.0));
  if (!s) return nullptr;
  if (scale != 1.0) s->Scale(scale);
  return BrepPtr(s->BrepForm());
}

constexpr int kEdgeSamples = 8;  // spans each edge of a piece is looked at in

// Whether the piece lies in the sector of half-angle `half_angle` about the
// bottom (-Z), between the cutter's half-planes: every point sampled along
// its edges is in it or within a few tolerances of its sides (where the cut
// ran). A piece of the band has edges that run on round the ring.
bool InSector(const ON_Brep& piece, double half_angle, double tol) {
  constexpr double kSlack = 10.0;  // tolerances off a half-plane still on it
  int seen = 0;
  for (int i = 0; i < piece.m_E.Count(); i++) {
    const ON_BrepEdge* e = piece.m_E[i];
    if (!e) continue;
    const ON_Interval domain = e->Domain();
    for (int k = 0; k <= kEdgeSamples; k++) {
      const ON_3dPoint p = e->PointAt(domain.ParameterAt((double)k / kEdgeSamples));
      const double r = std::hypot(p.x, p.z);
      if (!(r > tol)) continue;  // on the axis: no angle
      if (std::fabs(std::atan2(p.x, -p.z)) > half_angle + kSlack * tol / r) return false;
      seen++;
    }
  }
  return seen > 0;
}

// Whether each piece of the cut ring lies in the wedge, the sector of
// half-angle `half_angle` about the bottom between the cutter's two
// half-planes: the one piece that crosses the half-plane x = 0, z < 0 under
// the hole (the band itself keeps nothing there once the wedge is out), and
// every piece that lies in the sector (of a band already open at the
// bottom, the cut parts a piece off each side of the old gap, neither
// crossing the bottom). When no piece is found so, the piece whose tight
// box has the smallest area, the first of equal ones.
std::vector<bool> WedgePieces(const ON_SimpleArray<ON_Brep*>& pieces, const ON_BoundingBox& ring_box,
                              double half_angle, double tol) {
  std::vector<bool> wedge((size_t)pieces.Count(), false);
  bool any = false;
  const double below = -2.0 * (std::fabs(ring_box.m_min.z) + std::fabs(ring_box.m_max.z) + 1.0);
  const double y0 = ring_box.m_min.y - 1.0, y1 = ring_box.m_max.y + 1.0;
  if (BrepPtr bottom = CornerBrep({0, y1, 0}, {0, y0, 0}, {0, y0, below}, {0, y1, below}, 1.0)) {
    int crossing = -1, count = 0;
    for (int i = 0; i < pieces.Count(); i++) {
      Owned<ON_Curve> curves;
      RhinoIntersectBreps(*pieces[i], *bottom, tol, curves.items, nullptr);
      if (curves.items.Count() > 0) crossing = i, count++;
    }
    if (count == 1) wedge[(size_t)crossing] = any = true;
  }
  for (int i = 0; i < pieces.Count(); i++)
    if (!wedge[(size_t)i] && InSector(*pieces[i], half_angle, tol)) wedge[(size_t)i] = any = true;
  if (any) return wedge;
  int best = -1;
  double area = 0.0;
  for (int i = 0; i < pieces.Count(); i++) {
    const double a = TightBox(*pieces[i]).Area();
    if (best < 0 || a < area) best = i, area = a;
  }
  if (best >= 0) wedge[(size_t)best] = true;
  return wedge;
}

ON_3dPoint LowEnd(const ON_Curve& c) {
  const ON_3dPoint s = c.PointAtStart(), e = c.PointAtEnd();
  return e.z <= s.z ? e : s;
}

// Index of the curve with the lowest box maximum z (strictly lower wins,
// from 100), among those not skipped; -1 when none is below 100.
int LowestTop(const ON_SimpleArray<ON_Curve*>& curves, int skip, bool valid_only) {
  int best = -1;
  double top = 100.0;
  for (int i = 0; i < curves.Count(); i++) {
    if (i == skip || (valid_only && !curves[i]->IsValid())) continue;
    const double z = TightBox(*curves[i]).m_max.z;
    if (z < top) best = i, top = z;
  }
  return best;
}

void AddSelected(CRhinoDoc& doc, const ON_Curve& curve) {
  if (CRhinoCurveObject* added = doc.AddCurveObject(curve)) added->Select(true, true, true, false);
}

}  // namespace

ON_Circle RingResizeCircle(double y, double radius) {
  const ON_3dPoint A(0, y, 0);
  ON_Circle circle(A, radius);
  circle.Rotate(ON_PI / 2.0, ON_3dVector(1, 0, 0), A);
  circle.Rotate(ON_PI / 2.0, ON_3dVector(0, 1, 0), A);
  return circle;
}

double RingWedgeLength(double base_radius, double new_radius) {
  const double c0 = 2.0 * ON_PI * base_radius, c1 = 2.0 * ON_PI * new_radius;
  return c1 > c0 ? 0.1 : std::fabs(c0 - c1);
}

ResizeOutcome ResizeRing(CRhinoDoc& doc, const ON_Brep& ring, const CRhinoObjectAttributes& attributes,
                         double base_size, double new_size, RingResize& out) {
  const double tol = doc.AbsoluteTolerance();
  const ON_BoundingBox box = TightBox(ring);
  if (!box.IsValid()) return ResizeOutcome::failed;
  out.r0 = RingSizeToRadius(base_size);
  out.r1 = RingSizeToRadius(new_size);
  out.d = RingWedgeLength(out.r0, out.r1);
  if (!(out.r0 > 0.0) || !(out.r1 > 0.0)) return ResizeOutcome::failed;
  // Equal sizes leave no wedge to cut and nothing to bend.
  if (!(out.d > 0.0)) return ResizeOutcome::same_size;

  ON_NurbsCurve c0, c1;
  if (!RingResizeCircle(box.m_min.y, out.r0).GetNurbForm(c0) ||
      !RingResizeCircle(box.m_min.y, out.r1).GetNurbForm(c1))
    return ResizeOutcome::failed;

  // The wedge: two half-planes through the Y axis at arc length d either
  // side of the bottom of the base circle.
  ON_SimpleArray<ON_3dPoint> division;
  if (!RhinoDivideCurve(c0, 0, out.d, false, false, &division, nullptr) || division.Count() < 1)
    return ResizeOutcome::same_size;
  const ON_3dPoint P = division[0];
  BrepPtr right = CornerBrep({0, 50, 0}, {0, -50, 0}, {P.x, -50, P.z}, {P.x, 50, P.z}, 2.0);
  BrepPtr left = CornerBrep({0, 50, 0}, {0, -50, 0}, {-P.x, -50, P.z}, {-P.x, 50, P.z}, 2.0);
  if (!right || !left) return ResizeOutcome::failed;
  BrepPtr cutter(RhinoMergeBreps(*right, *left, tol));
  if (!cutter) return ResizeOutcome::failed;

  Owned<ON_Brep> pieces;
  if (!RhinoBrepSplit(ring, *cutter, tol, pieces.items) || pieces.items.Count() == 0)
    return ResizeOutcome::not_centred;
  // One piece is the ring still whole (the cut did not part the wedge from
  // the band): nothing to bend.
  if (pieces.items.Count() < 2) return ResizeOutcome::failed;
  const std::vector<bool> wedge = WedgePieces(pieces.items, box, std::fabs(std::atan2(P.x, -P.z)), tol);
  int kept = 0;
  for (int i = 0; i < pieces.items.Count(); i++) {
    if (wedge[(size_t)i]) delete pieces.Take(i);
    else kept++;
  }
  if (kept == 0) return ResizeOutcome::failed;

  // The top correction: where the plain flow carries the top of the new
  // size, measured as a turn about Y and taken back.
  CRhinoFlowSpaceMorph first;
  if (!first.FlowInit(&c0, false, &c1, false, true, nullptr)) return ResizeOutcome::failed;
  const ON_3dPoint T(0, 0, out.r1);
  const ON_3dPoint M = first.MorphPoint(T);
  const double dot = std::clamp(ON_3dVector(T).UnitVector() * ON_3dVector(M).UnitVector(), -1.0, 1.0);
  out.turn = std::acos(dot) * (out.r0 > out.r1 ? 1.0 : -1.0);
  c1.Rotate(out.turn, ON_3dVector(0, 1, 0), ON_3dPoint(0, 0, 0));

  if (!out.flow.FlowInit(&c0, false, &c1, false, true, nullptr)) return ResizeOutcome::failed;
  // The pieces' nets are split where the flow bends them until they follow
  // it within the tolerance: moving only the torus's own control points
  // leaves the hole off the new circle by up to a tenth.
  out.flow.SetPreserveStructure(false);
  out.flow.SetTolerance(tol);
  std::vector<std::unique_ptr<CRhinoObject>> bent;
  for (int i = 0; i < pieces.items.Count(); i++) {
    if (!pieces.items[i]) continue;
    CRhinoBrepObject piece(attributes);
    piece.SetBrep(pieces.Take(i));
    std::unique_ptr<CRhinoObject> morphed(doc.MorphObject(&piece, out.flow, false, true));
    if (!morphed || !ON_Brep::Cast(morphed->Geometry())) return ResizeOutcome::failed;
    bent.push_back(std::move(morphed));
  }
  out.bent = std::move(bent);
  out.pieces.clear();
  return ResizeOutcome::resized;
}

std::vector<const ON_Brep*> RingResize::Breps() const {
  std::vector<const ON_Brep*> out;
  for (const auto& object : bent)
    if (const ON_Brep* b = object ? ON_Brep::Cast(object->Geometry()) : nullptr) out.push_back(b);
  return out;
}

bool AddResizedPieces(CRhinoDoc& doc, RingResize& resize) {
  std::vector<CRhinoObject*> added;
  for (auto& object : resize.bent) {
    if (!object || !doc.AddObject(object.get())) {
      for (CRhinoObject* piece : added) doc.DeleteObject(piece, true, true);
      return false;
    }
    added.push_back(object.release());
  }
  resize.bent.clear();
  resize.pieces = std::move(added);
  return true;
}

CRhinoObject* SetPartFollow(CRhinoDoc& doc, const CRhinoObjRef& part, const ON_SpaceMorph& flow, bool copy) {
  CRhinoObject* object = const_cast<CRhinoObject*>(part.Object());
  if (!object) return nullptr;
  object->Select(false, true, true, false);
  const ON_Brep* brep = part.Brep();
  if (!brep) return nullptr;
  const ON_3dPoint Q = TightBox(*brep).Center();
  ON_3dPoint S(0, 0, 0);
  ON_3dVector N(0, 0, 0);
  if (BrepPtr cylinder = AxisCylinder(std::hypot(Q.x, Q.z))) {
    ON_COMPONENT_INDEX ci;
    double s = 0, t = 0;
    if (RhinoBrepClosestPoint(*cylinder, Q, &ci, &s, &t, nullptr, 0.0) &&
        ci.m_type == ON_COMPONENT_INDEX::brep_face) {
      const ON_BrepFace* face = cylinder->m_F[ci.m_index];
      S = face->PointAt(s, t);
      N = face->NormalAt(s, t);
    }
  }
  const ON_3dPoint S1 = flow.MorphPoint(S);
  const ON_3dVector N1 = flow.MorphVector(S, N).UnitVector();
  CRhinoObject* moved = doc.TransformObject(part, ON_Xform::TranslationTransformation(S1 - S), !copy, false, false);
  if (!moved) return nullptr;
  ON_Xform turn;
  if (!N.IsZero() && !N1.IsZero() && turn.Rotation(N, N1, S1) && !turn.IsIdentity()) {
    if (CRhinoObject* turned = doc.TransformObject(moved, turn, true, true, false)) moved = turned;
  }
  return moved;
}

bool RingGapCurves(const CRhinoDoc& doc, double new_radius, double offset, const std::vector<const ON_Brep*>& pieces,
                   RingGap& out) {
  out.rails.clear();
  out.borders.clear();
  const double tol = doc.AbsoluteTolerance();
  // H: the lower half of the rail cylinder.
  BrepPtr cylinder = AxisCylinder(new_radius + offset);
  BrepPtr square = CornerBrep({-100, 100, 0}, {100, 100, 0}, {100, -100, 0}, {-100, -100, 0}, 1.0);
  if (!cylinder || !square) return false;
  Owned<ON_Brep> halves;
  if (!RhinoBrepSplit(*cylinder, *square, tol, halves.items) || halves.items.Count() == 0) return false;
  int lower = 0;
  for (int i = 1; i < halves.items.Count(); i++)
    if (TightBox(*halves.items[i]).Center().z < TightBox(*halves.items[lower]).Center().z) lower = i;
  const ON_Brep& H = *halves.items[lower];
  if (H.m_F.Count() < 1) return false;

  // Rail sources: where the resized band crosses H.
  if (pieces.size() != 1 && pieces.size() != 2) return false;
  for (const ON_Brep* b : pieces)
    if (!b) return false;
  const std::vector<const ON_Brep*>& breps = pieces;
  Owned<ON_Curve> D;
  for (const ON_Brep* b : breps) RhinoIntersectBreps(*b, H, tol, D.items, nullptr);

  // A and B outermost towards +Y and -Y, A2 and B2 their partners across the gap.
  int a = -1, b = -1;
  double ymax = -100.0, ymin = 100.0;
  for (int i = 0; i < D.items.Count(); i++) {
    const ON_BoundingBox bb = TightBox(*D.items[i]);
    if (bb.m_max.y > ymax) a = i, ymax = bb.m_max.y;
    if (bb.m_min.y < ymin) b = i, ymin = bb.m_min.y;
  }
  std::vector<int> rest;
  for (int i = 0; i < D.items.Count(); i++)
    if (i != a && i != b) rest.push_back(i);
  if (a < 0 || b < 0 || rest.size() < 2) return false;
  int a2 = -1, b2 = -1;
  if (rest.size() == 2) {
    const bool first = TightBox(*D.items[rest[0]]).m_max.y > TightBox(*D.items[rest[1]]).m_max.y;
    a2 = first ? rest[0] : rest[1];
    b2 = first ? rest[1] : rest[0];
  } else {
    double ry = -100.0, rz = 100.0;
    for (int i : rest) {
      const ON_BoundingBox bb = TightBox(*D.items[i]);
      if (bb.m_max.y > ry) a2 = i, ry = bb.m_max.y;
      if (bb.m_min.y < rz) b2 = i, rz = bb.m_min.y;
    }
    if (a2 < 0 || b2 < 0) return false;
  }
  const ON_LineCurve bridge_a(LowEnd(*D.items[a]), LowEnd(*D.items[a2]));
  const ON_LineCurve bridge_b(LowEnd(*D.items[b]), LowEnd(*D.items[b2]));
  ON_SimpleArray<const ON_Curve*> sources;
  for (const ON_Curve* c : {(const ON_Curve*)D.items[a], (const ON_Curve*)D.items[a2], (const ON_Curve*)D.items[b],
                            (const ON_Curve*)D.items[b2], (const ON_Curve*)&bridge_a, (const ON_Curve*)&bridge_b})
    sources.Append(c);
  Owned<ON_Curve> joined;
  if (!RhinoMergeCurves(sources, joined.items, 0.0, false) || joined.items.Count() != 2) return false;

  // Rails: rebuilt smooth and laid back onto H.
  Owned<ON_Curve> rails;
  for (int i = 0; i < 2; i++) {
    std::unique_ptr<ON_NurbsCurve> rebuilt(RhinoRebuildCurve(joined.items[i], 3, 10));
    if (!rebuilt) return false;
    Owned<ON_Curve> pulled;
    if (!RhinoPullCurveToFace(rebuilt.get(), H.m_F[0], tol, pulled.items) || pulled.items.Count() == 0) return false;
    rails.items.Append(pulled.Take(0));
  }

  // Borders: the band's open ends.
  std::vector<const ON_Curve*> borders;
  std::vector<Owned<ON_Curve>> edges(breps.size());
  for (size_t k = 0; k < breps.size(); k++) {
    if (!RhinoJoinNakedEdges(*breps[k], 2.1 * tol, edges[k].items)) return false;
    const ON_SimpleArray<ON_Curve*>& e = edges[k].items;
    if (breps.size() == 1) {
      if (e.Count() < 2) return false;
      if (e.Count() == 2) {
        borders = {e[0], e[1]};
      } else {
        const int low = LowestTop(e, -1, false);
        const int next = LowestTop(e, low, false);
        if (low < 0 || next < 0) return false;
        borders = {e[low], e[next]};
      }
    } else {
      if (e.Count() == 0) return false;
      const int pick = e.Count() == 1 ? 0 : LowestTop(e, -1, true);
      if (pick >= 0) borders.push_back(e[pick]);  // no valid one: no border from this piece
    }
  }

  for (int i = 0; i < rails.items.Count(); i++) out.rails.emplace_back(rails.Take(i));
  for (const ON_Curve* border : borders) {
    out.borders.emplace_back(border->DuplicateCurve());
    if (!out.borders.back()) return false;
  }
  return true;
}

void AddRingGap(CRhinoDoc& doc, const RingGap& gap) {
  doc.UnselectAll(false);
  for (const auto& rail : gap.rails) AddSelected(doc, *rail);
  for (const auto& border : gap.borders) AddSelected(doc, *border);
  doc.Redraw();
}

}  // namespace kit
