// The application, commands, plug-ins and the platform services they use.
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "rhino_doc.h"
#include "rhino_win32.h"

class CRhinoPlugIn;
class CRhinoCommand;
class CRhinoInput;
class CRhinoDisplayPipeline;
class CRhinoView;

class CRhinoCommandContext {
 public:
  explicit CRhinoCommandContext(CRhinoDoc* doc) : m_doc(doc) {}
  CRhinoDoc* Document() const { return m_doc; }
  unsigned int m_rhino_doc_sn = 0;

 private:
  CRhinoDoc* m_doc;
};

class CRhinoCommand {
 public:
  enum result { success = 0, cancel = 1, nothing = 2, failure = 3, unknown_command = 4, cancel_repeat = 5, exit_rhino = 0x0FFFFFFF };
  // Registers the command with the plug-in being loaded.
  CRhinoCommand(bool transparent = false, bool doessnotrepeat = false, const CRhinoPlugIn* plugin = nullptr,
                bool test_command = false);
  virtual ~CRhinoCommand();
  virtual ON_UUID CommandUUID() = 0;
  virtual const wchar_t* EnglishCommandName() = 0;
  virtual const wchar_t* LocalCommandName() const;  // default: the English name
  virtual result RunCommand(const CRhinoCommandContext& context) = 0;
  virtual bool CommandHelpURL(ON_wString& url) const { (void)url; return false; }
  const CRhinoPlugIn* PlugIn() const { return m_plugin; }
  void SetPlugIn(const CRhinoPlugIn* p) { m_plugin = p; }

 private:
  const CRhinoPlugIn* m_plugin;
};

class CRhinoPlugIn {
 public:
  enum plug_in_type { unknown_plugin_type = 0, render_plugin = 1, file_import_plugin = 2, file_export_plugin = 4,
                      digitizer_plugin = 8, utility_plugin = 16, display_pipeline_plugin = 32, display_engine_plugin = 64 };
  CRhinoPlugIn();
  virtual ~CRhinoPlugIn();
  virtual ON_UUID PlugInID() const = 0;
  virtual const wchar_t* PlugInName() const = 0;
  virtual const wchar_t* PlugInVersion() const = 0;
  virtual const wchar_t* LocalPlugInName() const { return PlugInName(); }
  virtual plug_in_type PlugInType() const { return utility_plugin; }
  virtual const wchar_t* PlugInDescription() const { return L""; }
  virtual int OnLoadPlugIn();  // base: 1
  virtual void OnUnloadPlugIn() {}
  virtual bool AddToPlugInHelpMenu() const { return false; }
  // Opens the help page of the plug-in's command through the launcher;
  // false when no command has one.
  virtual bool OnDisplayPlugInHelp(HWND hwnd) const;
  const std::vector<CRhinoCommand*>& Commands() const { return m_commands; }
  std::vector<CRhinoCommand*> m_commands;
};

class CRhinoUtilityPlugIn : public CRhinoPlugIn {
 public:
  plug_in_type PlugInType() const override { return utility_plugin; }
};

// The application object each plug-in library carries; a stub here.
class CWinApp {
 public:
  explicit CWinApp(const char* name = nullptr) { (void)name; }
  virtual ~CWinApp() = default;
  virtual int InitInstance() { return 1; }
  virtual int ExitInstance() { return 0; }
};

class CRhinoAppAppearanceSettings {
 public:
  unsigned int m_language_identifier = 1033;
  unsigned int LanguageIdentifier() const { return m_language_identifier; }
};

class CRhinoAppSettings {
 public:
  CRhinoAppAppearanceSettings AppearanceSettings(bool bDefaults = false) const {
    return bDefaults ? CRhinoAppAppearanceSettings() : m_appearance;
  }
  void SetAppearanceSettings(const CRhinoAppAppearanceSettings& s) { m_appearance = s; }
  CRhinoAppAppearanceSettings m_appearance;
};

// Opens help addresses. Never runs a shell: tests record the address; on a
// desktop the system opener is started with an argument vector.
class CRhinoLauncher {
 public:
  virtual ~CRhinoLauncher() = default;
  // Called with the command line a command hands to the command processor.
  virtual void Launch(const std::string& command_line);
  std::vector<std::string> m_launched;  // every command line, in order
  bool m_open_browser = false;          // start the system's URL opener
};

class CRhinoApp {
 public:
  CRhinoApp();
  ~CRhinoApp();
  CRhinoDoc* ActiveDoc() const { return m_doc; }
  void SetActiveDoc(CRhinoDoc* d);  // tells the document watchers
  CRhinoAppSettings& AppSettings() { return m_settings; }
  const CRhinoAppSettings& AppSettings() const { return m_settings; }
  unsigned int LanguageId() const { return m_settings.m_appearance.m_language_identifier; }
  void SetLanguageId(unsigned int id) { m_settings.m_appearance.m_language_identifier = id; }

  // Command-line output with printf formats.
  void Print(const wchar_t* fmt, ...);
  void Print(const char* fmt, ...) __attribute__((format(printf, 2, 3)));
  void PrintText(const std::string& utf8);  // no formatting
  // Every printed text since start (prompts and answers included).
  const std::string& History() const { return m_history; }
  void ClearHistory() {
    m_history.clear();
    m_break_before_next = false;
  }
  void AddToHistory(const std::string& utf8);
  // A prompt with its answer: starts on a fresh line, ends with a line break.
  // echo false when the terminal already shows it.
  void AddPromptLine(const std::string& utf8, bool echo = true);
  // A line of its own: after a line break where the history stands in the
  // middle of a line, and ended with one.
  void PrintLine(const std::string& utf8);
  void SetEcho(bool on) { m_echo = on; }  // print to stdout too
  // Called with every text added to the history (a window's history panel).
  std::function<void(const std::string&)> m_history_listener;
  // The command line's prompt while a command works without a getter (a
  // progress notice). Recorded in the history as a line of its own, with
  // the default text after it in angle brackets; line breaks at the end of
  // the prompt are dropped.
  void SetCommandPrompt(const wchar_t* prompt, const wchar_t* prompt_default = nullptr);
  const ON_wString& CommandPrompt() const { return m_command_prompt; }
  bool Echo() const { return m_echo; }

  CRhinoInput* Input() const { return m_input; }
  void SetInput(CRhinoInput* in) { m_input = in; }
  // The active view; null while the views are closed.
  CRhinoView* ActiveView() const;
  // Closes (true) or opens again the views: while closed there is no active
  // view (commands that need one fall back or refuse), and previews are
  // recorded through the last view's viewport. The view and its settings
  // stay.
  void SetViewsClosed(bool closed);
  // The view that previews draw through, closed or not (never null).
  CRhinoView* DrawingView() const;
  CRhinoLauncher& Launcher() { return *m_launcher; }
  void SetLauncher(CRhinoLauncher* l) { m_launcher = l ? l : &m_default_launcher; }  // null: the default

  // Command registry filled by the plug-in loader.
  std::vector<CRhinoCommand*> m_commands;
  // English or local name; ASCII letters compare case-insensitively.
  CRhinoCommand* FindCommand(const std::wstring& name) const;
  std::vector<CRhinoPlugIn*> m_plugins;
  // Runs a command inside one undo record of the active document. When the
  // input was aborted (malformed answer in a script) every change of the
  // command is rolled back.
  CRhinoCommand::result RunCommand(CRhinoCommand* cmd);

  // Runs a host script (RhinoApp().RunScript("'_SelNone")); returns success.
  bool RunScript(const wchar_t* script, int echo_mode = 1);
  std::function<bool(const std::wstring&)> m_script_runner;

  // Folder that stands for the platform's public user folder: the setting
  // when set, else $JCAD_PUBLIC_DIR, else $XDG_DATA_HOME/jcad/public
  // (~/.local/share/jcad/public).
  std::string PublicFolder() const;
  std::string m_public_folder;

  // The main window: the parent of the plug-ins' dialogs.
  HWND MainWnd() const;
  // The module handle plug-ins pass when they install hooks.
  HINSTANCE RhinoInstanceHandle() const;
  // Processes pending input and messages: queued keys reach the thread's
  // hooks, the dialogs on screen are served; waits up to `milliseconds`.
  bool Wait(unsigned int milliseconds);

 private:
  CRhinoView* m_view = nullptr;
  bool m_at_line_start = true;  // stdout echo
  // A command ended with its last line open: the next text starts a line.
  bool m_break_before_next = false;
  CRhinoDoc* m_doc = nullptr;
  CRhinoAppSettings m_settings;
  std::string m_history;
  bool m_echo = false;
  CRhinoInput* m_input = nullptr;
  CRhinoLauncher m_default_launcher;
  CRhinoLauncher* m_launcher = &m_default_launcher;
  ON_wString m_command_prompt;
};

CRhinoApp& RhinoApp();

// Plug-ins announce their static objects while their library is loading.
namespace rhsdk {
// Plug-in objects constructed since the last call (used by the loader).
std::vector<CRhinoPlugIn*> TakePendingPlugIns();
std::vector<CRhinoCommand*> TakePendingCommands();
// Registers a command made outside a plug-in library (tests); it leaves the
// pending list. The command's destructor unregisters it.
void RegisterCommand(CRhinoCommand* cmd, CRhinoPlugIn* plugin = nullptr);
}  // namespace rhsdk

// C runtime services with the host platform's behaviour, settable in tests.
namespace rhcrt {
// The platform C runtime's generator: seed = seed*214013 + 2531011,
// rand = (seed >> 16) & 0x7FFF, RAND_MAX 32767, initial seed 1.
void srand(unsigned int seed);
int rand();
constexpr int RAND_MAX_ = 32767;
// Calendar time in seconds (settable).
long long time64(long long* t = nullptr);
void SetTime(long long t);  // fixes time64; -1 returns to the real clock
// Processor clock in ticks of CLOCKS_PER_SEC_ (settable).
long clock();
constexpr long CLOCKS_PER_SEC_ = CLOCKS_PER_SEC;
void SetClock(long ticks);  // fixes clock; -1 returns to the real clock
void Sleep(unsigned int ms);
// Hands a command line to the command processor: goes to the launcher.
int system(const char* command_line);
}  // namespace rhcrt
