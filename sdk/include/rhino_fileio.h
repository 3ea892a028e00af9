// Document files and exchange formats.
#pragma once

#include <string>

#include "rhino_doc.h"

// Native document (".jcd"): every object kind and attribute, layers, groups,
// tolerances and the construction plane; doubles stored exactly; deleted
// objects are not written. Writing goes through a temporary file, so a failed
// write leaves an existing file as it was. Reading fills an empty document
// (a document holding objects is refused); a missing, truncated or damaged
// file leaves it empty, and err names the file and the problem. A brep
// whose shape the reader refuses (the shape check, as adding applies it) is
// left out with a printed line naming it and why; the rest is read and the
// document is marked modified. A file whose every object is left out, or an
// Escape during the read, refuses the file.
bool RhinoWriteDocument(const CRhinoDoc& doc, const std::string& path, std::string* err);
bool RhinoReadDocument(CRhinoDoc& doc, const std::string& path, std::string* err);

// Exchange by file extension: .step/.stp, .iges/.igs, .brep, .stl, .obj.
// Import adds to the document (nothing on failure); export writes the
// visible objects, or the selected ones.
bool RhinoImportFile(CRhinoDoc& doc, const std::string& path, std::string* err);
bool RhinoExportFile(const CRhinoDoc& doc, const std::string& path, bool selected_only, std::string* err);
