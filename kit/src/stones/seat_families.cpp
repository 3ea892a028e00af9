// The seat-solid families shared by several deliverables: cone seat cutters,
// capped domed cylinders and round-headed prong cylinders.
#include "kit/stones/seat_solids.h"

namespace kit {

// ---------------------------------------------------------------------------
// Cone seat cutters: a cylinder of height Hight on the floated girdle on the
// base's outer side, a cone to an apex TaperFactor*R on the other side and a
// flat disc on the cylinder's top.

CRhinoCommand::result RunConeSeatCutters(const ShellCommand& command, const CRhinoCommandContext& context,
                                         const ConeCutterSetup& setup) {
  // A command with no document fails before any prompt is shown.
  CRhinoDoc* doc = CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  SkeletonSetup frame_setup;
  frame_setup.base = setup.base;
  frame_setup.circle_prompt_en = L"Select circles to extrude";
  frame_setup.circle_prompt_ja = L"円柱および、円錐を押し出す円を選択。コマンドヘルプは'J'キー。";
  frame_setup.base_prompt_en = setup.base_prompt_en;
  frame_setup.base_prompt_ja = setup.base_prompt_ja;
  // tie_sign 1 counts CircleFacingSign's exact tie, a normal sum of length 1, as facing the base.
  frame_setup.tie_sign = 1;
  CircleSolidSkeleton frame(command, *doc, frame_setup, false);

  // Defaults: float 0.1, taper 0.87, cylinder height 0.5 and balance 1, so the top circle starts
  // at the stone's radius.
  double float_distance = 0.1, taper = 0.87, hight = 0.5, balance = 1.0;
  bool stealth = false;
  frame.Options() = {
      frame.FlipOption(),
      SolidOption::Number(L"FloatDistance", L"浮かせる距離", &float_distance, -100, 100, L"FloatDistance",
                          L"浮かせる距離を入力"),
      SolidOption::Number(L"TaperFactor", L"テーパーファクター", &taper, 0.01, 2, L"TaperFactor 0.01to2",
                          L"0.01から2の間で数値を入力"),
      SolidOption::Number(L"Hight", L"円柱の高さ", &hight, 0.01, 100, L"Hight", setup.hight_prompt_ja),
      SolidOption::Number(L"BalanceFactor", setup.balance_name_ja, &balance, 0.01, 2, L"BalanceFactor 0.01to2",
                          L"0.01から2の間で数値を入力"),
      SolidOption::Toggle(L"StealthMode", L"スティルスモード", &stealth),
      frame.SingleSurfaceOption(),
      frame.MergeRoundnessOption(L"0.01から1の間で数値を入力"),
  };

  // Run calls this once per circle site on each pass; returning false skips that circle without
  // adding anything.
  return frame.Run([&](const CircleSite& site, SolidPieces& pieces) {
    const double R = site.sc.radius;
    const double D = 2.0 * R;
    const double sigma = frame.flip ? -1.0 : 1.0;
    // z is the circle's normal turned by s to the base's side and by the flip toggle.
    const ON_3dVector z = (sigma * site.s) * site.sc.normal;
    // Stealth mode sinks the girdle by 0.163 of the diameter: D 2 and float 0.1 give delta -0.226.
    const double delta = float_distance - (stealth ? 0.163 * D : 0.0);

    // Girdle floated along the face normal, top circle Hight along z.
    ON_Circle A = site.sc.circle;
    // The girdle moves along the face normal, not the circle's normal, by delta with the flip
    // applied.
    A.Translate(sigma * delta * site.N);
    const ON_3dPoint c = A.Center();
    // The top circle's radius is R times balance, e.g. 0.8 for R 1 and balance 0.8, in A's plane
    // before it is lifted.
    ON_Circle B(A.Plane(), c, R * balance);
    if (hight != 0) B.Translate(hight * z);
    // The ruled wall runs from A to B, its second parameter spanning hight.
    pieces.wall_surface.reset(RuledWallSurface(A, B, hight));

    // Cone to the apex on the other side.
    ON_3dVector e = -z;
    e.Unitize();
    // The apex lies TaperFactor*R beyond the girdle centre: 0.87 for R 1 at the default.
    const ON_3dPoint Q = c + (taper * R) * e;
    const ON_3dPoint G = A.PointAt(0.0);
    // The arc's middle point is pushed 0.01 past the chord's midpoint, so the three points are
    // never collinear and the cone side bulges slightly.
    const ON_3dPoint M = (G + Q) * 0.5 + 0.01 * e;
    ON_Arc arc;
    if (!arc.Create(G, M, Q)) return false;
    const ON_Line axis(c, Q);
    // The arc curve goes to the revolution, which owns it from then on.
    pieces.head_surface.reset(RevolvedHeadSurface(new ON_ArcCurve(arc), axis));
    // The disc on B is revolved about the same axis, whose line passes through B's centre.
    pieces.cap_surface.reset(RailRevolvedCapSurface(B, axis));
    // All three surfaces must exist for the circle to produce a solid.
    return pieces.wall_surface && pieces.head_surface && pieces.cap_surface;
  });
}

// ---------------------------------------------------------------------------
// Capped domed cylinders: a cap UpperLength off the girdle along the face
// normal, a wall through the girdle and a dome whose tip lies the downward
// length from the stone's centre on the other side (with wall_depth: the
// wall's thickness under the stone plus LowerLength).

CRhinoCommand::result RunCappedCylinders(const ShellCommand& command, const CRhinoCommandContext& context,
                                         const CappedCylinderSetup& setup) {
  CRhinoDoc* doc = CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  SkeletonSetup frame_setup;
  frame_setup.base = setup.base;
  frame_setup.circle_prompt_en = L"Select base circles";
  frame_setup.circle_prompt_ja = L"円柱を押し出す円を選択。コマンドヘルプは'J'キー。";
  frame_setup.base_prompt_en = setup.base_prompt_en;
  frame_setup.base_prompt_ja = setup.base_prompt_ja;
  frame_setup.circle_text_japanese_only = true;
  // tie_sign -1 counts an exact tie as facing away, the reverse of the cone and prong commands.
  frame_setup.tie_sign = -1;
  CircleSolidSkeleton frame(command, *doc, frame_setup, false);

  // wall_depth changes the defaults: lower length 0.5 and head roundness 0.1 instead of 1.0 and
  // 0.01.
  double upper = 0.3, down = setup.wall_depth ? 0.5 : 1.0, taper = 1.0, head = setup.wall_depth ? 0.1 : 0.01;
  SolidOption down_option =
      setup.wall_depth
          ? SolidOption::Number(L"LowerLength", L"下方向の長さ", &down, -100, 100, L"Lower length", L"長さを入力")
          : SolidOption::Number(L"DownwardDirectionLength", L"下方向の全長", &down, -100, 100,
                                L"Downward direction length", L"長さを入力");
  frame.Options() = {
      frame.FlipOption(),
      SolidOption::Number(L"UpperLength", L"上方向の長さ", &upper, 0.01, 100, L"Upper length", L"長さを入力"),
      down_option,
      SolidOption::Number(L"TaperFactor", L"テーパーファクター", &taper, 0.01, 2, L"Taper factor 0.01 to 2",
                          L"0.01から2の間で数値を入力"),
      SolidOption::Number(L"HeadRoundness", L"先端の丸め", &head, 0.01, 2, L"Head roundness 0.01 to 2",
                          L"0.01から2の間で数値を入力"),
      frame.SingleSurfaceOption(),
      frame.MergeRoundnessOption(L"0.01から1の間で数値を入力"),
  };

  return frame.Run([&](const CircleSite& site, SolidPieces& pieces) {
    const ON_3dPoint C = site.sc.center;
    const double r = site.sc.radius;
    const double e = frame.flip ? -1.0 : 1.0;
    // w is the circle's normal oriented by s and the flip; the dome extends along -w.
    const ON_3dVector w = (e * site.s) * site.sc.normal;
    const double rh = r * taper;

    // Depth of the dome's tip from the stone's centre.
    double depth = down;
    if (setup.wall_depth) {
      if (!frame.BaseBrep()) return false;
      // With wall_depth the depth is the base's thickness probed along the face normal from the
      // base point and measured to the stone's centre, plus LowerLength; without a base brep the
      // circle is skipped.
      depth = PartThicknessProbe(*frame.BaseBrep(), site.point, site.N, C, frame.Doc().AbsoluteTolerance()) + down;
    }

    ON_Circle cap_rim = site.sc.circle;
    // The cap rim sits UpperLength along the face normal, on the other side when Flip is on.
    cap_rim.Translate(e * upper * site.N);
    pieces.cap_surface.reset(
        RailRevolvedCapSurface(cap_rim, ON_Line(cap_rim.Center(), cap_rim.Center() + e * upper * site.N)));

    ON_Circle head_rim(site.sc.plane, C, rh);
    // The rim moves back so the dome's tip ends exactly depth below C: depth 1, rh 1 and head 0.01
    // place the rim 0.99 down and the apex 0.01 further.
    head_rim.Translate(-(depth - rh * head) * w);
    // The wall's second parameter spans depth plus upper.
    pieces.wall_surface.reset(RuledWallSurface(cap_rim, head_rim, depth + upper));

    const ON_3dPoint M = head_rim.Center();
    const ON_3dPoint apex = M - (rh * head) * w;
    // The profile is not rebuilt, so the height factor 1.0 has no effect here.
    pieces.head_surface.reset(RevolvedHeadSurface(RoundHeadProfile(head_rim, apex, false, 1.0), ON_Line(apex, M)));
    return pieces.wall_surface && pieces.head_surface && pieces.cap_surface;
  });
}

// ---------------------------------------------------------------------------
// Round-headed prong cylinders: a cap 0.2 into the base along the face
// normal, a ruled side to the head circle Hight along the circle's axis and
// a round head beyond it.

CRhinoCommand::result RunRoundHeadedProngs(const ShellCommand& command, const CRhinoCommandContext& context,
                                           const ProngSetup& setup) {
  CRhinoDoc* doc = CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  SkeletonSetup frame_setup;
  frame_setup.base = setup.base;
  frame_setup.circle_prompt_en = L"Select circles to extrude";
  frame_setup.circle_prompt_ja = L"円柱を押し出す円を選択。コマンドヘルプは'J'キー。";
  frame_setup.base_prompt_en = setup.base_prompt_en;
  frame_setup.base_prompt_ja = setup.base_prompt_ja;
  frame_setup.tie_sign = 1;
  CircleSolidSkeleton frame(command, *doc, frame_setup, false);

  // The cap sits a fixed 0.2 into the base.
  const double sink = 0.2;
  double hight = 0.6, taper = 1.0, roundness = 0.5, head_scale = 0.5;
  SolidOption scale_option =
      SolidOption::Number(L"FactorOfScaleRoundHead", L"先端の丸め部分のスケール", &head_scale, 0.01, 1.0,
                          L"Round head height factor 0.01 to 1.0", L"0.0１から１.0の間で数値を入力");
  // The head scale option is offered only while Roundness exceeds 1, the case in which the head
  // profile is rebuilt and scaled.
  scale_option.offered = [&roundness] { return roundness > 1.0; };
  frame.Options() = {
      frame.FlipOption(),
      SolidOption::Number(L"Hight", L"円柱部分の長さ", &hight, 0.1, 100, L"Hight", L"長さを入力"),
      SolidOption::Number(L"TaperFactor", L"テーパーファクター", &taper, 0.01, 2, L"Taper factor 0.01 to 2",
                          L"0.0１から２の間で数値を入力"),
      SolidOption::Number(L"Roundness", L"先端の丸め", &roundness, 0.01, 5, L"Head roundness 0.01 to 5",
                          L"0.0１から５の間で数値を入力"),
      scale_option,
      frame.SingleSurfaceOption(),
      frame.MergeRoundnessOption(L"0.0１から１の間で数値を入力"),
  };

  return frame.Run([&](const CircleSite& site, SolidPieces& pieces) {
    const ON_3dPoint C = site.sc.center;
    const double r = site.sc.radius;
    const double phi = frame.flip ? -1.0 : 1.0;
    // rb continues the taper line through the sink: r 1, taper 0.5 and hight 0.6 give rb = 1 +
    // 0.5*0.2/0.6, about 1.167, while re is 0.5.
    const double rb = r + (r - r * taper) * sink / hight;
    const double re = r * taper;
    ON_Circle B(site.sc.plane, C, rb);
    ON_Circle E(site.sc.plane, C, re);
    // A zero or invalid picked circle skips the site.
    if (!B.IsValid() || !E.IsValid()) return false;
    // B sinks along the face normal, while E rises along the oriented circle normal d.
    B.Translate(-sink * phi * site.N);
    const ON_3dVector d = (phi * site.s) * site.sc.normal;
    E.Translate(hight * d);

    // The cap's axis runs one unit along B's own normal from its centre.
    pieces.cap_surface.reset(RailRevolvedCapSurface(B, ON_Line(B.Center(), B.Center() + B.Normal())));
    pieces.wall_surface.reset(RuledWallSurface(B, E, hight + sink));
    // The apex lies Roundness*re beyond E, e.g. 0.25 for roundness 0.5 and re 0.5.
    const ON_3dPoint apex = E.Center() + (roundness * re) * d;
    pieces.head_surface.reset(
        RevolvedHeadSurface(RoundHeadProfile(E, apex, roundness > 1.0, head_scale), ON_Line(apex, E.Center())));
    return pieces.wall_surface && pieces.head_surface && pieces.cap_surface;
  });
}

}  // namespace kit
