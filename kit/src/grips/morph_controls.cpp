// Morph controls made by the commands: capture, straight control curves,
// the control options, previews of captives, the rebuild of a control and
// the straight controls along a base's normal.
#include "kit/grips/morph_controls.h"

#include <memory>

namespace kit {

namespace {

// Builds morph controls for the commands. A new control is added to the document, its objects are
// captured and its grips are turned on. Straight curve controls are made from a line segment, and
// the options keep the degree below the point count. The rebuild command replaces one control with
// rebuilt geometry and captures the old captives again, bringing the old control back if the new
// one is refused. The straight-controls command boxes each object in the frame of the base normal
// and captures it with a control curve along that normal.
void Say(const wchar_t* text) { RhinoApp().PrintText(ON_wString(text).ToUtf8()); }

// A getter's typed text: the help key, then the prompt is asked again.
template <class Ask>
CRhinoGet::result AskWithHelp(const ShellCommand& command, CRhinoGetObject& go, Ask ask) {
  // Loops while the user types text: each string goes to the command's help key and the same get
  // is asked again. Any other result, such as object, cancel or option, goes back to the caller.
  for (;;) {
    const CRhinoGet::result r = ask();
    if (r != CRhinoGet::string) return r;
    command.HelpKey(go.String());
  }
}

}  // namespace

// ---------------------------------------------------------------- capture

CRhinoMorphControl* MorphControlCapture(CRhinoDoc& doc, ON_MorphControl* record,
                                        const std::vector<const CRhinoObject*>& objects) {
  // This function takes ownership of record in every outcome. On a null record or a refused
  // SetControl it is deleted here; otherwise it belongs to the control.
  auto control = std::make_unique<CRhinoMorphControl>();
  if (!record || !control->SetControl(record)) {
    delete record;
    return nullptr;
  }
  if (!doc.AddObject(control.get())) return nullptr;  // the record goes with the object
  // The control leaves the unique_ptr only after the document accepted it, and capturing uses that
  // added pointer.
  CRhinoMorphControl* added = control.release();
  for (const CRhinoObject* o : objects) RhinoCaptureObject(added, o);
  // Objects are captured in list order, then the selection is cleared and the new control's grips
  // are turned on.
  doc.UnselectAll(false);
  added->EnableGrips(true);
  return added;
}

// Builds a curve control whose rest curve is the segment as a two-point degree-1 NURBS. Its
// current curve has point_count CVs of the given degree laid on the same segment. Example: degree
// 3 with 5 points has knots 0,0,0,1,2,2,2 and Greville abscissae 0, 1/3, 1, 5/3, 2, which map to
// segment fractions 0, 1/6, 1/2, 5/6, 1. The function fails for degree below 1 or for point_count
// not above degree, such as 3 points at degree 3.
bool StraightControlCurve(const ON_Line& segment, int degree, int point_count, ON_MorphControl& record) {
  if (degree < 1 || point_count <= degree) return false;
  ON_NurbsCurve rest, current;
  if (!rest.Create(3, false, 2, 2) || !rest.MakeClampedUniformKnotVector(1.0)) return false;
  rest.SetCV(0, segment.from);
  rest.SetCV(1, segment.to);
  if (!current.Create(3, false, degree + 1, point_count) || !current.MakeClampedUniformKnotVector(1.0)) return false;
  std::vector<double> g((size_t)point_count);
  current.GetGrevilleAbcissae(g.data());
  const ON_Interval d = current.Domain();
  for (int i = 0; i < point_count; i++) current.SetCV(i, segment.PointAt(d.NormalizedParameterAt(g[(size_t)i])));
  const double length = segment.Length();
  // A segment no longer than this threshold keeps the rest curve's [0,1] domain; otherwise the
  // domain runs from 0 to the length. The current curve then takes the same domain.
  if (length > 1.490116119385e-08) rest.SetDomain(0.0, length);
  const ON_Interval rd = rest.Domain();
  current.SetDomain(rd[0], rd[1]);
  // The rest slot holds the two-point segment and the current slot holds the refined curve.
  record.m_kind = ON_MorphControl::curve_control;
  record.m_curve[ON_MorphControl::rest] = rest;
  record.m_curve[ON_MorphControl::current] = current;
  return true;
}

// ---------------------------------------------------------------- options

void ControlCurveOptions::AddTo(CRhinoGet& get) {
  // Degree is bounded to 1..11 and point count to 2..100. The getter writes new values straight
  // into the fields, and the stored indices let FollowChange tell which option changed.
  degree_index = get.AddCommandOptionInteger(CRhinoCommandOptionName(L"Degree", Text(L"Degree", L"コントロール曲線の次数")),
                                             &degree, Text(L"Curve degree", L"コントロール曲線の次数"), 1, 11);
  point_count_index = get.AddCommandOptionInteger(
      CRhinoCommandOptionName(L"PointCount", Text(L"PointCount", L"コントロールポイント数")), &point_count,
      Text(L"Number of control points", L"コントロールポイント数"), 2, 100);
}

// Keeps point_count above degree by adjusting the other value. Raising Degree to 5 with 4 points
// sets the points to 6; lowering PointCount to 3 at degree 3 sets the degree to 2. An index that
// matches neither option changes nothing.
void ControlCurveOptions::FollowChange(int changed_index) {
  if (point_count > degree) return;
  if (changed_index == degree_index)
    point_count = degree + 1;
  else if (changed_index == point_count_index)
    degree = point_count - 1;
}

// Makes the point count one more than the degree when it is not already larger; the degree itself
// is never changed.
void ControlCurveOptions::RaiseCount() {
  if (degree >= point_count) point_count = degree + 1;
}

// ---------------------------------------------------------------- previews

void DrawCaptives(CRhinoDisplayPipeline& dp, const CRhinoObject* control, const ON_Color& color) {
  // Each captive is drawn as its captive grips currently shape it. The grips produce a temporary
  // object that is owned here and deleted after drawing. Non-controls and captives without grips
  // draw nothing, and an interrupted pipeline stops the loop.
  const CRhinoMorphControl* mc = CRhinoMorphControl::Cast(control);
  if (!mc) return;
  ON_SimpleArray<const CRhinoObject*> captives;
  RhinoGetCaptiveObjects(mc, captives);
  for (const CRhinoObject* captive : captives) {
    if (!captive) continue;
    CRhinoObjectGrips* grips = RhinoTurnOnCaptiveGrips(mc, captive);
    std::unique_ptr<CRhinoObject> shape(grips ? grips->NewObject() : nullptr);
    if (shape) dp.DrawObject(shape.get(), nullptr, color);
    if (dp.InterruptDrawing()) break;
  }
}

// ---------------------------------------------------------------- rebuild

CRhinoCommand::result MorphControlRebuild(const ShellCommand& command, const CRhinoCommandContext& context,
                                          RebuildKind kind) {
  // Picks one morph control, asks for a point count and degree options, and rebuilds its geometry
  // into a new record. It then swaps the old control for a new one that captures the same objects.
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  const bool surface = kind == RebuildKind::Surface;

  CRhinoGetObject go;
  go.SetCommandPrompt(surface ? Text(L"Select control surface",
                                     L"リビルドするコントロールサーフェスを選択。コマンドヘルプは'H'キー。")
                              : Text(L"Select control curve",
                                     L"リビルドする曲線のコントロールを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::morph_control_object);
  go.AcceptString(true);
  // Exactly one object must be picked. Typed text shows help and prompts again, and any other
  // result ends with failure.
  if (AskWithHelp(command, go, [&] { return go.GetObjects(1, 1); }) != CRhinoGet::object || go.ObjectCount() < 1)
    return CRhinoCommand::failure;
  const CRhinoObjRef ref = go.Object(0);
  const CRhinoMorphControl* old = CRhinoMorphControl::Cast(ref.Object());
  // A pick that is not a morph control, or a control without its record, ends with nothing rather
  // than failure.
  if (ref.GeometryType() != ON::morph_control_object || !old || !old->Control()) return CRhinoCommand::nothing;

  // The captives are shown selected while the count is asked.
  ON_SimpleArray<const CRhinoObject*> captives;
  RhinoGetCaptiveObjects(old, captives);
  for (const CRhinoObject* c : captives) const_cast<CRhinoObject*>(c)->Select(true, true, true, false);

  // The geometry to rebuild and the options' starting values.
  const ON_MorphControl& mc = *old->Control();
  const ON_NurbsSurface rest = mc.m_surface[ON_MorphControl::rest];
  const ON_Curve* curve = surface ? nullptr : ref.Curve();
  // Curve controls start at degree 3 with 9 points, or 6 points when closed. Surface controls
  // start from the rest surface's own degrees and counts, and its U count becomes the default
  // number.
  int u_degree = 3, v_degree = 1, v_count = 2, degree = 3, count = 9;
  if (surface) {
    if (!mc.IsSurfaceControl() || !rest.IsValid()) return CRhinoCommand::nothing;
    u_degree = rest.Degree(0), v_degree = rest.Degree(1), v_count = rest.CVCount(1), count = rest.CVCount(0);
  } else {
    if (!curve || !curve->IsValid()) return CRhinoCommand::nothing;
    count = curve->IsClosed() ? 6 : 9;
  }

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(surface ? Text(L"Number of U-dir control points", L"Ｕ方向のコントロールポイント数")
                              : Text(L"Number of control points", L"コントロールポイント数"));
  // Point counts stay within 2..100. The U degree option starts at 3, while the V degree may go
  // down to 1.
  gi.SetLowerLimit(2);
  gi.SetUpperLimit(100);
  gi.SetDefaultNumber(count);
  if (surface) {
    gi.AddCommandOptionInteger(CRhinoCommandOptionName(L"U_Degree", Text(L"U_Degree", L"Ｕ方向のコントロール曲線の次数")),
                               &u_degree, Text(L"U-dir degree", L"Ｕ方向の次数"), 3, 11);
    gi.AddCommandOptionInteger(CRhinoCommandOptionName(L"V_Degree", Text(L"V_Degree", L"Ｖ方向のコントロール曲線の次数")),
                               &v_degree, Text(L"V-dir degree", L"Ｖ方向の次数"), 1, 11);
    gi.AddCommandOptionInteger(
        CRhinoCommandOptionName(L"Number_V_CVPoint", Text(L"Number_V_CVPoint", L"Ｖ方向のコントロールポイント数")),
        &v_count, Text(L"Number of V-dir control points", L"Ｖ方向のコントロールポイント数"), 2, 100);
  } else {
    gi.AddCommandOptionInteger(CRhinoCommandOptionName(L"Degree", Text(L"Degree", L"コントロール曲線の次数")),
                               &degree, Text(L"Curve degree", L"コントロール曲線の次数"), 3, 11);
  }
  CRhinoGet::result r;
  // Option changes only update the bound variables, so the prompt repeats until another result
  // arrives; anything but a number ends with nothing.
  while ((r = gi.GetInteger()) == CRhinoGet::option) {
  }
  if (r != CRhinoGet::number) return CRhinoCommand::nothing;
  const int n = gi.Number();

  // The rebuild comes first: a rebuild that gives nothing leaves the old
  // control and its captures as they were.
  auto* record = new ON_MorphControl();
  if (surface) {
    std::unique_ptr<ON_NurbsSurface> rebuilt(
        RhinoRebuildSurface(&rest, u_degree, v_degree, n > u_degree ? n : u_degree + 1, v_count));
    if (!rebuilt) {
      delete record;
      Say(Text(L"Failed to make surface.\n", L"サーフェスの生成に失敗しました。\n"));
      return CRhinoCommand::failure;
    }
    record->m_kind = ON_MorphControl::surface_control;
    // Rest and current both get the rebuilt geometry.
    record->m_surface[0] = *rebuilt;
    record->m_surface[1] = *rebuilt;
  } else {
    std::unique_ptr<ON_NurbsCurve> rebuilt(RhinoRebuildCurve(curve, degree, n > degree ? n : degree + 1));
    if (!rebuilt) {
      delete record;
      Say(Text(L"Failed to make curves.\n", L"曲線の生成に失敗しました。\n"));
      return CRhinoCommand::failure;
    }
    record->m_kind = ON_MorphControl::curve_control;
    record->m_curve[0].Append(*rebuilt);
    record->m_curve[1].Append(*rebuilt);
  }

  // The captive list is copied before the old control is deleted. The grips' earlier state is kept
  // so that a refused capture can restore it.
  std::vector<const CRhinoObject*> former(captives.begin(), captives.end());
  CRhinoMorphControl* old_control = const_cast<CRhinoMorphControl*>(old);
  const bool grips_were_on = old_control->GripsOn();
  old_control->EnableGrips(false);
  doc->DeleteObject(ref, true, false);
  if (!MorphControlCapture(*doc, record, former)) {
    // Refused: the old control comes back as it was.
    doc->UndeleteObject(old_control);
    old_control->EnableGrips(grips_were_on);
    return CRhinoCommand::failure;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}

// ---------------------------------------------------------------- straight controls on a base

namespace {

// The box of the object's copy turned by r1, as a joined brep turned back by
// r2; null when the six faces do not join.
std::unique_ptr<ON_Brep> NormalBox(const CRhinoObject& object, const ON_Xform& r1, const ON_Xform& r2, double tol) {
  // The box is the tight axis-aligned box of the copy in the rotated frame, so turning it back by
  // r2 aligns it with the base normal. Corners 0..3 lie at the low z and corners 4..7 at the high
  // z, and each face lists four corners going around.
  if (!object.Geometry()) return nullptr;
  std::unique_ptr<ON_Geometry> copy(object.Geometry()->DuplicateGeometry());
  ON_BoundingBox box;
  if (!copy || !copy->Transform(r1) || !copy->GetTightBoundingBox(box, false) || !box.IsValid()) return nullptr;
  const ON_3dPoint a = box.m_min, b = box.m_max;
  const ON_3dPoint c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                           {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  std::vector<std::unique_ptr<ON_Brep>> pieces;
  ON_SimpleArray<const ON_Brep*> in;
  for (const auto& f : faces) {
    // A face that fails to build is skipped, and the count check below then rejects the box. The
    // pieces vector owns each face, while in only lends them to the join.
    ON_Brep* piece = RhinoCreate1FaceBrepFromPoints(c[f[0]], c[f[1]], c[f[2]], &c[f[3]], 0.0);
    if (piece) {
      pieces.emplace_back(piece);
      in.Append(piece);
    }
  }
  ON_SimpleArray<ON_Brep*> out;
  if (!RhinoJoinBreps(in, out, tol)) return nullptr;
  std::vector<std::unique_ptr<ON_Brep>> joined;
  // Every joined brep is held by a unique pointer first, so all of them are freed whichever check
  // fails.
  for (ON_Brep* o : out) joined.emplace_back(o);
  // Six faces joined into one closed box; anything else is no box.
  if (in.Count() != 6 || joined.size() != 1 || !joined[0]->IsSolid()) return nullptr;
  if (!joined[0]->Transform(r2)) return nullptr;
  return std::move(joined[0]);
}

}  // namespace

// For each picked object, finds the base point closest to its bounding-box centre and the normal
// there. It boxes the object in that normal's frame and makes a straight control through the box
// along the normal.
CRhinoCommand::result StraightControlsOnBase(const ShellCommand& command, const CRhinoCommandContext& context,
                                             StraightBase base) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  const bool brep_base = base == StraightBase::SurfaceOrPolysurface;

  CRhinoGetObject go;
  go.SetCommandPrompt(Text(L"Select surfaces or polysurfaces to edit",
                           L"編集するサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  // At least one object must be picked, with no upper limit; typed text shows help.
  const CRhinoGet::result picked = AskWithHelp(command, go, [&] { return go.GetObjects(1, 0); });
  if (picked == CRhinoGet::nothing)
    RhinoApp().Print(L"%ls", Text(L"No surfaces or polysurfaces were selected to edit.\n",
                                  L"編集するサーフェス、またはポリサーフェスが選択されていません。\n"));
  if (picked != CRhinoGet::object) return CRhinoCommand::failure;

  CRhinoGetObject gb;
  gb.SetCommandPrompt(brep_base ? Text(L"Select surface or polysurface based on",
                                       L"ベースとなるサーフェス、または、ポリサーフェスを選択")
                                : Text(L"Select surface based on", L"ベースとなるサーフェスを選択"));
  gb.SetGeometryFilter(brep_base ? (ON::surface_object | ON::polysrf_filter) : ON::surface_object);
  gb.EnablePreSelect(false, true);
  if (gb.GetObjects(1, 1) != CRhinoGet::object || gb.ObjectCount() < 1) return CRhinoCommand::failure;
  const CRhinoObjRef base_ref = gb.Object(0);
  std::unique_ptr<ON_Brep> base_brep;
  const ON_Surface* base_surface = nullptr;
  if (brep_base) {
    const ON_Geometry* g = base_ref.Geometry();
    if (!g || !g->HasBrepForm()) return CRhinoCommand::failure;
    base_brep.reset(g->BrepForm());
    if (!base_brep) {
      Say(L"No brep!");
      return CRhinoCommand::failure;
    }
  } else {
    base_surface = base_ref.Surface();
    // A picked face without a surface of its own falls back to the face's underlying surface. With
    // neither, the command cancels.
    if (!base_surface && base_ref.Face()) base_surface = base_ref.Face()->SurfaceOf();
    if (!base_surface) return CRhinoCommand::cancel;
  }

  ControlCurveOptions options;
  // Options are asked until Enter accepts them. Each change is settled by FollowChange, and any
  // other result ends the command with the getter's result.
  for (;;) {
    CRhinoGetOption gp;
    gp.SetCommandPrompt(Text(L"Set control curve parameter", L"コントロール曲線のパラメーターを設定"));
    gp.AcceptNothing(true);
    options.AddTo(gp);
    const CRhinoGet::result r = gp.GetOption();
    if (r == CRhinoGet::option) {
      options.FollowChange(gp.OptionIndex());
      continue;
    }
    if (r == CRhinoGet::nothing) break;
    return gp.CommandResult();
  }

  const double tol = doc->AbsoluteTolerance();
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObject* object = go.Object(i).Object();
    if (!object) continue;
    ON_BoundingBox bbox;
    // Objects without a tight bounding box are skipped.
    if (!object->GetTightBoundingBox(bbox, false)) continue;
    const ON_3dPoint C = bbox.Center();

    // The base point and its normal.
    ON_3dPoint P;
    ON_3dVector N;
    if (brep_base) {
      ON_COMPONENT_INDEX ci;
      double u = 0, v = 0;
      if (!RhinoBrepClosestPoint(*base_brep, C, &ci, &u, &v)) continue;
      // A closest point on an edge or a vertex has no face, so the object is skipped.
      if (ci.m_type != ON_COMPONENT_INDEX::brep_face) continue;
      const ON_BrepFace* face = base_brep->Face(ci);
      if (!face) continue;
      P = face->PointAt(u, v);
      N = face->NormalAt(u, v);
    } else {
      double u = 0, v = 0;
      // The closest-point result is not checked here, and u and v start at 0.
      base_surface->GetClosestPoint(C, &u, &v);
      P = base_surface->PointAt(u, v);
      N = base_surface->NormalAt(u, v);
    }

    // r1 turns plane A, through P with normal N, onto plane B through P with world Z as its
    // normal; r2 turns it back.
    const ON_Plane A(P, N), B(P, ON_3dVector(0, 0, 1));
    ON_Xform r1, r2;
    r1.Rotation(A, B);
    r2.Rotation(B, A);
    std::unique_ptr<ON_Brep> box = NormalBox(*object, r1, r2, tol);
    if (!box) continue;

    // A line reaching 10000 units each way along N through P. A control is made only when the line
    // crosses the box exactly twice, and overlap curves are freed at once.
    const ON_LineCurve test(P + N * 10000.0, P - N * 10000.0);
    ON_SimpleArray<ON_Curve*> overlaps;
    ON_SimpleArray<ON_3dPoint> crossings;
    const bool met = RhinoCurveBrepIntersect(&test, box.get(), tol, overlaps, crossings);
    for (ON_Curve* c : overlaps) delete c;
    if (!met || crossings.Count() != 2) continue;

    auto* record = new ON_MorphControl();
    // The segment runs from the second crossing to the first. A bad degree and count pair skips
    // the object, with its record deleted.
    if (!StraightControlCurve(ON_Line(crossings[1], crossings[0]), options.degree, options.point_count, *record)) {
      delete record;
      continue;
    }
    // A refused capture ends the whole command with failure, and controls already made for earlier
    // objects stay in the document.
    if (!MorphControlCapture(*doc, record, {object})) return CRhinoCommand::failure;
  }
  doc->Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
