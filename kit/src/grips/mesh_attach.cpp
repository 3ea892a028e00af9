// Turn steps onto a reference mesh and the mesh members' command.
#include "kit/grips/mesh_attach.h"

#include <algorithm>
#include <cmath>

#include "on_closest_run.h"

namespace kit {

// The segment a1–a2 is intersected with the mesh tree at zero tolerances, and of all the crossing
// points the one nearest base is returned in hit. Returns false with no tree or no crossing.
bool NearestMeshCrossing(const ON_MeshTreeNode* tree, const ON_3dPoint& a1, const ON_3dPoint& a2,
                         const ON_3dPoint& base, ON_3dPoint& hit) {
  if (!tree) return false;
  const ON_3dPoint line[2] = {a1, a2};
  ON_SimpleArray<ON_CMX_EVENT> events;
  if (!tree->IntersectPolyline(2, line, events, 0.0, 0.0) || events.Count() < 1) return false;
  ON_SimpleArray<ON_3dPoint> points;
  for (const ON_CMX_EVENT& e : events) points.Append(e.m_M[0].m_P);
  return NearestPoint(points, base, hit);
}

MeshAttachStep::MeshAttachStep(const ON_Mesh& mesh, const MeshAttachRule& rule) : m_mesh(mesh), m_rule(rule) {
  // The tree, the box and the centroid serve every turn.
  m_tree = mesh.MeshTree(true);
  mesh.GetTightBoundingBox(m_box, false, nullptr);
  m_centroid = mesh.AreaCentroid();
}

namespace {

// The grip's first control-point index, or (-1,-1) when it has none; such a grip raises neither P
// nor Q and matches no add_at call.
ON_2dex FirstIndex(const CRhinoGripObject* g) {
  ON_SimpleArray<ON_2dex> cvs;
  if (g->GetCVIndices(cvs) < 1) return ON_2dex{-1, -1};
  return cvs[0];
}

// A grip without surface parameters gives a zero normal, which adds nothing to a sum of normals.
ON_3dVector NormalAtGrip(const ON_Surface& S, const CRhinoGripObject* g) {
  double u = 0, v = 0;
  if (!g->GetSurfaceParameters(u, v)) return ON_3dVector(0, 0, 0);
  return S.NormalAt(u, v);
}

}  // namespace

// Targets from the positions at the start of the step, then every worked
// grip moved to its own. `carried` gets each grip's line direction.
void MeshAttachStep::Average(AttachTurn& turn, std::vector<ON_3dVector>& carried) {
  const ON_Surface& S = *turn.WorkSurface();
  const bool shureirk = m_rule.average == MeshAverage::CarriedNormals;
  // P and Q are the largest first and second indices over all grips of the turn, not only the
  // worked ones, so they name the last row and column that a closed direction wraps to.
  int P = 0, Q = 0;
  for (const CRhinoGripObject* g : turn.AllGrips()) {
    const ON_2dex ij = FirstIndex(g);
    P = std::max(P, ij.i);
    Q = std::max(Q, ij.j);
  }
  ON_NurbsSurface nurbs;
  // Without a NURBS form both directions count as open, and every grip with three neighbours keeps
  // its place.
  const bool has_nurbs = S.GetNurbForm(nurbs, 0.0) != 0;
  const bool closed_u = has_nurbs && nurbs.IsClosed(0), closed_v = has_nurbs && nurbs.IsClosed(1);
  // The grips of the full list at a control-point index.
  auto add_at = [&](int i, int j, ON_SimpleArray<CRhinoGripObject*>& list) {
    for (CRhinoGripObject* g : turn.AllGrips()) {
      const ON_2dex ij = FirstIndex(g);
      if (ij.i == i && ij.j == j) list.Append(g);
    }
  };

  const ON_SimpleArray<CRhinoGripObject*>& grips = turn.Grips();
  // Targets are collected first and applied together at the end; moving inside the loop would let
  // later grips average neighbours already moved.
  std::vector<ON_3dPoint> targets((size_t)grips.Count());
  carried.assign((size_t)grips.Count(), ON_3dVector(0, 0, 0));
  for (int k = 0; k < grips.Count(); k++) {
    CRhinoGripObject* g = grips[k];
    const ON_2dex ij = FirstIndex(g);
    ON_SimpleArray<CRhinoGripObject*> N;
    g->GetNeighborGrips(N, false);
    bool own = false;
    // A grip with exactly two neighbours keeps its own position.
    if (N.Count() == 2) {
      own = true;
    } else if (N.Count() == 3) {
      if (closed_u) {
        if (ij.i == 0)
          add_at(P, ij.j, N);
        else if (ij.i == P && !shureirk)
          add_at(0, ij.j, N);
        else
          own = !shureirk;
      } else if (closed_v) {
        if (ij.j == 0)
          add_at(ij.i, Q, N);
        else if (ij.j == Q && !shureirk)
          add_at(ij.i, 0, N);
        else
          own = !shureirk;
      } else {
        own = true;
      }
    }
    const ON_3dVector n = NormalAtGrip(S, g);
    if (own || N.Count() < 1) {
      targets[(size_t)k] = g->Point().point;
      carried[(size_t)k] = n;
      continue;
    }
    // The target is the mean of the neighbours alone, without the grip itself. For example,
    // neighbours at (0,0,0), (2,0,0), (0,2,0) and (2,2,0) give (1,1,0). The carried direction is
    // the mean of the grip's normal and its neighbours' normals, over N+1 and not unitized.
    ON_3dVector sum(0, 0, 0), normals = n;
    for (const CRhinoGripObject* h : N) {
      sum = sum + ON_3dVector(h->Point().point);
      normals = normals + NormalAtGrip(S, h);
    }
    targets[(size_t)k] = ON_3dPoint(sum.x / N.Count(), sum.y / N.Count(), sum.z / N.Count());
    carried[(size_t)k] = normals * (1.0 / (N.Count() + 1));
  }
  // All worked grips move only now, each to its own target.
  for (int k = 0; k < grips.Count(); k++) grips[k]->MoveGrip(targets[(size_t)k]);
}

// Each grip with at least 4 neighbours to their average as they are now (a
// grip moved before counts where it went).
void MeshAttachStep::AverageInPlace(AttachTurn& turn) {
  for (CRhinoGripObject* g : turn.Grips()) {
    ON_SimpleArray<CRhinoGripObject*> N;
    if (g->GetNeighborGrips(N, false) < 4) continue;
    ON_3dVector sum(0, 0, 0);
    for (const CRhinoGripObject* h : N) sum = sum + ON_3dVector(h->Point().point);
    g->MoveGrip(ON_3dPoint(sum.x / N.Count(), sum.y / N.Count(), sum.z / N.Count()));
  }
}

// Returns the largest distance found between a surface point and the mesh in this turn, or 0 with
// no work surface.
double MeshAttachStep::Turn(AttachTurn& turn) {
  if (!turn.WorkSurface()) return 0.0;
  std::vector<ON_3dVector> carried;
  // Both averaging modes run before the projection and fill carried; only CarriedNormals reads it
  // later.
  if (m_rule.average == MeshAverage::Neighbours || m_rule.average == MeshAverage::CarriedNormals)
    Average(turn, carried);
  if (m_rule.average == MeshAverage::InPlace) {
    AverageInPlace(turn);
    // From turn 1 on the average is committed before the projection; the
    // work surface and grips are then those of the new candidate.
    if (turn.Number() >= 1 && !turn.CommitMoves()) return 0.0;
  }
  const ON_Surface& S = *turn.WorkSurface();
  // The work surface stays as it is through the projections (the grips move).
  const ON_ClosestPointRun run(S);
  const ON_SimpleArray<CRhinoGripObject*>& grips = turn.Grips();
  double R = 0.0;
  for (int k = 0; k < grips.Count(); k++) {
    CRhinoGripObject* grip = grips[k];
    const ON_3dPoint G = grip->Point().point;
    double u = 0.0, v = 0.0;
    // Closest projects the grip's current position onto the surface; otherwise the grip's own
    // surface parameters are used. A grip with neither is counted as stayed.
    const bool found = m_rule.point == MeshSurfacePoint::Closest ? S.GetClosestPoint(G, &u, &v)
                                                                 : grip->GetSurfaceParameters(u, v);
    if (!found) {
      turn.Stayed();
      continue;
    }
    // B is the surface point and n its normal there. Each move below is the offset from B to the
    // point found on the mesh.
    const ON_3dPoint B = S.PointAt(u, v);
    ON_3dVector n = S.NormalAt(u, v);
    // Where a line member's line meets nothing (beside a crease, where the
    // normal runs past the mesh's edge) the grip goes by a ratio of the way
    // to the mesh point nearest B when that is within the line's reach; else
    // it stays.
    auto to_closest = [&](double ratio) {
      ON_3dPoint M;
      const bool found = m_mesh.GetClosestPoint(B, &M) >= 0;
      if (!found || (m_rule.target != MeshTarget::ClosestPoint && M.DistanceTo(B) > m_rule.reach)) {
        // Nothing within the line's reach: the grip stays, its distance counts.
        if (found) R = std::max(R, M.DistanceTo(B));
        turn.Stayed();
        return;
      }
      grip->MoveGrip(ratio * (M - B));
      R = std::max(R, M.DistanceTo(B));
    };
    switch (m_rule.target) {
      case MeshTarget::NormalLine: {
        // The segment runs reach along +m and -m from B, so a unit normal with reach 5 gives a
        // segment 10 long. The crossing nearest B wins.
        const ON_3dVector m = m_rule.average == MeshAverage::CarriedNormals ? carried[(size_t)k] : n;
        ON_3dPoint hit;
        if (!NearestMeshCrossing(m_tree, B + m_rule.reach * m, B - m_rule.reach * m, B, hit)) {
          to_closest(1.0);
          break;
        }
        grip->MoveGrip(hit - B);
        R = std::max(R, hit.DistanceTo(B));
        break;
      }
      case MeshTarget::BlendLine: {
        // d blends the way from B to the control point with the unit normal. A control point 2
        // above B along n gives d=3n, which unitizes to n. Only distance_ratio of the way is
        // moved, so a ratio of 0.5 with a hit 4 away moves the grip 2 while R records 4.
        n.Unitize();
        ON_3dVector d = (G - B) + n;
        // A control point one unit behind its surface point has no line
        // direction: it goes to the nearest point as a miss does.
        ON_3dPoint hit;
        if (!d.Unitize() || !NearestMeshCrossing(m_tree, B + m_rule.reach * d, B - m_rule.reach * d, B, hit)) {
          to_closest(m_rule.distance_ratio);
          break;
        }
        grip->MoveGrip(m_rule.distance_ratio * (hit - B));
        R = std::max(R, hit.DistanceTo(B));
        break;
      }
      // The segment runs from the mesh point nearest B to the mesh centroid. R takes the distance
      // from B to that mesh point even when no move follows, and a miss leaves the grip without
      // counting it as stayed.
      case MeshTarget::CentroidLine: {
        ON_3dPoint M;
        if (m_mesh.GetClosestPoint(B, &M) < 0) break;
        R = std::max(R, B.DistanceTo(M));
        // The mesh point at the centroid itself gives no line.
        if (!m_centroid.IsValid() || M.DistanceTo(m_centroid) <= 0.0) break;
        ON_3dPoint hit;
        if (!NearestMeshCrossing(m_tree, M, m_centroid, B, hit)) break;
        grip->MoveGrip(hit - B);
        break;
      }
      // The reach check is skipped for this target, so the nearest mesh point is always taken when
      // one is found.
      case MeshTarget::ClosestPoint:
        to_closest(1.0);
        break;
      case MeshTarget::Vertical: {
        // A vertical line through B from 100 above the mesh box's top to 100 below its bottom, so
        // it crosses every height of the mesh.
        const ON_3dPoint a1(B.x, B.y, m_box.m_max.z + 100.0), a2(B.x, B.y, m_box.m_min.z - 100.0);
        ON_3dPointArray line;
        line.Append(a1);
        line.Append(a2);
        const ON_PolylineCurve curve(line);
        ON_SimpleArray<ON_Curve*> overlaps;
        ON_SimpleArray<ON_3dPoint> on_surface;
        const bool ok = RhinoCurveBrepIntersect(&curve, turn.WorkBrep(), m_rule.tolerance, overlaps, on_surface);
        // The overlap curves returned by the intersection are deleted here.
        for (ON_Curve* c : overlaps) delete c;
        if (!ok || on_surface.Count() < 1 || !m_tree) break;
        const ON_3dPoint pts[2] = {a1, a2};
        ON_SimpleArray<ON_CMX_EVENT> events;
        if (!m_tree->IntersectPolyline(2, pts, events, 0.0, 0.0) || events.Count() < 1) break;
        // Lowest (Lower) or highest (Upper); a later one wins only when
        // strictly beyond.
        auto beyond = [&](double a, double b) { return m_rule.lower ? a < b : a > b; };
        // Z is the extreme crossing with the work surface and H the extreme crossing with the
        // mesh. With Lower, surface crossings at z=3 and 5 give Z at 3, and mesh crossings at 1
        // and 4 give H at 1; H lies below Z, so the grip moves by (0,0,-2). A mesh not beyond the
        // surface gives no move.
        ON_3dPoint Z = on_surface[0];
        for (const ON_3dPoint& p : on_surface)
          if (beyond(p.z, Z.z)) Z = p;
        ON_3dPoint H = events[0].m_M[0].m_P;
        for (const ON_CMX_EVENT& e : events)
          if (beyond(e.m_M[0].m_P.z, H.z)) H = e.m_M[0].m_P;
        const ON_3dVector move = beyond(H.z, Z.z) ? H - Z : ON_3dVector(0, 0, 0);
        grip->MoveGrip(move);
        R = std::max(R, move.Length());
        // In turn 0 every grip that gets this far is recorded, including those moved by zero, for
        // the reselection after the loop.
        if (turn.Number() == 0) m_reached.push_back(turn.GripIndices()[k]);
        break;
      }
    }
  }
  return R;
}

// ------------------------------------------------------------ commands

namespace {

// Each member's settings: a few fields change from these defaults in DataOf. Without the escape
// hint the report text becomes kAttachReport.
struct MemberData {
  MeshAttachRule rule;
  bool escape_hint = true;
  bool help_key = true;
  // Grip pick: the result when no grip was added (a pick that does not
  // end with grips fails in every member).
  CRhinoCommand::result no_grip = CRhinoCommand::nothing;
  CRhinoCommand::result attached = CRhinoCommand::failure;
  bool japanese_half_width = false;  // Shureirk's report
};

// Fithor, Shureirk and Tiazouklil fail when no grip is picked; the other members end with nothing.
// Shureirk alone ends an attach with nothing rather than failure.
MemberData DataOf(MeshMember m) {
  MemberData d;
  switch (m) {
    case MeshMember::Fithor:
      d.rule.average = MeshAverage::Neighbours;
      d.no_grip = CRhinoCommand::failure;
      break;
    case MeshMember::Shureirk:
      d.rule.average = MeshAverage::CarriedNormals;
      d.help_key = false;
      d.no_grip = CRhinoCommand::failure;
      d.attached = CRhinoCommand::nothing;
      d.japanese_half_width = true;
      break;
    case MeshMember::Saliax:
      d.rule.target = MeshTarget::Vertical;
      break;
    case MeshMember::Tiazouklil:
      d.rule.target = MeshTarget::BlendLine;
      d.escape_hint = false;
      d.no_grip = CRhinoCommand::failure;
      break;
    case MeshMember::Brigrougrol:
      d.rule.point = MeshSurfacePoint::Closest;
      break;
    case MeshMember::Zeizund:
      d.rule.point = MeshSurfacePoint::Closest;
      d.rule.target = MeshTarget::CentroidLine;
      break;
    case MeshMember::Doubrasiar:
      d.rule.average = MeshAverage::InPlace;
      d.rule.target = MeshTarget::ClosestPoint;
      break;
    case MeshMember::Zipepir:
      d.rule.point = MeshSurfacePoint::Closest;
      d.rule.target = MeshTarget::ClosestPoint;
      break;
  }
  return d;
}

const TwoTexts kShureirkReport = {
    L"Calculating...%d revolution.Current maximam deviation %f Press Esc to cancel\n",
    L"計算しています。%dターン。現在の最大誤差%f 途中ｷｬﾝｾﾙは、Escape Key\n"};

}  // namespace

CRhinoCommand::result MeshAttachCommand(const ShellCommand& command, CRhinoDoc& doc, MeshMember member) {
  MemberData data = DataOf(member);
  const bool japanese = IsJapanese();

  // The control points of one surface.
  GripPickRequest req = GripPickRequest::Of(GripVariant::G);
  // Shureirk's Japanese prompt leaves out the 'H' help hint, as its help_key is false.
  req.prompt = {L"Select surface control points to attach",
                member == MeshMember::Shureirk
                    ? L"メッシュにアタッチさせる部分のコントロールポイントを選択"
                    : L"メッシュにアタッチさせる部分のコントロールポイントを選択。コマンドヘルプは'H'キー。"};
  req.command = data.help_key ? &command : nullptr;
  req.no_object_result = data.no_grip;
  CRhinoGetObject grips;
  // ratio refers into the rule itself, so a value set at either the grip prompt or the mesh prompt
  // reaches the step.
  double& ratio = data.rule.distance_ratio;
  if (member == MeshMember::Tiazouklil) {
    grips.AddCommandOptionNumber(japanese ? CRhinoCommandOptionName(L"DistanceRatio", L"移動距離ﾌｧｸﾀｰ")
                                          : RHCMDOPTNAME("DistanceRatio"),
                                 &ratio, Text(L"DistanceRatio", L"移動距離ﾌｧｸﾀｰを入力"));
    req.options_ask_again = true;
  }
  GripSelection sel;
  const GripPickOutcome pick = SingleSurfaceGripPick(req, sel, &grips);
  // A pick that does not proceed returns its own result, for example the member's no_grip result.
  if (!pick.proceed) return pick.result;

  // The mesh; options change and ask again.
  bool lower = true;
  const ON_Mesh* mesh = nullptr;
  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(member == MeshMember::Saliax ? Text(L"Select mesh", L"リファレンスとなるメッシュを選択")
                                                     : Text(L"Select mesh to attach to",
                                                            L"リファレンスとなるメッシュオブジェクトを選択"));
    go.SetGeometryFilter(ON::mesh_object);
    if (member == MeshMember::Saliax)
      go.AddCommandOptionToggle(
          japanese ? CRhinoCommandOptionName(L"Direction", L"上下方向") : RHCMDOPTNAME("Direction"),
          japanese ? CRhinoCommandOptionValue(L"Upper", L"上方向") : RHCMDOPTVALUE("Upper"),
          japanese ? CRhinoCommandOptionValue(L"Lower", L"下方向") : RHCMDOPTVALUE("Lower"), lower, &lower);
    if (member == MeshMember::Tiazouklil)
      go.AddCommandOptionNumber(japanese ? CRhinoCommandOptionName(L"DistanceRatio", L"移動距離ファクター")
                                         : RHCMDOPTNAME("DistanceRatio"),
                                &ratio, Text(L"DistanceRatio", L"移動距離ファクターを入力"));
    const CRhinoGet::result r = go.GetObjects(1, 1);
    // An option change builds the mesh prompt again with the current lower and ratio.
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::object || go.CommandResult() != CRhinoCommand::success || go.ObjectCount() < 1)
      return CRhinoCommand::failure;
    mesh = go.Object(0).Mesh();
    break;
  }
  if (!mesh) return CRhinoCommand::failure;
  data.rule.lower = lower;
  // The document tolerance is used by the surface intersection of the Vertical target.
  data.rule.tolerance = doc.AbsoluteTolerance();

  MeshAttachStep step(*mesh, data.rule);
  AttachLoopSettings settings = AttachLoopSettings::Surfaces();
  if (!data.escape_hint) settings.texts.report = kAttachReport;
  // Set after the escape-hint line, so Shureirk's report is used whenever its flag is set.
  if (data.japanese_half_width) settings.texts.report = kShureirkReport;
  settings.attached_result = data.attached;
  const AttachOutcome out = AttachRevolutionLoop(doc, sel.owner, sel.list.m_grips, step, settings);

  // Saliax: the grips that reached the mesh in turn 0 are selected again on
  // the new surface.
  if (member == MeshMember::Saliax && out.replacement) {
    CRhinoObject* o = out.replacement;
    o->EnableGrips(true);
    ON_SimpleArray<CRhinoGripObject*> all;
    o->GetGrips(all);
    // Every grip of the new surface is unselected first; then only recorded indices inside the
    // grip count are selected.
    for (CRhinoGripObject* g : all) g->Select(false, true, true, false);
    for (int index : step.Reached())
      if (index >= 0 && index < all.Count()) all[index]->Select(true, true, true, false);
    doc.Redraw();
  }
  return out.result;
}

// Each grip goes by the offset from its closest point on the work curve to the mesh point nearest
// there. A grip without either closest point is skipped and does not count as stayed. Returns the
// longest move.
double CurveMeshAttachStep::Turn(AttachTurn& turn) {
  const ON_Curve* K = turn.WorkCurve();
  if (!K) return 0.0;
  double R = 0.0;
  for (CRhinoGripObject* g : turn.Grips()) {
    double t = 0.0;
    if (!K->GetClosestPoint(g->Point().point, &t)) continue;
    const ON_3dPoint Q = K->PointAt(t);
    ON_MESH_POINT C;
    if (!m_mesh.GetClosestPoint(Q, &C)) continue;
    const ON_3dVector move = C.m_P - Q;
    g->MoveGrip(move);
    R = std::max(R, move.Length());
  }
  return R;
}

}  // namespace kit
