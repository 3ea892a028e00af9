// The fixed loft settings of the ring controls between two curves and of
// the solid tools' lofts through a list of sections.
//
//   kit::LoftPreset loft(inner, outer);          // ring controls
//   std::unique_ptr<ON_NurbsSurface> s = loft.FirstSurface();
//   kit::LoftPreset band({&outer, &picked, &inner}, kit::kSolidLoftType);
//   std::vector<std::unique_ptr<ON_NurbsSurface>> all = band.Surfaces();
#pragma once

#include <memory>
#include <vector>

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The solid tools' loft type: 2, the layer's tight loft (two sections are
// ruled; three or more are passed through by a cubic across them, see
// RhinoSdkLoftSurface).
constexpr int kSolidLoftType = CArgsRhinoLoft::tight;
// The count setting as the presets leave it: the layer's rebuild point
// count, which changes nothing without simplification (the loft always
// passes through every section).
constexpr int kLoftCountSetting = 10;

// Loft settings for the sections in order: the loft type (3 for the ring
// controls, 2 for the solid tools' lofts), the closed-loft setting (back to
// the first section: three or more sections), no simplification, the count
// setting (rebuild count, 10 unless given), the active document's absolute
// tolerance, degrees 3 and 3. Each loft curve is a copy of its input with
// short segments (2^-32) removed, closed and planar flags from the copy,
// no end point and no seam. The copies and loft curves live as long as the
// preset; the inputs stay unchanged.
class LoftPreset {
 public:
  LoftPreset(const ON_Curve& c1, const ON_Curve& c2, int loft_type = CArgsRhinoLoft::straight);
  // Null entries become loft curves without a curve (the loft then fails).
  LoftPreset(const std::vector<const ON_Curve*>& sections, int loft_type, bool closed = false,
             int count_setting = kLoftCountSetting);
  ~LoftPreset();
  LoftPreset(const LoftPreset&) = delete;
  LoftPreset& operator=(const LoftPreset&) = delete;

  const CArgsRhinoLoft& Args() const { return m_args; }
  // The loft's first surface (any others are deleted); null when the loft
  // gives none. *loft_ok gets what the loft itself reported.
  std::unique_ptr<ON_NurbsSurface> FirstSurface(bool* loft_ok = nullptr) const;
  // Every surface of the loft (none when it fails); *loft_ok as above.
  std::vector<std::unique_ptr<ON_NurbsSurface>> Surfaces(bool* loft_ok = nullptr) const;

 private:
  CArgsRhinoLoft m_args;
};

}  // namespace kit

#pragma GCC visibility pop
