// Control points fitted onto the ring-size cylinder: picked grips of one or
// more objects move onto the finger-hole cylinder of a ring size widened by
// a flow distance e (the surface through them lies slightly inside its
// points), the grips of each owner's first and last row onto the ring size
// itself.
//
//   member      grips that move                        end rows onto the ring size
//   Chirageilt  those closer to the axis than r + e    while RingType is "Close"
//   Reirein     all of them                            always
#pragma once

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

struct RingFitMember {
  const char* name;
  bool inside_only;        // only grips inside the widened cylinder move
  bool ring_type_option;   // RingType toggle at the grip prompt
  const wchar_t* no_owner_message;
};
const RingFitMember* FindRingFitMember(const char* name);

// Where a grip at P lands: on the widened wall (radius R) on the ray from
// the Y axis through P, at P's height; an end-row grip at distance r on the
// same ray, whichever side of it P lies. False when the wall has no closest
// point.
bool RingFitTarget(const ON_Surface& widened_wall, double r, double R, const ON_3dPoint& P, bool end_row,
                   ON_3dPoint* target);

// The whole command of a member (found by the command's deliverable name).
CRhinoCommand::result RunRingFit(const ShellCommand& command, const CRhinoCommandContext& context);

}  // namespace kit

#pragma GCC visibility pop
