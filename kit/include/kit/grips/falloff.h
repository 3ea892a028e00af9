// Fall-off edits of a control net: picked control points move by a full
// amount and the points around them follow less and less.
//
// Rings of neighbours (Keiriaram, Cheigeix):
//
//   kit::RingFalloff rings;
//   rings.Build(doc, owner, picked, N);            // rings 1..N, their grips selected
//   rings.Apply(owner, saved, picked, surface, d, p);
//
// ring k (k = 1..N) moves d (1 - (k / (N + 1))^p) along the unit normal of
// the normal surface at each grip's own (u, v); every grip of the owner is
// first put back where it was saved, so repeated calls replace each other.
//
// Rows by index offset from a core grip (Brinoudound, Droubadaix,
// Draigogailt):
//
//   kit::RowFalloff rows;
//   rows.Build(core, component, N, kit::RowReach::Below, kit::RowShape::Curves);
//   rows.Scale(s, p);   or   rows.Rotate(A);   or   kit::MoveRowsAlongY(core, N, d);
//
// Rows are kept by their offset, so a net of any size gets every row within
// reach edited once with its own weight.
#pragma once

#include <map>
#include <vector>

#include "kit/grips/grip_frame.h"

#pragma GCC visibility push(hidden)

namespace kit {

// ---------------------------------------------------------------- rings

// Ring slot growth: every grip of the owner selected now (a snapshot, in
// grip-list order) adds its neighbours (round the seam of a closed or
// periodic direction) that can still be selected to `slot`, selecting each
// as it joins, and its seam twins with it. A grip joins at most one ring, a
// seam point too.
void GrowGripRing(const CRhinoObject* owner, std::vector<CRhinoGripObject*>& slot);

class RingFalloff {
 public:
  // Empties the table, then ring 1 from the picked grips' neighbours (in
  // pick order) and rings 2..N by GrowGripRing. The picked grips must be
  // selected already: they never join a ring, nor do their seam twins.
  void Build(const CRhinoObject* owner, const std::vector<CRhinoGripObject*>& picked, int N);
  void Clear() { m_rings.clear(); }
  int RingCount() const { return (int)m_rings.size(); }
  const std::vector<CRhinoGripObject*>& Ring(int k) const { return m_rings[(size_t)(k - 1)]; }  // k = 1..N
  // The share of the distance ring k of N moves: 1 - (k / (N + 1))^p.
  static double Weight(int k, int N, double p);
  // Every grip of the owner back to `saved`, then the picked grips by d and
  // the rings by their share, each along the unit normal of `surface` at its
  // own surface parameters (no surface, or a grip without parameters: it
  // stays). Returns the grips moved, picked ones first.
  std::vector<CRhinoGripObject*> Apply(const CRhinoObject* owner, const ON_3dPointArray& saved,
                                       const std::vector<CRhinoGripObject*>& picked, const ON_Surface* surface,
                                       double d, double p) const;

 private:
  std::vector<std::vector<CRhinoGripObject*>> m_rings;  // slot k - 1 holds ring k
};

// ---------------------------------------------------------------- rows

// Which rows an edit reaches, by row distance K from the core row.
enum class RowReach {
  Below,      // K < N
  UpToEqual,  // K <= N
};

// Whether rows get an interpolated curve, a centre and an axis.
enum class RowShape { Plain, Curves };

struct FalloffRow {
  int offset = 0;                        // index minus the core's
  std::vector<CRhinoGripObject*> grips;  // owner's grip-list order
  std::vector<ON_3dPoint> points;        // their places at the build
  ON_3dPoint centre = ON_3dPoint::Origin;
  ON_3dVector axis = ON_3dVector::ZeroVector;
  bool has_axis = false;
  int Distance() const { return offset < 0 ? -offset : offset; }
};

// The first index (component 0) or the second (1) of a grip's first
// control point; -1 when it has none.
int GripIndex(const CRhinoGripObject* grip, int component);

// Whether the rows of the direction run closed: the iso curve along them at
// the start of the other parameter is closed (V: direction 1 at the first
// parameter's minimum; U: direction 0 at the second's).
bool RowsAreClosed(const ON_Surface* surface, bool v_direction);

class RowFalloff {
 public:
  // Rows of the core's owner by offset in the compared index (0: first
  // index i, rows along V; 1: second index j, rows along U). With curves,
  // each row of three points or more gets a degree-3 interpolation (closed
  // by its start point repeated when `closed`), the nine-point centre and
  // the mean normal of that curve; a row of two points (or one whose curve
  // cannot be made) is centred on the mean of its points and has no axis.
  // A seam point stored twice counts once (OncePerSeamPoint).
  void Build(const CRhinoGripObject* core, int component, int N, RowReach reach, RowShape shape, bool closed);
  void Clear() { m_rows.clear(); }
  const std::map<int, FalloffRow>& Rows() const { return m_rows; }
  int N() const { return m_n; }

  // (N - K) / N, raised to p when `power`.
  static double Weight(int K, int N, double p = 1.0, bool power = false);
  // The transform of a row for an edit: uniform scale about the centre by
  // 1 + w (s - 1); rotation by w A degrees about the axis through the
  // centre (identity without an axis).
  ON_Xform ScaleOf(const FalloffRow& row, double s, double p) const;
  ON_Xform RotationOf(const FalloffRow& row, double degrees) const;
  // Moves every grip of each row of two or more grips by its row's
  // transform (MoveGrip, from the grip's base location).
  void Scale(double s, double p) const;
  void Rotate(double degrees) const;

 private:
  std::map<int, FalloffRow> m_rows;
  int m_n = 1;
};

// Draigogailt's move: for each picked grip in order, every grip of the owner
// whose first index lies within N of the picked grip's moves by
// (0, (N - K) d / N, 0) from its base location (a later pick overrides an
// earlier one where their reaches overlap). Returns the moved grips.
std::vector<CRhinoGripObject*> MoveRowsAlongY(const std::vector<CRhinoGripObject*>& picked, int N, double d);

}  // namespace kit

#pragma GCC visibility pop

#pragma GCC visibility push(hidden)

namespace kit {

// ---------------------------------------------------------------- commands

// The ring fall-off move of Keiriaram (normals of the owner) and Cheigeix
// (normals of a reference surface picked first), chosen by the command's
// deliverable name.
CRhinoCommand::result RunRingFalloffMove(const ShellCommand& command, const CRhinoCommandContext& context);

// The row fall-off edits of Brinoudound (rows scaled about their centres)
// and Droubadaix (rows turned about their axes), chosen by the command's
// deliverable name; the edit repeats until the grip pick ends.
CRhinoCommand::result RunRowFalloffEdit(const ShellCommand& command, const CRhinoCommandContext& context);

}  // namespace kit

#pragma GCC visibility pop
