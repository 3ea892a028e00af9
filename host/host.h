// The host: loads plug-ins, runs commands from a terminal or a script,
// opens and saves documents, exchanges files and writes view images.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "rhinoSdk.h"

class JHost {
 public:
  JHost();
  ~JHost();
  // Registers every plug-in (*.rhp) of the folder; returns how many. A
  // plug-in the folder's index lists with its library's current size and
  // time is registered from the index and its library loaded when one of
  // its commands first runs; every other one is loaded now. use_index false
  // loads every one now (the index writer).
  int LoadPlugins(const std::string& dir, bool use_index = true);
  // The plug-ins registered so far, with their exports read. plugin is the
  // plug-in object, or the host's stand-in for it while its library waits;
  // handle is null while the library waits (LibraryOf loads it).
  struct PlugInInfo {
    std::string file, name, version, id, description;
    CRhinoPlugIn* plugin = nullptr;
    void* handle = nullptr;
  };
  const std::vector<PlugInInfo>& PlugIns() const { return m_plugins; }
  // The library of a registered plug-in, loaded now if it waits; null (with
  // a message) when it cannot be loaded.
  static void* LibraryOf(const PlugInInfo& plugin);

  // Runs script lines (the README's input language). Returns 0 when every
  // line ran as expected, 1 otherwise (a message says why). The dialogs a
  // command left open stay open for the next lines.
  int RunScript(const std::vector<std::string>& lines, bool stop_on_error = true);
  // A whole script: as RunScript, and a script that ends while a command's
  // dialog is still open fails too (a line names the command and the dialog).
  int RunScriptFile(const std::string& path);
  // The lines of a script file (a leading byte-order mark dropped). Only a
  // regular file of at most kMaxScriptBytes is read; otherwise *why says
  // why ("the script \"x\" cannot be read: it is not a regular file.").
  static constexpr unsigned long long kMaxScriptBytes = 64ull << 20;
  static bool ReadScriptLines(const std::string& path, std::vector<std::string>& lines, std::string* why);
  // Interactive prompt on a terminal.
  int RunInteractive(std::istream& in, std::ostream& out);
  // One line typed at the command prompt of another input (a window): shown
  // in the history and run as at the terminal; false when it failed.
  bool RunLine(const std::string& line, CRhinoInput& in);
  // The names of the host's own commands (Open, Layer, Line ...), as typed.
  static std::vector<std::string> HostCommandNames();

  CRhinoDoc& Doc() { return *m_doc; }
  // Result of each command run, in order.
  const std::vector<CRhinoCommand::result>& Results() const { return m_results; }
  CRhinoCommand::result LastResult() const;
  // Command-line history (prompts, answers and printed lines).
  std::string Output() const;
  void ClearOutput();
  bool WriteHistory(const std::string& path, std::string* err) const;
  // Preview frames (one per cursor position): the last one shown, or every
  // one shown while RecordFrames(true) holds (a test reads a preview's
  // frames); FramesShown counts them all either way.
  const std::vector<CRhinoDrawFrame>& Frames() const;
  size_t FramesShown() const;
  void RecordFrames(bool all);
  void AddFrame(const CRhinoDrawFrame& frame);
  CRhinoLauncher& Launcher() { return m_launcher; }

  bool Open(const std::string& path, std::string* err);  // the open document is kept on failure
  // True once an Open of this host read a document with objects left out.
  bool LeftObjectsOut() const { return m_left_objects_out; }
  void New();  // an empty document in place of the open one
  bool Save(const std::string& path, std::string* err);
  bool Import(const std::string& path, std::string* err);
  bool Export(const std::string& path, bool selected_only, std::string* err);
  // An SVG file (the name ends in .svg); view "top", "front", "right" or "iso".
  bool WriteViewImage(const std::string& path, const std::string& view, std::string* err);

 private:
  struct Impl;
  friend struct Impl;
  std::unique_ptr<Impl> m_impl;
  std::unique_ptr<CRhinoDoc> m_doc;
  std::vector<PlugInInfo> m_plugins;
  std::vector<CRhinoCommand::result> m_results;
  CRhinoLauncher m_launcher;
  bool m_left_objects_out = false;
};
