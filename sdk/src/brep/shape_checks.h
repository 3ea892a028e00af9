// Private: checks of engine shapes. The finiteness rule (on_finite.h) on a
// shape, and the soundness of a shape read from outside: every sub-shape
// present and of a kind its parent may hold, geometry where the kind needs
// it, orientations and locations sane, then the engine's own analyzer and
// the finiteness rule. A shape that passes can be walked by NewBrep.
#pragma once

#include <string>

#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>

class ON_Brep;

namespace occt_bridge {

bool ShapeIsFinite(const TopoDS_Shape& s, std::string* why);
// needs_faces: a brep (at least one face) rather than free edges or vertices.
// known_finite: ShapeIsFinite has passed on this shape already.
bool ShapeIsSound(const TopoDS_Shape& s, bool needs_faces, std::string* why, bool known_finite = false);
// ShapeIsSound of a brep's shape (with faces), kept with the brep until its
// shape changes (a copy keeps it). NoteSound records a pass for a shape
// checked elsewhere (the guarded reader's child) or sound as built (a merged
// surface's face). Both are the brep's (on_brep.cpp).
bool BrepIsSound(const ON_Brep& b, std::string* why);
void NoteSound(const ON_Brep& b);
// Whether the brep's shape is known to pass ShapeIsSound (and so the
// finiteness rule), without checking it now.
bool BrepKnownSound(const ON_Brep& b);
// ShapeIsFinite of a brep's shape, kept with the brep like BrepIsSound.
bool BrepIsFinite(const ON_Brep& b, std::string* why);

// True when the face is bounded by its surface's own parameter rectangle:
// one wire whose curves on the surface (lines, or splines with every control
// point there) lie on the rectangle's sides, its bounds the rectangle's
// (within a billionth of its width). Every point of the surface is then on
// the face.
bool IsWholeSurfaceFace(const TopoDS_Face& face);

// The engine's binary shape form (doubles bit for bit): write, and read
// with every stream failure turned into a refusal; a read that runs out of
// memory throws std::bad_alloc.
std::string ShapeBytes(const TopoDS_Shape& s);
bool ReadShapeBytes(const std::string& bytes, TopoDS_Shape& s);
// A walk over the engine's binary form before the engine reads it, costing
// a pass over the bytes: false (*why set) when a count declared in it asks
// for more than the bytes after it can hold (the engine makes every array
// before it reads into it), a degree or a nesting is past what the engine
// takes, a header line is longer than the engine's buffer, or a number the
// engine would take (a coordinate, weight, knot, tolerance, range,
// parameter) is NaN or infinite, or the walk meets bytes it does not follow
// (so that every number the engine reads has been looked at here).
bool ScanShapeBytes(const std::string& bytes, std::string* why);
// The document text of binary shape bytes (ON_Brep::Serialize), and the
// bytes inside such a text (false when it is not one) (shape_text.cpp).
std::string ShapeText(const std::string& bytes);
bool DecodeShapeText(const std::string& text, std::string& bytes);
// Whether `text` is ShapeText(bytes), to the byte (made as it is compared).
bool IsShapeText(const std::string& text, const std::string& bytes);
// The brep was read from the document text `text` (a text of the bytes it
// read, the shape check passed): it is saved as that text (made ShapeText
// of its bytes) for as long as its shape writes what it wrote after the
// read, found at its first save (ON_Brep::Serialize).
void KeepStoredText(const ON_Brep& b, std::string text);

}  // namespace occt_bridge
