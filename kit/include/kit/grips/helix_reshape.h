// Helix reshaping: a curve whose control points run along world X (a helix
// as a rule) is swollen, pinched or tapered by scaling one or two
// coordinates of each control point about a reference point R. Control
// point i gets the factor 1 + v*w(x), where v is one value for the whole
// curve (typed or dragged) and w a weight of the point's x relative to R.
//
// Seven commands share the run; the members' table (kit/src/grips/helix_reshape.cpp)
// holds what differs: the scaled coordinates, the weight, the side toggle
// and how a typed or dragged value is read. A deliverable's command only
// calls RunHelixReshape(*this, context).
#pragma once

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

enum class HelixWeightShape {
  Plain,  // 1 at R, falling to 0 at both x ends
  Tent,   // 0 at R and at the ends, 0.5 half-way between
};

// The weight of a control point at x (relative to R) in a curve of half
// width W (> 0); the control points all lie within W of R in x.
double HelixWeight(HelixWeightShape shape, double x, double W);

// How a member reads the typed number s and the drag distance d into its
// stored value, and what it applies.
enum class HelixReading {
  // stored v: typed v = s - 1 (a typed 1 asks for the drag), dragged v = 0.1 d.
  FactorLessOne,
  // stored G: typed G = 0.1 s (a typed 0 asks for the drag), dragged G = d;
  // the applied v is 0.1 G. Prints the half width and the dragged G.
  TenthOfStored,
};

// One row of the members' table.
struct HelixMember {
  const char* name;
  bool scale_x, scale_y, scale_z;  // the coordinates scaled, by one factor
  HelixWeightShape weight;
  // Control points with |x| below this (relative to R) keep every coordinate.
  double still_within;
  // Values of the side toggle "Direction" (off, on); null: no toggle, R = C.
  const wchar_t* side_off;
  const wchar_t* side_on;
  HelixReading reading;
  // The Japanese value prompt where the member has its own; null: the common one.
  const wchar_t* own_japanese_value_prompt;

  bool HasSideToggle() const { return side_off && side_on; }
  // Stored value of a typed number s and of a drag distance d.
  double StoredFromTyped(double s) const;
  double StoredFromDrag(double d) const;
  // The v applied to the control points.
  double Applied(double stored) const;
  // What the cursor label shows: 1 + stored.
  double Label(double stored) const { return 1.0 + stored; }
  // Prints the half width ("max_x=%f,mim_x=%f") at every reshape and the
  // dragged value ("MovingDistance is %f").
  bool PrintsWorkValues() const { return reading == HelixReading::TenthOfStored; }
};

// The row of a member; null when the name is not one of the seven.
const HelixMember* FindHelixMember(const char* name);
// Every row, in table order; count in *n.
const HelixMember* HelixMembers(int* n);

// The values a deliverable keeps while it is loaded, shared by its command
// and its preview: the stored value (v, or G), the base point B of the
// latest click at the first value prompt and the cursor point Q.
struct HelixValues {
  double stored = 0.0;
  ON_3dPoint B = ON_3dPoint::Origin;
  ON_3dPoint Q = ON_3dPoint::Origin;
};
// The loaded plug-in's values: the kit is linked into every plug-in with
// hidden symbols, so each deliverable has its own.
HelixValues& LoadedHelixValues();

// The side toggle "Direction" bound to an int flag (0 off, 1 on; any other
// value counts as off). While it is on, R is the top of the reference box,
// T = (C.x, maximum y, C.z), instead of its centre C.
class HelixSideOption {
 public:
  bool On() const { return m_value == 1; }
  void Reset() { m_value = 0; }
  // Offers the toggle with the member's values (English in both languages).
  void Add(CRhinoGet& getter, const HelixMember& member);
  int m_value = 0;
};

// Centre C and top T of a curve's bounding box. False when the curve has no box.
bool HelixReferencePoints(const ON_Curve& curve, ON_3dPoint* C, ON_3dPoint* T);

enum class HelixReshapeResult { Done, NoNurbsForm, NoExtent };
// The half width W of a curve's NURBS form: its control-point box's maximum
// x less the box centre's x. False when the curve has no NURBS form.
bool HelixHalfWidth(const ON_Curve& curve, double* W);
// The reshape: `out` is the NURBS form of `curve` with every control point
// scaled about R by 1 + v*w in the member's coordinates. NoExtent (W not
// positive) and NoNurbsForm leave `out` unspecified.
HelixReshapeResult HelixReshape(const HelixMember& member, const ON_Curve& curve, const ON_3dPoint& R, double v,
                                ON_NurbsCurve& out);

// The live preview of the drag prompt (one class in each deliverable, as the
// kit is linked into each): it reads the picked curve from its
// copy of the curve getter at every frame and draws the factor label, the
// line from B and the reshaped curve about R. Each frame stores the drag's
// value and the cursor point in the deliverable's values.
class CHalvikGetPoint_Helix : public CRhinoGetPoint {
 public:
  CHalvikGetPoint_Helix(const HelixMember& member, HelixValues& values, const CRhinoGetObject& curve_getter,
                        const ON_3dPoint& R);
  ~CHalvikGetPoint_Helix() override;
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  CRhinoGetObject m_go;  // the curve getter, copied
  ON_3dPoint m_R;

 private:
  const HelixMember& m_member;
  HelixValues& m_values;
};

// The command's whole run for the member named as the command's deliverable.
CRhinoCommand::result RunHelixReshape(const ShellCommand& command, const CRhinoCommandContext& context);

}  // namespace kit

#pragma GCC visibility pop
