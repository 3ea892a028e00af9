// Iso curves of brep faces for wireframe display, kept inside the trims.
#include <BRepTools.hxx>
#include <BRepTopAdaptor_FClass2d.hxx>
#include <BRep_Tool.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Face.hxx>

#include "brep/occt_bridge.h"
#include "rhino_display.h"

namespace {

constexpr int kSamplesPerIso = 64;  // points along one iso curve

}  // namespace

void RhinoBrepIsoWires(const ON_Brep& b, int count, std::vector<std::vector<ON_3dPoint>>& wires) {
  if (count < 1) return;
  for (int fi = 0; fi < b.FaceCount(); fi++) {
    try {
      const TopoDS_Face face = occt_bridge::Face(b, fi);
      if (face.IsNull()) continue;
      Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
      if (surface.IsNull()) continue;
      double u0 = 0, u1 = 0, v0 = 0, v1 = 0;
      BRepTools::UVBounds(face, u0, u1, v0, v1);
      BRepTopAdaptor_FClass2d inside(face, 1e-9);
      for (int dir = 0; dir < 2; dir++) {
        for (int k = 1; k <= count; k++) {
          // dir 0: u fixed, runs along v; dir 1: v fixed, runs along u.
          const double c = dir == 0 ? u0 + (u1 - u0) * k / (count + 1) : v0 + (v1 - v0) * k / (count + 1);
          std::vector<ON_3dPoint> run;
          for (int i = 0; i <= kSamplesPerIso; i++) {
            const double s = dir == 0 ? v0 + (v1 - v0) * i / kSamplesPerIso : u0 + (u1 - u0) * i / kSamplesPerIso;
            const gp_Pnt2d uv = dir == 0 ? gp_Pnt2d(c, s) : gp_Pnt2d(s, c);
            if (inside.Perform(uv) != TopAbs_OUT) {
              run.push_back(occt_bridge::FromPnt(surface->Value(uv.X(), uv.Y())));
              continue;
            }
            if (run.size() > 1) wires.push_back(run);
            run.clear();
          }
          if (run.size() > 1) wires.push_back(run);
        }
      }
    } catch (Standard_Failure&) {
      continue;  // a face the engine cannot read shows its edges only
    }
  }
}
