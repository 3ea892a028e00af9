// View images: the model as wires plus the last preview, as SVG.
#include <cmath>
#include <cstdio>
#include <sstream>

#include "host_internal.h"

namespace jhost {
namespace {

std::string Hex(const ON_Color& c) {
  char buf[8];
  snprintf(buf, sizeof buf, "#%02x%02x%02x", c.Red(), c.Green(), c.Blue());
  return buf;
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
              const std::string& colour, int width, bool dashed) {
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

  struct Wire {
    std::vector<ON_3dPoint> pts;
    std::string colour;
  };
  std::vector<Wire> model;
  std::vector<std::pair<ON_3dPoint, std::pair<std::string, std::string>>> dots;  // point, text, colour
  ON_BoundingBox box;
  for (const CRhinoObject* o : doc.Objects()) {
    if (!o || o->IsDeleted() || o->IsHidden() || !o->Geometry() || !LayerVisible(doc, *o)) continue;
    std::string colour = Hex(ObjectColor(doc, *o));
    if (const ON_TextDot* dot = ON_TextDot::Cast(o->Geometry())) {
      dots.push_back({dot->m_point, {dot->m_text.ToUtf8(), colour}});
      box.Union(dot->m_point);
      continue;
    }
    std::vector<std::vector<ON_3dPoint>> wires;
    RhinoGeometryWires(*o->Geometry(), wires);
    for (auto& w : wires) {
      for (const ON_3dPoint& p : w) box.Union(p);
      model.push_back({std::move(w), colour});
    }
  }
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

  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1000\" height=\"800\" viewBox=\"0 0 1000 800\">\n";
  svg << "<rect width=\"1000\" height=\"800\" fill=\"#a0a0a0\"/>\n";
  svg << "<text x=\"8\" y=\"20\" font-family=\"sans-serif\" font-size=\"14\" fill=\"#303030\">" << Escape(view)
      << "</text>\n";
  svg << "<g id=\"model\">\n";
  for (const Wire& w : model) Polyline(svg, vp, w.pts, w.colour, 1, false);
  for (const auto& d : dots) {
    ON_2dPoint p = vp.WorldToScreen(d.first);
    svg << "<text x=\"" << p.x << "\" y=\"" << p.y << "\" font-family=\"sans-serif\" font-size=\"12\""
        << " text-anchor=\"middle\" fill=\"" << d.second.second << "\">" << Escape(d.second.first) << "</text>\n";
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
