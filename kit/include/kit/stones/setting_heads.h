// Setting heads: the collet (bezel) and prong builders of the head dialogs,
// the slots through which each build replaces the previous one of its kind,
// the pipe frame, and the steps that seat a head on the last ring.
//
// Head frame: the head axis is world Z, the collet's top (the stone's girdle
// plane) is z = 0 and the collet hangs below it. Profiles are drawn in the
// plane x = 0 on the -Y side of the axis; a placement then moves the head.
//
//   kit::HeadSlots slots;                            // a dialog member
//   kit::HeadSize size;  size.D = 5; size.h = 3; ...
//   kit::ReplaceCollet(doc, slots, true);
//   kit::BezelRevolveOneStep(doc, slots, size, ON_Xform::IdentityTransformation);
//   if (slots.colletObject.IsSet()) kit::ProngSweep(doc, slots, size, kit::ProngStyle(), kit::HeadPlacement());
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// One document object a head dialog built, remembered by its document and
// runtime serial number (never owned: the document owns it).
class HeadSlot {
 public:
  void Set(const CRhinoObject* object);
  void Forget() { m_doc = m_object = 0; }
  bool IsSet() const { return m_object != 0; }
  // The object while it exists in the active document and is not deleted.
  CRhinoObject* Live() const;

 private:
  unsigned int m_doc = 0, m_object = 0;
};

// What the last collet, prong and stone builds of one dialog added.
struct HeadSlots {
  HeadSlot colletObject;      // the one-step collet or the upper step (pipe frame: the upper ring)
  HeadSlot lowerStepObject;   // the lower step (pipe frame: the lower ring)
  HeadSlot prongObjects[8];   // copy i of the last prong build
  HeadSlot diamondObject;     // the stone of the centre-diamond head
  int stepMode = 1;           // 1 after a one-step build, 2 after a two-step build
};

// The sizes of a head in millimetres.
struct HeadSize {
  double D = 0;     // outer diameter of the collet's top
  double t = 1;     // taper: the bottom's outer diameter is t D
  double h = 0;     // depth below the top
  double w = 0;     // wall thickness
  double u = 0;     // depth of the upper step (two-step)
  double l = 0;     // depth of the lower step (two-step)
  double s = 0;     // seat allowance: how far a prong rises beyond the top along the outer side
  double d = 0;     // prong diameter
  double k = 0;     // weight of a curved prong's lower end
  int n = 0;        // prong count (1 to 8 build)
  bool curved = false;
};

// The prong of a dialog.
struct ProngStyle {
  // Straight prongs: the apex 0.33 d beyond the prong's top centre along the
  // outer side (else 0.66 of the prong's radius beyond its shifted top).
  bool apex_beyond_top = false;
  // Curved prongs: the lower end at (0, lower_end_y, lower_end_z) instead of
  // the point the weight k gives.
  bool fixed_lower_end = false;
  double lower_end_y = 0, lower_end_z = 0;
};

// Where a head goes: the transform of the collet, stone and cutter, the
// transform of the prongs (the head's and their own turn), and the head
// axis through the head centre about which the prong copies turn. The
// default is the head frame itself.
struct HeadPlacement {
  ON_Xform head = ON_Xform::IdentityTransformation;
  ON_Xform prongs = ON_Xform::IdentityTransformation;
  ON_3dPoint centre = ON_3dPoint(0, 0, 0);
  ON_3dVector axis = ON_3dVector(0, 0, 1);
};

// The centre-diamond head on the ring: up by RingSizeToRadius(ring_size) +
// depth - 0.35 (the collet's bottom 0.35 below the top of the finger hole),
// along Y by arm_offset - 0.1 up_down, turned 0.02 pi turn_y about world Y;
// the prongs turned a further 0.05 pi prong_turn about the head axis.
HeadPlacement RingHeadPlacement(double ring_size, double depth, double arm_offset, int up_down, int turn_y,
                                int prong_turn);

// Replace step of a collet build: deletes the live collet (or upper step)
// and, after a two-step build, the live lower step. With `forget` the
// deleted ones are forgotten; without, their references stay.
void ReplaceCollet(CRhinoDoc& doc, HeadSlots& slots, bool forget);

// The collet revolved about the head axis, placed and added. The one-step
// profile is A B C E F (outer side, bottom, inner side, 45-degree seat
// bevel, top); the two-step build makes an upper ring down to depth u and a
// lower ring from depth h - l. A profile must join into exactly one closed
// curve that bounds a region on the -Y side of the axis (neither folding
// back nor crossing itself or the axis) and revolve into a closed solid;
// otherwise nothing is added and stepMode keeps its value. A two-step build checks both profiles before it
// adds either ring. True when the collet was added (stepMode then 1 or 2).
bool BezelRevolveOneStep(CRhinoDoc& doc, HeadSlots& slots, const HeadSize& size, const ON_Xform& placement);
bool BezelRevolveTwoStep(CRhinoDoc& doc, HeadSlots& slots, const HeadSize& size, const ON_Xform& placement);

// One prong in the head frame (owned by the caller), or null. Straight: the
// cylinder about the line from the foot v (d/6 outside the bottom outer
// corner) up the collet's side to T, s beyond the top, with a domed tip and
// a flat foot. Curved: a circle of diameter d swept along the cubic rail T,
// (v + 2T)/3, (2v + T)/3, P, with a domed tip and a flat foot; the rail is a
// document object while the sweep runs and is deleted on every path.
ON_Brep* StraightProng(const HeadSize& size, const ProngStyle& style, double tolerance);
ON_Brep* CurvedProng(CRhinoDoc& doc, const HeadSize& size, const ProngStyle& style);

// The prong build: deletes and forgets the live prongs, builds one prong
// (straight or curved by size.curved) and adds n copies 2 pi / n apart about
// the head axis, placed by placement.prongs. A count outside 1..8 or a prong
// that cannot be made adds nothing. Returns the number of prongs added.
int ProngSweep(CRhinoDoc& doc, HeadSlots& slots, const HeadSize& size, const ProngStyle& style,
               const HeadPlacement& placement);

// The pipe frame of two rings about world Z: the upper ring of outer
// diameter upper_diameter, its pipe upper_pipe thick, top at z = 0, its
// inner upper quarter chamfered towards the stone; the lower ring a full
// pipe of lower_pipe with its bottom at z = -height and outer diameter
// lower_diameter.
struct PipeFrame {
  double upper_diameter = 0, upper_pipe = 0, lower_diameter = 0, lower_pipe = 0, height = 0;
  // The centre of the lower pipe's section (y, z): where curved prongs end.
  double LowerCentreY() const { return (lower_pipe - lower_diameter) / 2; }
  double LowerCentreZ() const { return lower_pipe / 2 - height; }
};
// Deletes the live rings (their references kept until new rings are added),
// then adds the upper ring and the lower ring. An upper ring that cannot be
// made stops the build (no lower ring either). Returns the rings added.
int PipeFrameBuild(CRhinoDoc& doc, HeadSlots& slots, const PipeFrame& frame);

// The seat cutter of a head: the capped ruled solid between the circle of
// radius D/2 - 0.2 at the top and of t D/2 - 0.2 at z = -depth, in the head
// frame (new, owned by the caller), or null.
ON_Brep* HeadCutter(double D, double t, double depth, double tolerance);

// The ring: the last unlocked, visible brep object of the document, in
// document order, whose volume is positive. Null when there is none.
const CRhinoObject* LastRingSolid(CRhinoDoc& doc);

}  // namespace kit

#pragma GCC visibility pop
