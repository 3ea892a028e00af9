/*
 * Provides the shared test harness: fixture geometry builders, file and text helpers, and the
 * HostTest fixture that runs scripts against a host. SetUp fixes the language, the random seed,
 * the time and the clock, creates a unique temporary public folder, and builds the host with the
 * plug-ins loaded. TearDown destroys the host before it clears the folder. Fixtures are added
 * under names, and AddedBreps, AddedCurves and DeleteAdded treat every unnamed live object as
 * produced by a command. ImportNamed and OpenNamed both pass through NameTheOne, which expects
 * exactly one object.
 */
#include "support.h"

#include <stdlib.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <iterator>

namespace jtest {

TestCommand::TestCommand(const wchar_t* english, Body body, const wchar_t* local)
    : m_english(english), m_local(local ? local : english), m_id(ON_CreateUuid()), m_body(std::move(body)) {
  // The command registers itself as soon as it is constructed.
  rhsdk::RegisterCommand(this);
}

ON_Brep* MakePlaneBrep(const ON_Plane& plane, ON_Interval x, ON_Interval y) {
  ON_Surface* s = new ON_PlaneSurface(plane, x, y);
  ON_Brep* b = ON_Brep::Create(s);
  delete s;  // null when taken over
  return b;
}

ON_Brep* MakeBoxBrep(const ON_3dPoint& a, const ON_3dPoint& b) {
  ON_3dPoint c[8] = {{a.x, a.y, a.z}, {b.x, a.y, a.z}, {b.x, b.y, a.z}, {a.x, b.y, a.z},
                     {a.x, a.y, b.z}, {b.x, a.y, b.z}, {b.x, b.y, b.z}, {a.x, b.y, b.z}};
  // The corners are listed in the order ON_BrepBox takes: the four bottom corners at a.z, then the
  // four top corners above them at b.z.
  return ON_BrepBox(c);
}

ON_Brep* MakeCylinderBrep(const ON_Plane& base, double radius, double height, bool capped) {
  ON_Cylinder cyl(ON_Circle(base, radius), height);
  return ON_BrepCylinder(cyl, capped, capped);
}

ON_Brep* MakeSphereBrep(const ON_3dPoint& center, double radius) { return ON_BrepSphere(ON_Sphere(center, radius)); }

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Reading through stream iterators yields an empty string when the file cannot be opened.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<ON_3dPoint> LineHits(const ON_Brep& brep, const ON_3dPoint& p, const ON_3dVector& dir) {
  ON_SimpleArray<const ON_Brep*> breps;
  breps.Append(&brep);
  ON_SimpleArray<ON_3dPoint> pts, out;
  pts.Append(p);
  ON_SimpleArray<int> idx;
  std::vector<ON_3dPoint> hits;
  // Points are copied only when the projection succeeds; otherwise the result stays empty.
  if (RhinoProjectPointsToBreps(breps, pts, dir, out, idx, 1e-6)) hits.assign(out.begin(), out.end());
  return hits;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // trunc discards any earlier contents, so the file holds exactly the given bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  // The <= keeps a final segment after the last newline. Text ending in '\n' gives no empty last
  // line, and empty text gives no lines at all. For example, "a\n\nb" gives {"a", "", "b"}.
  while (start <= text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      if (start < text.size()) out.push_back(text.substr(start));
      break;
    }
    out.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return out;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // Each search resumes after the whole match, so matches never overlap: "aaaa" holds "aa" twice.
  // An empty `what` counts as zero.
  for (size_t at = text.find(what); !what.empty() && at != std::string::npos; at = text.find(what, at + what.size()))
    n++;
  return n;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string Resealed(const std::string& file_text) {
  // Searching back from size - 2 skips the text's own final newline, so `last` marks the newline
  // before the last line; body keeps everything up to it and drops the old checksum line.
  size_t last = file_text.rfind('\n', file_text.size() - 2);
  std::string body = file_text.substr(0, last + 1);
  // This is 64-bit FNV-1a over the body bytes: each byte is XORed into the hash, which is then
  // multiplied by the prime.
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : body) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  char sum[40];
  // The hash is appended as 16 lowercase hex digits on a new last line that ends in '\n'.
  snprintf(sum, sizeof sum, "checksum %016" PRIx64 "\n", h);
  return body + sum;
}

void HostTest::SetUp() {
  // A fixed language and a fixed seed keep the output the same from run to run.
  RhinoApp().SetLanguageId(1033);
  rhcrt::srand(1);
  rhcrt::SetTime(-1);
  rhcrt::SetClock(-1);
  // TEST_TMPDIR is used when it is set; otherwise /tmp.
  std::string base = getenv("TEST_TMPDIR") ? getenv("TEST_TMPDIR") : "/tmp";
  std::string tmpl = base + "/jcad-test-XXXXXX";
  // mkdtemp rewrites the XXXXXX in place, so the template is copied into a writable,
  // null-terminated buffer; if it fails, ASSERT ends SetUp.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  ASSERT_NE(mkdtemp(buf.data()), nullptr);
  m_public_dir = buf.data();
  RhinoApp().m_public_folder = m_public_dir;
  // The registry file lives in the temporary folder, so TearDown removes it with the folder.
  rhwin::SetRegistryFile(m_public_dir + "/registry.reg");
  m_host = std::make_unique<JHost>();
  m_host->RecordFrames(true);  // tests read every frame of a preview
  m_host->LoadPlugins(JCAD_PLUGIN_DIR);
  // Output from loading the plug-ins is cleared, so Output() shows only what the test's own runs
  // print.
  m_host->ClearOutput();
}

void HostTest::TearDown() {
  // The host is destroyed first, before the folder and registry settings it was created with are
  // reset and the folder is removed.
  m_host.reset();
  RhinoApp().m_public_folder.clear();
  rhwin::SetRegistryFile("");
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing during teardown.
  if (!m_public_dir.empty()) std::filesystem::remove_all(m_public_dir, ec);
}

int HostTest::Run(const std::vector<std::string>& lines) { return m_host->RunScript(lines, true); }

int HostTest::Run(std::initializer_list<const char*> lines) {
  return Run(std::vector<std::string>(lines.begin(), lines.end()));
}

CRhinoObject* HostTest::AddNamed(const char* name, const ON_Geometry& g, int layer) {
  CRhinoObjectAttributes a = Doc().DefaultAttributes();
  // A null name or a negative layer keeps the document's default.
  if (name) a.m_name = name;
  if (layer >= 0) a.m_layer_index = layer;
  CRhinoObject* o = Doc().AddGeometry(g, &a);
  // EXPECT records the failure but still returns null, so the test carries on.
  EXPECT_NE(o, nullptr) << "fixture object " << (name ? name : "") << " was not added";
  return o;
}

CRhinoObject* HostTest::NameTheOne(const std::vector<CRhinoObject*>& objects, const char* file, const char* name) {
  EXPECT_EQ(objects.size(), 1u) << file;
  if (objects.size() != 1) return nullptr;
  CRhinoObjectAttributes a = objects[0]->Attributes();
  a.m_name = name;
  EXPECT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(objects[0]), a));
  return Named(name);
}

CRhinoObject* HostTest::ImportNamed(const char* file, const char* name) {
  // The objects that are live before the import are recorded, so only the objects it adds get
  // counted and named.
  const std::vector<CRhinoObject*> before = Live();
  const std::string path = std::string(JCAD_SOURCE_DIR) + "/tests/support/" + file;
  EXPECT_EQ(Run({("Import " + path).c_str()}), 0) << Output();
  std::vector<CRhinoObject*> added;
  for (CRhinoObject* o : Live())
    if (std::find(before.begin(), before.end(), o) == before.end()) added.push_back(o);
  return NameTheOne(added, file, name);
}

CRhinoObject* HostTest::OpenNamed(const char* file, const char* name) {
  const std::string path = std::string(JCAD_SOURCE_DIR) + "/tests/support/" + file;
  EXPECT_EQ(Run({("Open " + path).c_str()}), 0) << Output();
  // Open replaces the document, so every live object afterwards counts as coming from the file.
  return NameTheOne(Live(), file, name);
}

CRhinoObject* HostTest::AddPlane(const char* name, const ON_Plane& plane, ON_Interval x, ON_Interval y) {
  std::unique_ptr<ON_Brep> b(MakePlaneBrep(plane, x, y));
  // A builder that returns null yields null without adding anything; the unique_ptr frees the
  // builder's brep on return.
  return b ? AddNamed(name, *b) : nullptr;
}

CRhinoObject* HostTest::AddBox(const char* name, const ON_3dPoint& min, const ON_3dPoint& max) {
  std::unique_ptr<ON_Brep> b(MakeBoxBrep(min, max));
  return b ? AddNamed(name, *b) : nullptr;
}

CRhinoObject* HostTest::AddCylinder(const char* name, const ON_Plane& base, double radius, double height,
                                    bool capped) {
  std::unique_ptr<ON_Brep> b(MakeCylinderBrep(base, radius, height, capped));
  return b ? AddNamed(name, *b) : nullptr;
}

CRhinoObject* HostTest::AddSphere(const char* name, const ON_3dPoint& center, double radius) {
  std::unique_ptr<ON_Brep> b(MakeSphereBrep(center, radius));
  return b ? AddNamed(name, *b) : nullptr;
}

CRhinoObject* HostTest::AddCircle(const char* name, const ON_3dPoint& center, double radius,
                                  const ON_3dVector& normal) {
  ON_Circle c(ON_Plane(center, normal), radius);
  ON_NurbsCurve nc;
  // A failed conversion returns null without recording a check failure.
  if (!c.GetNurbForm(nc)) return nullptr;
  return AddNamed(name, nc);
}

CRhinoObject* HostTest::AddLine(const char* name, const ON_3dPoint& from, const ON_3dPoint& to) {
  return AddNamed(name, ON_LineCurve(from, to));
}

CRhinoObject* HostTest::AddPoint(const char* name, const ON_3dPoint& p) { return AddNamed(name, ON_Point(p)); }

std::vector<CRhinoObject*> HostTest::Live() const {
  std::vector<CRhinoObject*> out;
  for (CRhinoObject* o : m_host->Doc().Objects())
    if (o && !o->IsDeleted()) out.push_back(o);
  return out;
}

std::vector<const CRhinoObject*> HostTest::LiveBreps() const {
  std::vector<const CRhinoObject*> out;
  for (const CRhinoObject* o : Live())
    if (o->ObjectType() == ON::brep_object) out.push_back(o);
  return out;
}

CRhinoObject* HostTest::Named(const char* name) const {
  std::vector<CRhinoObject*> found = m_host->Doc().LookupObjectsByName(ON_wString(name));
  // A name that no object or several objects carry gives null.
  return found.size() == 1 ? found[0] : nullptr;
}

std::vector<const ON_Brep*> HostTest::AddedBreps() const {
  std::vector<const ON_Brep*> out;
  for (CRhinoObject* o : Live())
    if (o->ObjectType() == ON::brep_object && o->Attributes().m_name.IsEmpty())
      out.push_back(ON_Brep::Cast(o->Geometry()));
  return out;
}

std::vector<const ON_Curve*> HostTest::AddedCurves() const {
  std::vector<const ON_Curve*> out;
  for (CRhinoObject* o : Live())
    if (o->Attributes().m_name.IsEmpty())
      if (const ON_Curve* c = ON_Curve::Cast(o->Geometry())) out.push_back(c);
  return out;
}

void HostTest::DeleteAdded() {
  for (CRhinoObject* o : Live())
    if (o->Attributes().m_name.IsEmpty()) Doc().DeleteObject(o);
}

const ON_Brep* HostTest::OneAddedSolid() const {
  const std::vector<const ON_Brep*> added = AddedBreps();
  EXPECT_EQ(added.size(), 1u);
  // Null is returned after a failed check when the count is not one or the geometry is not a brep;
  // failed validity or solidity checks are only reported, and the brep is still returned.
  if (added.size() != 1 || !added[0]) return nullptr;
  EXPECT_TRUE(added[0]->IsValid());
  EXPECT_TRUE(added[0]->IsSolid());
  return added[0];
}

}  // namespace jtest
