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

// A whole number within [lo, hi] (checked before any conversion to an integer type).
bool WholeIn(double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); }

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

// Script input that keeps the preview frames in the host.
class HostScriptInput : public CRhinoScriptInput {
 public:
  explicit HostScriptInput(std::vector<CRhinoDrawFrame>* frames) : CRhinoScriptInput({}), m_sink(frames) {}
  void ShowFrame(const CRhinoDrawFrame& frame) override { m_sink->push_back(frame); }
  std::vector<CRhinoDrawFrame>* m_sink;
};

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
  TerminalInput(std::istream& in, std::ostream& out, std::vector<CRhinoDrawFrame>* frames)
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
    m_sink->push_back(frame);
    m_out << "(preview: " << frame.records.size() << " drawings)\n";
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
  std::vector<CRhinoDrawFrame>* m_sink;
  bool m_echo_answers = false;  // input that is not typed at this terminal
};

}  // namespace

struct JHost::Impl {
  JHost& host;
  std::vector<CRhinoDrawFrame> frames;
  HostScriptInput script{&frames};

  explicit Impl(JHost& h) : host(h) {}

  CRhinoDoc& Doc() { return *host.m_doc; }

  // One top-level line; false when the line failed.
  bool RunTopLine(const std::string& line, CRhinoInput& in, size_t lineno);
  bool HostCommand(const std::string& word, const std::string& rest, bool* known);
  bool AppScript(const std::wstring& script);
  void List();
  bool ConstructionPlaneLine(const std::vector<std::string>& args);
  std::string Where(size_t lineno) const { return lineno ? "Line " + std::to_string(lineno) + ": " : std::string(); }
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
const std::vector<CRhinoDrawFrame>& JHost::Frames() const { return m_impl->frames; }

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
  return RunScript(lines, true);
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

void JHost::AddFrame(const CRhinoDrawFrame& frame) { m_impl->frames.push_back(frame); }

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

  bool known = false;
  CRhinoDoc* before = &Doc();
  (void)before;
  bool ok = HostCommand(word, rest, &known);
  if (known) {
    const char* got = ok ? "success" : "failure";
    if (expect.empty() || expect == "any") return ok || expect == "any";
    if (expect != got) {
      Say(Where(lineno) + word + " ended with " + got + ", the script expected " + expect + ".");
      return false;
    }
    return true;
  }

  CRhinoCommand* cmd = rest.empty() ? RhinoApp().FindCommand(W(word)) : nullptr;
  if (!cmd) {
    Say(Where(lineno) + "Unknown command: \"" + text + "\".");
    return false;
  }
  CRhinoCommand::result r = RhinoApp().RunCommand(cmd);
  host.m_results.push_back(r);
  std::string name = U(cmd->EnglishCommandName());
  if (in.m_aborted) {
    Say(Where(lineno) + name + " was stopped by malformed input; its changes were undone.");
    return false;
  }
  if (expect.empty()) {
    if (r == CRhinoCommand::failure) {
      Say(Where(lineno) + name + " ended with failure.");
      return false;
    }
    return true;
  }
  if (expect != "any" && expect != ResultName(r)) {
    Say(Where(lineno) + name + " ended with " + ResultName(r) + ", the script expected " + expect + ".");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- host commands

bool JHost::Impl::HostCommand(const std::string& word, const std::string& rest, bool* known) {
  *known = true;
  std::vector<std::string> args = rhget::SplitArgs(rest);
  auto arg = [&](size_t i) { return i < args.size() ? rhget::Unquote(args[i]) : std::string(); };
  // A file command's path: one word, or one text in double quotes when it
  // holds spaces; `extra` more words may follow (Export's "selected", a
  // view name).
  auto need_path = [&](size_t extra = 0, const char* what_follows = "") {
    if (std::count(rest.begin(), rest.end(), '"') % 2 != 0) {
      Say(word + ": unbalanced quote in \"" + Trim(rest) + "\".");
      return false;
    }
    if (arg(0).empty()) {
      Say(word + " needs a file name.");
      return false;
    }
    if (args.size() > 1 + extra) {
      Say(word + " takes one file name" + what_follows + "; put a name with spaces in double quotes (" + word +
          " \"my ring.jcd\").");
      return false;
    }
    return true;
  };
  std::string err;
  // A file command's outcome; a failure says the command's name and err.
  auto reported = [&](const char* command, bool ok) {
    if (!ok) Say(std::string(command) + ": " + err);
    return ok;
  };
  CRhinoDoc& doc = Doc();

  if (IEquals(word, "dialog")) return jhost::DialogLine(rest);
  if (IEquals(word, "key")) return jhost::KeyLine(rest);
  if (IEquals(word, "PlugInHelp")) return jhost::PlugInHelp(arg(0));
  if (IEquals(word, "Open")) return need_path() && reported("Open", host.Open(arg(0), &err));
  if (IEquals(word, "Save")) {
    if (!args.empty() && !need_path()) return false;
    std::string path = args.empty() ? U(doc.m_path.Str()) : arg(0);
    if (path.empty()) {
      Say("Save needs a file name.");
      return false;
    }
    if (!reported("Save", host.Save(path, &err))) return false;
    Say("Saved \"" + path + "\".");
    return true;
  }
  if (IEquals(word, "New")) {
    if (!args.empty()) {
      Say("New takes no file name; Open opens a document.");
      return false;
    }
    host.New();
    return true;
  }
  if (IEquals(word, "Import")) return need_path() && reported("Import", host.Import(arg(0), &err));
  if (IEquals(word, "Export")) {
    if (!need_path(1, " and optionally \"selected\"")) return false;
    bool selected = args.size() > 1 && IEquals(arg(1), "selected");
    if (args.size() > 1 && !selected) {
      Say("Export takes one file name and optionally \"selected\"; put a name with spaces in double quotes "
          "(Export \"my ring.stl\").");
      return false;
    }
    if (!reported("Export", host.Export(arg(0), selected, &err))) return false;
    Say("Exported \"" + arg(0) + "\".");
    return true;
  }
  if (IEquals(word, "SelAll")) {
    doc.SelectAll();
    return true;
  }
  if (IEquals(word, "SelNone")) {
    doc.UnselectAll();
    return true;
  }
  if (IEquals(word, "Select") || IEquals(word, "Unselect")) {
    const bool on = IEquals(word, "Select");
    if (args.empty()) {
      Say(word + " needs an object name, #serial or {id}, or a control point NAME/cv:I,J, NAME/cv:I or NAME/grip:K.");
      return false;
    }
    std::vector<CRhinoObject*> found;
    for (size_t i = 0; i < args.size(); i++) {
      rhget::PickRef pr;
      std::wstring why;
      if (!rhget::ParsePickRef(args[i], &pr, &why)) {
        Say(word + ": " + U(why));
        return false;
      }
      std::vector<CRhinoObject*> objs = rhget::ResolveObjects(doc, pr.name);
      if (objs.empty()) {
        Say(word + ": no object \"" + pr.name + "\" in the document.");
        return false;
      }
      if (pr.grip == rhget::PickRef::no_grip) {
        found.insert(found.end(), objs.begin(), objs.end());
        continue;
      }
      for (CRhinoObject* owner : objs) {
        CRhinoGripObject* grip = rhget::ResolveGrip(owner, pr, &why);
        if (!grip) {
          Say(word + ": " + U(why));
          return false;
        }
        found.push_back(grip);
      }
    }
    for (CRhinoObject* o : found) o->Select(on);
    return true;
  }
  if (IEquals(word, "PointsOn") || IEquals(word, "PointsOff")) {
    const bool on = IEquals(word, "PointsOn");
    std::vector<CRhinoObject*> owners;
    // Without names: the objects selected, else (PointsOn) the ones picked.
    if (args.empty())
      for (CRhinoObject* o : doc.SelectedObjects())
        if (o && !CRhinoGripObject::Cast(o)) owners.push_back(o);
    if (args.empty() && owners.empty() && on) {
      CRhinoGetObject go;
      go.SetCommandPrompt(L"Select objects for control point display");
      go.EnablePreSelect(false);
      if (go.GetObjects(1, 0) != CRhinoGet::object) return true;  // nothing picked, nothing changed
      for (int i = 0; i < go.ObjectCount(); i++)
        if (CRhinoObject* o = const_cast<CRhinoObject*>(go.Object(i).Object())) owners.push_back(o);
    }
    for (size_t i = 0; i < args.size(); i++) {
      std::vector<CRhinoObject*> objs = rhget::ResolveObjects(doc, arg(i));
      if (objs.empty()) {
        Say(word + ": no object \"" + arg(i) + "\" in the document.");
        return false;
      }
      owners.insert(owners.end(), objs.begin(), objs.end());
    }
    if (args.empty() && owners.empty())  // PointsOff alone, nothing selected: every object
      for (CRhinoObject* o : doc.Objects())
        if (o && !o->IsDeleted()) owners.push_back(o);
    for (CRhinoObject* o : owners) {
      o->EnableGrips(on);
      if (on && !o->GripsOn()) {
        Say("PointsOn: \"" + U(o->Attributes().m_name.Str()) + "\" (#" + std::to_string(o->RuntimeSerialNumber()) +
            ") has no control points.");
        return false;
      }
    }
    return true;
  }
  if (IEquals(word, "Delete")) {
    std::vector<CRhinoObject*> sel = doc.SelectedObjects();
    if (sel.empty()) {
      Say("Delete: nothing is selected.");
      return true;
    }
    doc.BeginUndoRecord(L"Delete");
    for (CRhinoObject* o : sel) doc.DeleteObject(o, true, true);
    doc.EndUndoRecord();
    return true;
  }
  if (IEquals(word, "Undo")) {
    if (!doc.Undo()) {
      Say("Undo: there is nothing to undo.");
      return false;
    }
    return true;
  }
  if (IEquals(word, "Redo")) {
    if (!doc.Redo()) {
      Say("Redo: there is nothing to redo.");
      return false;
    }
    return true;
  }
  if (IEquals(word, "Language")) {
    double id = 0;
    if (!rhget::ParseNumber(arg(0), &id) || !WholeIn(id, 0, 4294967295.0)) {
      Say("Language needs a language id (1033 English, 1041 Japanese).");
      return false;
    }
    RhinoApp().SetLanguageId((unsigned int)id);
    return true;
  }
  if (IEquals(word, "ViewImage")) {
    if (!need_path(1, " and optionally a view (top, front, right or iso)")) return false;
    std::string view = args.size() > 1 ? arg(1) : "top";
    if (!host.WriteViewImage(arg(0), view, &err)) {
      Say("ViewImage: " + err);
      return false;
    }
    return true;
  }
  if (IEquals(word, "List")) {
    List();
    return true;
  }
  if (IEquals(word, "CPlane")) return ConstructionPlaneLine(args);
  if (IEquals(word, "Seed") || IEquals(word, "Time") || IEquals(word, "Clock")) {
    double v = 0;
    bool seed = IEquals(word, "Seed");
    if (!rhget::ParseNumber(arg(0), &v) || !WholeIn(v, seed ? 0 : -9.2e18, seed ? 4294967295.0 : 9.2e18)) {
      Say(word + (seed ? " needs a whole number from 0 to 4294967295." : " needs a whole number."));
      return false;
    }
    if (IEquals(word, "Seed"))
      rhcrt::srand((unsigned int)v);
    else if (IEquals(word, "Time"))
      rhcrt::SetTime((long long)v);
    else
      rhcrt::SetClock((long)v);
    return true;
  }
  return jhost::DrawingCommand(word, known);
}

namespace {

// A coordinate for the prompt: six places at most, no "-0".
std::string Coordinate(double v) {
  if (std::fabs(v) < 5e-7) v = 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string t = buf;
  t.erase(t.find_last_not_of('0') + 1);
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

std::string Triple(double x, double y, double z) {
  return Coordinate(x) + "," + Coordinate(y) + "," + Coordinate(z);
}

}  // namespace

// CPlane prints the active view's construction plane; CPlane World pushes the
// view's standard plane (world XY in the Top and perspective views) onto its
// stack.
bool JHost::Impl::ConstructionPlaneLine(const std::vector<std::string>& args) {
  CRhinoView* view = RhinoApp().ActiveView();
  if (!view) {
    Say("CPlane: there is no view.");
    return false;
  }
  CRhinoViewport& vp = view->ActiveViewport();
  if (args.size() > 1 || (args.size() == 1 && !IEquals(rhget::Unquote(args[0]), "World"))) {
    Say("CPlane takes nothing (prints the construction plane) or World (the view's standard plane).");
    return false;
  }
  if (args.size() == 1) {
    ON_3dmConstructionPlane standard;
    vp.GetConstructionPlane(standard);
    // A parallel view's plane faces the viewer; the perspective view's is
    // world XY.
    standard.m_plane = vp.VP().IsPerspective() ? ON_Plane::World_xy
                                               : ON_Plane(ON_3dPoint(0, 0, 0), vp.VP().CameraX(), vp.VP().CameraY());
    vp.PushConstructionPlane(standard);
    view->Redraw();
  }
  const ON_Plane& p = vp.ConstructionPlane();
  Say("CPlane: origin " + Triple(p.origin.x, p.origin.y, p.origin.z) + "; x axis " +
      Triple(p.xaxis.x, p.xaxis.y, p.xaxis.z) + "; y axis " + Triple(p.yaxis.x, p.yaxis.y, p.yaxis.z) + "; normal " +
      Triple(p.zaxis.x, p.zaxis.y, p.zaxis.z) + ".");
  return true;
}

void JHost::Impl::List() {
  int n = 0;
  for (CRhinoObject* o : Doc().Objects()) {
    if (!o || o->IsDeleted()) continue;
    n++;
    std::ostringstream s;
    const wchar_t* desc = o->ShortDescription(false);
    s << "#" << o->RuntimeSerialNumber() << " " << U(desc ? desc : L"object");
    if (!o->Attributes().m_name.IsEmpty()) s << " \"" << U(o->Attributes().m_name.Str()) << "\"";
    s << " layer " << o->Attributes().m_layer_index << " {" << ON_UuidToString(o->Id()) << "}";
    if (const ON_TextDot* dot = ON_TextDot::Cast(o->Geometry())) {
      const ON_3dPoint& p = dot->m_point;
      s << " text \"" << U(dot->m_text.Str()) << "\" at " << p.x << "," << p.y << "," << p.z;
    }
    // Per-object display modes: the host view's first, others by viewport id.
    const ON_UUID host_viewport = RhinoApp().ActiveView() ? RhinoApp().ActiveView()->Viewport().VP().ViewportId()
                                                          : RhinoHostViewportId();
    for (const ON_DisplayMaterialRef& ref : o->Attributes().m_dmref) {
      const CDisplayPipelineAttributes* mode = CRhinoDisplayAttrsMgr::FindDisplayAttrs(ref.m_display_material_id);
      s << " mode \"" << (mode ? U(mode->EnglishName()) : "{" + ON_UuidToString(ref.m_display_material_id) + "}")
        << "\"";
      if (ref.m_viewport_id != host_viewport) s << " in viewport {" << ON_UuidToString(ref.m_viewport_id) << "}";
    }
    if (o->IsSelected()) s << " selected";
    if (o->IsHidden()) s << " hidden";
    if (o->IsLocked()) s << " locked";
    if (const CRhinoMorphControl* mc = CRhinoMorphControl::Cast(o)) {
      ON_SimpleArray<const CRhinoObject*> captives;
      s << " captures " << RhinoGetCaptiveObjects(mc, captives);
    }
    if (const CRhinoObjectGrips* g = o->m_grips) {
      int selected = 0;
      for (const CRhinoGripObject* grip : g->m_grip_list) selected += grip->IsSelected() ? 1 : 0;
      s << " points " << g->GripCount();
      if (selected) s << " (" << selected << " selected)";
    }
    Say(s.str());
  }
  Say(std::to_string(n) + (n == 1 ? " object." : " objects."));
}

// Scripts that commands hand to the application ("'_SelNone", "'_CPlane _View").
bool JHost::Impl::AppScript(const std::wstring& script) {
  std::vector<std::string> words = rhget::SplitArgs(U(script));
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
  if (!known) Say("Unknown command: \"" + U(script) + "\".");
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
  // A document opened without some of its objects stays modified.
  if (!exchange) fresh->m_path = path.c_str();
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
  const CRhinoDrawFrame* last = m_impl->frames.empty() ? nullptr : &m_impl->frames.back();
  return jhost::WriteViewSvg(*m_doc, last, path, view, err);
}
