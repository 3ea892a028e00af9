// The fixed loft settings of the ring controls between two curves.
//
//   kit::LoftPreset loft(inner, outer);          // ring controls
//   std::unique_ptr<ON_NurbsSurface> s = loft.FirstSurface();
#pragma once

#include <memory>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Loft settings for C1 then C2: the loft type (3 for the ring controls, 2
// for the solid tools' lofts), no simplification, rebuild count 10, the
// active document's absolute tolerance, degrees 3 and 3. Each loft curve is
// a copy of its input with short segments (2^-32) removed, closed and planar
// flags from the copy, no end point and no seam. The copies and loft curves
// live as long as the preset.
class LoftPreset {
 public:
  LoftPreset(const ON_Curve& c1, const ON_Curve& c2, int loft_type = CArgsRhinoLoft::straight);
  ~LoftPreset();
  LoftPreset(const LoftPreset&) = delete;
  LoftPreset& operator=(const LoftPreset&) = delete;

  const CArgsRhinoLoft& Args() const { return m_args; }
  // The loft's first surface (any others are deleted); null when the loft
  // gives none. *loft_ok gets what the loft itself reported.
  std::unique_ptr<ON_NurbsSurface> FirstSurface(bool* loft_ok = nullptr) const;

 private:
  CArgsRhinoLoft m_args;
};

}  // namespace kit

#pragma GCC visibility pop
