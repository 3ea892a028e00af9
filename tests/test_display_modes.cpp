// Display modes by name: the separators left out, case ignored, nothing else
// forgiven; per-object display modes set, cleared, saved and drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "kit/checks/display_modes.h"
#include "support.h"

namespace {

TEST(DisplayModeName, SeparatorsAndCaseAreIgnoredButNothingElse) {
  struct Case {
    const wchar_t* name;
    const wchar_t* target;
    bool match;
  } cases[] = {
      {L"Shaded", L"Shaded", true},
      {L"SHADED", L"Shaded", true},
      {L"Sha_ded", L"Shaded", true},
      {L"Wire-frame", L"Wireframe", true},
      {L" Ren.de,red ", L"Rendered", true},
      {L"Shaded Mode", L"Shaded", false},  // "ShadedMode" is longer than the target
      {L"Shade", L"Shaded", false},
      {L"", L"Shaded", false},
      {L"_-,. ", L"", true},  // nothing left equals an empty target
      {nullptr, L"Shaded", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? testing::PrintToString(std::wstring(c.name)) : "null");
    EXPECT_EQ(kit::DisplayModeNameMatches(c.name, c.target), c.match);
  }
}

}  // namespace

// Per-object display modes set, cleared and drawn through the commands, the
// way a user runs them; locked objects hidden.
namespace {

const ON_UUID kUserShaded = ON_UuidFromString("0B0B0B0B-1111-2222-3333-000000000001");
const ON_UUID kSecondViewport = ON_UuidFromString("0B0B0B0B-1111-2222-3333-000000000002");

class DisplayModeTest : public jtest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    AddSphere("S");
    AddLine("C", {20, 0, 0}, {30, 0, 0});
    AddBox("B", {10, 0, 0}, {14, 4, 4});
  }
  // The object's references, as (viewport, mode) pairs.
  static std::vector<std::pair<ON_UUID, ON_UUID>> Refs(const CRhinoObject* o) {
    std::vector<std::pair<ON_UUID, ON_UUID>> out;
    for (const ON_DisplayMaterialRef& r : o->Attributes().m_dmref)
      out.push_back({r.m_viewport_id, r.m_display_material_id});
    return out;
  }
  static std::vector<std::pair<ON_UUID, ON_UUID>> HostRef(const ON_UUID& mode) {
    return {{RhinoHostViewportId(), mode}};
  }
  void GiveRefs(const char* name, std::initializer_list<ON_DisplayMaterialRef> refs) {
    ON_3dmObjectAttributes a = Named(name)->Attributes();
    for (const ON_DisplayMaterialRef& r : refs) a.AddDisplayMaterialRef(r);
    ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(Named(name)), a));
  }
};

TEST_F(DisplayModeTest, PickedFormsGiveTheHostViewportTheModeAndUndoTakesItBack) {
  struct Case {
    const char* command;
    ON_UUID mode;
  } cases[] = {{"Toudrin", CRhinoDisplayAttrsMgr::ShadedId()},
               {"Ratruchark", CRhinoDisplayAttrsMgr::WireframeId()},
               {"Studratoul", CRhinoDisplayAttrsMgr::RenderedId()}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ASSERT_EQ(Run({"SelNone", c.command, "pick S", "Enter"}), 0) << Output();
    EXPECT_EQ(LastResult(), CRhinoCommand::success);
    EXPECT_EQ(Refs(Named("S")), HostRef(c.mode));
    EXPECT_TRUE(Refs(Named("C")).empty());
    EXPECT_TRUE(Refs(Named("B")).empty());
    ASSERT_EQ(Run({"Undo"}), 0) << Output();
    EXPECT_TRUE(Refs(Named("S")).empty());
  }
  // A second mode for the same viewport replaces the first.
  ASSERT_EQ(Run({"SelNone", "Toudrin", "pick S", "Enter", "SelNone", "Studratoul", "pick S", "Enter"}), 0) << Output();
  EXPECT_EQ(Refs(Named("S")), HostRef(CRhinoDisplayAttrsMgr::RenderedId()));
  // The curve is not a surface: refused at the prompt, nothing picked ends
  // with failure.
  ASSERT_EQ(Run({"SelNone", "Toudrin => failure", "pick C", "Esc"}), 0) << Output();
  EXPECT_TRUE(Refs(Named("C")).empty());
}

TEST_F(DisplayModeTest, InvertedFormsGiveEveryOtherObjectTheModeLockedOnesAndCurvesToo) {
  Doc().LockObject(CRhinoObjRef(Named("B")));
  AddBox("H", {-20, 0, 0}, {-18, 2, 2});
  Doc().HideObject(CRhinoObjRef(Named("H")));
  ASSERT_EQ(Run({"Seizar", "pick S", "Enter"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Refs(Named("S")).empty());
  EXPECT_TRUE(Named("S")->IsSelected());
  EXPECT_EQ(Refs(Named("C")), HostRef(CRhinoDisplayAttrsMgr::WireframeId()));
  EXPECT_EQ(Refs(Named("B")), HostRef(CRhinoDisplayAttrsMgr::WireframeId()));
  EXPECT_TRUE(Named("B")->IsLocked());
  EXPECT_TRUE(Refs(Named("H")).empty());  // hidden: not visited
}

TEST_F(DisplayModeTest, ModesAreFoundByTheirStrippedNameInListOrder) {
  // A user mode "SHADED" before the built-in one is taken.
  CRhinoDisplayAttrsMgr::InsertEmptyEntry(0);
  CRhinoDisplayAttrsMgr::InsertDisplayAttrs(1, kUserShaded, L"SHADED");
  ASSERT_EQ(Run({"Toudrin", "pick S", "Enter"}), 0) << Output();
  EXPECT_EQ(Refs(Named("S")), HostRef(kUserShaded));
  // "Shaded Mode" is not "Shaded": the built-in mode after it is taken.
  CRhinoDisplayAttrsMgr::Reset();
  CRhinoDisplayAttrsMgr::InsertDisplayAttrs(0, kUserShaded, L"Shaded Mode");
  ASSERT_EQ(Run({"SelNone", "Toudrin", "pick B", "Enter"}), 0) << Output();
  EXPECT_EQ(Refs(Named("B")), HostRef(CRhinoDisplayAttrsMgr::ShadedId()));
  // No Rendered mode: the message, nothing, and no prompt.
  CRhinoDisplayAttrsMgr::Reset();
  ASSERT_TRUE(CRhinoDisplayAttrsMgr::RemoveDisplayAttrs(CRhinoDisplayAttrsMgr::RenderedId()));
  Host().ClearOutput();
  ASSERT_EQ(Run({"Studratoul => nothing"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), " \"Rendered\" display mode not found.\n"), 1) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "Select surfaces"), 0) << Output();
  // An empty list: nothing, without a message.
  for (const ON_UUID& id : {CRhinoDisplayAttrsMgr::WireframeId(), CRhinoDisplayAttrsMgr::ShadedId()})
    ASSERT_TRUE(CRhinoDisplayAttrsMgr::RemoveDisplayAttrs(id));
  Host().ClearOutput();
  ASSERT_EQ(Run({"Soulivian => nothing"}), 0) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), "display mode not found"), 0) << Output();
  EXPECT_TRUE(Refs(Named("C")).empty());
}

TEST_F(DisplayModeTest, ZaneiriandClearsEveryViewportAndStabruploltHidesTheLocked) {
  // Both choose their help page themselves: the shell's English page.
  for (const wchar_t* name : {L"Zaneiriand", L"Stabruplolt"}) {
    CRhinoCommand* command = RhinoApp().FindCommand(name);
    ASSERT_NE(command, nullptr);
    ON_wString url;
    ASSERT_TRUE(command->CommandHelpURL(url));
    const std::string anchor = "/English/Help/HalvikShading/HalvikShading.htm#" + ON_wString(name).ToUtf8() + "_command";
    const std::string got = url.ToUtf8();
    ASSERT_GE(got.size(), anchor.size());
    EXPECT_EQ(got.substr(got.size() - anchor.size()), anchor);
  }
  GiveRefs("S", {{RhinoHostViewportId(), CRhinoDisplayAttrsMgr::ShadedId()},
                 {kSecondViewport, CRhinoDisplayAttrsMgr::WireframeId()}});
  GiveRefs("B", {{kSecondViewport, CRhinoDisplayAttrsMgr::RenderedId()}});
  Doc().LockObject(CRhinoObjRef(Named("B")));
  Host().ClearOutput();
  ASSERT_EQ(Run({"Zaneiriand"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  EXPECT_TRUE(Refs(Named("S")).empty());
  EXPECT_TRUE(Refs(Named("B")).empty());

  AddBox("H", {-20, 0, 0}, {-18, 2, 2});
  Doc().HideObject(CRhinoObjRef(Named("H")));
  Doc().LockObject(CRhinoObjRef(Named("C")));
  ASSERT_EQ(Run({"Stabruplolt"}), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);
  for (const char* name : {"B", "C"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(Named(name)->IsLocked());
    EXPECT_TRUE(Named(name)->IsHidden());
  }
  EXPECT_TRUE(Named("H")->IsHidden());
  EXPECT_FALSE(Named("S")->IsHidden());
  // Neither asks nor prints.
  EXPECT_EQ(jtest::CountOf(Output(), "Select"), 0) << Output();
}

TEST_F(DisplayModeTest, NoViewFailsAndTheHelpKeyAndJapanesePromptsWork) {
  RhinoApp().SetViewsClosed(true);
  ASSERT_EQ(Run({"Klemougrind => failure", "pick S", "Enter"}), 0) << Output();
  RhinoApp().SetViewsClosed(false);
  EXPECT_TRUE(Refs(Named("B")).empty());

  ASSERT_EQ(Run({"Language 1041"}), 0);
  Host().ClearOutput();
  Host().Launcher().m_launched.clear();
  ASSERT_EQ(Run({"SelNone", "Seizar => failure", "H", "Esc"}), 0) << Output();
  // The stray mark after "ワイヤーフレーム" belongs to the text.
  EXPECT_EQ(jtest::CountOf(Output(), "ワイヤーフレーム゛表示の対象から除外する、サーフェス、ポリサーフェス、およびメッシュを選択。"
                                     "コマンドヘルプは'H'キー。"), 2) << Output();
  ASSERT_EQ(Host().Launcher().m_launched.size(), 1u);
  const std::string anchor = "/Japanese/Help/HalvikShading/HalvikShading.htm#Seizar_command";
  const std::string& launched = Host().Launcher().m_launched[0];
  ASSERT_GE(launched.size(), anchor.size());
  EXPECT_EQ(launched.substr(launched.size() - anchor.size()), anchor);
}

TEST_F(DisplayModeTest, ReferencesAreSavedListedAndReadFromOlderFiles) {
  GiveRefs("S", {{RhinoHostViewportId(), CRhinoDisplayAttrsMgr::WireframeId()},
                 {kSecondViewport, CRhinoDisplayAttrsMgr::RenderedId()}});
  const std::string path = PublicDir() + "/modes.jcd";
  ASSERT_EQ(Run({("Save " + path).c_str(), ("Open " + path).c_str()}), 0) << Output();
  EXPECT_EQ(Refs(Named("S")), (std::vector<std::pair<ON_UUID, ON_UUID>>{
                                  {RhinoHostViewportId(), CRhinoDisplayAttrsMgr::WireframeId()},
                                  {kSecondViewport, CRhinoDisplayAttrsMgr::RenderedId()}}));
  EXPECT_TRUE(Refs(Named("B")).empty());
  Host().ClearOutput();
  ASSERT_EQ(Run({"List"}), 0);
  EXPECT_EQ(jtest::CountOf(Output(), "\"S\""), 1) << Output();
  EXPECT_EQ(jtest::CountOf(Output(), " mode \"Wireframe\" mode \"Rendered\" in viewport {" +
                                         ON_UuidToString(kSecondViewport) + "}"), 1) << Output();

  // Objects without references are written as before: the nil id in the
  // attributes line and no line of their own.
  const std::string text = jtest::ReadAll(path);
  EXPECT_EQ(jtest::CountOf(text, "displaymodes "), 1);
  EXPECT_EQ(jtest::CountOf(text, " 00000000-0000-0000-0000-000000000000\n"), 3);

  // A file of the single per-object mode: the box's mode in its attributes
  // line reads as the host view's.
  std::string older;
  for (const std::string& line : jtest::Lines(text)) {
    if (line.rfind("displaymodes ", 0) == 0) continue;
    older += line + "\n";
  }
  const std::string box_line = "attributes " + ON_UuidToString(Named("B")->Id());
  const size_t at = older.find(box_line);
  ASSERT_NE(at, std::string::npos);
  const size_t nil = older.find("00000000-0000-0000-0000-000000000000\n", at);
  ASSERT_NE(nil, std::string::npos);
  older.replace(nil, 36, ON_UuidToString(CRhinoDisplayAttrsMgr::RenderedId()));
  const std::string old_path = PublicDir() + "/older.jcd";
  jtest::WriteAll(old_path, jtest::Resealed(older));
  ASSERT_EQ(Run({("Open " + old_path).c_str()}), 0) << Output();
  EXPECT_EQ(Refs(Named("B")), HostRef(CRhinoDisplayAttrsMgr::RenderedId()));
  EXPECT_TRUE(Refs(Named("S")).empty());
}

// The fills of the image's model triangles.
std::vector<int> FillBrightness(const std::string& svg) {
  std::vector<int> out;
  const std::regex fill("<polygon fill=\"#([0-9a-f]{2})([0-9a-f]{2})([0-9a-f]{2})\"");
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), fill); it != std::sregex_iterator(); ++it)
    out.push_back(std::stoi((*it)[1], nullptr, 16) + std::stoi((*it)[2], nullptr, 16) +
                  std::stoi((*it)[3], nullptr, 16));
  return out;
}

TEST_F(DisplayModeTest, ViewImageDrawsWireframeWithoutFillAndRenderedWithAHighlight) {
  Doc().DeleteObject(CRhinoObjRef(Named("C")));
  Doc().HideObject(CRhinoObjRef(Named("S")));
  const std::string path = PublicDir() + "/view.svg";
  // The box alone, Top view. Light (-0.2, 0.3, 1) unitized: its top face
  // (normal +z) is lit 0.3 + 0.7 x 0.941 = 0.959 of the metal grey
  // (226, 228, 232): (217, 219, 222), a sum of 658. Rendered lights it
  // 0.2 + 0.8 x 0.941 = 0.953 (the fill light from the right misses a face
  // turned to the viewer): (215, 217, 221), then the highlight: the half
  // vector of light and viewer is 0.985 along z, so 0.8 x 0.985^40 = 0.44 of
  // the way to white: (233, 234, 236), about 703.
  ASSERT_EQ(Run({("ViewImage " + path).c_str()}), 0) << Output();
  const std::vector<int> shaded = FillBrightness(jtest::ReadAll(path));
  ASSERT_FALSE(shaded.empty());
  ASSERT_EQ(Run({"SelNone", "Studratoul", "pick B", "Enter", ("ViewImage " + path).c_str()}), 0) << Output();
  const std::vector<int> rendered = FillBrightness(jtest::ReadAll(path));
  ASSERT_FALSE(rendered.empty());
  const int brightest_shaded = *std::max_element(shaded.begin(), shaded.end());
  const int brightest_rendered = *std::max_element(rendered.begin(), rendered.end());
  EXPECT_NEAR(brightest_shaded, 658, 4);
  EXPECT_NEAR(brightest_rendered, 703, 4);
  // The sphere in wireframe: edges and iso curves, no fill.
  Doc().ShowObject(CRhinoObjRef(Named("S")));
  Doc().DeleteObject(CRhinoObjRef(Named("B")));
  ASSERT_EQ(Run({"SelNone", "Ratruchark", "pick S", "Enter", ("ViewImage " + path).c_str()}), 0) << Output();
  const std::string sphere_only = jtest::ReadAll(path);
  EXPECT_EQ(jtest::CountOf(sphere_only, "<polygon fill"), 0);
  EXPECT_GT(jtest::CountOf(sphere_only, "<polyline"), 4);  // edges and iso curves
}

// The box alone in the iso view: Rendered drew its faces with the shaded
// fills (no highlight reaches a face there). Now its three faces seen each
// take a brightness of their own, none the shaded one; and the sphere,
// rendered, is shaded per vertex: its triangles cut into lit pieces.
TEST_F(DisplayModeTest, ViewImageLightsRenderedFacesApartFromShadedOnesAndShadesPerVertex) {
  Doc().DeleteObject(CRhinoObjRef(Named("C")));
  Doc().HideObject(CRhinoObjRef(Named("S")));
  const std::string path = PublicDir() + "/view.svg";
  auto distinct = [](std::vector<int> v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  };
  ASSERT_EQ(Run({("ViewImage " + path + " iso").c_str()}), 0) << Output();
  const std::vector<int> shaded = distinct(FillBrightness(jtest::ReadAll(path)));
  ASSERT_EQ(Run({"SelNone", "Studratoul", "pick B", "Enter", ("ViewImage " + path + " iso").c_str()}), 0) << Output();
  const std::vector<int> rendered = distinct(FillBrightness(jtest::ReadAll(path)));
  EXPECT_EQ(shaded.size(), 3u);
  ASSERT_EQ(rendered.size(), 3u);
  for (int b : rendered)
    for (int a : shaded) EXPECT_GT(std::abs(a - b), 6) << a << " " << b;
  // The sphere: as many fills as triangles shaded, more pieces rendered.
  Doc().ShowObject(CRhinoObjRef(Named("S")));
  Doc().DeleteObject(CRhinoObjRef(Named("B")));
  ASSERT_EQ(Run({"SelNone", ("ViewImage " + path + " iso").c_str()}), 0) << Output();
  const size_t sphere_shaded = FillBrightness(jtest::ReadAll(path)).size();
  ASSERT_EQ(Run({"Studratoul", "pick S", "Enter", "SelNone", ("ViewImage " + path + " iso").c_str()}), 0) << Output();
  const size_t sphere_rendered = FillBrightness(jtest::ReadAll(path)).size();
  EXPECT_GT(sphere_rendered, 2 * sphere_shaded) << sphere_shaded;
}

}  // namespace
