// View images: the model shaded as a modeller sees it, with its edges, curves
// and dots over it, and the last preview on top, as SVG.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>

#include "host_internal.h"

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

// A preview string stands at a screen position of the preview's viewport;
// carried over to the image through the world point under it.
ON_3dPoint ScreenToWorld(const ON_Viewport& vp, const ON_2dPoint& s) {
  double dx = (s.x - 0.5 * vp.Width()) / vp.Scale();
  double dy = (0.5 * vp.Height() - s.y) / vp.Scale();
  return vp.Target() + vp.CameraX() * dx + vp.CameraY() * dy;
}

void Polyline(std::ostringstream& svg, const ON_Viewport& vp, const std::vector<ON_3dPoint>& pts,
              const std::string& colour, double width, bool dashed) {
  if (pts.empty()) return;
  if (pts.size() == 1) {
    ON_2dPoint p = vp.WorldToScreen(pts[0]);
    svg << "<circle cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\"3\" fill=\"" << colour << "\"/>\n";
    return;
  }
  svg << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << (width > 0 ? width : 1) << "\"";
  if (dashed) svg << " stroke-dasharray=\"6,4\"";
  svg << " points=\"";
  for (const ON_3dPoint& q : pts) {
    ON_2dPoint p = vp.WorldToScreen(q);
    svg << p.x << "," << p.y << " ";
  }
  svg << "\"/>\n";
}

struct Wire {
  std::vector<ON_3dPoint> pts;
  std::string colour;
};

struct Triangle {
  ON_3dPoint p[3];
  ON_3dVector n;    // shading normal, smoothed over neighbours across no crease
  ON_Color colour;  // unlit
  bool solid;       // part of a closed shape: its back side is never seen
};

// Triangles of a mesh (quads split along a diagonal). Each is lit by the mean
// of its corners' normals, a corner's normal summing the triangles around it
// that bend less than a crease: curved faces look smooth, sharp edges stay.
void AddMesh(const ON_Mesh& m, const ON_Color& colour, bool solid, std::vector<Triangle>& out) {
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
  std::vector<std::vector<int>> around(nv);
  for (size_t i = 0; i < tri.size(); i++) {
    const ON_3dPoint& a = m.m_V[tri[i][0]];
    area[i] = ON_CrossProduct(m.m_V[tri[i][1]] - a, m.m_V[tri[i][2]] - a);
    unit[i] = area[i];
    if (!unit[i].Unitize()) continue;  // degenerate: not drawn
    for (int v : tri[i]) around[v].push_back((int)i);
  }
  const double crease = std::cos(40.0 * ON_PI / 180.0);
  for (size_t i = 0; i < tri.size(); i++) {
    if (unit[i].Length() == 0) continue;
    ON_3dVector n(0, 0, 0);
    for (int v : tri[i]) {
      ON_3dVector corner(0, 0, 0);
      for (int j : around[v])
        if (unit[j] * unit[i] >= crease) corner = corner + area[j];
      if (corner.Unitize()) n = n + corner;
    }
    if (!n.Unitize()) n = unit[i];
    out.push_back({{m.m_V[tri[i][0]], m.m_V[tri[i][1]], m.m_V[tri[i][2]]}, n, colour, solid});
  }
}

// Meshed on a copy: the engine keeps a finer triangulation made before (an
// export's) and would hand that back.
void AddBrep(const ON_Brep& b, double deflection, const ON_Color& colour, std::vector<Triangle>& out) {
  const ON_Brep copy(b);
  std::unique_ptr<ON_Mesh> m(copy.CreateMesh(deflection));
  if (m) AddMesh(*m, colour, b.IsSolid(), out);
}

char* Num(char* at, double v) { return at + snprintf(at, 24, "%.1f", v); }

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

  std::vector<const CRhinoObject*> shown;
  ON_BoundingBox model_box;
  for (const CRhinoObject* o : doc.Objects()) {
    if (!o || o->IsDeleted() || o->IsHidden() || !o->Geometry() || !LayerVisible(doc, *o)) continue;
    shown.push_back(o);
    o->Geometry()->GetBoundingBox(model_box, true);
  }
  // Meshes as fine as the picture needs: a fraction of the whole model's size.
  const double deflection = model_box.IsValid() ? 0.002 * model_box.Diagonal().Length() : 0.01;

  std::vector<Triangle> tris;
  std::vector<Wire> edges, curves;
  std::vector<std::pair<const ON_TextDot*, ON_Color>> dots;
  ON_BoundingBox box;
  for (const CRhinoObject* o : shown) {
    const ON_Geometry& g = *o->Geometry();
    const ON_Color colour = ObjectColor(doc, *o);
    const bool plain = colour == ON_Color(0, 0, 0) || colour == ON_Color::UnsetColor;
    const ON_Color fill = plain ? kMetal : colour;
    if (const ON_TextDot* dot = ON_TextDot::Cast(&g)) {
      dots.push_back({dot, colour});
      box.Union(dot->m_point);
      continue;
    }
    if (const ON_Brep* b = ON_Brep::Cast(&g)) {
      AddBrep(*b, deflection, fill, tris);
    } else if (const ON_Mesh* m = ON_Mesh::Cast(&g)) {
      AddMesh(*m, fill, m->IsClosed(), tris);
      continue;  // shaded only
    } else if (const ON_Surface* s = ON_Surface::Cast(&g)) {
      std::unique_ptr<ON_Brep> b(s->BrepForm());
      if (b) AddBrep(*b, deflection, fill, tris);
    }
    std::vector<std::vector<ON_3dPoint>> wires;
    RhinoGeometryWires(g, wires);
    const bool curve = ON_Curve::Cast(&g) != nullptr;
    for (auto& w : wires) {
      for (const ON_3dPoint& p : w) box.Union(p);
      if (curve || ON_Point::Cast(&g))
        curves.push_back({std::move(w), Hex(colour)});
      else
        edges.push_back({std::move(w), Hex(Scaled(fill, 0.3))});
    }
  }
  for (const Triangle& t : tris)
    for (const ON_3dPoint& p : t.p) box.Union(p);
  const ON_Viewport& preview_vp = RhinoApp().ActiveView()->ActiveViewport().VP();
  if (frame) {
    for (const CRhinoDrawRecord& r : frame->records) {
      for (const ON_3dPoint& p : r.points) box.Union(p);
      for (const auto& pl : r.polylines)
        for (const ON_3dPoint& p : pl) box.Union(p);
      if (r.kind == CRhinoDrawRecord::String) box.Union(ScreenToWorld(preview_vp, r.screen));
    }
  }

  ON_Viewport vp;
  vp.SetCameraFrame(right, up);
  vp.SetScreenPort(1000, 800);
  if (box.IsValid()) vp.ZoomExtents(box);

  // Flat Lambert shading; the light comes from over the viewer's left
  // shoulder, so faces turned up and left are lit most. Back sides of
  // closed shapes are skipped, open ones are lit on the side seen.
  const ON_3dVector toward_viewer = -vp.CameraDirection();
  ON_3dVector light = vp.CameraX() * -0.2 + vp.CameraY() * 0.3 + toward_viewer;
  light.Unitize();
  struct Face {
    double depth;
    ON_2dPoint p[3];
    ON_Color fill;
  };
  std::vector<Face> faces;
  faces.reserve(tris.size());
  for (const Triangle& t : tris) {
    ON_3dVector n = t.n;
    if (ON_CrossProduct(t.p[1] - t.p[0], t.p[2] - t.p[0]) * toward_viewer < 0) {
      if (t.solid) continue;
      n = -n;
    }
    const double lit = 0.3 + 0.7 * std::max(0.0, n * light);
    Face f;
    f.depth = (ON_3dVector(t.p[0]) + ON_3dVector(t.p[1]) + ON_3dVector(t.p[2])) * toward_viewer;
    for (int k = 0; k < 3; k++) f.p[k] = vp.WorldToScreen(t.p[k]);
    f.fill = Scaled(t.colour, lit);
    faces.push_back(f);
  }
  std::stable_sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth < b.depth; });

  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"800\" viewBox=\"0 0 1000 800\">\n";
  // Each triangle is outlined in its own colour so neighbours meet without seams.
  svg << "<style>polygon{stroke-width:0.7;stroke-linejoin:round}</style>\n";
  svg << "<rect width=\"1000\" height=\"800\" fill=\"#a0a0a0\"/>\n";
  svg << "<text x=\"8\" y=\"20\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#303030\">" << Escape(view)
      << "</text>\n";
  svg << "<g id=\"model\">\n";
  for (const Face& f : faces) {
    char buf[160], *at = buf;
    for (int k = 0; k < 3; k++) {
      at = Num(at, f.p[k].x);
      *at++ = ',';
      at = Num(at, f.p[k].y);
      *at++ = k < 2 ? ' ' : '\0';
    }
    const std::string c = Hex(f.fill);
    svg << "<polygon fill=\"" << c << "\" stroke=\"" << c << "\" points=\"" << buf << "\"/>\n";
  }
  for (const Wire& w : edges) Polyline(svg, vp, w.pts, w.colour, 1, false);
  for (const Wire& w : curves) Polyline(svg, vp, w.pts, w.colour, 2.5, false);
  for (const auto& d : dots) {
    const std::string text = d.first->m_text.ToUtf8();
    const int size = 12;
    const double w = 0.6 * size * std::max(1, d.first->m_text.Length()) + 8, h = size + 6;
    const ON_2dPoint p = vp.WorldToScreen(d.first->m_point);
    const ON_Color& c = d.second;
    const bool dark = 0.3 * c.Red() + 0.59 * c.Green() + 0.11 * c.Blue() < 140;
    svg << "<rect x=\"" << p.x - 0.5 * w << "\" y=\"" << p.y - 0.5 * h << "\" width=\"" << w << "\" height=\"" << h
        << "\" rx=\"3\" fill=\"" << Hex(c) << "\"/>\n";
    svg << "<text x=\"" << p.x << "\" y=\"" << p.y + 0.35 * size << "\" font-family=\"sans-serif\" font-size=\"" << size
        << "\" text-anchor=\"middle\" fill=\"" << (dark ? "#ffffff" : "#000000") << "\">" << Escape(text)
        << "</text>\n";
  }
  svg << "</g>\n<g id=\"preview\">\n";
  if (frame) {
    for (const CRhinoDrawRecord& r : frame->records) {
      std::string colour = Hex(r.color);
      bool dashed = r.pattern != 0xFFFFFFFF && r.pattern != 0;
      if (r.kind == CRhinoDrawRecord::String) {
        ON_2dPoint p = vp.WorldToScreen(ScreenToWorld(preview_vp, r.screen));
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

  return WriteTextFile(path, svg.str(), err);
}

}  // namespace jhost
