// Domes, caps and cones revolved along closed curves: a profile from the
// picked curve to a point on an axis through its centre (or to an apex
// point) revolved along the curve about that axis (RhinoRailRevolve), the
// dome commands' height prompt with its live preview, and the cone that
// closes the open border of a brep.
//
//   kit::RevolveFrame f;
//   if (!kit::MakeRevolveFrame(*curve, kit::kDomeAnalysisCount, &f)) ...;
//   ON_3dPoint top = f.centre + f.normal * d;
//   auto srf = kit::CentroidRailRevolve(*curve, kit::DomeProfileKind::s_bend, curve->PointAtStart(), f.centre,
//                                       f.normal, top, 4, kit::DomeAxis::centre_to_top);
//   class CCommandStousur : public kit::DomeShellCommand { ... : DomeShellCommand("Stousur", style) {} };
#pragma once

#include <memory>
#include <vector>

#include "kit/grips/grip_frame.h"
#include "kit/shell/shell.h"
#include "kit/sweeps/axis_distance_pick.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Control points of the analysis copy of a dome's or Putrainim's curve, and
// of Paplailt's.
constexpr int kDomeAnalysisCount = 1000;
constexpr int kFineCapAnalysisCount = 100;
// Degree of every analysis copy and rebuilt dome profile.
constexpr int kRevolveRebuildDegree = 3;
// A PointCount above this rebuilds the dome profile.
constexpr int kDomeKeepProfileCount = 4;

// The analysis copy A of a picked curve K with its centre C (the mean of 100
// samples) and unit mean normal n (three planes, no fallback: zero when no
// plane can be made).
struct RevolveFrame {
  std::unique_ptr<ON_NurbsCurve> analysis;
  ON_3dPoint centre = ON_3dPoint::UnsetPoint;
  ON_3dVector normal = ON_3dVector::ZeroVector;
};
// A = RhinoRebuildCurve(K, 3, cv_count), then C and n from A. False (frame
// untouched) when A cannot be made; K is not changed.
bool MakeRevolveFrame(const ON_Curve& curve, int cv_count, RevolveFrame* frame);

enum class DomeProfileKind {
  s_bend,    // S, S + v/2, S + v, (S + C)/2 + v, T with v = T - C; degree 3
  arc,       // the circle through S, T and 2C - S, from S to T
  straight,  // S, (2S + T)/3, (S + 2T)/3, T; degree 3
};
// The profile from the curve's start S to the top T above the centre C.
// Null when it cannot be made (the arc's three points collinear, as for
// T = C).
std::unique_ptr<ON_NurbsCurve> DomeProfile(DomeProfileKind kind, const ON_3dPoint& s, const ON_3dPoint& c,
                                           const ON_3dPoint& t);

enum class DomeAxis {
  centre_to_top,  // C to T (C to C + n when T = C); scale height off
  long_axis,      // C + 1000 n to C - 1000 n; scale height on when rebuilt
};
// The profile (rebuilt to point_count control points of degree 3 when
// point_count > 4) revolved along the rail about the axis. Null when the
// profile, the rebuild or the revolve gives nothing. The caller owns the
// surface; the rail is not changed.
std::unique_ptr<ON_NurbsSurface> CentroidRailRevolve(const ON_Curve& rail, DomeProfileKind kind, const ON_3dPoint& s,
                                                     const ON_3dPoint& c, const ON_3dVector& n, const ON_3dPoint& t,
                                                     int point_count, DomeAxis axis);

// What one dome command does beyond the shared steps.
struct DomeStyle {
  DomeProfileKind profile = DomeProfileKind::s_bend;
  bool several = true;             // GetObjects(1, 0); else exactly one curve
  TwoTexts prompt;                 // the curve prompt
  bool flat_test = false;          // K closed and planar (else A closed)
  bool point_count_option = false; // PointCount at the height prompt
  bool keep_height = false;        // the last height survives from run to run
  bool redraw_after_further = true;
  DomeAxis typed_axis = DomeAxis::centre_to_top;
};
// The state a dome command keeps while its plug-in is loaded.
struct DomeState {
  std::unique_ptr<ON_NurbsSurface> preview;  // the last preview frame's surface
  double last_height = 0;
};

// The height prompt's preview: for the cursor P on the axis, the label
// "movingdistance %f" (the signed |P - C|, cut to 20), the white line C to P,
// points C and P and the dome for T = P (wire density 1), stored as the
// state's preview surface. Arc profiles draw nothing when P = C.
class DomeHeightPoint : public CRhinoGetPoint {
 public:
  ~DomeHeightPoint() override = default;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override;

  const ON_Curve* rail = nullptr;  // K (the document's)
  ON_3dPoint start;                // S
  DistanceAxis axis;               // through C along n
  DomeProfileKind profile = DomeProfileKind::s_bend;
  int point_count = kDomeKeepProfileCount;
  DomeState* state = nullptr;
  bool keep_height = false;
};

// The dome command: the curve prompt (help key), the analysis copy of each
// curve, the closed (or flat) test and the fold test (FanFolds) with their
// messages, the height prompt at the first curve that passes, and the domes.
// Returns the command's result.
CRhinoCommand::result RunDomeCommand(const ShellCommand& command, CRhinoDoc& doc, const DomeStyle& style,
                                     DomeState& state);

// The shell of a dome command: RunDomeCommand on the context's document with
// the command's own settings and state (kept while the plug-in is loaded).
class DomeShellCommand : public ShellCommand {
 public:
  DomeShellCommand(const char* deliverable_name, const DomeStyle& style);
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;

 private:
  DomeStyle m_style;
  DomeState m_state;
};

// A cap or dome fanned from C can only close a curve that every ray from C
// (seen along n) meets once. FanFolds tells the curves it cannot close, and
// the caps and domes refuse them with this message.
extern const TwoTexts kFoldedFanMessage;
// True when the fan from c about the axis along n would fold over itself:
// seen along n the curve passes within `tolerance` of c, does not go round c
// exactly once, or turns back round it by more than `tolerance` across the
// ray. False when it goes round once without turning back, and when n is
// zero or the curve has no NURBS form (nothing to tell). The curve is not
// changed.
bool FanFolds(const ON_Curve& curve, const ON_3dPoint& c, const ON_3dVector& n, double tolerance);

// ---------------------------------------------------------------- caps, cones

// The cap: the line profile revolved along the rail about C to C + n. Null
// when the revolve gives nothing.
std::unique_ptr<ON_NurbsSurface> CapSurface(const ON_Curve& rail, const ON_Curve& profile, const ON_3dPoint& c,
                                            const ON_3dVector& n);
// The index of the point nearest to `from` (the first of equal distances);
// -1 for an empty list.
int NearestApex(const ON_3dPoint& from, const std::vector<ON_3dPoint>& apexes);
// The cone from a closed border to the nearest apex: B the centre of the
// border's tight box, the line from the border's start to the apex revolved
// along the border about B to the apex. Null when there is no apex or the
// revolve gives nothing; `box_centre` and `apex` get B and the apex.
std::unique_ptr<ON_NurbsSurface> ConeSurface(const ON_Curve& border, const std::vector<ON_3dPoint>& apexes,
                                             ON_3dPoint* box_centre = nullptr, ON_3dPoint* apex = nullptr);

enum class ConeClosure {
  joined,       // `result` holds the base with its cone, moved
  no_border,    // the brep has no naked edge (nothing to close)
  open_border,  // the longest joined border is not closed
  no_cone,      // the revolve gave nothing
  no_join,      // the join gave no brep (or left the cone apart)
};
// The open border of `base` (its naked edges joined, the longest curve)
// closed by a cone to the nearest apex, joined to a copy of the base with
// its faces merged, and moved by pull_distance along the unit vector from
// the apex to B. The base is not changed.
ConeClosure CloseBorderWithCone(const ON_Brep& base, const std::vector<ON_3dPoint>& apexes, double pull_distance,
                                double tolerance, std::unique_ptr<ON_Brep>* result);

}  // namespace kit

#pragma GCC visibility pop
