// Neivuth: hemisphere-headed prongs on stone circles reduced by an offset:
// a straight cylinder of the reduced radius from the cap to the head circle
// and a round head on the stone circle's plane (shifted along the axis).
#include "kit/stones/seat_solids.h"
#include "kit/shell/shell.h"

class CCommandNeivuth : public kit::ShellCommand {
 public:
  CCommandNeivuth() : kit::ShellCommand("Neivuth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Neivuth)

CRhinoCommand::result CCommandNeivuth::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  kit::SkeletonSetup setup;
  setup.base = kit::SolidBase::brep;
  setup.circle_prompt_en = L"Select circles to extrude";
  setup.circle_prompt_ja = L"半球を押し出す円を選択。コマンドヘルプは'J'キー。";
  setup.base_prompt_en = L"Select base surface or polysurface";
  setup.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  setup.tie_sign = 1;
  kit::CircleSolidSkeleton frame(*this, *doc, setup, /*flip_default=*/true);

  // Defaults for the options. The option ranges are offset 0 to 2, Hight 0.1 to 100 and head
  // roundness 0.01 to 2. The normal move has no limits.
  double offset = 0.1, move = 0.0, hight = 0.5, head = 1.0;
  frame.Options() = {
      frame.FlipOption(),
      kit::SolidOption::Number(L"OffsetDistance", L"オフセット距離", &offset, 0, 2, L"Offset distance 0 to 2",
                               L"０から２の間で数値を入力"),
      kit::SolidOption::Number(L"NormalMoveDistance", L"法線方向移動距離", &move, ON_UNSET_VALUE, ON_UNSET_VALUE,
                               L"Normal direction move distance", L"法線方向の移動距離を数値を入力"),
      kit::SolidOption::Number(L"Hight", L"円柱部分の長さ", &hight, 0.1, 100, L"Hight", L"長さを入力"),
      kit::SolidOption::Number(L"HeadRoundness", L"先端の丸め", &head, 0.01, 2, L"Head roundness 0.01 to 2",
                               L"0.0１から２の間で数値を入力", L"0.01から2の間で数値を入力"),
      frame.SingleSurfaceOption(),
      frame.MergeRoundnessOption(L"0.01から1の間で数値を入力", L"0.0１から１の間で数値を入力"),
  };

  return frame.Run([&](const kit::CircleSite& site, kit::SolidPieces& pieces) {
    // The stone radius is reduced by the offset. For example, 0.8 − 0.1 gives 0.7. A result below
    // 0.01, or NaN, fails the `>=` test and the site is skipped.
    const double reduced = site.sc.radius - offset;
    if (!(reduced >= 0.01)) return false;
    const double phi = frame.flip ? -1.0 : 1.0;
    ON_Circle B(site.sc.plane, site.sc.center, reduced);
    ON_Circle E = B;
    // The cap circle B is moved along site.N by −phi·(hight − move). With hight 0.5, move 0 and no
    // flip, that is 0.5 against N. The head circle E stays on the stone's plane unless move is
    // nonzero.
    B.Translate(-phi * (hight - move) * site.N);
    // The head's direction d is the circle normal, signed by both the flip and site.s.
    const ON_3dVector d = (phi * site.s) * site.sc.normal;
    if (move != 0) E.Translate(move * d);

    // The cap is revolved on B about B's own normal axis through its centre.
    pieces.cap.reset(kit::RailRevolvedCap(B, ON_Line(B.Center(), B.Center() + B.Normal())));
    // The wall is ruled between the cap circle and the head circle.
    pieces.wall.reset(kit::RuledWall(B, E, hight));
    // The apex lies head·reduced along d from E's centre. Head 1 with a reduced radius of 0.7 puts
    // it 0.7 out, a height equal to the radius.
    const ON_3dPoint apex = E.Center() + (head * reduced) * d;
    pieces.head.reset(kit::RevolvedHead(kit::RoundHeadProfile(E, apex, false, 1.0), ON_Line(apex, E.Center())));
    // A site counts as built only if the wall, head and cap were all made.
    return pieces.wall && pieces.head && pieces.cap;
  });
}
