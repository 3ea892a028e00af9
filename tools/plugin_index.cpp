// Writes the plug-in index of a folder: loads every plug-in of it once (as
// the host loads them without an index) and records what the host lists of
// each. The build runs it on its plug-in folder after the plug-ins are built.
//
//   plugin_index DIR
#include <cstdio>

#include "host.h"
#include "plugin_index.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plugin_index DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  JHost host;
  host.LoadPlugins(dir, false);
  if (!host.Output().empty()) std::fputs(host.Output().c_str(), stderr);  // plug-ins skipped, and why
  const std::vector<jhost::IndexEntry> entries = jhost::IndexEntriesOf(host.PlugIns());
  std::string why;
  if (!jhost::WritePlugInIndex(dir, entries, &why)) {
    std::fprintf(stderr, "plugin_index: %s\n", why.c_str());
    return 1;
  }
  std::printf("plugin_index: %zu plug-ins in %s/%s\n", entries.size(), dir.c_str(), jhost::kPlugInIndexName);
  return 0;
}
