// Fixtures of the check-map tests: a document whose layers 23, 6 and 13 show
// the deviation classes, flat square surfaces, and box meshes.
#pragma once

#include "support.h"

namespace cfx {

// Fills the layer table to 24 layers ("Default" stays layer 0; others
// "Layer NN"), with layer 23 "Worst" red, 6 "Middle" orange and 13 "Least"
// yellow. The current layer stays 0.
void AddClassLayers(CRhinoDoc& doc);
extern const ON_Color kWorstColour, kMiddleColour, kLeastColour;
// The flat square [0,10] x [0,10] at height z.
ON_Brep* FlatSquare(double z);
// The closed box mesh [min, max], six quads facing out.
ON_Mesh BoxMesh(const ON_3dPoint& min, const ON_3dPoint& max);
// The live text dots of the document in order.
std::vector<const CRhinoObject*> Dots(const CRhinoDoc& doc);

}  // namespace cfx
