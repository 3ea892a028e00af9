// Profiles laid across two rails and swept into a surface, with the settings
// and the adjust prompt that the two-rail layout commands share: one pass
// places the profiles, sweeps (two attempts), adds the surfaces and the
// profiles; an option at the adjust prompt deletes the pass's objects and
// another pass follows.
//
//   kit::RailLayoutSettings s;
//   kit::RailPair pair = ...;            // the command's rails and objects
//   kit::PassObjects pass;
//   do { pass.DeleteAll(*doc); kit::RunRailPass(*doc, pair, s, s.curve_profiles, order, pass); }
//   while (kit::RailLayoutAdjust(s, true, !s.fit_rails));
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The settings of a run (defaults as a run starts).
struct RailLayoutSettings {
  int count = 3;                 // NumberOfProfileCurves, 1 to 1000
  bool fit_rails = false;        // FitRails
  bool tangent_dir = false;      // TypeOfProfileCurves: NearestPt (off) or TangentDir
  bool curve_profiles = false;   // ProfileCurves: Line (off) or Curve(degree3)
  bool make_profiles = false;    // MakeProfileCurves: keep the last profiles
};

// Adds the setting options in their order: NumberOfProfileCurves, FitRails
// (when offer_fit), TypeOfProfileCurves, ProfileCurves (when profile_shape),
// MakeProfileCurves; bound to the settings.
void AddRailLayoutOptions(CRhinoGet& g, RailLayoutSettings& s, bool profile_shape, bool offer_fit);

// The adjust prompt ("Change options or press Enter"): true when an option
// was chosen (the settings changed), false for Enter, Escape or anything else.
bool RailLayoutAdjust(RailLayoutSettings& s, bool profile_shape, bool offer_fit);

// The profiles across rail 1 and rail 2 (both open or both closed, as
// `closed` says): TangentDir through their arc-length average curve, else
// NearestPt by arc length along rail 1; straight lines or straight cubics.
// New curves in placement order (none when the placement fails). *aligned
// receives the copy of rail 2 aligned with rail 1 (null when none was made).
// The rails stay unchanged. With open rails and count 1, TangentDir makes one
// profile at the rails' starts and NearestPt none.
std::vector<std::unique_ptr<ON_Curve>> PlaceRailProfiles(const ON_Curve& rail1, const ON_Curve& rail2, bool closed,
                                                         int count, bool tangent_dir, bool curve_shape,
                                                         std::unique_ptr<ON_NurbsCurve>* aligned);

// The rails of one layout and the objects that go with them to the sweep.
struct RailPair {
  std::unique_ptr<ON_Curve> rail1, rail2;
  const CRhinoObject* object1 = nullptr;
  const CRhinoObject* object2 = nullptr;
  bool closed = false;
};

// Which rail leads in the sweep attempts: rail 1 (then rail 1 with the
// aligned copy) or rail 2 (then the aligned copy with rail 1).
enum class SweepOrder { kRail1First, kRail2First };

// The document objects one pass added.
struct PassObjects {
  std::vector<const CRhinoObject*> surfaces, profiles;
  void DeleteSurfaces(CRhinoDoc& doc);
  void DeleteProfiles(CRhinoDoc& doc);
  void DeleteAll(CRhinoDoc& doc) { DeleteSurfaces(doc); DeleteProfiles(doc); }
};

// One pass on the pair: profiles placed, swept (a second attempt with the
// aligned copy when the first gives no surface), the surfaces added, "Failed
// to make surface.\n" printed when neither attempt gave one, and every
// profile added (also after a failure). The new objects are appended to
// `out`; the document is redrawn.
void RunRailPass(CRhinoDoc& doc, const RailPair& pair, const RailLayoutSettings& s, bool curve_shape,
                 SweepOrder order, PassObjects& out);

// The rail prompt of the two-rail commands: a new curve getter each round
// with the prompt, typed text accepted and the options that add_options puts
// on it; an option asks again, typed text goes to the command's help key and
// asks again. True with the two picked objects in picks; false for any other
// end of the prompt.
bool PickTwoRails(const ShellCommand& command, const wchar_t* prompt,
                  const std::function<void(CRhinoGet&)>& add_options, CRhinoObjRef picks[2]);

// Rail fitting: degree 3, tolerance 0.001, angle tolerance 3.0. A new curve,
// or null when the fit fails.
std::unique_ptr<ON_NurbsCurve> FitRail(const ON_Curve& rail);

}  // namespace kit

#pragma GCC visibility pop
