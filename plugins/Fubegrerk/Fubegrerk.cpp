// Fubegrerk: round-headed prongs on stone circles over one surface, all
// leaning along the normal of a reference plane taken from a picked curve.
// Slant keeps the prong's circles in the girdle plane; Flat first turns the
// girdle so that its normal follows the reference direction.
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandFubegrerk : public kit::ShellCommand {
 public:
  CCommandFubegrerk() : kit::ShellCommand("Fubegrerk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Fubegrerk)

CRhinoCommand::result CCommandFubegrerk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  kit::SkeletonSetup setup;
  setup.base = kit::SolidBase::surface;
  setup.circle_prompt_en = L"Select circles to extrude";
  setup.circle_prompt_ja = L"円柱を押し出す円を選択。コマンドヘルプは'J'キー。";
  setup.base_prompt_en = L"Select base surface";
  setup.base_prompt_ja = L"ベースとなるサーフェスを選択";
  setup.group_select = false;
  setup.tie_sign = 1;
  kit::CircleSolidSkeleton frame(*this, *doc, setup, false);

  bool slant = false;
  // These are the default sizes. head_scale is used only when roundness is above 1.
  double hight = 0.6, taper = 1.0, roundness = 0.5, head_scale = 0.5, inner = 0.2;
  kit::SolidOption prong = kit::SolidOption::Toggle(L"Prong", L"爪のタイプ", &slant);
  prong.off_en = L"Flat";
  prong.off_ja = L"平行";
  prong.on_en = L"Slant";
  prong.on_ja = L"スラント";
  kit::SolidOption scale_option = kit::SolidOption::Number(
      L"FactorOfScaleRoundHead", L"先端の丸め部分のスケール", &head_scale, 0.01, 1.0,
      L"Round head height factor 0.01 to 1.0", L"0.0１から１.0の間で数値を入力", L"0.01から1.0の間で数値を入力");
  // The head-scale option is offered only while roundness is above 1, the same test that build
  // passes to RoundHeadProfile.
  scale_option.offered = [&roundness] { return roundness > 1.0; };
  frame.Options() = {
      frame.FlipOption(),
      prong,
      kit::SolidOption::Number(L"Hight", L"爪の長さ", &hight, 0.1, 100, L"Hight", L"長さを入力"),
      kit::SolidOption::Number(L"TaperFactor", L"テーパーファクター", &taper, 0.01, 2, L"Taper factor 0.01 to 2",
                               L"0.0１から２の間で数値を入力", L"0.01から2の間で数値を入力"),
      kit::SolidOption::Number(L"Roundness", L"先端の丸め", &roundness, 0.01, 5, L"Head roundness 0.01 to 5",
                               L"0.0１から５の間で数値を入力", L"0.01から5の間で数値を入力"),
      scale_option,
      kit::SolidOption::Number(L"InnerLength", L"内側の長さ", &inner, 0, ON_UNSET_VALUE, L"Inner length",
                               L"内側の長さを入力"),
      frame.SingleSurfaceOption(),
      frame.MergeRoundnessOption(L"0.0１から１の間で数値を入力", L"0.01から1の間で数値を入力"),
  };

  // Reference plane through three points of the picked curve; its normal N
  // is kept turned to the side of each stone's surface normal.
  ON_Plane reference;
  // N is set by pick_reference and then flipped in place inside build, so the sign chosen for one
  // circle carries over to the next.
  ON_3dVector N;
  auto pick_reference = [&]() -> CRhinoCommand::result {
    CRhinoGetObject go;
    go.EnablePreSelect(false, true);
    go.SetGeometryFilter(ON::curve_object);
    go.AcceptString(false);
    const CRhinoGet::result rc = kit::AskObjects(
        go, *this, L"Select circle or not straight curve to orient", L"向きを合わせる曲線(円など)を選択", 1, 1,
        [&](CRhinoGetObject& g) { frame.AddOptions(g, kit::SolidPrompt::reference); });
    // Any answer other than a picked object fails the command before the reference plane is set.
    if (rc != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
    const CRhinoObjRef& ref = go.Object(0);
    // The picked reference curve is unselected.
    if (const CRhinoObject* obj = ref.Object()) const_cast<CRhinoObject*>(obj)->Select(false, true, true, false);
    const ON_Curve* curve = ref.Curve();
    if (!curve) return CRhinoCommand::failure;
    double t0 = 0, t1 = 0;
    curve->GetDomain(&t0, &t1);
    const ON_3dPoint p0 = curve->PointAt(t0);
    // The plane goes through the curve's start and the points at one third and two thirds of its
    // domain. A straight curve gives three points on one line, and CreateFromPoints then fails.
    const ON_3dPoint p1 = curve->PointAt(t0 + (t1 - t0) * 0.33333333);
    const ON_3dPoint p2 = curve->PointAt(t0 + (t1 - t0) * 0.66666666);
    if (!reference.CreateFromPoints(p0, p1, p2) || !reference.IsValid()) return CRhinoCommand::failure;
    N = reference.zaxis;
    return CRhinoCommand::success;
  };

  auto build = [&](const kit::CircleSite& site, kit::SolidPieces& pieces) {
    // The flip option reverses every offset along a normal by the sign f.
    const double f = frame.flip ? -1.0 : 1.0;
    const ON_3dPoint C = site.sc.center;
    const double r = site.sc.radius;
    const ON_3dVector ns = site.N;
    // The wall's taper is continued below the girdle for the inner length. For example, r 1, taper
    // 0.5, inner 0.2 and hight 0.6 give rb = 1 + 0.5·0.2/0.6 ≈ 1.167 and rt 0.5. Hight's lower
    // limit is 0.1, so the division is never by zero.
    const double rb = r + (r - r * taper) * inner / hight;
    const double rt = r * taper;

    ON_Circle girdle = site.sc.circle;
    ON_3dVector np = reference.zaxis;
    if (!slant) {
      // The reference normal is reversed when its sum with the stone normal is shorter than 1. For
      // unit vectors, that means they are more than 120 degrees apart.
      if ((ns + np).Length() < 1.0) np = -np;
      ON_Xform turn;
      // In Flat mode, the girdle is turned about its centre from the stone normal to the reference
      // normal, and a failed rotation skips this circle.
      if (!turn.Rotation(ns, np, C) || !girdle.Transform(turn)) return false;
    }
    const ON_3dVector nc = girdle.Normal();
    // s is -1 when the girdle normal and the stone normal are more than about 120 degrees apart.
    // Both circles are then reversed, and every later offset along a normal changes sign.
    const double s = (ns + nc).Length() >= 1.0 ? 1.0 : -1.0;
    // A base radius <= 0 leaves B no valid circle: its cap fails below, after
    // the kept reference direction has been turned for this circle.
    ON_Circle B(girdle.Plane(), C, rb);
    ON_Circle T(girdle.Plane(), C, rt);
    if (s < 0) {
      B.Reverse();
      T.Reverse();
    }
    // The base circle sinks by the inner length, along the stone normal in Slant mode and along
    // the turned reference normal in Flat mode.
    B.Translate(-f * s * inner * (slant ? ns : np));
    if ((ns + N).Length() < 1.0) N = -N;
    pieces.cap.reset(kit::RailRevolvedCap(B, ON_Line(B.Center(), B.Center() + N)));
    if (!pieces.cap) return false;
    // The top circle rises by the prong length along the kept reference normal N.
    T.Translate(f * s * hight * N);
    // The ruled wall joins the base and top circles over the full length, inner plus hight.
    pieces.wall.reset(kit::RuledWall(B, T, inner + hight));
    // The apex lies past the top by roundness times the top radius along the girdle normal; for
    // example, roundness 0.5 and rt 0.5 put it 0.25 beyond.
    const ON_3dPoint apex = T.Center() + (f * roundness * rt) * nc;
    pieces.head.reset(
        kit::RevolvedHead(kit::RoundHeadProfile(T, apex, roundness > 1.0, head_scale), ON_Line(apex, T.Center())));
    // The circle counts as built only if the wall, the head and the cap all exist.
    return pieces.wall && pieces.head && pieces.cap;
  };

  // frame.Run receives the reference step and the solid builder.
  return frame.Run(build, pick_reference);
}
