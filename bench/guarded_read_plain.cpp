// The plain engine process of guarded_read_bench: the floor of the reader
// program's start. Reads a document and, with the engine alone (its kernel,
// geometry and topology toolkits), decodes each brep block and reads its
// shape with the engine's binary reader; exits 0 when every shape was read.
// Usage: guarded_read_plain FILE.jcd
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <BinTools.hxx>
#include <Standard_Failure.hxx>
#include <TopoDS_Shape.hxx>

namespace {

const char kHeader[] = "OCCT-BIN-BREP 1\n";  // a brep block's first line (ON_Brep::Serialize)

// Base64 after the header, blanks skipped; false for anything else.
bool Decode(const std::string& text, std::string& out) {
  static int val[256];
  static bool made = false;
  if (!made) {
    const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int& v : val) v = -1;
    for (int i = 0; i < 64; i++) val[(unsigned char)b64[i]] = i;
    made = true;
  }
  if (text.compare(0, sizeof kHeader - 1, kHeader) != 0) return false;
  out.clear();
  out.reserve(text.size() * 3 / 4);
  unsigned acc = 0;
  int bits = 0;
  for (size_t i = sizeof kHeader - 1; i < text.size(); i++) {
    const unsigned char c = text[i];
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t' || c == '=') continue;
    if (val[c] < 0) return false;
    acc = (acc << 6) | (unsigned)val[c];
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += (char)((acc >> bits) & 0xFF);
    }
  }
  return !out.empty();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream f(argv[1], std::ios::binary);
  std::stringstream all;
  all << f.rdbuf();
  const std::string doc = all.str();
  int shapes = 0;
  for (size_t pos = doc.find("\nbrep "); pos != std::string::npos; pos = doc.find("\nbrep ", pos + 1)) {
    const size_t eol = doc.find('\n', pos + 1);
    std::string bytes;
    if (eol == std::string::npos || !Decode(doc.substr(eol + 1, std::stoul(doc.substr(pos + 6, eol - pos - 6))), bytes))
      return 1;
    try {
      std::istringstream in(bytes);
      TopoDS_Shape s;
      BinTools::Read(s, in);
      if (s.IsNull()) return 1;
    } catch (Standard_Failure&) {
      return 1;
    }
    shapes++;
  }
  return shapes > 0 ? 0 : 1;
}
