// Values deliverables hand to each other: small files in the public user
// folder (PublicInfoFile, RingInfoFile) and the registry's ring flag.
#pragma once

#include "rhinoSdk.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The range a value read from the public folder or the registry store may
// take; the default is the model limit.
struct ValueRange {
  double low = -ON_MODEL_LIMIT;
  double high = ON_MODEL_LIMIT;
};
// The one check of every value read from the public folder or the registry
// store: finite, within the model limit and within `range`. A value that
// fails takes its reader's failure path, as a missing file does.
bool IsUsableValue(double value, const ValueRange& range = ValueRange());

// A small value file "C:\Users\Public\NAME": raw little-endian doubles, the
// whole file rewritten by every writer. Each open is tried three times, 20
// ms apart (the wait follows the third failure too); every value is its own
// 8-byte transfer, in file order.
class PublicInfoFile {
 public:
  explicit PublicInfoFile(const wchar_t* name) : m_name(name) {}
  const wchar_t* Name() const { return m_name; }
  ON_wString Path() const;  // "C:\Users\Public\NAME"
  // Creates the file anew (create-always) and writes the values; the new
  // file replaces the old one only once every value is written. When it
  // cannot be created or a write fails (a full disk), prints one line,
  // `failure` or else the name followed by "の作成に失敗しました。", leaves
  // the old file and returns false.
  bool Write(const double* values, int count, const wchar_t* failure = nullptr) const;
  // Opens the existing file and reads up to `count` values at the offsets
  // 0, 8, 16, ...; a value the file lacks keeps what values[i] held (the
  // reader's default). Every value read must pass IsUsableValue (within
  // ranges[i] when given). When the file cannot be opened or a value fails,
  // prints one line, `failure` or else the name followed by
  // "の読み込みに失敗しました。", leaves every values[i] as it was and
  // returns false.
  bool Read(double* values, int count, const wchar_t* failure = nullptr, const ValueRange* ranges = nullptr) const;
  // Writes the values at byte `offset` (offset, offset + 8, ...) and keeps
  // every other byte: the file is opened for reading and writing (shared
  // reading and writing) and created empty when missing, with the same
  // three attempts; a file shorter than `offset` is filled with zero bytes
  // up to it. When it cannot be opened, prints one line, `failure` or else
  // the name followed by "の作成に失敗しました。", writes nothing and
  // returns false; false also when a transfer fails.
  bool WriteAt(long offset, const double* values, int count, const wchar_t* failure = nullptr) const;
  // The existing file opened for reading (shared reading and writing), with
  // the three attempts; INVALID_HANDLE_VALUE when they fail, nothing printed.
  HANDLE OpenToRead() const { return Open(false); }

 private:
  HANDLE Open(bool write) const;
  const wchar_t* m_name;
};

// The ring makers' published ring: "C:\Users\Public\QD_3Info".
extern const wchar_t* const kRingInfoFileName;
struct RingInfo {
  double size = 12.0;          // ring size N
  double right_offset = 0.0;   // y offset of the right arm-end section (the top section of a closed ring)
  double left_offset = 0.0;    // y offset of the left arm-end section
};
// The open ring's 24 bytes and the closed ring's 16 bytes; the failure line
// is "QD_3Infoの作成に失敗しました。" in every language.
bool WriteRingInfo(double size, double right_offset, double left_offset);
bool WriteRingInfo(double size, double top_offset);
// The ring sizes the dialogs that show the published size take.
constexpr double kRingInfoSizeLow = 0.0, kRingInfoSizeHigh = 50.0;
// Reads the three values (a missing one keeps its default: size 12.0,
// offsets 0); when the file cannot be opened or a value is damaged (a size
// outside kRingInfoSizeLow..kRingInfoSizeHigh among them), prints
// "QD_3Infoの読み込みに失敗しました。" and leaves the defaults.
bool ReadRingInfo(RingInfo* info);

// The ring flag: the REG_DWORD `valeue_ring_bool_finished` under
// HKEY_LOCAL_MACHINE "SOFTWARE\HALVIK-ZT\Rhinoceros\5.0\halvik_setting".
// Failures are ignored and reported nowhere; a value that cannot be read
// counts as 0.
extern const wchar_t* const kRingFlagKey;
extern const wchar_t* const kRingFlagValue;
int ReadRingFlag();
// The ring makers' first step: true when the flag read 1, and then it is
// set back to 0.
bool TakeRingFlag();
// The head dialog's step: writes 1 (creating the key when missing). With
// `key` the key stays open for the caller (null when it could not be
// opened); `disposition` tells whether it was created.
void SetRingFlag(HKEY* key = nullptr, DWORD* disposition = nullptr);

}  // namespace kit

#pragma GCC visibility pop
