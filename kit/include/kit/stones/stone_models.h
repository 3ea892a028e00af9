// Stone models: the faceted round brilliant, the smooth diamond shape and
// the pyramid seat cutter.
//
// The brilliant is the suite's one brilliant geometry: a closed solid of 88
// planar facets and an octagonal table, girdle diameter 1, lower girdle rim
// in the world XY plane about the origin, table towards +Z. Callers only
// move, turn and scale it:
//
//   std::unique_ptr<ON_Brep> stone(kit::RoundBrilliantModel(doc.AbsoluteTolerance()));
//   if (!stone) return;                       // nothing placed
//   stone->Transform(to_circle);
//
// The diamond shape sits on a girdle circle of radius R: a band 0.1R high, a
// conical crown up to a table of radius 0.665R at 0.43R, and a cone to an
// apex 0.87R below the girdle.
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A new brilliant (owned by the caller): the 88 facets joined at the
// tolerance and the table capped. Null when the join or the cap fails.
ON_Brep* RoundBrilliantModel(double tolerance);

// How a diamond-shape build ended.
enum class DiamondBuild {
  made,            // a brep came back
  pieces_differ,   // the two circle forms of a ruled piece disagree (nothing built)
  failed,          // a join, cap or merge gave nothing
};

// A new pyramid cutter (owned by the caller): m = n sides, at least 4, odd
// raised by one; apex on the origin, base a regular m-gon of circumradius
// 0.5 in the plane z = -1, the middle of one base side on +Y. A closed solid
// with outward faces: m triangles joined at the tolerance, then the base
// capped. Null when the join or the cap fails.
ON_Brep* PyramidCutterModel(int n, double tolerance);

struct DiamondShapeModel {
  // The joined form on the girdle circle, crown along its normal: band and
  // crown as ruled pieces, the cone from the band's girdle edge, the crown
  // joined on and the table capped (a closed polysurface of four faces).
  static ON_Brep* Joined(const ON_Circle& girdle, double tolerance, DiamondBuild* how = nullptr);
  // The merged form: band, crown, and the pavilion and table arcs revolved
  // about the axis from the centre to the apex, merged into one closed
  // surface (roundness 0.01, smoothed). u is the crown's direction (the
  // circle's normal or its opposite); e_p and e_t bow the pavilion and the
  // table along the circle's own normal.
  static ON_Brep* Merged(const ON_Circle& girdle, const ON_3dVector& u, double e_p, double e_t, double tolerance,
                         double angle_tolerance, DiamondBuild* how = nullptr);
  // The placement preview: girdle radius 0.5 in world XY about the origin,
  // no band, table radius 0.3325 at z = 0.165, apex (0, 0, -0.435), capped
  // at the fixed tolerance 0.01.
  static ON_Brep* UnitPreview();
};

}  // namespace kit

#pragma GCC visibility pop
