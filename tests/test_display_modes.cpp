// Display modes by name: the separators left out, case ignored, nothing else
// forgiven.
#include <gtest/gtest.h>

#include "kit/checks/display_modes.h"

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
