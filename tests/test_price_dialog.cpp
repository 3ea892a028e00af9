// Bratheikoul: the material price calculator's dialog weighs the selected
// stones and metal parts and works out the prices.
#include <memory>
#include <string>
#include <vector>

#include "rhino_dialog_host.h"
#include "solid_fixtures.h"
#include "support.h"

namespace {

using jtest::CountOf;

class PriceDialogTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AddBox("cube10", {0, 0, 0}, {2, 2, 2.5});  // 10 mm3
    AddBox("body", {10, 0, 0}, {14, 5, 5});    // 100 mm3
  }
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
  int Open() { return Run({"Bratheikoul"}); }
};

TEST_F(PriceDialogTest, OpensWithTheTablesInTheirOrderAndTheDefaultRows) {
  ASSERT_EQ(Open(), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  ASSERT_EQ(Run({"dialog expect 28023 ダイヤモンド", "dialog expect 28024 ダイヤモンド", "dialog expect 28026 Pt950",
                 "dialog expect 28027 K18", "dialog expect 28028 Silver925", "dialog expect 28007 0",
                 "dialog expect 28012 0", "dialog expect 28022 0",
                 // Inserted by index: the sort style does not reorder them.
                 "dialog select 28023 15", "dialog expect 28023 キュービック", "dialog select 28026 11",
                 "dialog expect 28026 None"}),
            0)
      << Output();
  // The tab order is the template order.
  const rhdlg::DialogTemplate* t = rhdlg::FindTemplate(28002);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(std::wstring(t->caption), L"BRATHEIKOUL");
  std::vector<int> ids;
  for (const rhdlg::ControlTemplate& c : t->controls)
    if (c.id > 0) ids.push_back(c.id);
  const std::vector<int> order = {28002, 28003, 28004, 28005, 28006, 28007, 28008, 28009, 28010, 28011,
                                  28012, 28013, 28014, 28015, 28016, 28017, 28019, 28020, 28021, 28026,
                                  28027, 28028, 28029, 28030, 28031, 28032, 28022, 28033, 28034, 28023, 28024};
  EXPECT_EQ(ids, order);
  EXPECT_EQ(t->controls.size(), 60u);  // with 6 group boxes and 23 statics
}

// cube10 measured as each stone kind in combo order, the body in each alloy.
TEST_F(PriceDialogTest, TablesWeighRowByRow) {
  ASSERT_EQ(Open(), 0) << Output();
  const char* carats[] = {"0.176000", "0.200000", "0.200000", "0.135500", "0.153000", "0.167000",
                          "0.177000", "0.180000", "0.105000", "0.135500", "0.166500", "0.140000",
                          "0.140000", "0.130500", "0.132500", "0.290000"};
  ASSERT_EQ(Run({"SelNone", "Select cube10"}), 0);
  for (int i = 0; i < 16; i++) {
    SCOPED_TRACE(i);
    Host().ClearOutput();
    ASSERT_EQ(Run({("dialog select 28023 " + std::to_string(i)).c_str(), "dialog click 28002"}), 0) << Output();
    EXPECT_TRUE(Has(std::string("トータルのカラット数は ") + carats[i] + " carats 石の数は 1 個\n")) << Output();
  }
  const char* grams[] = {"2.150000", "2.070000", "1.980000", "1.840000", "1.930000", "1.660000",
                         "1.500000", "1.400000", "1.250000", "1.035000", "1.035000", "0.000000"};
  ASSERT_EQ(Run({"SelNone", "Select body"}), 0);
  for (int i = 0; i < 12; i++) {
    SCOPED_TRACE(i);
    Host().ClearOutput();
    ASSERT_EQ(Run({("dialog select 28026 " + std::to_string(i)).c_str(), "dialog click 28004"}), 0) << Output();
    const std::string parts = i == 11 ? "0" : "1";  // "None" counts no parts
    EXPECT_TRUE(Has(std::string("トータルの地金重量は ") + grams[i] + " グラム、パーツの数は " + parts + " パーツ\n"))
        << Output();
  }
}

TEST_F(PriceDialogTest, StoneRowsShowCaratsAndCounts) {
  ASSERT_EQ(Open(), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Select cube10", "dialog select 28023 \"ルビー\"", "dialog click 28002",
                 "dialog expect 28007 0.2", "dialog expect 28013 1", "dialog click 28003", "dialog expect 28008 0.176",
                 "dialog expect 28014 1"}),
            0)
      << Output();
  EXPECT_TRUE(Has("トータルのカラット数は 0.200000 carats 石の数は 1 個\n")) << Output();
  // Nothing selected: zero and no stones.
  ASSERT_EQ(Run({"SelNone", "dialog click 28002", "dialog expect 28007 0", "dialog expect 28013 0"}), 0) << Output();
}

// A stone kind typed into the combo has no factor: the row keeps its carats.
TEST_F(PriceDialogTest, ATypedStoneKindKeepsTheCaratsAndCountsTheStones) {
  ASSERT_EQ(Open(), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Select cube10", "dialog click 28002", "dialog expect 28007 0.176",
                 "dialog type 28023 \"ガーネット\"", "Select body", "dialog click 28002", "dialog expect 28007 0.176",
                 "dialog expect 28013 2"}),
            0)
      << Output();
  EXPECT_TRUE(Has("トータルのカラット数は 0.176000 carats 石の数は 2 個\n")) << Output();
}

TEST_F(PriceDialogTest, MetalRowsWeighByAlloyAndPricesFollowTheFields) {
  ASSERT_EQ(Open(), 0) << Output();
  ASSERT_EQ(Run({"SelNone", "Select body", "dialog select 28026 \"K18\"", "dialog click 28004",
                 "dialog expect 28009 1.5", "dialog expect 28015 1", "dialog set 28019 \"5000\"", "dialog click 28029",
                 "dialog expect 28012 7500"}),
            0)
      << Output();
  EXPECT_TRUE(Has("トータルの地金重量は 1.500000 グラム、パーツの数は 1 パーツ\n")) << Output();
  // Parts set 2 in "None": nothing, whatever is selected.
  ASSERT_EQ(Run({"dialog select 28028 \"None\"", "dialog click 28006", "dialog expect 28011 0",
                 "dialog expect 28017 0"}),
            0)
      << Output();
  // Truncated, not rounded: 1234 x 2.4999 = 3084.88.
  ASSERT_EQ(Run({"dialog set 28019 \"0\"", "dialog set 28020 \"1234\"", "dialog set 28010 \"2.4999\"",
                 "dialog click 28029", "dialog expect 28012 3084"}),
            0)
      << Output();
  // The total adds the typed stone prices, not the stone total field.
  ASSERT_EQ(Run({"dialog set 28019 \"5000\"", "dialog set 28020 \"0\"", "dialog click 28029",
                 "dialog expect 28012 7500",
                 "dialog set 28030 \"300000\"", "dialog set 28031 \"50000\"", "dialog set 28032 \"12\"",
                 "dialog click 28034", "dialog expect 28022 357500", "dialog click 28033",
                 "dialog expect 28032 350000"}),
            0)
      << Output();
}

// Seen: a typed metal price of 2,000,000 gave no range message and went into
// the total. The field takes 0 to 1,000,000 yen, with the range message of
// the other dialogs' fields; a refused price is not used: the field keeps its
// last good value and the total is worked out with it.
TEST_F(PriceDialogTest, AMetalPriceAboveAMillionIsRefusedAndTheLastGoodOneUsed) {
  ASSERT_EQ(Open(), 0) << Output();
  // 100 mm3 of K18 at 5000 yen a gram: 7500; with the stones 357500.
  ASSERT_EQ(Run({"SelNone", "Select body", "dialog select 28026 \"K18\"", "dialog click 28004",
                 "dialog set 28019 \"5000\"", "dialog click 28029", "dialog expect 28012 7500",
                 "dialog set 28030 \"300000\"", "dialog set 28031 \"50000\"", "dialog click 28034",
                 "dialog expect 28022 357500"}),
            0)
      << Output();
  EXPECT_EQ(CountOf(Output(), "[message]"), 0) << Output();
  for (const char* typed : {"2000000", "1000001"}) {
    SCOPED_TRACE(typed);
    Host().ClearOutput();
    ASSERT_EQ(Run({std::string("dialog set 28012 \"") + typed + "\"", "dialog click 28034", "OK",
                   "dialog expect 28012 7500", "dialog expect 28022 357500"}),
              0)
        << Output();
    EXPECT_EQ(CountOf(Output(), "[message] Please enter a number between 0 and 1000000.\n"), 1) << Output();
  }
  // A million itself is taken.
  ASSERT_EQ(Run({"dialog set 28012 \"1000000\"", "dialog click 28034", "dialog expect 28022 1350000"}), 0)
      << Output();

}

// Seen: a metal price worked out above a million (250 g of K18 at 5000 yen)
// showed with no word; stone prices typed next and the total button gave the
// range message, put both stone prices back to 0 and made the total from the
// refused price without the stones. A price beyond the field's range is said
// and not taken, and no typed value is lost to a refusal before it.
TEST_F(PriceDialogTest, APriceBeyondItsRangeIsSaidAndNothingTypedIsLost) {
  ASSERT_EQ(Open(), 0) << Output();
  ASSERT_EQ(Run({"dialog set 28009 \"250\"", "dialog set 28019 \"5000\"", "dialog click 28029", "OK",
                 "dialog expect 28012 0"}),
            0)
      << Output();
  EXPECT_EQ(CountOf(Output(), "[message] The metal price comes to 1250000 yen, beyond the field's range of 0 to "
                              "1000000; it is not used.\n"),
            1)
      << Output();
  // 300000 + 50000 + the metal price kept, 0.
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog set 28030 \"300000\"", "dialog set 28031 \"50000\"", "dialog click 28034",
                 "dialog expect 28022 350000", "dialog expect 28030 300000", "dialog expect 28031 50000"}),
            0)
      << Output();
  EXPECT_EQ(CountOf(Output(), "[message]"), 0) << Output();

  // A typed price refused for its range: the fields after it are still read.
  ASSERT_EQ(Run({"dialog set 28009 \"1.5\"", "dialog click 28029", "dialog expect 28012 7500",
                 "dialog set 28012 \"2000000\"", "dialog set 28030 \"111\"", "dialog set 28031 \"222\"",
                 "dialog click 28034", "OK", "dialog expect 28012 7500", "dialog expect 28030 111",
                 "dialog expect 28031 222", "dialog expect 28022 7833"}),
            0)
      << Output();
  // A field that holds no number: its message, no total, and every other
  // field as typed.
  Host().ClearOutput();
  ASSERT_EQ(Run({"dialog set 28030 \"abc\"", "dialog set 28031 \"333\"", "dialog click 28034", "OK",
                 "dialog expect 28022 7833", "dialog expect 28031 333", "dialog expect 28030 abc"}),
            0)
      << Output();
  EXPECT_EQ(CountOf(Output(), "[message] Please enter a positive integer.\n"), 1) << Output();
  // A measurement then shows its own row and leaves the typed fields be.
  ASSERT_EQ(Run({"SelNone", "Select body", "dialog select 28026 \"K18\"", "dialog click 28004", "OK",
                 "dialog expect 28009 1.5", "dialog expect 28015 1", "dialog expect 28030 abc",
                 "dialog expect 28031 333"}),
            0)
      << Output();
}

TEST_F(PriceDialogTest, MarksWhatCannotBeWeighed) {
  AddPlane("open", ON_Plane(ON_3dPoint(0, 0, 3), ON_3dVector(0, 0, 1)), {20, 21}, {0, 1});
  ON_Mesh points;  // vertices and no faces: no volume
  points.SetVertex(0, ON_3dPoint(30, 1, 2));
  points.SetVertex(1, ON_3dPoint(31, 2, 3));
  points.SetVertex(2, ON_3dPoint(30, 3, 2));
  AddNamed("nofaces", points);
  ASSERT_EQ(Open(), 0) << Output();
  // As a stone the open surface is not solid; as metal it is counted with
  // whatever its faces enclose. The mesh without faces is marked and left out.
  ASSERT_EQ(Run({"SelNone", "Select open", "dialog click 28002", "dialog expect 28013 0", "Select body",
                 "Select nofaces", "dialog click 28004", "dialog expect 28015 2"}),
            0)
      << Output();
  const std::vector<jtest::DotSeen> dots = jtest::LiveDots(Doc());
  ASSERT_EQ(dots.size(), 2u);
  EXPECT_EQ(dots[0].text, " このオブジェクトは、ソリッドではありません!!! ");
  EXPECT_EQ(dots[0].at, ON_3dPoint(20, 0, 3));
  EXPECT_EQ(dots[1].text, " このオブジェクトは、体積を計算できません!!! ");
  EXPECT_EQ(dots[1].at, ON_3dPoint(30, 1, 2));
  EXPECT_TRUE(Has("トータルの地金重量は 2.070000 グラム、パーツの数は 2 パーツ\n")) << Output();
}

TEST_F(PriceDialogTest, ClosingDeletesTheDialogAndANewOneStartsAtZero) {
  const int objects = rhdlg::LiveDialogObjectCount();
  ASSERT_EQ(Open(), 0) << Output();
  ASSERT_EQ(Run({"Bratheikoul"}), 0) << Output();
  EXPECT_EQ(rhdlg::LiveDialogCount(), 1);
  EXPECT_EQ(rhdlg::LiveDialogObjectCount(), objects + 1);
  ASSERT_EQ(Run({"dialog set 28019 \"5000\"", "dialog close"}), 0) << Output();
  EXPECT_EQ(rhdlg::LiveDialogCount(), 0);
  EXPECT_EQ(rhdlg::LiveDialogObjectCount(), objects);
  ASSERT_EQ(Run({"Bratheikoul", "dialog expect 28019 0", "dialog expect 28026 Pt950"}), 0) << Output();
}

}  // namespace
