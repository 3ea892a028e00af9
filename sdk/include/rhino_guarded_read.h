// The guarded reader: shapes that may be damaged (the brep blocks of a
// document, STEP, IGES, BREP, STL and OBJ imports) are read by the engine
// in a child process with limits on CPU time and memory. The child reads,
// checks (the engine's shape analyzer, the finiteness rule, orientations,
// every part present) and hands back only shapes it could check, in the
// engine's binary form written by itself. A crash, a limit reached or a
// failed check becomes a message; the program and its open document go on.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "on_brep.h"

struct RhinoReaderLimits {
  // CPU time of one read: the base, plus an allowance per MiB of the input's
  // non-blank bytes, never more than 120 s. Escape stops the wait.
  double cpu_seconds = 5.0;
  double cpu_seconds_per_mib = 3.0;
  // One memory budget for all the reader's children together (beyond what
  // the program holds at the fork); each child gets its share.
  unsigned long long memory_bytes = 2ull << 30;
};

// The limits in force (tests lower them): the values above, the memory
// budget half the machine's memory or 2 GiB, whichever is smaller.
RhinoReaderLimits& RhinoGuardedReaderLimits();

struct RhinoCheckedBrep {
  std::unique_ptr<ON_Brep> brep;  // null when refused
  std::string why;                // why it was refused
};

// Reads breps in their document form (ON_Brep::Serialize). One result per
// text, in order. With keep_going false the first refusal ends the run (the
// later texts get no brep and an empty why); with it true every text is
// read, a fresh reader taking over after one that died.
std::vector<RhinoCheckedBrep> RhinoReadBrepsGuarded(const std::vector<std::string>& texts, bool keep_going);
