// Ring sizes: the size the ring makers last published, the finger-hole
// reference cylinder and the ring-size circle.
//
// Rings stand upright: finger-hole centre at the origin, hole axis world Y,
// top towards +Z. Ring size N has the inner radius RingSizeToRadius(N).
#pragma once

#include "kit/rings/ring_maker.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The ring size stored in RingInfoFile: its first 8 bytes as one
// little-endian double. Three opens of the public file, 20 ms apart; when
// they fail, `message` is printed (no line break) and the name "QD_3Info"
// is tried once in the current folder (read only); when that fails too,
// `message` is printed again. A file shorter than 8 bytes or a value that
// is not a finite number leaves `preset`. The file is never written.
double RingSizeFromInfoFile(double preset, const wchar_t* message);
// The reading message in the interface language: "Failed to read QD_3Info."
// or, without the full stop, "Failed to read QD_3Info".
const wchar_t* RingInfoReadFailure(bool full_stop = true);

// "Invalid ring size.\n" in the interface language.
const wchar_t* InvalidRingSizeMessage();

// Asks to confirm or change the ring size ("Confirm ring size.To change
// ring size,input number") with *size as the default; false when the
// prompt ended without a number (*size unchanged).
bool ConfirmRingSize(double* size);

// The open finger-hole surface: radius `radius` about world Y from
// y = +length/2 to y = -length/2, first direction around the axis starting
// on +X, second along -Y, normals towards the axis. Null unless the radius
// and the length are positive and finite. The caller owns it.
ON_NurbsSurface* FingerHoleSurface(double radius, double length);

enum class RingCylinderEnds { open, capped };

// The finger-hole cylinder of ring size N widened by `extra`: radius
// RingSizeToRadius(N) + extra about world Y from y = +100 to y = -100. Open,
// it is the one face of FingerHoleSurface (normals to the axis); capped, its
// ends are closed at `tolerance` into a solid. Null when the radius is not
// positive or the ends cannot be closed. The caller owns it.
ON_Brep* RingSizeCylinder(double size, double extra = 0.0, RingCylinderEnds ends = RingCylinderEnds::open,
                          double tolerance = 0.001);
// The cylinder's wall (its first face's surface).
const ON_Surface* RingCylinderWall(const ON_Brep& cylinder);
// The wall's closest point to P (whole domain, no limit): for |P.y| < 100
// the point of the wall on the ray from the Y axis through P. False when
// none is found.
bool RingCylinderClosestPoint(const ON_Surface& wall, const ON_3dPoint& P, ON_3dPoint* S,
                              ON_3dVector* normal = nullptr);

// How the ring-size circle is made; both give the same circle.
enum class RingCircleBuild {
  three_points,    // in the plane through (0, 0, 0), (1, 0, 0), (0, 0, 1)
  turned_from_xy,  // about the origin in world XY, turned +pi/2 about world X
};
// The circle of radius r about the origin in the world XZ plane: x axis
// (1, 0, 0), y axis (0, 0, 1), normal (0, -1, 0), starting on +X.
ON_Circle RingSizeCircle(double radius, RingCircleBuild build = RingCircleBuild::three_points);

}  // namespace kit

#pragma GCC visibility pop
