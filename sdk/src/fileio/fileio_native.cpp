// Native document files (".jcd").
//
// A line-oriented text format:
//
//   JCAD document
//   version 1
//   tolerance <absolute> <angle radians>
//   cplane <origin> <x axis> <y axis> <z axis>
//   layers <count> <current>
//   layer <id> <colour> <visible> <locked> <deleted> "<name>"     (count lines)
//   groups <count>
//   group <id> "<name>"                                         (count lines)
//   objects <count>
//   object <point|curve|brep|mesh|textdot|extrusion|cage|morph>
//   attributes <id> <layer> <colour> <colour source> <mode> <visible> <reference> <nil id>
//     (files before the per-viewport list held one display mode id there,
//     read as the host view's display mode)
//   name "<text>"
//   url "<text>"
//   groups <n> <index>...
//   analysis <n> <id>...
//   decoration <arrowhead bits 8|16|24>  (only when the object has arrowheads;
//                                        files without it read as none)
//   displaymodes <n> (<viewport id> <display mode id>)...  (only when the object has some)
//   <geometry record>
//   grips <n>                          (only while the object shows its grips)
//
// A morph control's geometry record is "morph <kind 1|2>" with its rest and
// current shapes (nurbs curves, or nsurface records), then "captures <n>"
// and per live captive, in capture order: "capture <captive id> <based 0|1>",
// the captive's geometry at capture time ("geometry <point|curve|brep|mesh>"
// and its record) and, when based, the control shape it was captured
// against.
//   grip <location> <selected 0|1>     (n lines, in grip-list order)
//   ...
//   end
//   checksum <FNV-1a 64 of every byte above, 16 hex digits>
//
// Doubles are hexadecimal floats ("%a"), so every number reads back bit for
// bit. Texts are UTF-8 in double quotes with \\ \" \n \r \t escapes. Curves
// keep their kind (line, arc, polyline, nurbs, polycurve); breps are stored
// in the engine's exact text form as a counted block of bytes. Deleted
// objects are not written. The checksum catches truncated and damaged files.
#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "brep/shape_checks.h"
#include "doc/finite_extent.h"
#include "fileio/guarded_breps.h"
#include "fileio/guarded_reader.h"
#include "rhino_app.h"
#include "rhino_fileio.h"
#include "on_finite.h"
#include "rhino_files.h"
#include "rhino_grips.h"
#include "morph/morph_internal.h"
#include "rhino_guarded_read.h"
#include "rhino_display.h"

namespace {

const char kHeader[] = "JCAD document\n";
const int kVersion = 1;

// Standard 64-bit FNV-1a: each byte is XORed into the hash, and the hash is then multiplied by the
// FNV prime. Bytes are taken as unsigned, so UTF-8 bytes above 0x7F hash the same wherever char is
// signed. The writer hashes everything through "end\n", and the reader hashes everything before
// the checksum line, so both cover the same bytes.
uint64_t Fnv1a(const char* p, size_t n) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (size_t i = 0; i < n; i++) {
    h ^= (unsigned char)p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

// ---------------------------------------------------------------------------
// Writing

class Writer {
 public:
  // The whole document text, built in memory. It reaches the disk in one piece only after every
  // object has been stored.
  std::string out;
  // Set by Curve, Brep and Morph when they return false. The caller adds the path and the object's
  // serial number.
  std::string error;

  // Appends with no separator. It is used for the header, which already ends its own line.
  void Raw(const std::string& s) { out += s; }
  // Every token writer calls Sep first, so the tokens on a line are joined by single spaces and no
  // line starts with a space.
  void Word(const char* w) {
    Sep();
    out += w;
  }
  void Int(long long v) {
    Sep();
    out += std::to_string(v);
  }
  // "%a" prints an exact hexadecimal float; for example, 1.5 becomes "0x1.8p+0". strtod in
  // Reader::Double parses it back to the same bits.
  void Double(double v) {
    char buf[64];
    snprintf(buf, sizeof buf, "%a", v);
    Sep();
    out += buf;
  }
  // The comma operator evaluates the three calls left to right, so the coordinates come out in x,
  // y, z order.
  void Point(const ON_3dPoint& p) { Double(p.x), Double(p.y), Double(p.z); }
  void Vector(const ON_3dVector& v) { Double(v.x), Double(v.y), Double(v.z); }
  void Uuid(const ON_UUID& u) {
    Sep();
    out += ON_UuidToString(u);
  }
  // Escapes the UTF-8 bytes one at a time. Multi-byte sequences pass through unchanged, because
  // UTF-8 never uses a byte below 0x80 inside them. Escaping '\n' keeps each text on one line,
  // which Reader::Text requires: it fails on a raw newline.
  void Text(const ON_wString& w) {
    Sep();
    out += '"';
    for (char c : w.ToUtf8()) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
      }
    }
    out += '"';
  }
  // Lines end only here, in Raw, and in the raw brep text that Brep appends.
  void End() { out += '\n'; }

  bool Curve(const ON_Curve* c);
  bool Brep(const ON_Brep* b);
  void Mesh(const ON_Mesh& m);
  void Surface(const ON_NurbsSurface& s);
  bool Morph(const CRhinoDoc& doc, const CRhinoObject* o, const ON_MorphControl& mc);

 private:
  // Adds a space only in the middle of a line, never directly after a newline or at the very
  // start.
  void Sep() {
    if (!out.empty() && out.back() != '\n') out += ' ';
  }
};

// The exact curve classes are tried first so that each curve keeps its kind. Any other curve falls
// through to its NURBS form. Returns false only when a curve, or a segment inside a polycurve, has
// no NURBS form.
bool Writer::Curve(const ON_Curve* c) {
  if (const auto* l = dynamic_cast<const ON_LineCurve*>(c)) {
    Word("line");
    Point(l->m_line.from);
    Point(l->m_line.to);
    // The curve's domain is stored with it, so parameters map to the same points after reading.
    Double(l->m_t[0]);
    Double(l->m_t[1]);
    End();
    return true;
  }
  if (const auto* a = dynamic_cast<const ON_ArcCurve*>(c)) {
    const ON_Arc& arc = a->m_arc;
    Word("arc");
    Point(arc.plane.origin);
    Vector(arc.plane.xaxis);
    Vector(arc.plane.yaxis);
    Vector(arc.plane.zaxis);
    Double(arc.radius);
    Double(arc.m_angle[0]);
    Double(arc.m_angle[1]);
    Double(a->m_t[0]);
    Double(a->m_t[1]);
    End();
    return true;
  }
  // A header line with the point count, then one line per point carrying its parameter.
  if (const auto* p = dynamic_cast<const ON_PolylineCurve*>(c)) {
    Word("polyline");
    Int(p->m_pline.Count());
    End();
    for (int i = 0; i < p->m_pline.Count(); i++) {
      Point(p->m_pline[i]);
      // When m_t holds fewer values than there are points, the point's index is written instead;
      // for example, point 3 with only two stored parameters gets 3.0.
      Double(i < p->m_t.Count() ? p->m_t[i] : (double)i);
      End();
    }
    return true;
  }
  // The header holds the segment count and the overall domain. Each segment follows as its own
  // complete curve record, which ReadCurve reads back by recursion.
  if (const auto* pc = dynamic_cast<const ON_PolyCurve*>(c)) {
    ON_Interval d = pc->Domain();
    Word("polycurve");
    Int(pc->Count());
    Double(d[0]);
    Double(d[1]);
    End();
    for (int i = 0; i < pc->Count(); i++)
      if (!Curve(pc->SegmentCurve(i))) return false;
    return true;
  }
  // A temporary NURBS copy for curves of any other class. nc points either at the original curve
  // or at this copy.
  ON_NurbsCurve form;
  const ON_NurbsCurve* nc = dynamic_cast<const ON_NurbsCurve*>(c);
  if (!nc) {
    if (!c || !c->GetNurbForm(form)) {
      error = "a curve has no NURBS form";
      return false;
    }
    nc = &form;
  }
  Word("nurbs");
  // The header fields are dimension, rational flag, order and control point count. ReadCurve
  // accepts dimensions 1 to 3 and orders 2 to 64.
  Int(nc->m_dim);
  Int(nc->m_is_rat ? 1 : 0);
  Int(nc->m_order);
  Int(nc->m_cv_count);
  End();
  Word("knots");
  // All KnotCount() knots go on one line, which is order + count - 2 of them in openNURBS; for
  // example, order 4 with 5 control points writes 7 knots.
  for (int i = 0; i < nc->KnotCount(); i++) Double(nc->Knot(i));
  End();
  for (int i = 0; i < nc->m_cv_count; i++) {
    Word("cv");
    const double* cv = nc->CV(i);
    // CVSize() is the dimension plus one weight when the curve is rational. A rational 3-D point
    // therefore writes four numbers, in the form the curve stores them.
    for (int k = 0; k < nc->CVSize(); k++) Double(cv[k]);
    End();
  }
  return true;
}

// The engine's text may contain spaces and newlines that the token reader would split. The byte
// length is therefore written first, and Reader::Block takes exactly that many bytes. An empty
// text, or a null brep, fails the write.
bool Writer::Brep(const ON_Brep* b) {
  std::string text = b ? b->Serialize() : std::string();
  if (text.empty()) {
    error = "a brep could not be stored";
    return false;
  }
  Word("brep");
  Int((long long)text.size());
  End();
  // The text starts on the line after the size. The End that follows puts the next record on a
  // fresh line, and that newline is later skipped as whitespace.
  out += text;
  End();
  return true;
}

// Four counts, then one line per vertex, face, vertex normal and face normal, in that order.
// ReadMesh reads them back in the same order.
void Writer::Mesh(const ON_Mesh& m) {
  Word("mesh");
  Int(m.m_V.Count());
  Int(m.m_F.Count());
  Int(m.m_N.Count());
  Int(m.m_FN.Count());
  End();
  for (const ON_3dPoint& p : m.m_V) Word("v"), Point(p), End();
  for (const ON_MeshFace& f : m.m_F) {
    Word("f");
    // Each face is written with all four vi slots; a triangle repeats its third index in the
    // fourth slot, as openNURBS stores it.
    for (int k = 0; k < 4; k++) Int(f.vi[k]);
    End();
  }
  for (const ON_3dVector& n : m.m_N) Word("n"), Vector(n), End();
  for (const ON_3dVector& n : m.m_FN) Word("fn"), Vector(n), End();
}

// Uses the same layout as a NURBS curve, but with two orders, two counts and two knot lines. The
// control points are written with i in the outer loop and j in the inner loop, matching
// ReadSurface.
void Writer::Surface(const ON_NurbsSurface& ns) {
  Word("nsurface");
  Int(ns.m_dim), Int(ns.m_is_rat ? 1 : 0), Int(ns.m_order[0]), Int(ns.m_order[1]);
  Int(ns.m_cv_count[0]), Int(ns.m_cv_count[1]);
  End();
  for (int dir = 0; dir < 2; dir++) {
    Word("knots");
    for (int i = 0; i < ns.KnotCount(dir); i++) Double(ns.Knot(dir, i));
    End();
  }
  for (int i = 0; i < ns.m_cv_count[0]; i++)
    for (int j = 0; j < ns.m_cv_count[1]; j++) {
      Word("cv");
      const double* cv = ns.CV(i, j);
      for (int k = 0; k < ns.CVSize(); k++) Double(cv[k]);
      End();
    }
}

// Writes the kind, then the two shapes in array order, then the captures that
// rhmorph::SavedCaptures returns. Each capture gets an id line, its geometry tagged by kind, and,
// when it has a base, that base shape.
bool Writer::Morph(const CRhinoDoc& doc, const CRhinoObject* o, const ON_MorphControl& mc) {
  Word("morph"), Int(mc.m_kind), End();
  for (int i = 0; i < 2; i++) {
    if (mc.IsCurveControl()) {
      if (!Curve(&mc.m_curve[i])) return false;
    } else {
      Surface(mc.m_surface[i]);
    }
  }
  const std::vector<const rhmorph::Capture*> caps = rhmorph::SavedCaptures(doc, o);
  Word("captures"), Int((long long)caps.size()), End();
  for (const rhmorph::Capture* c : caps) {
    // ReadMorph reads one more control shape after the geometry whenever this flag is 1.
    Word("capture"), Uuid(c->captive), Int(c->base ? 1 : 0), End();
    const ON_Geometry* g = c->geometry.get();
    Word("geometry");
    bool ok = true;
    // Captive geometry is tried as a brep, a curve, a mesh and a point, in that order. Anything
    // else fails the whole write.
    if (const ON_Brep* b = ON_Brep::Cast(g)) {
      Word("brep"), End();
      ok = Brep(b);
    } else if (const ON_Curve* cv = ON_Curve::Cast(g)) {
      Word("curve"), End();
      ok = Curve(cv);
    } else if (const ON_Mesh* m = ON_Mesh::Cast(g)) {
      Word("mesh"), End();
      Mesh(*m);
    } else if (const ON_Point* p = ON_Point::Cast(g)) {
      Word("point"), Point(p->point), End();
    } else {
      error = "a captive's geometry cannot be stored";
      return false;
    }
    if (!ok) return false;
    if (const ON_NurbsCurve* bc = ON_NurbsCurve::Cast(c->base.get())) {
      if (!Curve(bc)) return false;
    } else if (const ON_NurbsSurface* bs = ON_NurbsSurface::Cast(c->base.get())) {
      Surface(*bs);
    }
  }
  return true;
}

// Gives the word written after "object", which ReadObject maps back to an object class. Morph
// controls and extrusions are recognised by their object class before the geometry is examined. An
// extrusion's shape is then written as a brep block, which ReadObject reads back as brep text.
const char* KindOf(const CRhinoObject* o) {
  if (CRhinoMorphControl::Cast(o)) return "morph";
  if (dynamic_cast<const CRhinoExtrusionObject*>(o)) return "extrusion";
  const ON_Geometry* g = o->Geometry();
  if (ON_Brep::Cast(g)) return "brep";
  if (ON_Curve::Cast(g)) return "curve";
  if (ON_Mesh::Cast(g)) return "mesh";
  if (ON_TextDot::Cast(g)) return "textdot";
  // Grip objects are tested before the point case, so a grip never maps to "point"; it gets
  // nullptr.
  if (dynamic_cast<const CRhinoGripObject*>(o)) return nullptr;
  if (ON_Point::Cast(g)) return "point";
  if (ON_NurbsCage::Cast(g)) return "cage";
  return nullptr;
}

// Grips shown by an object: whether they were on, where they stood and
// which were selected.
struct SavedGrips {
  // Set by ReadGrips whenever a "grips" record is present, even one with zero grips.
  bool on = false;
  // Grip locations, in grip-list order.
  std::vector<ON_3dPoint> places;
  // Indices into places of the grips that were selected.
  std::vector<int> selected;
};

// ---------------------------------------------------------------------------
// Reading

class Reader {
 public:
  // Reads s[start, end); start is the beginning of line 2.
  Reader(const std::string& s, size_t end, size_t start) : m_s(s), m_end(end), m_pos(start) {}
  // Holds only the first failure, prefixed with its line number.
  std::string error;
  // Starts at 2 because the header line is consumed before the reader exists. SkipSpace and Block
  // advance it.
  int line = 2;

  // Keeps the first message, so a caller's later Fail never hides the more precise reason from a
  // nested read. It always returns false, so callers can write "return r.Fail(...)".
  bool Fail(const std::string& what) {
    if (error.empty()) error = "line " + std::to_string(line) + ": " + what;
    return false;
  }
  // Skips whitespace, counting newlines, then takes the longest run of non-space bytes. A token
  // therefore never holds a space and never crosses a line.
  bool Token(std::string& t) {
    SkipSpace();
    if (m_pos >= m_end) return Fail("the file ends early");
    size_t b = m_pos;
    while (m_pos < m_end && !IsSpace(m_s[m_pos])) m_pos++;
    t.assign(m_s, b, m_pos - b);
    return true;
  }
  // True, and the word taken, when the next token is w; otherwise nothing
  // is read.
  bool Optional(const char* w) {
    // Matches only a whole token, so "decoration" does not match "decorations". On a mismatch only
    // whitespace has been consumed, which every following read would skip anyway.
    SkipSpace();
    const size_t n = strlen(w);
    // m_s continues past m_end with the checksum line, so the bounds use m_end and not m_s.size().
    if (m_end - m_pos < n || m_s.compare(m_pos, n, w) != 0) return false;
    if (m_pos + n < m_end && !IsSpace(m_s[m_pos + n])) return false;
    m_pos += n;
    return true;
  }
  bool Word(const char* w) {
    std::string t;
    if (!Token(t)) return false;
    if (t != w) return Fail(std::string("expected \"") + w + "\", found \"" + Clip(t) + "\"");
    return true;
  }
  // Parses base-10 integers only. A non-null *e means trailing junk, as in "12x". errno reports
  // overflow of long long. Values that parse but fall outside [lo, hi] get their own message; for
  // example, a colour of 4294967296 exceeds 0xFFFFFFFF.
  bool Int(long long& v, long long lo, long long hi, const char* what) {
    std::string t;
    if (!Token(t)) return false;
    char* e = nullptr;
    errno = 0;
    v = strtoll(t.c_str(), &e, 10);
    if (t.empty() || *e || errno) return Fail(std::string("bad ") + what + " \"" + Clip(t) + "\"");
    if (v < lo || v > hi) return Fail(std::string(what) + " " + t + " out of range");
    return true;
  }
  // The narrowing cast is exact because every caller passes bounds that fit in an int.
  bool Int(int& v, long long lo, long long hi, const char* what) {
    long long x;
    if (!Int(x, lo, hi, what)) return false;
    v = (int)x;
    return true;
  }
  // A count of items that each take at least min_bytes of the file.
  bool Count(int& n, const char* what, size_t min_bytes = 2) {
    long long x;
    if (!Int(x, 0, 0x7FFFFFFF, what)) return false;
    if ((unsigned long long)x * min_bytes > m_end - m_pos) return Fail(std::string(what) + " larger than the file");
    n = (int)x;
    return true;
  }
  // strtod reads both "%a" output and decimal text. It also accepts words such as "inf" and "nan";
  // finiteness is checked later, on the whole record these numbers belong to.
  bool Double(double& v) {
    std::string t;
    if (!Token(t)) return false;
    char* e = nullptr;
    v = strtod(t.c_str(), &e);
    if (t.empty() || *e) return Fail("bad number \"" + Clip(t) + "\"");
    return true;
  }
  bool Point(ON_3dPoint& p) { return Double(p.x) && Double(p.y) && Double(p.z); }
  bool Vector(ON_3dVector& v) { return Double(v.x) && Double(v.y) && Double(v.z); }
  // The id is parsed, printed back, and compared case-insensitively at equal length. Any spelling
  // that ON_UuidFromString would read differently from its canonical form is refused.
  bool Uuid(ON_UUID& u) {
    std::string t;
    if (!Token(t)) return false;
    u = ON_UuidFromString(t.c_str());
    std::string back = ON_UuidToString(u);
    if (t.size() != back.size() || strncasecmp(t.c_str(), back.c_str(), t.size()) != 0)
      return Fail("bad id \"" + Clip(t) + "\"");
    return true;
  }
  // Reverses Writer::Text. A raw newline inside the quotes counts as unterminated, since the
  // writer always escapes it. Unknown escapes are refused rather than copied. The collected bytes
  // are then read as UTF-8.
  bool Text(ON_wString& w) {
    SkipSpace();
    if (m_pos >= m_end) return Fail("the file ends early");
    if (m_s[m_pos] != '"') return Fail("expected a quoted text");
    m_pos++;
    std::string u;
    while (true) {
      if (m_pos >= m_end || m_s[m_pos] == '\n') return Fail("unterminated text");
      char c = m_s[m_pos++];
      if (c == '"') break;
      if (c == '\\') {
        if (m_pos >= m_end) return Fail("unterminated text");
        char e = m_s[m_pos++];
        switch (e) {
          case '\\': u += '\\'; break;
          case '"': u += '"'; break;
          case 'n': u += '\n'; break;
          case 'r': u += '\r'; break;
          case 't': u += '\t'; break;
          default: return Fail("bad escape in text");
        }
      } else {
        u += c;
      }
    }
    w = ON_wString(u.c_str());
    return true;
  }
  // n raw bytes on the lines after the current one.
  bool Block(size_t n, std::string& out) {
    while (m_pos < m_end && (m_s[m_pos] == ' ' || m_s[m_pos] == '\r')) m_pos++;
    if (m_pos >= m_end || m_s[m_pos] != '\n') return Fail("expected the end of the line");
    m_pos++;
    line++;
    // Comparing n against the bytes that remain avoids the overflow that m_pos + n could reach for
    // a huge n.
    if (n > m_end - m_pos) return Fail("a data block runs past the end of the file");
    out.assign(m_s, m_pos, n);
    line += (int)std::count(out.begin(), out.end(), '\n');
    m_pos += n;
    return true;
  }
  // True when only whitespace is left before the checksum line.
  bool AtEnd() {
    SkipSpace();
    return m_pos >= m_end;
  }
  // The next token without taking it (empty at the end).
  std::string Peek() {
    SkipSpace();
    size_t b = m_pos;
    while (b < m_end && !IsSpace(m_s[b])) b++;
    return m_s.substr(m_pos, b - m_pos);
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  static std::string Clip(const std::string& t) { return t.size() > 40 ? t.substr(0, 40) + "..." : t; }
  void SkipSpace() {
    while (m_pos < m_end && IsSpace(m_s[m_pos])) {
      if (m_s[m_pos] == '\n') line++;
      m_pos++;
    }
  }
  // A reference: the string must outlive the reader. RhinoReadDocument keeps s alive for the
  // reader's whole life.
  const std::string& m_s;
  // The offset where the checksum line begins; no read goes past it.
  size_t m_end;
  size_t m_pos;
};

// Reads one curve record, chosen by its first word, as the mirror of Writer::Curve. It returns
// null with r.error set on any failure. depth counts polycurve nesting.
std::unique_ptr<ON_Curve> ReadCurve(Reader& r, int depth) {
  std::string kind;
  if (!r.Token(kind)) return nullptr;
  if (kind == "line") {
    auto c = std::make_unique<ON_LineCurve>();
    if (!r.Point(c->m_line.from) || !r.Point(c->m_line.to) || !r.Double(c->m_t[0]) || !r.Double(c->m_t[1]))
      return nullptr;
    return c;
  }
  if (kind == "arc") {
    auto c = std::make_unique<ON_ArcCurve>();
    ON_Arc& a = c->m_arc;
    if (!r.Point(a.plane.origin) || !r.Vector(a.plane.xaxis) || !r.Vector(a.plane.yaxis) || !r.Vector(a.plane.zaxis) ||
        !r.Double(a.radius) || !r.Double(a.m_angle[0]) || !r.Double(a.m_angle[1]) || !r.Double(c->m_t[0]) ||
        !r.Double(c->m_t[1]))
      return nullptr;
    // The file holds only the frame, so the plane equation is rebuilt from it.
    a.plane.UpdateEquation();
    // !(radius > 0) also catches NaN. The comma expression records the message and then returns
    // nullptr.
    if (!(a.radius > 0) || !std::isfinite(a.radius)) return r.Fail("arc radius is not positive"), nullptr;
    return c;
  }
  if (kind == "polyline") {
    int n;
    if (!r.Count(n, "point count", 8)) return nullptr;
    if (n < 2) return r.Fail("a polyline needs two points"), nullptr;
    auto c = std::make_unique<ON_PolylineCurve>();
    for (int i = 0; i < n; i++) {
      ON_3dPoint p;
      double t;
      if (!r.Point(p) || !r.Double(t)) return nullptr;
      c->m_pline.Append(p);
      // The parameters are taken as written; they are not checked for order here.
      c->m_t.Append(t);
    }
    return c;
  }
  if (kind == "polycurve") {
    int n;
    double t0, t1;
    if (!r.Count(n, "segment count", 8) || !r.Double(t0) || !r.Double(t1)) return nullptr;
    if (n < 1) return r.Fail("a polycurve needs a segment"), nullptr;
    // Caps recursion: the top call passes 0, so a polycurve at depth 9 is refused and at most nine
    // polycurves nest.
    if (depth > 8) return r.Fail("polycurves nested too deeply"), nullptr;
    auto c = std::make_unique<ON_PolyCurve>();
    for (int i = 0; i < n; i++) {
      std::unique_ptr<ON_Curve> seg = ReadCurve(r, depth + 1);
      if (!seg) return nullptr;
      // seg still owns the segment if Append refuses it, so the segment is freed. Ownership passes
      // to the polycurve only after Append succeeds.
      if (!c->Append(seg.get())) return r.Fail("polycurve segments do not join"), nullptr;
      seg.release();
    }
    ON_Interval d = c->Domain();
    // The domain is set only when it differs from the one the joined segments give. A domain that
    // SetDomain refuses fails the read.
    if ((d[0] != t0 || d[1] != t1) && !c->SetDomain(t0, t1)) return r.Fail("bad polycurve domain"), nullptr;
    return c;
  }
  if (kind == "nurbs") {
    int dim, rat, order, count;
    if (!r.Int(dim, 1, 3, "dimension") || !r.Int(rat, 0, 1, "rational flag") || !r.Int(order, 2, 64, "order") ||
        !r.Count(count, "control point count", 8))
      return nullptr;
    if (count < order) return r.Fail("fewer control points than the order"), nullptr;
    auto c = std::make_unique<ON_NurbsCurve>();
    // Create sizes the knot and control point arrays from the order and count. The loops below
    // fill them by index.
    if (!c->Create(dim, rat != 0, order, count)) return r.Fail("bad NURBS curve size"), nullptr;
    if (!r.Word("knots")) return nullptr;
    for (int i = 0; i < c->KnotCount(); i++) {
      double k;
      if (!r.Double(k)) return nullptr;
      c->SetKnot(i, k);
    }
    for (int i = 0; i < count; i++) {
      if (!r.Word("cv")) return nullptr;
      double* cv = c->CV(i);
      for (int k = 0; k < c->CVSize(); k++)
        if (!r.Double(cv[k])) return nullptr;
    }
    // Knots must not decrease; the negated test also refuses NaN.
    for (int i = 1; i < c->KnotCount(); i++)
      if (!(c->Knot(i - 1) <= c->Knot(i))) return r.Fail("knots out of order"), nullptr;
    // The domain runs from Knot(order-2) to Knot(count-1) and must not be empty. For example,
    // order 4 with 4 points and knots 0 0 0 1 1 1 gives Knot(2)=0 < Knot(3)=1.
    if (!(c->Knot(order - 2) < c->Knot(count - 1))) return r.Fail("empty NURBS domain"), nullptr;
    return c;
  }
  r.Fail("unknown curve kind \"" + kind + "\"");
  return nullptr;
}

// Reads a nurbs surface with the same checks as a curve, applied to each direction. The knot
// checks run before the control points are read.
std::unique_ptr<ON_NurbsSurface> ReadSurface(Reader& r) {
  int dim, rat, order[2], count[2];
  if (!r.Word("nsurface") || !r.Int(dim, 1, 3, "dimension") || !r.Int(rat, 0, 1, "rational flag") ||
      !r.Int(order[0], 2, 64, "order") || !r.Int(order[1], 2, 64, "order") ||
      !r.Count(count[0], "control point count", 8) || !r.Count(count[1], "control point count", 8))
    return nullptr;
  if (count[0] < order[0] || count[1] < order[1]) return r.Fail("fewer control points than the order"), nullptr;
  // Each count passed Count on its own, but their product could still be huge; this bounds the
  // allocation that Create makes.
  if ((long long)count[0] * count[1] > 0x7FFFFFF) return r.Fail("control point count out of range"), nullptr;
  auto s = std::make_unique<ON_NurbsSurface>();
  if (!s->Create(dim, rat != 0, order[0], order[1], count[0], count[1]))
    return r.Fail("bad NURBS surface size"), nullptr;
  for (int dir = 0; dir < 2; dir++) {
    if (!r.Word("knots")) return nullptr;
    for (int i = 0; i < s->KnotCount(dir); i++) {
      double k;
      if (!r.Double(k)) return nullptr;
      s->SetKnot(dir, i, k);
    }
    for (int i = 1; i < s->KnotCount(dir); i++)
      if (!(s->Knot(dir, i - 1) <= s->Knot(dir, i))) return r.Fail("knots out of order"), nullptr;
    if (!(s->Knot(dir, order[dir] - 2) < s->Knot(dir, count[dir] - 1))) return r.Fail("empty NURBS domain"), nullptr;
  }
  for (int i = 0; i < count[0]; i++)
    for (int j = 0; j < count[1]; j++) {
      if (!r.Word("cv")) return nullptr;
      double* cv = s->CV(i, j);
      for (int k = 0; k < s->CVSize(); k++)
        if (!r.Double(cv[k])) return nullptr;
    }
  return s;
}

// Declared ahead because ReadMorph reads captive breps and meshes before these are defined.
std::unique_ptr<ON_Brep> ReadBrep(Reader& r);
std::unique_ptr<ON_Mesh> ReadMesh(Reader& r);

// A control's rest or current shape, or the shape a captive was captured
// against.
std::unique_ptr<ON_Geometry> ReadShape(Reader& r, int kind) {
  if (kind == ON_MorphControl::curve_control) {
    std::unique_ptr<ON_Curve> c = ReadCurve(r, 0);
    if (!c) return nullptr;
    ON_NurbsCurve* nc = ON_NurbsCurve::Cast(c.get());
    if (!nc) return r.Fail("a control curve must be a NURBS curve"), nullptr;
    // nc points at the same object that c held, so releasing c and wrapping nc hands over the one
    // allocation.
    c.release();
    return std::unique_ptr<ON_Geometry>(nc);
  }
  return ReadSurface(r);
}

// Mirrors Writer::Morph. Captures are appended to the caller's vector and are not yet attached,
// since captive ids can only be resolved once every object is in the document.
std::unique_ptr<ON_MorphControl> ReadMorph(Reader& r, std::vector<rhmorph::Capture>& captures) {
  int kind;
  if (!r.Word("morph") || !r.Int(kind, 1, 2, "morph control kind")) return nullptr;
  auto mc = std::make_unique<ON_MorphControl>();
  mc->m_kind = kind;
  for (int i = 0; i < 2; i++) {
    std::unique_ptr<ON_Geometry> g = ReadShape(r, kind);
    if (!g) return nullptr;
    // The shape is copied into the control, and g frees the parsed one at the end of the
    // iteration.
    if (kind == ON_MorphControl::curve_control) mc->m_curve[i] = *ON_NurbsCurve::Cast(g.get());
    else mc->m_surface[i] = *ON_NurbsSurface::Cast(g.get());
  }
  // The shapes are checked before any capture is read, so a bad control fails early.
  if (!mc->IsValid()) return r.Fail("the morph control's shapes are not valid"), nullptr;
  int n;
  if (!r.Word("captures") || !r.Count(n, "capture count", 40)) return nullptr;
  for (int i = 0; i < n; i++) {
    rhmorph::Capture c;
    int based;
    std::string what;
    if (!r.Word("capture") || !r.Uuid(c.captive) || !r.Int(based, 0, 1, "capture base flag") || !r.Word("geometry") ||
        !r.Token(what))
      return nullptr;
    if (what == "brep") {
      std::unique_ptr<ON_Brep> b = ReadBrep(r);
      if (!b) return nullptr;
      // c.geometry is a shared pointer, which takes over the released brep.
      c.geometry.reset(b.release());
    } else if (what == "curve") {
      std::unique_ptr<ON_Curve> cv = ReadCurve(r, 0);
      if (!cv) return nullptr;
      c.geometry.reset(cv.release());
    } else if (what == "mesh") {
      std::unique_ptr<ON_Mesh> m = ReadMesh(r);
      if (!m) return nullptr;
      c.geometry.reset(m.release());
    } else if (what == "point") {
      ON_3dPoint p;
      if (!r.Point(p)) return nullptr;
      c.geometry = std::make_shared<ON_Point>(p);
    } else {
      return r.Fail("unknown captive geometry \"" + what + "\""), nullptr;
    }
    // Every captive, whatever its kind, must have finite extent.
    if (!HasFiniteExtent(c.geometry.get())) return r.Fail("a captive's geometry has no finite extent"), nullptr;
    if (based) {
      std::unique_ptr<ON_Geometry> base = ReadShape(r, kind);
      if (!base) return nullptr;
      // A base shape must pass IsValid before it is kept.
      if (!base->IsValid()) return r.Fail("a capture's control shape is not valid"), nullptr;
      c.base.reset(base.release());
    }
    captures.push_back(std::move(c));
  }
  return mc;
}

// The block's text; the shape in it is read later, in the guarded reader.
bool ReadBrepText(Reader& r, std::string& text) {
  long long n;
  // Only the byte block is taken here; its size must be at least 1.
  return r.Word("brep") && r.Int(n, 1, 0x7FFFFFFFFFFFll, "brep size") && r.Block((size_t)n, text);
}

// A brep read at once (the captives of morph controls), through the
// guarded reader.
std::unique_ptr<ON_Brep> ReadBrep(Reader& r) {
  std::string text;
  if (!ReadBrepText(r, text)) return nullptr;
  std::unique_ptr<ON_Brep> b(ON_Brep::Deserialize(text));
  // A brep that deserializes with no faces is refused like one that does not deserialize at all.
  if (!b || b->FaceCount() == 0) return r.Fail("unreadable brep"), nullptr;
  return b;
}

// All four counts are checked against the remaining bytes before anything is read. Face indices
// are bounded to [0, nv-1], so with no vertices the range is empty and any face fails. Normal
// counts are not tied to the vertex or face counts.
std::unique_ptr<ON_Mesh> ReadMesh(Reader& r) {
  int nv, nf, nn, nfn;
  if (!r.Word("mesh") || !r.Count(nv, "vertex count", 8) || !r.Count(nf, "face count", 10) ||
      !r.Count(nn, "normal count", 8) || !r.Count(nfn, "face normal count", 8))
    return nullptr;
  auto m = std::make_unique<ON_Mesh>();
  for (int i = 0; i < nv; i++) {
    ON_3dPoint p;
    if (!r.Word("v") || !r.Point(p)) return nullptr;
    m->m_V.Append(p);
  }
  for (int i = 0; i < nf; i++) {
    ON_MeshFace f;
    if (!r.Word("f")) return nullptr;
    for (int k = 0; k < 4; k++)
      if (!r.Int(f.vi[k], 0, nv - 1, "mesh vertex index")) return nullptr;
    m->m_F.Append(f);
  }
  for (int i = 0; i < nn; i++) {
    ON_3dVector v;
    if (!r.Word("n") || !r.Vector(v)) return nullptr;
    m->m_N.Append(v);
  }
  for (int i = 0; i < nfn; i++) {
    ON_3dVector v;
    if (!r.Word("fn") || !r.Vector(v)) return nullptr;
    m->m_FN.Append(v);
  }
  return m;
}

// Everything parsed from the body is kept here until every check has passed. The document itself
// is changed only after that, so a failed read leaves it as it was.
struct Loaded {
  // Defaults that the tolerance line always replaces, since ReadBody fails without that line.
  double abs_tol = 0.001, angle_tol = ON_PI / 180.0;
  ON_Plane cplane;
  std::vector<ON_Layer> layers;
  int current_layer = 0;
  std::vector<ON_Group> groups;
  // Owned here until AddObject accepts them.
  std::vector<std::unique_ptr<CRhinoObject>> objects;
  // Brep objects still without their shape, and the texts of their blocks.
  std::vector<size_t> brep_objects;
  std::vector<std::string> brep_texts;
  // Like captures and left_out, one entry per object, at the object's own index.
  std::vector<SavedGrips> grips;  // per object
  std::vector<std::vector<rhmorph::Capture>> captures;  // per object (controls)
  // Per object: why its shape was refused (empty: it is added).
  std::vector<std::string> left_out;
};

// How a message names an object of the file: its place, kind and name.
std::string ObjectName(size_t index, const CRhinoObject& o, const char* kind) {
  std::string s = "object " + std::to_string(index + 1) + " (" + kind;
  if (!o.m_attributes.m_name.IsEmpty()) s += " \"" + o.m_attributes.m_name.ToUtf8() + "\"";
  return s + " " + ON_UuidToString(o.m_attributes.m_uuid) + ")";
}


// Three sizes from 1 to 100000, then a point count that must equal their product. The product is
// taken in long long, so even the largest sizes cannot overflow. The cage is built with those
// sizes before its "p" lines fill m_cv.
std::unique_ptr<ON_NurbsCage> ReadCage(Reader& r) {
  int n[3];
  if (!r.Word("cage") || !r.Int(n[0], 1, 100000, "cage size") || !r.Int(n[1], 1, 100000, "cage size") ||
      !r.Int(n[2], 1, 100000, "cage size"))
    return nullptr;
  int count;
  if (!r.Count(count, "cage point count", 8)) return nullptr;
  if ((long long)n[0] * n[1] * n[2] != count) return r.Fail("the cage point count does not match its size"), nullptr;
  auto c = std::make_unique<ON_NurbsCage>(n[0], n[1], n[2]);
  for (int k = 0; k < count; k++)
    if (!r.Word("p") || !r.Point(c->m_cv[(size_t)k])) return nullptr;
  return c;
}

// Sets on before the loop, so an empty list still means the grips were shown. A selected grip is
// recorded by its position in the list.
bool ReadGrips(Reader& r, SavedGrips& g) {
  int n;
  if (!r.Word("grips") || !r.Count(n, "grip count", 8)) return false;
  g.on = true;
  for (int k = 0; k < n; k++) {
    ON_3dPoint p;
    int selected;
    if (!r.Word("grip") || !r.Point(p) || !r.Int(selected, 0, 1, "grip selection")) return false;
    g.places.push_back(p);
    if (selected) g.selected.push_back(k);
  }
  return true;
}

// A brep object comes back without geometry and with *brep_text set.
std::unique_ptr<CRhinoObject> ReadObject(Reader& r, const Loaded& doc, SavedGrips& grips,
                                         std::vector<rhmorph::Capture>& captures, std::string* brep_text) {
  std::string kind;
  if (!r.Word("object") || !r.Token(kind)) return nullptr;
  std::unique_ptr<CRhinoObject> o;
  if (kind == "point") o = std::make_unique<CRhinoPointObject>();
  else if (kind == "cage") o = std::make_unique<CRhinoCageObject>();
  else if (kind == "curve") o = std::make_unique<CRhinoCurveObject>();
  else if (kind == "brep") o = std::make_unique<CRhinoBrepObject>();
  else if (kind == "extrusion") o = std::make_unique<CRhinoExtrusionObject>();
  else if (kind == "mesh") o = std::make_unique<CRhinoMeshObject>();
  else if (kind == "textdot") o = std::make_unique<CRhinoTextDot>();
  else if (kind == "morph") o = std::make_unique<CRhinoMorphControl>();
  else return r.Fail("unknown object kind \"" + kind + "\""), nullptr;

  CRhinoObjectAttributes& a = o->m_attributes;
  long long colour;
  int source, mode, visible, reference;
  ON_UUID single_mode = ON_nil_uuid;
  // Layers are read before objects, so the layer index is bounded by their count.
  if (!r.Word("attributes") || !r.Uuid(a.m_uuid) ||
      !r.Int(a.m_layer_index, 0, (long long)doc.layers.size() - 1, "layer index") ||
      !r.Int(colour, 0, 0xFFFFFFFFll, "colour") || !r.Int(source, 0, 1, "colour source") ||
      !r.Int(mode, 0, 2, "object mode") || !r.Int(visible, 0, 1, "visibility") ||
      !r.Int(reference, 0, 1, "reference flag") || !r.Uuid(single_mode))
    return nullptr;
  // Files written before the per-viewport list hold one mode, of the host view.
  if (single_mode != ON_nil_uuid) a.AddDisplayMaterialRef({RhinoHostViewportId(), single_mode});
  a.m_color = ON_Color((unsigned int)colour);
  a.m_color_source = (CRhinoObjectAttributes::COLOR_SOURCE)source;
  a.m_mode = (ON::object_mode)mode;
  a.m_visible = visible != 0;
  // The reference flag is kept on the object and later passed to AddObject.
  o->m_reference = reference != 0;
  int n;
  if (!r.Word("name") || !r.Text(a.m_name) || !r.Word("url") || !r.Text(a.m_url)) return nullptr;
  if (!r.Word("groups") || !r.Count(n, "group count")) return nullptr;
  for (int i = 0; i < n; i++) {
    int gi;
    // With no groups the range is 0..-1, so any group index fails.
    if (!r.Int(gi, 0, (long long)doc.groups.size() - 1, "group index")) return nullptr;
    a.m_group.push_back(gi);
  }
  if (!r.Word("analysis") || !r.Count(n, "analysis mode count", 36)) return nullptr;
  for (int i = 0; i < n; i++) {
    ON_UUID id;
    if (!r.Uuid(id)) return nullptr;
    a.m_analysis_modes.push_back(id);
  }
  if (r.Optional("decoration")) {
    int bits;
    if (!r.Int(bits, 0, ON::both_arrowhead, "decoration")) return nullptr;
    // A value inside the range can still carry a bit that is outside both_arrowhead; such a value
    // is refused.
    if (bits & ~(int)ON::both_arrowhead) return r.Fail("bad decoration " + std::to_string(bits)), nullptr;
    a.m_object_decoration = (ON::object_decoration)bits;
  }
  if (r.Optional("displaymodes")) {
    // Each entry is a pair of ids: the viewport and its display mode.
    if (!r.Count(n, "display mode count", 73)) return nullptr;
    for (int i = 0; i < n; i++) {
      ON_DisplayMaterialRef ref;
      if (!r.Uuid(ref.m_viewport_id) || !r.Uuid(ref.m_display_material_id)) return nullptr;
      a.AddDisplayMaterialRef(ref);
    }
  }

  if (kind == "point") {
    ON_3dPoint p;
    if (!r.Word("point") || !r.Point(p)) return nullptr;
    o->SetGeometry(new ON_Point(p));
  } else if (kind == "curve") {
    std::unique_ptr<ON_Curve> c = ReadCurve(r, 0);
    if (!c) return nullptr;
    o->SetGeometry(c.release());
  } else if (kind == "brep" || kind == "extrusion") {
    // Only the text is kept. The geometry stays null, which is how ReadBody recognises a brep that
    // still has to be read.
    if (!ReadBrepText(r, *brep_text)) return nullptr;
  } else if (kind == "mesh") {
    std::unique_ptr<ON_Mesh> m = ReadMesh(r);
    if (!m) return nullptr;
    o->SetGeometry(m.release());
  } else if (kind == "cage") {
    std::unique_ptr<ON_NurbsCage> c = ReadCage(r);
    if (!c) return nullptr;
    o->SetGeometry(c.release());
  } else if (kind == "morph") {
    std::unique_ptr<ON_MorphControl> mc = ReadMorph(r, captures);
    if (!mc) return nullptr;
    o->SetGeometry(mc.release());
  } else {
    auto d = std::make_unique<ON_TextDot>();
    if (!r.Word("textdot") || !r.Point(d->m_point) || !r.Int(d->m_height, 1, 100000, "text height") ||
        !r.Text(d->m_text) || !r.Text(d->m_fontface))
      return nullptr;
    o->SetGeometry(d.release());
  }
  // Breps are checked when their shapes are read.
  if (o->Geometry()) {
    std::string why;
    // doc.objects.size() is this object's index, since the object is pushed only after it returns.
    if (!ON_IsFiniteGeometry(*o->Geometry(), &why))
      return r.Fail(ObjectName(doc.objects.size(), *o, kind.c_str()) + ": " + why), nullptr;
    if (!HasFiniteExtent(o->Geometry())) return r.Fail("the " + kind + " has no finite extent"), nullptr;
  }
  // Peeked rather than read, so the next "object" or "end" is left in place.
  if (r.Peek() == "grips" && !ReadGrips(r, grips)) return nullptr;
  return o;
}

// Reads the sections in their fixed order and stops at the first failure. After "end" nothing but
// whitespace may come before the checksum line.
bool ReadBody(Reader& r, Loaded& doc) {
  int version;
  // Any int is accepted here, so a newer version gets the explicit message below rather than "out
  // of range".
  if (!r.Word("version") || !r.Int(version, 0, 0x7FFFFFFF, "version")) return false;
  if (version != kVersion) {
    // Set directly, without "line N:", so RhinoReadDocument does not call the file damaged.
    r.error = "document version " + std::to_string(version) + " is not supported (this program reads version " +
              std::to_string(kVersion) + ")";
    return false;
  }
  if (!r.Word("tolerance") || !r.Double(doc.abs_tol) || !r.Double(doc.angle_tol)) return false;
  // The negated comparisons refuse NaN as well as zero and negative values.
  if (!(doc.abs_tol > 0) || !std::isfinite(doc.abs_tol) || !(doc.angle_tol > 0) || !std::isfinite(doc.angle_tol))
    return r.Fail("tolerances must be positive");
  ON_Plane& p = doc.cplane;
  if (!r.Word("cplane") || !r.Point(p.origin) || !r.Vector(p.xaxis) || !r.Vector(p.yaxis) || !r.Vector(p.zaxis))
    return false;
  p.UpdateEquation();
  std::string why;
  if (!ON_IsFinitePlane(p, &why)) return r.Fail("the construction plane: " + why);

  int n;
  if (!r.Word("layers") || !r.Count(n, "layer count", 40)) return false;
  // At least one layer is required, and the current layer must index one of them.
  if (n < 1) return r.Fail("a document needs a layer");
  if (!r.Int(doc.current_layer, 0, n - 1, "current layer")) return false;
  for (int i = 0; i < n; i++) {
    ON_Layer l;
    long long colour;
    int visible, locked, deleted;
    if (!r.Word("layer") || !r.Uuid(l.m_id) || !r.Int(colour, 0, 0xFFFFFFFFll, "colour") ||
        !r.Int(visible, 0, 1, "visibility") || !r.Int(locked, 0, 1, "lock flag") || !r.Int(deleted, 0, 1, "deleted flag") ||
        !r.Text(l.m_name))
      return false;
    l.m_color = ON_Color((unsigned int)colour);
    l.m_visible = visible != 0;
    l.m_locked = locked != 0;
    l.m_deleted = deleted != 0;
    doc.layers.push_back(l);
  }
  // The current layer must not be a deleted one.
  if (doc.layers[doc.current_layer].m_deleted) return r.Fail("the current layer is deleted");

  if (!r.Word("groups") || !r.Count(n, "group count", 40)) return false;
  for (int i = 0; i < n; i++) {
    ON_Group g;
    if (!r.Word("group") || !r.Uuid(g.m_id) || !r.Text(g.m_name)) return false;
    doc.groups.push_back(g);
  }

  if (!r.Word("objects") || !r.Count(n, "object count", 40)) return false;
  for (int i = 0; i < n; i++) {
    SavedGrips grips;
    std::vector<rhmorph::Capture> captures;
    std::string brep_text;
    std::unique_ptr<CRhinoObject> o = ReadObject(r, doc, grips, captures, &brep_text);
    if (!o) return false;
    // Pushed for every object, so the per-object vectors stay aligned with objects.
    doc.grips.push_back(grips);
    doc.captures.push_back(std::move(captures));
    doc.left_out.emplace_back();
    if (!o->Geometry()) {
      // Recorded before the push, so this equals the index the object is about to get.
      doc.brep_objects.push_back(doc.objects.size());
      doc.brep_texts.push_back(std::move(brep_text));
    }
    // The object's layer index is already in range from ReadObject. Objects on deleted layers are
    // refused.
    if (o->m_attributes.m_layer_index >= 0 && doc.layers[o->m_attributes.m_layer_index].m_deleted)
      return r.Fail("an object lies on a deleted layer");
    doc.objects.push_back(std::move(o));
  }
  if (!r.Word("end")) return false;
  if (!r.AtEnd()) return r.Fail("data after the end of the document");
  return true;
}

// The shapes of the brep objects, read and checked in the guarded reader;
// one it refuses is left out. A block that is not a brep text, whose
// declared sizes its bytes cannot hold, or that holds a number that is not
// finite, is left out from a walk over its bytes, before any reader makes
// anything of it (a document of such blocks alone costs no reader at all);
// the readers take the bytes walked over. False only when the read was
// stopped.
bool ReadShapes(Loaded& doc, std::string& why) {
  // The objects, texts and decoded bytes of the blocks that pass the walk, kept in step with one
  // another.
  std::vector<size_t> objects;
  std::vector<std::string> texts, decoded;
  for (size_t k = 0; k < doc.brep_texts.size(); k++) {
    std::string bytes, fault;
    // A block that does not decode, or whose bytes fail the scan, gets its reason in left_out and
    // never reaches a reader.
    if (!occt_bridge::DecodeShapeText(doc.brep_texts[k], bytes)) {
      doc.left_out[doc.brep_objects[k]] = "its shape data is not in the engine's form";
      continue;
    }
    if (!occt_bridge::ScanShapeBytes(bytes, &fault)) {
      doc.left_out[doc.brep_objects[k]] = fault;
      continue;
    }
    objects.push_back(doc.brep_objects[k]);
    texts.push_back(std::move(doc.brep_texts[k]));
    decoded.push_back(std::move(bytes));
  }
  doc.brep_texts.clear();
  // When no block survived, no reader is started at all.
  if (texts.empty()) return true;
  // Result k belongs to the block at position k and is mapped back to its object through
  // objects[k].
  std::vector<RhinoCheckedBrep> shapes = ReadBrepsTakingTexts(texts, true, &decoded);
  for (size_t k = 0; k < shapes.size(); k++) {
    const size_t i = objects[k];
    // The stopped reason of guarded::Plan() marks a stopped read, which ends the whole load
    // instead of leaving out one object.
    if (!shapes[k].brep && shapes[k].why == guarded::Plan().stopped) {
      why = shapes[k].why;
      return false;
    }
    if (!shapes[k].brep) {
      doc.left_out[i] = shapes[k].why;
      continue;
    }
    CRhinoObject& o = *doc.objects[i];
    o.SetGeometry(shapes[k].brep.release());
    // The extent check runs after the shape is set, on the object's own geometry.
    if (!HasFiniteExtent(o.Geometry())) doc.left_out[i] = "it has no finite extent";
  }
  return true;
}

// Names the kind in messages once objects are loaded. Extrusions and morph controls are told apart
// by class; any type not listed is called a brep.
const char* KindName(const CRhinoObject& o) {
  if (dynamic_cast<const CRhinoExtrusionObject*>(&o)) return "extrusion";
  if (dynamic_cast<const CRhinoMorphControl*>(&o)) return "morph";
  switch (o.ObjectType()) {
    case ON::point_object: return "point";
    case ON::curve_object: return "curve";
    case ON::mesh_object: return "mesh";
    case ON::textdot_object: return "textdot";
    case ON::cage_object: return "cage";
    default: return "brep";
  }
}

// err may be null; callers then get only the return value.
void SetError(std::string* err, const std::string& what) {
  if (err) *err = what;
}

}  // namespace

// Builds the whole text in order: header, version, tolerances, plane, layers, groups, objects,
// end. It then appends the checksum and writes through RhinoAtomicFile. Any object that cannot be
// stored fails the write before the file is opened.
bool RhinoWriteDocument(const CRhinoDoc& doc, const std::string& path, std::string* err) {
  Writer w;
  w.Raw(kHeader);
  w.Word("version"), w.Int(kVersion), w.End();
  w.Word("tolerance"), w.Double(doc.AbsoluteTolerance()), w.Double(doc.AngleToleranceRadians()), w.End();
  // No file holds a number that is not finite.
  std::string why;
  const ON_Plane& p = doc.ActiveConstructionPlane();
  // The plane is written without any later check, so it is tested here.
  if (!ON_IsFinitePlane(p, &why)) {
    SetError(err, "cannot write '" + path + "': the construction plane: " + why);
    return false;
  }
  w.Word("cplane"), w.Point(p.origin), w.Vector(p.xaxis), w.Vector(p.yaxis), w.Vector(p.zaxis), w.End();

  const CRhinoLayerTable& layers = doc.LayerTable();
  w.Word("layers"), w.Int(layers.LayerCount()), w.Int(layers.CurrentLayerIndex()), w.End();
  for (int i = 0; i < layers.LayerCount(); i++) {
    const ON_Layer& l = layers[i];
    // The colour is written as unsigned, which matches the reader's 0..0xFFFFFFFF range.
    w.Word("layer"), w.Uuid(l.m_id), w.Int((unsigned int)l.m_color), w.Int(l.m_visible), w.Int(l.m_locked);
    w.Int(l.m_deleted), w.Text(l.m_name), w.End();
  }
  const CRhinoGroupTable& groups = doc.GroupTable();
  w.Word("groups"), w.Int(groups.GroupCount()), w.End();
  for (int i = 0; i < groups.GroupCount(); i++) w.Word("group"), w.Uuid(groups[i].m_id), w.Text(groups[i].m_name), w.End();

  // Objects marked deleted are skipped in the loop below.
  w.Word("objects"), w.Int(doc.ObjectCount(false)), w.End();
  for (const CRhinoObject* o : doc.Objects()) {
    if (o->IsDeleted()) continue;
    const char* kind = KindOf(o);
    // The && skips the finite check when kind is null; that case then fails just below.
    if (kind && !ON_IsFiniteGeometry(*o->Geometry(), &why)) {
      SetError(err, "cannot write '" + path + "': object #" + std::to_string(o->RuntimeSerialNumber()) + ": " + why);
      return false;
    }
    if (!kind) {
      SetError(err, "cannot write '" + path + "': object #" + std::to_string(o->RuntimeSerialNumber()) +
                        " is of a kind the document file cannot hold");
      return false;
    }
    const CRhinoObjectAttributes& a = o->Attributes();
    w.Word("object"), w.Word(kind), w.End();
    w.Word("attributes"), w.Uuid(a.m_uuid), w.Int(a.m_layer_index), w.Int((unsigned int)a.m_color);
    w.Int((int)a.m_color_source), w.Int((int)a.m_mode), w.Int(a.m_visible), w.Int(o->IsReference());
    // The single-mode slot is always nil here; per-viewport modes go in the displaymodes line.
    w.Uuid(ON_nil_uuid), w.End();
    w.Word("name"), w.Text(a.m_name), w.End();
    w.Word("url"), w.Text(a.m_url), w.End();
    w.Word("groups"), w.Int((long long)a.m_group.size());
    for (int gi : a.m_group) w.Int(gi);
    w.End();
    w.Word("analysis"), w.Int((long long)a.m_analysis_modes.size());
    for (const ON_UUID& id : a.m_analysis_modes) w.Uuid(id);
    w.End();
    // Written only when the object has a decoration; the reader treats a missing line as none.
    if (a.m_object_decoration != ON::no_object_decoration)
      w.Word("decoration"), w.Int((int)a.m_object_decoration), w.End();
    if (!a.m_dmref.empty()) {
      w.Word("displaymodes"), w.Int((long long)a.m_dmref.size());
      for (const ON_DisplayMaterialRef& ref : a.m_dmref) w.Uuid(ref.m_viewport_id), w.Uuid(ref.m_display_material_id);
      w.End();
    }

    const ON_Geometry* g = o->Geometry();
    bool ok = true;
    // The geometry is tried as a cage, brep, curve, mesh, morph control, text dot and point, in
    // that order.
    if (const ON_NurbsCage* cage = ON_NurbsCage::Cast(g)) {
      w.Word("cage"), w.Int(cage->m_cv_count[0]), w.Int(cage->m_cv_count[1]), w.Int(cage->m_cv_count[2]);
      w.Int(cage->PointCount()), w.End();
      for (const ON_3dPoint& q : cage->m_cv) w.Word("p"), w.Point(q), w.End();
    } else if (const ON_Brep* b = ON_Brep::Cast(g)) ok = w.Brep(b);
    else if (const ON_Curve* c = ON_Curve::Cast(g)) ok = w.Curve(c);
    else if (const ON_Mesh* m = ON_Mesh::Cast(g)) w.Mesh(*m);
    else if (const ON_MorphControl* mc = ON_MorphControl::Cast(g)) ok = w.Morph(doc, o, *mc);
    else if (const ON_TextDot* d = ON_TextDot::Cast(g)) {
      w.Word("textdot"), w.Point(d->m_point), w.Int(d->m_height), w.Text(d->m_text), w.Text(d->m_fontface), w.End();
    } else if (const ON_Point* pt = ON_Point::Cast(g)) {
      w.Word("point"), w.Point(pt->point), w.End();
    }
    // ok is false only after Brep, Curve or Morph fails, each of which sets w.error.
    if (!ok) {
      SetError(err, "cannot write '" + path + "': object #" + std::to_string(o->RuntimeSerialNumber()) + ": " + w.error);
      return false;
    }
    // Written only while the object holds a grips object. The reader turns the grips back on and
    // moves them to these places.
    if (const CRhinoObjectGrips* grips = o->m_grips) {
      w.Word("grips"), w.Int(grips->GripCount()), w.End();
      for (const CRhinoGripObject* gr : grips->m_grip_list)
        w.Word("grip"), w.Point(gr->Point().point), w.Int(gr->IsSelected() ? 1 : 0), w.End();
    }
  }
  w.Word("end"), w.End();
  char sum[40];
  // Covers everything up to and including "end\n". The hash is zero-padded to 16 hex digits; for
  // example, 0x1f prints as 000000000000001f.
  snprintf(sum, sizeof sum, "checksum %016" PRIx64 "\n", Fnv1a(w.out.data(), w.out.size()));
  w.out += sum;

  // A failed write never destroys an existing file.
  RhinoAtomicFile f;
  // Open, Write and Commit run in that order, and the first failure stops the chain and supplies
  // why.
  if (!f.Open(path, &why) || !f.Write(w.out, &why) || !f.Commit(&why)) {
    SetError(err, "cannot write '" + path + "': " + why);
    return false;
  }
  if (err) err->clear();
  return true;
}

// Refuses a non-empty document, reads the file and checks the header and checksum, then parses the
// body into Loaded and reads the brep shapes. Only after all of that does it fill the document,
// add the objects, restore their grips and attach captures.
bool RhinoReadDocument(CRhinoDoc& doc, const std::string& path, std::string* err) {
  const std::string what = "cannot read '" + path + "': ";
  if (doc.ObjectCount(true) != 0) {
    SetError(err, what + "the document to read into is not empty");
    return false;
  }
  std::string s, why;
  if (!RhinoReadRegularFile(path, s, &why)) {
    SetError(err, what + why);
    return false;
  }
  // sizeof counts the terminating null, which the header text on disk does not have.
  const size_t hlen = sizeof kHeader - 1;
  if (s.empty()) {
    SetError(err, what + "the file is empty");
    return false;
  }
  if (s.compare(0, hlen, kHeader) != 0) {
    // A file that is a strict prefix of the header, such as "JCAD doc", is reported as truncated
    // rather than foreign.
    bool prefix = s.size() < hlen && std::string(kHeader, s.size()) == s;
    SetError(err, what + (prefix ? "the file is truncated" : "not a JCAD document (unknown header)"));
    return false;
  }
  // The last line holds the checksum of everything before it.
  size_t last = s.size() >= 2 ? s.rfind('\n', s.size() - 2) : std::string::npos;
  unsigned long long stored = 0;
  // "checksum " (9 bytes) plus 16 hex digits plus the newline: 26 bytes, and the last line must be
  // exactly that long.
  const size_t tail_len = sizeof("checksum ") - 1 + 16 + 1;
  if (s.back() != '\n' || last == std::string::npos || s.size() - (last + 1) != tail_len ||
      sscanf(s.c_str() + last + 1, "checksum %16llx", &stored) != 1) {
    SetError(err, what + "the file is truncated (its end is missing)");
    return false;
  }
  // body is where the checksum line starts. Hashing [0, body) covers the same bytes the writer
  // hashed.
  size_t body = last + 1;
  if (Fnv1a(s.data(), body) != stored) {
    SetError(err, what + "the file is damaged (checksum mismatch)");
    return false;
  }

  // The reader starts right after the header and stops at the checksum line.
  Reader rb(s, body, hlen);
  Loaded loaded;
  if (!ReadBody(rb, loaded)) {
    // Messages that carry a line number are reported as damage at that line. The version message
    // has no line number and is passed on as it is.
    bool at_line = rb.error.compare(0, 5, "line ") == 0;
    SetError(err, what + (at_line ? "the file is damaged at " : "") + rb.error);
    return false;
  }
  if (!ReadShapes(loaded, why)) {
    SetError(err, what + why);
    return false;
  }
  // A file none of whose objects can be read has no rest to open.
  const auto kept = std::find(loaded.left_out.begin(), loaded.left_out.end(), std::string());
  if (!loaded.objects.empty() && kept == loaded.left_out.end()) {
    SetError(err, what + "the file is damaged: " + ObjectName(0, *loaded.objects[0], KindName(*loaded.objects[0])) +
                      ": " + loaded.left_out[0]);
    return false;
  }

  // From here on the document is changed.
  doc.m_layer_table.m_layers = loaded.layers;
  doc.m_layer_table.m_current = loaded.current_layer;
  doc.m_group_table.m_groups = loaded.groups;
  doc.SetAbsoluteTolerance(loaded.abs_tol);
  doc.SetAngleToleranceRadians(loaded.angle_tol);
  doc.SetActiveConstructionPlane(loaded.cplane);
  // For each object index, the added object when it has captures to attach.
  std::vector<const CRhinoObject*> controls(loaded.objects.size(), nullptr);
  // An id a former object holds gets a fresh one when added; said once.
  std::set<ON_UUID> ids;
  int repeated = 0;
  // Counts repeats only; nil ids are not counted.
  for (const std::unique_ptr<CRhinoObject>& o : loaded.objects)
    if (!ON_UuidIsNil(o->m_attributes.m_uuid) && !ids.insert(o->m_attributes.m_uuid).second) repeated++;
  if (repeated > 0)
    RhinoApp().Print("%s: %d object%s an id an earlier object has; given new ids.\n", path.c_str(), repeated,
                     repeated == 1 ? " has" : "s have");
  // Breps whose shapes fail the reader's checks are left out, each named;
  // the document is then marked modified, as a save would lose them.
  int left_out = 0;
  // Counts each left-out object and prints its name and reason.
  auto leave_out = [&](size_t k, const std::string& reason) {
    left_out++;
    RhinoApp().Print("%s: %s is left out: %s.\n", path.c_str(),
                     ObjectName(k, *loaded.objects[k], KindName(*loaded.objects[k])).c_str(), reason.c_str());
  };
  for (size_t k = 0; k < loaded.objects.size(); k++) {
    std::unique_ptr<CRhinoObject>& o = loaded.objects[k];
    if (!loaded.left_out[k].empty()) {
      leave_out(k, loaded.left_out[k]);
      continue;
    }
    bool reference = o->m_reference;
    CRhinoObject* added = o.get();
    // On a refusal, o still owns the object and frees it along with loaded. Ownership is released
    // only after AddObject succeeds.
    if (!doc.AddObject(added, reference)) {
      leave_out(k, "the document refused it");
      continue;
    }
    o.release();
    // Only controls that were actually added get their captures attached.
    if (!loaded.captures[k].empty()) controls[k] = added;
    // Grips come back on where they stood, with their selection; places
    // stored for another number of grips are not taken.
    const SavedGrips& g = loaded.grips[k];
    if (!g.on) continue;
    added->EnableGrips(true);
    CRhinoObjectGrips* grips = added->m_grips;
    // When the grip count differs, the grips stay on but keep their own places and selection.
    if (!grips || grips->GripCount() != (int)g.places.size()) continue;
    for (int i = 0; i < grips->GripCount(); i++) grips->Grip(i)->MoveGrip(g.places[(size_t)i]);
    // Every selected index is below places.size(), which equals GripCount() here.
    for (int i : g.selected) grips->Grip(i)->Select(true);
  }
  // Captures once every captive is in.
  for (size_t k = 0; k < controls.size(); k++) {
    if (!controls[k]) continue;
    for (rhmorph::Capture& c : loaded.captures[k]) {
      const CRhinoObject* captive = doc.LookupObject(c.captive);
      // Skipped: captives that are missing (left out, or never in the file), the control itself,
      // and other morph controls.
      if (!captive || captive == controls[k] || CRhinoMorphControl::Cast(captive)) continue;
      // Uses the id the added control actually has.
      c.control = controls[k]->Id();
      rhmorph::AddLoadedCapture(doc, std::move(c));
    }
  }
  doc.m_path = path.c_str();
  // The document is marked modified only when something was left out.
  doc.SetModified(left_out > 0);
  if (left_out > 0)
    RhinoApp().Print("%s: %d object%s left out; the document is marked modified (saving it drops %s).\n",
                     path.c_str(), left_out, left_out == 1 ? " is" : "s are", left_out == 1 ? "it" : "them");
  if (err) err->clear();
  return true;
}
