// What a transform of an object gives before anything is written: the
// transformed geometry, checked as the document checks a result before it
// adds it, so that a caller moving several objects together can refuse
// them all before any is moved.
#pragma once

#include <string>

#include "rhino_doc.h"

// The geometry CRhinoDoc::TransformObject would add for obj under xf (its
// geometry transformed; a curve that cannot take the map in its own kind
// takes it in its NURBS form), made and checked as TransformObject checks
// it; the document is not touched and nothing is printed. A new geometry
// the caller owns, or null. When the document would refuse the result,
// *why (may be null) says why ("a vertex lies beyond the model limit of
// 1e+07 units", "the result would be smaller than the document's absolute
// tolerance"); it is left empty when obj has no geometry, the transform is
// not finite or the result has no finite extent. Whether obj may be moved
// (live in doc, its modes) is not asked here.
ON_Geometry* RhinoTransformedGeometry(const CRhinoDoc& doc, const CRhinoObject* obj, const ON_Xform& xf,
                                      std::string* why = nullptr);
