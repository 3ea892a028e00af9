// The display-mode name rule.
#include "kit/checks/display_modes.h"

#include <cwchar>
#include <string>

namespace kit {
namespace {

bool IsSeparator(wchar_t c) { return c == L'_' || c == L' ' || c == L'-' || c == L',' || c == L'.'; }

wchar_t Fold(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }

}  // namespace

bool DisplayModeNameMatches(const wchar_t* english_name, const wchar_t* target) {
  if (!english_name || !target) return false;
  std::wstring stripped;
  for (const wchar_t* p = english_name; *p; p++)
    if (!IsSeparator(*p)) stripped += Fold(*p);
  std::wstring wanted;
  for (const wchar_t* p = target; *p; p++) wanted += Fold(*p);
  return stripped == wanted;
}

}  // namespace kit
