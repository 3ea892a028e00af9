// The host's layer commands, driven by script lines: Layer lists, makes,
// makes current, colours, turns off and locks layers; ObjectLayer moves the
// selected objects. Each change is one undo record and is saved in the
// document; bad input says why and changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

class LayersTest : public jtest::HostTest {
 protected:
  bool Printed(const std::string& text) const { return Output().find(text) != std::string::npos; }
  // Everything a layer command may change, as text.
  std::string State() {
    std::string s;
    const CRhinoLayerTable& t = Doc().LayerTable();
    for (int i = 0; i < t.LayerCount(); i++)
      s += ON_WideToUtf8(t[i].m_name.Str()) + " " + std::to_string((unsigned int)t[i].m_color) +
           (t[i].m_visible ? " on" : " off") + (t[i].m_locked ? " locked" : "") + "\n";
    s += "current " + std::to_string(t.CurrentLayerIndex()) + "\n";
    for (CRhinoObject* o : Live())
      s += ON_WideToUtf8(o->Attributes().m_name.Str()) + " layer " + std::to_string(o->Attributes().m_layer_index) +
           (o->IsSelected() ? " selected" : "") + "\n";
    s += "undo records " + std::to_string(Doc().UndoRecordCount());
    return s;
  }
};

TEST_F(LayersTest, LayerMakesColoursAndListsLayersAndANewCurveTakesTheCurrentOne) {
  ASSERT_EQ(Run({"Layer Metal Colour=255,200,0 Off", "Layer \"Big stones\"", "Layer \"big STONES\" Colour=40,90,230",
                 "Layer"}),
            0)
      << Output();
  // Named alone a layer becomes current; with options it is made or set
  // and the current layer stays. 0 and 255 are colour components.
  EXPECT_TRUE(Printed("Layer 0 \"Default\": colour 0,0,0, on, unlocked.\n"
                      "Layer 1 \"Metal\": colour 255,200,0, off, unlocked.\n"
                      "Layer 2 \"Big stones\": colour 40,90,230, current, on, unlocked.\n"
                      "3 layers.\n"))
      << Output();
  ASSERT_EQ(Run({"Line", "0,0,0", "4,0,0"}), 0) << Output();
  ASSERT_EQ(Live().size(), 1u);
  EXPECT_EQ(Live()[0]->Attributes().m_layer_index, 2);
  // A layer made current is turned on and unlocked to take what comes next.
  ASSERT_EQ(Run({"Layer Metal Lock", "Layer Metal"}), 0) << Output();
  EXPECT_EQ(Doc().LayerTable().CurrentLayerIndex(), 1);
  EXPECT_TRUE(Doc().LayerTable()[1].m_visible);
  EXPECT_FALSE(Doc().LayerTable()[1].m_locked);
  // Each Layer line is one undo record: two undos take back "Layer Metal"
  // and the lock, two more the line and the colour.
  ASSERT_EQ(Run({"Undo", "Undo"}), 0) << Output();
  EXPECT_EQ(Doc().LayerTable().CurrentLayerIndex(), 2);
  EXPECT_FALSE(Doc().LayerTable()[1].m_locked);
  ASSERT_EQ(Run({"Undo", "Undo"}), 0) << Output();  // the line, then the colour
  EXPECT_EQ(Doc().LayerTable()[2].m_color, ON_Color(200, 40, 40));  // as made: the palette's first colour
}

TEST_F(LayersTest, BadInputSaysWhyAndChangesNothing) {
  AddBox("box");
  ASSERT_EQ(Run({"Layer Stones Colour=10,20,30", "Select box"}), 0) << Output();
  const struct {
    std::string line, message;
  } cases[] = {
      {"Layer \"\"", "Layer: a layer needs a name."},
      {"Layer " + std::string(256, 'a'), "Layer: a layer name has at most 255 characters; this one has 256."},
      {"Layer Stones Colour=256,0,0", "Layer: Colour takes three whole numbers from 0 to 255 (Colour=R,G,B), not"},
      {"Layer Stones Colour=-1,0,0", "Layer: Colour takes three whole numbers"},
      {"Layer Stones Colour=1.5,2,3", "Layer: Colour takes three whole numbers"},
      {"Layer Stones Colour=1,2", "Layer: Colour takes three whole numbers"},
      {"Layer New Colour=1,2,3 Blink", "Layer: unknown option \"Blink\""},
      {"Layer Default Off", "Layer: \"Default\" is the current layer and cannot be turned off; make another layer"},
      {"Layer default Lock", "Layer: \"default\" is the current layer and cannot be locked"},
      {"ObjectLayer Nowhere", "ObjectLayer: there is no layer \"Nowhere\"; Layer Nowhere makes it."},
      {"ObjectLayer", "ObjectLayer takes one layer name"},
      {"ObjectLayer \"\"", "ObjectLayer: a layer needs a name."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 60));
    const std::string before = State();
    Host().ClearOutput();
    ASSERT_EQ(Run({(c.line + " => failure").c_str()}), 0) << Output();
    EXPECT_TRUE(Printed(c.message)) << Output();
    EXPECT_EQ(State(), before);
  }
}

TEST_F(LayersTest, ObjectLayerMovesTheSelectionAsOneUndoRecordAndTheDocumentKeepsIt) {
  AddBox("a", {0, 0, 0}, {1, 1, 1});
  AddBox("b", {2, 0, 0}, {3, 1, 1});
  AddBox("c", {4, 0, 0}, {5, 1, 1});
  ASSERT_EQ(Run({"Layer Stones Colour=40,90,230", "Select a b", "ObjectLayer stones"}), 0) << Output();
  EXPECT_TRUE(Printed("ObjectLayer: 2 objects moved to layer \"Stones\".")) << Output();
  auto layer_of = [&](const char* name) { return Named(name)->Attributes().m_layer_index; };
  EXPECT_EQ(layer_of("a"), 1);
  EXPECT_EQ(layer_of("b"), 1);
  EXPECT_EQ(layer_of("c"), 0);
  ASSERT_EQ(Run({"Undo"}), 0) << Output();  // both at once
  EXPECT_EQ(layer_of("a"), 0);
  EXPECT_EQ(layer_of("b"), 0);
  ASSERT_EQ(Run({"Redo"}), 0) << Output();
  EXPECT_EQ(layer_of("a"), 1);
  // Turned off, the layer's objects leave the selection and SelAll skips them.
  ASSERT_EQ(Run({"SelAll", "Layer Stones Off", "SelAll"}), 0) << Output();
  EXPECT_FALSE(Named("a")->IsSelected());
  EXPECT_FALSE(Named("b")->IsSelected());
  EXPECT_TRUE(Named("c")->IsSelected());

  const std::string path = PublicDir() + "/layers.jcd";
  ASSERT_EQ(Run({("Save \"" + path + "\"").c_str(), "New", ("Open \"" + path + "\"").c_str()}), 0) << Output();
  const CRhinoLayerTable& t = Doc().LayerTable();
  ASSERT_EQ(t.LayerCount(), 2);
  EXPECT_EQ(ON_WideToUtf8(t[1].m_name.Str()), "Stones");
  EXPECT_EQ(t[1].m_color, ON_Color(40, 90, 230));
  EXPECT_FALSE(t[1].m_visible);
  EXPECT_EQ(layer_of("a"), 1);
  EXPECT_EQ(layer_of("c"), 0);
}

// A new layer started black like Default. Each new layer takes the first
// palette colour no layer has (red, blue, green, orange ...), so a colour
// given or freed again is skipped or taken back.
TEST_F(LayersTest, NewLayersTakeTheFirstPaletteColourNoLayerHas) {
  ASSERT_EQ(Run({"Layer A", "Layer B Colour=40,90,220", "Layer C", "Layer A Colour=1,2,3", "Layer D", "Layer E",
                 "Layer"}),
            0)
      << Output();
  EXPECT_TRUE(Printed("Layer 1 \"A\": colour 1,2,3, on, unlocked.\n"
                      "Layer 2 \"B\": colour 40,90,220, on, unlocked.\n"
                      "Layer 3 \"C\": colour 30,150,60, on, unlocked.\n"      // blue is B's: green
                      "Layer 4 \"D\": colour 200,40,40, on, unlocked.\n"      // red is free again
                      "Layer 5 \"E\": colour 230,120,20, current, on, unlocked.\n"))  // orange
      << Output();
}

}  // namespace
