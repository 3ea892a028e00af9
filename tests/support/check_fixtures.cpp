// Fixtures of the check-map tests.
#include "check_fixtures.h"

#include <string>

namespace cfx {

const ON_Color kWorstColour(220, 30, 30), kMiddleColour(240, 140, 20), kLeastColour(240, 220, 40);

void AddClassLayers(CRhinoDoc& doc) {
  CRhinoLayerTable& table = doc.LayerTable();
  // Adds layers only while there are fewer than 24. Each name comes from the count before the add,
  // so a document with one layer gains Layer 1 through Layer 22 plus the three named layers.
  while (table.LayerCount() < 24) {
    ON_Layer l;
    const int i = table.LayerCount();
    l.m_name = ON_wString(("Layer " + std::to_string(i)).c_str());
    // The comma operator sets both the name and the colour under the one if.
    if (i == 23) l.m_name = L"Worst", l.m_color = kWorstColour;
    if (i == 6) l.m_name = L"Middle", l.m_color = kMiddleColour;
    if (i == 13) l.m_name = L"Least", l.m_color = kLeastColour;
    table.AddLayer(l);
  }
}

ON_Brep* FlatSquare(double z) {
  return jtest::MakePlaneBrep(ON_Plane(ON_3dPoint(0, 0, z), ON_3dVector(0, 0, 1)), ON_Interval(0, 10),
                              ON_Interval(0, 10));
}

ON_Mesh BoxMesh(const ON_3dPoint& a, const ON_3dPoint& b) {
  ON_Mesh m;
  const ON_3dPoint v[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                           {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  for (int i = 0; i < 8; i++) m.SetVertex(i, v[i]);
  // The vertex orders wind so that each normal points out; the first quad, 0 3 2 1, faces -z.
  const int q[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (int i = 0; i < 6; i++) m.SetQuad(i, q[i][0], q[i][1], q[i][2], q[i][3]);
  return m;
}

std::vector<const CRhinoObject*> Dots(const CRhinoDoc& doc) {
  std::vector<const CRhinoObject*> out;
  for (const CRhinoObject* o : doc.Objects())
    if (o && !o->IsDeleted() && ON_TextDot::Cast(o->Geometry())) out.push_back(o);
  return out;
}

}  // namespace cfx
