// Lines printed on worker threads. The command history belongs to the
// application's thread: a line printed elsewhere (an object meshed on a
// worker) waits until that thread prints next. A caller that runs work on
// worker threads writes the waiting lines once it has joined them, so a
// script sees them in order, before its next line.
//
//   for (std::thread& t : pool) t.join();
//   RhinoFlushWorkerLines();
#pragma once

// Writes the lines printed on other threads since the last flush to the
// history. Only on the application's thread; elsewhere it does nothing.
void RhinoFlushWorkerLines();
