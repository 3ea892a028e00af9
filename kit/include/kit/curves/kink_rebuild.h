// Kink removal by piece rebuild: every picked curve of degree three or less
// is cut at its knots of full multiplicity (where it may have corners), the
// pieces are turned into cubics and put together again as one smooth cubic.
// Pooled (Badialt): each piece rebuilt with a count proportional to its
// length, all control points pooled into one uniform cubic (periodic when
// the curve is closed). Spread (Piadeind): cubic pieces kept, others
// rebuilt, the pieces joined and each interior triple knot spread apart.
// Both end in the change-parameter loop.
//
//   kit::KinkSettings s;  s.mode = kit::KinkMode::pooled;  s.point_count = 5;
//   kit::KinkTexts texts = {...the command's prompt, names and no-kink message...};
//   return kit::KinkSegmentRebuild(*this, *kit::CommandDoc(context), s, texts);
#pragma once

#include <vector>

#include "kit/grips/grip_frame.h"
#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

enum class KinkMode {
  pooled,  // proportional rebuild pooled into one uniform cubic
  spread,  // pieces joined, interior triple knots spread by the roundness
};

// Settings of one run (the command's defaults; changed at its prompts).
struct KinkSettings {
  KinkMode mode = KinkMode::pooled;
  int point_count = 5;       // 4..100: shortest piece (pooled), each rebuilt piece (spread)
  int sampling = 1000;       // samples of the deviation report (pooled), 4 to kMaxTypedCount
  bool delete_origin = true;
  bool qd_profile = false;   // spread: seam moved to the left side at half height first
  double roundness = 0.002;  // spread: half-spread of each interior triple knot, 0.00001..1
  bool roundness_switch = false;  // spread: whether Roundness is offered ("e"/"E" flips it)
};

// The command's own texts, English and Japanese.
struct KinkTexts {
  TwoTexts curve_prompt;
  TwoTexts no_kink;
  TwoTexts point_count_name;    // English and Japanese English names
  const wchar_t* point_count_local_ja = L"";
  TwoTexts point_count_prompt;
};

// Parameters of the knots of full multiplicity in knot order (degree 1:
// every knot value; degree 2 and 3: each run of equal knots at least as long
// as the degree, once; runs by exact equality). Both clamped ends are among
// them; a periodic curve has none.
std::vector<double> KinkSplitList(const ON_NurbsCurve& nc);

// Control-point counts proportional to the lengths: point_count x L_i / the
// shortest, truncated. Empty when a length is not positive.
std::vector<int> ProportionalCounts(const std::vector<double>& lengths, int point_count);

// One uniform cubic from the control points of the rebuilt cubic pieces,
// each later piece's first point (the last of the piece before) skipped:
// E + 1 points P[0..E]. Open: clamped knots 0,0,0,1,..,E-2,E-2,E-2. Closed:
// periodic, points P[E-1], P[0..E], P[1] on knots -2..E+2. False for no
// pieces or a pool too small for a cubic.
bool PoolPieces(const std::vector<ON_NurbsCurve>& pieces, bool closed, ON_NurbsCurve& out);

// Spreads every interior run of three equal knots t (not the domain's ends)
// to t - r, t, t + r, the runs read before any change. r is limited for each
// run to 0.49 of the gap to the neighbouring distinct knot values so the
// knots keep increasing; *limited says whether that happened. Returns the
// number of runs spread.
int SpreadTripleKnots(ON_NurbsCurve& nc, double r, bool* limited);

// The whole command: curve prompt with its options (typed "h"/"H" opens
// help, "e"/"E" flips the roundness switch in spread mode), the build over
// every picked curve, then the change-parameter loop. Result: failure when
// the curve prompt ends without curves, nothing when no curve gave a result
// or a piece was too short, success after the loop; with DeleteOrigin the
// picked curves that gave a result in the last build are deleted at the end.
// A curve whose piece would need more than kMaxTypedCount points is skipped
// with a message. Escape during a build's deviation report deletes what the
// command added and ends with cancel.
CRhinoCommand::result KinkSegmentRebuild(const ShellCommand& command, CRhinoDoc& doc, KinkSettings settings,
                                         const KinkTexts& texts);

}  // namespace kit

#pragma GCC visibility pop
