// View images, as SVG: the model shaded as a modeller sees it (lit triangles
// painted back to front), the edges and outlines in sight, curves and dots
// over it, and the last preview on top. Objects with a display mode of their
// own for the host view's viewport are drawn in it: wireframe as edges and
// iso curves without fill, rendered lit smooth with a highlight.
#include <sched.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <queue>
#include <sstream>
#include <thread>

#include "host_internal.h"
#include "rhino_worker_lines.h"

namespace jhost {
namespace {

// Layer 0's black stands for "no colour chosen": shaded surfaces then take
// a light metal grey.
const ON_Color kMetal(226, 228, 232);

std::string Hex(const ON_Color& c) {
  char buf[8];
  snprintf(buf, sizeof buf, "#%02x%02x%02x", c.Red(), c.Green(), c.Blue());
  return buf;
}

ON_Color Scaled(const ON_Color& c, double f) {
  auto k = [f](int v) { return std::max(0, std::min(255, (int)std::lround(v * f))); };
  return ON_Color(k(c.Red()), k(c.Green()), k(c.Blue()));
}

// One decimal, as "%.1f" writes it (screen coordinates: many thousands of
// them in a picture, so without the general formatter).
std::string Num(double v) {
  if (!(std::fabs(v) < 1e12)) {
    char buf[48];
    snprintf(buf, sizeof buf, "%.1f", v);
    return buf;
  }
  long long t = std::llround(std::fabs(v) * 10.0);
  std::string out = std::to_string(t / 10);
  out += '.';
  out += (char)('0' + t % 10);
  return std::signbit(v) ? "-" + out : out;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

ON_Color ObjectColor(const CRhinoDoc& doc, const CRhinoObject& o) {
  const CRhinoObjectAttributes& a = o.Attributes();
  if (a.m_color_source == CRhinoObjectAttributes::color_from_object) return a.m_color;
  if (a.m_layer_index >= 0 && a.m_layer_index < doc.m_layer_table.LayerCount())
    return doc.m_layer_table[a.m_layer_index].m_color;
  return ON_Color(0, 0, 0);
}

bool LayerVisible(const CRhinoDoc& doc, const CRhinoObject& o) {
  int i = o.Attributes().m_layer_index;
  return i < 0 || i >= doc.m_layer_table.LayerCount() || doc.m_layer_table[i].m_visible;
}

// A preview string stands at a screen position of the preview's viewport,
// some pixels off the cursor (a value label 55 left of and 20 above it): in
// the image it keeps that pixel offset from the cursor's image point.
ON_2dPoint LabelPlace(const ON_Viewport& preview_vp, const ON_Viewport& image_vp, const ON_3dPoint& cursor,
                      const ON_2dPoint& s) {
  const ON_2dPoint was = preview_vp.WorldToScreen(cursor), now = image_vp.WorldToScreen(cursor);
  return ON_2dPoint(now.x + (s.x - was.x), now.y + (s.y - was.y));
}

bool HasString(const CRhinoDrawFrame& frame) {
  for (const CRhinoDrawRecord& r : frame.records)
    if (r.kind == CRhinoDrawRecord::String) return true;
  return false;
}

void Polyline(std::ostringstream& svg, const ON_Viewport& vp, const std::vector<ON_3dPoint>& pts,
              const std::string& colour, double width, bool dashed) {
  if (pts.empty()) return;
  if (pts.size() == 1) {
    ON_2dPoint p = vp.WorldToScreen(pts[0]);
    svg << "<circle cx=\"" << Num(p.x) << "\" cy=\"" << Num(p.y) << "\" r=\"3\" fill=\"" << colour << "\"/>\n";
    return;
  }
  svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << (width > 0 ? width : 1) << "\"";
  if (dashed) svg << " stroke-dasharray=\"6,4\"";
  svg << " points=\"";
  for (const ON_3dPoint& q : pts) {
    ON_2dPoint p = vp.WorldToScreen(q);
    svg << Num(p.x) << "," << Num(p.y) << " ";
  }
  svg << "\"/>\n";
}

struct Wire {
  std::vector<ON_3dPoint> pts;
  std::string colour;
  unsigned int decoration = ON::no_object_decoration;  // arrowheads of a curve object
};

// A filled arrowhead at the end of the screen polyline where it arrives from
// its neighbouring points (at_start: the first point, pointing back along
// the start): 12 pixels long, 8 wide.
void Arrowhead(std::ostringstream& svg, const std::vector<ON_2dPoint>& pts, bool at_start, const std::string& colour) {
  const double length = 12.0, half_width = 4.0;
  if (pts.size() < 2) return;
  const ON_2dPoint tip = at_start ? pts.front() : pts.back();
  ON_2dPoint from = tip;
  // The nearest point at least a pixel away gives the direction.
  for (size_t k = 1; k < pts.size(); k++) {
    from = at_start ? pts[k] : pts[pts.size() - 1 - k];
    if (std::hypot(tip.x - from.x, tip.y - from.y) >= 1.0) break;
  }
  double dx = tip.x - from.x, dy = tip.y - from.y;
  const double d = std::hypot(dx, dy);
  if (!(d > 0)) return;
  dx /= d, dy /= d;
  const ON_2dPoint base(tip.x - dx * length, tip.y - dy * length);
  svg << "<polygon class=\"arrowhead\" fill=\"" << colour << "\" points=\"" << Num(tip.x) << "," << Num(tip.y) << " "
      << Num(base.x - dy * half_width) << "," << Num(base.y + dx * half_width) << " " << Num(base.x + dy * half_width)
      << "," << Num(base.y - dx * half_width) << "\"/>\n";
}

// The legend of a deviation map: one row per class layer (worst, middle,
// least) that holds shown dots, with the layer's colour, name and dot count.
void DotLegend(std::ostringstream& svg, const CRhinoDoc& doc, const std::map<int, int>& dots_on_layer, int width) {
  const int kClassLayers[3] = {23, 6, 13};
  std::vector<int> rows;
  for (int layer : kClassLayers) {
    auto it = dots_on_layer.find(layer);
    if (it != dots_on_layer.end() && it->second > 0 && layer < doc.m_layer_table.LayerCount()) rows.push_back(layer);
  }
  if (rows.empty()) return;
  const int row_height = 20, box_width = 220;
  const int left = width - box_width - 10, top = 10;
  svg << "<g id=\"legend\">\n<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << box_width << "\" height=\""
      << row_height * (int)rows.size() + 10 << "\" fill=\"#ffffff\" fill-opacity=\"0.85\" stroke=\"#303030\"/>\n";
  int y = top + 5;
  for (int layer : rows) {
    const ON_Layer& l = doc.m_layer_table[layer];
    svg << "<rect x=\"" << left + 8 << "\" y=\"" << y + 3 << "\" width=\"14\" height=\"14\" fill=\"" << Hex(l.m_color)
        << "\" stroke=\"#303030\"/>\n";
    svg << "<text x=\"" << left + 30 << "\" y=\"" << y + 15
        << "\" font-family=\"sans-serif\" font-size=\"13\" fill=\"#000000\">" << Escape(ON_wString(l.m_name).ToUtf8())
        << " (" << layer << "): " << dots_on_layer.at(layer) << (dots_on_layer.at(layer) == 1 ? " dot" : " dots")
        << "</text>\n";
    y += row_height;
  }
  svg << "</g>\n";
}

struct Triangle {
  ON_3dPoint p[3];
  ON_3dVector n;     // shading normal, smoothed over its neighbours
  ON_3dVector flat;  // the triangle's own normal
  ON_3dVector corner[3];  // the smoothed normals at its corners
  ON_Color colour;   // unlit
  bool solid;        // part of a closed shape: its back side is never seen
  bool rendered = false;  // lit smooth with a highlight
};

// Triangles of a mesh (quads split along a diagonal) and its outline seen
// along `toward_viewer`: the mesh edges between a side turned to the viewer
// and one turned away, and, for `borders`, the open borders. Each triangle is
// lit by the mean of its corners' normals, a corner's normal summing the
// triangles around it that bend from it less than `crease` (radians): curved
// faces look smooth, sharp edges stay.
void AddMesh(const ON_Mesh& m, const ON_Color& colour, bool solid, double crease, bool borders,
             const ON_3dVector& toward_viewer, std::vector<Triangle>& out, std::vector<ON_Line>& outline) {
  const int nv = m.VertexCount();
  std::vector<std::array<int, 3>> tri;
  for (int i = 0; i < m.FaceCount(); i++) {
    const ON_MeshFace& f = m.m_F[i];
    const int n = f.IsTriangle() ? 3 : 4;
    bool ok = true;
    for (int k = 0; k < n; k++) ok = ok && f.vi[k] >= 0 && f.vi[k] < nv;
    if (!ok) continue;
    tri.push_back({f.vi[0], f.vi[1], f.vi[2]});
    if (n == 4) tri.push_back({f.vi[0], f.vi[2], f.vi[3]});
  }
  std::vector<ON_3dVector> area(tri.size()), unit(tri.size());
  std::vector<char> ok(tri.size(), 0);
  // The drawn triangles around each vertex (offsets into one list), and each
  // side with its triangle (sorted by side).
  std::vector<int> first(nv + 1, 0), around;
  std::vector<std::pair<uint64_t, int>> sides;
  sides.reserve(3 * tri.size());
  auto side = [](int u, int v) { return (uint64_t)(uint32_t)std::min(u, v) << 32 | (uint32_t)std::max(u, v); };
  for (size_t i = 0; i < tri.size(); i++) {
    const ON_3dPoint &a = m.m_V[tri[i][0]], &b = m.m_V[tri[i][1]], &c = m.m_V[tri[i][2]];
    area[i] = ON_CrossProduct(b - a, c - a);
    unit[i] = area[i];
    // Degenerate (flat to rounding): not drawn, but it closes the mesh.
    const double longest = std::max({(b - a).Length(), (c - b).Length(), (a - c).Length()});
    ok[i] = area[i].Length() > 1e-9 * longest * longest && unit[i].Unitize();
    for (int k = 0; k < 3; k++) {
      if (ok[i]) first[tri[i][k] + 1]++;
      sides.emplace_back(side(tri[i][k], tri[i][(k + 1) % 3]), (int)i);
    }
  }
  for (int v = 0; v < nv; v++) first[v + 1] += first[v];
  around.resize(first[nv]);
  {
    std::vector<int> at(first.begin(), first.end() - 1);
    for (size_t i = 0; i < tri.size(); i++)
      if (ok[i])
        for (int v : tri[i]) around[at[v]++] = (int)i;
  }
  std::sort(sides.begin(), sides.end());
  const double bend = std::cos(crease);
  std::vector<ON_3dVector> smooth(tri.size());
  for (size_t i = 0; i < tri.size(); i++) {
    if (!ok[i]) continue;
    ON_3dVector n(0, 0, 0);
    ON_3dVector corners[3];
    for (int c = 0; c < 3; c++) {
      const int v = tri[i][c];
      ON_3dVector corner(0, 0, 0);
      for (int k = first[v]; k < first[v + 1]; k++) {
        const int j = around[k];
        if (unit[j] * unit[i] >= bend) corner = corner + area[j];
      }
      if (corner.Unitize())
        n = n + corner, corners[c] = corner;
      else
        corners[c] = unit[i];
    }
    if (!n.Unitize()) n = unit[i];
    smooth[i] = n;
    out.push_back({{m.m_V[tri[i][0]], m.m_V[tri[i][1]], m.m_V[tri[i][2]]},
                   n,
                   unit[i],
                   {corners[0], corners[1], corners[2]},
                   colour,
                   solid});
  }
  // Facing told by the smoothed normals: slivers, whose own normals wander,
  // make no outline inside a face.
  for (size_t a = 0; a < sides.size();) {
    size_t b = a;
    while (b < sides.size() && sides[b].first == sides[a].first) b++;
    const int t0 = sides[a].second, t1 = b - a == 2 ? sides[a + 1].second : -1;
    bool edge = borders && b - a == 1 && ok[t0];
    if (t1 >= 0 && ok[t0] && ok[t1]) edge = (smooth[t0] * toward_viewer > 0) != (smooth[t1] * toward_viewer > 0);
    if (edge) outline.push_back(ON_Line(m.m_V[(int)(sides[a].first >> 32)], m.m_V[(int)(sides[a].first & 0xFFFFFFFFu)]));
    a = b;
  }
}

// Face by face, so that the shading is smooth within a face and breaks at its
// edges (drawn as edges, not as outline). The brep's display meshes are made
// once per version of the object and shared with other views.
void AddBrep(const ON_Brep& b, double deflection, const ON_Color& colour, const ON_3dVector& toward_viewer,
             std::vector<Triangle>& out, std::vector<ON_Line>& outline) {
  const bool solid = b.IsSolid();
  for (const std::shared_ptr<const ON_Mesh>& m : b.DisplayMeshes(deflection))
    if (m) AddMesh(*m, colour, solid, ON_PI, false, toward_viewer, out, outline);
}

// Iso curves drawn inside each direction of a face in the wireframe look.
constexpr int kWireframeIsoCount = 2;

// The viewport whose per-object display modes the image shows: the host
// view's.
ON_UUID ImageViewportId() {
  const CRhinoView* view = RhinoApp().ActiveView();
  return view ? view->Viewport().VP().ViewportId() : RhinoHostViewportId();
}

// A rendered colour at a normal: less ambient and more of the key light
// than shaded, a fill light from the right across the line of sight, and a
// white highlight where the surface mirrors the key light towards the
// viewer. Faces turned to the viewer are lit by the key light alone.
constexpr double kRenderedAmbient = 0.2, kRenderedKey = 0.8, kRenderedFill = 0.25;
constexpr double kHighlightPower = 40.0;   // the highlight's tightness
constexpr double kHighlightWeight = 0.8;   // how far it goes towards white
ON_Color RenderedFill(const ON_Color& colour, const ON_3dVector& n, const ON_3dVector& light, const ON_3dVector& fill,
                      const ON_3dVector& toward_viewer) {
  ON_3dVector half = light + toward_viewer;
  half.Unitize();
  const double highlight = kHighlightWeight * std::pow(std::max(0.0, n * half), kHighlightPower);
  const ON_Color lit = Scaled(colour, kRenderedAmbient + kRenderedKey * std::max(0.0, n * light) +
                                          kRenderedFill * std::max(0.0, n * fill));
  auto mix = [&](int c) { return (int)std::lround(std::min(255.0, c + (255.0 - c) * highlight)); };
  return ON_Color(mix(lit.Red()), mix(lit.Green()), mix(lit.Blue()));
}

double Distance(const ON_2dPoint& a, const ON_2dPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// How many pieces a side a rendered triangle is cut into for per-vertex
// shading: one when its corners' normals agree within a degree, else one
// for each tenth of a radian they part (at most 4), never pieces under 3
// pixels.
int SmoothPieces(const ON_2dPoint s[3], const ON_3dVector n[3]) {
  constexpr double kAgree = 0.99985;  // cos 1 degree
  const double least = std::min({n[0] * n[1], n[1] * n[2], n[2] * n[0]});
  if (least >= kAgree) return 1;
  const double angle = std::acos(std::max(-1.0, std::min(1.0, least)));
  const double longest = std::max({Distance(s[0], s[1]), Distance(s[1], s[2]), Distance(s[2], s[0])});
  const int by_angle = (int)std::ceil(angle / 0.1), by_size = (int)(longest / 3.0);
  return std::max(1, std::min({4, by_angle, by_size}));
}

// The nearest triangle at each sample of the picture (kSub samples a pixel
// each way) and its depth there, worked out from the triangle's plane (the
// buffer holds owners only: a large picture of many triangles stays small);
// depth grows toward the viewer.
class DepthBuffer {
 public:
  static constexpr int kSub = 2;
  DepthBuffer(int width, int height, size_t triangles)
      : m_w(width * kSub), m_h(height * kSub), m_plane(triangles) {
    const size_t count = (size_t)m_w * m_h;
    m_owner = Room().Get(count);
    if (!m_owner) {
      m_fallback.resize(count);
      m_owner = m_fallback.data();
    }
    std::fill(m_owner, m_owner + count, -1);
  }
  DepthBuffer(const DepthBuffer&) = delete;
  DepthBuffer& operator=(const DepthBuffer&) = delete;

  // Calls f(sample, column, row, depth) for every sample inside the screen
  // triangle.
  template <class F>
  void Raster(const ON_2dPoint s[3], const double d[3], F f) const {
    double x[3], y[3];
    for (int k = 0; k < 3; k++) x[k] = s[k].x * kSub, y[k] = s[k].y * kSub;
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (!(std::fabs(area) > 1e-12)) return;
    const int i0 = std::max(0, (int)std::floor(std::min({x[0], x[1], x[2]})));
    const int i1 = std::min(m_w - 1, (int)std::ceil(std::max({x[0], x[1], x[2]})));
    const int j0 = std::max(0, (int)std::floor(std::min({y[0], y[1], y[2]})));
    const int j1 = std::min(m_h - 1, (int)std::ceil(std::max({y[0], y[1], y[2]})));
    if (i0 > i1) return;
    // The barycentric weights change by a constant from sample to sample
    // along a row, so the samples inside form one run a row: its ends come
    // from the weights' lines, checked against the weights themselves.
    double step[3];
    for (int k = 0; k < 3; k++) step[k] = -(y[(k + 2) % 3] - y[(k + 1) % 3]) / area;
    const double px0 = i0 + 0.5;
    for (int j = j0; j <= j1; j++) {
      const double py = j + 0.5;
      double w0[3];
      for (int k = 0; k < 3; k++) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        w0[k] = ((x[b] - x[a]) * (py - y[a]) - (px0 - x[a]) * (y[b] - y[a])) / area;
      }
      auto inside = [&](int n) {
        for (int k = 0; k < 3; k++)
          if (w0[k] + n * step[k] < -1e-9) return false;
        return true;
      };
      double lo = 0, hi = i1 - i0;
      bool none = false;
      for (int k = 0; k < 3 && !none; k++) {
        const double bound = (-1e-9 - w0[k]) / step[k];
        if (step[k] > 0)
          lo = std::max(lo, std::ceil(bound));
        else if (step[k] < 0)
          hi = std::min(hi, std::floor(bound));
        else if (w0[k] < -1e-9)
          none = true;
      }
      if (none || lo > hi) continue;
      int a = (int)lo, b = (int)hi;
      while (a <= b && !inside(a)) a++;
      while (a > 0 && inside(a - 1)) a--;
      while (b >= a && !inside(b)) b--;
      while (b < i1 - i0 && inside(b + 1)) b++;
      const int row = j * m_w;
      const double depth0 = w0[0] * d[0] + w0[1] * d[1] + w0[2] * d[2];
      const double depth_step = step[0] * d[0] + step[1] * d[1] + step[2] * d[2];
      for (int n = a; n <= b; n++) f(row + i0 + n, i0 + n, j, depth0 + n * depth_step);
    }
  }
  void Draw(int id, const ON_2dPoint s[3], const double d[3]) {
    // The depth as a linear function of the sample's position.
    double x[3], y[3];
    for (int k = 0; k < 3; k++) x[k] = s[k].x * kSub, y[k] = s[k].y * kSub;
    const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
    if (!(std::fabs(area) > 1e-12)) return;
    Plane& p = m_plane[id];
    p.a = ((d[1] - d[0]) * (y[2] - y[0]) - (d[2] - d[0]) * (y[1] - y[0])) / area;
    p.b = ((x[1] - x[0]) * (d[2] - d[0]) - (x[2] - x[0]) * (d[1] - d[0])) / area;
    p.c = d[0] - p.a * x[0] - p.b * y[0];
    Raster(s, d, [&](int at, int i, int j, double depth) {
      if (depth > Depth(at, i, j)) m_owner[at] = id;
    });
  }
  int Count() const { return m_w * m_h; }
  // The depth at sample `at`, column i and row j.
  double Depth(int at, int i, int j) const {
    const int o = m_owner[at];
    if (o < 0) return -HUGE_VAL;
    const Plane& p = m_plane[o];
    return p.a * (i + 0.5) + p.b * (j + 0.5) + p.c;
  }
  int Owner(int at) const { return m_owner[at]; }
  // Nothing in the samples around s lies nearer than depth + tolerance.
  bool Visible(const ON_2dPoint& s, double depth, double tolerance) const {
    const int i = (int)std::floor(s.x * kSub), j = (int)std::floor(s.y * kSub);
    for (int b = j - 1; b <= j + 1; b++)
      for (int a = i - 1; a <= i + 1; a++)
        if (a < 0 || b < 0 || a >= m_w || b >= m_h || Depth(b * m_w + a, a, b) <= depth + tolerance) return true;
    return false;
  }

 private:
  struct Plane {
    double a = 0, b = 0, c = 0;
  };
  // The owners' room (some megabytes), kept for the thread's next picture
  // and in huge pages where the system gives them: after a fork (the guarded
  // reader's) every small page faults again on its first write, and fresh
  // ones fault too; a huge page faults once for 512 of them.
  class OwnerRoom {
   public:
    ~OwnerRoom() {
      if (m_at) munmap(m_at, m_bytes);
    }
    int* Get(size_t count) {
      constexpr size_t kHuge = 2 << 20;
      const size_t bytes = (count * sizeof(int) + kHuge - 1) / kHuge * kHuge;
      if (bytes <= m_bytes) return (int*)m_at;
      if (m_at) munmap(m_at, m_bytes);
      m_at = nullptr, m_bytes = 0;
      // Mapped with a huge page's slack, then trimmed to a huge page's
      // boundary at both ends.
      void* p = mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return nullptr;
      char* const raw = (char*)p;
      char* const at = (char*)(((uintptr_t)raw + kHuge - 1) / kHuge * kHuge);
      if (at > raw) munmap(raw, at - raw);
      if (at + bytes < raw + bytes + kHuge) munmap(at + bytes, raw + bytes + kHuge - (at + bytes));
      madvise(at, bytes, MADV_HUGEPAGE);  // a hint: small pages serve too
      m_at = at, m_bytes = bytes;
      return (int*)m_at;
    }

   private:
    void* m_at = nullptr;
    size_t m_bytes = 0;
  };
  static OwnerRoom& Room() {
    thread_local OwnerRoom room;
    return room;
  }
  int m_w, m_h;
  int* m_owner = nullptr;
  std::vector<int> m_fallback;  // when no room can be mapped
  std::vector<Plane> m_plane;
};

// Douglas-Peucker: the points of pts[a..b] needed to keep within 0.3 pixels.
void Simplify(const std::vector<ON_2dPoint>& pts, size_t a, size_t b, std::vector<ON_2dPoint>& out) {
  double worst = 0;
  size_t at = a;
  const double dx = pts[b].x - pts[a].x, dy = pts[b].y - pts[a].y, len = std::hypot(dx, dy);
  for (size_t i = a + 1; i < b; i++) {
    const double off = len > 1e-9 ? std::fabs((pts[i].x - pts[a].x) * dy - (pts[i].y - pts[a].y) * dx) / len
                                  : Distance(pts[i], pts[a]);
    if (off > worst) worst = off, at = i;
  }
  if (worst > 0.3) {
    Simplify(pts, a, at, out);
    Simplify(pts, at, b, out);
  } else {
    out.push_back(pts[b]);
  }
}

// The runs of a world polyline that are in sight, as screen polylines: the
// polyline is walked in steps of about a pixel; runs shorter than min_length
// pixels (specks where an edge grazes a silhouette) are dropped.
std::vector<std::vector<ON_2dPoint>> SeenRuns(const std::vector<ON_3dPoint>& pts, const ON_Viewport& vp,
                                              const ON_3dVector& toward_viewer, const DepthBuffer& depth,
                                              double tolerance, double min_length) {
  std::vector<std::vector<ON_2dPoint>> runs(1);
  auto visit = [&](const ON_3dPoint& p) {
    const ON_2dPoint s = vp.WorldToScreen(p);
    if (depth.Visible(s, ON_3dVector(p) * toward_viewer, tolerance))
      runs.back().push_back(s);
    else if (!runs.back().empty())
      runs.emplace_back();
  };
  for (size_t i = 0; i + 1 < pts.size(); i++) {
    const double len = Distance(vp.WorldToScreen(pts[i]), vp.WorldToScreen(pts[i + 1]));
    const int n = std::max(1, std::min(4000, (int)std::ceil(len)));
    for (int k = 0; k < n; k++) visit(pts[i] + (pts[i + 1] - pts[i]) * ((double)k / n));
  }
  if (!pts.empty()) visit(pts.back());
  std::vector<std::vector<ON_2dPoint>> out;
  for (auto& r : runs) {
    double len = 0;
    for (size_t i = 0; i + 1 < r.size(); i++) len += Distance(r[i], r[i + 1]);
    if (r.size() < 2 || len < min_length) continue;
    out.emplace_back(1, r.front());
    Simplify(r, 0, r.size() - 1, out.back());
  }
  return out;
}

void ScreenPolyline(std::ostringstream& svg, const std::vector<ON_2dPoint>& pts, const std::string& colour,
                    double width) {
  svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << width << "\" points=\"";
  for (const ON_2dPoint& p : pts) svg << Num(p.x) << "," << Num(p.y) << " ";
  svg << "\"/>\n";
}

// The nodes in `use` in an order where i comes before every node of
// after[i]. Nodes on a cycle (triangles cutting through each other) go
// together, by rank among themselves; where the order is free, lower ranks go
// first.
std::vector<int> PaintOrder(const std::vector<std::vector<int>>& after, const std::vector<double>& rank,
                            const std::vector<bool>& use) {
  const int n = (int)after.size();
  // Strongly connected components (Tarjan, without recursion).
  std::vector<int> index(n, -1), low(n, 0), comp(n, -1), stack;
  std::vector<bool> on_stack(n, false);
  int counter = 0, comps = 0;
  for (int s = 0; s < n; s++) {
    if (!use[s] || index[s] >= 0) continue;
    std::vector<std::pair<int, size_t>> calls;
    auto open = [&](int v) {
      index[v] = low[v] = counter++;
      stack.push_back(v);
      on_stack[v] = true;
      calls.push_back({v, 0});
    };
    open(s);
    while (!calls.empty()) {
      const int v = calls.back().first;
      if (calls.back().second < after[v].size()) {
        const int w = after[v][calls.back().second++];
        if (index[w] < 0)
          open(w);
        else if (on_stack[w])
          low[v] = std::min(low[v], index[w]);
        continue;
      }
      if (low[v] == index[v]) {
        int w;
        do {
          w = stack.back();
          stack.pop_back();
          on_stack[w] = false;
          comp[w] = comps;
        } while (w != v);
        comps++;
      }
      calls.pop_back();
      if (!calls.empty()) low[calls.back().first] = std::min(low[calls.back().first], low[v]);
    }
  }
  std::vector<std::vector<int>> members(comps);
  std::vector<double> comp_rank(comps, HUGE_VAL);
  for (int v = 0; v < n; v++) {
    if (comp[v] < 0) continue;
    members[comp[v]].push_back(v);
    comp_rank[comp[v]] = std::min(comp_rank[comp[v]], rank[v]);
  }
  std::vector<int> waiting(comps, 0);
  std::vector<std::vector<int>> next(comps);
  for (int v = 0; v < n; v++)
    for (int w : after[v])
      if (comp[v] >= 0 && comp[w] >= 0 && comp[v] != comp[w]) next[comp[v]].push_back(comp[w]), waiting[comp[w]]++;
  auto later = [&](int a, int b) { return comp_rank[a] > comp_rank[b]; };
  std::priority_queue<int, std::vector<int>, decltype(later)> ready(later);
  for (int c = 0; c < comps; c++)
    if (waiting[c] == 0) ready.push(c);
  std::vector<int> order;
  while (!ready.empty()) {
    const int c = ready.top();
    ready.pop();
    std::sort(members[c].begin(), members[c].end(), [&](int a, int b) { return rank[a] < rank[b]; });
    order.insert(order.end(), members[c].begin(), members[c].end());
    for (int d : next[c])
      if (--waiting[d] == 0) ready.push(d);
  }
  return order;
}

// A shaded object's triangles and outline, worked out ahead.
struct Shaded {
  std::vector<Triangle> tris;
  std::vector<ON_Line> outline;
  bool done = false;
};

// The colour shaded surfaces of the object take.
ON_Color FillOf(const CRhinoDoc& doc, const CRhinoObject& o) {
  const ON_Color colour = ObjectColor(doc, o);
  return colour == ON_Color(0, 0, 0) || colour == ON_Color::UnsetColor ? kMetal : colour;
}

// The cores this process may run on (taskset or a container may allow fewer
// than the machine has): more threads than these only take turns.
size_t UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return (size_t)CPU_COUNT(&set);
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs work(0 .. count - 1) on every usable core; each index once. A failure
// of one piece of work leaves it undone (the caller does it again in order).
// Lines the work printed on the workers are written before it returns.
void OnAllCores(size_t count, const std::function<void(size_t)>& work) {
  const size_t threads = std::min<size_t>(count, UsableCores());
  std::atomic<size_t> next{0};
  auto run = [&] {
    for (size_t i; (i = next++) < count;) {
      try {
        work(i);
      } catch (...) {
      }
    }
  };
  std::vector<std::thread> pool;
  for (size_t k = 1; k < threads; k++) pool.emplace_back(run);
  run();
  for (std::thread& t : pool) t.join();
  RhinoFlushWorkerLines();
}

// What a picture was drawn from, as bytes: the view, the layers, every
// object's geometry (by identity: the document replaces geometry, never
// edits it), kind of look, colours and state, and the preview. `held`
// keeps the identities honest: while the geometry lives, its address is
// its own. A preview with shaded breps is not keyed (uncached).
struct PictureKey {
  std::string bytes;
  std::vector<std::weak_ptr<const void>> held;
  bool cacheable = true;

  template <class T>
  void Add(const T& v) {
    bytes.append((const char*)&v, sizeof v);
  }
  void Add(const ON_3dPoint& p) { Add(p.x), Add(p.y), Add(p.z); }
  void Add(const std::wstring& w) { Add(w.size()), bytes.append((const char*)w.data(), w.size() * sizeof(wchar_t)); }
  void Add(const ON_Color& c) { Add(c.Red()), Add(c.Green()), Add(c.Blue()); }
  bool Alive() const {
    for (const auto& h : held)
      if (h.expired()) return false;
    return true;
  }
};

PictureKey KeyOf(const CRhinoDoc& doc, const CRhinoDrawFrame* frame, const std::string& view, const ON_UUID& viewport_id,
                 const ON_Viewport& preview_vp) {
  PictureKey k;
  k.bytes = view;
  k.Add('\0');
  for (int i = 0; i < doc.m_layer_table.LayerCount(); i++) {
    const ON_Layer& l = doc.m_layer_table[i];
    k.Add(std::wstring((const wchar_t*)l.m_name)), k.Add(l.m_color), k.Add(l.m_visible);
  }
  for (const CRhinoObject* o : doc.Objects()) {
    if (!o) continue;
    const CRhinoObjectAttributes& a = o->Attributes();
    k.Add(o->RuntimeSerialNumber()), k.Add(o->IsDeleted()), k.Add(a.m_mode), k.Add(a.m_layer_index);
    k.Add(a.m_color_source), k.Add(a.m_color), k.Add(a.m_object_decoration);
    k.Add(o->m_geometry.get()), k.Add(RhinoObjectLookIn(*o, viewport_id));
    if (o->m_geometry) k.held.push_back(o->m_geometry);
  }
  k.Add(frame != nullptr);
  if (frame) {
    for (const CRhinoDrawRecord& r : frame->records) {
      if (r.kind == CRhinoDrawRecord::ShadedBreps && !r.shades.empty()) k.cacheable = false;
      k.Add(r.kind), k.Add(r.color), k.Add(r.thickness), k.Add(r.pattern), k.Add(r.points.size());
      for (const ON_3dPoint& p : r.points) k.Add(p);
      k.Add(r.polylines.size());
      for (const auto& pl : r.polylines) {
        k.Add(pl.size());
        for (const ON_3dPoint& p : pl) k.Add(p);
      }
      k.Add(r.screen.x), k.Add(r.screen.y), k.Add(r.text), k.Add(r.height), k.Add(r.font), k.Add(r.centered);
    }
    k.Add(preview_vp.Target()), k.Add(ON_3dPoint(preview_vp.CameraX())), k.Add(ON_3dPoint(preview_vp.CameraY()));
    k.Add(preview_vp.Scale()), k.Add(preview_vp.Width()), k.Add(preview_vp.Height());
  }
  return k;
}

// The last picture drawn and what it was drawn from: an image asked for
// again of an unchanged document and view is written from it.
struct LastPicture {
  PictureKey key;
  std::string svg;
};
LastPicture& Last() {
  static LastPicture last;
  return last;
}

}  // namespace

bool ViewFrame(const std::string& view, ON_3dVector* right, ON_3dVector* up) {
  if (view == "top") {
    *right = ON_3dVector(1, 0, 0), *up = ON_3dVector(0, 1, 0);
  } else if (view == "front") {
    *right = ON_3dVector(1, 0, 0), *up = ON_3dVector(0, 0, 1);
  } else if (view == "right") {
    *right = ON_3dVector(0, 1, 0), *up = ON_3dVector(0, 0, 1);
  } else if (view == "iso") {
    *right = ON_3dVector(1, 1, 0), *up = ON_3dVector(-1, 1, 2);  // seen from (1,-1,1)
  } else {
    return false;
  }
  return true;
}

bool WriteViewSvg(const CRhinoDoc& doc, const CRhinoDrawFrame* frame, const std::string& path,
                  const std::string& view_name, std::string* err) {
  std::string view;
  for (char c : view_name) view += (char)std::tolower((unsigned char)c);
  ON_3dVector right, up;
  if (!ViewFrame(view, &right, &up)) {
    if (err) *err = "unknown view \"" + view_name + "\" (top, front, right or iso).";
    return false;
  }
  std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : "";
  for (char& c : ext) c = (char)std::tolower((unsigned char)c);
  if (ext != ".svg") {
    if (err) *err = "view images are written as SVG; use a file name ending in .svg.";
    return false;
  }
  const ON_UUID viewport_id = ImageViewportId();
  const ON_Viewport& preview_vp = RhinoApp().DrawingView()->ActiveViewport().VP();
  PictureKey key = KeyOf(doc, frame, view, viewport_id, preview_vp);
  if (key.cacheable && Last().key.cacheable && Last().key.bytes == key.bytes && Last().key.Alive())
    return WriteTextFile(path, Last().svg, err);
  Last() = LastPicture();
  const int width = 1000, height = 800;
  ON_Viewport vp;
  vp.SetCameraFrame(right, up);
  vp.SetScreenPort(width, height);
  const ON_3dVector toward_viewer = -vp.CameraDirection();

  std::vector<const CRhinoObject*> shown;
  ON_BoundingBox model_box;
  for (const CRhinoObject* o : doc.Objects()) {
    if (!o || o->IsDeleted() || o->IsHidden() || !o->Geometry() || !LayerVisible(doc, *o)) continue;
    shown.push_back(o);
    // Sizes only: a brep's loose box needs no search.
    if (const ON_Brep* b = ON_Brep::Cast(o->Geometry()))
      b->GetLooseBoundingBox(model_box, true);
    else
      o->Geometry()->GetBoundingBox(model_box, true);
  }
  // Meshes as fine as the picture needs: a fraction of the whole model's size.
  const double deflection = model_box.IsValid() ? 0.001 * model_box.Diagonal().Length() : 0.01;

  // Shaded breps first, on all cores: each brep's display meshes (made once
  // per version of the object and kept with it) and its lit triangles.
  std::vector<Shaded> shaded(shown.size());
  {
    std::vector<size_t> todo;
    for (size_t i = 0; i < shown.size(); i++)
      if (ON_Brep::Cast(shown[i]->Geometry()) && RhinoObjectLookIn(*shown[i], viewport_id) != RhinoObjectLook::wireframe)
        todo.push_back(i);
    OnAllCores(todo.size(), [&](size_t k) {
      const CRhinoObject& o = *shown[todo[k]];
      Shaded& out = shaded[todo[k]];
      AddBrep(*ON_Brep::Cast(o.Geometry()), deflection, FillOf(doc, o), toward_viewer, out.tris, out.outline);
      out.done = true;
    });
  }
  std::vector<std::vector<Triangle>> blocks;
  std::vector<Wire> edges, curves;
  std::vector<std::pair<std::vector<ON_Line>, std::string>> outlines;
  std::vector<std::pair<const ON_TextDot*, ON_Color>> dots;
  std::map<int, int> dots_on_layer;
  ON_BoundingBox box;
  for (size_t at = 0; at < shown.size(); at++) {
    const CRhinoObject* o = shown[at];
    const ON_Geometry& g = *o->Geometry();
    const ON_Color colour = ObjectColor(doc, *o);
    const bool plain = colour == ON_Color(0, 0, 0) || colour == ON_Color::UnsetColor;
    const ON_Color fill = FillOf(doc, *o);
    const std::string dark = Hex(Scaled(fill, 0.3));
    if (const ON_TextDot* dot = ON_TextDot::Cast(&g)) {
      dots.push_back({dot, colour});
      dots_on_layer[o->Attributes().m_layer_index]++;
      box.Union(dot->m_point);
      continue;
    }
    const RhinoObjectLook look = RhinoObjectLookIn(*o, viewport_id);
    std::vector<std::vector<ON_3dPoint>> wires;
    if (look == RhinoObjectLook::wireframe) {
      // Edges and iso curves in the object's colour, no fill.
      RhinoGeometryWires(g, wires);
      std::unique_ptr<ON_Brep> form;
      const ON_Brep* b = ON_Brep::Cast(&g);
      if (!b && ON_Surface::Cast(&g)) form.reset(ON_Surface::Cast(&g)->BrepForm()), b = form.get();
      if (b) RhinoBrepIsoWires(*b, kWireframeIsoCount, wires);
      const std::string wire_colour = Hex(plain ? ON_Color(0, 0, 0) : colour);
      for (auto& w : wires) {
        for (const ON_3dPoint& p : w) box.Union(p);
        edges.push_back({std::move(w), wire_colour, 0u});
      }
      continue;
    }
    std::vector<ON_Line> outline;
    std::vector<Triangle> tris;
    if (shaded[at].done) {
      tris.swap(shaded[at].tris);
      outline.swap(shaded[at].outline);
    } else if (const ON_Brep* b = ON_Brep::Cast(&g)) {
      AddBrep(*b, deflection, fill, toward_viewer, tris, outline);
    } else if (const ON_Mesh* m = ON_Mesh::Cast(&g)) {
      AddMesh(*m, fill, m->IsClosed(), 40 * ON_PI / 180, true, toward_viewer, tris, outline);
    } else if (const ON_Surface* s = ON_Surface::Cast(&g)) {
      std::unique_ptr<ON_Brep> b(s->BrepForm());
      if (b) AddBrep(*b, deflection, fill, toward_viewer, tris, outline);
    }
    if (look == RhinoObjectLook::rendered)
      for (Triangle& t : tris) t.rendered = true;
    if (!tris.empty()) blocks.push_back(std::move(tris));
    if (!outline.empty()) outlines.push_back({std::move(outline), dark});
    if (ON_Mesh::Cast(&g)) continue;  // shaded and outlined only
    RhinoGeometryWires(g, wires);
    const bool curve = ON_Curve::Cast(&g) || ON_Point::Cast(&g);
    const unsigned int decoration = ON_Curve::Cast(&g) ? (unsigned int)o->Attributes().m_object_decoration : 0u;
    for (auto& w : wires) {
      for (const ON_3dPoint& p : w) box.Union(p);
      (curve ? curves : edges).push_back({std::move(w), curve ? Hex(colour) : dark, decoration});
    }
  }
  // Shaded breps of the preview join the model's triangles: they hide and
  // are hidden like objects.
  if (frame)
    for (const CRhinoDrawRecord& r : frame->records) {
      if (r.kind != CRhinoDrawRecord::ShadedBreps) continue;
      for (const CRhinoDrawShade& shade : r.shades) {
        std::vector<ON_Line> outline;
        blocks.emplace_back();
        if (const ON_Mesh* mesh = shade.Mesh())
          AddMesh(*mesh, r.color, shade.Closed(), 40 * ON_PI / 180, true, toward_viewer, blocks.back(), outline);
        if (!outline.empty()) outlines.push_back({std::move(outline), Hex(Scaled(r.color, 0.3))});
      }
    }
  size_t triangles = 0;
  for (const std::vector<Triangle>& block : blocks) {
    triangles += block.size();
    for (const Triangle& t : block)
      for (const ON_3dPoint& p : t.p) box.Union(p);
  }
  if (frame) {
    for (const CRhinoDrawRecord& r : frame->records) {
      for (const ON_3dPoint& p : r.points) box.Union(p);
      for (const auto& pl : r.polylines)
        for (const ON_3dPoint& p : pl) box.Union(p);
    }
    if (HasString(*frame)) box.Union(frame->cursor);

  }
  if (box.IsValid()) vp.ZoomExtents(box);

  // Flat Lambert shading; the light comes from over the viewer's left
  // shoulder, so faces turned up and left are lit most. Triangles on the back
  // of closed shapes are skipped, open shapes are lit on the side seen.
  ON_3dVector light = vp.CameraX() * -0.2 + vp.CameraY() * 0.3 + toward_viewer;
  light.Unitize();
  const ON_3dVector fill_light = vp.CameraX();
  struct Face {
    ON_2dPoint s[3];
    double d[3];
    double depth;  // of the centre
    ON_Color fill;
    int rendered = -1;  // rendered: its corners' normals and colour in `smooth`
  };
  struct Smooth {
    ON_3dVector n[3];
    ON_Color colour;
  };
  std::vector<Face> faces;
  std::vector<Smooth> smooth;
  faces.reserve(triangles);
  for (const std::vector<Triangle>& block : blocks) {
    for (const Triangle& t : block) {
      ON_3dVector n = t.n;
      bool turned = false;
      if (n * toward_viewer < 0) {
        if (t.solid && t.flat * toward_viewer < 0) continue;
        if (!t.solid) n = -n, turned = true;
      }
      Face f;
      for (int k = 0; k < 3; k++) f.s[k] = vp.WorldToScreen(t.p[k]), f.d[k] = ON_3dVector(t.p[k]) * toward_viewer;
      f.depth = (f.d[0] + f.d[1] + f.d[2]) / 3;
      f.fill = t.rendered ? RenderedFill(t.colour, n, light, fill_light, toward_viewer)
                          : Scaled(t.colour, 0.3 + 0.7 * std::max(0.0, n * light));
      if (t.rendered) {
        f.rendered = (int)smooth.size();
        smooth.push_back({{t.corner[0], t.corner[1], t.corner[2]}, t.colour});
        if (turned)
          for (ON_3dVector& c : smooth.back().n) c = -c;
      }
      faces.push_back(f);
    }
  }
  // Done with the triangles: their room serves the depth buffer.
  std::vector<std::vector<Triangle>>().swap(blocks);

  // Painter's order: back to front by the centres' depths, except that a
  // triangle is painted after every triangle it hides at some sample of a
  // depth buffer.
  DepthBuffer depth(width, height, faces.size());
  for (size_t i = 0; i < faces.size(); i++) depth.Draw((int)i, faces[i].s, faces[i].d);
  // A triangle is drawn when it is the nearest at some sample: hidden ones
  // and specks between samples are left out.
  std::vector<bool> seen(faces.size(), false);
  for (int at = 0; at < depth.Count(); at++)
    if (depth.Owner(at) >= 0) seen[depth.Owner(at)] = true;
  // B goes before A where B covers a sample A is the nearest at; triangles
  // meeting at a sample (neighbours along an edge) ask no order.
  const double tie = 1e-6 * (box.IsValid() ? box.Diagonal().Length() : 1.0);
  std::vector<std::vector<int>> after(faces.size());
  std::vector<int> listed_for(faces.size(), -1);  // the last triangle that listed each one
  for (size_t i = 0; i < faces.size(); i++) {
    if (!seen[i]) continue;
    depth.Raster(faces[i].s, faces[i].d, [&](int at, int col, int row, double d) {
      const int o = depth.Owner(at);
      if (o != (int)i && listed_for[o] != (int)i && depth.Depth(at, col, row) - d > tie) {
        listed_for[o] = (int)i;
        after[i].push_back(o);
      }
    });
  }
  std::vector<double> rank(faces.size());
  for (size_t i = 0; i < faces.size(); i++) rank[i] = faces[i].depth;
  const std::vector<int> order = PaintOrder(after, rank, seen);

  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\">\n";
  // Each triangle is outlined in its own colour so neighbours meet without seams.
  svg << "<style>polygon{stroke-width:0.7;stroke-linejoin:round}</style>\n";
  svg << "<rect width=\"" << width << "\" height=\"" << height << "\" fill=\"#a0a0a0\"/>\n";
  svg << "<text x=\"8\" y=\"20\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#303030\">" << Escape(view)
      << "</text>\n";
  svg << "<g id=\"model\">\n";
  auto polygon = [&](const ON_2dPoint s[3], const ON_Color& fill) {
    const std::string c = Hex(fill);
    svg << "<polygon fill=\"" << c << "\" stroke=\"" << c << "\" points=\"";
    for (int k = 0; k < 3; k++) svg << Num(s[k].x) << "," << Num(s[k].y) << (k < 2 ? " " : "");
    svg << "\"/>\n";
  };
  for (int i : order) {
    const Face& f = faces[i];
    const int pieces = f.rendered >= 0 ? SmoothPieces(f.s, smooth[f.rendered].n) : 1;
    if (pieces == 1) {
      polygon(f.s, f.fill);
      continue;
    }
    // Per-vertex shading: the triangle cut into pieces x pieces, each lit by
    // the normal its corners' normals give at its centre.
    const Smooth& sm = smooth[f.rendered];
    auto at = [&](double a, double b) {
      return ON_2dPoint(f.s[0].x + (f.s[1].x - f.s[0].x) * a + (f.s[2].x - f.s[0].x) * b,
                        f.s[0].y + (f.s[1].y - f.s[0].y) * a + (f.s[2].y - f.s[0].y) * b);
    };
    auto piece = [&](const double a[3], const double b[3]) {
      const ON_2dPoint s[3] = {at(a[0], b[0]), at(a[1], b[1]), at(a[2], b[2])};
      const double ca = (a[0] + a[1] + a[2]) / 3, cb = (b[0] + b[1] + b[2]) / 3;
      ON_3dVector n = sm.n[0] * (1 - ca - cb) + sm.n[1] * ca + sm.n[2] * cb;
      if (!n.Unitize()) n = sm.n[0];
      polygon(s, RenderedFill(sm.colour, n, light, fill_light, toward_viewer));
    };
    const double k = pieces;
    for (int u = 0; u < pieces; u++)
      for (int v = 0; u + v < pieces; v++) {
        const double a[3] = {u / k, (u + 1) / k, u / k}, b[3] = {v / k, v / k, (v + 1) / k};
        piece(a, b);
        if (u + v + 1 < pieces) {
          const double a2[3] = {(u + 1) / k, (u + 1) / k, u / k}, b2[3] = {v / k, (v + 1) / k, (v + 1) / k};
          piece(a2, b2);
        }
      }
  }
  // Edges and outlines where they are in sight: within the meshes' deviation
  // and a pixel of the nearest surface.
  const double tolerance = deflection + 1 / vp.Scale();
  for (const auto& [lines, colour] : outlines) {
    std::ostringstream d;
    for (const ON_Line& l : lines)
      for (const auto& run : SeenRuns({l.from, l.to}, vp, toward_viewer, depth, tolerance, 0))
        d << "M" << Num(run.front().x) << " " << Num(run.front().y) << "L" << Num(run.back().x) << " "
          << Num(run.back().y);
    if (!d.str().empty())
      svg << "<path fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"1\" stroke-linecap=\"round\" d=\""
          << d.str() << "\"/>\n";
  }
  for (const Wire& w : edges)
    for (const auto& run : SeenRuns(w.pts, vp, toward_viewer, depth, tolerance, 3))
      ScreenPolyline(svg, run, w.colour, 1);
  // Curves and points over everything.
  for (const Wire& w : curves) {
    Polyline(svg, vp, w.pts, w.colour, 2.5, false);
    if (!w.decoration) continue;
    std::vector<ON_2dPoint> screen;
    for (const ON_3dPoint& q : w.pts) screen.push_back(vp.WorldToScreen(q));
    if (w.decoration & ON::start_arrowhead) Arrowhead(svg, screen, true, w.colour);
    if (w.decoration & ON::end_arrowhead) Arrowhead(svg, screen, false, w.colour);
  }
  for (const auto& d : dots) {
    const int size = 12;
    const double w = 0.6 * size * std::max(1, d.first->m_text.Length()) + 8, h = size + 6;
    const ON_2dPoint p = vp.WorldToScreen(d.first->m_point);
    const ON_Color& c = d.second;
    const bool dark = 0.3 * c.Red() + 0.59 * c.Green() + 0.11 * c.Blue() < 140;
    svg << "<rect x=\"" << p.x - 0.5 * w << "\" y=\"" << p.y - 0.5 * h << "\" width=\"" << w << "\" height=\"" << h
        << "\" rx=\"3\" fill=\"" << Hex(c) << "\"/>\n";
    svg << "<text x=\"" << p.x << "\" y=\"" << p.y + 0.35 * size << "\" font-family=\"sans-serif\" font-size=\""
        << size << "\" text-anchor=\"middle\" fill=\"" << (dark ? "#ffffff" : "#000000") << "\">"
        << Escape(d.first->m_text.ToUtf8()) << "</text>\n";
  }
  svg << "</g>\n";
  DotLegend(svg, doc, dots_on_layer, width);
  svg << "<g id=\"preview\">\n";
  if (frame) {
    for (const CRhinoDrawRecord& r : frame->records) {
      std::string colour = Hex(r.color);
      bool dashed = r.pattern != 0xFFFFFFFF && r.pattern != 0;
      if (r.kind == CRhinoDrawRecord::String) {
        const ON_2dPoint p = LabelPlace(preview_vp, vp, frame->cursor, r.screen);
        svg << "<text x=\"" << p.x << "\" y=\"" << p.y << "\" font-family=\"" << Escape(ON_WideToUtf8(r.font))
            << ", sans-serif\" font-size=\"" << (r.height > 0 ? r.height : 12) << "\" fill=\"" << colour << "\""
            << (r.centered ? " text-anchor=\"middle\"" : "") << ">" << Escape(ON_WideToUtf8(r.text)) << "</text>\n";
        continue;
      }
      if (!r.points.empty()) Polyline(svg, vp, r.points, colour, r.thickness, dashed);
      for (const auto& pl : r.polylines) Polyline(svg, vp, pl, colour, r.thickness, dashed);
    }
  }
  svg << "</g>\n</svg>\n";

  std::string text = svg.str();
  const bool ok = WriteTextFile(path, text, err);
  if (key.cacheable) Last() = LastPicture{std::move(key), std::move(text)};
  return ok;
}

}  // namespace jhost
