// Private: the safe writes' test seam. The tests make writes take the named
// temporary file (as in a folder where unnamed files cannot be made) and
// run a step of their own while a clean-up holds the lock on a stale
// temporary, before it removes it; the program never does either.
#pragma once

#include <functional>
#include <string>

namespace rhsdk {

// True: every write makes its temporary file under a name from the start.
void ForceNamedTemporaries(bool on);
// Called with the path of each stale temporary a clean-up has locked, just
// before it checks that the name still holds the file it locked and
// removes it. Empty: nothing is called (as the program runs).
void SetStaleTemporaryLockedHook(std::function<void(const std::string& path)> hook);

}  // namespace rhsdk
