// Writes the example documents the demo opens.
//   make_examples [folder]   (default: examples)
#include <cstdio>
#include <string>

#include "rhinoSdk.h"

namespace {

bool AddNamed(CRhinoDoc& doc, const ON_Surface& srf, const wchar_t* name) {
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.SetName(name);
  return doc.AddSurfaceObject(srf, &a) != nullptr;
}

// ring.jcd: a ring band (a closed surface of revolution: a round profile of
// radius 1.2 turned about the z axis at radius 9.5, normals pointing out of
// the tube) above a flat plate.
bool WriteRing(const std::string& path, std::string* err) {
  CRhinoDoc doc;
  ON_RevSurface band;
  band.m_curve = new ON_ArcCurve(ON_Circle(ON_Plane(ON_3dPoint(9.5, 0, 0), ON_3dVector(0, -1, 0)), 1.2));
  band.m_axis = ON_Line(ON_3dPoint(0, 0, 0), ON_3dPoint(0, 0, 1));
  ON_PlaneSurface plate(ON_Plane(ON_3dPoint(0, 0, -3), ON_3dVector(0, 0, 1)), ON_Interval(-15, 15),
                        ON_Interval(-15, 15));
  if (!AddNamed(doc, band, L"ring") || !AddNamed(doc, plate, L"plate")) {
    *err = "could not add the example surfaces";
    return false;
  }
  return RhinoWriteDocument(doc, path, err);
}

// section.jcd: a ring's cross section for the ring makers: an ellipse in
// its rational form, 1.6 across along x (the ring's thickness) and 1.0
// along y (its width), drawn in the top view beside the origin.
bool WriteSection(const std::string& path, std::string* err) {
  CRhinoDoc doc;
  ON_NurbsCurve ellipse;
  ON_Circle(ON_3dPoint(0, 0, 0), 1.0).GetNurbForm(ellipse);
  ellipse.Transform(ON_Xform::ScaleTransformation(ON_3dPoint(0, 0, 0), 0.8, 0.5, 1.0));
  ellipse.Translate(ON_3dVector(-15, 0, 0));
  CRhinoObjectAttributes a = doc.DefaultAttributes();
  a.SetName(L"section");
  if (!doc.AddCurveObject(ellipse, &a)) {
    *err = "could not add the section curve";
    return false;
  }
  return RhinoWriteDocument(doc, path, err);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "examples";
  std::string err;
  const std::string ring = dir + "/ring.jcd";
  if (!WriteRing(ring, &err)) {
    std::fprintf(stderr, "make_examples: %s: %s\n", ring.c_str(), err.c_str());
    return 1;
  }
  std::printf("wrote %s\n", ring.c_str());
  const std::string section = dir + "/section.jcd";
  if (!WriteSection(section, &err)) {
    std::fprintf(stderr, "make_examples: %s: %s\n", section.c_str(), err.c_str());
    return 1;
  }
  std::printf("wrote %s\n", section.c_str());
  return 0;
}
