// Reading and writing the plug-in index of a folder (plugin_index.h).
//
// The file is UTF-8 text: a header line, then per plug-in a line
//   P <file> <size> <mtime ns> <name> <version> <id> <description> <help menu 0|1>
// followed by one line per command
//   C <English name> <local name, English> <local name, Japanese> <command id>
// with fields separated by tabs; a backslash, tab or line break inside a
// field is written \\, \t or \n.
#include "plugin_index.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>

#include "host_internal.h"
#include "rhino_files.h"

namespace jhost {

namespace {

// The first line of the file must equal this text exactly, or the whole index is rejected.
const char kHeader[] = "jcad plug-in index 1";
// An index of the finished suite is some 50 kB; anything far larger is not one.
constexpr unsigned long long kMaxIndexBytes = 8ull << 20;

// A field keeps raw tabs and line breaks out, so they only separate fields and lines. A literal
// backslash followed by t is written as two backslashes and t, which Unescape reads back as a
// backslash and t, not as a tab.
std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

// Reverses Escape. A lone backslash at the end, or a backslash before any letter but \, t or n,
// fails, and the reader reports that line as a broken escape.
bool Unescape(const std::string& s, std::string* out) {
  out->clear();
  for (size_t i = 0; i < s.size(); i++) {
    if (s[i] != '\\') {
      *out += s[i];
      continue;
    }
    if (++i == s.size()) return false;
    if (s[i] == '\\') *out += '\\';
    else if (s[i] == 't') *out += '\t';
    else if (s[i] == 'n') *out += '\n';
    else return false;
  }
  return true;
}

// Splits at every raw tab and unescapes each piece, so there is always at least one field. For
// example, "a", tab, tab, "b" gives three fields with an empty middle one, and a trailing tab
// gives an empty last field.
bool SplitFields(const std::string& line, std::vector<std::string>* fields) {
  fields->clear();
  size_t at = 0;
  for (;;) {
    size_t tab = line.find('\t', at);
    std::string f;
    if (!Unescape(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at), &f)) return false;
    fields->push_back(f);
    if (tab == std::string::npos) return true;
    at = tab + 1;
  }
}

// A decimal number, digits only (a leading '-' when `negative_ok`).
template <class T>
bool ParseWhole(const std::string& s, bool negative_ok, T* v) {
  // Twenty characters cover every 64-bit value. The loop below rejects the spaces and '+' that
  // strtoll would accept, and allows '-' only first and not alone.
  if (s.empty() || s.size() > 20) return false;
  for (size_t i = 0; i < s.size(); i++)
    if (!(std::isdigit((unsigned char)s[i]) || (i == 0 && negative_ok && s[i] == '-' && s.size() > 1))) return false;
  errno = 0;
  char* end = nullptr;
  if (negative_ok) {
    long long n = std::strtoll(s.c_str(), &end, 10);
    *v = (T)n;
  } else {
    unsigned long long n = std::strtoull(s.c_str(), &end, 10);
    *v = (T)n;
  }
  // An overflow sets ERANGE and fails. For example, "18446744073709551616" passes the digit check
  // but is one past the unsigned 64-bit maximum.
  return errno == 0 && end && *end == 0;
}

}  // namespace

// Fills in the size and the modification time in nanoseconds; a time of 1.5 s becomes 1500000000.
// A missing path or anything but a regular file gives false. stat follows symbolic links.
bool StampOf(const std::string& path, FileStamp* stamp) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  stamp->size = (uint64_t)st.st_size;
  stamp->mtime_ns = (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// Accepts a plain file name of the folder ending in ".rhp" with at least one character before it,
// no leading dot, and no slash or control character. "a.rhp" passes, while ".rhp", ".a.rhp" and
// "sub/a.rhp" fail.
bool IsIndexFileName(const std::string& name) {
  const std::string ext = ".rhp";
  if (name.size() <= ext.size() || name.compare(name.size() - ext.size(), ext.size(), ext) != 0) return false;
  if (name[0] == '.') return false;
  for (unsigned char c : name)
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  return true;
}

// When the file does not exist, this returns false with *why left empty, so a caller can tell a
// missing index from a damaged one, which sets *why. *entries is replaced only when every line
// parses.
bool ReadPlugInIndex(const std::string& dir, std::vector<IndexEntry>* entries, std::string* why) {
  const std::string path = dir + "/" + kPlugInIndexName;
  why->clear();
  struct stat st;
  // lstat does not follow a symbolic link. Any failure other than ENOENT goes on to the read,
  // whose reason is reported.
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return false;
  std::string bytes, reason;
  if (!RhinoReadRegularFile(path, bytes, &reason, kMaxIndexBytes)) {
    *why = reason;
    return false;
  }
  std::istringstream in(bytes);
  std::string line;
  if (!std::getline(in, line) || line != kHeader) {
    *why = "it does not start with \"" + std::string(kHeader) + "\"";
    return false;
  }
  std::vector<IndexEntry> read;
  std::set<std::string> files;
  std::vector<std::string> f;
  for (int lineno = 2; std::getline(in, line); lineno++) {
    const std::string where = "line " + std::to_string(lineno);
    if (line.empty()) continue;
    if (!SplitFields(line, &f)) {
      *why = where + " holds a broken escape";
      return false;
    }
    if (f[0] == "P") {
      IndexEntry e;
      if (f.size() != 9 || !ParseWhole(f[2], false, &e.stamp.size) || !ParseWhole(f[3], true, &e.stamp.mtime_ns) ||
          (f[8] != "0" && f[8] != "1")) {
        *why = where + " is not a plug-in line";
        return false;
      }
      e.file = f[1];
      if (!IsIndexFileName(e.file)) {
        *why = where + " names \"" + e.file + "\", not a plug-in file of the folder";
        return false;
      }
      // A second line for the same file name rejects the whole index.
      if (!files.insert(e.file).second) {
        *why = where + " names \"" + e.file + "\" a second time";
        return false;
      }
      e.name = f[4], e.version = f[5], e.id = f[6], e.description = f[7];
      e.help_menu = f[8] == "1";
      if (e.name.empty() || e.id.empty()) {
        *why = where + " has no plug-in name or id";
        return false;
      }
      read.push_back(e);
    } else if (f[0] == "C") {
      // A command line must have five fields and an English name. It belongs to the plug-in line
      // read last, so it cannot come before the first plug-in line.
      if (f.size() != 5 || read.empty() || f[1].empty()) {
        *why = where + " is not a command line of a plug-in";
        return false;
      }
      read.back().commands.push_back({f[1], f[2], f[3], f[4]});
    } else {
      *why = where + " is neither a plug-in nor a command line";
      return false;
    }
  }
  *entries = std::move(read);
  return true;
}

// Stops at the first entry whose file name IsIndexFileName would reject on reading, before any
// file is touched. The text is then written through WriteTextFile, which replaces the old index
// only once the whole text is written.
bool WritePlugInIndex(const std::string& dir, const std::vector<IndexEntry>& entries, std::string* why) {
  std::string text = std::string(kHeader) + "\n";
  for (const IndexEntry& e : entries) {
    if (!IsIndexFileName(e.file)) {
      *why = "\"" + e.file + "\" is not a plug-in file name";
      return false;
    }
    text += "P\t" + Escape(e.file) + "\t" + std::to_string(e.stamp.size) + "\t" + std::to_string(e.stamp.mtime_ns) +
            "\t" + Escape(e.name) + "\t" + Escape(e.version) + "\t" + Escape(e.id) + "\t" + Escape(e.description) +
            "\t" + (e.help_menu ? "1" : "0") + "\n";
    for (const IndexCommand& c : e.commands)
      text += "C\t" + Escape(c.english) + "\t" + Escape(c.local_english) + "\t" + Escape(c.local_japanese) + "\t" +
              Escape(c.uuid) + "\n";
  }
  return WriteTextFile(dir + "/" + kPlugInIndexName, text, why);
}

}  // namespace jhost
