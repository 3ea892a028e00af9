// The host: the top-level command line, host commands and
// document files.
#include "host.h"

#include <poll.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

#include "gui/gui.h"
#include "host_internal.h"
#include "rhino_files.h"

using rhget::IEquals;
using rhget::Trim;

using jhost::Say;
using jhost::U;
using jhost::W;

namespace {

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A file path that names a folder (or ends in a slash) gets a plain message
// before the file layer sees it.
bool FolderGiven(const std::string& path, std::string* err) {
  if (!IsFolder(path) && (path.empty() || path.back() != '/')) return false;
  if (err) *err = "\"" + path + "\" is a folder, not a file.";
  return true;
}

const char* ResultName(CRhinoCommand::result r) {
  switch (r) {
    case CRhinoCommand::success: return "success";
    case CRhinoCommand::cancel: return "cancel";
    case CRhinoCommand::nothing: return "nothing";
    case CRhinoCommand::failure: return "failure";
    default: return "unknown";
  }
}

// The preview frames a host keeps: the last one shown, its memory reused by
// the next (a drag's frames draw alike), or every one when asked to record.
struct FrameSink {
  std::vector<CRhinoDrawFrame> frames;
  bool record_all = false;
  size_t shown = 0;
  void Keep(const CRhinoDrawFrame& frame) {
    shown++;
    if (record_all || frames.empty())
      frames.push_back(frame);
    else
      frames.back() = frame;
  }
};

// Script input that keeps the preview frames in the host and notes the
// first prompt that found the script at its end (the end answers it as
// Escape).
class HostScriptInput : public CRhinoScriptInput {
 public:
  explicit HostScriptInput(FrameSink* frames) : CRhinoScriptInput({}), m_sink(frames) {}
  void ShowFrame(const CRhinoDrawFrame& frame) override { m_sink->Keep(frame); }
  bool ReadLine(const std::wstring& prompt, std::string& line) override {
    if (CRhinoScriptInput::ReadLine(prompt, line)) return true;
    if (!m_ended) {
      m_ended = true;
      m_ended_prompt = prompt;
    }
    return false;
  }
  FrameSink* m_sink;
  bool m_ended = false;          // a prompt met the end of the script since it was cleared
  std::wstring m_ended_prompt;  // that prompt
};

// A prompt as a message names it: without its closing colon.
std::string PromptName(const std::wstring& prompt) {
  std::string s = Trim(U(prompt));
  while (!s.empty() && s.back() == ':') s.pop_back();
  return Trim(s);
}

// A line typed at a terminal as the input language reads it: the Esc key
// (a lone ESC, possibly after other keys) is Escape; the sequences of cursor
// and function keys and other control characters are dropped, so that they
// neither count as text nor disturb the terminal when a message repeats them.
std::string KeysToText(const std::string& line) {
  std::string out;
  bool escape = false;
  for (size_t i = 0; i < line.size(); i++) {
    unsigned char c = (unsigned char)line[i];
    if (c == 0x1B) {
      if (i + 1 < line.size() && (line[i + 1] == '[' || line[i + 1] == 'O')) {
        // CSI or SS3: parameters and intermediates, then one final byte.
        i += 2;
        while (i < line.size() && (unsigned char)line[i] >= 0x20 && (unsigned char)line[i] <= 0x3F) i++;
        continue;
      }
      escape = true;
      continue;
    }
    if ((c < 0x20 && c != '\t') || c == 0x7F) continue;
    out += (char)c;
  }
  return escape ? std::string("Esc") : out;
}

// A person at a terminal: the prompt is shown, malformed answers are asked again.
class TerminalInput : public CRhinoInput {
 public:
  TerminalInput(std::istream& in, std::ostream& out, FrameSink* frames)
      : m_in(in), m_out(out), m_sink(frames) {}
  bool ReadLine(const std::wstring& prompt, std::string& line) override {
    for (;;) {
      const std::string& h = RhinoApp().History();
      if (!h.empty() && h.back() != '\n') m_out << "\n";
      m_out << U(prompt) << " " << std::flush;
      if (m_has_pending) {
        line.swap(m_pending);
        m_has_pending = false;
      } else {
        ServeDialogsUntilInput();
        if (!std::getline(m_in, line)) {
          m_out << "\n";
          return false;
        }
      }
      while (!line.empty() && line.back() == '\r') line.pop_back();
      std::string typed = KeysToText(line);
      if (m_echo_answers) m_out << typed << "\n";
      // Only cursor or function keys: nothing was answered; asked again.
      if (typed.empty() && !Trim(line).empty()) continue;
      line = typed;
      if (!rhget::IsComment(line)) return true;
    }
  }
  bool ShowsPrompt() const override { return true; }
  bool AbortsOnBadInput() const override { return false; }
  void ShowFrame(const CRhinoDrawFrame& frame) override {
    m_out << "(preview: " << frame.records.size() << " drawings)\n";
    m_sink->Keep(frame);
  }
  // A line typed while a command's loop waits: an Escape or a "key" line is
  // taken as a key; anything else waits for the next prompt.
  bool TakeKeyLine(std::string& line) override {
    if (m_has_pending || !Typed()) return false;
    pollfd p{0, POLLIN, 0};
    if (m_in.rdbuf()->in_avail() <= 0 && poll(&p, 1, 0) <= 0) return false;
    std::string raw;
    if (!std::getline(m_in, raw)) return false;
    while (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string typed = KeysToText(raw);
    std::string word, rest;
    rhget::SplitWord(Trim(typed), &word, &rest);
    if (IEquals(typed, "Esc") || IEquals(typed, "Escape")) {
      line = "key Esc";
      return true;
    }
    if (IEquals(word, "key")) {
      line = typed;
      return true;
    }
    m_pending = raw;
    m_has_pending = true;
    return false;
  }
  // The dialogs on screen stay served while the terminal waits for a line.
  void ServeDialogsUntilInput() {
    if (!Typed()) return;
    while (rhdlg::FrontEnd* fe = rhdlg::ActiveFrontEnd()) {
      if (m_in.rdbuf()->in_avail() > 0) return;
      pollfd p{0, POLLIN, 0};
      if (poll(&p, 1, 30) != 0) return;
      fe->ProcessEvents();
    }
  }
  bool Typed() const { return &m_in == &std::cin; }
  std::string m_pending;
  bool m_has_pending = false;
  std::istream& m_in;
  std::ostream& m_out;
  FrameSink* m_sink;
  bool m_echo_answers = false;  // input that is not typed at this terminal
};

}  // namespace

struct JHost::Impl {
  JHost& host;
  FrameSink frames;
  HostScriptInput script{&frames};

  explicit Impl(JHost& h) : host(h) {}

  CRhinoDoc& Doc() { return *host.m_doc; }

  // One top-level line; false when the line failed.
  bool RunTopLine(const std::string& line, CRhinoInput& in, size_t lineno);
  bool HostCommand(const std::string& word, const std::string& rest, bool* known, bool* cancelled = nullptr) {
    return jhost::HostCommand(host, word, rest, known, cancelled);
  }
  bool AppScript(const std::wstring& text);
  std::string Where(size_t lineno) const { return lineno ? "Line " + std::to_string(lineno) + ": " : std::string(); }

  // The command that opened each open dialog, by its English name.
  std::map<HWND, std::string> dialog_owners;
  // Dialogs opened since the last call are owned by `owner`; closed ones
  // are forgotten.
  void NoteDialogs(const std::string& owner) {
    const std::vector<HWND> open = rhdlg::OpenDialogs();
    for (auto it = dialog_owners.begin(); it != dialog_owners.end();)
      it = std::find(open.begin(), open.end(), it->first) == open.end() ? dialog_owners.erase(it) : std::next(it);
    for (HWND d : open) dialog_owners.emplace(d, owner);
  }
  // The command whose dialog a "dialog" line (the words after "dialog")
  // acts on; "dialog" when no command's dialog is found.
  std::string DialogLineOwner(const std::string& rest) {
    std::vector<std::string> args = rhget::SplitArgs(rest);
    HWND d = rhdlg::CurrentDialog();
    if (!args.empty() && args[0].size() > 1 && args[0][0] == '@')
      d = rhdlg::FindDialog((UINT)std::strtoul(args[0].c_str() + 1, nullptr, 10));
    auto it = d ? dialog_owners.find(d) : dialog_owners.end();
    return it == dialog_owners.end() ? std::string("dialog") : it->second;
  }
  // A script's end with a command's dialog still shown: one line for each
  // such dialog (naming the command and the dialog's title); false when
  // there was one.
  bool EndedWithNoDialogOpen(size_t lineno) {
    NoteDialogs(std::string());
    bool none = true;
    for (HWND d : rhdlg::OpenDialogs()) {
      const rhdlg::DialogState state = rhdlg::Describe(d);
      if (!state.visible) continue;
      const std::string& owner = dialog_owners[d];
      const std::string title = "\"" + U(state.caption) + "\"";
      Say(Where(lineno) + "the script ended while " +
          (owner.empty() ? "the dialog " + title + " was open." : owner + " was asking in its dialog " + title + "."));
      none = false;
    }
    return none;
  }
};

JHost::JHost() : m_impl(new Impl(*this)), m_doc(new CRhinoDoc()) {
  CRhinoApp& app = RhinoApp();
  app.SetActiveDoc(m_doc.get());
  app.SetLauncher(&m_launcher);
  app.SetInput(&m_impl->script);
  app.m_script_runner = [this](const std::wstring& s) { return m_impl->AppScript(s); };
  app.ClearHistory();
  app.SetViewsClosed(false);
  *app.ActiveView() = CRhinoView();  // a fresh Top view
  CRhinoDisplayAttrsMgr::Reset();    // the built-in display modes only
  rhdlg::SetModalAnswers(&jhost::Answers());
  rhdlg::SetFrontEndFactory(&jgui::MakeDialogFrontEnd);
  // Plug-ins loaded by an earlier host of this process are registered already.
  m_plugins = jhost::RegisteredPlugIns();
}

JHost::~JHost() {
  // Open dialogs end as their close box ends them, while the document lives.
  rhdlg::DestroyAllDialogs();
  rhwin::ClearQueuedKeys();
  CRhinoApp& app = RhinoApp();
  if (app.ActiveDoc() == m_doc.get()) app.SetActiveDoc(nullptr);
  if (app.Input() == &m_impl->script) app.SetInput(nullptr);
  if (&app.Launcher() == &m_launcher) app.SetLauncher(nullptr);
  app.m_script_runner = nullptr;
}

CRhinoCommand::result JHost::LastResult() const {
  return m_results.empty() ? CRhinoCommand::nothing : m_results.back();
}

std::string JHost::Output() const { return RhinoApp().History(); }
void JHost::ClearOutput() { RhinoApp().ClearHistory(); }

namespace jhost {
bool WriteTextFile(const std::string& path, const std::string& text, std::string* err) {
  RhinoAtomicFile f;
  std::string why;
  if (!f.Open(path, &why) || !f.Write(text, &why) || !f.Commit(&why)) {
    if (err) *err = "\"" + path + "\" cannot be written: " + why + ".";
    return false;
  }
  return true;
}
}  // namespace jhost

bool JHost::WriteHistory(const std::string& path, std::string* err) const {
  return jhost::WriteTextFile(path, RhinoApp().History(), err);
}
const std::vector<CRhinoDrawFrame>& JHost::Frames() const { return m_impl->frames.frames; }
size_t JHost::FramesShown() const { return m_impl->frames.shown; }
void JHost::RecordFrames(bool all) {
  std::vector<CRhinoDrawFrame>& kept = m_impl->frames.frames;
  m_impl->frames.record_all = all;
  if (!all && kept.size() > 1) kept.erase(kept.begin(), kept.end() - 1);
}

// ---------------------------------------------------------------- scripts

int JHost::RunScript(const std::vector<std::string>& lines, bool stop_on_error) {
  rhwin::ClearQueuedKeys();
  HostScriptInput& in = m_impl->script;
  in.m_lines = lines;
  in.m_pos = 0;
  in.m_aborted = false;
  CRhinoInput* previous = RhinoApp().Input();
  RhinoApp().SetInput(&in);
  int rc = 0;
  std::string line;
  while (in.ReadLine(L"Command", line)) {
    size_t lineno = in.m_pos;
    RhinoApp().AddPromptLine("Command: " + line);
    if (!m_impl->RunTopLine(line, in, lineno)) {
      rc = 1;
      if (stop_on_error) break;
    }
  }
  RhinoApp().SetInput(previous ? previous : &in);
  return rc;
}

bool JHost::ReadScriptLines(const std::string& path, std::vector<std::string>& lines, std::string* why) {
  std::string bytes, reason;
  lines.clear();
  if (!RhinoReadRegularFile(path, bytes, &reason, kMaxScriptBytes)) {
    if (why) *why = "The script \"" + path + "\" cannot be read: " + reason + ".";
    return false;
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::istringstream in(bytes);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return true;
}

int JHost::RunScriptFile(const std::string& path) {
  std::vector<std::string> lines;
  std::string why;
  if (!ReadScriptLines(path, lines, &why)) {
    Say(why);
    return 1;
  }
  int rc = RunScript(lines, true);
  if (rc == 0 && !m_impl->EndedWithNoDialogOpen(lines.size())) rc = 1;
  return rc;
}

int JHost::RunInteractive(std::istream& is, std::ostream& os) {
  TerminalInput in(is, os, &m_impl->frames);
  in.m_echo_answers = &is != &std::cin || !isatty(0);
  CRhinoInput* previous = RhinoApp().Input();
  bool echo = RhinoApp().Echo();
  RhinoApp().SetEcho(true);
  RhinoApp().SetInput(&in);
  std::string line;
  while (in.ReadLine(L"Command:", line)) {
    RhinoApp().AddPromptLine("Command: " + line, false);
    std::string t = Trim(line);
    if (IEquals(t, "exit") || IEquals(t, "quit")) break;
    m_impl->RunTopLine(line, in, 0);
  }
  RhinoApp().SetInput(previous);
  RhinoApp().SetEcho(echo);
  return 0;
}

bool JHost::RunLine(const std::string& line, CRhinoInput& in) {
  RhinoApp().AddPromptLine("Command: " + line, !in.ShowsPrompt());
  return m_impl->RunTopLine(line, in, 0);
}

void JHost::AddFrame(const CRhinoDrawFrame& frame) { m_impl->frames.Keep(frame); }

bool JHost::Impl::RunTopLine(const std::string& line, CRhinoInput& in, size_t lineno) {
  std::string text = Trim(line);
  // Enter and Escape at the command prompt do nothing.
  if (text.empty() || IEquals(text, "enter") || IEquals(text, "esc") || IEquals(text, "escape")) return true;
  std::string expect;
  size_t arrow = text.rfind("=>");
  if (arrow != std::string::npos) {
    expect = Trim(text.substr(arrow + 2));
    text = Trim(text.substr(0, arrow));
    static const char* kinds[] = {"success", "cancel", "nothing", "failure", "any"};
    bool valid = false;
    for (const char* k : kinds)
      if (IEquals(expect, k)) valid = true, expect = k;
    if (!valid) {
      Say(Where(lineno) + "unknown expected result \"" + expect +
          "\" (success, cancel, nothing, failure or any).");
      return false;
    }
  }
  std::string word, rest;
  rhget::SplitWord(text, &word, &rest);
  // "_Name", "-_Name" and "'_Name" are the same command.
  while (!word.empty() && (word[0] == '_' || word[0] == '-' || word[0] == '\'' || word[0] == '!')) word.erase(0, 1);

  // A script that ends while the command still asks fails the line, after
  // the expected result is checked.
  const bool scripted = &in == &script;
  if (scripted) script.m_ended = false;
  // asker: the command named when the script ended (a dialog line's box is
  // its dialog's command's).
  auto checked = [&](const std::string& name, const char* got, bool passed, const std::string& asker) {
    if (!expect.empty() && expect != "any" && expect != got) {
      Say(Where(lineno) + name + " ended with " + got + ", the script expected " + expect + ".");
      passed = false;
    }
    if (scripted && script.m_ended) {
      Say(Where(script.m_lines.size()) + "the script ended while " + asker + " was asking \"" +
          PromptName(script.m_ended_prompt) + "\".");
      passed = false;
    }
    return passed;
  };

  bool known = false, cancelled = false;
  // A box that a dialog's button left asking is named by the dialog's command.
  const std::string owner = IEquals(word, "dialog") ? DialogLineOwner(rest) : word;
  bool ok = HostCommand(word, rest, &known, &cancelled);
  if (known) {
    NoteDialogs(owner);
    return checked(word, ok ? (cancelled ? "cancel" : "success") : "failure", ok || !expect.empty(), owner);
  }

  CRhinoCommand* cmd = rest.empty() ? RhinoApp().FindCommand(W(word)) : nullptr;
  if (!cmd) {
    Say(Where(lineno) + "Unknown command: \"" + text + "\".");
    return false;
  }
  CRhinoCommand::result r = RhinoApp().RunCommand(cmd);
  host.m_results.push_back(r);
  std::string name = U(cmd->EnglishCommandName());
  NoteDialogs(name);
  if (in.m_aborted) {
    Say(Where(lineno) + name + " was stopped by malformed input; its changes were undone.");
    return false;
  }
  if (expect.empty() && r == CRhinoCommand::failure && !(scripted && script.m_ended)) {
    Say(Where(lineno) + name + " ended with failure.");
    return false;
  }
  return checked(name, ResultName(r), true, name);
}

// Scripts that commands hand to the application ("'_SelNone", "'_CPlane _View").
bool JHost::Impl::AppScript(const std::wstring& text) {
  std::vector<std::string> words = rhget::SplitArgs(U(text));
  for (std::string& w : words)
    while (!w.empty() && (w[0] == '_' || w[0] == '-' || w[0] == '\'' || w[0] == '!')) w.erase(0, 1);
  words.erase(std::remove(words.begin(), words.end(), std::string()), words.end());
  if (words.empty()) return true;
  if (IEquals(words[0], "CPlane") && words.size() == 2 && IEquals(words[1], "View")) {
    if (!RhinoApp().ActiveView()) return false;
    CRhinoViewport& vp = RhinoApp().ActiveView()->ActiveViewport();
    ON_Plane p(vp.ConstructionPlane().origin, vp.VP().CameraX(), vp.VP().CameraY());
    vp.SetConstructionPlane(p);
    return true;
  }
  std::string rest;
  for (size_t i = 1; i < words.size(); i++) rest += (i > 1 ? " " : "") + words[i];
  bool known = false;
  bool ok = HostCommand(words[0], rest, &known);
  if (!known) Say("Unknown command: \"" + U(text) + "\".");
  return known && ok;
}

// ---------------------------------------------------------------- files

bool JHost::Open(const std::string& path, std::string* err) {
  if (FolderGiven(path, err)) return false;
  std::string e;
  auto fresh = std::make_unique<CRhinoDoc>();
  // An exchange file opens as a new, unnamed document holding what it brings.
  std::string ext = path.substr(std::min(path.size(), path.find_last_of('.') + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)std::tolower(c); });
  const bool exchange = path.find('.') != std::string::npos &&
                        (ext == "step" || ext == "stp" || ext == "iges" || ext == "igs" || ext == "brep" || ext == "stl");
  if (exchange) {
    if (!RhinoImportFile(*fresh, path, &e)) {
      if (err) *err = e.empty() ? "\"" + path + "\" cannot be imported." : e;
      return false;
    }
  } else if (!RhinoReadDocument(*fresh, path, &e)) {
    if (err) *err = e.empty() ? "\"" + path + "\" cannot be read." : e;
    return false;
  }
  // A document opened without some of its objects stays modified (the
  // reader said which were left out).
  if (!exchange) {
    fresh->m_path = path.c_str();
    if (fresh->IsModified()) m_left_objects_out = true;
  }
  else fresh->SetModified(false);
  bool active = RhinoApp().ActiveDoc() == m_doc.get();
  m_doc.swap(fresh);
  if (active || !RhinoApp().ActiveDoc()) RhinoApp().SetActiveDoc(m_doc.get());
  return true;
}

void JHost::New() {
  auto fresh = std::make_unique<CRhinoDoc>();
  bool active = RhinoApp().ActiveDoc() == m_doc.get();
  m_doc.swap(fresh);
  if (active || !RhinoApp().ActiveDoc()) RhinoApp().SetActiveDoc(m_doc.get());
}

bool JHost::Save(const std::string& path, std::string* err) {
  if (FolderGiven(path, err)) return false;
  std::string e;
  if (!RhinoWriteDocument(*m_doc, path, &e)) {
    if (err) *err = e.empty() ? "\"" + path + "\" cannot be written." : e;
    return false;
  }
  m_doc->m_path = path.c_str();
  m_doc->SetModified(false);
  return true;
}

bool JHost::Import(const std::string& path, std::string* err) {
  if (FolderGiven(path, err)) return false;
  std::string e;
  m_doc->BeginUndoRecord(L"Import");
  if (!RhinoImportFile(*m_doc, path, &e)) {
    m_doc->RollbackUndoRecord();
    if (err) *err = e.empty() ? "\"" + path + "\" cannot be imported." : e;
    return false;
  }
  m_doc->EndUndoRecord();
  return true;
}

bool JHost::Export(const std::string& path, bool selected_only, std::string* err) {
  if (FolderGiven(path, err)) return false;
  std::string e;
  if (!RhinoExportFile(*m_doc, path, selected_only, &e)) {
    if (err) *err = e.empty() ? "\"" + path + "\" cannot be written." : e;
    return false;
  }
  return true;
}

bool JHost::WriteViewImage(const std::string& path, const std::string& view, std::string* err) {
  if (FolderGiven(path, err)) return false;
  const std::vector<CRhinoDrawFrame>& kept = m_impl->frames.frames;
  const CRhinoDrawFrame* last = kept.empty() ? nullptr : &kept.back();
  return jhost::WriteViewSvg(*m_doc, last, path, view, err);
}
