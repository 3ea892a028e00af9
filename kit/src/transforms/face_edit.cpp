// Face scaling and face moves inside polysurfaces: shared steps.
#include "kit/transforms/face_edit.h"

#include <cmath>

#include "kit/transforms/drag.h"
#include "kit/transforms/object_moves.h"

namespace kit {

// Provides steps shared by the commands that scale or move faces inside polysurfaces.
// FaceEditRecords gathers the picked faces, keeps one duplicate per distinct source brep, and maps
// each pick to its duplicate. TransformPickedFaces applies all picks of one duplicate in a single
// call. FinishFaceEdit adds the duplicates to the document and deletes the originals unless
// copying. FaceEditPreview draws transformed copies while the user drags, and the world-axis
// toggles limit FaceScaleXform and FaceMoveXform to one or two axes.
void AddWorldAxisOptions(CRhinoGet& getter, WorldAxes& axes) {
  AddYesNoToggle(getter, L"Dir_World_X", L"ワールドＸ方向に限定", &axes.x);
  AddYesNoToggle(getter, L"Dir_World_Y", L"ワールドＹ方向に限定", &axes.y);
  AddYesNoToggle(getter, L"Dir_World_Z", L"ワールドＺ方向に限定", &axes.z);
}

bool FaceLoopCentre(const CRhinoObjRef& pick, ON_3dPoint& centre) {
  const ON_Brep* brep = pick.Brep();
  const ON_BrepFace* face = pick.Face();
  const ON_BrepLoop* loop = face ? face->Loop(0) : nullptr;
  // Uses loop 0 of the face; the centre is that loop's 3D bounding-box centre.
  if (!brep || !loop) return false;
  std::unique_ptr<ON_Curve> curve(brep->Loop3dCurve(*loop, false));
  if (!curve) return false;
  ON_BoundingBox box;
  if (!curve->GetBoundingBox(box, false) || !box.IsValid()) return false;
  centre = box.Center();
  return true;
}

ON_Xform FaceScaleXform(const ON_3dPoint& c, double s, const WorldAxes& axes) {
  const int n = axes.Count();
  // One or two chosen axes scale only along those axes; none or all three give a uniform scale.
  // For example, x and z with s = 2 give factors 2, 1, 2.
  if (n == 1 || n == 2)
    return ON_Xform::ScaleTransformation(c, axes.x ? s : 1.0, axes.y ? s : 1.0, axes.z ? s : 1.0);
  return ON_Xform::ScaleTransformation(c, s);
}

ON_Xform FaceMoveXform(const ON_3dVector& v, double d, const WorldAxes& axes, int pick, int pick_count) {
  ON_3dVector dir = v;
  const int n = axes.Count();
  if (n == 1 || n == 2) {
    // Keeps only the chosen axes' components. For example, v = (3,4,0) with x alone gives (3,0,0),
    // which is then unitized and scaled by d.
    dir = ON_3dVector(axes.x ? v.x : 0.0, axes.y ? v.y : 0.0, axes.z ? v.z : 0.0);
    // With one axis and no component of v along it, exactly two picks get opposite unit
    // directions, +1 for the first and -1 for the second.
    if (n == 1 && dir.Length() == 0.0 && pick_count == 2) {
      const double sign = pick == 0 ? 1.0 : -1.0;
      dir = ON_3dVector(axes.x ? sign : 0.0, axes.y ? sign : 0.0, axes.z ? sign : 0.0);
    }
  }
  dir.Unitize();  // a zero direction stays zero
  return ON_Xform::TranslationTransformation(dir * d);
}

bool FaceEditRecords::Collect(const CRhinoGetObject& go) {
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& pick = go.Object(i);
    const ON_Brep* brep = pick.Brep();
    ON_3dPoint c;
    // The first bad pick returns false, but records appended before it remain.
    if (!brep || !pick.Object() || !FaceLoopCentre(pick, c)) return false;
    picks.push_back(pick);
    objects.push_back(pick.Object());
    centres.Append(c);
    int index = -1;
    // Breps are matched by pointer, so picks in one polysurface share one duplicate. The first
    // such pick creates the duplicate and is stored in first_pick.
    for (int k = 0; k < (int)sources.size(); k++)
      if (sources[k] == brep) index = k;
    if (index < 0) {
      index = (int)sources.size();
      sources.push_back(brep);
      duplicates.emplace_back(brep->Duplicate());
      first_pick.push_back(i);
    }
    dup_index.push_back(index);
  }
  return !picks.empty();
}

// The pointers stay owned by duplicates and are valid only while those exist.
std::vector<ON_Brep*> FaceEditRecords::DuplicatePointers() const {
  std::vector<ON_Brep*> out;
  for (const auto& d : duplicates) out.push_back(d.get());
  return out;
}

bool TransformPickedFaces(const std::vector<ON_Brep*>& breps, const std::vector<int>& dup_index,
                          const std::vector<ON_COMPONENT_INDEX>& faces, const std::function<ON_Xform(int)>& xform_of,
                          double tolerance) {
  // The faces picked in one polysurface are transformed together, so a
  // common edge of two of them follows both.
  bool all = true;
  // Each brep gets one call with all its picked faces and their transforms, in pick order.
  for (size_t b = 0; b < breps.size(); b++) {
    std::vector<ON_COMPONENT_INDEX> picked;
    std::vector<ON_Xform> xforms;
    for (int i = 0; i < (int)faces.size() && i < (int)dup_index.size(); i++)
      if (dup_index[i] == (int)b) {
        picked.push_back(faces[i]);
        xforms.push_back(xform_of(i));
      }
    if (picked.empty()) continue;
    if (!breps[b] ||
        !RhinoTransformBrepFaces(breps[b], (int)picked.size(), picked.data(), xforms.data(), tolerance))
      all = false;
  }
  // A pick whose index points at no brep also makes the result false, even though the other breps
  // were transformed.
  for (int i = 0; i < (int)faces.size() && i < (int)dup_index.size(); i++)
    if (dup_index[i] < 0 || dup_index[i] >= (int)breps.size()) all = false;
  return all;
}

CRhinoCommand::result FinishFaceEdit(CRhinoDoc& doc, FaceEditRecords& records, bool transformed, bool copy) {
  bool valid = transformed;
  // Nothing is added unless the transform succeeded and every duplicate is present and valid.
  for (const auto& d : records.duplicates) valid = valid && d && d->IsValid();
  if (!valid) {
    RhinoApp().Print(Text(L"The faces could not be transformed. Nothing was changed.\n",
                          L"サーフェスを変形できませんでした。何も変更していません。\n"));
    return CRhinoCommand::failure;
  }
  std::vector<CRhinoObject*> added;
  for (size_t k = 0; k < records.duplicates.size(); k++) {
    // Each new object copies the attributes of its source's first pick with the id cleared, so it
    // does not reuse the original's id.
    CRhinoObjectAttributes attributes = records.objects[records.first_pick[k]]->Attributes();
    attributes.m_uuid = ON_nil_uuid;
    CRhinoObject* object = doc.AddBrepObject(*records.duplicates[k], &attributes, nullptr, false);
    if (!object) {
      // Objects already added are deleted, which keeps the "nothing was changed" message true.
      for (CRhinoObject* o : added) doc.DeleteObject(o, true, true);
      RhinoApp().Print(Text(L"The faces could not be transformed. Nothing was changed.\n",
                            L"サーフェスを変形できませんでした。何も変更していません。\n"));
      return CRhinoCommand::failure;
    }
    added.push_back(object);
  }
  if (!copy)
    for (int first : records.first_pick) doc.DeleteObject(CRhinoObjRef(records.objects[first]), true, false);
  records.duplicates.clear();
  doc.Redraw();
  return CRhinoCommand::success;
}

CRhinoGet::result PickSubSurfaces(const ShellCommand& command, CRhinoGetObject& go, const wchar_t* prompt,
                                  int minimum, WorldAxes& axes) {
  for (;;) {
    go.ClearCommandOptions();
    go.SetCommandPrompt(prompt);
    go.SetGeometryFilter(ON::surface_object);
    go.SetGeometryAttributeFilter(CRhinoGetObject::sub_surface);
    go.AcceptString(true);
    AddWorldAxisOptions(go, axes);
    const CRhinoGet::result res = go.GetObjects(minimum, 0);
    // Toggling an option re-asks. Typed text goes to the help key handler and then re-asks as
    // well.
    if (res == CRhinoGet::option) continue;
    if (res == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    return res;
  }
}

void SetUpFacePointPrompt(CRhinoGetPoint& gp, const CRhinoDoc& doc, const ON_3dPoint& base, bool* copy) {
  gp.AcceptNumber(true, true);
  ON_Plane plane = doc.ActiveConstructionPlane();
  plane.SetOrigin(base);
  // Points are constrained to the active construction plane, moved so it passes through base.
  gp.Constrain(plane, false);
  AddYesNoToggle(gp, L"Copy", L"コピー", copy);
}

void FaceEditPreview::DrawEdited(CRhinoDisplayPipeline& dp, const std::function<ON_Xform(int)>& xform_of) {
  std::vector<std::unique_ptr<ON_Brep>> local;
  std::vector<ON_Brep*> pointers;
  // Works on fresh copies on every draw, so the stored breps stay untouched by the preview.
  for (const ON_Brep* b : m_breps) {
    local.emplace_back(b ? b->Duplicate() : nullptr);
    pointers.push_back(local.back().get());
  }
  rhcrt::Sleep((unsigned int)(m_pause * 1000.0));
  const long start = rhcrt::clock();
  std::vector<ON_COMPONENT_INDEX> faces;
  // Faces come from the first m_count picks that m_go still holds.
  for (int i = 0; i < m_count && i < m_go.ObjectCount(); i++) faces.push_back(m_go.Object(i).GeometryComponentIndex());
  // Without a document, a tolerance of 0.001 is used.
  const double tolerance = m_doc ? m_doc->AbsoluteTolerance() : 0.001;
  TransformPickedFaces(pointers, m_dup_index, faces, xform_of, tolerance);
  for (const auto& b : local)
    if (b) dp.DrawBrep(*b, ON_Color(255, 255, 255), 1);
  const long end = rhcrt::clock();
  // Reports the time spent transforming and drawing, measured after the pause.
  RhinoApp().Print("display_interval:%.2fseconds.\n", (double)(end - start) / (double)rhcrt::CLOCKS_PER_SEC_);
}

}  // namespace kit
