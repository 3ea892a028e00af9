// Laifuskeil: round-headed prongs placed on a surface or polysurface, one at
// each click: a tapered shank along the face normal sunk 0.2 into the base,
// a round head and a flat foot, merged into one surface or joined. The
// prong a click would make follows the cursor.
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandLaifuskeil : public kit::ShellCommand {
 public:
  CCommandLaifuskeil() : kit::ShellCommand("Laifuskeil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Laifuskeil)

namespace {

// The option values of a run, kept from click to click.
struct ProngValues {
  bool flip = false;
  double diameter = 0.5;
  double height = 0.5;
  double taper = 1.0;
  double round = 0.5;
  double head_scale = 0.5;
  bool single_surface = true;
  double merge_round = 0.01;
};

// The options of the location prompt; FactorOfScaleRoundHead only while
// RoundFactor > 1, MergeRoundFactor only while SingleSurface is Yes.
std::vector<kit::SolidOption> ProngOptions(ProngValues& v) {
  using kit::SolidOption;
  SolidOption head_scale =
      SolidOption::Number(L"FactorOfScaleRoundHead", L"先端の丸め部分のｽｹｰﾙ", &v.head_scale, 0.01, 1,
                          L"Round head height factor 0.01 to 1.0", L"0.01から1.0の間で数値を入力");
  head_scale.offered = [&v] { return v.round > 1.0; };
  SolidOption merge_round = SolidOption::Number(L"MergeRoundFactor", L"マージ時の丸め", &v.merge_round, 0.01, 1,
                                                L"MergeRoundFactor 0.01to1", L"0.01から1の間で数値を入力");
  merge_round.offered = [&v] { return v.single_surface; };
  // The round factor goes by "RoundFactor" behind its Japanese name.
  const wchar_t* round_name = kit::IsJapanese() ? L"RoundFactor" : L"Round_factor";
  return {
      SolidOption::Toggle(L"Flip", L"反転", &v.flip),
      SolidOption::Number(L"Diameter", L"爪の直径", &v.diameter, 0.01, 100, L"Diameter", L"直径を入力"),
      SolidOption::Number(L"Height", L"爪の長さ", &v.height, 0.01, 100, L"Height", L"長さを入力"),
      SolidOption::Number(L"TaperFactor", L"テーパーファクター", &v.taper, 0.01, 2, L"TaperFactor 0.01to2",
                          L"0.01から2の間で数値を入力"),
      SolidOption::Number(round_name, L"先端の丸め", &v.round, 0.01, 5, L"Round_factor 0.01to5",
                          L"0.01から5の間で数値を入力"),
      head_scale,
      SolidOption::Toggle(L"SingleSurface", L"シングルサーフェスで出力", &v.single_surface),
      merge_round,
  };
}

// The pieces of the prong at P on the base (the foot cap only with
// `with_foot`) and its footprint circle. False when P is nearest an edge or
// a vertex of the base, or a piece cannot be made.
bool ProngPieces(const ON_Brep& base, const ON_3dPoint& P, const ProngValues& v, bool with_foot,
                 kit::SolidPieces& pieces, ON_Circle& footprint) {
  ON_COMPONENT_INDEX ci;
  double s = 0, t = 0;
  RhinoBrepClosestPoint(base, P, &ci, &s, &t, nullptr, 0.0);
  const ON_BrepFace* face = base.Face(ci);
  if (!face) return false;
  const ON_3dPoint W = face->PointAt(s, t);
  const ON_3dVector n = face->NormalAt(s, t);
  const ON_Plane plane(W, n);
  const double r = v.diameter / 2;
  footprint = ON_Circle(plane, r);
  ON_Circle foot(plane, r + (r - r * v.taper) * 0.2 / v.height);  // the taper continued below the surface
  ON_Circle top(plane, r * v.taper);

  // The face normal at W, found again.
  ON_3dVector nw = n;
  if (RhinoBrepClosestPoint(base, W, &ci, &s, &t, nullptr, 0.0))
    if (const ON_BrepFace* at_w = base.Face(ci)) nw = at_w->NormalAt(s, t);
  const double q = v.flip ? -1.0 : 1.0;
  foot.Translate(nw * (-0.2 * q));
  if (with_foot) pieces.cap.reset(kit::RailRevolvedCap(foot, ON_Line(foot.Center(), foot.Center() + foot.Normal())));
  const double up = kit::CircleFacingSign(nw, n, 1) * q;
  if (v.height != 0) top.Translate(n * (up * v.height));
  pieces.wall.reset(kit::RuledWall(foot, top, v.height + 0.2));
  const ON_3dPoint apex = top.Center() + n * (up * v.round * top.Radius());
  pieces.head.reset(
      kit::RevolvedHead(kit::RoundHeadProfile(top, apex, v.round > 1.0, v.head_scale), ON_Line(apex, top.Center())));
  return pieces.wall && pieces.head && (!with_foot || pieces.cap);
}

}  // namespace

// The prong a click at the cursor would make, shaded, with its footprint
// and its diameter beside the cursor.
class CHalvikGetPoint : public CRhinoGetPoint {
 public:
  ~CHalvikGetPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override;

  const ON_Brep* m_base = nullptr;  // not owned
  ProngValues m_values;
};

void CHalvikGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  kit::SolidPieces pieces;
  ON_Circle footprint;
  if (doc && m_base && ProngPieces(*m_base, pt, m_values, false, pieces, footprint)) {
    const double tol = doc->AbsoluteTolerance();
    RhinoJoinBreps(*pieces.wall, *pieces.head, tol, true);
    std::unique_ptr<ON_Brep> prong(RhinoBrepCapPlanarHoles(pieces.wall.get(), tol));
    kit::CursorValueLabel(dp, pt, kit::FormatValueLabel(L"current size %f", m_values.diameter, 18),
                          20.0 + 60.0 * m_values.diameter);
    dp.DrawCircle(footprint);
    if (prong) {
      ON_SimpleArray<const ON_Brep*> shaded;
      shaded.Append(prong.get());
      dp.DrawShadedBreps(shaded);
    }
  }
  if (doc) doc->Redraw();
}

CRhinoCommand::result CCommandLaifuskeil::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::success;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select surface of polysurface to orient on",
                      L"爪を配置するサーフェス、または、ポリサーフェスを選択。コマンドヘルプは'H'キー。", 1,
                      1) != CRhinoGet::object ||
      go.ObjectCount() < 1)
    return CRhinoCommand::success;
  const CRhinoObjRef picked = go.Object(0);
  if (const CRhinoObject* obj = picked.Object()) const_cast<CRhinoObject*>(obj)->Select(false, true, true, false);
  const ON_Brep* base = picked.Brep();
  if (!base) return CRhinoCommand::success;

  ProngValues values;
  for (;;) {
    CHalvikGetPoint gp;
    gp.m_base = base;
    gp.m_values = values;
    gp.Constrain(*base, -1, -1, false);
    kit::AddSolidOptions(gp, ProngOptions(values), kit::SolidPrompt::change);
    gp.SetCommandPrompt(kit::Text(L"Location of plong", L"配置するサーフェス、またはポリサーフェス上をクリック"));
    const CRhinoGet::result res = gp.GetPoint();
    if (res == CRhinoGet::option) continue;
    if (res != CRhinoGet::point) break;
    kit::SolidPieces pieces;
    ON_Circle footprint;
    if (ProngPieces(*base, gp.Point(), values, true, pieces, footprint)) {
      // Merged into one surface, or joined: only a closed polysurface is a prong.
      std::unique_ptr<ON_Brep> prong(kit::CombineSolidPieces(pieces, values.single_surface, values.merge_round,
                                                             doc->AbsoluteTolerance(), doc->AngleToleranceRadians()));
      if (prong) doc->AddBrepObject(*prong, nullptr, nullptr, false);
    }
    doc->Redraw();
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
