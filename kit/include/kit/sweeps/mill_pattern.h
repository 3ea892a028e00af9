// The mill pattern between two rails: the band between the rails cut into
// cells whose proportions follow the unit's base surface, a line across the
// band at every cell boundary, and the unit flowed into every cell.
//
//   kit::MillRails rails;
//   if (kit::PrepareMillRails(r1, r2, tol, rails) == kit::MillRailsOutcome::ready) {
//     kit::MillBuild(*doc, source, base_lengths, rails, {}, run, counts);
//   }
#pragma once

#include <memory>
#include <vector>

#include "kit/sweeps/unit_flow.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The cap on the cell count: more would take minutes and is never meant.
constexpr int kMaxMillCells = 1000;

// The rail pair made ready: rail 1 as picked, rail 2 aligned with it, both
// rebuilt (their own degree, 10 more control points) for the measures, and
// their centre curve, made once for every build of the pair.
struct MillRails {
  const ON_Curve* rail1 = nullptr;            // not owned
  std::unique_ptr<ON_NurbsCurve> aligned2;    // rail 2 running as rail 1, seam at rail 1's start
  std::unique_ptr<ON_NurbsCurve> rebuilt1, rebuilt2;
  std::unique_ptr<ON_NurbsCurve> centre;      // the mid curve of rail 1 and the aligned rail 2
  double gap = 0.0;         // mean gap between the rebuilt rails
  double length_sum = 0.0;  // lengths of the two rebuilt rails
  bool both_closed = false;
};

enum class MillRailsOutcome {
  ready,
  mixed,   // one rail closed, the other open
  failed,  // a rail could not be copied or rebuilt
  no_gap,  // no gap line counted, or a mean gap below the tolerance
  no_centre,  // the centre curve between the rails could not be made
};
MillRailsOutcome PrepareMillRails(const ON_Curve& rail1, const ON_Curve& rail2, double tolerance, MillRails& out);

// The mean length of the valid lines between the rebuilt rails at the
// fractions 0, 0.25, 0.5, 0.75 (and 1 unless rail 1 is closed) of each
// rail's domain to its closest point on the other; 0 when none counts.
double MeanRailGap(const ON_Curve& rebuilt1, const ON_Curve& rebuilt2);

// The base's proportions: lengths of its two middle iso curves (direction 0
// and direction 1); false when either cannot be made or has no length.
bool BaseIsoLengths(const ON_Surface& base, double* length0, double* length1);

// The cell count: a = length0 / length1 (inverted for odd rotate counts),
// k = max(int(0.5 * length_sum * a / gap), 1), N = max(k + offset, 1),
// capped at kMaxMillCells (*capped tells).
int MillCellCount(double length0, double length1, double length_sum, double gap, int rotate_count, int offset,
                  bool* capped);

// Bands of more cells than this print their progress as they are filled.
constexpr int kMillProgressCells = 20;

struct MillState {
  int flips = 0, rotations = 0, offset = 0;
};

enum class MillBuildOutcome {
  built,        // every cell tried (cells that could not be cut were said)
  no_centre,    // the centre curve could not be divided: nothing added
  stopped,      // Escape before a cell: what this build added is deleted again
};

// Builds the pattern: the cross lines and one flowed copy per cell, all
// appended to `run`, the counts added up. Prints the capped-count line and
// the ill-balanced message of a cell that cannot be cut. A band of more than
// kMillProgressCells cells prints its progress at every tenth of the cells;
// Escape is taken before every cell (stopped: the objects this call added are
// deleted and taken off `run`, which keeps what it held before).
MillBuildOutcome MillBuild(CRhinoDoc& doc, const UnitSource& source, double length0, double length1,
                           const MillRails& rails, const MillState& state, std::vector<const CRhinoObject*>& run,
                           UnitFlowCounts& counts);

}  // namespace kit

#pragma GCC visibility pop
