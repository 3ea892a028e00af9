// Private: history lines written on worker threads. The history (and the
// window's listener behind it) belongs to the thread that made the
// application; a line printed on another thread waits until that thread
// prints next or calls FlushDeferredHistory.
#pragma once

namespace rhsdk {

// Writes the lines printed on worker threads since the last flush. Only on
// the application's thread; elsewhere it does nothing.
void FlushDeferredHistory();

}  // namespace rhsdk
