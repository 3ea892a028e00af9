// Stones and cutters placed on stone circles and on drawn circles: the runs
// of the commands that put the round brilliant, the diamond shape or the
// pyramid cutter on circles.
//
//   return kit::RunBrilliantsOnCircles(*this, context, kit::SolidBase::brep);
#pragma once

#include <initializer_list>

#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"
#include "kit/stones/stone_models.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A brilliant on every picked stone circle over the base (a surface or
// polysurface, or one surface), scaled to the circle's diameter with its
// lower girdle rim on the circle floated along the base normal. Options
// Flip, FloatDistance (-100 to 100, default 0.1) and StealthMode (sinks the
// rim by 0.163 of the diameter); every option change rebuilds the run's
// stones. Failure when the circle or base prompt ends without objects,
// success when the change prompt ends. A unit stone that cannot be built
// places nothing.
CRhinoCommand::result RunBrilliantsOnCircles(const ShellCommand& command, const CRhinoCommandContext& context,
                                             SolidBase base);

// The bows of the merged diamond shape along the circle's normal.
struct DiamondNudges {
  double pavilion = 0.001;
  double table = -0.001;
};
struct DiamondCirclesSetup {
  SolidBase base = SolidBase::brep;
  DiamondNudges flip_no;   // with Flip No
  DiamondNudges flip_yes;  // with Flip Yes
};
// A merged diamond shape on every picked stone circle, floated along the
// base normal, table on the side the base normal points to (the other side
// with Flip). Options Flip and FloatDistance; results as above. A circle
// whose merges fail gets no stone; ruled pieces that cannot be made end the
// pass.
CRhinoCommand::result RunDiamondShapesOnCircles(const ShellCommand& command, const CRhinoCommandContext& context,
                                                const DiamondCirclesSetup& setup);

// Pyramid seat cutters: a PyramidCutterModel on every picked stone circle,
// apex on the circle's centre, axis along the base normal (against it with
// Flip), as long as the wall there plus an overhang (wall_probe) or a set
// height. Options NumSides (4 to 10), Flip, Overhang or Height (0.01 to
// 100), RotationAngle (degrees), UdirTaperFactor and VdirTaperFactor (0.01
// to 2); every option change rebuilds the run's cutters. Results as above.
struct PyramidCuttersSetup {
  SolidBase base = SolidBase::brep;
  bool wall_probe = true;     // length: the wall along the axis plus Overhang; else Height
  bool even_sides = true;     // an odd NumSides is raised by one when an option changes
  const wchar_t* circle_prompt_ja = L"";
};
CRhinoCommand::result RunPyramidCutters(const ShellCommand& command, const CRhinoCommandContext& context,
                                        const PyramidCuttersSetup& setup);

// Adds a copy of the brep (current attributes) and moves the object by each
// transform in turn, each move replacing it (modes ignored). The final
// object, or null with nothing left behind.
const CRhinoObject* AddTransformedBrep(CRhinoDoc& doc, const ON_Brep& brep, std::initializer_list<ON_Xform> xforms,
                                       bool add_history);

// The drawn circle of a stone: the circle getter with the first prompt in
// the interface language, diameter mode and a default diameter of 1.5.
// Success with the circle; cancel when the getter ended any other way.
CRhinoCommand::result AskStoneCircle(const wchar_t* prompt_en, const wchar_t* prompt_ja, ON_Circle& circle);

}  // namespace kit

#pragma GCC visibility pop
