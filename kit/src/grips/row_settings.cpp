// The row commands' remembered values.
#include "kit/grips/row_settings.h"

#include "kit/shell/shell.h"

namespace kit {

// File holding the remembered scale factor and angle.
const wchar_t* const kRowSettingsFileName = L"Tressumin_Info";

bool RowSettings::Read(RowSettingsReader reader) {
  // The buffer is seeded with the current values in the order factor, angle, which Write keeps
  // too. On a failed read the members are left as they were.
  double v[2] = {factor, angle};
  const wchar_t* failure = Text(reader == RowSettingsReader::Scale ? L"Failed to read Tressumin_Info."
                                                                   : L"Failed to read Tressumin_Info",
                                L"Tressumin_Infoの読み込みに失敗しました。");
  if (!PublicInfoFile(kRowSettingsFileName).Read(v, 2, failure)) return false;
  factor = v[0];
  angle = v[1];
  return true;
}

bool RowSettings::Write() const {
  // Same order as Read: factor, then angle.
  const double v[2] = {factor, angle};
  return PublicInfoFile(kRowSettingsFileName)
      .Write(v, 2, Text(L"Failed to make Tressumin_Info", L"Tressumin_Infoの作成に失敗しました。"));
}

}  // namespace kit
