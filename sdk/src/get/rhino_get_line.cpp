// The line getter: start point, then end point with the line at the cursor.
#include "rhino_getline.h"

CRhinoCommand::result RhinoGetLine(const CArgsRhinoGetLine& args, ON_Line& line, CRhinoHistory* history) {
  (void)history;
  CRhinoGetPoint gs;
  gs.SetCommandPrompt(args.FirstPointPrompt());
  if (gs.GetPoint() != CRhinoGet::point) return CRhinoCommand::cancel;
  const ON_3dPoint start = gs.Point();
  for (;;) {
    CRhinoGetPoint ge;
    ge.SetCommandPrompt(args.SecondPointPrompt());
    ge.SetBasePoint(start);
    ge.DrawLineFromPoint(start, true);
    if (ge.GetPoint() != CRhinoGet::point) return CRhinoCommand::cancel;
    const ON_3dPoint end = ge.Point();
    // A distance that is not above the tolerance counts as zero length, and so does NaN. Such a
    // line is refused only when the arguments do not allow it, and the loop then asks for the end
    // point again while keeping the start point.
    if (!(start.DistanceTo(end) > ON_ZERO_TOLERANCE) && !args.AcceptZeroLengthLine()) {
      RhinoApp().Print(L"Zero-length lines are not accepted.\n");
      continue;
    }
    line = ON_Line(start, end);
    return CRhinoCommand::success;
  }
}
