// Document files and exchange formats.
#pragma once

#include <string>

#include "rhino_doc.h"

// Native document (".jcd"): every object kind and attribute, layers, groups,
// tolerances; doubles stored exactly. Reading fills an empty document; on
// failure the document is left empty and err says why.
bool RhinoWriteDocument(const CRhinoDoc& doc, const std::string& path, std::string* err);
bool RhinoReadDocument(CRhinoDoc& doc, const std::string& path, std::string* err);

// Exchange by file extension: .step/.stp, .iges/.igs, .brep, .stl, .obj.
// Import adds to the document (nothing on failure); export writes the
// visible objects, or the selected ones.
bool RhinoImportFile(CRhinoDoc& doc, const std::string& path, std::string* err);
bool RhinoExportFile(const CRhinoDoc& doc, const std::string& path, bool selected_only, std::string* err);
