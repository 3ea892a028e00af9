// Private: the weighing measure's test seam. A test makes one body's measure
// as long as a large face's quadrature is (the program never does).
#pragma once

#include <cstddef>

namespace rhsdk {

// The measure of the body at `index` of each later RhinoMeasureBreps run
// waits `seconds` in its child before it measures; seconds 0: none.
void SetSlowMeasure(size_t index, double seconds);

}  // namespace rhsdk
