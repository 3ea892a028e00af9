// Private: the mark the launcher puts in the environment of what it starts
// (a browser for the help pages), so that the guarded reader, which ends
// every other process this program takes in at its end, leaves those be.
#pragma once

namespace rhsdk {

// One entry of the environment, as execve takes it.
constexpr const char kLaunchedMark[] = "JCAD_LAUNCHED=1";

}  // namespace rhsdk
