// Private: the booleans' test seam. The tests set the faults forced on the
// retrying commands' boolean calls here (the program never does), and read
// how far a stopped engine run had come.
#pragma once

#include "rhino_booleans.h"

namespace rhsdk {

// Sets the fault list (see SetBooleanAttempt): step.attempt items, 1-based,
// each optionally ":broken": "1.1,2.4:broken" makes attempt 1 of step 1 fail
// (false, nothing performed, no piece) and attempt 4 of step 2 return a
// first piece that fails ON_Brep::IsValid. Null or an empty text: no faults
// (as the program runs). False, with nothing changed, when the text is
// malformed.
bool SetBooleanFaults(const char* list);
// The fault of a step's attempt in the list in force.
BooleanFault BooleanFaultAt(int step, int attempt);
// The engine's progress (0 to 1) when the last boolean run that watched
// for Escape saw its stop; -1 when that run was not stopped.
double BooleanStopProgress();
// How many engine runs that watch for Escape are under way now.
int BooleanRunsWatched();

}  // namespace rhsdk
