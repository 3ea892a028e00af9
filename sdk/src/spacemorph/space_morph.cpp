// Space morphs applied to geometry and document objects: the geometry's
// deformable form (rhmorph), every point mapped, the geometry rebuilt.
#include <memory>

#include "morph/morph_internal.h"
#include "rhino_spacemorph.h"

namespace {
// The most spans a refined face or edge gets in one direction: the bound on
// the work of a map that cannot be followed within the tolerance.
constexpr int kMaxRefineSpans = 2048;
}  // namespace

ON_3dVector ON_SpaceMorph::MorphVector(ON_3dPoint tail_point, ON_3dVector vector) const {
  return MorphPoint(tail_point + vector) - MorphPoint(tail_point);
}

ON_Geometry* RhinoMorphGeometry(const ON_SpaceMorph& morph, const ON_Geometry& geometry) {
  const ON_Geometry* g = &geometry;
  std::unique_ptr<ON_Brep> surface_brep;
  if (const ON_Surface* s = ON_Surface::Cast(&geometry)) {
    surface_brep.reset(s->BrepForm());
    if (!surface_brep) return nullptr;
    g = surface_brep.get();
  }
  const bool refine = !morph.PreserveStructure();
  const double tolerance = morph.Tolerance();
  const auto map = [&morph](const ON_3dPoint& p) { return morph.MorphPoint(p); };
  std::shared_ptr<rhmorph::Deformable> d =
      rhmorph::MakeDeformable(*g, refine ? rhmorph::Refine::all : rhmorph::Refine::none, rhmorph::kMinRefineSpans);
  if (!d) return nullptr;
  // Faces and edges split further wherever they would stray from the map;
  // the last check has mapped every point of the refined net.
  std::vector<ON_3dPoint> moved;
  if (refine && tolerance > 0.0) rhmorph::RefineBrepToMap(*d, map, tolerance, kMaxRefineSpans, &moved);
  if (moved.size() != d->points.size()) {
    moved.resize(d->points.size());
    for (size_t k = 0; k < moved.size(); k++) moved[k] = morph.MorphPoint(d->points[k]);
  }
  for (const ON_3dPoint& p : moved)
    if (!p.IsValid()) return nullptr;
  // A refined brep's faces that stay flat are rebuilt flat.
  return rhmorph::Rebuild(*d, moved, refine);
}

CRhinoObject* CRhinoDoc::MorphObject(const CRhinoObject* object, const ON_SpaceMorph& morph, bool add_to_document,
                                     bool copy_attributes) {
  if (!object || !object->Geometry()) return nullptr;
  std::shared_ptr<ON_Geometry> g(RhinoMorphGeometry(morph, *object->Geometry()));
  if (!g) return nullptr;
  std::unique_ptr<CRhinoObject> made(object->Duplicate());
  if (!made) return nullptr;
  made->m_geometry = g;
  if (!copy_attributes) made->m_attributes = DefaultAttributes();
  if (add_to_document && !AddObject(made.get())) return nullptr;
  return made.release();
}
