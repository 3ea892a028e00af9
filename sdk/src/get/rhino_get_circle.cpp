// The circle getter: centre, then size with a live circle at the cursor.
#include "rhino_getcircle.h"

#include <cmath>

namespace {

// Falls back to the world XY plane when there is no active view, so the circle still gets an
// orientation.
ON_Plane ActiveConstructionPlane() {
  if (CRhinoView* v = RhinoApp().ActiveView()) return v->ActiveViewport().ConstructionPlane();
  return ON_Plane::World_xy;
}

// The size prompt: shows the circle through the cursor.
class CircleSizePoint : public CRhinoGetPoint {
 public:
  explicit CircleSizePoint(const ON_Plane& plane) : m_plane(plane) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) override {
    const double r = RadiusThrough(pt);
    if (r > 0) dp.DrawCircle(ON_Circle(m_plane, r));
    CRhinoGetPoint::DynamicDraw(dp, pt);
  }
  // Projects the point onto the plane before measuring, so a cursor off the plane still gives an
  // in-plane radius: with origin (0,0,0) and point (3,4,5), the projection is (3,4,0) and the
  // radius is 5.
  double RadiusThrough(const ON_3dPoint& p) const { return m_plane.ClosestPointTo(p).DistanceTo(m_plane.origin); }

 private:
  ON_Plane m_plane;
};

}  // namespace

CRhinoCommand::result RhinoGetCircle(const CArgsRhinoGetCircle& args, ON_Circle& circle, CRhinoHistory* history) {
  (void)history;
  CRhinoGetPoint gc;
  gc.SetCommandPrompt(args.FirstPrompt());
  if (gc.GetPoint() != CRhinoGet::point) return CRhinoCommand::cancel;
  // Only the orientation comes from the construction plane; the origin is then moved to the picked
  // centre, so the circle lies parallel to that plane through the centre.
  ON_Plane plane = ActiveConstructionPlane();
  plane.SetOrigin(gc.Point());

  const bool diameter = args.UseDiameterMode();
  for (;;) {
    CircleSizePoint gs(plane);
    gs.SetCommandPrompt(diameter ? L"Diameter" : L"Radius");
    gs.AcceptNumber(true, true);
    gs.SetBasePoint(plane.origin);
    // The default is offered only when it is positive and finite, so a zero, negative or NaN
    // default leaves the prompt without one.
    if (args.DefaultSize() > 0 && std::isfinite(args.DefaultSize())) gs.SetDefaultNumber(args.DefaultSize());
    double radius = 0;
    switch (gs.GetPoint()) {
      case CRhinoGet::number:
        // A typed number is halved in diameter mode: typing 10 gives radius 5.
        radius = diameter ? 0.5 * gs.Number() : gs.Number();
        break;
      case CRhinoGet::point:
        radius = gs.RadiusThrough(gs.Point());
        break;
      default:
        return CRhinoCommand::cancel;
    }
    // Written as !(radius > 0) so NaN is caught as well; picking the centre itself gives radius 0,
    // which prints the message and asks for the size again with the same centre.
    if (!(radius > 0) || !std::isfinite(radius)) {
      RhinoApp().Print(diameter ? L"The diameter must be greater than 0.\n" : L"The radius must be greater than 0.\n");
      continue;
    }
    const ON_Circle made(plane, radius);
    if (!made.IsValid()) return CRhinoCommand::cancel;
    circle = made;
    return CRhinoCommand::success;
  }
}
