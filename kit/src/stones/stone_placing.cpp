/*
 * Places stone breps on picked circles through a shared circle-placing frame: StoneFrame supplies
 * the prompts and base kind, and each run sets its options and hands RunPlacing a callback that is
 * called for each circle site. The brilliant run builds one unit model per run, then rotates and
 * scales it onto each circle's offset plane. The diamond run builds a fresh merged model for each
 * circle from the girdle and the flip-dependent nudges. AskStoneCircle is a separate diameter-mode
 * circle prompt.
 */
#include "kit/stones/stone_placing.h"

#include <memory>

namespace kit {

namespace {

SkeletonSetup StoneFrame(SolidBase base) {
  SkeletonSetup setup;
  setup.base = base;
  setup.circle_prompt_en = L"Select circles";
  setup.circle_prompt_ja = L"円を選択。コマンドヘルプは'H'キー。";
  // A brep base also accepts polysurfaces, so its prompts say so.
  if (base == SolidBase::brep) {
    setup.base_prompt_en = L"Select surface or polysurface to orient on";
    setup.base_prompt_ja = L"ベースとなるサーフェス、またはポリサーフェスを選択";
  } else {
    setup.base_prompt_en = L"Select surface to orient on";
    setup.base_prompt_ja = L"ベースとなるサーフェスを選択";
  }
  setup.tie_sign = 1;  // a sum of length exactly 1 agrees
  return setup;
}

// The user may float a stone from -100 to 100; a negative value sinks it into the base.
SolidOption FloatDistanceOption(double* value) {
  return SolidOption::Number(L"FloatDistance", L"浮かせる距離", value, -100.0, 100.0, L"FloatDistance",
                             L"浮かせる距離を入力");
}

}  // namespace

const CRhinoObject* AddTransformedBrep(CRhinoDoc& doc, const ON_Brep& brep, std::initializer_list<ON_Xform> xforms,
                                       bool add_history) {
  const CRhinoObject* obj = doc.AddBrepObject(brep, nullptr, nullptr, false);
  for (const ON_Xform& xf : xforms) {
    // A failed add returns null at the first transform; with an empty transform list the added
    // object, or null, is returned as is.
    if (!obj) return nullptr;
    const CRhinoObject* moved = doc.TransformObject(obj, xf, true, true, add_history);
    if (!moved) {
      // The last good object is deleted so that a half-transformed stone is not left in the
      // document.
      doc.DeleteObject(obj, true, true);
      return nullptr;
    }
    obj = moved;
  }
  return obj;
}

CRhinoCommand::result RunBrilliantsOnCircles(const ShellCommand& command, const CRhinoCommandContext& context,
                                             SolidBase base) {
  CRhinoDoc* doc = CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  // Built once at the document's absolute tolerance; if it is null, the callback still returns
  // true for each circle and adds nothing.
  const std::unique_ptr<ON_Brep> unit(RoundBrilliantModel(doc->AbsoluteTolerance()));
  CircleSolidSkeleton frame(command, *doc, StoneFrame(base), false);
  double float_distance = 0.1;
  bool stealth = false;
  frame.Options() = {frame.FlipOption(), FloatDistanceOption(&float_distance),
                     SolidOption::Toggle(L"StealthMode", L"スティルスモード", &stealth)};

  return frame.RunPlacing([&](const CircleSite& site, std::vector<const CRhinoObject*>& run) {
    if (!unit) return true;
    const double D = site.sc.Diameter();
    // Stealth sinks the stone by 0.163 of the diameter, e.g. D = 2 and a float of 0.1 give d = 0.1
    // - 0.326 = -0.226.
    const double d = float_distance - (stealth ? 0.163 * D : 0.0);
    ON_Circle circle = site.sc.circle;
    // Reversing the circle reverses its plane's normal, so the stone faces the side given by the
    // site's sign.
    if (site.s > 0) circle.Reverse();
    circle.Translate(site.N * (frame.flip ? -d : d));
    // The unit stone's rim plane, its table side against the reference normal.
    const ON_Plane reference(ON_3dPoint(0, 0, 0), ON_3dVector(0, 0, frame.flip ? 1.0 : -1.0));
    ON_Xform onto;
    onto.Rotation(reference, circle.Plane());
    // The scale factor is the circle's diameter about its centre, applied after the rotation
    // because the list is applied in order.
    const ON_Xform scale = ON_Xform::ScaleTransformation(circle.Center(), D);
    if (const CRhinoObject* stone = AddTransformedBrep(frame.Doc(), *unit, {onto, scale}, true)) run.push_back(stone);
    return true;
  });
}

CRhinoCommand::result RunDiamondShapesOnCircles(const ShellCommand& command, const CRhinoCommandContext& context,
                                                const DiamondCirclesSetup& setup) {
  CRhinoDoc* doc = CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;
  CircleSolidSkeleton frame(command, *doc, StoneFrame(setup.base), false);
  double float_distance = 0.1;
  frame.Options() = {frame.FlipOption(), FloatDistanceOption(&float_distance)};

  return frame.RunPlacing([&](const CircleSite& site, std::vector<const CRhinoObject*>& run) {
    ON_Circle girdle = site.sc.circle;
    girdle.Translate(site.N * (frame.flip ? -float_distance : float_distance));
    const ON_3dVector n = site.sc.normal;
    // The crown direction follows the circle normal by the site's sign and is reversed again by
    // Flip, e.g. s > 0 with Flip on gives -n.
    ON_3dVector u = site.s > 0 ? n : -n;
    if (frame.flip) u = -u;
    const DiamondNudges& nudge = frame.flip ? setup.flip_yes : setup.flip_no;
    DiamondBuild how = DiamondBuild::failed;
    const std::unique_ptr<ON_Brep> stone(DiamondShapeModel::Merged(girdle, u, nudge.pavilion, nudge.table,
                                                                   frame.Doc().AbsoluteTolerance(),
                                                                   frame.Doc().AngleToleranceRadians(), &how));
    // Only this outcome returns false to RunPlacing; a null stone of any other kind just skips the
    // circle.
    if (how == DiamondBuild::pieces_differ) return false;
    if (stone) {
      if (const CRhinoObject* obj = frame.Doc().AddBrepObject(*stone, nullptr, nullptr, false)) run.push_back(obj);
    }
    return true;
  });
}

CRhinoCommand::result AskStoneCircle(const wchar_t* prompt_en, const wchar_t* prompt_ja, ON_Circle& circle) {
  CArgsRhinoGetCircle args;
  args.SetFirstPrompt(Text(prompt_en, prompt_ja));
  args.SetUseDiameterMode(true);
  args.SetDefaultSize(1.5);
  // Every non-success result of the circle getter is reported as a cancel.
  return RhinoGetCircle(args, circle) == CRhinoCommand::success ? CRhinoCommand::success : CRhinoCommand::cancel;
}

}  // namespace kit
