// The mode engine of the base-surface transform commands: a mode list, a base
// picked once per run, and passes of object prompt, value input and
// transform, every object transformed in its own frame on the base (the base
// point nearest to the object's centre and the base normal there).
//
// Two bases: a brep (faces, edges and vertices; edge and vertex placement,
// Flip) and one untrimmed surface. What differs between the deliverables
// that run the engine is an EngineProfile.
#pragma once

#include <memory>

#include "kit/transforms/normal_rotation.h"
#include "kit/shell/shell.h"
#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

enum class EngineMode {
  Move = 0,
  Scale = 1,
  Rotate = 2,
  OneDScale = 3,
  TwoDScale = 4,
  UVScale = 5,
  NormalDirectionMove = 6,
  Flip = 7,
};

// Modes whose frame may come from a picked edge or vertex (OnEdge).
bool IsEdgeAwareMode(EngineMode mode);

// What differs between the deliverables that run the engine.
struct EngineProfile {
  // The base is a brep (faces, edges, vertices) rather than one untrimmed surface.
  bool brep_base;
  // Number of modes offered: 8 with Flip, 7 without.
  int mode_count;
  // OnEdge toggles, edge and vertex picks (value modes and Move).
  bool edge_options;
  // Per-mode pass counters: the object prompt of Move, Rotate, 1DScale,
  // 2DScale, NormalDirectionMove and Flip takes no preselection from the
  // second pass, and Rotate clears its picks at the end of a pass. Without them
  // Move never takes preselection and the value modes always do.
  bool pass_counters;
  // Result when the first value prompt of 1DScale or 2DScale is left.
  CRhinoCommand::result scale_1d2d_left;
  // Every transform asks the document to ignore modes and add history;
  // otherwise only Scale and 2DScale do.
  bool transform_all_flags;
  // UVScale's second prompt takes typed text (which gives v = 0).
  bool uv_accepts_text;
  // Previews: direction arrows at the frames of the edge-aware modes.
  bool preview_arrows;
  // Previews: the UVScale preview draws the rubber line too.
  bool uv_rubber_line;
  // Previews: 1DScale, 2DScale, Normal and UV ask for a redraw after every
  // object, not only after the drawn ones.
  bool redraw_after_every_object;
};

// One object's frame on the base: a point and a normal (and the two first
// derivatives where a face gave it).
struct BaseFrame {
  bool found = false;  // the base gave a point
  ON_3dPoint p;
  ON_3dVector n;  // unit, or zero when the frame has no normal
  ON_3dVector du, dv;
  bool HasNormal() const { return found && !n.IsZero(); }
};

// Which kind a pick of the edge-or-vertex prompts is.
enum class PickKind { None, Edge, Vertex };
PickKind PickKindOf(const CRhinoObjRef* pick);

// The base of a run: a duplicate of the picked brep (with the identity of
// the document brep it came from), or a duplicate of the picked surface.
class EngineBase {
 public:
  void SetBrep(const ON_Brep& document_brep);
  void SetSurface(const ON_Surface& surface);
  bool IsSet() const { return m_brep || m_surface; }
  const ON_Brep* Brep() const { return m_brep.get(); }
  const ON_Surface* Surface() const { return m_surface.get(); }
  // Whether a picked edge or vertex is a component of the base object.
  bool Owns(const CRhinoObjRef& pick) const;

  // Brep: the face nearest to c only (an object nearest to an edge or a
  // vertex gets no frame). Surface: the surface point nearest to c.
  BaseFrame FaceFrame(const ON_3dPoint& c) const;
  // Brep: the nearest face, edge or vertex; its normal from the face, or
  // with `on_edge` from the picked edge or vertex (zero without a pick).
  // Surface: as FaceFrame.
  BaseFrame EdgeAwareFrame(const ON_3dPoint& c, bool on_edge, const CRhinoObjRef* pick) const;
  // Brep: the component nearest to c (a face, an edge or a vertex), its
  // parameters and the point on it (p is left alone on failure); false
  // without one. Surface: false.
  bool NearestComponent(const ON_3dPoint& c, ON_COMPONENT_INDEX& ci, double& s, double& t, ON_3dPoint& p) const;
  // Moves p onto the picked edge (closest point) or vertex; false for no pick.
  bool PickPoint(const CRhinoObjRef* pick, ON_3dPoint& p) const;
  // Unit sum of the normals, at the points nearest to p, of the faces round
  // the picked edge (its trims) or vertex (the trims of its edges); zero
  // without a pick.
  ON_3dVector PickNormal(const CRhinoObjRef* pick, const ON_3dPoint& p) const;
  // Unit sum of the normals of every face whose untrimmed surface passes
  // within `distance` (strict) of p, each at its point nearest to p.
  ON_3dVector NearFacesNormal(const ON_3dPoint& p, double distance) const;

 private:
  std::unique_ptr<ON_Brep> m_brep;
  const ON_Brep* m_document_brep = nullptr;
  std::unique_ptr<ON_Surface> m_surface;
};

// The frame a mode transforms an object in (face frame for Scale, UVScale,
// Flip; edge-aware frame for the others).
BaseFrame ModeFrame(const EngineBase& base, EngineMode mode, const ON_3dPoint& c, bool on_edge,
                    const CRhinoObjRef* pick);
// The transform of a value mode (or Flip) for one frame and drag value v.
// False when the object is to be left as it is: no frame, or a frame
// without the normal (or UV direction) the mode needs.
bool ModeTransform(EngineMode mode, const BaseFrame& frame, double v, bool direction_v, ON_Xform& xform);
// Centre of an object's tight bounding box; false without an object.
bool ObjectCentre(const CRhinoObjRef& ref, ON_3dPoint& c);

// Mode names and the texts shared by the engine and its previews.
const wchar_t* ModeEnglishName(EngineMode mode);
const wchar_t* ModeLocalName(EngineMode mode);

// The engine: the whole body of the command's RunCommand.
class BaseSurfaceTransformEngine {
 public:
  BaseSurfaceTransformEngine(const ShellCommand& command, const EngineProfile& profile);
  CRhinoCommand::result Run(const CRhinoCommandContext& context);

 private:
  const ShellCommand& m_command;
  const EngineProfile& m_profile;
};

}  // namespace kit

#pragma GCC visibility pop
