// Private: what each document has taken in and refused since it was made,
// for the command runner (a success whose every result was refused is a
// failure), and the modified flag a rolled-back record restores.
#pragma once

class CRhinoDoc;

namespace rhsdk {

struct DocTallies {
  unsigned added = 0;    // objects added (AddObject, ReplaceObject, TransformObject)
  unsigned refused = 0;  // results the checks of adding refused
  bool modified_before_record = false;  // at the outermost BeginUndoRecord
};

// The document's tallies (made on first use, dropped with the document).
DocTallies& Tallies(const CRhinoDoc& doc);

}  // namespace rhsdk
