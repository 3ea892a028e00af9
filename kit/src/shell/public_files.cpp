// Small value files in the public folder and the registry's ring flag.
#include "kit/shell/public_files.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

// Values are copied as raw double bytes, so the files match only on little-endian builds.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the value files hold little-endian doubles");

namespace kit {

namespace {
constexpr int kAttempts = 3;
constexpr DWORD kRetryMilliseconds = 20;

void PrintLine(const ON_wString& line) { RhinoApp().Print(L"%ls\n", line.Array()); }
}  // namespace

ON_wString PublicInfoFile::Path() const { return ON_wString(L"C:\\Users\\Public\\") + ON_wString(m_name); }

// Writing uses CREATE_ALWAYS, which truncates or creates the file, while reading needs an existing
// file. Each open is tried kAttempts times with a 20 ms sleep after each failure, so a file held
// by another process costs about 60 ms before the call gives up.
HANDLE PublicInfoFile::Open(bool write) const {
  const ON_wString path = Path();
  for (int attempt = 0; attempt < kAttempts; attempt++) {
    HANDLE h = write ? CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                     : CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    Sleep(kRetryMilliseconds);
  }
  return INVALID_HANDLE_VALUE;
}

// Value i goes to byte offset 8*i as its 8 raw bytes, the layout that Read and WriteAt expect.
bool PublicInfoFile::Write(const double* values, int count, const wchar_t* failure) const {
  HANDLE h = Open(true);
  bool ok = h != INVALID_HANDLE_VALUE;
  for (int i = 0; ok && i < count; i++) {
    unsigned char bytes[8];
    std::memcpy(bytes, &values[i], 8);
    DWORD written = 0;
    ok = WriteFile(h, bytes, 8, &written, nullptr) && written == 8;
  }
  // The new file replaces the old one only when closed after every write.
  if (h != INVALID_HANDLE_VALUE) ok = CloseHandle(h) && ok;
  // A null failure text falls back to the file name followed by a fixed Japanese "creation failed"
  // phrase.
  if (!ok) PrintLine(failure ? ON_wString(failure) : ON_wString(m_name) + ON_wString(L"の作成に失敗しました。"));
  return ok;
}

// Usable means finite, no larger than ON_MODEL_LIMIT in magnitude, and inside the inclusive range;
// NaN and infinities always fail.
bool IsUsableValue(double value, const ValueRange& range) {
  return std::isfinite(value) && std::fabs(value) <= ON_MODEL_LIMIT && value >= range.low && value <= range.high;
}

bool PublicInfoFile::Read(double* values, int count, const wchar_t* failure, const ValueRange* ranges) const {
  HANDLE h = Open(false);
  bool ok = h != INVALID_HANDLE_VALUE;
  // Values are read into a copy seeded with the caller's values, so the caller's array changes
  // only on success and keeps its old contents on failure.
  std::vector<double> read_values(values, values + std::max(count, 0));
  for (int i = 0; ok && i < count; i++) {
    if (SetFilePointer(h, 8 * i, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) break;
    unsigned char bytes[8];
    DWORD read = 0;
    // A short or failed read leaves that slot at the caller's value and keeps ok true. For
    // example, a ring file written with two values still reads as success, with the third value at
    // its default.
    if (!ReadFile(h, bytes, 8, &read, nullptr) || read != 8) continue;
    std::memcpy(&read_values[i], bytes, 8);
    // A null ranges array checks each value against a default ValueRange; an unusable value sets
    // ok to false, which ends the loop.
    ok = IsUsableValue(read_values[i], ranges ? ranges[i] : ValueRange());
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok) {
    PrintLine(failure ? ON_wString(failure) : ON_wString(m_name) + ON_wString(L"の読み込みに失敗しました。"));
    return false;
  }
  std::copy(read_values.begin(), read_values.end(), values);
  return true;
}

// Unlike Write, this opens with OPEN_ALWAYS, so the rest of an existing file stays and count
// values are overwritten from byte offset onward; offset 16, for example, replaces the third
// value. Only an open failure prints a message, while a negative offset, a seek failure or a write
// failure just returns false.
bool PublicInfoFile::WriteAt(long offset, const double* values, int count, const wchar_t* failure) const {
  const ON_wString path = Path();
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kAttempts && h == INVALID_HANDLE_VALUE; attempt++) {
    h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) Sleep(kRetryMilliseconds);
  }
  if (h == INVALID_HANDLE_VALUE) {
    PrintLine(failure ? ON_wString(failure) : ON_wString(m_name) + ON_wString(L"の作成に失敗しました。"));
    return false;
  }
  bool ok = offset >= 0 && SetFilePointer(h, offset, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
  for (int i = 0; ok && i < count; i++) {
    unsigned char bytes[8];
    std::memcpy(bytes, &values[i], 8);
    DWORD written = 0;
    ok = WriteFile(h, bytes, 8, &written, nullptr) && written == 8;
  }
  CloseHandle(h);
  return ok;
}

const wchar_t* const kRingInfoFileName = L"QD_3Info";

bool WriteRingInfo(double size, double right_offset, double left_offset) {
  const double v[3] = {size, right_offset, left_offset};
  return PublicInfoFile(kRingInfoFileName).Write(v, 3);
}

// The top offset lands in the slot that ReadRingInfo returns as right_offset, and no third value
// is written.
bool WriteRingInfo(double size, double top_offset) {
  const double v[2] = {size, top_offset};
  return PublicInfoFile(kRingInfoFileName).Write(v, 2);
}

// info must not be null. It is filled even on failure, and then with the defaults, because Read
// copies values back only on success.
bool ReadRingInfo(RingInfo* info) {
  RingInfo defaults;
  double v[3] = {defaults.size, defaults.right_offset, defaults.left_offset};
  // Only size has explicit bounds; the two offsets are checked against default ValueRanges.
  const ValueRange ranges[3] = {{kRingInfoSizeLow, kRingInfoSizeHigh}, {}, {}};
  const bool ok = PublicInfoFile(kRingInfoFileName).Read(v, 3, nullptr, ranges);
  info->size = v[0];
  info->right_offset = v[1];
  info->left_offset = v[2];
  return ok;
}

const wchar_t* const kRingFlagKey = L"SOFTWARE\\HALVIK-ZT\\Rhinoceros\\5.0\\halvik_setting";
const wchar_t* const kRingFlagValue = L"valeue_ring_bool_finished";

namespace {
// Creates or opens the key under HKEY_LOCAL_MACHINE and stores value as a REG_DWORD without
// checking either return code. With keep set, the open key goes to the caller, who must close it;
// otherwise it is closed here. A non-null disposition receives whether the key was created or
// opened.
void WriteFlag(DWORD value, HKEY* keep, DWORD* disposition) {
  HKEY key = nullptr;
  DWORD created = 0;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRingFlagKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                  &key, &created);
  RegSetValueExW(key, kRingFlagValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  if (disposition) *disposition = created;
  if (keep)
    *keep = key;
  else if (key)
    RegCloseKey(key);
}
}  // namespace

// The key is opened with create rights, so reading the flag also creates the key when it is
// absent.
int ReadRingFlag() {
  HKEY key = nullptr;
  DWORD created = 0;
  RegCreateKeyExW(HKEY_LOCAL_MACHINE, kRingFlagKey, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                  &key, &created);
  DWORD value = 0, type = 0, size = sizeof value;
  // The flag is 0 or 1; anything else read from the store counts as 0.
  if (RegQueryValueExW(key, kRingFlagValue, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
      type != REG_DWORD || size != sizeof value || !IsUsableValue((double)value, ValueRange{0.0, 1.0}))
    value = 0;
  if (key) RegCloseKey(key);
  return (int)value;
}

// Only a flag of 1 returns true, and it is reset to 0 at once, so a second call returns false.
bool TakeRingFlag() {
  if (ReadRingFlag() != 1) return false;
  WriteFlag(0, nullptr, nullptr);
  return true;
}

// key and disposition may be null; a non-null key receives an open handle that the caller must
// close.
void SetRingFlag(HKEY* key, DWORD* disposition) { WriteFlag(1, key, disposition); }

}  // namespace kit
