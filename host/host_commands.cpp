// The host's own commands (Open, Save, Select, Undo, Layer ...): one table
// of name, usage line and function, run from the command prompt and from
// the scripts that commands hand to the application.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

#include "host_internal.h"

using rhget::IEquals;
using rhget::Trim;

namespace jhost {
namespace {

// A whole number within [lo, hi] (checked before any conversion to an integer type).
bool WholeIn(double v, double lo, double hi) { return v >= lo && v <= hi && v == std::floor(v); }

// What a host command gets: the host, its name as typed and the words after it.
struct HostCall {
  JHost& host;
  CRhinoDoc& doc;
  std::string word, rest;
  std::vector<std::string> args;
  bool cancelled = false;  // a drawing command's prompt was cancelled

  // Missing words read as an empty string, so a command can ask for Arg(0) or Arg(1) without first
  // checking how many words were typed.
  std::string Arg(size_t i) const { return i < args.size() ? rhget::Unquote(args[i]) : std::string(); }
  // A file command's path: one word, or one text in double quotes when it
  // holds spaces; `extra` more words may follow (Export's "selected", a
  // view name). False with a message otherwise.
  bool NeedPath(size_t extra = 0, const char* what_follows = "") const {
    // An odd count of double quotes means one was never closed, as in `Open "my ring.jcd`. This is
    // checked first, so the later messages never see a path that was split at the quote.
    if (std::count(rest.begin(), rest.end(), '"') % 2 != 0) {
      Say(word + ": unbalanced quote in \"" + Trim(rest) + "\".");
      return false;
    }
    if (Arg(0).empty()) {
      Say(word + " needs a file name.");
      return false;
    }
    // `extra` widens the word limit. ExportLine passes 1, so "Export a.stl selected" (two words)
    // passes here, but a third word fails with the hint about quoting names with spaces.
    if (args.size() > 1 + extra) {
      Say(word + " takes one file name" + what_follows + "; put a name with spaces in double quotes (" + word +
          " \"my ring.jcd\").");
      return false;
    }
    return true;
  }
};

// A file command's outcome; a failure says the command's name and err.
bool Reported(const char* command, bool ok, const std::string& err) {
  // `err` is whatever the host method wrote, so the message reads as the command's name followed
  // by the host's own reason.
  if (!ok) Say(std::string(command) + ": " + err);
  return ok;
}

bool OpenLine(HostCall& c) {
  std::string err;
  // `&&` stops at the first false, so Open is never attempted when the path words are malformed.
  return c.NeedPath() && Reported("Open", c.host.Open(c.Arg(0), &err), err);
}

bool SaveLine(HostCall& c) {
  // With no words, Save writes to the document's own path. With words, the same path checks as
  // Open apply.
  if (!c.args.empty() && !c.NeedPath()) return false;
  std::string path = c.args.empty() ? U(c.doc.m_path.Str()) : c.Arg(0);
  // A document that was never opened from or saved to a file has no path, so a bare Save has
  // nowhere to write.
  if (path.empty()) {
    Say("Save needs a file name.");
    return false;
  }
  std::string err;
  if (!Reported("Save", c.host.Save(path, &err), err)) return false;
  Say("Saved \"" + path + "\".");
  return true;
}

bool NewLine(HostCall& c) {
  // Any word after New is refused, so a mistyped "New file.jcd" does not quietly discard the open
  // document.
  if (!c.args.empty()) {
    Say("New takes no file name; Open opens a document.");
    return false;
  }
  c.host.New();
  return true;
}

bool ImportLine(HostCall& c) {
  std::string err;
  return c.NeedPath() && Reported("Import", c.host.Import(c.Arg(0), &err), err);
}

bool ExportLine(HostCall& c) {
  if (!c.NeedPath(1, " and optionally \"selected\"")) return false;
  // NeedPath already allowed a second word. Here that word must be "selected" (any case); any
  // other second word fails.
  bool selected = c.args.size() > 1 && IEquals(c.Arg(1), "selected");
  if (c.args.size() > 1 && !selected) {
    Say("Export takes one file name and optionally \"selected\"; put a name with spaces in double quotes "
        "(Export \"my ring.stl\").");
    return false;
  }
  std::string err;
  if (!Reported("Export", c.host.Export(c.Arg(0), selected, &err), err)) return false;
  Say("Exported \"" + c.Arg(0) + "\".");
  return true;
}

bool SelAllLine(HostCall& c) {
  c.doc.SelectAll();
  return true;
}

bool SelNoneLine(HostCall& c) {
  c.doc.UnselectAll();
  return true;
}

bool SelectLine(HostCall& c) {
  // Select and Unselect share this function, and the typed word decides the state. IEquals makes
  // "select" count as Select.
  const bool on = IEquals(c.word, "Select");
  if (c.args.empty()) {
    Say(c.word + " needs an object name, #serial or {id}, or a control point NAME/cv:I,J, NAME/cv:I or NAME/grip:K.");
    return false;
  }
  std::vector<CRhinoObject*> found;
  // Every reference is resolved before anything is selected. A bad reference anywhere in the list
  // returns false with the selection untouched, because `found` is only applied at the end.
  for (size_t i = 0; i < c.args.size(); i++) {
    rhget::PickRef pr;
    std::wstring why;
    if (!rhget::ParsePickRef(c.args[i], &pr, &why)) {
      Say(c.word + ": " + U(why));
      return false;
    }
    // One reference can resolve to several objects, and each one is taken.
    std::vector<CRhinoObject*> objs = rhget::ResolveObjects(c.doc, pr.name);
    if (objs.empty()) {
      Say(c.word + ": no object \"" + pr.name + "\" in the document.");
      return false;
    }
    if (pr.grip == rhget::PickRef::no_grip) {
      found.insert(found.end(), objs.begin(), objs.end());
      continue;
    }
    // For a grip reference, each resolved owner contributes its own grip. The first owner whose
    // grip cannot be found fails the whole line.
    for (CRhinoObject* owner : objs) {
      CRhinoGripObject* grip = rhget::ResolveGrip(owner, pr, &why);
      if (!grip) {
        Say(c.word + ": " + U(why));
        return false;
      }
      found.push_back(grip);
    }
  }
  for (CRhinoObject* o : found) o->Select(on);
  return true;
}

bool PointsLine(HostCall& c) {
  // PointsOn and PointsOff share this function, and the typed word decides whether grips are
  // turned on or off.
  const bool on = IEquals(c.word, "PointsOn");
  std::vector<CRhinoObject*> owners;
  // Without names: the objects selected, else (PointsOn) the ones picked.
  if (c.args.empty())
    for (CRhinoObject* o : c.doc.SelectedObjects())
      if (o && !CRhinoGripObject::Cast(o)) owners.push_back(o);
  if (c.args.empty() && owners.empty() && on) {
    CRhinoGetObject go;
    go.SetCommandPrompt(L"Select objects for control point display");
    go.EnablePreSelect(false);
    // When the pick ends without objects (for example Escape), the line still succeeds and no
    // grips change.
    if (go.GetObjects(1, 0) != CRhinoGet::object) return true;  // nothing picked, nothing changed
    for (int i = 0; i < go.ObjectCount(); i++)
      if (CRhinoObject* o = const_cast<CRhinoObject*>(go.Object(i).Object())) owners.push_back(o);
  }
  // Named objects are added after any picked or selected ones. An unknown name fails before any
  // grips are switched.
  for (size_t i = 0; i < c.args.size(); i++) {
    std::vector<CRhinoObject*> objs = rhget::ResolveObjects(c.doc, c.Arg(i));
    if (objs.empty()) {
      Say(c.word + ": no object \"" + c.Arg(i) + "\" in the document.");
      return false;
    }
    owners.insert(owners.end(), objs.begin(), objs.end());
  }
  if (c.args.empty() && owners.empty())  // PointsOff alone, nothing selected: every object
    for (CRhinoObject* o : c.doc.Objects())
      if (o && !o->IsDeleted()) owners.push_back(o);
  // Grips are switched one owner at a time. If an owner has no control points, the loop stops
  // there, and owners earlier in the list keep their new state.
  for (CRhinoObject* o : owners) {
    o->EnableGrips(on);
    if (on && !o->GripsOn()) {
      Say("PointsOn: \"" + U(o->Attributes().m_name.Str()) + "\" (#" + std::to_string(o->RuntimeSerialNumber()) +
          ") has no control points.");
      return false;
    }
  }
  return true;
}

// Unlike Undo and Redo, an empty selection is not a failure here. It only gets a message.
bool DeleteLine(HostCall& c) {
  std::vector<CRhinoObject*> sel = c.doc.SelectedObjects();
  if (sel.empty()) {
    Say("Delete: nothing is selected.");
    return true;
  }
  // All deletions go into one undo record, so a single Undo restores the whole selection.
  c.doc.BeginUndoRecord(L"Delete");
  for (CRhinoObject* o : sel) c.doc.DeleteObject(o, true, true);
  c.doc.EndUndoRecord();
  return true;
}

bool UndoLine(HostCall& c) {
  if (!c.doc.Undo()) {
    Say("Undo: there is nothing to undo.");
    return false;
  }
  return true;
}

bool RedoLine(HostCall& c) {
  if (!c.doc.Redo()) {
    Say("Redo: there is nothing to redo.");
    return false;
  }
  return true;
}

bool LanguageLine(HostCall& c) {
  double id = 0;
  // WholeIn runs before the unsigned cast. Values such as 1033.5, -1 or 1e12 are refused rather
  // than truncated or wrapped.
  if (!rhget::ParseNumber(c.Arg(0), &id) || !WholeIn(id, 0, 4294967295.0)) {
    Say("Language needs a language id (1033 English, 1041 Japanese).");
    return false;
  }
  RhinoApp().SetLanguageId((unsigned int)id);
  return true;
}

bool ViewImageLine(HostCall& c) {
  if (!c.NeedPath(1, " and optionally a view (top, front, right or iso)")) return false;
  // With no view word, the image is of the top view.
  std::string view = c.args.size() > 1 ? c.Arg(1) : "top";
  std::string err;
  if (!c.host.WriteViewImage(c.Arg(0), view, &err)) {
    Say("ViewImage: " + err);
    return false;
  }
  return true;
}

bool ListLine(HostCall& c) {
  // Only objects that exist and are not deleted are counted and listed.
  int n = 0;
  for (CRhinoObject* o : c.doc.Objects()) {
    if (!o || o->IsDeleted()) continue;
    n++;
    std::ostringstream s;
    // An object that gives no short description is listed as "object".
    const wchar_t* desc = o->ShortDescription(false);
    s << "#" << o->RuntimeSerialNumber() << " " << U(desc ? desc : L"object");
    if (!o->Attributes().m_name.IsEmpty()) s << " \"" << U(o->Attributes().m_name.Str()) << "\"";
    s << " layer " << o->Attributes().m_layer_index << " {" << ON_UuidToString(o->Id()) << "}";
    if (const ON_TextDot* dot = ON_TextDot::Cast(o->Geometry())) {
      const ON_3dPoint& p = dot->m_point;
      s << " text \"" << U(dot->m_text.Str()) << "\" at " << p.x << "," << p.y << "," << p.z;
    }
    // Per-object display modes: the host view's first, others by viewport id.
    const ON_UUID host_viewport = RhinoApp().ActiveView() ? RhinoApp().ActiveView()->Viewport().VP().ViewportId()
                                                          : RhinoHostViewportId();
    // Each per-object display mode is listed by its English name, or by its braced id when no such
    // mode is known. The viewport is added only when it is not the host's view.
    for (const ON_DisplayMaterialRef& ref : o->Attributes().m_dmref) {
      const CDisplayPipelineAttributes* mode = CRhinoDisplayAttrsMgr::FindDisplayAttrs(ref.m_display_material_id);
      s << " mode \"" << (mode ? U(mode->EnglishName()) : "{" + ON_UuidToString(ref.m_display_material_id) + "}")
        << "\"";
      if (ref.m_viewport_id != host_viewport) s << " in viewport {" << ON_UuidToString(ref.m_viewport_id) << "}";
    }
    if (o->IsSelected()) s << " selected";
    if (o->IsHidden()) s << " hidden";
    if (o->IsLocked()) s << " locked";
    // For a morph control, the number printed is the count returned by RhinoGetCaptiveObjects.
    if (const CRhinoMorphControl* mc = CRhinoMorphControl::Cast(o)) {
      ON_SimpleArray<const CRhinoObject*> captives;
      s << " captures " << RhinoGetCaptiveObjects(mc, captives);
    }
    // Only objects with grips show a point count. The selected grips are counted separately and
    // shown only when there are any.
    if (const CRhinoObjectGrips* g = o->m_grips) {
      int selected = 0;
      for (const CRhinoGripObject* grip : g->m_grip_list) selected += grip->IsSelected() ? 1 : 0;
      s << " points " << g->GripCount();
      if (selected) s << " (" << selected << " selected)";
    }
    Say(s.str());
  }
  // For example, 1 gives "1 object." and 0 gives "0 objects."
  Say(std::to_string(n) + (n == 1 ? " object." : " objects."));
  return true;
}

// A coordinate for the prompt: six places at most, no "-0".
std::string Coordinate(double v) {
  // Values within 5e-7 of zero are printed as 0. Without this, -3e-7 would print as "-0.000000"
  // and trim to "-0".
  if (std::fabs(v) < 5e-7) v = 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  std::string t = buf;
  // Trailing zeros are cut and then a bare point is dropped. For example, "1.500000" becomes
  // "1.5", and "10.000000" becomes "10." and then "10". The point always stops the cut, so the
  // digits before it stay.
  t.erase(t.find_last_not_of('0') + 1);
  if (!t.empty() && t.back() == '.') t.pop_back();
  return t;
}

std::string Triple(double x, double y, double z) {
  return Coordinate(x) + "," + Coordinate(y) + "," + Coordinate(z);
}

// CPlane prints the active view's construction plane; CPlane World pushes the
// view's standard plane (world XY in the Top and perspective views) onto its
// stack.
bool ConstructionPlaneLine(HostCall& c) {
  CRhinoView* view = RhinoApp().ActiveView();
  if (!view) {
    Say("CPlane: there is no view.");
    return false;
  }
  CRhinoViewport& vp = view->ActiveViewport();
  // Only no words or the single word "World" are accepted. Anything else leaves the plane
  // unchanged.
  if (c.args.size() > 1 || (c.args.size() == 1 && !IEquals(c.Arg(0), "World"))) {
    Say("CPlane takes nothing (prints the construction plane) or World (the view's standard plane).");
    return false;
  }
  if (c.args.size() == 1) {
    ON_3dmConstructionPlane standard;
    // The current plane record is copied first, so only its plane is replaced and its other
    // settings carry over.
    vp.GetConstructionPlane(standard);
    // A parallel view's plane faces the viewer; the perspective view's is
    // world XY.
    standard.m_plane = vp.VP().IsPerspective() ? ON_Plane::World_xy
                                               : ON_Plane(ON_3dPoint(0, 0, 0), vp.VP().CameraX(), vp.VP().CameraY());
    // Pushing keeps the previous plane beneath the new one on the viewport's stack.
    vp.PushConstructionPlane(standard);
    view->Redraw();
  }
  // The plane is printed in both cases. After World, it is the plane that was just pushed.
  const ON_Plane& p = vp.ConstructionPlane();
  Say("CPlane: origin " + Triple(p.origin.x, p.origin.y, p.origin.z) + "; x axis " +
      Triple(p.xaxis.x, p.xaxis.y, p.xaxis.z) + "; y axis " + Triple(p.yaxis.x, p.yaxis.y, p.yaxis.z) + "; normal " +
      Triple(p.zaxis.x, p.zaxis.y, p.zaxis.z) + ".");
  return true;
}

// Seed, Time and Clock: the seeded generator, the time and the clock the
// commands read.
bool RepeatableLine(HostCall& c) {
  double v = 0;
  const bool seed = IEquals(c.word, "Seed");
  // Seed accepts 0 to 4294967295, and Time and Clock accept about ±9.2e18. Both ranges fit the
  // integer types the value is cast to, and the range is checked before the cast.
  if (!rhget::ParseNumber(c.Arg(0), &v) || !WholeIn(v, seed ? 0 : -9.2e18, seed ? 4294967295.0 : 9.2e18)) {
    Say(c.word + (seed ? " needs a whole number from 0 to 4294967295." : " needs a whole number."));
    return false;
  }
  if (seed)
    rhcrt::srand((unsigned int)v);
  else if (IEquals(c.word, "Time"))
    rhcrt::SetTime((long long)v);
  else
    rhcrt::SetClock((long)v);
  return true;
}

// These thin adapters hand the words after the command, or its first word, to the input-language
// and layer functions.
bool DialogInputLine(HostCall& c) { return DialogLine(c.rest); }
bool KeyInputLine(HostCall& c) { return KeyLine(c.rest); }
bool PlugInHelpLine(HostCall& c) { return PlugInHelp(c.Arg(0)); }
bool LayerCommandLine(HostCall& c) { return LayerLine(c.doc, c.rest); }
bool ObjectLayerCommandLine(HostCall& c) { return ObjectLayerLine(c.doc, c.rest); }
// A cancelled prompt still returns true, with `cancelled` set, so the top-level line reports
// "cancel". Only failure returns false.
bool DrawingLine(HostCall& c) {
  bool known = false;
  const CRhinoCommand::result r = DrawingCommand(c.word, &known);
  c.cancelled = r == CRhinoCommand::cancel;
  return r != CRhinoCommand::failure;
}

struct HostCommandRow {
  const char* name;
  const char* usage;
  bool (*run)(HostCall&);
};

// Lookup takes the first row whose name matches in any case. Rows that share a function
// (Select/Unselect, PointsOn/PointsOff, Seed/Time/Clock, the drawing rows) tell themselves apart
// by the word as typed.
const HostCommandRow kHostCommands[] = {
    {"Open", "Open FILE (a document, or an exchange file as a new document)", OpenLine},
    {"Save", "Save [FILE]", SaveLine},
    {"New", "New (an empty document)", NewLine},
    {"Import", "Import FILE", ImportLine},
    {"Export", "Export FILE [selected]", ExportLine},
    {"ViewImage", "ViewImage FILE.svg [top|front|right|iso]", ViewImageLine},
    {"SelAll", "SelAll", SelAllLine},
    {"SelNone", "SelNone", SelNoneLine},
    {"Select", "Select NAME|#serial|{id}|NAME/cv:I,J ...", SelectLine},
    {"Unselect", "Unselect NAME|#serial|{id}|NAME/cv:I,J ...", SelectLine},
    {"PointsOn", "PointsOn [NAME ...]", PointsLine},
    {"PointsOff", "PointsOff [NAME ...]", PointsLine},
    {"Delete", "Delete (the selected objects)", DeleteLine},
    {"Undo", "Undo", UndoLine},
    {"Redo", "Redo", RedoLine},
    {"Layer", "Layer [NAME [Colour=R,G,B] [On|Off] [Lock|Unlock]]", LayerCommandLine},
    {"ObjectLayer", "ObjectLayer NAME (moves the selected objects)", ObjectLayerCommandLine},
    {"List", "List (the objects)", ListLine},
    {"CPlane", "CPlane [World]", ConstructionPlaneLine},
    {"Language", "Language ID (1033 English, 1041 Japanese)", LanguageLine},
    {"Seed", "Seed N", RepeatableLine},
    {"Time", "Time N", RepeatableLine},
    {"Clock", "Clock N", RepeatableLine},
    {"Line", "Line", DrawingLine},
    {"Polyline", "Polyline", DrawingLine},
    {"Circle", "Circle", DrawingLine},
    {"Arc", "Arc", DrawingLine},
    {"Rectangle", "Rectangle", DrawingLine},
    {"Curve", "Curve", DrawingLine},
    {"dialog", "dialog TITLE ... (a dialog's control)", DialogInputLine},
    {"key", "key KEY", KeyInputLine},
    {"PlugInHelp", "PlugInHelp NAME", PlugInHelpLine},
};

}  // namespace

// A name with no row leaves `*known` false and returns false. Callers must read `known` to tell an
// unknown word from a command that failed.
bool HostCommand(JHost& host, const std::string& word, const std::string& rest, bool* known, bool* cancelled) {
  for (const HostCommandRow& row : kHostCommands) {
    if (!IEquals(word, row.name)) continue;
    *known = true;
    // The words are split once here. `doc` is whatever document the host holds at this moment.
    HostCall call{host, host.Doc(), word, rest, rhget::SplitArgs(rest)};
    const bool ok = row.run(call);
    // `cancelled` is optional, and is copied back only when the caller asked for it.
    if (cancelled) *cancelled = call.cancelled;
    return ok;
  }
  *known = false;
  return false;
}

}  // namespace jhost

// The names come back in table order, as typed in the table.
std::vector<std::string> JHost::HostCommandNames() {
  std::vector<std::string> names;
  // The input language's own words (dialog, key) are not commands to offer.
  for (const jhost::HostCommandRow& row : jhost::kHostCommands)
    if (std::isupper((unsigned char)row.name[0])) names.push_back(row.name);
  return names;
}
