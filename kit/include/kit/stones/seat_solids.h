// Seat solids on stone circles: the build frame of the commands that put one
// closed solid on every picked stone circle (a wall, a head and a cap merged
// into one surface or joined), its option loop, and the pieces the families
// share.
//
//   kit::CircleSolidSkeleton frame(*this, doc, setup, /*flip=*/false);
//   frame.Options() = { frame.FlipOption(), ...family options..., frame.SingleSurfaceOption(),
//                       frame.MergeRoundnessOption(...) };
//   return frame.Run([&](const kit::CircleSite& site, kit::SolidPieces& pieces) { ...; return true; });
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/stones/circles.h"
#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Which side of the base a circle faces: +1 when |N + n| > 1 (the circle's
// normal within 120 degrees of the face normal), -1 when it is < 1; a sum of
// length exactly 1 gives tie_sign (+1 or -1, per family). A NaN gives -1.
int CircleFacingSign(const ON_3dVector& face_normal, const ON_3dVector& circle_normal, int tie_sign);

// The prompts of a run; a few Japanese number prompts differ between them.
enum class SolidPrompt { circle, base, reference, change };

// One command option: a toggle (toggle set), a number (number set) or a
// whole number (integer set).
struct SolidOption {
  const wchar_t* english = L"";
  const wchar_t* japanese = L"";
  bool* toggle = nullptr;
  const wchar_t* off_en = L"No";
  const wchar_t* off_ja = L"いいえ";
  const wchar_t* on_en = L"Yes";
  const wchar_t* on_ja = L"はい";
  double* number = nullptr;
  int* integer = nullptr;
  const wchar_t* prompt_en = nullptr;
  const wchar_t* prompt_ja = nullptr;         // at every prompt but the circle prompt
  const wchar_t* prompt_ja_circle = nullptr;  // at the circle prompt (null: prompt_ja)
  double lower = ON_UNSET_VALUE, upper = ON_UNSET_VALUE;
  std::function<bool()> offered;  // null: always offered

  static SolidOption Toggle(const wchar_t* english, const wchar_t* japanese, bool* value);
  static SolidOption Number(const wchar_t* english, const wchar_t* japanese, double* value, double lower,
                            double upper, const wchar_t* prompt_en, const wchar_t* prompt_ja,
                            const wchar_t* prompt_ja_circle = nullptr);
  static SolidOption Integer(const wchar_t* english, const wchar_t* japanese, int* value, int lower, int upper,
                             const wchar_t* prompt_en, const wchar_t* prompt_ja);
};

// Adds the offered options in order with the texts of the current language
// (in English the English name is the local name too).
void AddSolidOptions(CRhinoGet& get, const std::vector<SolidOption>& options, SolidPrompt where);

// Offers the options ("Change parameter or press Enter") until a result
// other than an option. On every option result the objects of `run` are
// deleted (quiet, not ignoring modes), the list is emptied and `rebuild`
// runs (it appends the objects it adds). Then the document is redrawn.
// Always success: the objects of the last pass stay.
CRhinoCommand::result ChangeParameterLoop(CRhinoDoc& doc, const std::function<void(CRhinoGet&)>& add_options,
                                          std::vector<const CRhinoObject*>& run,
                                          const std::function<void()>& rebuild);

// How a change-parameter prompt ended.
enum class ChangeLoopEnd {
  enter,   // Enter (an empty answer): the build is kept
  escape,  // Escape: the build is kept
  other,   // any other result (a pick, a point, a failed prompt)
  stopped, // the settings' stop test held after a rebuild
};

// The prompt's texts and what it takes besides options.
struct ChangeLoopSettings {
  const wchar_t* prompt_en = L"Change parameter or press Enter";
  const wchar_t* prompt_ja = L"修正するところがなければEnterキーを押してください。";
  // When set, the prompt takes typed text and hands it here first (for
  // example to flip a hidden switch); true rebuilds as an option change
  // does, false asks again without a rebuild.
  std::function<bool(const ON_wString&)> on_text;
  // When set, asked after every rebuild: true ends the loop at once.
  std::function<bool()> stop;
  // When set, handed the chosen option before the build is deleted: false
  // ends the loop as `other` with the build kept (an option result without
  // an option always ends so).
  std::function<bool(const CRhinoCommandOption&)> on_option;
};

// The same loop with the given texts and typed text; returns how it ended
// (Enter is accepted as an empty answer). The caller picks the command's
// result from the ending.
ChangeLoopEnd ChangeParameterLoop(CRhinoDoc& doc, const std::function<void(CRhinoGet&)>& add_options,
                                  std::vector<const CRhinoObject*>& run, const std::function<void()>& rebuild,
                                  const ChangeLoopSettings& settings);

// The three pieces of one solid, owned. A builder may give a piece as a
// surface in place of its brep: merged into one surface, pieces that are
// all surfaces need no brep of their own; otherwise each surface becomes its
// brep form first.
struct SolidPieces {
  std::unique_ptr<ON_Brep> wall, head, cap;
  std::unique_ptr<ON_Surface> wall_surface, head_surface, cap_surface;
};

// What the frame found for one circle.
struct CircleSite {
  StoneCircle sc;        // the three-point circle: centre, radius R, plane, normal n
  int face_index = -1;   // brep face of the base point; -1 on a one-surface base
  double u = 0, v = 0;   // base point parameters
  ON_3dPoint point;      // base point
  ON_3dVector N;         // unit normal of the face's surface at (u, v)
  int s = 1;             // CircleFacingSign(N, n) with the family's tie rule
};

enum class SolidBase { brep, surface };  // filter 0x200008 or 8

struct SkeletonSetup {
  SolidBase base = SolidBase::brep;
  const wchar_t* circle_prompt_en = L"";
  const wchar_t* circle_prompt_ja = L"";
  const wchar_t* base_prompt_en = L"";
  const wchar_t* base_prompt_ja = L"";
  bool circle_text_japanese_only = false;  // typed text (the help key) only with the Japanese texts
  bool group_select = true;
  int tie_sign = 1;
};

// Builds the pieces of one circle; false skips the circle (nothing added).
using SolidBuilder = std::function<bool(const CircleSite&, SolidPieces&)>;
// Adds what a command places on one circle itself, appending the objects to
// `run`; false ends the pass (the circles after it get nothing).
using SitePlacer = std::function<bool(const CircleSite&, std::vector<const CRhinoObject*>& run)>;

// The frame: circle prompt, base prompt, a build pass over the picked
// circles, then the option loop rebuilding every solid of the run.
class CircleSolidSkeleton {
 public:
  CircleSolidSkeleton(const ShellCommand& command, CRhinoDoc& doc, const SkeletonSetup& setup, bool flip_default);

  // Shared option values (defaults: Flip as given, SingleSurface Yes,
  // MergeRoundness 0.01).
  bool flip = false;
  bool single_surface = true;
  double merge_roundness = 0.01;
  SolidOption FlipOption();
  SolidOption SingleSurfaceOption();
  // Offered only while SingleSurface is Yes; limits 0.01 to 1.
  SolidOption MergeRoundnessOption(const wchar_t* prompt_ja, const wchar_t* prompt_ja_circle = nullptr);

  // The option list of every prompt of the run, in order.
  std::vector<SolidOption>& Options() { return m_options; }
  void AddOptions(CRhinoGet& get, SolidPrompt where) const {
    if (adjust_options) adjust_options();
    AddSolidOptions(get, m_options, where);
  }
  // A command's own rule on its option values, applied before the options
  // are offered at every prompt and before every pass (optional).
  std::function<void()> adjust_options;

  // The whole run. `after_base` (optional) runs after the base pick and may
  // end the command with its result (anything but success ends the run).
  CRhinoCommand::result Run(const SolidBuilder& build,
                            const std::function<CRhinoCommand::result()>& after_base = nullptr);
  // The same run for commands that add their objects themselves;
  // `start_pass` (optional) runs before each pass.
  CRhinoCommand::result RunPlacing(const SitePlacer& place, const std::function<void()>& start_pass = nullptr);

  // Steps of Run, for commands that need them apart.
  CRhinoGet::result PickCircles();  // object when at least one curve was picked
  CRhinoGet::result PickBase();     // object when the base was picked and read
  void BuildPass(const SolidBuilder& build);
  void PlacePass(const SitePlacer& place);

  CRhinoDoc& Doc() const { return m_doc; }
  const ShellCommand& Command() const { return m_command; }
  const ON_Brep* BaseBrep() const { return m_brep; }
  const ON_Surface* BaseSurface() const { return m_surface; }
  const std::vector<const CRhinoObject*>& RunObjects() const { return m_run; }

 private:
  bool FindSite(const StoneCircle& sc, CircleSite& site) const;
  // Visits the sites of the picked stone circles in pick order; a pick
  // without a curve or a false from `visit` ends the walk.
  void ForEachSite(const std::function<bool(const CircleSite&)>& visit) const;
  CRhinoCommand::result RunPasses(const std::function<void()>& pass,
                                  const std::function<CRhinoCommand::result()>& after_base);

  const ShellCommand& m_command;
  CRhinoDoc& m_doc;
  SkeletonSetup m_setup;
  std::vector<SolidOption> m_options;
  CRhinoGetObject m_circles;
  const ON_Brep* m_brep = nullptr;
  const ON_Surface* m_surface = nullptr;
  std::vector<const CRhinoObject*> m_run;
};

// Merges (single_surface) or joins the pieces into one brep with the
// document's tolerances. Merge: wall with head, then that with the cap; null
// when either merge fails. Join: head and cap into the wall; null unless the
// result is a closed solid. Null when a piece is missing or a piece's
// surface gives no brep. The pieces are used up.
ON_Brep* CombineSolidPieces(SolidPieces& pieces, bool single_surface, double roundness, double tolerance,
                            double angle_tolerance);

// The wall: a ruled rational surface from circle a (first row) to circle b
// (second row), the first direction running along a's NURBS form, the second
// direction's knots 0 and k (k and 0 when k < 0). Null when the two NURBS
// forms disagree (an invalid circle), when k is 0 or not finite.
ON_Brep* RuledWall(const ON_Circle& a, const ON_Circle& b, double k);
ON_NurbsSurface* RuledWallSurface(const ON_Circle& a, const ON_Circle& b, double k);  // its surface

// A head: the full-turn surface of revolution of the profile (taken over)
// about the axis line, as a brep. Null (the profile freed) on failure.
ON_Brep* RevolvedHead(ON_Curve* profile, const ON_Line& axis);
ON_RevSurface* RevolvedHeadSurface(ON_Curve* profile, const ON_Line& axis);  // its surface

// A cap: RhinoRailRevolve of the line from the start of the rim's NURBS form
// to the rim's centre, along that NURBS form, about the axis, heights not
// scaled. Null when the rim is no valid circle or the revolve fails.
ON_Brep* RailRevolvedCap(const ON_Circle& rim, const ON_Line& axis);
ON_NurbsSurface* RailRevolvedCapSurface(const ON_Circle& rim, const ON_Line& axis);  // its surface

// The round head's profile on the head circle E: from the start S of E's
// NURBS form along the arc through S, the apex and S' (the point of E
// opposite S), ending at the apex. With `rebuild` it is rebuilt to degree 3
// with 4 control points and scaled by `height_factor` along E's axis (the
// plane through E's centre with x towards S' and y towards the apex).
// Null when the points give no arc or the rebuild fails.
ON_Curve* RoundHeadProfile(const ON_Circle& head_circle, const ON_3dPoint& apex, bool rebuild, double height_factor);

// The wall thickness under P: projects P along N onto the brep (whole line)
// and takes, among the hits farther than 1e-5 from P, the one nearest P; the
// result is that hit's distance from the reference point R. 1000 when the
// projection fails or finds no other place (or none nearer than 1000).
double PartThicknessProbe(const ON_Brep& brep, const ON_3dPoint& P, const ON_3dVector& N, const ON_3dPoint& R,
                          double tolerance);
// The probe's rule in full: projects X along N onto the brep; visits the
// hits in order, passes over those within 1e-5 of S and takes a hit whose
// distance from S is below the current value (1000 at first, so the first
// of equally near hits stays); the value becomes the hit's distance from R.
// Returns the value; *wall (may be null) is the hit last taken, and
// *found says whether one was taken (false when the projection fails or
// gives fewer than two hits).
double PartWallProbe(const ON_Brep& brep, const ON_3dPoint& X, const ON_3dVector& N, const ON_3dPoint& S,
                     const ON_3dPoint& R, double tolerance, ON_3dPoint* wall, bool* found);

// The seat-solid families that several deliverables share. Each runs the
// whole command; the per-deliverable values are given.

// Cone seat cutters (circle, cylinder above, cone below, flat top).
struct ConeCutterSetup {
  SolidBase base = SolidBase::brep;
  const wchar_t* base_prompt_en = L"";
  const wchar_t* base_prompt_ja = L"";
  const wchar_t* hight_prompt_ja = L"";
  const wchar_t* balance_name_ja = L"";
};
CRhinoCommand::result RunConeSeatCutters(const ShellCommand& command, const CRhinoCommandContext& context,
                                         const ConeCutterSetup& setup);

// Capped domed cylinders; with wall_depth the depth follows the part's wall
// under the stone (LowerLength in place of DownwardDirectionLength).
struct CappedCylinderSetup {
  SolidBase base = SolidBase::brep;
  const wchar_t* base_prompt_en = L"";
  const wchar_t* base_prompt_ja = L"";
  bool wall_depth = false;
};
CRhinoCommand::result RunCappedCylinders(const ShellCommand& command, const CRhinoCommandContext& context,
                                         const CappedCylinderSetup& setup);

// Round-headed prong cylinders.
struct ProngSetup {
  SolidBase base = SolidBase::brep;
  const wchar_t* base_prompt_en = L"";
  const wchar_t* base_prompt_ja = L"";
};
CRhinoCommand::result RunRoundHeadedProngs(const ShellCommand& command, const CRhinoCommandContext& context,
                                           const ProngSetup& setup);

}  // namespace kit

#pragma GCC visibility pop
