// The mesh offset surface builder and its two commands.
#include "kit/grips/mesh_offset_builder.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

#include "kit/grips/mesh_attach.h"

namespace kit {

namespace {

const ON_3dPoint kWorkingPoint(100, 100, 100);

const TwoTexts kPluralSections = {L"Error!!! Plural number of curves.\n",
                                  L"Error!!! 断面の数が、一箇所に２本以上あります。\n"};
const TwoTexts kSplitFailed = {L"Error!!! fail to split curve.\n", L"Error!!! 曲線の切断に失敗しました。\n"};
const TwoTexts kNoSurface = {L"Error!!! No surface was made at this offset.\n",
                              L"Error!!! このオフセットではサーフェスを作成できませんでした。\n"};
const TwoTexts kNotASurface = {L"Error!!! Select control points of a surface.\n",
                               L"Error!!! サーフェスのコントロールポイントを選択してください\n"};

void Say(const TwoTexts& t) { RhinoApp().PrintText(ON_wString(t.Get()).ToUtf8()); }

const TwoTexts kStrays = {L"Error!!! The surface strays %f from the offset mesh (fit tolerance %f): not added.\n",
                          L"Error!!! サーフェスがオフセットメッシュから %f 離れています（許容差 %f）。追加しません。\n"};

// How far a finished surface may stray from the offset mesh: a coarse net
// (12 x 12 points on a sphere of 9.5) sags about 0.1 between its attached
// control points; a surface fallen into the mesh strays whole units.
constexpr double kOffsetFitTolerance = 0.5;
constexpr int kStraySamples = 24;  // per direction

// The largest distance of the surface's points on a grid from the mesh
// (infinite when a point has no closest place).
double StrayFromMesh(const ON_Surface& s, const ON_Mesh& mesh) {
  double worst = 0.0;
  const ON_Interval u = s.Domain(0), v = s.Domain(1);
  for (int i = 0; i <= kStraySamples; i++)
    for (int j = 0; j <= kStraySamples; j++) {
      const ON_3dPoint P =
          s.PointAt(u.ParameterAt((double)i / kStraySamples), v.ParameterAt((double)j / kStraySamples));
      ON_3dPoint M;
      if (mesh.GetClosestPoint(P, &M) < 0) return INFINITY;
      worst = std::max(worst, P.DistanceTo(M));
    }
  return worst;
}

// The network codes' messages (English only).
const wchar_t* NetworkMessage(int code) {
  switch (code) {
    case 1: return L"curve sorter failed\n";
    case 2: return L"network initializing failed\n";
    case 3: return L"failed to build surface\n";
    default: return L"network surface is not valid\n";
  }
}

// A mesh's points are good to single precision (scans come as STL, which
// stores them so): points a few units of it, of the mesh's size, apart are
// one point.
constexpr double kMeshPointPrecision = 4 * FLT_EPSILON;
// Ends of a section's segments this near each other, once welded, meet.
constexpr double kWeldedEnds = 1e-9;

// The mesh's own tolerance: the precision of its points at its size.
double MeshTolerance(const ON_Mesh& mesh) {
  ON_BoundingBox box;
  if (!mesh.GetTightBoundingBox(box, false, nullptr)) return kWeldedEnds;
  return std::max(kWeldedEnds, kMeshPointPrecision * box.Diagonal().Length());
}

// The segments with their ends welded: ends within `tol` of each other
// become the first of them, and a segment whose ends weld into one point is
// left out. A fine mesh cut near its vertices gives segments far shorter
// than any join tolerance, which would break the loop where they stand.
std::vector<ON_Line> Welded(const ON_SimpleArray<ON_Line>& segments, double tol) {
  std::vector<ON_3dPoint> ends;
  for (const ON_Line& s : segments) ends.push_back(s.from), ends.push_back(s.to);
  // Ends sorted along x: only those within tol along x can weld.
  std::vector<size_t> order(ends.size());
  for (size_t i = 0; i < order.size(); i++) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ends[a].x < ends[b].x; });
  std::vector<size_t> root(ends.size());
  for (size_t i = 0; i < root.size(); i++) root[i] = i;
  auto find = [&](size_t i) {
    while (root[i] != i) i = root[i] = root[root[i]];
    return i;
  };
  for (size_t a = 0; a < order.size(); a++)
    for (size_t b = a + 1; b < order.size() && ends[order[b]].x - ends[order[a]].x <= tol; b++)
      if (ends[order[a]].DistanceTo(ends[order[b]]) <= tol) {
        const size_t ra = find(order[a]), rb = find(order[b]);
        root[std::max(ra, rb)] = std::min(ra, rb);
      }
  std::vector<ON_Line> out;
  for (size_t i = 0; i + 1 < ends.size(); i += 2) {
    const size_t a = find(i), b = find(i + 1);
    if (a != b) out.emplace_back(ends[a], ends[b]);
  }
  return out;
}

// The cut of `mesh` by the plane through P normal to N, joined into
// curves at the mesh's own tolerance; the longest (a later one only when
// strictly longer) or null.
std::unique_ptr<ON_Curve> Section(const ON_Mesh& mesh, const ON_3dPoint& P, const ON_3dVector& N) {
  ON_PlaneEquation plane;
  ON_SimpleArray<ON_Line> segments;
  if (!plane.Create(P, N) || !mesh.IntersectPlane(plane, segments)) return nullptr;
  std::vector<std::unique_ptr<ON_LineCurve>> lines;
  ON_SimpleArray<const ON_Curve*> in;
  for (const ON_Line& s : Welded(segments, MeshTolerance(mesh))) {
    lines.emplace_back(new ON_LineCurve(s.from, s.to));
    in.Append(lines.back().get());
  }
  ON_SimpleArray<ON_Curve*> joined;
  ON_JoinCurves(in, joined, kWeldedEnds);
  if (joined.Count() < 1) return nullptr;
  if (joined.Count() > 1) Say(kPluralSections);
  int best = 0;
  double best_length = -1.0;
  for (int i = 0; i < joined.Count(); i++) {
    double length = 0.0;
    joined[i]->GetLength(&length, 1e-8);
    if (length > best_length) {
      best_length = length;
      best = i;
    }
  }
  std::unique_ptr<ON_Curve> out(joined[best]);
  for (int i = 0; i < joined.Count(); i++)
    if (i != best) delete joined[i];
  return out;
}

// A 100 x 100 square of the plane through the working point normal to N.
std::unique_ptr<ON_Brep> Splitter(const ON_3dVector& N) {
  const ON_Plane plane(kWorkingPoint, N);
  const ON_PlaneSurface square(plane, ON_Interval(-50, 50), ON_Interval(-50, 50));
  return std::unique_ptr<ON_Brep>(square.BrepForm());
}

// A section piece rebuilt to degree 3 and moved back; null when it cannot
// be rebuilt.
ON_Curve* Rebuilt(const ON_Curve& c, int points, const ON_Xform& back) {
  ON_NurbsCurve* r = RhinoRebuildCurve(&c, 3, points);
  if (r) r->Transform(back);
  return r;
}

}  // namespace

MeshOffsetEnd MeshOffsetSurfaceBuilder(CRhinoDoc& doc, double offset, const ON_Mesh& mesh, const ON_Xform& move,
                                       const ON_Xform& back, int profile_count, int curve_point_count,
                                       int u_point_count, int v_point_count, bool show_curves) {
  // 1. The sectioning mesh at the working point and the target where the
  // mesh lies (kept hidden in the document when offset).
  std::unique_ptr<ON_Mesh> section(offset == 0.0 ? mesh.Duplicate() : RhinoMeshOffset(&mesh, offset));
  std::unique_ptr<ON_Mesh> target(offset == 0.0 ? mesh.Duplicate() : RhinoMeshOffset(&mesh, offset));
  if (!section || !target || !section->Transform(move)) return MeshOffsetEnd::no_surface;
  if (offset != 0.0) {
    if (CRhinoMeshObject* hidden = doc.AddMeshObject(*target)) doc.HideObject(CRhinoObjRef(hidden));
  }
  target->MeshTree(true);
  const double tol = doc.AbsoluteTolerance(), angle_tol = doc.AngleToleranceRadians();

  std::vector<std::unique_ptr<ON_Curve>> network;
  auto add = [&](ON_Curve* c) {
    if (c) network.emplace_back(c);
  };
  // 2. Section A, across world X, split by the square across world Y: at
  // least two pieces.
  {
    std::unique_ptr<ON_Curve> a = Section(*section, kWorkingPoint, ON_3dVector(1, 0, 0));
    std::unique_ptr<ON_Brep> splitter = Splitter(ON_3dVector(0, 1, 0));
    ON_SimpleArray<ON_Curve*> pieces;
    if (!a || !splitter || !RhinoCurveSplit(a.get(), splitter.get(), tol, angle_tol, pieces) || pieces.Count() < 2) {
      for (ON_Curve* c : pieces) delete c;
      Say(kSplitFailed);
      return MeshOffsetEnd::no_surface;
    }
    for (ON_Curve* c : pieces) {
      add(Rebuilt(*c, curve_point_count, back));
      delete c;
    }
  }
  // 3. Section B, across world Y, split by the square across world X: any
  // valid pieces.
  {
    std::unique_ptr<ON_Curve> b = Section(*section, kWorkingPoint, ON_3dVector(0, 1, 0));
    std::unique_ptr<ON_Brep> splitter = Splitter(ON_3dVector(1, 0, 0));
    ON_SimpleArray<ON_Curve*> pieces;
    if (b && splitter) RhinoCurveSplit(b.get(), splitter.get(), tol, angle_tol, pieces);
    for (ON_Curve* c : pieces) {
      if (c->IsValid()) add(Rebuilt(*c, curve_point_count, back));
      delete c;
    }
  }
  // 4. Profiles between the bottom and the top, evenly spaced.
  {
    ON_BoundingBox box;
    section->GetTightBoundingBox(box, false, nullptr);
    const ON_3dPoint C = box.Center();
    ON_3dPoint top, bottom;
    section->GetClosestPoint(ON_3dPoint(C.x, C.y, box.m_max.z), &top);
    section->GetClosestPoint(ON_3dPoint(C.x, C.y, box.m_min.z), &bottom);
    const ON_3dVector axis = top - bottom;
    const int n = profile_count;
    for (int i = 1; i <= n; i++) {
      const ON_3dPoint P((i * ON_3dVector(top) + (n + 1 - i) * ON_3dVector(bottom)) * (1.0 / (n + 1)));
      if (std::unique_ptr<ON_Curve> c = Section(*section, P, axis)) add(Rebuilt(*c, curve_point_count, back));
    }
  }
  // 5. The sectioning mesh has served.
  section.reset();

  // 6. The network surface, rebuilt to the point counts.
  ON_SimpleArray<const ON_Curve*> curves;
  for (const auto& c : network) curves.Append(c.get());
  ON_NurbsSurface net;
  const int code = RhinoNetworkSurface(curves, 0, net, 0.001, 0.01, 0);
  CRhinoObject* surface = nullptr;
  if (code == 0) {
    std::unique_ptr<ON_NurbsSurface> rebuilt(RhinoRebuildSurface(&net, 3, 3, u_point_count, v_point_count));
    if (rebuilt) surface = doc.AddSurfaceObject(*rebuilt);
    if (surface) surface->EnableGrips(true);
  }
  // 7. The curves, when asked for, whatever came of the surface.
  if (show_curves)
    for (const auto& c : network) doc.AddCurveObject(*c);
  network.clear();
  if (code != 0) RhinoApp().PrintText(ON_wString(NetworkMessage(code)).ToUtf8());
  if (!surface) {
    doc.Redraw();
    return MeshOffsetEnd::no_surface;
  }

  // 8. The grips are those of the surface just added, whatever else shows
  // grips.
  ON_SimpleArray<CRhinoGripObject*> grips;
  surface->GetGrips(grips);
  const ON_Surface* s = CRhinoObjRef(surface).Surface();
  std::unique_ptr<ON_Brep> form(s ? s->BrepForm() : nullptr);
  if (grips.Count() < 1 || !form) {
    Say(kNotASurface);
    doc.Redraw();
    return MeshOffsetEnd::surface;
  }

  // 9. Every grip along its normal, 5 either way, onto the target.
  MeshAttachRule rule;
  rule.reach = 5.0;
  MeshAttachStep step(*target, rule);
  AttachLoopSettings settings = AttachLoopSettings::Surfaces();
  settings.texts.report = kOffsetBuilderReport;
  settings.texts.worse = kOffsetBuilderWorseTurn;
  settings.grips_off_after_replace = true;
  const AttachOutcome out = AttachRevolutionLoop(doc, surface, grips, step, settings);
  if (out.end == AttachEnd::escape) return MeshOffsetEnd::cancelled;

  // 10. A surface that strays from the offset (fallen into the mesh where
  // the grips found nothing to attach to) is no offset surface.
  CRhinoObject* made = out.replacement ? out.replacement : surface;
  const ON_Surface* result = CRhinoObjRef(made).Surface();
  const double stray = result ? StrayFromMesh(*result, *target) : INFINITY;
  if (!(stray <= kOffsetFitTolerance)) {
    RhinoApp().Print(kStrays.Get(), stray, kOffsetFitTolerance);
    doc.DeleteObject(CRhinoObjRef(made));
    doc.Redraw();
    return MeshOffsetEnd::no_surface;
  }
  return MeshOffsetEnd::surface;
}

CRhinoCommand::result MeshOffsetCommand(const ShellCommand& command, CRhinoDoc& doc, bool thickness) {
  const bool japanese = IsJapanese();
  int curve_points = 15, profiles = 1, u_points = 100, v_points = 100;
  bool show_curves = false;
  auto offer = [&](CRhinoGet& g) {
    auto name = [&](const wchar_t* english, const wchar_t* japanese_english, const wchar_t* local) {
      return japanese ? CRhinoCommandOptionName(japanese_english, local) : CRhinoCommandOptionName(english, english);
    };
    g.AddCommandOptionInteger(name(L"CurvePointCount", L"CV_count", L"曲線リビルド時のコントロールポイント数"),
                              &curve_points, Text(L"CurvePointCount", L"曲線リビルド時コントロールポイントの数"), 4,
                              1000);
    g.AddCommandOptionInteger(name(L"ProfileCrvCount", L"ProfileCrv_count", L"使用する断面曲線の数"), &profiles,
                              Text(L"Profile curve count", L"使用する断面曲線の数"), 1, 10);
    g.AddCommandOptionInteger(name(L"UPointCount", L"U_cv_count", L"Ｕ方向のポイント数"), &u_points, nullptr, 4,
                              1000);
    g.AddCommandOptionInteger(name(L"VPointCount", L"V_cv_count", L"Ｖ方向のポイント数"), &v_points, nullptr, 4,
                              1000);
    g.AddCommandOptionToggle(name(L"Show_curves", L"Show_curves", L"曲線を検証"),
                             japanese ? CRhinoCommandOptionValue(L"No", L"いいえ") : RHCMDOPTVALUE("No"),
                             japanese ? CRhinoCommandOptionValue(L"Yes", L"はい") : RHCMDOPTVALUE("Yes"), show_curves,
                             &show_curves);
  };

  // 1. The mesh, with the options.
  bool changed = false;
  CRhinoObjRef picked;
  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(Text(L"Select mesh", L"メッシュを選択。コマンドヘルプは'H'キー。"));
    go.SetGeometryFilter(ON::mesh_object);
    go.AcceptString(true);
    offer(go);
    const CRhinoGet::result r = go.GetObjects(1, 1);
    if (r == CRhinoGet::option) {
      changed = true;
      continue;
    }
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
    picked = go.Object(0);
    break;
  }
  const ON_Mesh* mesh = picked.Mesh();
  if (!mesh) return CRhinoCommand::failure;
  // 2. The options once more, unless they were seen at the mesh prompt.
  if (!changed) {
    for (;;) {
      CRhinoGetOption gopt;
      gopt.SetCommandPrompt(Text(L"Select option", L"オプションを選択"));
      offer(gopt);
      if (gopt.GetOption() != CRhinoGet::option) break;
    }
  }
  // 3. The mesh is unselected and measured.
  if (CRhinoObject* o = const_cast<CRhinoObject*>(picked.Object())) o->Select(false, true, true, false);
  ON_BoundingBox box;
  if (!mesh->GetTightBoundingBox(box, false, nullptr)) return CRhinoCommand::failure;
  const ON_3dVector extent = box.Diagonal();

  // 4. and 5. The distances.
  CRhinoGetNumber gn;
  gn.SetCommandPrompt(Text(L"Offset distance", L"オフセット距離を入力"));
  gn.SetDefaultNumber(0.01 * std::max({extent.x, extent.y, extent.z}));
  if (gn.GetNumber() != CRhinoGet::number) {
    doc.Redraw();
    return CRhinoCommand::failure;
  }
  const double d = gn.Number();
  double t = 0.0;
  if (thickness) {
    gn.SetCommandPrompt(Text(L"Thickness", L"厚みを入力"));
    gn.SetDefaultNumber(0.4);
    if (gn.GetNumber() != CRhinoGet::number) return CRhinoCommand::failure;
    t = gn.Number();
  }

  // 6. One call, or two; a call that adds no surface fails the command.
  const ON_Xform move = ON_Xform::TranslationTransformation(kWorkingPoint - box.Center());
  const ON_Xform back = ON_Xform::TranslationTransformation(box.Center() - kWorkingPoint);
  const ON_Mesh copy(*mesh);  // the picked mesh may move in the table as objects are added
  bool all_made = true;
  MeshOffsetEnd end =
      MeshOffsetSurfaceBuilder(doc, -d, copy, move, back, profiles, curve_points, u_points, v_points, show_curves);
  if (end == MeshOffsetEnd::no_surface) Say(kNoSurface);
  all_made = end != MeshOffsetEnd::no_surface;
  if (thickness && end != MeshOffsetEnd::cancelled) {
    end = MeshOffsetSurfaceBuilder(doc, -d - t, copy, move, back, profiles, curve_points, u_points, v_points,
                                   show_curves);
    if (end == MeshOffsetEnd::no_surface) Say(kNoSurface);
    all_made = all_made && end != MeshOffsetEnd::no_surface;
  }
  return all_made ? CRhinoCommand::success : CRhinoCommand::failure;
}

}  // namespace kit
