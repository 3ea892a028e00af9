// Plug-in loading: a library the folder's index describes (plugin_index.h)
// is registered through stand-in plug-in and command objects made from its
// entry and loaded when one of its commands first runs; every other library
// is loaded at once and registered from its own objects and exports.
#include <dirent.h>
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>

#include "host.h"
#include "host_internal.h"
#include "plugin_index.h"

using jhost::Say;
using jhost::U;
using jhost::W;
using rhget::IEquals;

namespace {

constexpr unsigned int kEnglish = 1033, kJapanese = 1041;

std::string NameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// A library of a plug-in folder. Libraries stay loaded for the whole
// process; a second host (tests make many) takes the known ones from here.
struct LoadedLibrary {
  std::string real_path;
  bool ok = false;  // registered (loaded, or waiting with its stand-ins)
  JHost::PlugInInfo info;
  // A waiting library: its index entry, the interface language of the
  // start (the plug-ins read it while they load), and once loaded its
  // plug-in object and the commands in the entry's order.
  std::unique_ptr<jhost::IndexEntry> entry;
  unsigned int language = kEnglish;
  void* handle = nullptr;
  CRhinoPlugIn* real = nullptr;
  std::vector<CRhinoCommand*> real_commands;
  std::string failure;  // why the late load failed, said at each try
};

std::vector<std::unique_ptr<LoadedLibrary>>& Libraries() {
  static auto* v = new std::vector<std::unique_ptr<LoadedLibrary>>();
  return *v;
}

using WideText = const wchar_t* (*)();
using Text = const char* (*)();

// Loads a waiting library once; false (the reason said on the command line,
// at every try) when it cannot be loaded or is no longer what its entry says.
bool LoadWaiting(LoadedLibrary& lib) {
  if (lib.real) return true;
  const std::string f = lib.entry->file;
  if (lib.failure.empty()) {
    const unsigned int language = RhinoApp().LanguageId();
    RhinoApp().SetLanguageId(lib.language);
    rhsdk::TakePendingPlugIns();
    rhsdk::TakePendingCommands();
    dlerror();
    void* h = dlopen(lib.real_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    std::vector<CRhinoPlugIn*> plugins = rhsdk::TakePendingPlugIns();
    std::vector<CRhinoCommand*> commands = rhsdk::TakePendingCommands();
    if (!h) {
      const char* why = dlerror();
      lib.failure = "Plug-in \"" + f + "\" could not be loaded: " + (why ? why : "unknown reason") + ".";
    } else {
      lib.handle = h;
      auto name_fn = (WideText)dlsym(h, "RhinoPlugInName");
      auto id_fn = (WideText)dlsym(h, "RhinoPlugInId");
      const bool same = !plugins.empty() && name_fn && id_fn && name_fn() && id_fn() &&
                        U(name_fn()) == lib.entry->name && IEquals(U(id_fn()), lib.entry->id);
      std::vector<CRhinoCommand*> found;
      for (const jhost::IndexCommand& c : lib.entry->commands) {
        auto it = std::find_if(commands.begin(), commands.end(), [&](CRhinoCommand* cmd) {
          const wchar_t* en = cmd->EnglishCommandName();
          return en && U(en) == c.english;
        });
        found.push_back(it == commands.end() ? nullptr : *it);
      }
      if (!same || std::count(found.begin(), found.end(), nullptr) > 0) {
        lib.failure = "Plug-in \"" + f + "\" changed since jcad started; start jcad again to use it.";
      } else if (plugins.front()->OnLoadPlugIn() == 0) {
        lib.failure = "Plug-in \"" + f + "\" refused to load.";
      } else {
        lib.real = plugins.front();
        for (CRhinoCommand* cmd : found) {
          if (!cmd->PlugIn()) cmd->SetPlugIn(lib.real);
          lib.real->m_commands.push_back(cmd);
        }
        lib.real_commands = found;
      }
    }
    RhinoApp().SetLanguageId(language);
    if (lib.real) return true;
  }
  Say(lib.failure);
  return false;
}

// Stand-in for a waiting library's command: names and id from the index;
// running it (or asking for its help address) loads the library.
class WaitingCommand : public CRhinoCommand {
 public:
  WaitingCommand(LoadedLibrary* lib, size_t index) : m_lib(lib), m_index(index) {
    const jhost::IndexCommand& c = lib->entry->commands[index];
    m_english = W(c.english);
    m_local_english = W(c.local_english.empty() ? c.english : c.local_english);
    m_local_japanese = W(c.local_japanese.empty() ? c.english : c.local_japanese);
    m_uuid = ON_UuidFromString(c.uuid.c_str());
  }
  ON_UUID CommandUUID() override { return m_uuid; }
  const wchar_t* EnglishCommandName() override { return m_english.c_str(); }
  const wchar_t* LocalCommandName() const override {
    return (RhinoApp().LanguageId() == kJapanese ? m_local_japanese : m_local_english).c_str();
  }
  result RunCommand(const CRhinoCommandContext& context) override {
    CRhinoCommand* real = Real();
    return real ? real->RunCommand(context) : failure;
  }
  bool CommandHelpURL(ON_wString& url) const override {
    CRhinoCommand* real = Real();
    return real && real->CommandHelpURL(url);
  }

 private:
  CRhinoCommand* Real() const { return LoadWaiting(*m_lib) ? m_lib->real_commands[m_index] : nullptr; }
  LoadedLibrary* m_lib;
  size_t m_index;
  std::wstring m_english, m_local_english, m_local_japanese;
  ON_UUID m_uuid;
};

// Stand-in for a waiting library's plug-in object.
class WaitingPlugIn : public CRhinoPlugIn {
 public:
  explicit WaitingPlugIn(LoadedLibrary* lib)
      : m_lib(lib), m_name(W(lib->entry->name)), m_version(W(lib->entry->version)),
        m_id(ON_UuidFromString(lib->entry->id.c_str())) {}
  ON_UUID PlugInID() const override { return m_id; }
  const wchar_t* PlugInName() const override { return m_name.c_str(); }
  const wchar_t* PlugInVersion() const override { return m_version.c_str(); }
  bool AddToPlugInHelpMenu() const override { return m_lib->entry->help_menu; }
  int OnLoadPlugIn() override { return LoadWaiting(*m_lib) ? 1 : 0; }
  bool OnDisplayPlugInHelp(HWND hwnd) const override {
    return LoadWaiting(*m_lib) && m_lib->real->OnDisplayPlugInHelp(hwnd);
  }

 private:
  LoadedLibrary* m_lib;
  std::wstring m_name, m_version;
  ON_UUID m_id;
};

// The registered library of the same plug-in id, or null.
const LoadedLibrary* SameId(const std::string& id) {
  for (const auto& l : Libraries())
    if (l->ok && IEquals(l->info.id, id)) return l.get();
  return nullptr;
}

// The commands a library brings, in order; those whose English or local
// name a registered command has already are left out with a message.
void RegisterCommands(const std::vector<CRhinoCommand*>& commands, CRhinoPlugIn* plugin, const std::string& f) {
  for (CRhinoCommand* cmd : commands) {
    if (!cmd->PlugIn()) cmd->SetPlugIn(plugin);
    const wchar_t* en = cmd->EnglishCommandName();
    const wchar_t* local = cmd->LocalCommandName();
    CRhinoCommand* clash = RhinoApp().FindCommand(en ? en : L"");
    if (!clash && local) clash = RhinoApp().FindCommand(local);
    if (clash) {
      Say("The command \"" + U(en ? en : L"") + "\" of \"" + f + "\" has the name of a loaded command; skipped.");
      continue;
    }
    plugin->m_commands.push_back(cmd);
    RhinoApp().m_commands.push_back(cmd);
  }
}

// Registers a library from its index entry (stand-ins, no load); false with
// a message when it repeats a registered plug-in.
bool RegisterWaiting(LoadedLibrary& lib, const std::string& path, const jhost::IndexEntry& entry) {
  const std::string f = entry.file;
  if (const LoadedLibrary* other = SameId(entry.id)) {
    Say("\"" + f + "\" is the plug-in " + entry.name + " of \"" + NameOf(other->info.file) + "\", loaded already; skipped.");
    return false;
  }
  lib.entry = std::make_unique<jhost::IndexEntry>(entry);
  lib.language = RhinoApp().LanguageId();
  auto* plugin = new WaitingPlugIn(&lib);  // lives with the library record, for the process
  std::vector<CRhinoCommand*> commands;
  for (size_t i = 0; i < entry.commands.size(); i++) commands.push_back(new WaitingCommand(&lib, i));
  rhsdk::TakePendingPlugIns();
  rhsdk::TakePendingCommands();
  RegisterCommands(commands, plugin, f);
  RhinoApp().m_plugins.push_back(plugin);
  lib.info.file = path;
  lib.info.name = entry.name;
  lib.info.version = entry.version;
  lib.info.id = entry.id;
  lib.info.description = entry.description;
  lib.info.plugin = plugin;
  lib.ok = true;
  return true;
}

// Loads a library now and registers its objects; false with a message when
// it is not a usable plug-in.
bool LoadNow(LoadedLibrary& lib, const std::string& path, const std::string& f) {
  // Objects announced outside a library load do not belong to this one.
  rhsdk::TakePendingPlugIns();
  rhsdk::TakePendingCommands();
  dlerror();
  void* h = dlopen(lib.real_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* why = dlerror();
    Say("Plug-in \"" + f + "\" could not be loaded: " + (why ? why : "unknown reason") + "; skipped.");
    return false;
  }
  std::vector<CRhinoPlugIn*> plugins = rhsdk::TakePendingPlugIns();
  std::vector<CRhinoCommand*> commands = rhsdk::TakePendingCommands();
  auto name_fn = (WideText)dlsym(h, "RhinoPlugInName");
  auto version_fn = (Text)dlsym(h, "RhinoPlugInVersion");
  auto id_fn = (WideText)dlsym(h, "RhinoPlugInId");
  auto desc_fn = (WideText)dlsym(h, "RhinoPlugInDescription");
  if (!name_fn || !id_fn || plugins.empty()) {
    Say("\"" + f + "\" is not a plug-in (" +
        (plugins.empty() ? std::string("no plug-in object") : std::string("no RhinoPlugInName or RhinoPlugInId")) +
        "); skipped.");
    return false;
  }
  CRhinoPlugIn* plugin = plugins.front();
  JHost::PlugInInfo info;
  info.file = path;
  info.name = U(name_fn() ? name_fn() : L"");
  info.version = version_fn && version_fn() ? version_fn() : "";
  info.id = U(id_fn() ? id_fn() : L"");
  // A second file of a plug-in already registered (a renamed copy) is not registered again.
  if (const LoadedLibrary* other = SameId(info.id)) {
    Say("\"" + f + "\" is the plug-in " + info.name + " of \"" + NameOf(other->info.file) + "\", loaded already; skipped.");
    return false;
  }
  if (plugin->OnLoadPlugIn() == 0) {
    Say("Plug-in \"" + f + "\" refused to load; skipped.");
    return false;
  }
  info.description = desc_fn && desc_fn() ? U(desc_fn()) : "";
  info.plugin = plugin;
  info.handle = h;
  RegisterCommands(commands, plugin, f);
  RhinoApp().m_plugins.push_back(plugin);
  lib.handle = h;
  lib.real = plugin;
  lib.info = info;
  lib.ok = true;
  return true;
}

}  // namespace

namespace jhost {

std::vector<JHost::PlugInInfo> RegisteredPlugIns() {
  std::vector<JHost::PlugInInfo> out;
  for (const auto& lib : Libraries())
    if (lib->ok) out.push_back(lib->info);
  return out;
}

std::vector<IndexEntry> IndexEntriesOf(const std::vector<JHost::PlugInInfo>& plugins) {
  std::vector<IndexEntry> out;
  const unsigned int language = RhinoApp().LanguageId();
  for (const JHost::PlugInInfo& p : plugins) {
    IndexEntry e;
    if (!p.plugin || !p.handle || !StampOf(p.file, &e.stamp)) continue;
    e.file = NameOf(p.file);
    e.name = p.name, e.version = p.version, e.id = p.id, e.description = p.description;
    e.help_menu = p.plugin->AddToPlugInHelpMenu();
    for (CRhinoCommand* cmd : p.plugin->Commands()) {
      IndexCommand c;
      const wchar_t* en = cmd->EnglishCommandName();
      c.english = U(en ? en : L"");
      RhinoApp().SetLanguageId(kEnglish);
      const wchar_t* local = cmd->LocalCommandName();
      c.local_english = U(local ? local : L"");
      RhinoApp().SetLanguageId(kJapanese);
      local = cmd->LocalCommandName();
      c.local_japanese = U(local ? local : L"");
      c.uuid = ON_UuidToString(cmd->CommandUUID());
      e.commands.push_back(c);
    }
    RhinoApp().SetLanguageId(language);
    out.push_back(e);
  }
  return out;
}

}  // namespace jhost

void* JHost::LibraryOf(const PlugInInfo& plugin) {
  for (const auto& lib : Libraries()) {
    if (!lib->ok || lib->info.plugin != plugin.plugin) continue;
    if (lib->entry && !LoadWaiting(*lib)) return nullptr;
    return lib->handle;
  }
  return nullptr;
}

int JHost::LoadPlugins(const std::string& dir, bool use_index) {
  DIR* d = opendir(dir.c_str());
  if (!d) {
    Say("The plug-in folder \"" + dir + "\" cannot be read.");
    return 0;
  }
  std::vector<std::string> files;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".rhp") == 0) files.push_back(n);
  }
  closedir(d);
  std::sort(files.begin(), files.end());

  std::vector<jhost::IndexEntry> index;
  if (use_index) {
    std::string why;
    if (!jhost::ReadPlugInIndex(dir, &index, &why) && !why.empty())
      Say("The plug-in index \"" + dir + "/" + jhost::kPlugInIndexName + "\" is not used (" + why +
          "); every plug-in is loaded now.");
  }

  int loaded = 0;
  for (const std::string& f : files) {
    std::string path = dir + "/" + f;
    char buf[PATH_MAX];
    std::string real = realpath(path.c_str(), buf) ? std::string(buf) : path;
    auto known = std::find_if(Libraries().begin(), Libraries().end(),
                              [&](const std::unique_ptr<LoadedLibrary>& l) { return l->real_path == real; });
    if (known != Libraries().end()) {
      if (!(*known)->ok) continue;
      bool listed = std::any_of(m_plugins.begin(), m_plugins.end(),
                                [&](const PlugInInfo& p) { return p.plugin == (*known)->info.plugin; });
      if (!listed) m_plugins.push_back((*known)->info);
      loaded++;
      continue;
    }
    Libraries().push_back(std::make_unique<LoadedLibrary>());
    LoadedLibrary& lib = *Libraries().back();
    lib.real_path = real;
    // An entry is used only while the file is as the index saw it.
    auto entry = std::find_if(index.begin(), index.end(), [&](const jhost::IndexEntry& e) { return e.file == f; });
    jhost::FileStamp stamp;
    const bool waits = entry != index.end() && jhost::StampOf(path, &stamp) && stamp == entry->stamp;
    if (waits ? RegisterWaiting(lib, path, *entry) : LoadNow(lib, path, f)) {
      m_plugins.push_back(lib.info);
      loaded++;
    }
  }
  return loaded;
}
