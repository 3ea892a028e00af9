// Helpers shared by the benchmark programs: timing, options, work folders
// and stopping on a failure.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

inline double Ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Milliseconds that f() takes.
template <class F>
double TimeMs(F f) {
  const Clock::time_point a = Clock::now();
  f();
  return Ms(a, Clock::now());
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

// Where a benchmark says why it stops.
enum class Say { out, err };

// A benchmark's stop on a failure: prints "NAME: why" on standard output or
// error and ends the program with 1. Each program keeps one as `Die`.
struct Stop {
  const char* name;
  Say to;
  [[noreturn]] void operator()(const std::string& why) const {
    std::fprintf(to == Say::err ? stderr : stdout, "%s: %s\n", name, why.c_str());
    std::exit(1);
  }
};

// A number as a script line gives it (nine significant digits).
inline std::string Num(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  return buf;
}

// With --help (or -h) among the arguments: prints `usage` (starting
// "usage: NAME", no final newline) on standard output and ends the program
// with 0 before any work.
inline void UsageOnHelp(int argc, char** argv, const char* usage) {
  for (int a = 1; a < argc; a++)
    if (!std::strcmp(argv[a], "--help") || !std::strcmp(argv[a], "-h")) {
      std::printf("%s\n", usage);
      std::exit(0);
    }
}

// Makes a benchmark's scratch folder and its parents, without a shell;
// false when it is not a folder afterwards.
inline bool MakeWorkFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec);
}

// The two options most benchmarks take: --repeats N (at least 1) and
// --work DIR; the defaults are given.
struct RunOptions {
  int repeats;
  std::string work;
};

inline RunOptions ParseRunOptions(int argc, char** argv, int repeats, std::string work) {
  RunOptions o{repeats, std::move(work)};
  for (int a = 1; a + 1 < argc; a += 2) {
    if (!std::strcmp(argv[a], "--repeats")) o.repeats = std::max(1, std::atoi(argv[a + 1]));
    else if (!std::strcmp(argv[a], "--work")) o.work = argv[a + 1];
  }
  return o;
}

// The sizes of a comma-separated list such as "250,1000" that are at least
// `least` (others are dropped).
inline std::vector<int> SizeList(const char* text, int least) {
  std::vector<int> sizes;
  std::stringstream list(text);
  std::string item;
  while (std::getline(list, item, ','))
    if (std::atoi(item.c_str()) >= least) sizes.push_back(std::atoi(item.c_str()));
  return sizes;
}

}  // namespace bench
