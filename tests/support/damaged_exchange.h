// Damaged exchange files that break the engine's readers, for the tests of
// refused imports and for bench/damaged_files_bench.cpp (header only, no
// test framework).
//
//   const std::string broken = dfx::BreakFirstIgesLoop(ReadAll("ring.igs"));
//   WriteAll("loop.igs", broken);  // empty: the file had no loop to break
//   WriteAll("bombs.jcd", dfx::WithEveryBrepBlock(ReadAll("plates.jcd"), dfx::BombBrepBlock()));
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

namespace dfx {

// The IGES text with its first loop (entity 508) pointing at a missing
// entity (99), one blank taken out before the directory pointer so that
// columns 65-80 stay in place. Empty when the text has no such loop line.
inline std::string BreakFirstIgesLoop(std::string iges) {
  size_t loop = std::string::npos;
  for (size_t pos = 0; pos < iges.size(); pos = iges.find('\n', pos) + 1) {
    const std::string line = iges.substr(pos, iges.find('\n', pos) - pos);
    if (line.size() >= 73 && line[72] == 'P' && line.compare(0, 4, "508,") == 0) {
      loop = pos;
      break;
    }
    if (iges.find('\n', pos) == std::string::npos) break;
  }
  if (loop == std::string::npos) return {};
  const size_t ptr = iges.find("15,0,7,", loop);
  if (ptr >= iges.find('\n', loop)) return {};
  iges.replace(ptr, 7, "15,0,99,");
  const size_t gap = iges.rfind("  ", loop + 72);
  if (gap == std::string::npos || gap < ptr) return {};
  iges.erase(gap, 1);
  return iges;
}

// A STEP file whose only edge is its own edge.
inline const char kSelfEdgeStep[] =
    "ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('x'),'2;1');\nFILE_NAME('x','',(''),(''),'','','');\n"
    "FILE_SCHEMA(('AUTOMOTIVE_DESIGN { 1 0 10303 214 1 1 1 1 }'));\nENDSEC;\nDATA;\n"
    "#1 = ORIENTED_EDGE('',*,*,#1,.T.);\n#2 = EDGE_LOOP('',(#1));\nENDSEC;\nEND-ISO-10303-21;\n";

// A BREP file whose edge names itself as its vertex.
inline const char kEdgeLoopBrep[] =
    "DBRep_DrawableShape\n\nCASCADE Topology V3, (c) Open Cascade\nLocations 0\nCurve2ds 0\nCurves 1\n"
    "2 0 0 0 0 0 1 1 0 0 0 1 0 3\nPolygon3D 0\nPolygonOnTriangulations 0\nSurfaces 0\nTriangulations 0\n\n"
    "TShapes 2\nVe\n1e-07\n3 0 0\n0 0\n\n0101101\n*\nEd\n 1e-07 1 1 0\n1 \"1 0 0 6.28318530717959\n0\n\n"
    "1101000\n+2 0 -2 0 *\n\n+1 0\n";

// A document's brep block in the engine's binary form that asks for a curve
// of 20 million poles (480 MB of points, each set to zero as it is made)
// and ends there.
inline std::string BombBrepBlock() {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes = "\nOpen CASCADE Topology V4, (c) Open Cascade\nLocations 0\nCurve2ds 0\nCurves 1\n";
  bytes += std::string("\x07\x00\x00\x00\x03", 5);  // a B-spline, not rational, not periodic, its degree
  const int32_t poles = 20000000, knots = 2;
  bytes.append((const char*)&poles, 4);
  bytes.append((const char*)&knots, 4);
  std::string out = "OCCT-BIN-BREP 1\n";
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = (uint32_t)(unsigned char)bytes[i] << 16;
    if (i + 1 < bytes.size()) n |= (uint32_t)(unsigned char)bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) n |= (uint32_t)(unsigned char)bytes[i + 2];
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out + "\n";
}

// The document text with every brep block replaced by `block` and its
// checksum line (FNV-1a 64 of everything above it) made right again.
inline std::string WithEveryBrepBlock(std::string doc, const std::string& block) {
  for (size_t at = doc.find("\nbrep "); at != std::string::npos; at = doc.find("\nbrep ", at + 1)) {
    const size_t line_end = doc.find('\n', at + 1);
    const size_t length = std::stoul(doc.substr(at + 6, line_end - at - 6));
    doc.replace(at + 1, line_end - at + length, "brep " + std::to_string(block.size()) + "\n" + block);
  }
  const size_t sum = doc.rfind("checksum ");
  if (sum == std::string::npos) return doc;
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < sum; i++) h = (h ^ (unsigned char)doc[i]) * 0x100000001b3ull;
  char line[64];
  snprintf(line, sizeof line, "checksum %016" PRIx64 "\n", h);
  return doc.replace(sum, std::string::npos, line);
}

}  // namespace dfx
