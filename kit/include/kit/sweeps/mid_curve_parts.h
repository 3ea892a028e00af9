// Parts built on the average curve of two rails (the lens-shaped tube of
// Zoushiadund and the one-sided part of Grudrones): the rails are paired,
// averaged with equal parameter steps, a base surface is lofted across them,
// copies of the average curve are pushed off the base along its normals by
// a typed or dragged distance, and a closed surface is lofted through the
// rails and the pushed copies. The two commands differ only by the
// MidPartStyle they hand to RunMidCurvePart.
//
//   kit::MidPartStyle style = kit::ZoushiadundStyle();
//   return kit::RunMidCurvePart(*this, *doc, style);
#pragma once

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// How a push treats the ends of the curve (pure rule, no document).
struct MidPushRule {
  bool rails_closed = false;
  bool open_edge = false;     // Open_Edge Yes: every control point moves by d
  double gap_start = 0;       // X: distance of the rails' starts (open rails)
  double gap_end = 0;         // Y: distance of their ends
  bool limit_negative = false;  // Grudrones: d below -X/2 (-Y/2) is limited too
};

// The move of control point i of c: d, except at the ends of open rails with
// Open_Edge No, where it is at most half the end gap (and, with
// limit_negative, at least minus half of it).
double EndLimitedMove(double d, int i, int c, const MidPushRule& rule);

// Pushes the control points of `mid` along the base's unit normal at their
// closest base points by EndLimitedMove. With `lower`: upper = C + m n,
// lower = C - m n, exchanged when the upper point lies farther from the
// previous upper point than from the previous lower one (both start at the
// origin). Without: upper = C + m n. The copies must be copies of `mid`
// (their control points are overwritten); `mid` and the base stay unchanged.
void PushAlongBase(const ON_NurbsCurve& mid, const ON_Surface& base, double d, const MidPushRule& rule,
                   ON_NurbsCurve* upper, ON_NurbsCurve* lower);

// A text in English and Japanese.
struct MidPartText {
  const wchar_t* english;
  const wchar_t* japanese;
};

// The texts and rules that tell the two commands apart.
struct MidPartStyle {
  bool two_sided;             // Zoushiadund: upper and lower copies; Grudrones: one moved copy
  MidPartText open_edge_name;    // the option's English and Japanese names
  MidPartText mixed_rails;       // printed when one rail is closed and the other open
  MidPartText base_failure;      // printed when the base loft fails (null: nothing)
  MidPartText final_failure;     // printed when the final loft fails
  int label_cut;              // characters of the preview label
  bool white_line;            // the preview's line white (else the pipeline's colour)
};
MidPartStyle ZoushiadundStyle();
MidPartStyle GrudronesStyle();

// The whole command: rail prompt (help key), count prompt, distance and
// drag prompts with the preview, the push and the lofts; the result code of
// the run.
CRhinoCommand::result RunMidCurvePart(const ShellCommand& command, CRhinoDoc& doc, const MidPartStyle& style);

}  // namespace kit

#pragma GCC visibility pop
