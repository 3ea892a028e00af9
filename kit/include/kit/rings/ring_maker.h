// The ring makers' geometry: the ring-size rule, the slider-shaped rails,
// the two fixed end profiles and the shapes a build sweeps. The open and the
// closed maker are two sets of parameters of one build.
//
// Frame: the finger axis is world Y; the ring lies around the origin in the
// XZ plane, top towards +Z, its right side towards +X. To turn by an angle
// is to rotate about world Y, right-handed: (0, 0, -R) goes to
// (-R sin a, 0, -R cos a); 0 is the bottom, negative angles lie on the right.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Inner radius in millimetres of ring size N: (N + 2) / 6 + 6.
double RingSizeToRadius(double size);

// A trackbar's position by control id.
using SliderPositions = std::function<int(int id)>;

// The three end styles of the radio group.
enum class RingEndStyle { straight, standard, round };

// One point of a rail: the point (0, 0, -f R) turned by its angle, then
// given y = sum of coefficient * position.
struct RingRailPoint {
  double angle;          // degrees
  int rotation_id;       // trackbar that moves the angle (0 none)
  double rotation_step;  // degrees per position
  struct Term {
    int id;
    double factor;
  };
  std::vector<Term> y;
  bool flat_when_straight;  // y = 0 with the straight end style
};

// One place where a shape is put for the sweep.
struct RingStation {
  double angle;          // degrees, one section
  double angle_two;      // degrees, two sections
  int rotation_id;       // trackbar that moves the angle (0 none)
  double rotation_step;  // degrees per position
  char shape;            // 'A' or 'B': a section; 'E': the end shape
  int updown, width, thickness;
  bool world_z;  // thickness along world Z, else along the radial direction
  bool arm_end;  // the reference point turns to the top, (0, 0, R)
  char straight_source;  // end shape of the straight style: section 'A' or 'B'
};

struct RingMaker {
  bool closed;                   // closed rail and sweep
  int max_sections;              // sections the getter takes
  double rail_factor;            // rail radius / R
  std::vector<RingRailPoint> rail;
  int knot_style;                // of the rail's interpolation
  bool reverse_template;         // end profiles reversed after they are made
  std::vector<RingStation> stations;  // in rail order
  std::vector<int> trackbars;    // every trackbar, ascending id
  std::vector<int> info_updown;  // UP DOWN trackbars published after the size
};
const RingMaker& OpenRingMaker();    // nine-point open rail, arm ends at the top
const RingMaker& ClosedRingMaker();  // six-point closed rail

// The rail through the maker's points (degree 3); null when the
// interpolation fails. The caller owns it.
ON_NurbsCurve* RingMakerRail(const RingMaker& maker, double radius, const SliderPositions& P, RingEndStyle style);

// Fixed end profile in the plane x = 0: periodic cubic, 19 control points,
// domain 0..16, starting and ending at the origin in the middle of its flat
// side (-0.5..0.5 in y, 0..1 in z); reversed, domain -16..0. Null for the
// straight style. The caller owns it.
ON_NurbsCurve* RingEndTemplate(RingEndStyle style, bool reversed);

// The placed shapes of one build with their rail parameters, in rail order.
struct RingShapes {
  std::vector<std::unique_ptr<ON_Curve>> shapes;
  std::vector<double> params;
};

// Prepares the selected sections (one, or two for a maker that takes two;
// the picked curves stay as they are), makes the end shapes of the style
// and places a shape at every station; each shape's parameter is that of
// the rail point closest to its start. The rail is RingMakerRail's with
// the same positions. False when a section has no NURBS form.
bool PlaceRingShapes(const RingMaker& maker, double size, double coefficient, RingEndStyle style,
                     const SliderPositions& P, const std::vector<const ON_Curve*>& sections, const ON_Curve& rail,
                     RingShapes& shapes);

// Sweeps the placed shapes along the rail (closed for the closed maker);
// the breps are the caller's.
std::vector<std::unique_ptr<ON_Brep>> SweepRing(const RingMaker& maker, const ON_Curve& rail, const RingShapes& shapes);

// The values a build publishes: the size, then -0.5 * position of each
// published UP DOWN trackbar.
std::vector<double> RingInfoValues(const RingMaker& maker, double size, const SliderPositions& P);

// Slider preset: one little-endian signed 32-bit value per trackbar in
// ascending id order, nothing else.
std::vector<unsigned char> EncodeSliderPreset(const std::vector<int>& values);
// Values of the bytes in order; a short file gives fewer values (a partial
// last value is dropped).
std::vector<int> DecodeSliderPreset(const std::vector<unsigned char>& bytes);

}  // namespace kit

#pragma GCC visibility pop
