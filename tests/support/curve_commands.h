// Test base for the curve commands: what they printed, the curves they
// added next to the named fixtures, boxes and the records of preview frames.
#pragma once

#include <string>
#include <vector>

#include "support.h"

namespace jtest {

inline void ExpectNear(const ON_3dPoint& a, const ON_3dPoint& b, double tol = 1e-6) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}
inline void ExpectNear(const ON_3dVector& a, const ON_3dVector& b, double tol) {
  ExpectNear(ON_3dPoint(a.x, a.y, a.z), ON_3dPoint(b.x, b.y, b.z), tol);
}

class CurveCommandTest : public HostTest {
 protected:
  bool Printed(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // Live curves without a name: what the command added (fixtures carry names).
  std::vector<CRhinoObject*> NewCurves() const {
    std::vector<CRhinoObject*> out;
    for (CRhinoObject* o : Live())
      if (o->ObjectType() == ON::curve_object && o->Attributes().m_name.IsEmpty()) out.push_back(o);
    return out;
  }
  static const ON_Curve* CurveOf(const CRhinoObject* o) { return o ? ON_Curve::Cast(o->Geometry()) : nullptr; }
  static ON_BoundingBox BoxOf(const CRhinoObject* o) {
    ON_BoundingBox box;
    if (o) o->GetTightBoundingBox(box);
    return box;
  }
  static std::vector<const CRhinoDrawRecord*> Of(const CRhinoDrawFrame& f, CRhinoDrawRecord::Kind kind) {
    std::vector<const CRhinoDrawRecord*> out;
    for (const CRhinoDrawRecord& r : f.records)
      if (r.kind == kind) out.push_back(&r);
    return out;
  }
  static ON_2dPoint Screen(const ON_3dPoint& p) { return RhinoApp().ActiveView()->ActiveViewport().VP().WorldToScreen(p); }
};

}  // namespace jtest
