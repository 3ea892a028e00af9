// The plug-in index: what the host lists of each plug-in of a folder (names,
// version, id, description, commands), written once at build time by
// loading every plug-in, so that a start registers the commands without
// loading the libraries. Each entry carries its library's size and
// modification time; an entry that no longer matches its file is not used.
//
//   std::vector<jhost::IndexEntry> entries;
//   std::string why;
//   if (jhost::ReadPlugInIndex(dir, &entries, &why)) ...   // false: absent (why empty) or damaged
//   jhost::WritePlugInIndex(dir, entries, &why);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host.h"

namespace jhost {

// The index file's name inside the plug-in folder.
constexpr const char* kPlugInIndexName = "jcad-plugins.index";

// A library file's size and modification time (nanoseconds).
struct FileStamp {
  uint64_t size = 0;
  int64_t mtime_ns = 0;
  bool operator==(const FileStamp& o) const { return size == o.size && mtime_ns == o.mtime_ns; }
};
// The stamp of the file at `path` (links followed); false when it cannot be read.
bool StampOf(const std::string& path, FileStamp* stamp);

struct IndexCommand {
  std::string english;                        // EnglishCommandName
  std::string local_english, local_japanese;  // LocalCommandName under 1033 and 1041
  std::string uuid;                           // CommandUUID, 8-4-4-4-12
};

struct IndexEntry {
  std::string file;  // a name inside the folder ("Beipoth.rhp"), never a path
  FileStamp stamp;
  std::string name, version, id, description;
  bool help_menu = false;  // AddToPlugInHelpMenu
  std::vector<IndexCommand> commands;
};

// A file name an index may hold: a plain name ending in ".rhp" (no '/',
// no control characters, not starting with '.').
bool IsIndexFileName(const std::string& name);

// Reads the index of the folder. False with *why empty when there is none;
// false with *why saying what is wrong when it is damaged (nothing of it is
// used then); *entries is filled only on success.
bool ReadPlugInIndex(const std::string& dir, std::vector<IndexEntry>* entries, std::string* why);
// Writes the folder's index (replacing it whole); false with *why when it cannot be written.
bool WritePlugInIndex(const std::string& dir, const std::vector<IndexEntry>& entries, std::string* why);

// The entries of the plug-ins a host loaded (not the waiting ones), with
// each command's local name under English and Japanese; the interface
// language is the same afterwards.
std::vector<IndexEntry> IndexEntriesOf(const std::vector<JHost::PlugInInfo>& plugins);

}  // namespace jhost
