// Morph-control fixtures.
#include "morph_fixtures.h"

#include "kit/grips/grip_frame.h"
#include "kit/grips/morph_controls.h"

namespace mfx {

// The caller owns the control; a failed EXPECT records the failure but still returns the control.
ON_MorphControl* StraightZ() {
  auto* mc = new ON_MorphControl();
  EXPECT_TRUE(kit::StraightControlCurve(ON_Line(ON_3dPoint(0, 0, 4), ON_3dPoint(0, 0, 6)), 3, 4, *mc));
  return mc;
}

ON_MorphControl* SurfaceControl(const ON_NurbsSurface& s) {
  auto* mc = new ON_MorphControl();
  mc->m_kind = ON_MorphControl::surface_control;
  mc->m_surface[0] = s;
  mc->m_surface[1] = s;
  return mc;
}

// The name is set after capture through ModifyObjectAttributes, so lookups by name find the
// control; on refusal, nothing is named and null is returned.
CRhinoMorphControl* MorphHostTest::AddControl(const char* name, ON_MorphControl* mc,
                                              std::vector<const CRhinoObject*> captives) {
  CRhinoMorphControl* c = kit::MorphControlCapture(Doc(), mc, captives);
  if (!c) return nullptr;
  CRhinoObjectAttributes a = c->Attributes();
  a.m_name = ON_wString(name);
  Doc().ModifyObjectAttributes(CRhinoObjRef(c), a);
  return c;
}

// Every live object is tried with CRhinoMorphControl::Cast, and objects that are not controls are
// skipped.
std::vector<const CRhinoMorphControl*> MorphHostTest::Controls() const {
  std::vector<const CRhinoMorphControl*> out;
  for (CRhinoObject* o : Live())
    if (const CRhinoMorphControl* c = CRhinoMorphControl::Cast(o)) out.push_back(c);
  return out;
}

std::vector<const CRhinoObject*> MorphHostTest::CaptivesOf(const CRhinoObject* control) {
  ON_SimpleArray<const CRhinoObject*> list;
  RhinoGetCaptiveObjects(CRhinoMorphControl::Cast(control), list);
  return std::vector<const CRhinoObject*>(list.begin(), list.end());
}

// The grip move and commit run inside the registered command's callback, so they happen while a
// command runs; the command fails when the control is missing, has no grips, or has no grip k, and
// the ASSERT then sees a non-zero script result.
void MorphHostTest::MoveGripTo(const char* control, int k, const ON_3dPoint& to) {
  jtest::TestCommand cmd(L"MoveControlGrip", [&](const CRhinoCommandContext&) {
    CRhinoObject* c = Named(control);
    if (!c || !c->m_grips || !c->m_grips->Grip(k)) return CRhinoCommand::failure;
    c->m_grips->Grip(k)->MoveGrip(to);
    kit::GripOwnerCommit(Doc(), c, kit::CommitFlagsOf(kit::GripVariant::D));
    return CRhinoCommand::success;
  });
  ASSERT_EQ(Run({"MoveControlGrip"}), 0) << Output();
}

}  // namespace mfx
