// The text form of shapes in documents (ON_Brep::Serialize): the engine's
// binary shape format (doubles stored bit for bit; its text format keeps
// only 15 digits) in base64 behind a header line.
#include <string>

#include "brep/shape_checks.h"

namespace {

// The header line that ShapeText puts before the base64; DecodeShapeText and IsShapeText both
// require it at the very start of the text.
const char kSerialHeader[] = "OCCT-BIN-BREP 1\n";
const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(const std::string& in) {
  const size_t groups = (in.size() + 2) / 3;
  // Exact size: 4 characters per 3-byte group, plus one newline per 19 groups or part of 19. For
  // example, 100 bytes make 34 groups, so 136 characters and 2 newlines, 138 in all.
  std::string out(groups * 4 + (groups + 18) / 19, '\0');
  char* o = &out[0];
  const unsigned char* p = (const unsigned char*)in.data();
  size_t line = 0;
  for (size_t i = 0; i < in.size(); i += 3) {
    const size_t left = in.size() - i;
    // Missing bytes of a final short group count as zero; the characters they would fill become
    // '='.
    const unsigned v = (unsigned)p[i] << 16 | (left > 1 ? (unsigned)p[i + 1] << 8 : 0u) | (left > 2 ? p[i + 2] : 0u);
    *o++ = kB64[(v >> 18) & 63];
    *o++ = kB64[(v >> 12) & 63];
    *o++ = left > 1 ? kB64[(v >> 6) & 63] : '=';
    *o++ = left > 2 ? kB64[v & 63] : '=';
    if (++line == 19) {  // 76 characters a line
      *o++ = '\n';
      line = 0;
    }
  }
  // A last line shorter than 19 groups also ends in a newline, matching the size reserved above.
  if (line) *o++ = '\n';
  out.resize((size_t)(o - out.data()));
  return out;
}

// Each character's six bits; -1 for a character outside the alphabet, -2
// for a blank (skipped).
struct Sextets {
  signed char of[256];
  Sextets() {
    for (signed char& v : of) v = -1;
    for (int i = 0; i < 64; i++) of[(unsigned char)kB64[i]] = (signed char)i;
    // Blanks map to -2 so Unbase64 skips them wherever they fall, line breaks included.
    for (unsigned char c : {'\n', '\r', ' ', '\t'}) of[c] = -2;
  }
};

bool Unbase64(const std::string& in, size_t start, std::string& out) {
  static const Sextets table;
  // Each 4 characters give at most 3 bytes, and the extra 3 cover a short final group. Blanks are
  // counted too, so this is room enough, trimmed after the loop.
  out.resize(in.size() > start ? (in.size() - start) / 4 * 3 + 3 : 0);
  char* o = out.empty() ? nullptr : &out[0];
  unsigned acc = 0;
  int bits = 0, pad = 0;
  for (size_t i = start; i < in.size(); i++) {
    const unsigned char ch = in[i];
    const int v = table.of[ch];
    if (v == -2) continue;
    if (ch == '=') {
      pad++;
      continue;
    }
    // After any '=', a further data character is refused, as is any character outside the
    // alphabet.
    if (pad || v < 0) {
      out.clear();
      return false;
    }
    acc = (acc << 6) | (unsigned)v;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *o++ = (char)((acc >> bits) & 0xFF);
    }
  }
  out.resize(o ? (size_t)(o - out.data()) : 0);
  // Leftover bits under 8 are dropped; at most two '=' are accepted.
  return pad <= 2;
}

}  // namespace

namespace occt_bridge {

std::string ShapeText(const std::string& bytes) { return kSerialHeader + Base64(bytes); }

bool IsShapeText(const std::string& text, const std::string& bytes) {
  const size_t hl = sizeof(kSerialHeader) - 1, groups = (bytes.size() + 2) / 3;
  // The length check bounds every read of t below, since the size must equal what Base64 would
  // make.
  if (text.size() != hl + groups * 4 + (groups + 18) / 19 || text.compare(0, hl, kSerialHeader) != 0) return false;
  const unsigned char* p = (const unsigned char*)bytes.data();
  const char* t = text.data() + hl;
  size_t line = 0;
  for (size_t i = 0; i < bytes.size(); i += 3, t += 4) {
    const size_t left = bytes.size() - i;
    const unsigned v = (unsigned)p[i] << 16 | (left > 1 ? (unsigned)p[i + 1] << 8 : 0u) | (left > 2 ? p[i + 2] : 0u);
    if (t[0] != kB64[(v >> 18) & 63] || t[1] != kB64[(v >> 12) & 63] ||
        t[2] != (left > 1 ? kB64[(v >> 6) & 63] : '=') || t[3] != (left > 2 ? kB64[v & 63] : '='))
      return false;
    if (++line == 19) {
      if (t[4] != '\n') return false;
      t++;
      line = 0;
    }
  }
  // A partial last line must still end in its newline.
  return !line || *t == '\n';
}

bool DecodeShapeText(const std::string& text, std::string& bytes) {
  const size_t hl = sizeof(kSerialHeader) - 1;
  if (text.compare(0, hl, kSerialHeader) != 0) return false;
  // Decoding to no bytes at all is refused, so a bare header fails.
  return Unbase64(text, hl, bytes) && !bytes.empty();
}

}  // namespace occt_bridge
