// Stones placed on stone circles and on drawn circles: the runs of the
// commands that put the round brilliant or the diamond shape on circles.
//
//   return kit::RunBrilliantsOnCircles(*this, context, kit::SolidBase::brep);
#pragma once

#include "kit/seat_solids.h"
#include "kit/shell.h"
#include "kit/stone_models.h"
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

// The drawn circle of a stone: the circle getter with the first prompt in
// the interface language, diameter mode and a default diameter of 1.5.
// Success with the circle; cancel when the getter ended any other way.
CRhinoCommand::result AskStoneCircle(const wchar_t* prompt_en, const wchar_t* prompt_ja, ON_Circle& circle);

}  // namespace kit

#pragma GCC visibility pop
