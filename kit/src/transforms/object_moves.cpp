// Yes/no toggles, value prompts, copies and replacements of moved objects.
#include "kit/transforms/object_moves.h"

#include <algorithm>

#include "rhino_transform_check.h"

namespace kit {

// In Japanese the option's English name becomes english_in_japanese when one is given. The getter
// reads *value as the current state and writes each toggle back through value, so value must point
// at a bool that outlives the prompt. Returns the option index from the getter.
int AddYesNoToggle(CRhinoGet& getter, const wchar_t* english, const wchar_t* japanese, bool* value,
                   const wchar_t* english_in_japanese) {
  const bool ja = IsJapanese();
  const CRhinoCommandOptionName name(ja && english_in_japanese ? english_in_japanese : english,
                                     ja ? japanese : english);
  const CRhinoCommandOptionValue no(L"No", ja ? L"いいえ" : L"No");
  const CRhinoCommandOptionValue yes(L"Yes", ja ? L"はい" : L"Yes");
  return getter.AddCommandOptionToggle(name, no, yes, *value, value);
}

// Two stages. The first prompt takes a point or a number, and the second prompt runs only after a
// click, or after a typed number that typed_needs_second marks as needing one. Each ValueAnswer
// stage tells where the exchange ended.
ValueAnswer AskValue(const ValuePrompts& p) {
  ValueAnswer answer;
  ON_3dPoint local = ON_3dPoint::Origin;
  // R aliases the caller's reference point when one is given, so a first-stage click is written
  // back to the caller; without one it is written to a local point starting at the origin.
  ON_3dPoint& R = p.reference ? *p.reference : local;

  for (;;) {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(p.first_prompt);
    gp.AcceptNumber(true, true);
    if (p.add_options) p.add_options(gp, false);
    const CRhinoGet::result res = gp.GetPoint();
    answer.result = res;
    // With first_option_ends, any option ends the exchange; otherwise the first prompt is asked
    // again with the changed option.
    if (res == CRhinoGet::option) {
      if (p.first_option_ends) {
        answer.stage = ValueAnswer::FirstOption;
        return answer;
      }
      continue;
    }
    if (res == CRhinoGet::number) {
      answer.number = gp.Number();
      // A number that needs a second stage stays in answer.number. If the second stage then ends
      // with a click, that first number is still there next to the clicked point.
      if (!p.typed_needs_second || !p.typed_needs_second(answer.number)) {
        answer.stage = ValueAnswer::Typed;
        return answer;
      }
      break;
    }
    if (res == CRhinoGet::point) {
      R = gp.Point();
      break;
    }
    // Anything other than an option, number or point, such as Escape, ends at the first stage.
    answer.stage = ValueAnswer::FirstLeft;
    return answer;
  }

  for (;;) {
    // The preview is built from R for each round; when make_preview is missing or returns null, a
    // plain point getter takes its place.
    std::unique_ptr<CRhinoGetPoint> gp = p.make_preview ? p.make_preview(R) : nullptr;
    if (!gp) gp = std::make_unique<CRhinoGetPoint>();
    gp->SetCommandPrompt(p.second_prompt);
    gp->AcceptNumber(true, true);
    if (p.add_options) p.add_options(*gp, true);
    const CRhinoGet::result res = gp->GetPoint();
    answer.result = res;
    // An option rebuilds the preview and asks the second prompt again.
    if (res == CRhinoGet::option) continue;
    if (res == CRhinoGet::number) {
      answer.stage = ValueAnswer::Typed;
      answer.number = gp->Number();
    } else if (res == CRhinoGet::point) {
      answer.stage = ValueAnswer::Clicked;
      answer.point = gp->Point();
    } else {
      answer.stage = ValueAnswer::SecondLeft;
    }
    return answer;
  }
}

// The brep form is tested before point and curve, so anything with a brep form is copied as a
// Brep. A reference with no object or geometry gives None.
CopyKind CopyKindOf(const CRhinoObjRef& ref) {
  const CRhinoObject* object = ref.Object();
  const ON_Geometry* g = object ? object->Geometry() : nullptr;
  if (!g) return CopyKind::None;
  if (g->HasBrepForm()) return CopyKind::Brep;
  if (ref.Point()) return CopyKind::Point;
  if (ref.Curve()) return CopyKind::Curve;
  return CopyKind::None;
}

// Returns new geometry that the caller owns, or null. The Brep case copies the whole object's brep
// form, not just the referenced component.
ON_Geometry* DuplicateForMove(const CRhinoObjRef& ref, CopyKind kind) {
  switch (kind) {
    case CopyKind::Brep: {
      const CRhinoObject* object = ref.Object();
      return object && object->Geometry() ? object->Geometry()->BrepForm() : nullptr;
    }
    case CopyKind::Point:
      return ref.Point() ? ref.Point()->Duplicate() : nullptr;
    case CopyKind::Curve:
      return ref.Curve() ? ref.Curve()->Duplicate() : nullptr;
    case CopyKind::None:
      break;
  }
  return nullptr;
}

const char* NoCopyMessage(CopyKind kind, bool spaced_point) {
  switch (kind) {
    case CopyKind::Brep: return "noBrep!";
    case CopyKind::Curve: return "noCurve!";
    // spaced_point only changes the Point message; None gives an empty string.
    case CopyKind::Point: return spaced_point ? "no Point!" : "noPoint!";
    case CopyKind::None: break;
  }
  return "";
}

// Two phases. First every distinct object is checked without touching the document; only when all
// pass is each one written. refused is an index into objects, including repeated entries.
WholeTransform TransformWhole(CRhinoDoc& doc, const std::vector<const CRhinoObject*>& objects, const ON_Xform& xf) {
  WholeTransform out;
  std::vector<const CRhinoObject*> distinct;
  for (size_t i = 0; i < objects.size(); i++) {
    // Repeated pointers are checked and moved once.
    if (std::find(distinct.begin(), distinct.end(), objects[i]) != distinct.end()) continue;
    const bool live = objects[i] && objects[i]->Document() == &doc && !objects[i]->IsDeleted();
    // The checked geometry is only tested for success and is freed at once.
    const std::unique_ptr<ON_Geometry> checked(live ? RhinoTransformedGeometry(doc, objects[i], xf, &out.why) : nullptr);
    if (!live || !checked) {
      out.refused = (int)i;
      return out;
    }
    distinct.push_back(objects[i]);
  }
  // Written only once all were taken; a write refused after all undoes the
  // ones before it.
  std::vector<std::pair<const CRhinoObject*, CRhinoObject*>> written;
  for (const CRhinoObject* object : distinct) {
    // The third argument deletes each original as its moved object is added.
    CRhinoObject* moved = doc.TransformObject(object, xf, true, true, true);
    if (!moved) {
      // Rollback runs newest first: the moved object is deleted and its original restored.
      for (auto it = written.rbegin(); it != written.rend(); ++it) {
        doc.DeleteObject(it->second, true, true);
        doc.UndeleteObject(it->first);
      }
      // The refused index is the object's first position in objects: {A, B, A, C} with C refused
      // gives 3.
      out.refused = (int)(std::find(objects.begin(), objects.end(), object) - objects.begin());
      return out;
    }
    written.emplace_back(object, moved);
  }
  out.done = true;
  return out;
}

void PrintScaleRefusal(const WholeTransform& scaled, const std::vector<const CRhinoObject*>& set,
                       const std::vector<int>& pick_number) {
  const size_t at = (size_t)scaled.refused;
  // An empty reason is replaced by a generic one.
  const ON_wString why(scaled.why.empty() ? "the document refuses the result" : scaled.why.c_str());
  const CRhinoObject* refused = at < set.size() ? set[at] : nullptr;
  const wchar_t* name = refused ? refused->Attributes().m_name.Array() : nullptr;
  ON_wString who;
  // Index 0 is always reported as the stone. Others use the object's name when it has one,
  // otherwise their pick number, or the index itself when pick_number is shorter. At 2 with no
  // name and pick_number {1, 4, 7}, the text is "Part 7".
  if (at == 0)
    who = Text(L"The stone", L"石");
  else if (name && *name)
    who.Format(Text(L"The part \"%ls\"", L"パーツ「%ls」"), name);
  else
    who.Format(Text(L"Part %d", L"パーツ %d"), at < pick_number.size() ? pick_number[at] : (int)at);
  RhinoApp().Print(Text(L"%ls cannot take the scale: %ls. Nothing was added to the document.\n",
                        L"%lsはスケールできません: %ls。ドキュメントには何も追加されませんでした。\n"),
                   who.Array(), why.Array());
}

// Takes ownership of moved on every path. A false result leaves the old object in place.
bool ReplaceWithMoved(CRhinoDoc& doc, const CRhinoObjRef& ref, ON_Geometry* moved) {
  std::unique_ptr<ON_Geometry> owned(moved);
  const CRhinoObject* old_object = ref.Object();
  if (!old_object || !moved) return false;
  CRhinoObjectAttributes attributes = old_object->Attributes();
  // A nil id lets the document give the replacement its own id, so it cannot clash with the object
  // it replaces.
  attributes.m_uuid = ON_nil_uuid;

  std::unique_ptr<CRhinoObject> replacement;
  if (ON_Brep* brep = ON_Brep::Cast(moved)) {
    auto object = std::make_unique<CRhinoBrepObject>(attributes);
    // Ownership of a brep passes to the new object through SetBrep; curves and points stay with
    // owned and are freed on return.
    owned.release();
    object->SetBrep(brep);
    replacement = std::move(object);
  } else if (const ON_Curve* curve = ON_Curve::Cast(moved)) {
    auto object = std::make_unique<CRhinoCurveObject>(attributes);
    object->SetCurve(*curve);
    replacement = std::move(object);
  } else if (const ON_Point* point = ON_Point::Cast(moved)) {
    auto object = std::make_unique<CRhinoPointObject>(attributes);
    object->SetPoint(point->point);
    replacement = std::move(object);
  } else {
    return false;
  }
  if (!doc.AddObject(replacement.get(), false, false)) return false;  // the new object is freed here
  CRhinoObject* added = replacement.release();
  RhinoCopyAnalysisModes(old_object, added);
  // The old object is deleted only after the replacement was added.
  doc.DeleteObject(ref, true, false);
  return true;
}

// Geometry that is not a brep, curve or point draws nothing.
void DrawMovedCopy(CRhinoDisplayPipeline& dp, const ON_Geometry& copy) {
  if (const ON_Brep* brep = ON_Brep::Cast(&copy)) {
    dp.DrawBrep(*brep, ON_Color::UnsetColor, 1);
  } else if (const ON_Curve* curve = ON_Curve::Cast(&copy)) {
    dp.DrawCurve(*curve, ON_Color::UnsetColor, 0, 0);
  } else if (const ON_Point* point = ON_Point::Cast(&copy)) {
    dp.DrawPoint(point->point);
  }
}

bool TightBoxOf(const CRhinoObjRef& ref, ON_BoundingBox& box) {
  const CRhinoObject* object = ref.Object();
  // False for a missing object, a failed box or an invalid box, so callers can skip the object.
  return object && object->GetTightBoundingBox(box, false, nullptr) && box.IsValid();
}

}  // namespace kit

namespace kit {

CRhinoCommand::result PickBaseSurface(const ShellCommand& command, std::unique_ptr<ON_Surface>& base) {
  // The output is emptied first, so every failing path leaves it empty.
  base.reset();
  CRhinoGetObject go;
  for (;;) {
    go.SetCommandPrompt(Text(L"Select base surface", L"ベースとなるサーフェスを選択。コマンドヘルプは'H'キー。"));
    go.EnablePreSelect(false, true);
    go.SetGeometryFilter(ON::surface_object);
    go.AcceptString(true);
    const CRhinoGet::result res = go.GetObjects(1, 1);
    // Typed text goes to the command's help key, and then the pick is asked again.
    if (res == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    if (res != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
    break;
  }
  const CRhinoObjRef& ref = go.Object(0);
  const ON_Surface* surface = ON_Surface::Cast(ref.Geometry());
  // A face picked from a polysurface gives its underlying surface.
  if (!surface && ref.Face()) surface = ref.Face()->SurfaceOf();
  if (!surface) return CRhinoCommand::cancel;
  // base owns a new duplicate; a failed duplicate gives cancel.
  base.reset(surface->DuplicateSurface());
  return base ? CRhinoCommand::success : CRhinoCommand::cancel;
}

bool PickObjectSet(CRhinoGetObject& go, const wchar_t* prompt) {
  go.SetCommandPrompt(prompt);
  go.EnablePreSelect(false, true);
  go.EnableGroupSelect(true);
  go.SetGeometryFilter(ON::point_object | ON::curve_object | ON::surface_object | ON::polysrf_filter);
  // At least one object is required, with no upper limit.
  return go.GetObjects(1, 0) == CRhinoGet::object && go.ObjectCount() > 0;
}

CRhinoCommand::result MoveCentresOntoPoint(const ShellCommand& command, CRhinoDoc& doc, bool each_own_centre) {
  CRhinoGetObject go;
  for (;;) {
    go.SetCommandPrompt(Text(L"Select objects to move", L"移動させるオブジェクトを選択。コマンドヘルプは'H'キー。"));
    go.EnableGroupSelect(true);
    go.SetGeometryFilter(ON::point_object | ON::curve_object | ON::surface_object | ON::mesh_object |
                         ON::polysrf_filter);
    go.AcceptString(true);
    const CRhinoGet::result res = go.GetObjects(1, 0);
    // Typed text goes to help, and the pick is asked again.
    if (res == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    if (res != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
    break;
  }

  bool copy = false;
  ON_3dPoint T;
  for (;;) {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(Text(L"Target point or input(x,y,z)", L"目的地点をクリック、または(x,y,z)で数値入力"));
    AddYesNoToggle(gp, L"Copy", L"コピー", &copy);
    const CRhinoGet::result res = gp.GetPoint();
    // Toggling Copy asks for the point again; any other non-point ending finishes with nothing and
    // moves no object.
    if (res == CRhinoGet::option) continue;
    if (res != CRhinoGet::point) return CRhinoCommand::nothing;
    T = gp.Point();
    break;
  }

  // The common box: the first object's box starts it.
  ON_BoundingBox common;
  // Objects without a valid box are left out of the common box. When none has one, the loop below
  // also skips every object.
  for (int i = 0; i < go.ObjectCount(); i++) {
    ON_BoundingBox box;
    if (!TightBoxOf(go.Object(i), box)) continue;
    if (common.IsValid()) {
      common.Union(box);
    } else {
      common = box;
    }
  }
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObject* object = go.Object(i).Object();
    ON_BoundingBox box;
    if (!object || !TightBoxOf(go.Object(i), box)) continue;
    // With each_own_centre every object lands its own centre on T. Otherwise the group moves as
    // one: centres (0,0,0) and (10,0,0) give a common centre (5,0,0), and T (5,5,0) moves both by
    // (0,5,0).
    const ON_3dPoint centre = each_own_centre ? box.Center() : common.Center();
    // Without Copy the original is replaced; with Copy it stays and a moved duplicate is added.
    doc.TransformObject(object, ON_Xform::TranslationTransformation(T - centre), !copy, false, true);
  }
  doc.Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
