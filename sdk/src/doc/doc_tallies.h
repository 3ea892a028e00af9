// Private: what each document has taken in and refused since it was made,
// for the command runner (a success whose every result was refused is a
// failure), the modified flag a rolled-back record restores, and where in
// the undo records the document is as it was saved.
#pragma once

#include <cstddef>

class CRhinoDoc;

namespace rhsdk {

struct DocTallies {
  unsigned added = 0;    // objects added (AddObject, ReplaceObject, TransformObject)
  unsigned refused = 0;  // results the checks of adding refused
  bool modified_before_record = false;  // at the outermost BeginUndoRecord
  // The saved state: the number of undo records when the document was as
  // saved (or as made or read), noted before each change while it is not
  // modified. saved_known is false once no Undo or Redo can bring that state
  // back: a change outside the records, the saved state dropped with the
  // records undone, or the document marked modified where it stood.
  size_t saved_records = 0;
  bool saved_known = true;
};

// The document's tallies (made on first use, dropped with the document).
DocTallies& Tallies(const CRhinoDoc& doc);

}  // namespace rhsdk
