// The registry stand-in: keys and values in one text file, in the form of
// the platform's registry export files:
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Maker\setting]
//   "name"=dword:00000001
//   "text"="a value"
//   "blob"=hex:01,02
//   "other"=hex(7):61,00
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "rhino_app.h"
#include "rhino_files.h"
#include "rhino_win32.h"

namespace {

// A value, or lines of the store that are not one (comments, blank lines,
// lines not understood): those are written back as they were read.
struct Value {
  // An empty name is the key's default value, written as "@".
  std::wstring name;
  DWORD type = REG_NONE;
  // Raw bytes. A string read from the store is held as 16-bit units with a zero unit at the end.
  std::vector<BYTE> data;
  std::string text;     // the lines it was read from, newlines included; empty once set anew
  bool other = false;   // not a value: only `text`
};
struct Key {
  std::wstring path;  // "HKEY_LOCAL_MACHINE\SOFTWARE\..."
  std::string header;  // its "[...]" line as read; empty for a new key
  std::vector<Value> values;
};
struct Store {
  std::string head;  // the lines before the first key, as read
  std::vector<Key> keys;
};

// The object behind each HKEY this file returns. `sam` is the access asked for, and the query and
// set calls check it.
struct OpenKey {
  std::wstring path;
  REGSAM sam = 0;
};

// Set by SetRegistryFile. When empty, RegistryFile picks the location from the environment.
std::string g_file;
// When set, creating keys or writing values under HKEY_LOCAL_MACHINE is refused.
bool g_machine_denied = false;

std::set<OpenKey*>& OpenKeys() {
  static auto* s = new std::set<OpenKey*>();
  return *s;
}

bool EqualNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// The three predefined roots give their names, and an open key gives its full path. Any other
// value gives an empty string, which callers report as an invalid handle.
std::wstring RootName(HKEY key) {
  if (key == HKEY_LOCAL_MACHINE) return L"HKEY_LOCAL_MACHINE";
  if (key == HKEY_CURRENT_USER) return L"HKEY_CURRENT_USER";
  if (key == HKEY_CLASSES_ROOT) return L"HKEY_CLASSES_ROOT";
  auto* k = reinterpret_cast<OpenKey*>(key);
  return OpenKeys().count(k) ? k->path : std::wstring();
}

OpenKey* Opened(HKEY key) {
  auto* k = reinterpret_cast<OpenKey*>(key);
  return OpenKeys().count(k) ? k : nullptr;
}

// Strips backslashes from both ends of the subkey. HKEY_CURRENT_USER with "\Software\X\" gives
// "HKEY_CURRENT_USER\Software\X"; a null or empty subkey gives the root itself.
std::wstring Join(const std::wstring& root, const wchar_t* sub) {
  std::wstring s = sub ? sub : L"";
  while (!s.empty() && s.front() == L'\\') s.erase(0, 1);
  while (!s.empty() && s.back() == L'\\') s.pop_back();
  return s.empty() ? root : root + L"\\" + s;
}

bool UnderMachine(const std::wstring& path) {
  static const std::wstring m = L"HKEY_LOCAL_MACHINE";
  return path.size() >= m.size() && EqualNoCase(path.substr(0, m.size()), m);
}

// Returns the first section with this path, compared without case.
Key* FindKey(Store& s, const std::wstring& path) {
  for (Key& k : s.keys)
    if (EqualNoCase(k.path, path)) return &k;
  return nullptr;
}

// Skips lines that are not values. Names are compared without case.
Value* FindValue(Key& k, const std::wstring& name) {
  for (Value& v : k.values)
    if (!v.other && EqualNoCase(v.name, name)) return &v;
  return nullptr;
}

// ---------------------------------------------------------------- the store file

std::string Quote(const std::wstring& s) {
  // Escapes quotes and backslashes with a backslash: a"b becomes "a\"b".
  std::string u = ON_WideToUtf8(s), out = "\"";
  for (char c : u) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// A backslash takes the next character literally. An unterminated string fails. On success, *at
// moves just past the closing quote.
bool Unquote(const std::string& s, size_t* at, std::wstring* out) {
  if (*at >= s.size() || s[*at] != '"') return false;
  std::string u;
  size_t i = *at + 1;
  for (; i < s.size() && s[i] != '"'; i++) {
    if (s[i] == '\\' && i + 1 < s.size()) i++;
    u += s[i];
  }
  if (i >= s.size()) return false;
  *at = i + 1;
  *out = ON_Utf8ToWide(u);
  return true;
}

// Items are split at commas. Leading spaces, tabs and backslashes are skipped, and empty items are
// ignored. Each item must start with a hex digit and be at most 255: "01, 02" gives bytes 1 and 2.
bool ParseHex(const std::string& text, std::vector<BYTE>* out) {
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) {
    size_t a = item.find_first_not_of(" \t\\");
    if (a == std::string::npos) continue;
    char* end = nullptr;
    unsigned long b = strtoul(item.c_str() + a, &end, 16);
    if (end == item.c_str() + a || b > 255) return false;
    out->push_back((BYTE)b);
  }
  return true;
}

// The value a logical line holds (its continuation lines joined); false
// for a line that is not one.
bool ParseValue(const std::string& line, Value* v) {
  size_t at = 0;
  // Load passes only non-empty lines here. "@" means the default value, whose name stays empty.
  if (line[0] == '@') {
    at = 1;
  } else if (!Unquote(line, &at, &v->name)) {
    return false;
  }
  if (at >= line.size() || line[at] != '=') return false;
  const std::string rest = line.substr(at + 1);
  if (rest.compare(0, 6, "dword:") == 0) {
    char* end = nullptr;
    // The hex number is cast to a DWORD and kept as its four bytes: "dword:00000001" gives the
    // value 1.
    const unsigned long d = strtoul(rest.c_str() + 6, &end, 16);
    if (end == rest.c_str() + 6) return false;
    v->type = REG_DWORD;
    const DWORD x = (DWORD)d;
    v->data.assign((const BYTE*)&x, (const BYTE*)&x + 4);
  } else if (!rest.empty() && rest[0] == '"') {
    std::wstring t;
    size_t p = 0;
    if (!Unquote(rest, &p, &t)) return false;
    v->type = REG_SZ;
    // Each character becomes one 16-bit unit, and a zero unit is added, so "ab" gives 6 bytes.
    std::u16string u16(t.begin(), t.end());
    u16.push_back(0);
    v->data.assign((const BYTE*)u16.data(), (const BYTE*)(u16.data() + u16.size()));
  } else if (rest.compare(0, 4, "hex:") == 0) {
    v->type = REG_BINARY;
    if (!ParseHex(rest.substr(4), &v->data)) return false;
  } else if (rest.compare(0, 4, "hex(") == 0) {
    const size_t close = rest.find("):");
    if (close == std::string::npos) return false;
    // The number in hex(N) is read as hex and becomes the value's type: hex(7) gives type 7.
    v->type = (DWORD)strtoul(rest.c_str() + 4, nullptr, 16);
    if (!ParseHex(rest.substr(close + 2), &v->data)) return false;
  } else {
    return false;
  }
  return true;
}

// Every line is kept: a line that does not parse stays in place as text, so
// a damaged store never stops a read and a rewrite loses nothing. A value
// wrapped over lines (a line ending in "\\") is read whole.
Store Load() {
  // A missing file yields an empty store. Lines before the first section go to `head`; later lines
  // that do not parse are kept as `other` entries in their section.
  Store s;
  std::ifstream f(rhwin::RegistryFile(), std::ios::binary);
  std::string raw;
  Key* cur = nullptr;
  auto keep = [&](const std::string& text) {
    if (!cur) {
      s.head += text;
      return;
    }
    Value v;
    v.other = true;
    v.text = text;
    cur->values.push_back(std::move(v));
  };
  while (std::getline(f, raw)) {
    // A newline is added back except after a final line that had none, so the texts joined give
    // the file again.
    std::string text = raw + (f.eof() ? "" : "\n");
    std::string line = raw;
    auto trim = [](std::string& l) {
      while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    };
    trim(line);
    // Continuation lines: the backslash goes, the next line's indent too.
    while (!line.empty() && line.back() == '\\' && std::getline(f, raw)) {
      text += raw + (f.eof() ? "" : "\n");
      std::string next = raw;
      trim(next);
      line.pop_back();
      line += next.substr(std::min(next.size(), next.find_first_not_of(" \t")));
    }
    if (line.empty() || line[0] == ';') {
      keep(text);
      continue;
    }
    if (line[0] == '[' && line.back() == ']') {
      s.keys.push_back({ON_Utf8ToWide(line.substr(1, line.size() - 2)), text, {}});
      cur = &s.keys.back();
      continue;
    }
    Value v;
    // A value line before any section is kept in `head` as plain text.
    if (!cur || !ParseValue(line, &v)) {
      keep(text);
      continue;
    }
    v.text = text;
    cur->values.push_back(std::move(v));
  }
  return s;
}

// Where a key's value lives: the last definition of that name among the
// key's sections (a key may appear more than once in the store).
Value* FindStored(Store& s, const std::wstring& path, const std::wstring& name) {
  // The last section wins. Within each section, FindValue gives the first match, and a later
  // section's match replaces it.
  Value* found = nullptr;
  for (Key& k : s.keys)
    if (EqualNoCase(k.path, path))
      if (Value* v = FindValue(k, name)) found = v;
  return found;
}

// Lower-case hex pairs joined by commas: 1 and 2 give "01,02".
std::string HexBytes(const std::vector<BYTE>& d) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < d.size(); i++) {
    snprintf(b, sizeof b, "%02x", d[i]);
    if (i) out += ',';
    out += b;
  }
  return out;
}

// Only a 4-byte DWORD is written as dword, and REG_BINARY as hex. Every other type, REG_SZ
// included, is written as hex(type) bytes: a REG_SZ (type 1) set to "a" with its zero unit becomes
// hex(1):61,00,00,00.
std::string ValueLine(const Value& v) {
  std::string out = (v.name.empty() ? std::string("@") : Quote(v.name)) + "=";
  if (v.type == REG_DWORD && v.data.size() == 4) {
    DWORD x;
    std::memcpy(&x, v.data.data(), 4);
    char b[16];
    snprintf(b, sizeof b, "dword:%08x", x);
    out += b;
  } else if (v.type == REG_BINARY) {
    out += "hex:" + HexBytes(v.data);
  } else {
    char b[16];
    snprintf(b, sizeof b, "hex(%x):", v.type);
    out += b + HexBytes(v.data);
  }
  return out + "\n";
}

// Lines read are written back as they were; new keys and values set since
// in the store's own form. A failed write prints one line and returns false.
bool Save(const Store& s) {
  const std::string file = rhwin::RegistryFile();
  size_t slash = file.rfind('/');
  // Creates each folder on the way to the file, ignoring mkdir errors; a folder that is still
  // missing shows up as a failed write below.
  if (slash != std::string::npos && slash > 0) {
    std::string folder = file.substr(0, slash);
    for (size_t i = 1; i <= folder.size(); i++)
      if (i == folder.size() || folder[i] == '/') mkdir(folder.substr(0, i).c_str(), 0777);
  }
  // An empty head, as with a new file, gets the export header line.
  std::string out = s.head.empty() ? "Windows Registry Editor Version 5.00\n" : s.head;
  for (const Key& k : s.keys) {
    // A newline goes in before any piece that follows text without one, such as a last line read
    // with no newline.
    if (!k.header.empty()) {
      if (!out.empty() && out.back() != '\n') out += "\n";
      out += k.header;
    } else {
      if (!out.empty() && out.back() != '\n') out += "\n";
      // A new section gets a blank line before its header.
      out += "\n[" + ON_WideToUtf8(k.path) + "]\n";
    }
    for (const Value& v : k.values) {
      if (!out.empty() && out.back() != '\n') out += "\n";
      // A value set since the load has empty `text` and is written out by ValueLine.
      out += v.text.empty() ? ValueLine(v) : v.text;
    }
  }
  // Written beside the store, then moved over it: a reader never sees half a file.
  std::string why;
  if (RhinoWriteFileAtomic(file, out, &why)) return true;
  RhinoApp().Print("The registry store was not saved: %s\n", why.c_str());
  return false;
}

// Reads the store on every call. A missing key that may be created is saved at once as an empty
// section. When machine writes are denied, an existing HKEY_LOCAL_MACHINE key still opens without
// KEY_SET_VALUE or KEY_CREATE_SUB_KEY; asking for either, or creating it, gives access denied.
LSTATUS OpenOrCreate(HKEY key, LPCWSTR sub_key, REGSAM sam, bool create, PHKEY result, LPDWORD disposition) {
  if (result) *result = nullptr;
  std::wstring root = RootName(key);
  if (root.empty() || !result) return (LSTATUS)ERROR_INVALID_HANDLE;
  std::wstring path = Join(root, sub_key);
  const bool writes = (sam & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) != 0;
  Store s = Load();
  const bool existed = FindKey(s, path) != nullptr;
  // A missing key is reported as not found before the machine check runs.
  if (!existed && !create) return (LSTATUS)ERROR_FILE_NOT_FOUND;
  if (g_machine_denied && UnderMachine(path) && (writes || !existed)) return (LSTATUS)ERROR_ACCESS_DENIED;
  if (!existed) {
    s.keys.push_back({path, std::string(), {}});
    if (!Save(s)) return (LSTATUS)ERROR_ACCESS_DENIED;
  }
  if (disposition) *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
  // Every open gets its own object, even for the same path, and each must be closed with
  // RegCloseKey.
  auto* k = new OpenKey{path, sam};
  OpenKeys().insert(k);
  *result = reinterpret_cast<HKEY>(k);
  return (LSTATUS)ERROR_SUCCESS;
}

}  // namespace

namespace rhwin {

void SetRegistryFile(const std::string& path) { g_file = path; }

// Checks in order: the path set by SetRegistryFile, then an environment variable naming the file,
// then XDG_DATA_HOME, then a fixed path under HOME, and finally the current folder when HOME is
// unset.
std::string RegistryFile() {
  if (!g_file.empty()) return g_file;
  if (const char* e = getenv("JCAD_REGISTRY_FILE"); e && *e) return e;
  if (const char* x = getenv("XDG_DATA_HOME"); x && *x) return std::string(x) + "/jcad/registry.reg";
  const char* home = getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/jcad/registry.reg";
}

void SetMachineRegistryDenied(bool denied) { g_machine_denied = denied; }
bool MachineRegistryDenied() { return g_machine_denied; }

}  // namespace rhwin

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options, REGSAM sam,
                        LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition) {
  (void)reserved, (void)class_name, (void)options, (void)security;
  return OpenOrCreate(key, sub_key, sam, true, result, disposition);
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR sub_key, DWORD options, REGSAM sam, PHKEY result) {
  (void)options;
  return OpenOrCreate(key, sub_key, sam, false, result, nullptr);
}

// Needs KEY_QUERY_VALUE; a null name means the default value. Without a buffer, only the size is
// returned. With a buffer too small, *size becomes the size needed and the result is
// ERROR_MORE_DATA: a 6-byte value and a 4-byte buffer give *size 6.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
  (void)reserved;
  OpenKey* k = Opened(key);
  if (!k) return (LSTATUS)ERROR_INVALID_HANDLE;
  if (!(k->sam & KEY_QUERY_VALUE)) return (LSTATUS)ERROR_ACCESS_DENIED;
  Store s = Load();
  Value* v = FindStored(s, k->path, name ? name : L"");
  if (!v) return (LSTATUS)ERROR_FILE_NOT_FOUND;
  if (type) *type = v->type;
  const DWORD n = (DWORD)v->data.size();
  if (!data) {
    if (size) *size = n;
    return (LSTATUS)ERROR_SUCCESS;
  }
  if (!size) return (LSTATUS)ERROR_INVALID_PARAMETER;
  if (*size < n) {
    *size = n;
    return (LSTATUS)ERROR_MORE_DATA;
  }
  std::memcpy(data, v->data.data(), n);
  *size = n;
  return (LSTATUS)ERROR_SUCCESS;
}

// A DWORD must be exactly 4 bytes; null data or a size of 0 stores an empty value. An existing
// definition, the one FindStored finds, is replaced in place. Its text is cleared, so Save writes
// it out anew.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  (void)reserved;
  OpenKey* k = Opened(key);
  if (!k) return (LSTATUS)ERROR_INVALID_HANDLE;
  if (!(k->sam & KEY_SET_VALUE) || (g_machine_denied && UnderMachine(k->path))) return (LSTATUS)ERROR_ACCESS_DENIED;
  if (type == REG_DWORD && size != 4) return (LSTATUS)ERROR_INVALID_PARAMETER;
  Store s = Load();
  Value v;
  v.name = name ? name : L"";
  v.type = type;
  if (data && size) v.data.assign(data, data + size);
  if (Value* old = FindStored(s, k->path, v.name)) {
    *old = v;
  } else {
    // A new value goes into the first section of the key, or into a new section when the store has
    // none.
    Key* stored = FindKey(s, k->path);
    if (!stored) {
      s.keys.push_back({k->path, std::string(), {}});
      stored = &s.keys.back();
    }
    // After the key's last line that is not blank.
    auto at = stored->values.end();
    // The value goes before the section's trailing blank lines, so it stays above the gap before
    // the next section: for a, b and a blank line, it lands after b.
    while (at != stored->values.begin() && std::prev(at)->other &&
           std::prev(at)->text.find_first_not_of(" \t\r\n") == std::string::npos)
      --at;
    stored->values.insert(at, v);
  }
  // Each set writes the whole store. A failed save reports access denied.
  return Save(s) ? (LSTATUS)ERROR_SUCCESS : (LSTATUS)ERROR_ACCESS_DENIED;
}

LSTATUS RegCloseKey(HKEY key) {
  // The predefined roots were never opened, so closing one does nothing and succeeds.
  if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER || key == HKEY_CLASSES_ROOT) return ERROR_SUCCESS;
  OpenKey* k = Opened(key);
  if (!k) return (LSTATUS)ERROR_INVALID_HANDLE;
  OpenKeys().erase(k);
  delete k;
  return (LSTATUS)ERROR_SUCCESS;
}
