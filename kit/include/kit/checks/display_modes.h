// Display modes by name: the rule that matches a display mode's English name
// to a command's target name ("Shaded", "Wireframe", "Rendered").
//
// The name loses every "_", " ", "-", "," and "." and is then compared with
// the target without regard to case, so "SHADED" and "Sha_ded" match
// "Shaded" while "Shaded Mode" does not.
//
//   if (kit::DisplayModeNameMatches(attrs_name, L"Shaded")) { ... }
#pragma once

#pragma GCC visibility push(hidden)

namespace kit {

// True when the English name, stripped of the separators, equals the target
// (ASCII case folded). Null arguments never match.
bool DisplayModeNameMatches(const wchar_t* english_name, const wchar_t* target);

}  // namespace kit

#pragma GCC visibility pop
