// Unit objects flowed from a flat base surface onto target surfaces (cells
// between rails, edge surfaces): the unit and base prompts, the target's
// turns and flips, the flow itself and the Flip / Rotate option loop.
//
//   kit::UnitSource src;
//   if (kit::AskUnitAndBase(*this, src) != CRhinoCommand::success) return ...;
//   kit::UnitFlowCounts counts;
//   const CRhinoObject* copy = kit::UnitFlow(*doc, src, cell, 0, 0, counts);
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/shell/shell.h"
#include "kit/stones/seat_solids.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The unit object and the surface it was modelled on (both in the
// document, not owned).
struct UnitSource {
  const CRhinoObject* unit = nullptr;
  const ON_Surface* base = nullptr;
};

// The unit prompt (surfaces and polysurfaces, one object, the help key) and
// the base prompt (a surface or a face, no pre-selection). Success with both
// set; failure when either prompt ends without an object; cancel when the
// base has no surface.
CRhinoCommand::result AskUnitAndBase(const ShellCommand& command, UnitSource& out);

// A copy of the target turned a quarter of its parameter square per rotate
// count (Transpose, then Reverse in direction 0; four turns restore it) and
// reversed once more in direction 0 when the flip count is odd. Null when
// the surface cannot be copied or turned.
std::unique_ptr<ON_Surface> OrientedTarget(const ON_Surface& target, int rotate_count, int flip_count);

struct UnitFlowCounts {
  int produced = 0;  // flows tried
  int invalid = 0;   // of them, copies that are not valid or were not made
};

// Flows the unit from its base onto the oriented target (surface to surface
// morph, structure not kept) and adds the copy with default attributes. The
// unit stays unchanged. Every call counts as produced; a copy that is not
// valid, or none, counts as invalid. Returns the added copy, null when none
// was made.
const CRhinoObject* UnitFlow(CRhinoDoc& doc, const UnitSource& source, const ON_Surface& target, int rotate_count,
                             int flip_count, UnitFlowCounts& counts);

// The plain options of the flows, in their order.
enum class UnitOption {
  flip,      // "Flip": flip count + 1
  rotate,    // "Rotate": rotate count + 1
  increase,  // "Increase": one cell more
  decrease,  // "Decrease": one cell less
};

// The option prompt "Change parameter or press Enter" with Flip and Rotate,
// and Increase and Decrease when `with_cells`. Every option deletes the
// objects of `run` and calls `rebuild` with it; the loop ends as Enter,
// Escape or other (the build kept every time), or as stopped when `stop`
// (optional) holds after a rebuild.
ChangeLoopEnd UnitOptionLoop(CRhinoDoc& doc, bool with_cells, const wchar_t* prompt_ja,
                             std::vector<const CRhinoObject*>& run, const std::function<void(UnitOption)>& rebuild,
                             const std::function<bool()>& stop = nullptr);

}  // namespace kit

#pragma GCC visibility pop
