// Shared steps of the object move, turn and scale commands: yes/no toggles,
// the typed-or-dragged value prompts, copies of picked objects by kind, their
// replacement by moved copies, and their preview drawing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A "No"/"Yes" toggle ("いいえ"/"はい" in Japanese). The option's English name
// is `english`, or `english_in_japanese` in the Japanese interface when
// given; its local name is the Japanese text there, the English one
// otherwise.
int AddYesNoToggle(CRhinoGet& getter, const wchar_t* english, const wchar_t* japanese, bool* value,
                   const wchar_t* english_in_japanese = nullptr);

// The two prompts of a value that is typed or dragged. The first takes a
// number or a click (the reference point); a click, or a number for which
// `typed_needs_second` says so, leads to the second prompt (the caller's
// preview), which again takes a number or a click.
struct ValuePrompts {
  const wchar_t* first_prompt = L"";
  const wchar_t* second_prompt = L"";
  // The reference point: set by a click at the first prompt, otherwise kept.
  ON_3dPoint* reference = nullptr;
  // Adds the caller's options each time a prompt is built.
  std::function<void(CRhinoGet& getter, bool second_prompt)> add_options;
  // An option at the first prompt ends the input (else the prompt is asked
  // again, as it always is at the second prompt).
  bool first_option_ends = false;
  // Whether a number typed at the first prompt still asks the second prompt.
  std::function<bool(double typed)> typed_needs_second;
  // The second prompt's preview for reference point R; null: a plain getter.
  std::function<std::unique_ptr<CRhinoGetPoint>(const ON_3dPoint& R)> make_preview;
};

struct ValueAnswer {
  enum Stage {
    FirstLeft,    // the first prompt ended without a number, point or option
    FirstOption,  // an option at the first prompt (first_option_ends)
    Typed,        // a number at either prompt
    Clicked,      // a click at the second prompt
    SecondLeft,   // the second prompt ended without a number, point or option
  };
  Stage stage = FirstLeft;
  CRhinoGet::result result = CRhinoGet::no_result;  // how the last prompt ended
  double number = 0.0;                              // Typed
  ON_3dPoint point;                                 // Clicked
};

ValueAnswer AskValue(const ValuePrompts& prompts);

// How an object is copied for a move: through its brep form, as a point
// or as a curve (checked in that order).
enum class CopyKind { None, Brep, Point, Curve };
CopyKind CopyKindOf(const CRhinoObjRef& ref);
// The copy (owned by the caller), null when it cannot be made.
ON_Geometry* DuplicateForMove(const CRhinoObjRef& ref, CopyKind kind);
// "noBrep!", "noCurve!", and "noPoint!" or "no Point!" (spaced).
const char* NoCopyMessage(CopyKind kind, bool spaced_point = false);

// Makes the moved copy a new brep, curve or point object on a copy of the
// old object's attributes (id cleared) with its visual analysis modes, and
// deletes the old object once the new one is in the document. The copy is
// taken over. False when the document refused the new object (the old one
// stays).
bool ReplaceWithMoved(CRhinoDoc& doc, const CRhinoObjRef& ref, ON_Geometry* moved);

// The outcome of TransformWhole.
struct WholeTransform {
  bool done = false;  // every object was transformed
  int refused = -1;   // when not done: the index in the list of the first object the document refuses
  std::string why;    // the document's reason for it; empty when it gave none
};
// Transforms every object of the list by xf as CRhinoDoc::TransformObject
// does (the old objects deleted, their modes ignored), all or nothing: every
// result is made and checked before any is written. An object listed again
// is transformed once; an object that is not live in the document is
// refused without a reason. Prints nothing. When not done the document is
// unchanged.
WholeTransform TransformWhole(CRhinoDoc& doc, const std::vector<const CRhinoObject*>& objects, const ON_Xform& xf);
// Prints why a stone and its parts could not take a scale: "<who> cannot
// take the scale: <why>. Nothing was added to the document." `set` is the
// list given to TransformWhole, the stone first; <who> is the stone, else
// the refused part by its name, else by its number in the parts prompt
// (`pick_number`, from 1, one for each entry of `set`).
void PrintScaleRefusal(const WholeTransform& scaled, const std::vector<const CRhinoObject*>& set,
                       const std::vector<int>& pick_number);

// Preview drawing of a moved copy: a brep in the current colour with wire
// density 1, a curve in the current colour (thickness 0, pattern 0), a point.
void DrawMovedCopy(CRhinoDisplayPipeline& dp, const ON_Geometry& copy);

// The document object's tight bounding box; false without one.
bool TightBoxOf(const CRhinoObjRef& ref, ON_BoundingBox& box);

// The base surface of the slide and turn commands: no pre-selection, a
// surface or a face of a polysurface, typed text taken (the help letter
// opens the help page, then the prompt is asked again). The surface is
// duplicated at once, so the base object may itself be moved later. Returns
// success with `base` set; failure when the pick ended without an object;
// cancel when the pick gives no surface.
CRhinoCommand::result PickBaseSurface(const ShellCommand& command, std::unique_ptr<ON_Surface>& base);

// One set of objects to move: no pre-selection, whole groups, points,
// curves, surfaces and polysurfaces, one or more. False when the prompt
// ended without objects.
bool PickObjectSet(CRhinoGetObject& go, const wchar_t* prompt);

// Moves (or with the Copy option copies) the picked objects so that a box
// centre lands on a picked target point: the centre of the common box of
// all objects, or with `each_own_centre` each object's own box centre.
CRhinoCommand::result MoveCentresOntoPoint(const ShellCommand& command, CRhinoDoc& doc, bool each_own_centre);

}  // namespace kit

#pragma GCC visibility pop
