// Pieces of the host shared between its sources.
#pragma once

#include <string>

#include "rhinoSdk.h"

namespace jhost {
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
}  // namespace jhost
