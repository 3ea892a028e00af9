// Pyramid seat cutters on stone circles: the unit cutter of each pass
// stretched to the stone and the wall, turned to the circle's place about
// the world Z axis and set on the circle along the base normal.
#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/stones/stone_placing.h"

namespace kit {

namespace {

// The turn about the world Z axis that takes -Y towards (cx, cy): the angle
// between the two, negative for cx < 0. A centre on the axis gives the zero
// vector, whose dot product 0 makes it a quarter turn. A centre found from
// three circle points is on the axis when it is off it by rounding only
// (within 1e-9 of the circle's size).
double RadialTurn(const ON_3dPoint& C, double radius) {
  ON_3dVector from(0, -1, 0), to(C.x, C.y, 0);
  if (to.Length() <= 1e-9 * (radius + ON_3dVector(C).Length())) to = ON_3dVector(0, 0, 0);
  from.Unitize();
  to.Unitize();  // a zero vector stays zero
  const double c = std::max(-1.0, std::min(1.0, from * to));
  const double a = std::acos(c);
  return C.x < 0 ? -a : a;
}

}  // namespace

CRhinoCommand::result RunPyramidCutters(const ShellCommand& command, const CRhinoCommandContext& context,
                                        const PyramidCuttersSetup& setup) {
  CRhinoDoc* doc = CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  SkeletonSetup frame_setup;
  frame_setup.base = setup.base;
  frame_setup.circle_prompt_en = L"Select circle to extrude";
  frame_setup.circle_prompt_ja = setup.circle_prompt_ja;
  if (setup.base == SolidBase::brep) {
    frame_setup.base_prompt_en = L"Select surface or polysurface to orient on";
    frame_setup.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  } else {
    frame_setup.base_prompt_en = L"Select surface to orient on";
    frame_setup.base_prompt_ja = L"ベースとなるサーフェスを選択";
  }
  CircleSolidSkeleton frame(command, *doc, frame_setup, false);

  int sides = 6;
  double length = setup.wall_probe ? 0.2 : 1.0, rotation = 0.0, u_taper = 1.0, v_taper = 1.0;
  frame.Options() = {
      SolidOption::Integer(L"NumSides", L"辺の数", &sides, 4, 10, L"Number of sides.Even number only",
                           L"辺の数を入力。奇数は入力できません"),
      frame.FlipOption(),
      setup.wall_probe
          ? SolidOption::Number(L"Overhang", L"オーバーさせる長さ", &length, 0.01, 100, L"Overhang", L"長さを入力")
          : SolidOption::Number(L"Height", L"長さ", &length, 0.01, 100, L"Height", L"長さを入力"),
      SolidOption::Number(L"RotationAngle", L"回転角度", &rotation, ON_UNSET_VALUE, ON_UNSET_VALUE, L"Rotation angle",
                          L"回転角度を入力"),
      SolidOption::Number(L"UdirTaperFactor", L"水平方向のスケール係数", &u_taper, 0.01, 2, L"UdirTaperFactor 0.01to2",
                          L"0.01から2の間で数値を入力"),
      SolidOption::Number(L"VdirTaperFactor", L"垂直方向のスケール係数", &v_taper, 0.01, 2, L"VdirTaperFactor 0.01to2",
                          L"0.01から2の間で数値を入力"),
  };
  if (setup.even_sides)
    frame.adjust_options = [&sides] {
      if (sides % 2) sides++;
    };

  std::unique_ptr<ON_Brep> unit;
  const double pi = 3.141592653589793;
  return frame.RunPlacing(
      [&](const CircleSite& site, std::vector<const CRhinoObject*>& run) {
        if (!unit) return true;  // no cutter could be made: the pass adds nothing
        const ON_3dPoint C = site.sc.center;
        const double D = site.sc.Diameter();
        const ON_3dVector d = frame.flip ? -site.N : site.N;
        double h = length;
        if (setup.wall_probe) {
          if (!frame.BaseBrep()) return true;
          h = PartThicknessProbe(*frame.BaseBrep(), site.point, d, site.point, frame.Doc().AbsoluteTolerance()) + length;
        }
        ON_Brep cutter(*unit);
        const ON_3dVector z(0, 0, 1);
        const ON_3dPoint origin(0, 0, 0);
        if (!cutter.Transform(ON_Xform::ScaleTransformation(origin, D * v_taper, D * u_taper, h)) ||
            !cutter.Transform(ON_Xform::RotationTransformation(RadialTurn(C, site.sc.radius), z, origin)) ||
            !cutter.Transform(ON_Xform::RotationTransformation(rotation * pi / 180, z, origin)))
          return true;
        ON_Xform along;
        if (!along.Rotation(ON_3dVector(0, 0, -1), d, origin)) return true;
        const CRhinoObject* obj = AddTransformedBrep(
            frame.Doc(), cutter, {along, ON_Xform::TranslationTransformation(ON_3dVector(C))}, false);
        if (!obj) return true;
        run.push_back(obj);
        return true;
      },
      [&] { unit.reset(PyramidCutterModel(sides, frame.Doc().AbsoluteTolerance())); });
}

}  // namespace kit
