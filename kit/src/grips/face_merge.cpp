// Face merge: gathering, the seed-and-absorb loop and the output step.
#include "kit/grips/face_merge.h"

#include <algorithm>
#include <set>

namespace kit {

// The same surface pointer is a quick match. Otherwise the control point grids are compared
// exactly, position by position with no tolerance. Knots are not compared, so equal control points
// count as the same face.
bool SameFace(const ON_BrepFace& a, const ON_BrepFace& b) {
  const ON_Surface* sa = a.SurfaceOf();
  const ON_Surface* sb = b.SurfaceOf();
  if (!sa || !sb) return false;
  if (sa == sb) return true;
  ON_NurbsSurface na, nb;
  if (!sa->GetNurbForm(na, 0.0) || !sb->GetNurbForm(nb, 0.0)) return false;
  if (na.CVCount(0) != nb.CVCount(0) || na.CVCount(1) != nb.CVCount(1)) return false;
  for (int i = 0; i < na.CVCount(0); i++)
    for (int j = 0; j < na.CVCount(1); j++) {
      ON_3dPoint pa, pb;
      na.GetCV(i, j, pa);
      nb.GetCV(i, j, pb);
      if (!(pa == pb)) return false;
    }
  return true;
}

namespace {

bool Listed(const FaceMergeRun& run, const ON_BrepFace& face) {
  // A linear scan with SameFace per face, so gathering grows quadratically with the face count.
  for (const ON_BrepFace* f : run.faces)
    if (SameFace(*f, face)) return true;
  return false;
}

// The seed's brep: its surface rebuilt to degree 3 where it is of degree 1.
std::unique_ptr<ON_Brep> SeedBrep(const CRhinoDoc& doc, const ON_BrepFace& face) {
  const ON_Surface* s = face.SurfaceOf();
  if (!s) return nullptr;
  std::unique_ptr<ON_Surface> rebuilt;
  const bool flat0 = s->Degree(0) == 1, flat1 = s->Degree(1) == 1;
  // A surface of degree 1 in both directions is rebuilt to degree 3 with 4 by 4 points. A surface
  // of degree 1 in one direction is rebuilt in that direction only.
  if (flat0 && flat1)
    rebuilt.reset(RhinoRebuildSurface(s, 3, 3, 4, 4));
  else if (flat0 || flat1)
    rebuilt.reset(RhinoRebuildSurfaceOneDirection(s, flat0 ? 0 : 1, 4, 2, doc.AbsoluteTolerance()));
  // A failed rebuild yields no seed brep, so the first pass in FaceMergeLoop finds no partner for
  // this seed.
  if ((flat0 || flat1) && !rebuilt) return nullptr;
  return std::unique_ptr<ON_Brep>((rebuilt ? rebuilt.get() : s)->BrepForm());
}

std::unique_ptr<ON_Brep> FaceBrep(const ON_BrepFace& face) {
  const ON_Surface* s = face.SurfaceOf();
  return std::unique_ptr<ON_Brep>(s ? s->BrepForm() : nullptr);
}

}  // namespace

void GatherFacesAcross(FaceMergeRun& run, const ON_Brep& brep) {
  // A single-face brep is listed without the SameFace check, so a face equal to one already
  // gathered can appear twice.
  if (brep.FaceCount() == 1) {
    run.faces.push_back(brep.Face(0));
    return;
  }
  // Faces of a multi-face brep are skipped when SameFace matches any face already listed,
  // including faces from earlier breps.
  for (int i = 0; i < brep.FaceCount(); i++)
    if (run.faces.empty() || !Listed(run, *brep.Face(i))) run.faces.push_back(brep.Face(i));
}

void GatherFacesWithin(FaceMergeRun& run, const ON_Brep& brep) {
  // Face 0 is always listed. Later faces are skipped when they match one already listed.
  for (int i = 0; i < brep.FaceCount(); i++)
    if (i == 0 || !Listed(run, *brep.Face(i))) run.faces.push_back(brep.Face(i));
}

void FaceMergeLoop(CRhinoDoc& doc, FaceMergeRun& run, double roundness) {
  // Roundness is clamped below at 0.001.
  const double round = std::max(roundness, 0.001);
  const ON_2dPoint pick0(0, 0), pick1(10, 10);
  auto merge = [&](const ON_Brep& a, const ON_Brep& b) {
    return std::unique_ptr<ON_Brep>(RhinoMergeSrf(a, b, doc.AbsoluteTolerance(), doc.AngleToleranceRadians(), &pick0,
                                                  &pick1, round, true));
  };
  // Seeds that found no partner. The loop ends once every listed face is among them.
  std::set<const ON_BrepFace*> failed;
  while (run.faces.size() >= 2) {
    if (std::all_of(run.faces.begin(), run.faces.end(), [&](const ON_BrepFace* f) { return failed.count(f) > 0; }))
      break;
    // The list size before the seed is taken out.
    const int before = (int)run.faces.size();
    const ON_BrepFace* seed = run.faces.front();
    run.faces.erase(run.faces.begin());
    std::unique_ptr<ON_Brep> seed_brep = SeedBrep(doc, *seed);

    // First pass: the first neighbour that merges with the seed.
    std::unique_ptr<ON_Brep> merged;
    for (size_t k = 0; seed_brep && k < run.faces.size(); k++) {
      // Faces equal to the seed are passed over rather than merged with it.
      if (SameFace(*seed, *run.faces[k])) continue;
      std::unique_ptr<ON_Brep> other = FaceBrep(*run.faces[k]);
      if (!other) continue;
      merged = merge(*seed_brep, *other);
      if (merged) {
        run.faces.erase(run.faces.begin() + (long)k);
        break;
      }
    }
    if (!merged) {
      // A failed seed goes to the back, so the next face becomes the seed. It stays in the list as
      // a leftover.
      run.faces.push_back(seed);
      failed.insert(seed);
      run.failures++;
      doc.Redraw();
    } else {
      // Further passes: the group absorbs one more face each.
      for (int pass = 0; pass < before - 1; pass++) {
        bool grew = false;
        for (size_t k = 0; k < run.faces.size(); k++) {
          std::unique_ptr<ON_Brep> other = FaceBrep(*run.faces[k]);
          if (!other) continue;
          std::unique_ptr<ON_Brep> next = merge(*merged, *other);
          if (next) {
            merged = std::move(next);
            run.faces.erase(run.faces.begin() + (long)k);
            grew = true;
            break;
          }
        }
        if (!grew) break;
      }
      run.merged.push_back(std::move(merged));
    }
    // failures accumulates across rounds. For example, with three faces that never merge, before
    // stays 3 and failures reaches 3 on the third round, ending the loop.
    if (run.failures == before || run.failures == before + 1) break;
  }
}

int FaceMergeOutputStep(CRhinoDoc& doc, FaceMergeRun& run, const FaceMergeOutput& out,
                        const std::vector<const CRhinoObject*>& picked) {
  // When nothing merged, no objects are added or deleted, and leftovers are not re-added.
  if (run.merged.empty()) return 0;
  int added = 0;
  for (const std::unique_ptr<ON_Brep>& b : run.merged) {
    CRhinoBrepObject* obj = doc.AddBrepObject(*b, out.attributes);
    if (!obj) continue;
    added++;
    obj->EnableGrips(true);
    ON_SimpleArray<CRhinoGripObject*> grips;
    // A merged object without grips prints the message but is still counted as added.
    if (obj->GetGrips(grips) < 1) RhinoApp().Print(out.failed_message.Get());
  }
  // Of the faces that merged with nothing, one of each same kind.
  std::vector<const ON_BrepFace*> left;
  // Leftover faces are reduced to one of each SameFace group.
  for (const ON_BrepFace* f : run.faces)
    if (std::none_of(left.begin(), left.end(), [&](const ON_BrepFace* g) { return SameFace(*g, *f); }))
      left.push_back(f);
  run.faces = left;
  // Unless delete_inconvertible is set, leftovers are added back as separate breps. The picked
  // objects are deleted either way.
  if (!out.delete_inconvertible)
    for (const ON_BrepFace* f : run.faces) {
      std::unique_ptr<ON_Brep> b(f->BrepForm());
      if (b) doc.AddBrepObject(*b, out.attributes);
    }
  for (const CRhinoObject* o : picked) doc.DeleteObject(o, true);
  return added;
}

// Each face gets a dot labelled with its index, placed at its bounding box centre. Faces without a
// box are skipped, and the return value is the number of dots added.
int FaceNumberDots(CRhinoDoc& doc, const ON_Brep& brep) {
  int n = 0;
  for (int i = 0; i < brep.FaceCount(); i++) {
    ON_BoundingBox box;
    if (!brep.Face(i)->GetBoundingBox(box)) continue;
    ON_wString text;
    text.Format(L"%d", i);
    if (doc.AddTextDot(ON_TextDot(box.Center(), text))) n++;
  }
  return n;
}

CRhinoCommand::result RunFaceMerge(const ShellCommand& command, const FaceMergeCommand& cmd) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;
  double roundness = 0.001;
  bool show_numbers = false, delete_inconvertible = false;
  const CRhinoCommandOptionValue no(L"No", Text(L"No", L"いいえ")), yes(L"Yes", Text(L"Yes", L"はい"));

  std::vector<const CRhinoObject*> picked;
  // Changing an option re-prompts, and typed text opens help and re-prompts. Any other result
  // besides picked objects ends the command with failure.
  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(cmd.prompt.Get());
    // When working within each object, only polysurfaces can be picked.
    go.SetGeometryFilter(cmd.within_each ? ON::polysrf_filter : (ON::surface_object | ON::polysrf_filter));
    go.AcceptString(true);
    go.AddCommandOptionNumber(CRhinoCommandOptionName(L"Roundness", Text(L"Roundness", L"丸み")), &roundness,
                              Text(L"Roundness 0 to 1", L"丸みを０と１の間で指定"), false, 0.0, 1.0);
    go.AddCommandOptionToggle(
        CRhinoCommandOptionName(L"ShowSurfaceNumber", Text(L"ShowSurfaceNumber", L"サブサーフェスをナンバリング")), no,
        yes, show_numbers, &show_numbers);
    go.AddCommandOptionToggle(CRhinoCommandOptionName(L"DeleteInconvertibleSurfaces",
                                                      Text(L"DeleteInconvertibleSurfaces", L"変換不能なサーフェスをデリート")),
                              no, yes, delete_inconvertible, &delete_inconvertible);
    const CRhinoGet::result r = go.GetObjects(1, 0);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object) return CRhinoCommand::failure;
    for (int i = 0; i < go.ObjectCount(); i++) picked.push_back(go.Object(i).Object());
    break;
  }

  auto brep_of = [](const CRhinoObject* o) { return CRhinoObjRef(o).Brep(); };
  FaceMergeOutput out;
  out.delete_inconvertible = delete_inconvertible;
  out.failed_message = cmd.failed_message;
  // Across objects, all picked faces are pooled into one run, and a single output step deletes
  // every picked object.
  if (!cmd.within_each) {
    if (show_numbers)
      for (const CRhinoObject* o : picked)
        if (const ON_Brep* b = brep_of(o)) FaceNumberDots(*doc, *b);
    FaceMergeRun run;
    for (const CRhinoObject* o : picked)
      if (const ON_Brep* b = brep_of(o)) GatherFacesAcross(run, *b);
    FaceMergeLoop(*doc, run, roundness);
    FaceMergeOutputStep(*doc, run, out, picked);
  } else {
    // Within each object, its own faces are merged and output with its attributes, and only that
    // object is deleted.
    for (const CRhinoObject* o : picked) {
      const ON_Brep* b = brep_of(o);
      if (!b) continue;
      if (show_numbers) FaceNumberDots(*doc, *b);
      FaceMergeRun run;
      GatherFacesWithin(run, *b);
      FaceMergeLoop(*doc, run, roundness);
      const CRhinoObjectAttributes attributes = o->Attributes();
      // The pointer refers to a local that lives only through this iteration's output step.
      out.attributes = &attributes;
      FaceMergeOutputStep(*doc, run, out, {o});
    }
  }
  doc->Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
