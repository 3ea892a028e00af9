// Control points of a surface pulled onto a reference mesh with the attach
// loop. The eight members differ in data only (MeshAttachRule): whether the
// points are first evened out with their neighbours, where the surface
// point of a grip is taken, and along which line (or to which point) the
// grip looks for the mesh.
#pragma once

#include <vector>

#include "kit/grips/attach_loop.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Evening out with the neighbours before the move towards the mesh.
enum class MeshAverage {
  None,
  Neighbours,      // to the average of the neighbours (the opposite row of a closed surface joins in)
  CarriedNormals,  // as Neighbours, each target carrying the averaged normal its line follows
  InPlace,         // one grip after the other, grips with 4 neighbours; committed from turn 1 on
};

// Where a grip's surface point B is taken.
enum class MeshSurfacePoint {
  GripParameters,  // at the grip's own surface parameters
  Closest,         // at the point of the surface nearest the grip
};

// What the grip moves to.
enum class MeshTarget {
  NormalLine,    // the crossing of B +- 100 n nearest B (a line meeting nothing: the mesh point nearest B)
  BlendLine,     // along unitize((G - B) + n), scaled by the distance ratio (no line or no crossing: towards
                 // the mesh point nearest B, scaled the same)
  CentroidLine,  // along the segment from the mesh point nearest B to the mesh's area centroid
  ClosestPoint,  // the mesh point nearest B
  Vertical,      // the lowest (highest) crossing of a vertical line, outward only
};

struct MeshAttachRule {
  MeshAverage average = MeshAverage::None;
  MeshSurfacePoint point = MeshSurfacePoint::GripParameters;
  MeshTarget target = MeshTarget::NormalLine;
  double reach = 100.0;         // NormalLine, BlendLine: how far the line runs either way
  double distance_ratio = 1.0;  // BlendLine
  bool lower = true;            // Vertical: Lower, else Upper
  double tolerance = 0.001;     // Vertical: crossings with the work brep
};

// The crossing of the segment a1-a2 with the mesh nearest `base` (the first
// event starts as nearest; a later one wins only when strictly nearer).
bool NearestMeshCrossing(const ON_MeshTreeNode* tree, const ON_3dPoint& a1, const ON_3dPoint& a2,
                         const ON_3dPoint& base, ON_3dPoint& hit);

class MeshAttachStep : public AttachTurnStep {
 public:
  MeshAttachStep(const ON_Mesh& mesh, const MeshAttachRule& rule);
  double Turn(AttachTurn& turn) override;
  // Vertical: grip-list indices of the grips that found both crossings in
  // turn 0.
  const std::vector<int>& Reached() const { return m_reached; }

 private:
  void Average(AttachTurn& turn, std::vector<ON_3dVector>& carried);
  void AverageInPlace(AttachTurn& turn);

  const ON_Mesh& m_mesh;
  MeshAttachRule m_rule;
  const ON_MeshTreeNode* m_tree = nullptr;
  ON_BoundingBox m_box;
  ON_3dPoint m_centroid;
  std::vector<int> m_reached;
};

// The curve member's turn step (curve form of the loop, every grip): per
// grip, Q = the point of the work curve nearest the grip, C = the mesh
// point nearest Q; the grip moves by C - Q and R is the largest |C - Q|. A
// grip with no nearest point on either is not moved.
class CurveMeshAttachStep : public AttachTurnStep {
 public:
  explicit CurveMeshAttachStep(const ON_Mesh& mesh) : m_mesh(mesh) {}
  double Turn(AttachTurn& turn) override;

 private:
  const ON_Mesh& m_mesh;
};

// The eight mesh members.
enum class MeshMember { Fithor, Shureirk, Saliax, Tiazouklil, Brigrougrol, Zeizund, Doubrasiar, Zipepir };

// A member's command: the grip pick, the mesh pick (with its option), the
// loop, the member's result codes.
CRhinoCommand::result MeshAttachCommand(const ShellCommand& command, CRhinoDoc& doc, MeshMember member);

}  // namespace kit

#pragma GCC visibility pop
