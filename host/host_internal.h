// Pieces of the host shared between its sources.
#pragma once

#include <string>
#include <vector>

#include "host.h"
#include "rhinoSdk.h"
#include "rhino_dialog_host.h"

namespace jhost {
// Text helpers of the host's sources: wide and UTF-8 text, a printed line.
inline std::wstring W(const std::string& s) { return ON_Utf8ToWide(s); }
inline std::string U(const std::wstring& s) { return ON_WideToUtf8(s); }
inline void Say(const std::string& text) { RhinoApp().PrintText(text + "\n"); }

// SVG of the document's visible objects, shaded, and of the last preview
// frame (may be null), zoomed to their extents; view top, front, right or iso.
bool WriteViewSvg(const CRhinoDoc& doc, const CRhinoDrawFrame* frame, const std::string& path,
                  const std::string& view, std::string* err);
// Camera frame of a named view; false for an unknown name.
bool ViewFrame(const std::string& view, ON_3dVector* right, ON_3dVector* up);
// Writes `text` to the file at `path`, replacing it only once the whole text
// is written; false with the message "\"<path>\" cannot be written: <why>."
// in *err (may be null) when that fails.
bool WriteTextFile(const std::string& path, const std::string& text, std::string* err);

// The plug-ins registered by any host of this process (plugin_loader.cpp).
std::vector<JHost::PlugInInfo> RegisteredPlugIns();

// Dialog input (dialog_lines.cpp): a "dialog ..." line, a "key KEY" line
// (queued for the next Wait(0) or prompt), "PlugInHelp NAME"; each false
// with a message when it fails.
bool DialogLine(const std::string& text);
bool KeyLine(const std::string& text);
bool PlugInHelp(const std::string& name);
// Line, Polyline, Circle, Arc, Rectangle and Curve (drawing_commands.cpp):
// *known false for other words; success when the curve was added, cancel
// when a prompt was cancelled (nothing changed), failure with a message when
// nothing could be added.
CRhinoCommand::result DrawingCommand(const std::string& word, bool* known);
// The host's own commands (host_commands.cpp), one table: runs the one
// named `word` (case ignored) with the words after it; *known false for
// other words; false with a message when it failed; *cancelled (may be
// null) true when a drawing command was cancelled (it returns true then).
bool HostCommand(JHost& host, const std::string& word, const std::string& rest, bool* known,
                 bool* cancelled = nullptr);
// Layer and ObjectLayer (layer_commands.cpp), the words after the name;
// false with a message, nothing changed, on bad input.
bool LayerLine(CRhinoDoc& doc, const std::string& rest);
bool ObjectLayerLine(CRhinoDoc& doc, const std::string& rest);
// The answers of message boxes and file dialogs from the input.
rhdlg::ModalAnswers& Answers();
}  // namespace jhost
