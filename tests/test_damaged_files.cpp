// Damaged shape files never take the program down: the engine's readers run
// in the guarded reader, and a crash, a limit or a failed check becomes a
// message naming the file (and, in a document, the object) while the open
// document stays as it was.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "damaged_exchange.h"
#include "support.h"

namespace {

using jtest::ReadAll;
using jtest::HostTest;
using jtest::WriteAll;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Decode64(const std::string& text) {
  std::string out;
  unsigned acc = 0;
  int bits = 0;
  for (char c : text) {
    const char* at = strchr(kB64, c);
    if (c == '\0' || !at) continue;
    acc = (acc << 6) | (unsigned)(at - kB64);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += (char)((acc >> bits) & 0xFF);
    }
  }
  return out;
}

std::string Encode64(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); i += 3) {
    const unsigned a = (unsigned char)in[i], b = i + 1 < in.size() ? (unsigned char)in[i + 1] : 0,
                   c = i + 2 < in.size() ? (unsigned char)in[i + 2] : 0;
    const unsigned v = (a << 16) | (b << 8) | c;
    out += kB64[(v >> 18) & 63];
    out += kB64[(v >> 12) & 63];
    out += i + 1 < in.size() ? kB64[(v >> 6) & 63] : '=';
    out += i + 2 < in.size() ? kB64[v & 63] : '=';
    if ((i / 3 + 1) % 19 == 0) out += '\n';
  }
  if (out.back() != '\n') out += '\n';
  return out;
}

// A document's brep blocks: where each block's text starts and how long it is.
struct Block {
  size_t at, size;
};
std::vector<Block> BrepBlocks(const std::string& doc) {
  std::vector<Block> out;
  for (size_t pos = doc.find("\nbrep "); pos != std::string::npos; pos = doc.find("\nbrep ", pos + 1)) {
    const size_t eol = doc.find('\n', pos + 1);
    out.push_back({eol + 1, std::stoul(doc.substr(pos + 6, eol - pos - 6))});
  }
  return out;
}

const char kHeaderLine[] = "OCCT-BIN-BREP 1\n";

// The block text with its binary byte i xored with x.
std::string Flipped(const std::string& block, size_t i, unsigned char x) {
  std::string bin = Decode64(block.substr(sizeof kHeaderLine - 1));
  bin[i] = (char)(bin[i] ^ x);
  return kHeaderLine + Encode64(bin);
}

// The document with one block replaced (its count line kept right) and the
// checksum recomputed, as an editing tool would.
std::string WithBlock(const std::string& doc, const Block& b, const std::string& text) {
  const size_t count_line = doc.rfind("\nbrep ", b.at - 2) + 1;
  std::string out = doc.substr(0, count_line) + "brep " + std::to_string(text.size()) + "\n" + text +
                    doc.substr(b.at + b.size);
  return jtest::Resealed(out);
}

class DamagedFiles : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    m_saved = RhinoGuardedReaderLimits();
    // A reader that loops stops within seconds here.
    RhinoGuardedReaderLimits().cpu_seconds = 2.0;
    RhinoGuardedReaderLimits().memory_bytes = 512ull << 20;
  }
  void TearDown() override {
    RhinoGuardedReaderLimits() = m_saved;
    HostTest::TearDown();
  }
  std::string File(const std::string& name) const { return PublicDir() + "/" + name; }
  std::string Ring() const { return ReadAll(std::string(JCAD_SOURCE_DIR) + "/examples/ring.jcd"); }
  RhinoReaderLimits m_saved;
};

// The damaged files of the engine's readers: each import fails with a
// message naming the file, the document stays, the next command works.
// (How long a refusal takes: bench/damaged_files_bench.cpp.)
TEST_F(DamagedFiles, ImportsThatBreakTheEngineAreRefused) {
  AddBox("box");
  // IGES: the example ring with its first loop pointing at a missing entity.
  ASSERT_EQ(Run({("Open " + std::string(JCAD_SOURCE_DIR) + "/examples/ring_stones.jcd").c_str(),
                 ("Export " + File("ring.igs")).c_str()}),
            0)
      << Output();
  const std::string sound = ReadAll(File("ring.igs"));
  const std::string iges = dfx::BreakFirstIgesLoop(sound);
  ASSERT_FALSE(iges.empty()) << "no loop to break";
  // The columns stay in place: every line as long as it was.
  auto lengths = [](const std::string& text) {
    std::vector<size_t> out;
    for (size_t pos = 0, eol; (eol = text.find('\n', pos)) != std::string::npos; pos = eol + 1) out.push_back(eol - pos);
    return out;
  };
  ASSERT_EQ(lengths(iges), lengths(sound));
  WriteAll(File("loop.igs"), iges);
  WriteAll(File("self.step"), dfx::kSelfEdgeStep);
  WriteAll(File("loop.brep"), dfx::kEdgeLoopBrep);

  Host().ClearOutput();
  ASSERT_EQ(Run({"SelAll", ("Export " + File("good.step")).c_str()}), 0) << Output();
  const size_t count = Live().size();
  for (const char* f : {"loop.igs", "self.step", "loop.brep"}) {
    SCOPED_TRACE(f);
    Host().ClearOutput();
    EXPECT_EQ(Run({("Import " + File(f)).c_str()}), 1);
    EXPECT_TRUE(Contains(Output(), "Import: Cannot import " + File(f) + ": ")) << Output();
    EXPECT_EQ(Live().size(), count);
    // The program goes on: the next command works.
    EXPECT_EQ(Run({("Import " + File("good.step")).c_str(), "Undo"}), 0) << Output();
    EXPECT_EQ(Live().size(), count);
  }
}

// Where the binary holds the double v (in either byte order): the offset of
// its least significant byte at each place.
std::vector<size_t> LowBytesOf(const std::string& bin, double v) {
  char le[8], be[8];
  std::memcpy(le, &v, 8);
  for (int i = 0; i < 8; i++) be[i] = le[7 - i];
  std::vector<size_t> out;
  for (size_t at = bin.find(std::string(le, 8)); at != std::string::npos; at = bin.find(std::string(le, 8), at + 1))
    out.push_back(at);
  for (size_t at = bin.find(std::string(be, 8)); at != std::string::npos; at = bin.find(std::string(be, 8), at + 1))
    out.push_back(at + 7);
  return out;
}

// Every byte of the example ring's shapes damaged in turn: each block is
// either read with a shape that passes the check or refused with a reason.
// A block as it is reads, and so does one whose numbers changed in their last
// place (each stored tolerance of 1e-7 off by one unit of its lowest bit).
TEST_F(DamagedFiles, EveryDamagedByteOfTheRingIsReadOrRefused) {
  const std::string doc = Ring();
  const std::vector<Block> blocks = BrepBlocks(doc);
  ASSERT_EQ(blocks.size(), 2u);
  size_t read = 0, refused = 0;
  for (const Block& b : blocks) {
    const std::string block = doc.substr(b.at, b.size);
    const std::string bin = Decode64(block.substr(sizeof kHeaderLine - 1));
    const size_t n = bin.size();
    ASSERT_GT(n, 1000u);
    std::vector<std::string> sound = {block};
    for (size_t at : LowBytesOf(bin, 1e-7)) sound.push_back(Flipped(block, at, 0x01));
    ASSERT_GT(sound.size(), 1u) << "no tolerance of 1e-7 in the block";
    for (const RhinoCheckedBrep& c : RhinoReadBrepsGuarded(sound, true)) EXPECT_TRUE(c.brep) << c.why;
    std::vector<std::string> texts;
    for (size_t i = 0; i < n; i++) texts.push_back(Flipped(block, i, (unsigned char)(0x01 << (i % 8)) | 0x80));
    const std::vector<RhinoCheckedBrep> out = RhinoReadBrepsGuarded(texts, true);
    ASSERT_EQ(out.size(), n);
    for (size_t i = 0; i < n; i++) {
      if (out[i].brep) {
        EXPECT_TRUE(out[i].brep->IsValid()) << "byte " << i;
        read++;
      } else {
        EXPECT_FALSE(out[i].why.empty()) << "byte " << i;
        refused++;
      }
    }
  }
  // Most flips land in numbers and leave a valid shape; the rest are refused.
  EXPECT_GT(read, 0u);
  EXPECT_GT(refused, 0u);
}

// Damaged documents through Open: opened with checked shapes, a brep whose
// shape is refused left out with a line naming the file and the object and
// the document marked modified; the document open before is replaced.
TEST_F(DamagedFiles, DamagedDocumentsOpenWithTheirSoundObjects) {
  AddBox("box");
  const std::string base = File("base.jcd");
  ASSERT_EQ(Run({("Save " + base).c_str()}), 0) << Output();
  const std::string doc = Ring();
  const int objects = jtest::CountOf(doc, "\nobject ");
  const std::vector<Block> blocks = BrepBlocks(doc);
  int left_out = 0;
  for (const Block& b : blocks) {
    const std::string block = doc.substr(b.at, b.size);
    const size_t n = Decode64(block.substr(sizeof kHeaderLine - 1)).size();
    for (size_t i = 7; i < n; i += n / 23) {
      SCOPED_TRACE(i);
      const std::string path = File("damaged.jcd");
      WriteAll(path, WithBlock(doc, b, Flipped(block, i, 0xFF)));
      Host().ClearOutput();
      ASSERT_EQ(Run({("Open " + path).c_str()}), 0) << Output();
      for (CRhinoObject* o : Live())
        if (const ON_Brep* brep = ON_Brep::Cast(o->Geometry())) { EXPECT_TRUE(brep->IsValid()); }
      EXPECT_EQ(Named("box"), nullptr);
      const int out = jtest::CountOf(Output(), " is left out: ");
      EXPECT_LE(out, 1);
      EXPECT_EQ((int)Live().size() + out, objects);
      EXPECT_EQ(Doc().IsModified(), out > 0);
      if (out > 0) {
        left_out++;
        EXPECT_TRUE(Contains(Output(), path + ": object ")) << Output();
      }
      // Back to the box for the next file.
      ASSERT_EQ(Run({("Open " + base).c_str()}), 0) << Output();
    }
  }
  EXPECT_GT(left_out, 0);
}

// The block text with the number at binary offset `at` set to v (a double,
// or a 4-byte count).
template <class T>
std::string WithNumber(const std::string& block, size_t at, T v) {
  std::string bin = Decode64(block.substr(sizeof kHeaderLine - 1));
  std::memcpy(&bin[at], &v, sizeof v);
  return kHeaderLine + Encode64(bin);
}

// NaN bytes in a tolerance of a brep block passed the check without a
// message (the engine answers a tolerance of at least 1e-7 whatever the
// part holds), and the byte cache wrote them again on every save. Blocks
// that declare a curve of 20 million poles in a few bytes took seconds of
// CPU each to refuse. A block the walk over its bytes could not follow was
// left to the engine's reader. Each such block of the ring is left out with its
// reason, the rest opens, and a save holds none of it; a document of such
// blocks alone is refused naming the first.
TEST_F(DamagedFiles, DamagedBlocksAreLeftOutWithTheirReasonAndNeverSaved) {
  const std::string doc = Ring();
  const std::vector<Block> blocks = BrepBlocks(doc);
  ASSERT_EQ(blocks.size(), 2u);
  const std::string block = doc.substr(blocks[0].at, blocks[0].size);
  const std::string bin = Decode64(block.substr(sizeof kHeaderLine - 1));
  // The tolerances of the block's parts (each 1e-7): a vertex's comes
  // after its kind (7), an edge's after its kind (6), a face's after its
  // kind (4) and its flag of natural bounds.
  size_t vertex = 0, edge = 0, face = 0;
  for (size_t at : LowBytesOf(bin, 1e-7)) {
    if (at >= 1 && bin[at - 1] == 7 && !vertex) vertex = at;
    if (at >= 1 && bin[at - 1] == 6 && !edge) edge = at;
    if (at >= 2 && bin[at - 2] == 4 && !face) face = at;
  }
  ASSERT_TRUE(vertex && edge && face) << vertex << " " << edge << " " << face;
  // The first edge curve: a rational B-spline (kind 7, rational 1, not
  // periodic, a 2-byte degree, the counts of poles and knots), then each
  // pole as x, y, z and its weight, then each knot and its multiplicity.
  const size_t curve = bin.find('\n', bin.find("Curves ")) + 1;
  ASSERT_EQ(bin.substr(curve, 3), std::string("\x07\x01\x00", 3));
  int32_t poles = 0;
  std::memcpy(&poles, &bin[curve + 5], 4);
  const size_t first_pole = curve + 13, first_knot = first_pole + 32 * (size_t)poles;
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  // One pole more than the bytes after the counts hold, at 4 numbers of 8
  // bytes each (x, y, z, weight).
  const int32_t too_many = (int32_t)((bin.size() - first_pole) / 32 + 1);
  const struct {
    const char* name;
    std::string block;
    std::string why;
  } rows[] = {
      {"NaN in a vertex tolerance", WithNumber(block, vertex, nan), "tolerance that is not finite"},
      {"-inf in an edge tolerance", WithNumber(block, edge, -inf), "tolerance that is not finite"},
      {"NaN in a face tolerance", WithNumber(block, face, nan), "tolerance that is not finite"},
      {"NaN in a control point", WithNumber(block, first_pole + 8, nan), "control point that is not finite"},
      {"+inf in a weight", WithNumber(block, first_pole + 24, inf), "weight that is not finite"},
      {"NaN in a knot", WithNumber(block, first_knot, nan), "knot that is not finite"},
      {"a curve of 20 million poles", dfx::BombBrepBlock(),
       "its shape data declares 20000000 control points, more than its "},
      {"one pole more than its bytes hold", WithNumber(block, curve + 5, too_many),
       "its shape data declares " + std::to_string(too_many) + " control points, more than its "},
      // Bytes the walk does not follow are not left to the engine, which
      // might read on through numbers nobody has looked at.
      {"a curve of a kind the engine does not have", WithNumber(block, curve, (uint8_t)12),
       "its shape data is not in the engine's form (at byte " + std::to_string(curve + 1) + ")"},
  };
  const int objects = jtest::CountOf(doc, "\nobject ");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = File("damaged.jcd"), saved = File("saved.jcd");
    WriteAll(path, WithBlock(doc, blocks[0], row.block));
    Host().ClearOutput();
    ASSERT_EQ(Run({("Open " + path).c_str()}), 0) << Output();
    EXPECT_TRUE(Contains(Output(), path + ": object 1 (brep ")) << Output();
    EXPECT_TRUE(Contains(Output(), row.why)) << Output();
    EXPECT_EQ((int)Live().size(), objects - 1);
    ASSERT_EQ(Run({("Save " + saved).c_str()}), 0) << Output();
    EXPECT_FALSE(Contains(ReadAll(saved), row.block));
    Host().ClearOutput();
    ASSERT_EQ(Run({("Open " + saved).c_str()}), 0) << Output();
    EXPECT_FALSE(Contains(Output(), "left out")) << Output();
    EXPECT_EQ((int)Live().size(), objects - 1);
  }
  const std::string bombs = File("bombs.jcd");
  WriteAll(bombs, dfx::WithEveryBrepBlock(doc, dfx::BombBrepBlock()));
  Host().ClearOutput();
  EXPECT_EQ(Run({("Open " + bombs + " => failure").c_str()}), 0) << Output();
  EXPECT_TRUE(Contains(Output(), "the file is damaged: object 1 (brep ")) << Output();
  EXPECT_TRUE(Contains(Output(), "declares 20000000 control points")) << Output();
}

// Seen: a NaN's 8 bytes written at byte 1420 of the last block of a saved
// ring with stones opened and saved again byte for byte, without a word.
// That block's one surface is a rational B-spline of 9 x 15 control points
// from byte 919, 32 bytes each (x, y, z, weight): 1420 - 919 = 501 =
// 15 x 32 + 21, so the NaN's bytes lie across the z of control point 15
// (bytes 1415-1422: its top 3 bytes become 0, a subnormal below DBL_MIN)
// and its weight (1423-1430: the NaN's top bytes are its low ones, its own
// top bytes 0x3fe6a0 keep it in [0.5, 1)). The engine reads no NaN there:
// the document opens whole and is saved as it was.
TEST_F(DamagedFiles, TheBytesOfANaNAcrossTwoNumbersHoldNoNaN) {
  const std::string fixture =
      std::string(JCAD_SOURCE_DIR) + "/tests/support/ring-stones-nan-bytes-across-two-numbers.jcd";
  const std::string doc = ReadAll(fixture);
  const std::vector<Block> blocks = BrepBlocks(doc);
  ASSERT_EQ(blocks.size(), 7u);
  const std::string bin = Decode64(doc.substr(blocks.back().at + sizeof kHeaderLine - 1, blocks.back().size));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  ASSERT_EQ(bin.substr(1420, 8), std::string((const char*)&nan, 8));
  const std::string saved = File("saved.jcd");
  Host().ClearOutput();
  ASSERT_EQ(Run({("Open " + fixture).c_str(), ("Save " + saved).c_str()}), 0) << Output();
  EXPECT_FALSE(Contains(Output(), "left out")) << Output();
  EXPECT_EQ(Live().size(), 12u);
  EXPECT_EQ(ReadAll(saved), doc);
  int subnormal = 0;
  for (const CRhinoObject* o : LiveBreps()) {
    const ON_Brep* b = ON_Brep::Cast(o->Geometry());
    ASSERT_NE(b, nullptr);
    for (int f = 0; f < b->FaceCount(); f++) {
      const ON_NurbsSurface* ns = ON_NurbsSurface::Cast(b->Face(f)->SurfaceOf());
      if (!ns) continue;
      for (int i = 0; i < ns->m_cv_count[0]; i++)
        for (int j = 0; j < ns->m_cv_count[1]; j++) {
          ON_4dPoint cv;
          ASSERT_TRUE(ns->GetCV(i, j, cv));
          ASSERT_TRUE(std::isfinite(cv.x) && std::isfinite(cv.y) && std::isfinite(cv.z) && std::isfinite(cv.w));
          subnormal += cv.z != 0 && std::fabs(cv.z) < DBL_MIN;
        }
    }
  }
  EXPECT_EQ(subnormal, 1);
}

}  // namespace
