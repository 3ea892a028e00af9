// Carat weights: the carat rules, the weighing tables, the check that
// measures an object or marks it with dots, and the Naboper command.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "kit/stones/carats.h"
#include "kit/shell/escape_watch.h"
#include "solid_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

// Formats with printf's %f, six decimals, so carat weights compare as text at the same resolution
// the Naboper summary prints.
std::string F(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%f", v);
  return buf;
}

using Dot = jtest::DotSeen;

class CaratTest : public HostTest {
 protected:
  // Reads the text dots live in the host document, in the order the tests index them.
  std::vector<Dot> Dots() const { return jtest::LiveDots(m_host->Doc()); }
  // Takes ownership of a freshly made heap mesh and frees it when AddMesh returns, so callers must
  // not touch the pointer afterwards.
  CRhinoObject* AddMesh(const char* name, ON_Mesh* mesh) {
    std::unique_ptr<ON_Mesh> owned(mesh);
    return AddNamed(name, *owned);
  }
  // Substring search over everything the host has printed since the last ClearOutput.
  bool Has(const std::string& text) const { return Output().find(text) != std::string::npos; }
};

// Stones under 1.8 mm^3 are counted at 1.13 times their volume before the 0.0176 ct/mm^3 factor.
// For example, 1.0 + 2.0 gives 0.019888 + 0.0352 = 0.055088.
TEST(CaratRules, SmallStonesCountMoreAndWeightsSumOnce) {
  struct Case {
    std::vector<double> volumes;
    const char* carats;
    int count;
  } cases[] = {
      {{1.0}, "0.019888", 1},        // 1.13 x 1.0 x 0.0176
      {{1.8}, "0.031680", 1},        // 1.8 itself is not raised
      {{1.0, 2.0}, "0.055088", 2},
      {{0.0, -1.0, NAN}, "0.000000", 0},  // only positive volumes count
  };
  for (const Case& c : cases) {
    kit::CaratSum sum;
    for (double v : c.volumes) sum.Add(v);
    EXPECT_EQ(F(sum.Carats()), c.carats);
    EXPECT_EQ(sum.count, c.count);
  }
  // Just under the limit the volume is still raised: 1.7999 counts as 1.13 x 1.7999.
  EXPECT_DOUBLE_EQ(kit::CaratCountedVolume(1.7999), 1.13 * 1.7999);
}

// Seen: a rescale that crossed 1.8 mm^3 missed the asked weight by 11 to 13 %.
// The volume that weighs the asked carats, on the side of the limit where the
// stone lies when both sides can weigh it.
TEST(CaratRules, TheVolumeThatWeighsAWeightInvertsTheRule) {
  // carats is the asked weight. current is the stone's present volume, which picks the side of the
  // 1.8 limit when both sides can weigh it. volume is the expected result.
  struct Case {
    double carats, current, volume;
  } cases[] = {
      {0.05, 0.8, 0.05 / 0.0176},              // 2.840909: 2.840909 / 1.13 = 2.514 is not below 1.8
      {0.025, 2.84, 0.025 / 0.0176 / 1.13},    // 1.420455 below 1.8 is only reached raised: 1.257040
      {0.033, 1.2, 0.033 / 0.0176 / 1.13},     // 1.875 from both 1.875 and 1.659292: the small side
      {0.033, 3.4, 0.033 / 0.0176},            // ... and the large side
      {0.031680, 1.0, 1.8 / 1.13},             // 0.0176 x 1.8 from a small stone: 1.592920
      {0.031680, 2.0, 1.8},                    // ... and from a large one, the limit itself
      {0.176, 10.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carats);
    SCOPED_TRACE(c.current);
    // The returned volume must weigh back to the asked carats through CaratSum, so the inverse and
    // the forward rule agree within 1e-15.
    const double v = kit::VolumeFromCarats(c.carats, c.current);
    EXPECT_NEAR(v, c.volume, 1e-12);
    kit::CaratSum sum;
    sum.Add(v);
    EXPECT_NEAR(sum.Carats(), c.carats, 1e-15);
  }
  // Zero, negative, NaN and infinite weights all give a zero volume rather than a garbage one.
  for (double bad : {0.0, -0.1, double(NAN), double(INFINITY)}) EXPECT_EQ(kit::VolumeFromCarats(bad, 1.0), 0.0);
}

TEST(CaratRules, BrilliantCaratsAndDiametersConvertBothWays) {
  // 0.3 ct gives 4.38181 mm, the same girdle the centre-head tests derive as the cube root of 0.3
  // / 0.003565828125.
  EXPECT_NEAR(kit::DiameterFromCarat(0.3), 4.38181, 1e-5);
  EXPECT_NEAR(kit::DiameterFromCarat(1.0), 6.5456, 1e-4);
  EXPECT_NEAR(kit::CaratFromDiameter(6.5456), 1.0, 1e-4);
  EXPECT_NEAR(kit::CaratFromDiameter(kit::DiameterFromCarat(0.7)), 0.7, 1e-12);
  EXPECT_EQ(kit::DiameterFromCarat(0.0), 0.0);
  EXPECT_EQ(kit::DiameterFromCarat(-1.0), 0.0);
}

// Each kind of object that cannot be weighed, with the caller's texts.
TEST_F(CaratTest, VolumeCheckMarksWhatCannotBeWeighedAndSelectsInvalidObjects) {
  AddPlane("open", ON_Plane::World_xy, {5, 6}, {7, 8});
  std::unique_ptr<ON_Brep> flipped(jtest::MakeBoxBrep({0, 0, 0}, {1, 1, 1}));
  ASSERT_TRUE(flipped->Flip());
  AddNamed("inward", *flipped);
  AddMesh("bowtie", jtest::MakeBowtieMesh());
  std::unique_ptr<ON_Brep> ext(jtest::MakeBoxBrep({0, 0, 0}, {1, 1, 1}));
  CRhinoExtrusionObject* extrusion = Doc().AddExtrusionObject(*ext);
  ASSERT_NE(extrusion, nullptr);
  AddMesh("meshcube", jtest::MakeBoxMesh({0, 0, 0}, {1, 1, 2}));

  // Four texts for breps and four for meshes, plus the box the dots anchor to. Only the texts for
  // open breps and invalid meshes are expected to appear below.
  const kit::VolumeCheckRule rule = {{L"brep open", L"brep invalid", L"brep immeasurable", L"brep minus"},
                                     {L"mesh open", L"mesh invalid", L"mesh immeasurable", L"mesh minus"},
                                     kit::AnchorBox::tight_mesh};
  // Seeded with -1 so the next check proves a skipped object writes 0 rather than leaving the
  // value untouched.
  double v = -1;
  EXPECT_EQ(kit::VolumeCheckDots(Doc(), Named("open"), rule, &v), kit::VolumeOutcome::skipped);
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(kit::VolumeCheckDots(Doc(), Named("inward"), rule, &v), kit::VolumeOutcome::skipped);
  EXPECT_EQ(kit::VolumeCheckDots(Doc(), extrusion, rule, &v), kit::VolumeOutcome::skipped);
  // Nothing is selected first, so the selection checked next can only come from VolumeCheckDots
  // itself.
  Doc().UnselectAll();
  EXPECT_EQ(kit::VolumeCheckDots(Doc(), Named("bowtie"), rule, &v), kit::VolumeOutcome::skipped);
  EXPECT_EQ(Named("bowtie")->IsSelected(), 2);
  EXPECT_EQ(kit::VolumeCheckDots(Doc(), Named("meshcube"), rule, &v), kit::VolumeOutcome::measured);
  // The 1 x 1 x 2 box mesh measures 2.
  EXPECT_NEAR(v, 2.0, 1e-12);

  const std::vector<Dot> dots = Dots();
  // Three dots in all: one for the open plane and two for the bowtie. The inward brep and the
  // extrusion are skipped without a dot.
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots[0].text, "brep open");
  EXPECT_EQ(dots[0].at, ON_3dPoint(5, 7, 0));
  EXPECT_EQ(dots[1].text, "mesh invalid");
  EXPECT_EQ(dots[1].at, ON_3dPoint(-1, -1, 0));
  EXPECT_EQ(dots[2].text, "InValidObject!!! ");
  EXPECT_EQ(dots[2].at, ON_3dPoint(-1, -3, -2));
}

// ------------------------------------------------------------ the watcher

// Keys seen by an older hook below the watcher.
std::vector<std::pair<WPARAM, bool>> g_below;
// Records each key with bit 31 of lParam, the transition bit that is set on release, then hands
// the key on so the chain stays intact.
LRESULT CALLBACK Below(int code, WPARAM wParam, LPARAM lParam) {
  g_below.push_back({wParam, (lParam & 0x80000000) != 0});
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(CaratTest, EscapeWatcherTakesTheFirstEscapeDownAndPassesEverythingElse) {
  g_below.clear();
  // Installed before the watcher, so the watcher's later hook runs first and this one only sees
  // what it passes down.
  HHOOK below = SetWindowsHookExW(WH_KEYBOARD, Below, nullptr, GetCurrentThreadId());
  ASSERT_NE(below, nullptr);
  // Baseline, because other hooks may already be installed in the host.
  const int before = rhwin::HookCount();
  {
    kit::EscapeKeyWatcher watch(false);
    // Construction alone installs nothing; Start arms the hook.
    EXPECT_EQ(rhwin::HookCount(), before) << "constructed without start";
    EXPECT_TRUE(watch.Start());
    EXPECT_TRUE(watch.Start());
    EXPECT_EQ(rhwin::HookCount(), before + 1) << "a second start installs no second hook";

    // Other keys and the release of Escape pass down the chain.
    EXPECT_TRUE(rhwin::KeyEvent(VK_TAB, true));
    // A release of Escape passes down and does not cancel. That leaves g_below holding Tab down,
    // then Escape up.
    EXPECT_TRUE(rhwin::KeyEvent(VK_ESCAPE, false));
    EXPECT_FALSE(watch.IsCancelled());
    ASSERT_EQ(g_below.size(), 2u);
    EXPECT_EQ(g_below[1], std::make_pair((WPARAM)VK_ESCAPE, true));

    // The first Escape down: flag set, hook gone, key not swallowed and not
    // handed down the chain.
    EXPECT_TRUE(rhwin::KeyEvent(VK_ESCAPE, true));
    // Still two entries: the Escape press was neither passed down nor recorded.
    EXPECT_EQ(g_below.size(), 2u);
    EXPECT_EQ(rhwin::HookCount(), before);
    EXPECT_TRUE(watch.IsCancelled());
    // A second Escape is not seen by the watcher; the flag survives Stop.
    rhwin::PressKey(VK_ESCAPE);
    watch.Stop();
    EXPECT_TRUE(watch.IsCancelled());
    // Start clears it and arms again; the destructor removes the hook.
    EXPECT_TRUE(watch.Start());
    EXPECT_FALSE(watch.IsCancelled());
    EXPECT_EQ(rhwin::HookCount(), before + 1);
  }
  // Leaving the scope unhooks the watcher that the last Start re-armed.
  EXPECT_EQ(rhwin::HookCount(), before);
  // Removes the test's own hook so later tests start from a clean chain.
  UnhookWindowsHookEx(below);
}

TEST_F(CaratTest, EscapeWatcherSeesAQueuedKeyWhenItLetsTheHostWait) {
  kit::EscapeKeyWatcher watch(true);
  rhwin::QueueKey(VK_ESCAPE, false);
  // With true, IsCancelled finds the queued Escape itself and takes it off the queue, as the zero
  // count shows.
  EXPECT_TRUE(watch.IsCancelled());
  EXPECT_EQ(rhwin::QueuedKeyCount(), 0u);
}

// ------------------------------------------------------------- Naboper

TEST_F(CaratTest, NaboperSumsTheCaratsOfClosedStones) {
  struct Case {
    const char* name;
    std::vector<const char*> picks;
    const char* summary;
  } cases[] = {
      {"1 mm3", {"cube1"}, "Total weight: 0.019888 carats Number of diamonds: 1 diamonds\n"},
      {"1.8 mm3", {"box18"}, "Total weight: 0.031680 carats Number of diamonds: 1 diamonds\n"},
      {"1 and 2 mm3", {"cube1", "box2"}, "Total weight: 0.055088 carats Number of diamonds: 2 diamonds\n"},
      {"mesh of 1 mm3", {"mesh1"}, "Total weight: 0.019888 carats Number of diamonds: 1 diamonds\n"},
  };
  AddBox("cube1", {0, 0, 0}, {1, 1, 1});
  // 1 x 1 x 1.8 = 1.8 mm^3 sits at the limit and is not raised: 0.0176 x 1.8 = 0.031680.
  AddBox("box18", {2, 0, 0}, {3, 1, 1.8});
  AddBox("box2", {4, 0, 0}, {5, 1, 2});
  AddMesh("mesh1", jtest::MakeBoxMesh({6, 0, 0}, {7, 1, 1}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Host().ClearOutput();
    std::string pick = "pick";
    for (const char* p : c.picks) pick += std::string(" ") + p;
    // SelNone clears any earlier selection, and Enter ends the picking so only the listed stones
    // are weighed.
    ASSERT_EQ(Run({"SelNone", "Naboper", pick.c_str(), "Enter"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_TRUE(Has("Process may take a few minutes...Press Esc to cancel\n")) << Output();
    EXPECT_TRUE(Has(c.summary)) << Output();
  }
  // Closed stones leave no dots, and the command removes its Escape hook before it returns.
  EXPECT_TRUE(Dots().empty());
  EXPECT_EQ(rhwin::HookCount(), 0);
}

TEST_F(CaratTest, NaboperSpeaksJapaneseAndHasAHelpKey) {
  AddBox("cube1", {0, 0, 0}, {1, 1, 1});
  // Language 1041 switches the prompts to the Japanese texts checked below. The help keys are
  // typed before picking.
  ASSERT_EQ(Run({"Language 1041", "Naboper", "hh", "h", "pick cube1", "Enter"}), 0) << Output();
  EXPECT_TRUE(Has("トータルのカラット数: 0.019888 carats ﾀﾞｲﾔﾓﾝﾄﾞの数: 1 diamonds\n")) << Output();
  EXPECT_TRUE(Has("計量するダイヤモンドを選択。コマンドヘルプは'H'キー。")) << Output();
  EXPECT_TRUE(Has("このプロセスには、数分かかることがあります... キャンセルするには、Escキーを押してください\n"));
  // Only one help page is launched, and it points at the command's anchor.
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  EXPECT_NE(Host().Launcher().m_launched[0].find("VarazUvor/VarazUvor.htm#Naboper_command"), std::string::npos);
}

TEST_F(CaratTest, NaboperMarksWhatItCannotWeighAndCountsTheRest) {
  AddPlane("open", ON_Plane(ON_3dPoint(0, 0, 5), ON_3dVector(0, 0, 1)), {-3, -1}, {4, 6});
  std::unique_ptr<ON_Brep> flipped(jtest::MakeBoxBrep({10, 0, 0}, {11, 1, 1}));
  ASSERT_TRUE(flipped->Flip());
  AddNamed("inward", *flipped);
  std::unique_ptr<ON_Mesh> bowtie(jtest::MakeBowtieMesh());
  // Shifted 20 along X, so the bowtie's two dots land at (19, -1, 0) and (19, -3, -2), versus (-1,
  // ...) in the VolumeCheckDots test.
  bowtie->Translate(ON_3dVector(20, 0, 0));
  AddNamed("bowtie", *bowtie);
  AddBox("cube1", {30, 0, 0}, {31, 1, 1});
  std::unique_ptr<ON_Brep> ext(jtest::MakeBoxBrep({40, 0, 0}, {41, 1, 1}));
  CRhinoObjectAttributes a = Doc().DefaultAttributes();
  a.m_name = L"extrusion";
  ASSERT_NE(Doc().AddExtrusionObject(*ext, &a), nullptr);

  ASSERT_EQ(Run({"Naboper", "pick open inward bowtie cube1 extrusion", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  // Only cube1 is weighed. The open, inward, bowtie and extrusion objects add nothing to the
  // count.
  EXPECT_TRUE(Has("Total weight: 0.019888 carats Number of diamonds: 1 diamonds\n")) << Output();
  const std::vector<Dot> dots = Dots();
  ASSERT_EQ(dots.size(), 3u);
  EXPECT_EQ(dots[0].text, " Object is not solid ");
  EXPECT_EQ(dots[0].at, ON_3dPoint(-3, 4, 5));
  EXPECT_EQ(dots[1].text, " Object may be invalid or non-manifold ");
  EXPECT_EQ(dots[1].at, ON_3dPoint(19, -1, 0));
  EXPECT_EQ(dots[2].text, "InValidObject!!! ");
  EXPECT_EQ(dots[2].at, ON_3dPoint(19, -3, -2));
  // The bowtie is left selected so the user can find it after the command.
  EXPECT_TRUE(Named("bowtie")->IsSelected());
}

TEST_F(CaratTest, NaboperStopsOnEscapeKeepingItsDots) {
  AddPlane("open", ON_Plane::World_xy, {0, 1}, {0, 1});
  AddBox("cube1", {2, 0, 0}, {3, 1, 1});
  // Escape waiting before the first object: nothing is weighed.
  ASSERT_EQ(Run({"Naboper", "pick open cube1", "Enter", "key Esc"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Has("\nCommand canceled.\n")) << Output();
  const std::vector<std::string> lines = jtest::Lines(Output());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Command canceled."), lines.end());
  EXPECT_FALSE(Has("Total weight")) << Output();
  // Neither object got a dot, since the open plane was never checked.
  EXPECT_TRUE(Dots().empty());
  EXPECT_EQ(rhwin::HookCount(), 0);

  // No objects: failure, nothing added.
  ASSERT_EQ(Run({"SelNone", "Naboper => failure", "Esc"}), 0) << Output();
  ASSERT_EQ(Run({"Naboper => failure", "Enter"}), 0) << Output();
  // Each failure path still removes the hook.
  EXPECT_EQ(rhwin::HookCount(), 0);
}

}  // namespace
