// The size list and the diameter labels land on the document's current
// layer (default attributes), as circles do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support.h"

namespace {

using jtest::HostTest;

class DotLayers : public HostTest {};

TEST_F(DotLayers, SizeListAndLabelsGoOnTheCurrentLayer) {
  // The circles sit on the stones layer and labels is made current, so a dot found on label_layer
  // shows it took the current layer and not the circles' layer.
  ON_Layer stones, labels;
  stones.m_name = L"stones";
  labels.m_name = L"labels";
  const int stone_layer = Doc().LayerTable().AddLayer(stones);
  const int label_layer = Doc().LayerTable().AddLayer(labels);
  ASSERT_GT(label_layer, 0);
  AddCircle("a", ON_3dPoint(0, 0, 0), 0.75)->m_attributes.m_layer_index = stone_layer;
  AddCircle("b", ON_3dPoint(3, 0, 0), 1.0)->m_attributes.m_layer_index = stone_layer;
  ASSERT_TRUE(Doc().LayerTable().SetCurrentLayerIndex(label_layer));

  const struct {
    const char* command;
    std::vector<std::string> lines;
    size_t dots;  // text dots the run adds
  } runs[] = {
      {"Sifathun", {"SelNone", "Sifathun", "pick a b", ""}, 3},
      {"Zumousom", {"SelNone", "Zumousom", "pick a b", "", ""}, 2},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.command);
    // Objects alive before the run are recorded so that only what this run added is checked and
    // counted; the dots of the earlier run are skipped this way.
    std::vector<const CRhinoObject*> before;
    for (CRhinoObject* o : Live()) before.push_back(o);
    ASSERT_EQ(Run(r.lines), 0) << Output();
    size_t dots = 0;
    for (CRhinoObject* o : Live()) {
      if (std::find(before.begin(), before.end(), o) != before.end()) continue;
      // ASSERT: any new object that is not a text dot stops the test at once.
      ASSERT_NE(ON_TextDot::Cast(o->Geometry()), nullptr);
      EXPECT_EQ(o->Attributes().m_layer_index, label_layer);
      dots++;
    }
    EXPECT_EQ(dots, r.dots);
  }
}

}  // namespace
