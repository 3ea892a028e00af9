// The jcad program of the build, for tests that run it as a user would
// (header only).
//
//   const std::string program = jtest::JcadPath();
#pragma once

#include <unistd.h>

#include <string>

namespace jtest {

// The jcad program beside the running test program; "jcad" (found on the
// path) when this program's own place cannot be read.
inline std::string JcadPath() {
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "jcad";
  const std::string exe(buf, (size_t)n);
  return exe.substr(0, exe.rfind('/')) + "/jcad";
}

}  // namespace jtest
