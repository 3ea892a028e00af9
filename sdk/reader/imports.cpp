// jcad-reader's import jobs. The engine's exchange readers (STEP, IGES, STL,
// OBJ) and the layer's code that hands their shapes back come with the
// layer's library, which the reader loads at its first import request: a
// reader that only checks a document's breps starts without them. The
// library is found from where the reader program lies (JCAD_LAYER_LIBRARY
// is its path from the program's folder), so that neither a run path nor
// the loader's search (which a sanitizer's dlopen makes without the
// program's run path) is needed, and a moved build folder still works.
#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fileio/guarded_reader.h"

namespace guarded {

namespace {

using Job = bool (*)(const std::string& input, std::string& out);

unsigned long long AddressSpace() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  unsigned long long pages = 0;
  if (std::fscanf(f, "%llu", &pages) != 1) pages = 0;
  std::fclose(f);
  return pages * (unsigned long long)sysconf(_SC_PAGESIZE);
}

// The layer's library beside this program: JCAD_LAYER_LIBRARY from the
// program's own folder; its bare file name (found by the run path) when
// /proc does not tell where the program lies.
std::string LayerLibrary() {
  const std::string relative = JCAD_LAYER_LIBRARY;
  char buf[4096];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return relative.substr(relative.rfind('/') + 1);
  const std::string exe(buf, (size_t)n);
  return exe.substr(0, exe.rfind('/') + 1) + relative;
}

// The layer's import job (kImportJobEntry), or null with `why`. The
// libraries load outside the request's memory share: the share's soft
// limit is lifted for the load and set again above what they mapped.
Job Load(std::string& why) {
  rlimit was;
  getrlimit(RLIMIT_AS, &was);
  rlimit open = was;
  open.rlim_cur = was.rlim_max;
  setrlimit(RLIMIT_AS, &open);
  const unsigned long long before = AddressSpace();
  void* layer = dlopen(LayerLibrary().c_str(), RTLD_NOW | RTLD_LOCAL);
  const char* error = layer ? nullptr : dlerror();
  const unsigned long long after = AddressSpace();
  if (was.rlim_cur != RLIM_INFINITY) {
    rlimit back = was;
    if (after > before) back.rlim_cur += (rlim_t)(after - before);
    if (was.rlim_max != RLIM_INFINITY && back.rlim_cur > was.rlim_max) back.rlim_cur = was.rlim_max;
    setrlimit(RLIMIT_AS, &back);
  }
  Job job = layer ? (Job)dlsym(layer, kImportJobEntry) : nullptr;
  if (!job) why = std::string("the engine's import readers cannot be loaded: ") + (error ? error : kImportJobEntry);
  return job;
}

}  // namespace

bool ImportJob(const std::string& input, std::string& out) {
  static std::string why;
  static const Job job = Load(why);
  if (!job) {
    out = why;
    return false;
  }
  return job(input, out);
}

}  // namespace guarded
