#include "kit/stones/stone_models.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kit/stones/seat_solids.h"

namespace kit {

namespace {

// The stone's fixed positions (radius, height); angles are -90 + k * 22.5.
constexpr double kGirdleR = 0.5, kGirdleTop = 0.04;
constexpr double kCrownR = 0.333333333333333, kCrownZ = 0.135;
constexpr double kTableR = 0.271, kTableZ = 0.16;
constexpr double kPavilionR = 0.2, kPavilionZ = -0.275;
constexpr double kCuletZ = -0.435;
constexpr double kPi = 3.141592653589793;

ON_Xform TurnAboutZ(double angle) { return ON_Xform::RotationTransformation(angle, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0)); }

ON_3dPoint OnMinusY(double r, double z) { return ON_3dPoint(0, -r, z); }
ON_3dPoint Mirrored(const ON_3dPoint& p) { return ON_3dPoint(-p.x, p.y, p.z); }

using Facets = std::vector<std::unique_ptr<ON_Brep>>;

// One facet from its corners, flipped when asked, turned about +Z. The
// corners are turned before the facet is made: the same facet as turning
// the made one, without copying its shape once more.
bool AddFacet(Facets& facets, const ON_3dPoint& a, const ON_3dPoint& b, const ON_3dPoint& c, const ON_3dPoint* d,
              bool flip, double angle) {
  const ON_Xform turn = TurnAboutZ(angle);
  const ON_3dPoint d_turned = d ? turn * *d : ON_3dPoint();
  std::unique_ptr<ON_Brep> f(RhinoCreate1FaceBrepFromPoints(turn * a, turn * b, turn * c, d ? &d_turned : nullptr, 0.0));
  if (!f) return false;
  if (flip && !f->Flip()) return false;
  facets.push_back(std::move(f));
  return true;
}

// The facets joined into one brep (the facets are freed); null when the
// join fails or leaves more than one piece.
std::unique_ptr<ON_Brep> JoinedOne(Facets& facets, double tolerance) {
  ON_SimpleArray<const ON_Brep*> in;
  for (const auto& f : facets) in.Append(f.get());
  ON_SimpleArray<ON_Brep*> out;
  RhinoJoinBreps(in, out, tolerance);
  facets.clear();
  std::vector<std::unique_ptr<ON_Brep>> joined;
  for (ON_Brep* b : out) joined.emplace_back(b);
  if (joined.size() != 1) return nullptr;
  return std::move(joined[0]);
}

// One eight-fold group: its triangles in sector 0 (right, then left; the
// stars have one), each turned to the eight sectors in order.
struct Triangle {
  ON_3dPoint a, b, c;
  bool flip;
};
struct Group {
  Triangle right;
  bool has_left;
  Triangle left;
};

}  // namespace

ON_Brep* RoundBrilliantModel(double tolerance) {
  const ON_Xform eighth = TurnAboutZ(0.39269908169872414);
  const ON_3dPoint g0 = OnMinusY(kGirdleR, 0), g4 = OnMinusY(kGirdleR, kGirdleTop);
  const ON_3dPoint g0r = eighth * g0, g4r = eighth * g4;
  const ON_3dPoint t = OnMinusY(kTableR, kTableZ), tr = eighth * t;
  const ON_3dPoint c = OnMinusY(kCrownR, kCrownZ), p = OnMinusY(kPavilionR, kPavilionZ);
  const ON_3dPoint k(0, 0, kCuletZ);

  Facets facets;
  facets.reserve(88);
  for (int j = 0; j < 16; j++)
    if (!AddFacet(facets, g0, g4, g4r, &g0r, true, j * kPi * 0.125)) return nullptr;

  // The corners at -67.5 degrees are the -90 ones turned by pi/8; a left
  // triangle has their mirror images in the YZ plane.
  const Group groups[] = {
      {{g4, g4r, c, false}, true, {g4, Mirrored(g4r), c, true}},                // upper girdle
      {{tr, g4r, c, true}, true, {Mirrored(tr), Mirrored(g4r), c, false}},      // bezel halves
      {{tr, Mirrored(tr), c, false}, false, {}},                               // stars
      {{g0, p, g0r, false}, true, {g0, p, Mirrored(g0r), true}},                // lower girdle
      {{k, p, g0r, true}, true, {k, p, Mirrored(g0r), false}},                  // pavilion halves
  };
  for (const Group& g : groups) {
    for (int s = 0; s < 8; s++) {
      const double angle = s * kPi * 0.25;
      const Triangle& r = g.right;
      if (!AddFacet(facets, r.a, r.b, r.c, nullptr, r.flip, angle)) return nullptr;
      const Triangle& l = g.left;
      if (g.has_left && !AddFacet(facets, l.a, l.b, l.c, nullptr, l.flip, angle)) return nullptr;
    }
  }

  const std::unique_ptr<ON_Brep> joined = JoinedOne(facets, tolerance);
  if (!joined) return nullptr;
  return RhinoBrepCapPlanarHoles(joined.get(), tolerance);
}

// ---------------------------------------------------------------------------
// Diamond shape.

namespace {

// The circle of the girdle's plane orientation about its centre, with the
// radius, moved along `dir` by `rise`.
ON_Circle Lifted(const ON_Circle& girdle, double radius, const ON_3dVector& dir, double rise) {
  ON_Circle c(girdle.Plane(), girdle.Center(), radius);
  c.Translate(dir * rise);
  return c;
}

void Tell(DiamondBuild* how, DiamondBuild what) {
  if (how) *how = what;
}

// Adds the cone from edge 0 (the girdle edge of a ruled piece) to the apex
// and turns it outward.
bool AddFlippedCone(ON_Brep& piece, const ON_3dPoint& apex) {
  ON_BrepFace* cone = ON_BrepConeEdge(piece, 0, apex);
  return cone && piece.FlipFace(*cone);
}

// The band (girdle to a copy 0.1R along u) and the crown (from there to
// the table circle of radius 0.665R at 0.43R) as ruled pieces; false when
// their circle forms disagree.
bool BandAndCrown(const ON_Circle& girdle, const ON_3dVector& u, std::unique_ptr<ON_Brep>& band,
                  std::unique_ptr<ON_Brep>& crown, ON_Circle* table_circle = nullptr) {
  const double R = girdle.Radius();
  const ON_Circle top = Lifted(girdle, R, u, 0.1 * R);
  const ON_Circle table = Lifted(girdle, 0.665 * R, u, 0.43 * R);
  band.reset(RuledWall(girdle, top, 0.1 * R));
  crown.reset(RuledWall(top, table, 0.33 * R));
  if (table_circle) *table_circle = table;
  return band && crown;
}

// The arc through start, mid and end revolved about the axis, as a brep.
ON_Brep* RevolvedArc(const ON_3dPoint& start, const ON_3dPoint& mid, const ON_3dPoint& end, const ON_Line& axis) {
  ON_Arc arc;
  if (!arc.Create(start, mid, end)) return nullptr;
  return RevolvedHead(new ON_ArcCurve(arc), axis);
}

}  // namespace

ON_Brep* DiamondShapeModel::Joined(const ON_Circle& girdle, double tolerance, DiamondBuild* how) {
  Tell(how, DiamondBuild::failed);
  const double R = girdle.Radius();
  const ON_3dVector n = girdle.Normal();
  std::unique_ptr<ON_Brep> band, crown;
  if (!BandAndCrown(girdle, n, band, crown)) {
    Tell(how, DiamondBuild::pieces_differ);
    return nullptr;
  }
  if (!AddFlippedCone(*band, girdle.Center() - n * (0.87 * R))) return nullptr;
  RhinoJoinBreps(*band, *crown, tolerance, true);
  ON_Brep* stone = RhinoBrepCapPlanarHoles(band.get(), tolerance);
  if (stone) Tell(how, DiamondBuild::made);
  return stone;
}

ON_Brep* DiamondShapeModel::Merged(const ON_Circle& girdle, const ON_3dVector& u, double e_p, double e_t,
                                   double tolerance, double angle_tolerance, DiamondBuild* how) {
  Tell(how, DiamondBuild::failed);
  const double R = girdle.Radius();
  const ON_3dPoint C = girdle.Center();
  const ON_3dVector n = girdle.Normal();
  std::unique_ptr<ON_Brep> band, crown;
  ON_Circle table;
  if (!BandAndCrown(girdle, u, band, crown, &table)) {
    Tell(how, DiamondBuild::pieces_differ);
    return nullptr;
  }
  const ON_3dPoint A = C - u * (0.87 * R);
  const ON_Line axis(C, A);
  const ON_3dPoint P0 = girdle.PointAt(0.0);
  std::unique_ptr<ON_Brep> pavilion(RevolvedArc(P0, (P0 + A) * 0.5 + n * e_p, A, axis));
  const ON_3dPoint Q0 = table.PointAt(0.0), T = table.Center();
  std::unique_ptr<ON_Brep> disc(RevolvedArc(Q0, (Q0 + T) * 0.5 + n * e_t, T + n * e_t, axis));
  if (!pavilion || !disc) return nullptr;

  auto merge = [&](const ON_Brep& a, const ON_Brep& b) {
    return std::unique_ptr<ON_Brep>(RhinoMergeSrf(a, b, tolerance, angle_tolerance, nullptr, nullptr, 0.01, true));
  };
  std::unique_ptr<ON_Brep> lower = merge(*band, *pavilion);
  std::unique_ptr<ON_Brep> upper = merge(*disc, *crown);
  if (!lower || !upper) return nullptr;
  std::unique_ptr<ON_Brep> stone = merge(*lower, *upper);
  if (stone) Tell(how, DiamondBuild::made);
  return stone.release();
}

ON_Brep* DiamondShapeModel::UnitPreview() {
  const ON_Circle girdle(ON_Plane::World_xy, 0.5);
  const ON_Circle table = Lifted(girdle, 0.3325, ON_3dVector(0, 0, 1), 0.165);
  std::unique_ptr<ON_Brep> crown(RuledWall(girdle, table, 0.165));
  if (!crown || !AddFlippedCone(*crown, ON_3dPoint(0, 0, -0.435))) return nullptr;
  return RhinoBrepCapPlanarHoles(crown.get(), 0.01);
}

// ---------------------------------------------------------------------------
// Pyramid cutter.

ON_Brep* PyramidCutterModel(int n, double tolerance) {
  long long m = std::max<long long>(n, 4);
  if (m % 2) m++;
  const double step = kPi / (double)(m / 2);  // one side's turn, 2 pi / m
  const ON_3dPoint A(0, 0, 0), P1(0, 0.5, -1);
  const ON_3dPoint P2 = TurnAboutZ(step) * P1;
  Facets facets;
  for (long long i = 0; i < m; i++)
    if (!AddFacet(facets, A, P1, P2, nullptr, true, (double)i * kPi / (double)(m / 2))) return nullptr;
  std::unique_ptr<ON_Brep> joined = JoinedOne(facets, tolerance);
  if (!joined || !joined->Rotate(kPi / (double)m, ON_3dVector(0, 0, 1), ON_3dPoint(0, 0, 0))) return nullptr;
  return RhinoBrepCapPlanarHoles(joined.get(), tolerance);
}

}  // namespace kit
