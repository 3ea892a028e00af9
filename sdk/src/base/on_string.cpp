// Text: UTF-8 / UTF-32 conversion, printf-style formatting, ids.
#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <random>

#include "on_base.h"

// ---------------------------------------------------------------- UTF conversion

static void AppendUtf8(std::string& out, uint32_t c) {
  // Values above 0x10FFFF and lone surrogates become U+FFFD, so the output is always well-formed
  // UTF-8. For example, 0xE9 is below 0x800, so it gives two bytes: 0xC0|3 = 0xC3 and 0x80|0x29 =
  // 0xA9.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out += (char)c;
  } else if (c < 0x800) {
    out += (char)(0xC0 | (c >> 6));
    out += (char)(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += (char)(0xE0 | (c >> 12));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  } else {
    // The four-byte form needs at most 21 bits, which the clamp above guarantees.
    out += (char)(0xF0 | (c >> 18));
    out += (char)(0x80 | ((c >> 12) & 0x3F));
    out += (char)(0x80 | ((c >> 6) & 0x3F));
    out += (char)(0x80 | (c & 0x3F));
  }
}

std::string ON_WideToUtf8(const std::wstring& w) {
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); i++) {
    uint32_t c = (uint32_t)w[i];
    // Tolerate UTF-16 surrogate pairs in wide text.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size()) {
      const uint32_t d = (uint32_t)w[i + 1];
      if (d >= 0xDC00 && d <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        i++;
      }
    }
    AppendUtf8(out, c);
  }
  return out;
}

std::wstring ON_Utf8ToWide(const std::string& s) {
  std::wstring out;
  out.reserve(s.size());
  const unsigned char* p = (const unsigned char*)s.data();
  const size_t n = s.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char b = p[i];
    uint32_t c;
    int extra;
    uint32_t minv;
    if (b < 0x80) { out += (wchar_t)b; i++; continue; }
    // The lead byte gives the payload bits, the number of continuation bytes, and the smallest
    // value allowed for that length, which is used below to reject overlong forms. Stray
    // continuation bytes and lead bytes of 0xF8 and above take the else branch.
    if ((b & 0xE0) == 0xC0) { c = b & 0x1F; extra = 1; minv = 0x80; }
    else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; extra = 2; minv = 0x800; }
    else if ((b & 0xF8) == 0xF0) { c = b & 0x07; extra = 3; minv = 0x10000; }
    else { out += (wchar_t)0xFFFD; i++; continue; }
    // Every continuation byte must lie inside the string, so a sequence cut off at the end fails
    // here.
    bool ok = i + (size_t)extra < n;
    for (int k = 1; ok && k <= extra; k++) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else c = (c << 6) | (p[i + k] & 0x3F);
    }
    // On failure only the lead byte is consumed, and decoding resumes at the next byte. For
    // example, a trailing E2 82 yields two U+FFFD: one for E2, and one for 82 as a stray
    // continuation byte.
    if (!ok || c < minv || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      out += (wchar_t)0xFFFD;
      i++;
      continue;
    }
    out += (wchar_t)c;
    i += extra + 1;
  }
  return out;
}

// ---------------------------------------------------------------- formatting

namespace {

// Appends one conversion made by the C runtime.
template <class T>
void AppendC(std::string& out, const std::string& directive, T value) {
  // snprintf returns the full length needed, not counting the terminator. A result of 512 or more
  // is therefore formatted again into an exact-size buffer.
  char buf[512];
  int n = std::snprintf(buf, sizeof(buf), directive.c_str(), value);
  if (n < 0) return;
  if ((size_t)n < sizeof(buf)) {
    out.append(buf, (size_t)n);
    return;
  }
  // One extra byte holds the terminator that snprintf writes; only the n text bytes are appended.
  std::string big((size_t)n + 1, '\0');
  std::snprintf(&big[0], big.size(), directive.c_str(), value);
  out.append(big.data(), (size_t)n);
}

// Wide text for %ls / %lc: precision and width count characters.
void AppendWide(std::string& out, const wchar_t* w, size_t wlen, bool left, int width, int precision) {
  // Truncation is done in wide units before conversion, so a multibyte UTF-8 sequence is never
  // split. Width padding also counts wide units, not output bytes.
  if (precision >= 0 && (size_t)precision < wlen) wlen = (size_t)precision;
  std::string body = ON_WideToUtf8(std::wstring(w, wlen));
  const int pad = width > (int)wlen ? width - (int)wlen : 0;
  if (!left) out.append((size_t)pad, ' ');
  out += body;
  if (left) out.append((size_t)pad, ' ');
}

}  // namespace

// Each directive is rebuilt as a narrow printf spec, and its argument is pulled with the matching
// va_arg type. The C runtime formats numbers and narrow text, while %ls, %lc, %S and %C are
// converted here. The walk uses a va_copy, so the caller's list is left untouched.
std::string ON_FormatV(const char* fmt, va_list ap_in) {
  std::string out;
  if (!fmt) return out;
  va_list ap;
  va_copy(ap, ap_in);
  const char* p = fmt;
  while (*p) {
    if (*p != '%') {
      out += *p++;
      continue;
    }
    const char* start = p++;
    if (*p == '%') {
      out += '%';
      p++;
      continue;
    }
    std::string directive = "%";
    bool left = false;
    // Flags are copied into the spec as they stand; '-' is also recorded because AppendWide pads
    // by itself.
    while (*p && std::strchr("-+ #0'", *p)) {
      if (*p == '-') left = true;
      directive += *p++;
    }
    int width = -1;
    // A '*' width is taken from the arguments and written into the spec as digits. A negative
    // value means left-justify, so -5 becomes "%-5".
    if (*p == '*') {
      width = va_arg(ap, int);
      if (width < 0) { left = true; directive += '-'; width = -width; }
      directive += std::to_string(width);
      p++;
    } else {
      // Width is set to zero only when a digit follows, so -1 means no width was given.
      if (*p >= '0' && *p <= '9') width = 0;
      while (*p >= '0' && *p <= '9') { width = width * 10 + (*p - '0'); directive += *p++; }
    }
    int precision = -1;
    if (*p == '.') {
      p++;
      precision = 0;
      // A negative '*' precision counts as omitted: it is not added to the spec, and AppendWide
      // does not truncate.
      if (*p == '*') {
        precision = va_arg(ap, int);
        p++;
      } else {
        while (*p >= '0' && *p <= '9') precision = precision * 10 + (*p++ - '0');
      }
      if (precision >= 0) directive += "." + std::to_string(precision);
    }
    // Length modifier.
    std::string len;
    if (*p == 'h' || *p == 'l') {
      len += *p++;
      if (*p == len[0]) len += *p++;
    } else if (*p == 'L' || *p == 'q' || *p == 'j' || *p == 'z' || *p == 't' || *p == 'I') {
      if (*p == 'I') {  // MS size prefixes: I, I32, I64
        p++;
        if (p[0] == '6' && p[1] == '4') { len = "ll"; p += 2; }
        else if (p[0] == '3' && p[1] == '2') { len = ""; p += 2; }
        else len = "z";
      } else {
        // q is treated as ll; L, j, z and t are kept as single letters.
        len = (*p == 'q') ? "ll" : std::string(1, *p);
        p++;
      }
    }
    const char conv = *p;
    // When the format ends inside a directive, the remainder from '%' onward is copied literally.
    if (!conv) {
      out.append(start);
      break;
    }
    p++;
    switch (conv) {
      case 'd':
      case 'i': {
        // The spec is the directive, modifier and conversion together; for example, "%5lld" reads
        // a long long argument.
        const std::string s = directive + len + conv;
        if (len == "ll") AppendC(out, s, va_arg(ap, long long));
        else if (len == "l") AppendC(out, s, va_arg(ap, long));
        else if (len == "j") AppendC(out, s, va_arg(ap, intmax_t));
        else if (len == "z") AppendC(out, s, va_arg(ap, ptrdiff_t));
        else if (len == "t") AppendC(out, s, va_arg(ap, ptrdiff_t));
        else AppendC(out, s, va_arg(ap, int));  // h, hh promote to int
        break;
      }
      case 'u':
      case 'o':
      case 'x':
      case 'X': {
        const std::string s = directive + len + conv;
        if (len == "ll") AppendC(out, s, va_arg(ap, unsigned long long));
        else if (len == "l") AppendC(out, s, va_arg(ap, unsigned long));
        else if (len == "j") AppendC(out, s, va_arg(ap, uintmax_t));
        else if (len == "z") AppendC(out, s, va_arg(ap, size_t));
        else if (len == "t") AppendC(out, s, va_arg(ap, size_t));
        else AppendC(out, s, va_arg(ap, unsigned int));
        break;
      }
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': {
        // Only L selects long double; any other modifier is dropped and a double is read, which
        // also covers promoted floats.
        if (len == "L") AppendC(out, directive + "L" + conv, va_arg(ap, long double));
        else AppendC(out, directive + conv, va_arg(ap, double));
        break;
      }
      case 'c':
      case 'C': {
        // A wide character is read as wint_t, its promoted type, and converted to UTF-8; width is
        // honoured but precision is not.
        if (len == "l" || conv == 'C') {
          const wchar_t w = (wchar_t)va_arg(ap, wint_t);
          AppendWide(out, &w, 1, left, width, -1);
        } else {
          // A narrow char arrives promoted to int.
          AppendC(out, directive + 'c', va_arg(ap, int));
        }
        break;
      }
      case 's':
      case 'S': {
        // Null pointers print as "(null)" for both wide and narrow strings.
        if (len == "l" || conv == 'S') {
          const wchar_t* w = va_arg(ap, const wchar_t*);
          if (!w) w = L"(null)";
          AppendWide(out, w, std::wcslen(w), left, width, precision);
        } else {
          const char* s = va_arg(ap, const char*);
          AppendC(out, directive + 's', s ? s : "(null)");
        }
        break;
      }
      case 'p':
        AppendC(out, directive + 'p', va_arg(ap, void*));
        break;
      case 'n':
        (void)va_arg(ap, void*);  // never written
        break;
      default:
        // An unknown conversion is copied literally from '%' through its letter, and no argument
        // is consumed.
        out.append(start, (size_t)(p - start));
        break;
    }
  }
  va_end(ap);
  return out;
}

std::string ON_FormatV(const wchar_t* fmt, va_list ap) {
  if (!fmt) return std::string();
  // Only the format is converted to UTF-8. Its arguments keep their types, so a plain %s still
  // expects a narrow string. The va_list is passed on as is, and the narrow overload copies it.
  const std::string f = ON_WideToUtf8(fmt);
  return ON_FormatV(f.c_str(), ap);
}

void ON_String::Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  m_s = ON_FormatV(fmt, ap);
  va_end(ap);
}

ON_wString::ON_wString(const char* utf8) : m_s(ON_Utf8ToWide(utf8 ? utf8 : "")) {}

void ON_wString::Format(const wchar_t* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // Output is built as UTF-8 and then decoded, so characters above U+FFFF reach m_s as single wide
  // values.
  m_s = ON_Utf8ToWide(ON_FormatV(fmt, ap));
  va_end(ap);
}

void ON_wString::Format(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  m_s = ON_Utf8ToWide(ON_FormatV(fmt, ap));
  va_end(ap);
}

// A negative or zero n empties the string, and growth pads with L'\0'.
void ON_wString::SetLength(int n) { m_s.resize(n > 0 ? (size_t)n : 0, L'\0'); }

// Each unit is compared after towlower, which depends on the C locale, and null counts as empty.
// When one string is a prefix of the other, the shorter sorts first: "abc" against "ABCD" gives
// -1.
int ON_wString::CompareNoCase(const wchar_t* o) const {
  const std::wstring b = o ? o : L"";
  const size_t n = std::min(m_s.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    const wint_t x = std::towlower((wint_t)m_s[i]), y = std::towlower((wint_t)b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (m_s.size() == b.size()) return 0;
  return m_s.size() < b.size() ? -1 : 1;
}

std::string ON_wString::ToUtf8() const { return ON_WideToUtf8(m_s); }

// ---------------------------------------------------------------- ids

const ON_UUID ON_nil_uuid;

bool ON_UUID::operator==(const ON_UUID& o) const {
  return Data1 == o.Data1 && Data2 == o.Data2 && Data3 == o.Data3 && std::memcmp(Data4, o.Data4, 8) == 0;
}

// Ordering compares Data1, then Data2, then Data3 numerically, and then Data4 as raw bytes. This
// gives a strict ordering suitable for sorted containers.
bool ON_UUID::operator<(const ON_UUID& o) const {
  if (Data1 != o.Data1) return Data1 < o.Data1;
  if (Data2 != o.Data2) return Data2 < o.Data2;
  if (Data3 != o.Data3) return Data3 < o.Data3;
  return std::memcmp(Data4, o.Data4, 8) < 0;
}

bool ON_UuidIsNil(const ON_UUID& u) { return u == ON_nil_uuid; }
bool ON_UuidIsNotNil(const ON_UUID& u) { return !(u == ON_nil_uuid); }

static int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts 8-4-4-4-12 hex digits, optionally in braces, surrounding blanks
// allowed. Anything else gives the nil id.
ON_UUID ON_UuidFromString(const char* s) {
  if (!s) return ON_nil_uuid;
  std::string t(s);
  size_t b = t.find_first_not_of(" \t\r\n");
  size_t e = t.find_last_not_of(" \t\r\n");
  if (b == std::string::npos) return ON_nil_uuid;
  // Blanks are trimmed first; an all-blank string was already rejected.
  t = t.substr(b, e - b + 1);
  // Braces are removed only when both are present.
  if (t.size() >= 2 && t.front() == '{' && t.back() == '}') t = t.substr(1, t.size() - 2);
  // Exactly 36 characters with dashes at fixed places leave 32 hex digits. A dash or non-hex
  // character anywhere else breaks a pair and yields nil.
  if (t.size() != 36 || t[8] != '-' || t[13] != '-' || t[18] != '-' || t[23] != '-') return ON_nil_uuid;
  unsigned char bytes[16];
  int k = 0;
  for (size_t i = 0; i < t.size();) {
    if (t[i] == '-') { i++; continue; }
    const int h = HexValue(t[i]), l = HexValue(t[i + 1]);
    if (h < 0 || l < 0) return ON_nil_uuid;
    bytes[k++] = (unsigned char)(h * 16 + l);
    i += 2;
  }
  if (k != 16) return ON_nil_uuid;
  ON_UUID u;
  // Digits are read in text order, most significant first, so "12345678-..." gives Data1
  // 0x12345678.
  u.Data1 = ((uint32_t)bytes[0] << 24) | ((uint32_t)bytes[1] << 16) | ((uint32_t)bytes[2] << 8) | bytes[3];
  u.Data2 = (uint16_t)((bytes[4] << 8) | bytes[5]);
  u.Data3 = (uint16_t)((bytes[6] << 8) | bytes[7]);
  std::memcpy(u.Data4, bytes + 8, 8);
  return u;
}

ON_UUID ON_UuidFromString(const wchar_t* s) {
  if (!s) return ON_nil_uuid;
  return ON_UuidFromString(ON_WideToUtf8(s).c_str());
}

std::string ON_UuidToString(const ON_UUID& u) {
  char buf[40];
  // Output is uppercase with no braces: 36 characters plus the terminator fit in buf.
  std::snprintf(buf, sizeof(buf), "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", (unsigned)u.Data1,
                (unsigned)u.Data2, (unsigned)u.Data3, u.Data4[0], u.Data4[1], u.Data4[2], u.Data4[3], u.Data4[4],
                u.Data4[5], u.Data4[6], u.Data4[7]);
  return buf;
}

ON_UUID ON_CreateUuid() {
  // Each thread gets its own generator, seeded once from eight random_device words, so no locking
  // is needed.
  static thread_local std::mt19937_64 gen([] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937_64(seq);
  }());
  ON_UUID u;
  do {
    const uint64_t a = gen(), b = gen();
    // Data1 takes the top 32 bits of a and Data2 the next 16; Data3 uses a's low 12 bits.
    u.Data1 = (uint32_t)(a >> 32);
    u.Data2 = (uint16_t)(a >> 16);
    // The high nibble of Data3 is forced to 4, leaving 12 random bits.
    u.Data3 = (uint16_t)((a & 0x0FFF) | 0x4000);  // version 4
    for (int i = 0; i < 8; i++) u.Data4[i] = (unsigned char)(b >> (8 * i));
    // The top two bits of the first Data4 byte are forced to binary 10.
    u.Data4[0] = (unsigned char)((u.Data4[0] & 0x3F) | 0x80);  // variant 1
  } while (ON_UuidIsNil(u));
  return u;
}
