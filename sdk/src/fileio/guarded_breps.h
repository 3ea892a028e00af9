// Private: reading a document's breps through the guarded reader
// (rhino_guarded_read.h) when the caller gives up their texts.
#pragma once

#include <string>
#include <vector>

#include "rhino_guarded_read.h"

// RhinoReadBrepsGuarded, taking the texts over: a brep keeps its text as
// the bytes it saves (ON_Brep::Serialize) instead of a copy. A text taken
// is left empty; the others stay. `bytes`, when given, holds the bytes of
// each text, decoded (DecodeShapeText) and walked over (ScanShapeBytes) by
// the caller already: the readers take those, and they are taken over too.
std::vector<RhinoCheckedBrep> ReadBrepsTakingTexts(std::vector<std::string>& texts, bool keep_going,
                                                   std::vector<std::string>* bytes = nullptr);
