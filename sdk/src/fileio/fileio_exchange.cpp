// Exchange files through the engine: STEP, IGES, BREP, STL and OBJ.
//
// Import reads the whole file and converts everything first; only then are
// the objects added, so a missing, truncated or damaged file adds nothing.
// Solids, free shells and free faces become breps, free edges curves (a
// circle in the host's circle form), free vertices points, triangle meshes
// meshes. Names and layers are not carried (plain shape transfer).
// Export writes the visible objects (or the selected ones): breps and
// surfaces as shapes, curves as edges and points as vertices in STEP, IGES
// and BREP; breps (triangulated) and meshes as triangles in STL and OBJ.
// Files are written to a temporary file and renamed over the target when
// complete, so a failed write leaves an existing file as it was.
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <array>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

#include <BRepBuilderAPI_MakeVertex.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BinTools.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_CheckIterator.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Reader.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_PrinterOStream.hxx>
#include <Poly_Triangulation.hxx>
#include <RWObj.hxx>
#include <RWStl.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <ShapeFix_Shape.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Iterator.hxx>
#include <TopoDS_Compound.hxx>
#include <XSControl_Reader.hxx>
#include <XSControl_WorkSession.hxx>

#include "brep/mesh_budget.h"
#include "brep/occt_bridge.h"
#include "brep/shape_checks.h"
#include "fileio/guarded_reader.h"
#include "on_finite.h"
#include "rhino_app.h"
#include "rhino_fileio.h"
#include "rhino_files.h"

#if defined(__SANITIZE_ADDRESS__)
#define JCAD_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define JCAD_LEAK_CHECKED 1
#endif
#endif
#ifdef JCAD_LEAK_CHECKED
#include <sanitizer/lsan_interface.h>
#endif

using namespace occt_bridge;

namespace {

enum class Format { unknown, step, iges, brep, stl, obj };

Format FormatOf(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  const size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return Format::unknown;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext) c = (char)std::tolower((unsigned char)c);
  if (ext == "step" || ext == "stp") return Format::step;
  if (ext == "iges" || ext == "igs") return Format::iges;
  if (ext == "brep") return Format::brep;
  if (ext == "stl") return Format::stl;
  if (ext == "obj") return Format::obj;
  return Format::unknown;
}

bool Fail(std::string* err, const std::string& msg) {
  if (err) *err = msg;
  return false;
}

// The engine reports progress and statistics on standard output; the host
// prints its own messages instead.
void QuietEngine() {
  static bool done = false;
  if (done) return;
  done = true;
  const Handle(Message_Messenger)& m = Message::DefaultMessenger();
  m->RemovePrinters(STANDARD_TYPE(Message_PrinterOStream));
}

std::string Trimmed(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace((unsigned char)s[a])) a++;
  while (b > a && (std::isspace((unsigned char)s[b - 1]) || s[b - 1] == '\0')) b--;
  return s.substr(a, b - a);
}

// ---------------------------------------------------------------------------
// Import
//
// The file's bytes are checked here first (our own checks of the format's
// frame); the engine's reader then runs in the guarded reader, which hands
// back the pieces it could check: one compound of three compounds (breps,
// free edges, free vertices) in the engine's binary form, or a triangle
// mesh as counts, node coordinates and 1-based corner indices.

struct Imported {
  std::vector<std::unique_ptr<ON_Brep>> breps;
  std::vector<std::unique_ptr<ON_Curve>> curves;
  std::vector<ON_3dPoint> points;
  std::vector<std::unique_ptr<ON_Mesh>> meshes;
  bool Empty() const { return breps.empty() && curves.empty() && points.empty() && meshes.empty(); }
};

ON_Curve* CurveOfEdge(const TopoDS_Edge& edge) {
  double f = 0, l = 0;
  Handle(Geom_Curve) c = BRep_Tool::Curve(edge, f, l);
  if (c.IsNull()) return nullptr;
  if (edge.Orientation() == TopAbs_REVERSED) {
    const double rf = c->ReversedParameter(l), rl = c->ReversedParameter(f);
    c = c->Reversed();
    f = rf;
    l = rl;
  }
  ON_NurbsCurve* nc = new ON_NurbsCurve();
  if (!FromGeom(c, f, l, *nc)) {
    delete nc;
    return nullptr;
  }
  return nc;
}

// In the guarded reader: the pieces of a read shape as the document will
// hold them. A solid, shell or face the shape check faults is mended by the
// engine's fixer where it can be; one it cannot mend refuses the file.
bool Pieces(const TopoDS_Shape& shape, std::string& out) {
  BRep_Builder bb;
  TopoDS_Compound all, breps, edges, vertices;
  for (TopoDS_Compound* c : {&all, &breps, &edges, &vertices}) bb.MakeCompound(*c);
  std::string why;
  auto add_brep = [&](const TopoDS_Shape& s) {
    if (ShapeIsSound(s, true, &why)) {
      bb.Add(breps, s);
      return true;
    }
    try {
      Handle(ShapeFix_Shape) fix = new ShapeFix_Shape(s);
      fix->Perform();
      if (ShapeIsSound(fix->Shape(), true, nullptr)) {
        bb.Add(breps, fix->Shape());
        return true;
      }
    } catch (Standard_Failure&) {
    }
    out = "a solid or surface in it is damaged (" + why + ")";
    return false;
  };
  for (TopExp_Explorer x(shape, TopAbs_SOLID); x.More(); x.Next())
    if (!add_brep(x.Current())) return false;
  for (TopExp_Explorer x(shape, TopAbs_SHELL, TopAbs_SOLID); x.More(); x.Next())
    if (!add_brep(x.Current())) return false;
  for (TopExp_Explorer x(shape, TopAbs_FACE, TopAbs_SHELL); x.More(); x.Next())
    if (!add_brep(x.Current())) return false;
  for (TopExp_Explorer x(shape, TopAbs_EDGE, TopAbs_FACE); x.More(); x.Next()) {
    if (!ShapeIsSound(x.Current(), false, &why)) {
      out = "a curve in it is damaged (" + why + ")";
      return false;
    }
    bb.Add(edges, x.Current());
  }
  for (TopExp_Explorer x(shape, TopAbs_VERTEX, TopAbs_EDGE); x.More(); x.Next()) {
    if (!ShapeIsFinite(x.Current(), &why)) {
      out = "a point in it is damaged (" + why + ")";
      return false;
    }
    bb.Add(vertices, x.Current());
  }
  for (TopoDS_Compound* c : {&breps, &edges, &vertices}) bb.Add(all, *c);
  out = ShapeBytes(all);
  if (out.empty()) {
    out = "its shapes cannot be handed back";
    return false;
  }
  return true;
}

// In the program: the checked pieces into the layer's objects.
bool TakePieces(const std::string& bytes, Imported& in, std::string& why) {
  TopoDS_Shape all;
  if (!ReadShapeBytes(bytes, all)) {
    why = "its checked shapes could not be taken over";
    return false;
  }
  int part = 0;
  for (TopoDS_Iterator it(all); it.More(); it.Next(), part++) {
    for (TopoDS_Iterator p(it.Value()); p.More(); p.Next()) {
      const TopoDS_Shape& s = p.Value();
      if (part == 0) {
        std::unique_ptr<ON_Brep> b(NewBrep(s));
        if (b) in.breps.push_back(std::move(b));
      } else if (part == 1) {
        ON_Curve* c = CurveOfEdge(TopoDS::Edge(s));
        if (!c) {
          why = "a curve could not be converted";
          return false;
        }
        in.curves.emplace_back(c);
      } else {
        in.points.push_back(FromPnt(BRep_Tool::Pnt(TopoDS::Vertex(s))));
      }
    }
  }
  return true;
}

// In the guarded reader: a triangulation as plain numbers.
bool MeshBytes(const Handle(Poly_Triangulation)& tri, std::string& out) {
  if (tri.IsNull() || tri->NbTriangles() == 0) {
    out = "the file holds no triangles";
    return false;
  }
  const uint32_t nn = (uint32_t)tri->NbNodes(), nt = (uint32_t)tri->NbTriangles();
  out.assign((const char*)&nn, 4);
  out.append((const char*)&nt, 4);
  for (uint32_t i = 1; i <= nn; i++) {
    const gp_Pnt p = tri->Node((int)i);
    const double xyz[3] = {p.X(), p.Y(), p.Z()};
    out.append((const char*)xyz, sizeof xyz);
  }
  for (uint32_t i = 1; i <= nt; i++) {
    int32_t abc[3];
    tri->Triangle((int)i).Get(abc[0], abc[1], abc[2]);
    out.append((const char*)abc, sizeof abc);
  }
  return true;
}

// In the program: the numbers into a mesh, every corner index checked.
ON_Mesh* MeshOf(const std::string& bytes) {
  uint32_t nn = 0, nt = 0;
  if (bytes.size() < 8) return nullptr;
  memcpy(&nn, bytes.data(), 4);
  memcpy(&nt, bytes.data() + 4, 4);
  if (nt == 0 || bytes.size() != 8 + 24 * (uint64_t)nn + 12 * (uint64_t)nt) return nullptr;
  std::unique_ptr<ON_Mesh> m(new ON_Mesh());
  const char* p = bytes.data() + 8;
  for (uint32_t i = 0; i < nn; i++, p += 24) {
    double xyz[3];
    memcpy(xyz, p, 24);
    m->m_V.Append(ON_3dPoint(xyz[0], xyz[1], xyz[2]));
  }
  for (uint32_t i = 0; i < nt; i++, p += 12) {
    int32_t abc[3];
    memcpy(abc, p, 12);
    for (int32_t k : abc)
      if (k < 1 || (uint32_t)k > nn) return nullptr;
    ON_MeshFace f;
    f.vi[0] = abc[0] - 1;
    f.vi[1] = abc[1] - 1;
    f.vi[2] = f.vi[3] = abc[2] - 1;
    m->m_F.Append(f);
    ON_3dVector n = ON_CrossProduct(m->m_V[f.vi[1]] - m->m_V[f.vi[0]], m->m_V[f.vi[2]] - m->m_V[f.vi[0]]);
    n.Unitize();
    m->m_FN.Append(n);
  }
  return m.release();
}

// The checks of each format's frame, before any engine reader sees it.
bool StepFrame(const std::string& bytes, std::string* err) {
  const std::string text = Trimmed(bytes);
  if (text.compare(0, 13, "ISO-10303-21;") != 0) return Fail(err, "not a STEP file");
  if (text.size() < 17 || text.compare(text.size() - 17, 17, "END-ISO-10303-21;") != 0)
    return Fail(err, "the STEP file is truncated (no END-ISO-10303-21;)");
  return true;
}

// An IGES number: an integer or a real with an E or D exponent.
bool IgesNumber(const std::string& t) {
  size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
  size_t digits = 0;
  while (i < t.size() && std::isdigit((unsigned char)t[i])) i++, digits++;
  if (i < t.size() && t[i] == '.') {
    i++;
    while (i < t.size() && std::isdigit((unsigned char)t[i])) i++, digits++;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    i++;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) i++;
    size_t exponent = 0;
    while (i < t.size() && std::isdigit((unsigned char)t[i])) i++, exponent++;
    if (exponent == 0) return false;
  }
  return i == t.size();
}

// The engine's IGES reader takes a parameter it cannot read ("NaN", "abc",
// an empty field) as 0 and says nothing: a pole jumps to the origin. Every
// parameter of the parameter-data section must be a number or a string
// (nH...); the delimiters are the ones the global section names.
bool IgesParametersReadable(const std::vector<std::string>& lines, std::string* err) {
  std::string global;
  for (const std::string& l : lines)
    if (l.size() >= 73 && l[72] == 'G') global += l.substr(0, 72);
  char pd = ',', rd = ';';
  size_t g = 0;
  if (global.compare(0, 2, "1H") == 0 && global.size() > 2) pd = global[2], g = 3;
  if (g < global.size() && global[g] == pd) g++;
  if (global.compare(g, 2, "1H") == 0 && global.size() > g + 2) rd = global[g + 2];
  // Each entity's parameters: columns 1-64 of its lines, by the directory
  // pointer in columns 66-72.
  std::vector<std::pair<std::string, std::string>> entities;
  for (const std::string& l : lines) {
    if (l.size() < 73 || l[72] != 'P') continue;
    const std::string de = Trimmed(l.substr(65, 7));
    if (entities.empty() || entities.back().first != de) entities.push_back({de, std::string()});
    entities.back().second += l.substr(0, 64);
  }
  for (const auto& [de, text] : entities) {
    const std::string where = " in the entity at directory line " + de;
    size_t i = 0;
    while (i < text.size()) {
      const size_t start = i;
      while (i < text.size() && text[i] == ' ') i++;
      size_t j = i;
      while (j < text.size() && std::isdigit((unsigned char)text[j])) j++;
      if (j > i && j < text.size() && text[j] == 'H') {
        // A string: its length, 'H', then that many characters.
        const size_t n = std::strtoul(text.c_str() + i, nullptr, 10);
        if (n > text.size() - j - 1) return Fail(err, "the IGES file has a cut string" + where);
        i = j + 1 + n;
        while (i < text.size() && text[i] == ' ') i++;
      } else {
        while (i < text.size() && text[i] != pd && text[i] != rd) i++;
        const std::string field = Trimmed(text.substr(start, i - start));
        if (field.empty()) return Fail(err, "the IGES file has an empty parameter" + where);
        if (!IgesNumber(field))
          return Fail(err, "the IGES file has a parameter that is not a number (\"" + field + "\")" + where);
      }
      if (i >= text.size()) return Fail(err, "the IGES file has an entity without its end" + where);
      if (text[i] == rd) break;  // the rest of the record is a comment
      if (text[i] != pd) return Fail(err, "the IGES file has a damaged parameter" + where);
      i++;
    }
  }
  return true;
}

bool IgesFrame(const std::string& bytes, std::string* err) {
  // Fixed 80-column records ending with the terminate section ('T' in
  // column 73).
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Trimmed(line).empty()) lines.push_back(line);
  }
  if (lines.empty() || lines.front().size() < 73 || lines.front()[72] != 'S') return Fail(err, "not an IGES file");
  if (lines.back().size() < 73 || lines.back()[72] != 'T') return Fail(err, "the IGES file is truncated (no terminate section)");
  return IgesParametersReadable(lines, err);
}

// The engine's text reader can loop for ever on a cut file, so the text is
// checked first: every section present and the shape table complete (each
// shape record ends with a '*' line, then the root line).
bool BrepTextComplete(const std::string& bytes) {
  std::istringstream in(bytes);
  std::string line;
  long expected = -1, seen = 0;
  bool in_shapes = false, root = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string t = Trimmed(line);
    if (!in_shapes) {
      if (t.compare(0, 8, "TShapes ") == 0) {
        char* end = nullptr;
        expected = std::strtol(t.c_str() + 8, &end, 10);
        if (expected < 0 || !end || *end) return false;
        in_shapes = true;
      }
      continue;
    }
    if (t.empty()) continue;
    if (seen < expected) {
      if (t.back() == '*') seen++;
      continue;
    }
    // Root: orientation letter and shape number ("+1"), location number.
    std::istringstream ls(t);
    std::string ref;
    long loc = -1;
    if (!(ls >> ref >> loc) || ref.size() < 2 || std::string("+-iex").find(ref[0]) == std::string::npos || loc < 0)
      return false;
    char* end = nullptr;
    const long shape = std::strtol(ref.c_str() + 1, &end, 10);
    if (!end || *end || shape < 1 || shape > expected) return false;
    root = true;
    break;
  }
  return in_shapes && seen == expected && root;
}

// Binary or text BREP; false when it is neither.
bool BrepFrame(const std::string& bytes, bool* binary, std::string* err) {
  const size_t head = bytes.find("CASCADE Topology V");
  if (head == std::string::npos || head > 64) return Fail(err, "not a BREP file");
  *binary = head >= 5 && bytes.compare(head - 5, 5, "Open ") == 0;
  if (!*binary && !BrepTextComplete(bytes)) return Fail(err, "the BREP file is truncated or damaged");
  return true;
}

bool StlFrame(const std::string& bytes, std::string* err) {
  bool binary = false;
  if (bytes.size() >= 84) {
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 80, 4);
    binary = (uint64_t)bytes.size() == 84 + 50 * (uint64_t)n;
    if (!binary && bytes.compare(0, 5, "solid") != 0)
      return Fail(err, "the STL file is truncated or damaged (its size does not match its triangle count)");
  }
  if (!binary) {
    const std::string text = Trimmed(bytes);
    if (text.compare(0, 5, "solid") != 0) return Fail(err, "not an STL file");
    const size_t end = text.rfind("endsolid");
    if (end == std::string::npos || text.find('\n', end) != std::string::npos)
      return Fail(err, "the STL file is truncated (no endsolid)");
  }
  return true;
}

// The engine's OBJ reader splits a polygon into triangles in one block of
// fixed size; a face of more corners stops it (an exception it does not
// catch), so larger faces are refused first.
constexpr int kObjMaxFaceCorners = 1024;

// A face corner's index: a whole number other than 0, nothing after it.
bool ObjIndex(const std::string& text, long* k) {
  const char* start = text.c_str();
  char* end = nullptr;
  errno = 0;
  *k = std::strtol(start, &end, 10);
  return end != start && *end == '\0' && errno == 0 && *k != 0;
}

// A face corner "v", "v/vt", "v/vt/vn" or "v//vn"; *vertex its v.
bool ObjFaceCorner(const std::string& ref, long* vertex) {
  const size_t a = ref.find('/');
  if (!ObjIndex(ref.substr(0, a), vertex)) return false;
  if (a == std::string::npos) return true;
  const size_t b = ref.find('/', a + 1);
  long k = 0;
  if (b == std::string::npos) return ObjIndex(ref.substr(a + 1), &k);
  return (b == a + 1 || ObjIndex(ref.substr(a + 1, b - a - 1), &k)) && ObjIndex(ref.substr(b + 1), &k);
}

bool ObjFrame(const std::string& bytes, std::string* err) {
  // Plain text of v/f records; anything unreadable is refused before the
  // engine's reader sees it.
  std::istringstream in(bytes);
  std::string line;
  int nv = 0, nf = 0, at = 0;
  // A damaged line is named by its number and its text (cut when long).
  auto damaged = [&](const char* what) {
    constexpr size_t kShownChars = 60;
    std::string text = Trimmed(line);
    if (text.size() > kShownChars) text = text.substr(0, kShownChars) + "...";
    return Fail(err, std::string("the OBJ file has a damaged ") + what + " line (line " + std::to_string(at) +
                         ": \"" + text + "\")");
  };
  while (std::getline(in, line)) {
    at++;
    std::istringstream ls(line);
    std::string tag;
    if (!(ls >> tag) || tag[0] == '#') continue;
    if (tag == "v") {
      // Each field a whole number: "1.0.0" is not read as 1.0 and .0.
      std::string field;
      int count = 0;
      while (ls >> field) {
        const char* start = field.c_str();
        char* end = nullptr;
        std::strtod(start, &end);
        if (end == start || *end != '\0') return damaged("vertex");
        count++;
      }
      if (count < 3) return damaged("vertex");
      nv++;
    } else if (tag == "f") {
      std::string ref;
      int count = 0;
      while (ls >> ref) {
        long k = 0;
        if (!ObjFaceCorner(ref, &k) || (k > 0 && k > nv) || (k < 0 && -k > nv)) return damaged("face");
        count++;
      }
      if (count < 3) return damaged("face");
      if (count > kObjMaxFaceCorners)
        return Fail(err, "the OBJ file has a face of " + std::to_string(count) + " corners; faces of at most " +
                             std::to_string(kObjMaxFaceCorners) + " corners are read");
      nf++;
    }
  }
  if (nf == 0) return Fail(err, "the OBJ file holds no faces");
  return true;
}

// The engine's STEP and IGES controllers, set up once, before their first
// reader or writer. Their set-up tables (the Interface_Static values) stay
// for the life of the process and are never freed: a sanitizer build's leak
// check leaves those allocations out.
void SetUpExchangeControllers() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef JCAD_LEAK_CHECKED
    __lsan::ScopedDisabler kept_for_the_process;
#endif
    STEPControl_Controller::Init();
    IGESControl_Controller::Init();
  });
}

// In the guarded reader: the engine's reader of the format.
bool EngineRead(Format fmt, const std::string& path, const std::string& bytes, bool binary_brep, std::string& out) {
  TopoDS_Shape shape;
  if (fmt == Format::step || fmt == Format::iges) {
    const bool step = fmt == Format::step;
    const char* name = step ? "STEP" : "IGES";
    SetUpExchangeControllers();
    if (!step) {
      // Keep rational B-spline curves whole: the circle form's double knots
      // would otherwise split every stone circle into quarter arcs.
      Interface_Static::SetIVal("read.iges.bspline.continuity", 0);
    }
    std::unique_ptr<XSControl_Reader> reader;
    if (step) reader.reset(new STEPControl_Reader());
    else reader.reset(new IGESControl_Reader());
    if (reader->ReadFile(path.c_str()) != IFSelect_RetDone) {
      out = std::string("the ") + name + " file could not be parsed";
      return false;
    }
    // The parser skips damaged records and carries on; refuse the file then.
    if (!reader->WS()->ModelCheckList().IsEmpty(true)) {
      out = std::string("the ") + name + " file is damaged";
      return false;
    }
    if (reader->NbRootsForTransfer() <= 0 || reader->TransferRoots() <= 0) {
      out = std::string("the ") + name + " file holds no geometry";
      return false;
    }
    shape = reader->OneShape();
  } else if (fmt == Format::brep) {
    if (binary_brep) {
      if (!ReadShapeBytes(bytes, shape)) shape.Nullify();
    } else {
      BRep_Builder builder;
      std::istringstream in(bytes);
      BRepTools::Read(shape, in, builder);
    }
    if (shape.IsNull()) {
      out = "the BREP file could not be read";
      return false;
    }
  } else {
    Handle(Poly_Triangulation) tri =
        fmt == Format::stl ? RWStl::ReadFile(path.c_str()) : RWObj::ReadFile(path.c_str());
    return MeshBytes(tri, out);
  }
  if (shape.IsNull()) {
    out = "the file holds no geometry";
    return false;
  }
  return Pieces(shape, out);
}

// The import's job for the reader program: the format, whether a BREP is
// binary, the path, and the bytes where the engine reads them from memory
// (a BREP; the other readers take the file).
std::string ImportInput(Format fmt, const std::string& path, const std::string& bytes, bool binary_brep) {
  std::string in;
  in += (char)fmt;
  in += (char)binary_brep;
  const uint64_t n = path.size();
  in.append((const char*)&n, 8);
  in += path;
  if (fmt == Format::brep) in += bytes;
  return in;
}

}  // namespace

bool guarded::ImportJob(const std::string& input, std::string& out) {
  uint64_t n = 0;
  if (input.size() < 10 || (memcpy(&n, input.data() + 2, 8), n > input.size() - 10)) {
    out = "the import's job is garbled";
    return false;
  }
  const Format fmt = (Format)input[0];
  return EngineRead(fmt, input.substr(10, (size_t)n), input.substr(10 + (size_t)n), input[1] != 0, out);
}

// The import's job for the reader program, which loads it from this library.
extern "C" bool jcad_guarded_import_job(const std::string& input, std::string& out) {
  return guarded::ImportJob(input, out);
}

namespace {

// ---------------------------------------------------------------------------
// Export

// The triangles to write, one block per object (each sized exactly, so a
// large export holds no more than its triangles).
struct Triangles {
  struct Block {
    std::vector<ON_3dPoint> v;
    std::vector<std::array<int, 3>> f;  // into this block's v
  };
  std::vector<Block> blocks;
  size_t vertices = 0, triangles = 0;
  static Block Of(const ON_Mesh& m) {
    Block b;
    b.v.assign(m.m_V.begin(), m.m_V.end());
    size_t n = 0;
    for (const ON_MeshFace& mf : m.m_F) n += mf.vi[2] != mf.vi[3] ? 2 : 1;
    b.f.reserve(n);
    for (const ON_MeshFace& mf : m.m_F) {
      b.f.push_back({mf.vi[0], mf.vi[1], mf.vi[2]});
      if (mf.vi[2] != mf.vi[3]) b.f.push_back({mf.vi[0], mf.vi[2], mf.vi[3]});
    }
    return b;
  }
  void Add(Block&& b) {
    vertices += b.v.size();
    triangles += b.f.size();
    blocks.push_back(std::move(b));
  }
  // A block as bytes to hand over from a child: the counts, the
  // coordinates, the corner indices.
  static std::string Bytes(const Block& b) {
    std::string out;
    const uint64_t n[2] = {b.v.size(), b.f.size()};
    out.append((const char*)n, sizeof n);
    for (const ON_3dPoint& p : b.v) out.append((const char*)&p.x, 3 * sizeof(double));
    for (const auto& f : b.f) {
      const int32_t c[3] = {f[0], f[1], f[2]};
      out.append((const char*)c, sizeof c);
    }
    return out;
  }
  // False when the bytes do not hold a block whose corners are its own.
  static bool FromBytes(const std::string& in, Block& b) {
    uint64_t n[2];
    if (in.size() < sizeof n) return false;
    memcpy(n, in.data(), sizeof n);
    if (n[0] > in.size() / 24 || n[1] > in.size() / 12 || in.size() != sizeof n + n[0] * 24 + n[1] * 12) return false;
    const char* p = in.data() + sizeof n;
    b.v.resize(n[0]);
    for (ON_3dPoint& v : b.v) memcpy(&v.x, p, 24), p += 24;
    b.f.resize(n[1]);
    for (auto& f : b.f) {
      int32_t c[3];
      memcpy(c, p, 12);
      p += 12;
      for (int k = 0; k < 3; k++) {
        if (c[k] < 0 || (uint64_t)c[k] >= n[0]) return false;
        f[k] = c[k];
      }
    }
    return true;
  }
};

// Bytes for a file, handed on in pieces of about a mebibyte.
class ChunkedWriter {
 public:
  explicit ChunkedWriter(RhinoAtomicFile& file) : m_file(file) { m_buf.reserve(kChunk + 256); }
  void Append(const char* p, size_t n) {
    m_buf.append(p, n);
    if (m_buf.size() >= kChunk) Flush();
  }
  bool Finish(std::string* why) {
    Flush();
    if (!m_ok && why) *why = m_why;
    return m_ok;
  }

 private:
  static constexpr size_t kChunk = 1 << 20;
  void Flush() {
    if (m_ok && !m_buf.empty()) m_ok = m_file.Write(m_buf, &m_why);
    m_buf.clear();
  }
  RhinoAtomicFile& m_file;
  std::string m_buf, m_why;
  bool m_ok = true;
};

// An output stream's buffer over a temporary file, for the engine's writers
// that take a stream: the text goes to the file in pieces of a mebibyte as
// it is formatted, never held whole. A failed write keeps its reason, and
// every later write fails.
class AtomicFileBuf : public std::streambuf {
 public:
  // The buffer is left uninitialised: a small file touches only its own pages.
  explicit AtomicFileBuf(RhinoAtomicFile& file) : m_file(file), m_buf(new char[kChunk]) { Reset(); }
  // Hands on what is left; false with *why when any write failed.
  bool Finish(std::string* why) {
    const bool ok = Flush();
    if (!ok && why) *why = m_why;
    return ok;
  }

 protected:
  int_type overflow(int_type c) override {
    if (!Flush()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Flush() ? 0 : -1; }

 private:
  static constexpr size_t kChunk = 1 << 20;
  void Reset() { setp(m_buf.get(), m_buf.get() + kChunk); }
  bool Flush() {
    const size_t n = (size_t)(pptr() - pbase());
    if (m_ok && n > 0) m_ok = m_file.Write(pbase(), n, &m_why);
    Reset();
    return m_ok;
  }
  RhinoAtomicFile& m_file;
  std::unique_ptr<char[]> m_buf;
  std::string m_why;
  bool m_ok = true;
};

std::vector<const CRhinoObject*> ObjectsToWrite(const CRhinoDoc& doc, bool selected_only) {
  std::vector<const CRhinoObject*> out;
  for (const CRhinoObject* o : doc.Objects()) {
    if (!o || o->IsDeleted() || !o->Geometry()) continue;
    if (selected_only ? o->IsSelected() == 0 : !o->IsVisible()) continue;
    out.push_back(o);
  }
  return out;
}

// Meshing deflection: fine enough for small parts, relative for large ones.
double Deflection(const ON_Brep& b) {
  ON_BoundingBox bb;
  if (!b.GetLooseBoundingBox(bb)) return 0.01;
  return std::min(0.01, std::max(1e-4, bb.Diagonal().Length() * 1e-3));
}

// CPU time of meshing one object, counted in the child's own time: a safety
// net the budget keeps far off (limits_bench: at most 0.8 s for the example
// ring's band), so the load of the machine never decides an export.
constexpr double kMeshSeconds = 60;
// Progress lines of a long export, this often.
constexpr double kProgressSeconds = 2;

// The mesh budget of a brep (mesh_budget.h) at the deflection.
BudgetCheck BrepBudget(const ON_Brep& b, double deflection) {
  ON_BoundingBox bb;
  const double size = b.GetLooseBoundingBox(bb) ? bb.Diagonal().Length() : 0;
  return CheckMeshBudget(Shape(b), size, deflection);
}

// An object as a message names it: its name, else #serial.
std::string Label(const CRhinoObject& o) {
  const std::string name = ON_WideToUtf8(o.Attributes().Name() ? o.Attributes().Name() : L"");
  return name.empty() ? "#" + std::to_string(o.RuntimeSerialNumber()) : name;
}

std::string CannotWrite(const std::string& path, const std::string& why) { return "cannot write " + path + ": " + why; }

// The relative difference of volume by which a solid read back from a
// written file counts as changed.
constexpr double kReadBackVolumeTolerance = 1e-6;

// The layer's volume of each solid of the shapes (each a brep of its own),
// smallest first. The shapes are unchanged.
std::vector<double> SolidVolumes(const std::vector<TopoDS_Shape>& shapes) {
  std::vector<double> v;
  for (const TopoDS_Shape& s : shapes)
    for (TopExp_Explorer x(s, TopAbs_SOLID); x.More(); x.Next()) {
      std::unique_ptr<ON_Brep> b(NewBrep(x.Current()));
      v.push_back(b ? std::fabs(b->Volume()) : 0.0);
    }
  std::sort(v.begin(), v.end());
  return v;
}

// Whether the STEP file at `file` reads back (the engine's reader, as Import
// reads it) with solids of the given volumes (smallest first), each within
// kReadBackVolumeTolerance of its own; *why says what differs.
bool StepReadsBack(const std::string& file, const std::vector<double>& volumes, std::string* why) {
  std::vector<TopoDS_Shape> read;
  try {
    STEPControl_Reader reader;
    if (reader.ReadFile(file.c_str()) != IFSelect_RetDone) return Fail(why, "the written file cannot be read back");
    reader.TransferRoots();
    for (int i = 1; i <= reader.NbShapes(); i++) read.push_back(reader.Shape(i));
  } catch (Standard_Failure&) {
    return Fail(why, "the written file cannot be read back");
  }
  const std::vector<double> back = SolidVolumes(read);
  if (back.size() != volumes.size())
    return Fail(why, "the written file reads back with " + std::to_string(back.size()) + " solids in place of " +
                         std::to_string(volumes.size()));
  for (size_t i = 0; i < back.size(); i++)
    if (!(std::fabs(back[i] - volumes[i]) <= kReadBackVolumeTolerance * volumes[i])) {
      char text[160];
      std::snprintf(text, sizeof text, "a solid of volume %.6g reads back from the written file as %.6g", volumes[i],
                    back[i]);
      return Fail(why, text);
    }
  return true;
}

bool WriteShapes(Format fmt, const std::vector<TopoDS_Shape>& shapes, const std::string& path, std::string* err) {
  RhinoAtomicFile file;
  std::string why;
  if (!file.Open(path, &why)) return Fail(err, CannotWrite(path, why));
  bool ok = false;
  try {
    if (fmt == Format::step || fmt == Format::iges) SetUpExchangeControllers();
    if (fmt == Format::step) {
      // One product per object; the writer's entity graph is worked out once,
      // after the last object (per object it would cost the square of their
      // number).
      STEPControl_Writer w;
      for (size_t i = 0; i < shapes.size(); i++)
        if (w.Transfer(shapes[i], STEPControl_AsIs, i + 1 == shapes.size()) != IFSelect_RetDone)
          return Fail(err, "a shape could not be written as STEP");
      // The engine writes STEP files only by name: into the temporary file.
      ok = w.Write(file.TempPath().c_str()) == IFSelect_RetDone;
      // The engine's reader can take the side of a face closed on itself
      // wrongly (a torus face whose boundary runs along its seam comes back
      // as the piece trimmed off): a file whose solids do not read back
      // whole does not take the name (an earlier file stays).
      if (ok && !StepReadsBack(file.TempPath(), SolidVolumes(shapes), &why)) {
        file.Abandon();
        return Fail(err, why + "; " + path + " was not written");
      }
    } else {
      // Straight into the temporary file as the writer formats it.
      AtomicFileBuf buf(file);
      std::ostream os(&buf);
      if (fmt == Format::iges) {
        IGESControl_Writer w("MM", 1);  // faces as B-rep entities
        for (const TopoDS_Shape& s : shapes) w.AddShape(s);
        w.ComputeModel();
        ok = w.Write(os);
      } else if (fmt == Format::brep) {
        BRep_Builder bb;
        TopoDS_Compound c;
        bb.MakeCompound(c);
        for (const TopoDS_Shape& s : shapes) bb.Add(c, s);
        BRepTools::Write(c, os);
        ok = true;
      }
      // A failed write shows in the buffer (with its reason) and the stream.
      ok = buf.Finish(&why) && ok && os;
    }
  } catch (Standard_Failure& e) {
    return Fail(err, std::string("engine error: ") + e.GetMessageString());
  }
  if (!ok) return Fail(err, CannotWrite(path, why.empty() ? "the file could not be written" : why));
  if (!file.Commit(&why)) return Fail(err, CannotWrite(path, why));
  return true;
}

// Binary STL: each facet's normal is worked out from its corners as they
// are stored (floats), so it agrees with the facet's winding.
bool WriteStl(const Triangles& t, const std::string& path, std::string* err) {
  // STL holds single-precision numbers.
  for (const Triangles::Block& b : t.blocks)
    for (const ON_3dPoint& p : b.v)
      for (double x : {p.x, p.y, p.z})
        if (!std::isfinite(x) || std::fabs(x) > (double)FLT_MAX)
          return Fail(err, "a coordinate lies outside the range of STL's numbers");
  RhinoAtomicFile file;
  std::string why;
  if (!file.Open(path, &why)) return Fail(err, CannotWrite(path, why));
  ChunkedWriter out(file);
  char header[80] = {0};
  std::snprintf(header, sizeof header, "binary STL");
  out.Append(header, 80);
  const uint32_t n = (uint32_t)t.triangles;
  out.Append((const char*)&n, 4);
  for (const Triangles::Block& b : t.blocks)
    for (const auto& f : b.f) {
      float rec[12] = {0, 0, 0};
      for (int k = 0; k < 3; k++) {
        const ON_3dPoint& p = b.v[f[k]];
        rec[3 + 3 * k] = (float)p.x, rec[4 + 3 * k] = (float)p.y, rec[5 + 3 * k] = (float)p.z;
      }
      const ON_3dPoint a(rec[3], rec[4], rec[5]), p1(rec[6], rec[7], rec[8]), c(rec[9], rec[10], rec[11]);
      ON_3dVector nn = ON_CrossProduct(p1 - a, c - a);
      if (nn.Unitize()) rec[0] = (float)nn.x, rec[1] = (float)nn.y, rec[2] = (float)nn.z;
      out.Append((const char*)rec, sizeof rec);
      const uint16_t attr = 0;
      out.Append((const char*)&attr, 2);
    }
  if (!out.Finish(&why) || !file.Commit(&why)) return Fail(err, CannotWrite(path, why));
  return true;
}

bool WriteObj(const Triangles& t, const std::string& path, std::string* err) {
  RhinoAtomicFile file;
  std::string why;
  if (!file.Open(path, &why)) return Fail(err, CannotWrite(path, why));
  ChunkedWriter out(file);
  char buf[128];
  for (const Triangles::Block& b : t.blocks)
    for (const ON_3dPoint& p : b.v) {
      const int len = std::snprintf(buf, sizeof buf, "v %.17g %.17g %.17g\n", p.x, p.y, p.z);
      out.Append(buf, (size_t)len);
    }
  size_t base = 1;
  for (const Triangles::Block& b : t.blocks) {
    for (const auto& f : b.f) {
      const int len = std::snprintf(buf, sizeof buf, "f %zu %zu %zu\n", base + f[0], base + f[1], base + f[2]);
      out.Append(buf, (size_t)len);
    }
    base += b.v.size();
  }
  if (!out.Finish(&why) || !file.Commit(&why)) return Fail(err, CannotWrite(path, why));
  return true;
}

}  // namespace

// No import makes shapes or triangles of more than this many bytes for each
// byte of its file (a binary mesh takes fewer than its STL or OBJ text, a
// shape's bytes fewer than its STEP or IGES records), beyond a fixed head
// room: a reader program's longer result does not serve.
constexpr uint64_t kMostImportBytesPerFileByte = 64, kMostImportBytes = 16ull << 20;

bool RhinoImportFile(CRhinoDoc& doc, const std::string& path, std::string* err) {
  QuietEngine();
  const Format fmt = FormatOf(path);
  if (fmt == Format::unknown) return Fail(err, "Cannot import " + path + ": unknown file type");
  std::string bytes, unread;
  if (!RhinoReadRegularFile(path, bytes, &unread)) {
    const bool kind = unread.compare(0, 3, "it ") == 0;  // a folder, a device, too large
    return Fail(err, "Cannot import " + path + ": " + (kind ? unread : "the file cannot be opened (" + unread + ")"));
  }
  if (Trimmed(bytes).empty()) return Fail(err, "Cannot import " + path + ": the file is empty");
  std::string why;
  bool binary_brep = false;
  bool ok = false;
  switch (fmt) {
    case Format::step: ok = StepFrame(bytes, &why); break;
    case Format::iges: ok = IgesFrame(bytes, &why); break;
    case Format::brep: ok = BrepFrame(bytes, &binary_brep, &why); break;
    case Format::stl: ok = StlFrame(bytes, &why); break;
    case Format::obj: ok = ObjFrame(bytes, &why); break;
    default: break;
  }
  Imported in;
  if (ok) {
    guarded::Plan plan = guarded::ReaderPlan(guarded::WorkBytes(bytes));
    plan.most_result = kMostImportBytesPerFileByte * (uint64_t)bytes.size() + kMostImportBytes;
    plan.hands_back = true;
    guarded::Run(
        guarded::Kind::import_file, {ImportInput(fmt, path, bytes, binary_brep)}, plan,
        [&](size_t, bool done, std::string& data) {
          ok = done;
          if (!done) why = data;
          else if (fmt == Format::stl || fmt == Format::obj) {
            ON_Mesh* m = MeshOf(data);
            if (m) in.meshes.emplace_back(m);
            else ok = false, why = "its triangles could not be taken over";
          } else {
            ok = TakePieces(data, in, why);
          }
          return true;
        },
        false);
  }
  if (ok && in.Empty()) {
    ok = false;
    why = "the file holds nothing to import";
  }
  // Everything must obey the document's finiteness rule.
  for (auto& b : in.breps) ok = ok && ON_IsFiniteGeometry(*b, &why);
  for (auto& c : in.curves) ok = ok && ON_IsFiniteGeometry(*c, &why);
  for (const ON_3dPoint& p : in.points) ok = ok && ON_IsFiniteGeometry(ON_Point(p), &why);
  for (auto& m : in.meshes) ok = ok && ON_IsFiniteGeometry(*m, &why);
  if (!ok) return Fail(err, "Cannot import " + path + ": " + why);

  // All or nothing: a piece the document refuses takes back the ones added.
  const bool was_modified = doc.IsModified();
  std::vector<CRhinoObject*> added;
  bool all = true;
  for (auto& b : in.breps) {
    CRhinoObject* o = doc.AddBrepObject(*b);
    all = all && o;
    if (o) added.push_back(o);
  }
  for (auto& c : in.curves) {
    CRhinoObject* o = doc.AddCurveObject(*c);
    all = all && o;
    if (o) added.push_back(o);
  }
  for (const ON_3dPoint& p : in.points) {
    CRhinoObject* o = doc.AddPointObject(p);
    all = all && o;
    if (o) added.push_back(o);
  }
  for (auto& m : in.meshes) {
    CRhinoObject* o = doc.AddMeshObject(*m);
    all = all && o;
    if (o) added.push_back(o);
  }
  if (!all) {
    for (CRhinoObject* o : added) doc.DeleteObject(o, true, true);
    doc.SetModified(was_modified);
    return Fail(err, "Cannot import " + path + ": the document refused an object");
  }
  if (err) err->clear();
  return true;
}

bool RhinoExportFile(const CRhinoDoc& doc, const std::string& path, bool selected_only, std::string* err) {
  QuietEngine();
  const Format fmt = FormatOf(path);
  if (fmt == Format::unknown) return Fail(err, "Cannot export " + path + ": unknown file type");
  const std::vector<const CRhinoObject*> objects = ObjectsToWrite(doc, selected_only);
  std::string why;
  try {
    if (fmt == Format::stl || fmt == Format::obj) {
      // Breps (and surfaces as breps) are meshed in child processes that
      // can be stopped, each within its budget and a time limit, and kept
      // only as their triangles; they are written in the objects' order.
      // Nothing is written unless every object was meshed.
      struct Item {
        const CRhinoObject* object = nullptr;
        const ON_Mesh* mesh = nullptr;
        const ON_Brep* brep = nullptr;
        std::unique_ptr<ON_Brep> owned;
        bool surface = false;
        double deflection = 0, scale = 1;
        bool meshed = false;
        Triangles::Block block;
      };
      std::vector<Item> items;
      for (const CRhinoObject* o : objects) {
        const ON_Geometry* g = o->Geometry();
        Item it;
        it.object = o;
        if (const ON_Mesh* m = ON_Mesh::Cast(g)) {
          it.mesh = m;
        } else if (const ON_Brep* b = ON_Brep::Cast(g)) {
          it.brep = b;
        } else if (const ON_Surface* s = ON_Surface::Cast(g)) {
          it.surface = true;
          it.owned.reset(s->BrepForm());
          if (!it.owned) return Fail(err, "Cannot export " + path + ": a surface could not be meshed");
          it.brep = it.owned.get();
        } else {
          continue;
        }
        if (it.brep) {
          it.deflection = Deflection(*it.brep);
          const BudgetCheck check = BrepBudget(*it.brep, it.deflection);
          if (check.Over()) {
            it.scale = check.scale;
            RhinoApp().Print("%s: %s is meshed coarser (its knot grid of %.0f triangles is over its budget of %.0f).\n",
                             path.c_str(), Label(*o).c_str(), check.grid, check.budget);
          }
        }
        items.push_back(std::move(it));
      }
      std::vector<Item*> to_mesh;
      for (Item& it : items)
        if (it.brep) to_mesh.push_back(&it);
      guarded::Plan plan;
      plan.cpu_seconds = kMeshSeconds;
      plan.per_job = true;
      plan.children = 2;
      plan.doing = "meshing";
      plan.tool = "mesher";
      plan.stopped = "the export was stopped (Escape)";
      double shown = 0;
      plan.tick = [&](size_t done, double seconds) {
        if (seconds - shown < kProgressSeconds) return;
        shown = seconds;
        RhinoApp().Print("%s: %zu of %zu objects meshed (%.0f s)\n", path.c_str(), done, to_mesh.size(), seconds);
      };
      std::string refused;
      guarded::Run(
          to_mesh.size(), plan,
          [&](size_t i, std::string& out) {
            const Item& it = *to_mesh[i];
            std::unique_ptr<ON_Brep> coarse;
            const ON_Brep* b = it.brep;
            if (it.scale < 1) {
              const TopoDS_Shape s = CoarsenedShape(Shape(*it.brep), it.scale);
              if (!s.IsNull()) coarse.reset(NewBrep(s));
              if (!coarse) {
                out = "its coarser form could not be made";
                return false;
              }
              b = coarse.get();
            }
            // The mesher's time grows faster than its triangles: a coarser
            // object gets a deflection as much coarser as its grid.
            double deflection = it.deflection / (it.scale * it.scale);
            // The triangles are bounded too: a trial mesh foretells them.
            const TrialCheck trial = CheckTrialMesh(Shape(*b), deflection);
            deflection = trial.deflection;
            std::unique_ptr<ON_Mesh> m(b->CreateMesh(deflection));
            if (!m) {
              out = it.surface ? "a surface could not be meshed" : "a brep could not be meshed";
              return false;
            }
            // The trial's verdict goes first: foretold and budget (0, 0 within it).
            const double said[2] = {trial.Over() ? trial.foretold : 0, trial.Over() ? trial.budget : 0};
            out.assign((const char*)said, sizeof said);
            out += Triangles::Bytes(Triangles::Of(*m));
            return true;
          },
          [&](size_t i, bool ok, std::string& data) {
            Item& it = *to_mesh[i];
            double said[2] = {0, 0};
            const bool whole = ok && data.size() >= sizeof said;
            if (whole) {
              std::memcpy(said, data.data(), sizeof said);
              data.erase(0, sizeof said);
            }
            if (whole && Triangles::FromBytes(data, it.block)) {
              it.meshed = true;
              if (said[0] > 0)
                RhinoApp().Print("%s: %s is meshed coarser (a trial mesh foretells %.0f triangles, over its budget of "
                                 "%.0f).\n",
                                 path.c_str(), Label(*it.object).c_str(), said[0], said[1]);
              return true;
            }
            refused = Label(*it.object) + ": " + (ok ? "its triangles could not be taken over" : data);
            return false;
          },
          false);
      if (!refused.empty()) return Fail(err, "Cannot export " + path + ": " + refused);
      Triangles t;
      for (Item& it : items) {
        if (it.mesh) {
          t.Add(Triangles::Of(*it.mesh));
          continue;
        }
        if (!it.meshed) return Fail(err, "Cannot export " + path + ": " + Label(*it.object) + ": it was not meshed");
        t.Add(std::move(it.block));
      }
      if (t.triangles == 0) return Fail(err, "Cannot export " + path + ": nothing to export");
      const bool ok = fmt == Format::stl ? WriteStl(t, path, &why) : WriteObj(t, path, &why);
      if (!ok) return Fail(err, "Cannot export " + path + ": " + why);
      if (err) err->clear();
      return true;
    }
    std::vector<TopoDS_Shape> shapes;
    for (const CRhinoObject* o : objects) {
      const ON_Geometry* g = o->Geometry();
      if (const ON_Brep* b = ON_Brep::Cast(g)) {
        if (!Shape(*b).IsNull()) shapes.push_back(Shape(*b));
      } else if (const ON_Surface* s = ON_Surface::Cast(g)) {
        std::unique_ptr<ON_Brep> b(s->BrepForm());
        if (!b) return Fail(err, "Cannot export " + path + ": a surface could not be converted");
        shapes.push_back(Shape(*b));
      } else if (const ON_Curve* c = ON_Curve::Cast(g)) {
        TopoDS_Edge e = MakeEdge(*c);
        if (e.IsNull()) return Fail(err, "Cannot export " + path + ": a curve could not be converted");
        shapes.push_back(e);
      } else if (const ON_Point* p = ON_Point::Cast(g)) {
        shapes.push_back(BRepBuilderAPI_MakeVertex(ToPnt(p->point)).Vertex());
      }
    }
    if (shapes.empty()) return Fail(err, "Cannot export " + path + ": nothing to export");
    if (!WriteShapes(fmt, shapes, path, &why)) return Fail(err, "Cannot export " + path + ": " + why);
  } catch (Standard_Failure& e) {
    return Fail(err, "Cannot export " + path + ": engine error: " + e.GetMessageString());
  }
  if (err) err->clear();
  return true;
}
