// C runtime services with the host platform's behaviour.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <thread>

#include "rhino_app.h"

namespace rhcrt {
namespace {
uint32_t g_seed = 1;
long long g_time = -1;
long g_clock = -1;
}  // namespace

void srand(unsigned int seed) { g_seed = seed; }

// Advances the 32-bit state by one wrapping multiply-add and returns its bits 16 to 30, so results
// lie in 0..32767, and the same srand seed replays the same sequence.
int rand() {
  g_seed = g_seed * 214013u + 2531011u;
  return (int)((g_seed >> 16) & 0x7FFF);
}

long long time64(long long* t) {
  // A time pinned by SetTime wins over the system clock until SetTime gets a negative value.
  long long now = g_time >= 0 ? g_time : (long long)::time(nullptr);
  if (t) *t = now;
  return now;
}

void SetTime(long long t) { g_time = t < 0 ? -1 : t; }

long clock() { return g_clock >= 0 ? g_clock : (long)::clock(); }

void SetClock(long ticks) { g_clock = ticks < 0 ? -1 : ticks; }

void Sleep(unsigned int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

int system(const char* command_line) {
  if (!command_line) return 0;
  RhinoApp().Launcher().Launch(command_line);
  return 0;
}
}  // namespace rhcrt
