// The application object, command and plug-in registration, the launcher.
#include "rhino_app.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "app/history_lines.h"
#include "app/launched_mark.h"
#include "doc/doc_tallies.h"
#include "grips/grips_internal.h"
#include "rhino_display.h"
#include "rhino_get.h"
#include "rhino_events.h"
#include "rhino_worker_lines.h"
#include "win/escape_ahead.h"

extern char** environ;

namespace {

// Registries live for the whole process: plug-in libraries are never
// unloaded, and their static objects may outlive any ordinary static here.
std::vector<CRhinoPlugIn*>& PendingPlugIns() {
  static auto* v = new std::vector<CRhinoPlugIn*>();
  return *v;
}
std::vector<CRhinoCommand*>& PendingCommands() {
  static auto* v = new std::vector<CRhinoCommand*>();
  return *v;
}
bool g_app_alive = false;
std::thread::id g_app_thread;  // the thread that made the application

// The working folder when the program started, taken once as the library
// loads: relative folders of the settings and the environment are read from
// it, whatever folder the program moves to later.
std::string StartFolder() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "/";
}
const std::string g_start_folder = StartFolder();

template <class T>
void Erase(std::vector<T*>& v, const T* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}

bool NameEquals(const wchar_t* a, const std::wstring& b) {
  if (!a) return false;
  size_t n = wcslen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; i++) {
    wchar_t x = a[i], y = b[i];
    if (x < 128 && y < 128) {
      x = (wchar_t)std::towlower(x);
      y = (wchar_t)std::towlower(y);
    }
    if (x != y) return false;
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- commands

CRhinoCommand::CRhinoCommand(bool transparent, bool doessnotrepeat, const CRhinoPlugIn* plugin, bool test_command)
    : m_plugin(plugin) {
  (void)transparent;
  (void)doessnotrepeat;
  (void)test_command;
  PendingCommands().push_back(this);
}

CRhinoCommand::~CRhinoCommand() {
  Erase(PendingCommands(), this);
  if (g_app_alive) Erase(RhinoApp().m_commands, this);
  if (m_plugin) Erase(const_cast<CRhinoPlugIn*>(m_plugin)->m_commands, this);
}

const wchar_t* CRhinoCommand::LocalCommandName() const {
  return const_cast<CRhinoCommand*>(this)->EnglishCommandName();
}

CRhinoPlugIn::CRhinoPlugIn() { PendingPlugIns().push_back(this); }

CRhinoPlugIn::~CRhinoPlugIn() {
  Erase(PendingPlugIns(), this);
  if (g_app_alive) Erase(RhinoApp().m_plugins, this);
  for (CRhinoCommand* c : m_commands)
    if (c->PlugIn() == this) c->SetPlugIn(nullptr);
}

int CRhinoPlugIn::OnLoadPlugIn() { return 1; }

namespace rhsdk {
std::vector<CRhinoPlugIn*> TakePendingPlugIns() {
  std::vector<CRhinoPlugIn*> v;
  v.swap(PendingPlugIns());
  return v;
}
std::vector<CRhinoCommand*> TakePendingCommands() {
  std::vector<CRhinoCommand*> v;
  v.swap(PendingCommands());
  return v;
}
void RegisterCommand(CRhinoCommand* cmd, CRhinoPlugIn* plugin) {
  if (!cmd) return;
  Erase(PendingCommands(), cmd);
  if (plugin) {
    cmd->SetPlugIn(plugin);
    if (std::find(plugin->m_commands.begin(), plugin->m_commands.end(), cmd) == plugin->m_commands.end())
      plugin->m_commands.push_back(cmd);
  }
  auto& reg = RhinoApp().m_commands;
  if (std::find(reg.begin(), reg.end(), cmd) == reg.end()) reg.push_back(cmd);
}
}  // namespace rhsdk

// ---------------------------------------------------------------- launcher

void CRhinoLauncher::Launch(const std::string& command_line) {
  m_launched.push_back(command_line);
  if (!m_open_browser) return;
  // Only the address is handed on, to the desktop's opener, as one
  // argument; only web addresses are opened.
  size_t at = std::string::npos;
  for (const char* scheme : {"https://", "http://"}) {
    size_t p = command_line.find(scheme);
    if (p != std::string::npos && (at == std::string::npos || p < at)) at = p;
  }
  if (at == std::string::npos) return;
  size_t end = command_line.find_first_of(" \t\r\n\"", at);
  std::string url = command_line.substr(at, end == std::string::npos ? std::string::npos : end - at);
  char prog[] = "xdg-open";
  std::vector<char> arg(url.begin(), url.end());
  arg.push_back('\0');
  char* argv[] = {prog, arg.data(), nullptr};
  // Marked, so that the program's end leaves it and what it starts running
  // (the program takes in the orphans of its readers and ends them).
  std::vector<char*> env;
  for (char** e = environ; e && *e; e++) env.push_back(*e);
  std::string mark = rhsdk::kLaunchedMark;
  env.push_back(&mark[0]);
  env.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, prog, nullptr, nullptr, argv, env.data()) == 0) {
    std::thread([pid] { int st = 0; waitpid(pid, &st, 0); }).detach();
  }
}

// ---------------------------------------------------------------- app

CRhinoApp::CRhinoApp() {
  g_app_thread = std::this_thread::get_id();
  m_view = new CRhinoView();
  g_app_alive = true;
}

CRhinoApp::~CRhinoApp() {
  g_app_alive = false;
  delete m_view;
}

CRhinoApp& RhinoApp() {
  // Never destroyed: plug-in objects unregister themselves at process exit.
  static CRhinoApp* app = new CRhinoApp();
  return *app;
}

namespace {
bool g_views_closed = false;  // one application per process
}  // namespace

CRhinoView* CRhinoApp::ActiveView() const { return g_views_closed ? nullptr : m_view; }

void CRhinoApp::SetViewsClosed(bool closed) { g_views_closed = closed; }

CRhinoView* CRhinoApp::DrawingView() const { return m_view; }

void CRhinoApp::SetActiveDoc(CRhinoDoc* d) {
  if (d == m_doc) return;
  m_doc = d;
  rhsdk::NotifyActiveDocument(d);
}

void CRhinoApp::Print(const wchar_t* fmt, ...) {
  if (!fmt) return;
  va_list ap;
  va_start(ap, fmt);
  std::string s = ON_FormatV(fmt, ap);
  va_end(ap);
  PrintText(s);
}

void CRhinoApp::Print(const char* fmt, ...) {
  if (!fmt) return;
  va_list ap;
  va_start(ap, fmt);
  std::string s = ON_FormatV(fmt, ap);
  va_end(ap);
  PrintText(s);
}

void CRhinoApp::PrintText(const std::string& utf8) { AddToHistory(utf8); }

namespace {
std::mutex g_deferred_mutex;
std::string g_deferred;  // lines printed on other threads than the application's
}  // namespace

void rhsdk::FlushDeferredHistory() {
  if (std::this_thread::get_id() != g_app_thread) return;
  std::string lines;
  {
    std::lock_guard<std::mutex> lock(g_deferred_mutex);
    lines.swap(g_deferred);
  }
  if (!lines.empty()) RhinoApp().AddToHistory(lines);
}

void RhinoFlushWorkerLines() { rhsdk::FlushDeferredHistory(); }

void CRhinoApp::AddToHistory(const std::string& utf8) {
  if (utf8.empty()) return;
  std::string text;
  {
    std::lock_guard<std::mutex> lock(g_deferred_mutex);
    if (std::this_thread::get_id() != g_app_thread) {
      g_deferred += utf8;
      return;
    }
    text.swap(g_deferred);
  }
  text += utf8;
  // What a command left open stays as it printed it until something else
  // is written: that starts on a line of its own.
  if (m_break_before_next && text.front() != '\n') text.insert(0, 1, '\n');
  m_break_before_next = false;
  m_history += text;
  if (m_history_listener) m_history_listener(text);
  if (m_echo) {
    fwrite(text.data(), 1, text.size(), stdout);
    fflush(stdout);
    m_at_line_start = text.back() == '\n';
  }
}

void CRhinoApp::PrintLine(const std::string& utf8) {
  const bool open = !m_history.empty() && m_history.back() != '\n';
  AddToHistory((open ? "\n" : "") + utf8 + (!utf8.empty() && utf8.back() == '\n' ? "" : "\n"));
}

void CRhinoApp::AddPromptLine(const std::string& utf8, bool echo) {
  m_break_before_next = false;
  std::string added = !m_history.empty() && m_history.back() != '\n' ? "\n" : "";
  added += utf8 + "\n";
  m_history += added;
  if (m_history_listener) m_history_listener(added);
  if (m_echo) {
    if (echo) {
      if (!m_at_line_start) fputc('\n', stdout);
      fwrite(utf8.data(), 1, utf8.size(), stdout);
      fputc('\n', stdout);
      fflush(stdout);
    }
    m_at_line_start = true;
  }
}

void CRhinoApp::SetCommandPrompt(const wchar_t* prompt, const wchar_t* prompt_default) {
  std::wstring text = prompt ? prompt : L"";
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  if (prompt_default && *prompt_default) text += std::wstring(L" <") + prompt_default + L">";
  m_command_prompt = text;
  if (!text.empty()) AddPromptLine(ON_WideToUtf8(text));
}

CRhinoCommand* CRhinoApp::FindCommand(const std::wstring& name) const {
  for (CRhinoCommand* c : m_commands)
    if (NameEquals(c->EnglishCommandName(), name)) return c;
  for (CRhinoCommand* c : m_commands)
    if (NameEquals(c->LocalCommandName(), name)) return c;
  return nullptr;
}

CRhinoCommand::result CRhinoApp::RunCommand(CRhinoCommand* cmd) {
  if (!cmd || !m_doc) return CRhinoCommand::failure;
  CRhinoDoc& doc = *m_doc;
  CRhinoCommandContext context(&doc);
  context.m_rhino_doc_sn = doc.RuntimeSerialNumber();
  if (m_input) {
    m_input->m_aborted = false;
    m_input->m_abort_message.clear();
    m_input->m_idle_reads = 0;
  }
  const bool outermost = !doc.IsRecordingUndo();  // a rollback drops the whole record
  doc.BeginUndoRecord(cmd->EnglishCommandName());
  const rhsdk::DocTallies before = rhsdk::Tallies(doc);
  CRhinoCommand::result rc = CRhinoCommand::failure;
  bool aborted = false;
  try {
    rc = cmd->RunCommand(context);
  } catch (const std::exception& e) {
    Print("Error: %s\n", e.what());
    aborted = true;
  } catch (...) {
    Print("Error: the command stopped unexpectedly.\n");
    aborted = true;
  }
  if (m_input && m_input->m_aborted) aborted = true;
  // Escape pressed while the command worked, that nothing took, cancels it
  // however it ended (a nested command leaves it to the outermost one).
  const bool escaped = !aborted && outermost && rhwin::TakeEscapeAhead();
  // A success whose every result the document refused (each refusal said
  // so) is a failure, and leaves the document as it was.
  const rhsdk::DocTallies& now = rhsdk::Tallies(doc);
  const bool all_refused = now.refused != before.refused && now.added == before.added;
  if (escaped) {
    doc.RollbackUndoRecord();
    if (rc != CRhinoCommand::cancel) {
      const bool line_open = !m_history.empty() && m_history.back() != '\n';
      PrintText(std::string(line_open ? "\n" : "") +
                (LanguageId() == 1041 ? "コマンドは、キャンセルされました。\n" : "Command canceled.\n"));
    }
    rc = CRhinoCommand::cancel;
  } else if (!aborted && rc == CRhinoCommand::success && all_refused) {
    rc = CRhinoCommand::failure;
    if (outermost) doc.RollbackUndoRecord();
    else doc.EndUndoRecord();
  } else if (aborted) {
    doc.RollbackUndoRecord();
    if (rc == CRhinoCommand::success || rc == CRhinoCommand::nothing) rc = CRhinoCommand::cancel;
  } else {
    doc.EndUndoRecord();
  }
  // Grips moved without writing their owner back return to its control points.
  rhgrips::SyncDocumentGrips(doc);
  m_break_before_next = outermost && !m_history.empty() && m_history.back() != '\n';
  return rc;
}

bool CRhinoApp::RunScript(const wchar_t* script, int echo_mode) {
  (void)echo_mode;
  if (!script || !m_script_runner) return false;
  return m_script_runner(script);
}

// A relative folder (setting or environment) is taken from the folder the
// program started in.
std::string CRhinoApp::PublicFolder() const {
  auto absolute = [](const std::string& folder) {
    return folder[0] == '/' ? folder : (g_start_folder == "/" ? "" : g_start_folder) + "/" + folder;
  };
  if (!m_public_folder.empty()) return absolute(m_public_folder);
  if (const char* e = getenv("JCAD_PUBLIC_DIR"); e && *e) return absolute(e);
  if (const char* x = getenv("XDG_DATA_HOME"); x && *x) return absolute(std::string(x) + "/jcad/public");
  const char* home = getenv("HOME");
  return absolute(std::string(home && *home ? home : ".") + "/.local/share/jcad/public");
}
