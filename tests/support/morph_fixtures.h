// Morph-control fixtures: controls made for tests and a grip move of a
// control committed through the grip frame, as grip commands commit it.
#pragma once

#include <vector>

#include "support.h"

namespace mfx {

// The straight control on the Z axis from z = 4 to z = 6 (cubic, 4 points).
ON_MorphControl* StraightZ();
// A surface control whose rest and current shapes are both s.
ON_MorphControl* SurfaceControl(const ON_NurbsSurface& s);

class MorphHostTest : public jtest::HostTest {
 protected:
  // A control added under a name (kit::MorphControlCapture), capturing the
  // objects, its points on; null when refused.
  CRhinoMorphControl* AddControl(const char* name, ON_MorphControl* mc, std::vector<const CRhinoObject*> captives);
  // Every live control, in document order.
  std::vector<const CRhinoMorphControl*> Controls() const;
  static std::vector<const CRhinoObject*> CaptivesOf(const CRhinoObject* control);
  std::vector<const CRhinoObject*> Captives(const char* control) const { return CaptivesOf(Named(control)); }
  // Grip k of the named control moved to a point and committed through the
  // grip frame inside a command (one undo record).
  void MoveGripTo(const char* control, int k, const ON_3dPoint& to);
};

}  // namespace mfx
