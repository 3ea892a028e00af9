// Mutation runs over every reader of the program: documents, the STEP,
// IGES, BREP, STL and OBJ imports, the public value file QD_3Info and the
// registry store. Each mutant is handed to a fresh `jcad` process (the
// program as a user runs it) and the outcome is sorted:
//   crash  the process ended on a signal (or the sanitizer's exit code 23),
//   hang   it ran longer than the hang limit (20 s) and was killed,
//   lost   an accepted document did not reopen byte for byte after a save,
//          or a registry rewrite dropped a line it did not change.
// Everything else (read, or refused with a message) is fine. Mutants that
// show a fault are kept in the work folder.
// The format "made" is no mutant but documents made by commands with random
// values (stones on the example ring's band and on its plate): each saved
// document must reopen and save byte for byte, twice.
//
//   build/bin/fuzz_readers [--count N] [--seed S] [--jobs J] [--formats jcd,step,...,made]
//                          [--jcad build/bin/jcad] [--plugins build/plugins] [--work DIR]
//
// Not part of the tests: a run of 300 mutants per format takes some minutes.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kHangSeconds = 20.0;
constexpr int kSanitizerExit = 23;

struct Options {
  int count = 300;
  unsigned seed = 1;
  int jobs = 3;
  std::string jcad = "build/bin/jcad";
  std::string plugins;  // the program's plug-in folder (default: beside jcad, ../plugins)
  std::string work = "/tmp/jcad-fuzz";
  std::string source = JCAD_SOURCE_DIR;
  std::vector<std::string> formats = {"jcd", "step", "igs", "brep", "stl", "obj", "QD_3Info", "registry", "made"};
};

[[noreturn]] void Die(const std::string& why) {
  fprintf(stderr, "fuzz_readers: %s\n", why.c_str());
  exit(2);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) Die("cannot write " + path);
}

std::vector<std::string> Split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string item; std::getline(in, item, sep);)
    if (!item.empty()) out.push_back(item);
  return out;
}

// One run of jcad: the arguments, the environment's folders, the outcome.
struct Outcome {
  bool crashed = false, hung = false;
  int exit_code = 0;
  std::string output;
};

Outcome RunJcad(const Options& o, const std::string& dir, const std::vector<std::string>& args) {
  const std::string log = dir + "/log.txt";
  const pid_t pid = fork();
  if (pid < 0) Die("cannot fork");
  if (pid == 0) {
    setpgid(0, 0);
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) dup2(fd, 1), dup2(fd, 2);
    const int null_in = open("/dev/null", O_RDONLY);
    if (null_in >= 0) dup2(null_in, 0);
    setenv("HOME", dir.c_str(), 1);
    setenv("JCAD_PUBLIC_DIR", (dir + "/public").c_str(), 1);
    setenv("JCAD_REGISTRY_FILE", (dir + "/registry.reg").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(o.jcad.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(o.jcad.c_str(), argv.data());
    _exit(127);
  }
  Outcome r;
  const auto start = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kHangSeconds) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      r.hung = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!r.hung) {
    r.crashed = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) == kSanitizerExit);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  r.output = ReadFile(log);
  return r;
}

// The mutations: flipped bytes, numbers that break readers, cut, doubled
// and dropped ranges.
std::string Mutate(const std::string& seed, std::mt19937& rng) {
  static const char* const kTokens[] = {"NaN", "nan", "inf", "-inf", "1e200", "-1e308", "2147483647", "-1",
                                        "0",   "abc", "",    "1e-320", "99999999999999999999", "\\", ";", ","};
  std::string s = seed;
  auto pick = [&](size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  const int edits = 1 + (int)pick(4);
  for (int e = 0; e < edits && !s.empty(); e++) {
    switch (pick(6)) {
      case 0: s[pick(s.size())] ^= (char)(1u << pick(8)); break;
      case 1: {
        // A number replaced by a token.
        size_t at = pick(s.size());
        while (at < s.size() && !(std::isdigit((unsigned char)s[at]) || s[at] == '-')) at++;
        size_t end = at;
        while (end < s.size() && (std::isdigit((unsigned char)s[end]) || std::strchr("+-.eE", s[end]))) end++;
        if (at < s.size()) s.replace(at, end - at, kTokens[pick(std::size(kTokens))]);
        break;
      }
      case 2: s.resize(pick(s.size())); break;
      case 3: {
        const size_t at = pick(s.size()), n = std::min<size_t>(pick(4096) + 1, s.size() - at);
        s.insert(at, s.substr(at, n));
        break;
      }
      case 4: {
        const size_t at = pick(s.size()), n = std::min<size_t>(pick(256) + 1, s.size() - at);
        s.erase(at, n);
        break;
      }
      default: {
        // Eight raw bytes: a double of the value files.
        const double values[] = {NAN, INFINITY, -INFINITY, 1e200, 1e308, -0.0, 5e-324, 12.0};
        const double v = values[pick(std::size(values))];
        const size_t at = pick(std::max<size_t>(1, s.size() / 8)) * 8;
        if (at + 8 <= s.size()) std::memcpy(&s[at], &v, 8);
        break;
      }
    }
  }
  return s;
}

std::string Extension(const std::string& format) {
  return format == "QD_3Info" || format == "registry" ? std::string() : "." + format;
}

// The plug-in folders the runs load: none for the file readers (a faster
// start), the head dialog alone for the value files.
std::string NoPlugins(const Options& o) { return o.work + "/no-plugins"; }
std::string HeadPlugins(const Options& o) { return o.work + "/head-plugins"; }

void MakePluginFolders(const Options& o) {
  mkdir(NoPlugins(o).c_str(), 0755);
  mkdir(HeadPlugins(o).c_str(), 0755);
  char full[PATH_MAX];
  if (!realpath((o.plugins + "/Litoudrex.rhp").c_str(), full)) Die("no Litoudrex.rhp in " + o.plugins + " (give --plugins)");
  const std::string head = full, link = HeadPlugins(o) + "/Litoudrex.rhp";
  unlink(link.c_str());
  if (symlink(head.c_str(), link.c_str()) != 0) Die("cannot link " + link);
}

// The seeds: the example ring as a document and in every export format, a
// published ring and a registry store with a wrapped value and a comment.
std::map<std::string, std::string> MakeSeeds(const Options& o) {
  std::map<std::string, std::string> seeds;
  const std::string dir = o.work + "/seeds";
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/public").c_str(), 0755);
  std::string script;
  for (const char* ext : {"step", "igs", "brep", "stl", "obj"})
    script += "Export " + dir + "/seed." + ext + "\n";
  WriteFile(dir + "/seed.jcs", script);
  const Outcome r = RunJcad(
      o, dir, {"--plugins", NoPlugins(o), "--open", o.source + "/examples/ring_stones.jcd", "--script", dir + "/seed.jcs"});
  if (r.crashed || r.hung || r.exit_code != 0) Die("the seed exports failed:\n" + r.output);
  seeds["jcd"] = ReadFile(o.source + "/examples/ring_stones.jcd");
  for (const char* ext : {"step", "igs", "brep", "stl", "obj"}) seeds[ext] = ReadFile(dir + "/seed." + ext);
  const double ring[3] = {14.0, -1.5, 2.0};
  seeds["QD_3Info"] = std::string(reinterpret_cast<const char*>(ring), sizeof ring);
  seeds["registry"] =
      "Windows Registry Editor Version 5.00\n\n; kept by hand\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\HALVIK-ZT\\Rhinoceros\\5.0\\halvik_setting]\n"
      "\"valeue_ring_bool_finished\"=dword:00000001\n"
      "\"blob\"=hex:01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,16,17,\\\n  18,19,1a\n"
      "\"name\"=\"a value\"\n";
  return seeds;
}

// The lines of the file a rewrite must keep: all but the flag's own.
bool RegistryKept(const std::string& before, const std::string& after) {
  std::stringstream in(before);
  for (std::string line; std::getline(in, line);) {
    if (line.find("valeue_ring_bool_finished") != std::string::npos) continue;
    if (after.find(line) == std::string::npos) return false;
  }
  return true;
}

// A script that makes a document on the example ring (its band is #1, its
// plate #2): a stone at a random place (Plimuraith), a brilliant on a random
// circle drawn on the plate (Bratotand, Raineichalt; the circle is #3 in a
// fresh process), or stones seated on the band off every axis: a brilliant
// clicked at a random place (Statrark), or on the girdle of a stone laid on
// the band at a random place (Gifiamerk's curve is #3).
std::string MadeScript(std::mt19937& rng) {
  auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
  auto num = [](double v) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.4f", v);
    return std::string(buf);
  };
  // A point by the band at a random angle, at radius r and height z.
  auto by_band = [&](double r, double z) {
    const double a = uniform(0, 2 * M_PI);
    return num(r * std::cos(a)) + "," + num(r * std::sin(a)) + "," + num(z) + "\n";
  };
  const bool flip = uniform(0, 1) < 0.5;
  const char* command = uniform(0, 1) < 0.5 ? "Bratotand" : "Raineichalt";
  switch (std::uniform_int_distribution<int>(0, 4)(rng)) {
    case 0:
      return "Plimuraith\n" + num(uniform(-20, 20)) + "," + num(uniform(-20, 20)) + "," + num(uniform(-5, 5)) + "\n" +
             num(uniform(0.5, 4)) + "\n";
    case 1:
      return "Statrark\npick #1\n" + num(uniform(0.8, 2)) + "\n" + by_band(10, uniform(-1, 1.4)) + "Enter\n";
    case 2:
      return "Gifiamerk\npick #1\n" + num(uniform(0.8, 2)) + "\n" + by_band(9.5, 1.4) + "Esc\nEsc\n" + command +
             "\npick #3\nEnter\npick #1\n" + (flip ? "Flip=Yes\n" : "") + "Enter\n";
    default:
      return "Circle\n" + num(uniform(-8, 8)) + "," + num(uniform(-8, 8)) + ",0\n" + num(uniform(0.3, 3)) + "\n" +
             command + "\npick #3\nEnter\npick #2\n" + (flip ? "Flip=Yes\n" : "") + "Enter\n";
  }
}

// One made document, in its own folder. Returns "" when fine (or when the
// command refused its values), else the fault.
std::string TryMade(const Options& o, const std::string& script, const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/public").c_str(), 0755);
  WriteFile(dir + "/make.jcs", script + "Save " + dir + "/made.jcd\n");
  const Outcome made =
      RunJcad(o, dir, {"--plugins", o.plugins, "--open", o.source + "/examples/ring.jcd", "--script", dir + "/make.jcs"});
  if (made.crashed) return "crash while making the document";
  if (made.hung) return "hang (over 20 s) while making the document";
  if (made.exit_code != 0) return std::string();  // values the command refuses: nothing to check
  std::string from = dir + "/made.jcd";
  for (const char* next : {"once", "twice"}) {
    const std::string to = dir + "/" + next + ".jcd";
    WriteFile(dir + "/save.jcs", "Save " + to + "\n");
    const Outcome r = RunJcad(o, dir, {"--plugins", NoPlugins(o), "--open", from, "--script", dir + "/save.jcs"});
    if (r.crashed) return "crash on reopening the made document";
    if (r.hung) return "hang on reopening the made document";
    if (r.exit_code != 0) return "lost: the made document does not reopen";
    if (ReadFile(to) != ReadFile(dir + "/made.jcd")) return "lost: the made document does not reopen unchanged";
    from = to;
  }
  return std::string();
}

// One mutant, in its own folder. Returns "" when fine, else the fault.
std::string Try(const Options& o, const std::string& format, const std::string& bytes, const std::string& dir) {
  mkdir(dir.c_str(), 0755);
  mkdir((dir + "/public").c_str(), 0755);
  const std::string file = dir + "/mutant" + Extension(format);
  Outcome r;
  if (format == "jcd") {
    WriteFile(file, bytes);
    WriteFile(dir + "/save.jcs", "Save " + dir + "/once.jcd\n");
    r = RunJcad(o, dir, {"--plugins", NoPlugins(o), "--open", file, "--script", dir + "/save.jcs"});
    if (!r.crashed && !r.hung && r.exit_code == 0) {
      // Accepted: saved, it must reopen and save byte for byte.
      WriteFile(dir + "/again.jcs", "Save " + dir + "/twice.jcd\n");
      const Outcome again =
          RunJcad(o, dir, {"--plugins", NoPlugins(o), "--open", dir + "/once.jcd", "--script", dir + "/again.jcs"});
      if (again.crashed) return "crash on reopening the saved document";
      if (again.hung) return "hang on reopening the saved document";
      if (again.exit_code != 0 || ReadFile(dir + "/once.jcd") != ReadFile(dir + "/twice.jcd"))
        return "lost: the saved document does not reopen unchanged";
    }
  } else if (format == "QD_3Info") {
    WriteFile(dir + "/public/QD_3Info", bytes);
    WriteFile(dir + "/head.jcs",
              "Litoudrex\ndialog click 11022\ndialog click 11023\ndialog click 11018\ndialog click 11022\n"
              "dialog click 11023\ndialog click 11024\n");
    r = RunJcad(o, dir, {"--plugins", HeadPlugins(o), "--script", dir + "/head.jcs"});
  } else if (format == "registry") {
    WriteFile(dir + "/registry.reg", bytes);
    WriteFile(dir + "/ring.jcs", "Litoudrex\ndialog click 11023\ndialog close\n");
    r = RunJcad(o, dir, {"--plugins", HeadPlugins(o), "--script", dir + "/ring.jcs"});
    if (!r.crashed && !r.hung && !RegistryKept(bytes, ReadFile(dir + "/registry.reg")))
      return "lost: the registry rewrite dropped a line";
  } else {
    WriteFile(file, bytes);
    WriteFile(dir + "/import.jcs", "Import " + file + "\nSelAll\nExport " + dir + "/out.stl\n");
    r = RunJcad(o, dir, {"--plugins", NoPlugins(o), "--script", dir + "/import.jcs"});
  }
  if (r.crashed) return "crash";
  if (r.hung) return "hang (over 20 s)";
  return std::string();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; i++) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Die(a + " needs a value");
      return argv[++i];
    };
    if (a == "--count") o.count = std::atoi(value().c_str());
    else if (a == "--seed") o.seed = (unsigned)std::strtoul(value().c_str(), nullptr, 10);
    else if (a == "--jobs") o.jobs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--jcad") o.jcad = value();
    else if (a == "--plugins") o.plugins = value();
    else if (a == "--work") o.work = value();
    else if (a == "--formats") o.formats = Split(value(), ',');
    else Die("unknown argument " + a);
  }
  if (access(o.jcad.c_str(), X_OK) != 0) Die(o.jcad + " is not a program (build first, or give --jcad)");
  if (o.plugins.empty()) o.plugins = o.jcad.substr(0, o.jcad.rfind('/') + 1) + "../plugins";
  mkdir(o.work.c_str(), 0755);
  MakePluginFolders(o);
  const std::map<std::string, std::string> seeds = MakeSeeds(o);
  int faults = 0;
  for (const std::string& format : o.formats) {
    const bool made = format == "made";
    const auto seed = seeds.find(format);
    if (!made && seed == seeds.end()) Die("no seed for the format " + format);
    std::mt19937 rng(o.seed);
    std::vector<std::string> mutants;  // for "made", the scripts
    for (int k = 0; k < o.count; k++) mutants.push_back(made ? MadeScript(rng) : Mutate(seed->second, rng));
    std::vector<std::string> found(mutants.size());
    std::vector<std::thread> pool;
    std::atomic<size_t> next{0};
    for (int j = 0; j < o.jobs; j++)
      pool.emplace_back([&] {
        for (size_t k; (k = next++) < mutants.size();) {
          const std::string dir = o.work + "/" + format + "-" + std::to_string(k);
          found[k] = made ? TryMade(o, mutants[k], dir) : Try(o, format, mutants[k], dir);
          if (found[k].empty()) (void)system(("rm -rf '" + dir + "'").c_str());
        }
      });
    for (std::thread& t : pool) t.join();
    int crashes = 0, hangs = 0, lost = 0;
    for (size_t k = 0; k < found.size(); k++) {
      if (found[k].empty()) continue;
      crashes += found[k].compare(0, 5, "crash") == 0;
      hangs += found[k].compare(0, 4, "hang") == 0;
      lost += found[k].compare(0, 4, "lost") == 0;
      printf("  %s mutant %zu: %s (kept in %s/%s-%zu)\n", format.c_str(), k, found[k].c_str(), o.work.c_str(),
             format.c_str(), k);
    }
    printf("%-9s %d mutants: %d crashes, %d hangs, %d lost\n", format.c_str(), o.count, crashes, hangs, lost);
    fflush(stdout);
    faults += crashes + hangs + lost;
  }
  return faults == 0 ? 0 : 1;
}
