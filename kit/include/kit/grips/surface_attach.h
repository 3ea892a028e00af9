// Control points pulled onto a reference surface or polysurface with the
// attach loop: the turn steps of the surface members (along the surface
// normal, from the crossing with the edited surface to the crossing with
// the reference) and of the curve member (from the curve towards the
// reference's closest point), and the surface members' command.
#pragma once

#include "kit/grips/attach_loop.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Where a surface member takes the surface point of a grip.
enum class AttachSurfacePoint {
  GripParameters,  // at the grip's own surface parameters
  Closest,         // the point of the surface nearest the grip
};

// For each worked grip: the surface point B and unit normal n there, the
// line from B + 100 n to B - 100 n, its crossings with the work brep and
// with the reference (at the tolerance); A and Q the crossings nearest the
// grip; the grip moves by Q - A. A line that misses the work brep starts
// from B (A = B); one that misses the reference (beside a crease) takes Q,
// the reference's point nearest A. A grip with no surface point or no Q is
// not moved and is told to the loop (AttachTurn::Stayed).
class SurfaceAttachStep : public AttachTurnStep {
 public:
  SurfaceAttachStep(const ON_Brep& reference, double tolerance, AttachSurfacePoint point)
      : m_reference(reference), m_tolerance(tolerance), m_point(point) {}
  double Turn(AttachTurn& turn) override;

 private:
  const ON_Brep& m_reference;
  double m_tolerance;
  AttachSurfacePoint m_point;
};

// For each worked grip: C the work curve's point nearest the grip, B the
// reference's closest point to C (on a face, an edge or a vertex); the grip
// moves by B - C.
class CurveAttachStep : public AttachTurnStep {
 public:
  explicit CurveAttachStep(const ON_Brep& reference) : m_reference(reference) {}
  double Turn(AttachTurn& turn) override;

 private:
  const ON_Brep& m_reference;
};

// The surface members' command: the grip pick (one surface's control
// points; a polysurface's are refused), the reference pick (a surface or
// polysurface not selected before), then the loop.
CRhinoCommand::result SurfaceAttachCommand(const ShellCommand& command, CRhinoDoc& doc, AttachSurfacePoint point);

}  // namespace kit

#pragma GCC visibility pop
