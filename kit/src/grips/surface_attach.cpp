// Turn steps onto a reference surface or polysurface, and the surface
// members' command.
#include "kit/grips/surface_attach.h"

#include <algorithm>

#include "on_closest_run.h"

namespace kit {

namespace {

// How far the normal line runs either way, and how far a grip whose line
// misses may go to the reference's nearest point.
constexpr double kReach = 100.0;

// Crossings of a curve with a brep; overlap curves are not kept.
bool Crossings(const ON_Curve& curve, const ON_Brep& brep, double tolerance, ON_SimpleArray<ON_3dPoint>& points) {
  ON_SimpleArray<ON_Curve*> overlaps;
  const bool ok = RhinoCurveBrepIntersect(&curve, &brep, tolerance, overlaps, points);
  for (ON_Curve* c : overlaps) delete c;
  return ok && points.Count() > 0;
}

// The point of a brep nearest `p`: on a face, an edge or a vertex.
bool BrepClosest(const ON_Brep& brep, const ON_3dPoint& p, ON_3dPoint& at) {
  ON_COMPONENT_INDEX ci;
  double s = 0.0, r = 0.0;
  if (!RhinoBrepClosestPoint(brep, p, &ci, &s, &r)) return false;
  if (ci.m_type == ON_COMPONENT_INDEX::brep_face && brep.Face(ci.m_index))
    at = brep.Face(ci.m_index)->PointAt(s, r);
  else if (ci.m_type == ON_COMPONENT_INDEX::brep_edge && brep.Edge(ci.m_index))
    at = brep.Edge(ci.m_index)->PointAt(s);
  else if (ci.m_type == ON_COMPONENT_INDEX::brep_vertex && brep.Vertex(ci.m_index))
    at = brep.Vertex(ci.m_index)->Point();
  else
    return false;
  return true;
}

}  // namespace

double SurfaceAttachStep::Turn(AttachTurn& turn) {
  const ON_Surface* S = turn.WorkSurface();
  const ON_Brep* work = turn.WorkBrep();
  if (!S || !work) return 0.0;
  // The work surface stays as it is through the turn (the grips move).
  const ON_ClosestPointRun run(*S);
  double R = 0.0;
  for (CRhinoGripObject* grip : turn.Grips()) {
    const ON_3dPoint G = grip->Point().point;
    double u = 0.0, v = 0.0;
    const bool found = m_point == AttachSurfacePoint::Closest ? S->GetClosestPoint(G, &u, &v)
                                                              : grip->GetSurfaceParameters(u, v);
    if (!found) {
      turn.Stayed();
      continue;
    }
    const ON_3dPoint B = S->PointAt(u, v);
    const ON_3dVector n = S->NormalAt(u, v);
    const ON_LineCurve line(B + kReach * n, B - kReach * n);
    ON_SimpleArray<ON_3dPoint> on_work, on_reference;
    // A line that misses the work brep starts from the surface point itself;
    // one that misses the reference (beside a crease of either, where the
    // normal runs past the reference's edge) goes to the reference's point
    // nearest A.
    ON_3dPoint A = B, Q = ON_3dPoint::UnsetPoint;
    if (Crossings(line, *work, m_tolerance, on_work)) NearestPoint(on_work, G, A);
    if (Crossings(line, m_reference, m_tolerance, on_reference))
      NearestPoint(on_reference, G, Q);
    else if (!BrepClosest(m_reference, A, Q) || A.DistanceTo(Q) > kReach) {
      // Nothing within the line's reach: the grip stays, its distance counts.
      if (Q.IsValid()) R = std::max(R, A.DistanceTo(Q));
      turn.Stayed();
      continue;
    }
    const ON_3dVector move = Q - A;
    grip->MoveGrip(move);
    R = std::max(R, move.Length());
  }
  return R;
}

double CurveAttachStep::Turn(AttachTurn& turn) {
  const ON_Curve* K = turn.WorkCurve();
  if (!K) return 0.0;
  double R = 0.0;
  for (CRhinoGripObject* grip : turn.Grips()) {
    const ON_3dPoint P = grip->Point().point;
    double t = 0.0;
    if (!K->GetClosestPoint(P, &t)) continue;
    const ON_3dPoint C = K->PointAt(t);
    ON_3dPoint B;
    if (!BrepClosest(m_reference, C, B)) continue;
    const ON_3dVector move = B - C;
    grip->MoveGrip(move);
    R = std::max(R, move.Length());
  }
  return R;
}

CRhinoCommand::result SurfaceAttachCommand(const ShellCommand& command, CRhinoDoc& doc, AttachSurfacePoint point) {
  // The control points of one surface; a polysurface's have no surface to
  // work on and are refused.
  GripPickRequest req = GripPickRequest::Of(GripVariant::G);
  req.prompt = {L"Select surface control points to attach",
                L"アタッチさせる部分のコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  req.command = &command;
  GripSelection sel;
  const GripPickOutcome pick = SingleSurfaceGripPick(req, sel);
  if (!pick.proceed) return pick.result;

  // The reference, used in place.
  CRhinoGetObject go;
  go.SetCommandPrompt(Text(L"Select surface or polysurface to attach to",
                           L"リファレンスとなるサーフェス、または、ポリサーフェスを選択"));
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.EnableReferenceObjectSelect(false);
  go.EnableAlreadySelectedObjectSelect(false);
  go.EnablePreSelect(false, true);
  // What is selected stays so (the picked control points too): a selected
  // surface is not taken until the user unselects it.
  go.EnableDeselectAllBeforePostSelect(false);
  go.GetObjects(1, 1);
  if (go.CommandResult() != CRhinoCommand::success || go.ObjectCount() < 1) return CRhinoCommand::failure;
  const ON_Brep* reference = go.Object(0).Brep();
  if (!reference) return CRhinoCommand::failure;

  SurfaceAttachStep step(*reference, doc.AbsoluteTolerance(), point);
  return AttachRevolutionLoop(doc, sel.owner, sel.list.m_grips, step, AttachLoopSettings::Surfaces()).result;
}

}  // namespace kit
