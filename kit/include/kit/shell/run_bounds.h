// Bounds on work that a typed value could make endless: one count limit for
// the prompts that have no limit of their own, a distance limit from the
// size of the picked objects, and an Escape check cheap enough for tight
// loops.
//
//   CRhinoGetInteger gi;
//   kit::LimitTypedCount(gi);                     // above 10000: refused, asked again
//   if (!kit::DistanceWithin(d, kit::DistanceLimit(boxes))) return CRhinoCommand::failure;
//   kit::EscapeCheck escape;                      // watches from here on
//   for (...) { if (escape.Pressed()) return escape.Cancelled(); ... }
#pragma once

#include <vector>

#include "kit/shell/escape_watch.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Points, rows, samples or profiles that one typed count may ask for where
// the prompt has no limit of its own: far more than any jewellery part needs.
constexpr int kMaxTypedCount = 10000;
// A typed distance may be this share of the size (box diagonal) of the
// smallest picked object: pushed further, curves fold over themselves and
// the engine's sweeps and fits on them take minutes.
constexpr double kDistanceShare = 0.5;

// Sets kMaxTypedCount as the getter's upper limit: a larger number is refused
// with the getter's message naming the limit and asked again.
void LimitTypedCount(CRhinoGetNumber& get);

// The largest distance taken on objects whose boxes are `boxes`:
// kDistanceShare times the smallest diagonal (0 when there is no valid box).
double DistanceLimit(const std::vector<ON_BoundingBox>& boxes);
// True when |d| is within `limit`; otherwise prints one line naming the
// limit and returns false. Nothing else changes.
bool DistanceWithin(double d, double limit);

// Escape during a long loop: the host's Escape watcher, started at
// construction and stopped at destruction; Pressed() lets the host take
// pending input at most every kEscapeCheckSeconds (the first call always).
class EscapeCheck {
 public:
  EscapeCheck();
  ~EscapeCheck() = default;
  EscapeCheck(const EscapeCheck&) = delete;
  EscapeCheck& operator=(const EscapeCheck&) = delete;
  // True once Escape was pressed since construction.
  bool Pressed();
  // Prints the cancel line; CRhinoCommand::cancel.
  static CRhinoCommand::result Cancelled();

 private:
  EscapeKeyWatcher m_watch;
  double m_last = 0;
  bool m_pressed = false;
};
constexpr double kEscapeCheckSeconds = 0.1;

}  // namespace kit

#pragma GCC visibility pop
