// A curve's centre from sampled points, its mean normal from three planes
// through points at fixed fractions of its domain, and a surface's axis
// curve made by averaging the control points of evenly spaced iso curves.
//
//   ON_3dPoint c = kit::CurveSampleCentroid(*curve, kit::CentroidForm::OpenCurveRule);
//   kit::MeanNormal mn = kit::CurveMeanNormal(*curve);
//   if (!mn.Usable(kit::NormalPolicy::Any)) ...fallback...
//   kit::IsoAverage axis = kit::AverageIsoCurve(*surface, v_direction);
//
// Nothing here touches the document.
#pragma once

#include <memory>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A point of a domain: t0 + f (t1 - t0).
double DomainFraction(const ON_Interval& domain, double f);

enum class CentroidForm {
  // The mean of the 100 points at t0 + k (t1 - t0) 0.01, k = 0..99 (the
  // domain's end is not sampled).
  HundredSample,
  // As HundredSample; an open curve also adds its end point (divides by 101).
  OpenCurveRule,
  // The nine points of CurveMeanNormal (fractions k/9); closed: divided by
  // 9; open: the start point counts twice and the sum is divided by 10.
  NinePoint,
  // The 101 points t0 + k (t1 - t0) 0.01, k = 0..100, whether the curve is
  // closed or not.
  EndInclusive,
};
ON_3dPoint CurveSampleCentroid(const ON_Curve& curve, CentroidForm form = CentroidForm::HundredSample);

// The nine domain fractions of the three planes: A 0, 1/3, 2/3; B 1/9,
// 4/9, 7/9; C 2/9, 5/9, 8/9 (written with eight decimals).
extern const double kMeanNormalFractions[3][3];

// What the caller requires of the three planes before it uses the normal.
enum class NormalPolicy {
  All,   // every plane made
  Any,   // at least one plane made
  None,  // flags not tested
};

struct MeanNormal {
  ON_3dVector normal = ON_3dVector::ZeroVector;  // unitized sum (zero when no plane was made)
  bool made[3] = {false, false, false};          // planes A, B, C
  bool Usable(NormalPolicy policy) const;
};
// Three planes through the curve's points at the fractions (origin, point
// on the x axis, point in the plane); the normals of plane surfaces on them
// summed, a plane that cannot be made adding nothing, and unitized. The
// sign follows the direction in which the curve runs.
MeanNormal CurveMeanNormal(const ON_Curve& curve);

// Which iso curves are averaged for direction D (V: true).
enum class IsoFamily {
  // Curves across the rows of D: for V the iso curves along U at stations
  // of the second parameter (and the other way round for U).
  AcrossRows,
  // Curves along D: for V the iso curves along V at stations of the first
  // parameter.
  AlongRows,
};
// Where the closedness probe runs: along the stations' parameter, placed at
// the start or at the middle of the averaged curves' own parameter.
enum class ProbePlace { Start, Middle };

struct IsoAverage {
  std::unique_ptr<ON_NurbsCurve> curve;  // null when no iso curve was given
  bool closed = false;  // the probe was closed: the stations skip the domain's end
  int stations = 0;     // 10 or 11, also the divisor
  int used = 0;         // iso curves the surface gave
};
// What divides the sum of control points j of the iso curves.
enum class IsoDivisor {
  Stations,  // the station count, 10 or 11, even when the surface gave fewer curves
  Used,      // the number of iso curves the surface gave
};

// Iso curves at 10 stations (closed probe) or 11 (open, the domain's end
// included), each in its NURBS form; control point j of the result is the
// sum of the Euclidean control points j of all of them divided as `divisor`
// says, with the mean of their weights (a rational surface's iso circles
// average to a circle). The first curve's knots and degree are kept; every
// control point it has is averaged.
IsoAverage AverageIsoCurve(const ON_Surface& surface, bool v_direction, IsoFamily family = IsoFamily::AcrossRows,
                           ProbePlace probe = ProbePlace::Start, IsoDivisor divisor = IsoDivisor::Stations);

}  // namespace kit

#pragma GCC visibility pop
