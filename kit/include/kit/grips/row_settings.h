// The row commands' remembered values: "C:\Users\Public\Tressumin_Info",
// 16 bytes, the last scale factor at bytes 0 to 7 and the last rotation
// angle in degrees at bytes 8 to 15 (little-endian doubles, no header).
//
// A pass reads both values after the pick and writes both after its
// change, so that a writer keeps the other command's value:
//
//   kit::RowSettings s;                            // factor 1, angle 0 until read
//   s.Read(kit::RowSettingsReader::Rotation);      // message when there is no file
//   ... default angle = s.angle ...
//   s.angle = applied;
//   s.Write();
#pragma once

#include "kit/shell/public_files.h"

#pragma GCC visibility push(hidden)

namespace kit {

extern const wchar_t* const kRowSettingsFileName;  // "Tressumin_Info"

// Who reads: the scale command's read message ends with a full stop.
enum class RowSettingsReader { Scale, Rotation };

struct RowSettings {
  double factor = 1.0;  // bytes 0-7
  double angle = 0.0;   // bytes 8-15
  // Reads what the file holds; a value the file lacks keeps its default.
  // Without a file: the reader's message, false, the defaults stay.
  bool Read(RowSettingsReader reader);
  // Creates the file anew with both values; when it cannot be made prints
  // "Failed to make Tressumin_Info" and returns false.
  bool Write() const;
  // The factor a value prompt offers: a missing or zero factor is 1.
  double OfferedFactor() const { return factor == 0.0 ? 1.0 : factor; }
};

}  // namespace kit

#pragma GCC visibility pop
