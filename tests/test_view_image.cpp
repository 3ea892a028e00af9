// View images: the shaded model (lit triangles painted back to front), the
// edges in sight, curves and dots over it, zoomed to what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "solid_fixtures.h"
#include "support.h"

namespace {

using jtest::HostTest;

// One element of the model group, in document order.
struct Element {
  std::string tag, fill, stroke, width;
  std::vector<ON_2dPoint> pts;
  std::string raw;  // the element's text
};

std::string Attr(const std::string& e, const std::string& name) {
  std::smatch m;
  return std::regex_search(e, m, std::regex(" " + name + "=\"([^\"]*)\"")) ? m[1].str() : "";
}

std::vector<Element> ModelElements(const std::string& svg) {
  const size_t from = svg.find("<g id=\"model\">"), to = svg.find("</g>", from);
  std::vector<Element> out;
  if (from == std::string::npos || to == std::string::npos) return out;
  const std::string model = svg.substr(from, to - from);
  const std::regex element("<(polygon|polyline|rect|text|path)[^>]*>");
  for (auto it = std::sregex_iterator(model.begin(), model.end(), element); it != std::sregex_iterator(); ++it) {
    const std::string e = it->str();
    Element el{(*it)[1].str(), Attr(e, "fill"), Attr(e, "stroke"), Attr(e, "stroke-width"), {}, e};
    std::istringstream pts(Attr(e, "points"));
    double x, y;
    char comma;
    while (pts >> x >> comma >> y) el.pts.push_back(ON_2dPoint(x, y));
    out.push_back(el);
  }
  return out;
}

// Brightness of "#rrggbb".
double Grey(const std::string& hex) {
  unsigned r = 0, g = 0, b = 0;
  sscanf(hex.c_str(), "#%02x%02x%02x", &r, &g, &b);
  return (r + g + b) / 3.0;
}

class ViewImageTest : public HostTest {
 protected:
  std::vector<Element> Write(const char* view) {
    const std::string path = PublicDir() + "/view.svg";
    std::string err;
    EXPECT_TRUE(Host().WriteViewImage(path, view, &err)) << err;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ModelElements(ss.str());
  }
};

// The iso view looks along (-1,1,-1): screen right is (1,1,0)/sqrt2 and up
// is (-1,1,2)/sqrt6. The 10-unit box spans 20/sqrt2 across and 40/sqrt6 up;
// the height fills 90% of the 800-pixel picture: 44.09 pixels a unit, box
// from x 188.2 to 811.8 and y 40 to 760. The light comes from the viewer's
// side, above and to the left: the top (+z) is lit most, then the front
// (-y), then the right side (+x). The bottom, back and left face away.
TEST_F(ViewImageTest, IsoBoxIsShadedWithTheCircleAndDotOverIt) {
  AddBox("box");
  AddCircle("stone", ON_3dPoint(5, 5, 10), 3);
  AddNamed("label", ON_TextDot(ON_3dPoint(10, 0, 10), L"A&B"));
  const std::vector<Element> els = Write("iso");

  std::map<std::string, std::vector<ON_2dPoint>> by_fill;  // the faces, told by their shade
  double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
  size_t last_polygon = 0;
  for (size_t i = 0; i < els.size(); i++) {
    if (els[i].tag != "polygon") continue;
    last_polygon = i;
    EXPECT_EQ(els[i].pts.size(), 3u);
    for (const ON_2dPoint& p : els[i].pts) {
      by_fill[els[i].fill].push_back(p);
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  }
  ASSERT_EQ(by_fill.size(), 3u) << "three faces in sight, each flat";
  EXPECT_NEAR(x0, 188.2, 1);
  EXPECT_NEAR(x1, 811.8, 1);
  EXPECT_NEAR(y0, 40, 1);
  EXPECT_NEAR(y1, 760, 1);

  struct Shade {
    double x, y, grey;
  };
  std::vector<Shade> faces;
  for (const auto& [fill, pts] : by_fill) {
    Shade s{0, 0, Grey(fill)};
    for (const ON_2dPoint& p : pts) s.x += p.x / pts.size(), s.y += p.y / pts.size();
    faces.push_back(s);
  }
  // The top is highest on screen; of the sides the front is on the left.
  std::sort(faces.begin(), faces.end(), [](const Shade& a, const Shade& b) { return a.y < b.y; });
  const Shade top = faces[0];
  const Shade front = faces[1].x < faces[2].x ? faces[1] : faces[2];
  const Shade right = faces[1].x < faces[2].x ? faces[2] : faces[1];
  EXPECT_GT(top.grey, front.grey);
  EXPECT_GT(front.grey, right.grey);
  EXPECT_GT(right.grey, 40) << "a face turned from the light is dark, not black";

  // Circle of radius 3 about (5,5,10): centre at (500, 220); 3 units across
  // either way, 3/sqrt3 up and down.
  size_t circle = els.size();
  for (size_t i = 0; i < els.size(); i++)
    if (els[i].tag == "polyline" && els[i].stroke == "#000000" && std::stod(els[i].width) > 1) circle = i;
  ASSERT_LT(circle, els.size()) << "a thick stroke for the circle";
  EXPECT_GT(circle, last_polygon) << "the circle is drawn over the shaded box";
  double cx0 = 1e9, cx1 = -1e9, cy0 = 1e9, cy1 = -1e9;
  for (const ON_2dPoint& p : els[circle].pts)
    cx0 = std::min(cx0, p.x), cx1 = std::max(cx1, p.x), cy0 = std::min(cy0, p.y), cy1 = std::max(cy1, p.y);
  EXPECT_NEAR(cx0, 500 - 132.3, 1.5);
  EXPECT_NEAR(cx1, 500 + 132.3, 1.5);
  EXPECT_NEAR(cy0, 220 - 76.4, 1.5);
  EXPECT_NEAR(cy1, 220 + 76.4, 1.5);

  // The dot: a filled box with its text, after the shading.
  size_t rect = els.size();
  for (size_t i = 0; i < els.size(); i++)
    if (els[i].tag == "rect") rect = i;
  ASSERT_LT(rect, els.size());
  EXPECT_GT(rect, last_polygon);
  ASSERT_LT(rect + 1, els.size());
  EXPECT_EQ(els[rect + 1].tag, "text");
  // The dot stands at the box's corner (10,0,10): from the middle (5,5,5)
  // that is (5,-5,5), 0 across and 0 up, so its box is centred on the
  // picture's middle (500, 400).
  const std::string& r = els[rect].raw;
  EXPECT_NEAR(std::stod(Attr(r, "x")) + 0.5 * std::stod(Attr(r, "width")), 500, 0.5) << r;
  EXPECT_NEAR(std::stod(Attr(r, "y")) + 0.5 * std::stod(Attr(r, "height")), 400, 0.5) << r;
}

// A box standing near the far corner (-20,20) of a big plane: the middles of
// the plane's two triangles, however it is split, lie nearer the viewer than
// the box's faces (depth along (1,-1,1)/sqrt3: -4.4 or 5.2 against -9.2), so
// ordering by the middles alone would paint the plane over the box. The
// plane shows in its layer's colour.
TEST_F(ViewImageTest, BigPlaneUnderABoxIsPaintedFirst) {
  ON_Layer layer_red;
  layer_red.m_name = L"red";
  layer_red.m_color = ON_Color(200, 40, 40);
  const int layer = Doc().m_layer_table.AddLayer(layer_red);
  ASSERT_GE(layer, 0);
  std::unique_ptr<ON_Brep> plane(jtest::MakePlaneBrep(ON_Plane(ON_3dPoint(0, 0, -1), ON_3dVector(0, 0, 1)),
                                                      ON_Interval(-20, 30), ON_Interval(-30, 20)));
  AddNamed("plane", *plane, layer);
  AddBox("box", ON_3dPoint(-18, 8, 0), ON_3dPoint(-8, 18, 10));
  const std::vector<Element> els = Write("iso");

  std::vector<size_t> red, grey;
  for (size_t i = 0; i < els.size(); i++) {
    if (els[i].tag != "polygon") continue;
    unsigned r = 0, g = 0, b = 0;
    sscanf(els[i].fill.c_str(), "#%02x%02x%02x", &r, &g, &b);
    if (r > 2 * g) {
      red.push_back(i);
    } else {
      EXPECT_NEAR(r, b, 12) << "the box in its default grey";
      grey.push_back(i);
    }
  }
  ASSERT_FALSE(red.empty());
  ASSERT_FALSE(grey.empty());
  auto inside = [](const ON_2dPoint& p, const std::vector<ON_2dPoint>& t) {
    double s[3];
    for (int k = 0; k < 3; k++) {
      const ON_2dPoint &a = t[k], &b = t[(k + 1) % 3];
      s[k] = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    }
    return (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0);
  };
  // Each box triangle comes after the plane triangle under its middle.
  for (size_t g : grey) {
    const auto& t = els[g].pts;
    const ON_2dPoint mid((t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3);
    for (size_t r : red)
      if (inside(mid, els[r].pts)) {
        EXPECT_LT(r, g);
      }
  }
}

// An open surface is shaded on whichever side faces the viewer, alike.
TEST_F(ViewImageTest, OpenSurfaceIsShadedFromEitherSide) {
  std::vector<std::string> fills;
  for (double ny : {-1.0, 1.0}) {
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
    AddPlane("wall", ON_Plane(ON_3dPoint(0, 0, 0), ON_3dVector(0, ny, 0)));
    size_t polygons = 0;
    for (const Element& e : Write("front"))
      if (e.tag == "polygon") polygons++, fills.push_back(e.fill);
    EXPECT_GT(polygons, 0u) << "normal y " << ny;
  }
  ASSERT_FALSE(fills.empty());
  for (const std::string& f : fills) EXPECT_EQ(f, fills.front());
}

class ViewImageBudget : public ViewImageTest {
 protected:
  std::string WriteText(const char* view) {
    Write(view);
    std::ifstream in(PublicDir() + "/view.svg");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

// A ring with every slider at an end took 13 s to draw: the engine's mesher
// lays a grid through every knot span, whatever the tolerance. A dense
// object is drawn within its budget, coarser, with one line naming it; the
// object beside it is drawn as asked.
TEST_F(ViewImageBudget, ADenseObjectIsDrawnWithinItsBudget) {
  std::unique_ptr<ON_Brep> sheet = jtest::DenseSheet();
  ASSERT_TRUE(sheet);
  AddNamed("sheet", *sheet);
  AddBox("box", ON_3dPoint(20, 0, 0), ON_3dPoint(21, 1, 1));
  // The model's box, 21 x 10 x 1.02, has a diagonal of 23.28: deflection
  // 0.02328. The sheet's diagonal 14.14 gives 3 x 14.14 / 0.02328 = 1822
  // grid triangles, under the least budget of 2000. Its grid holds
  // 2 x 200 x 200 = 80000 (the mesher keeps at most 200 rows a way).
  size_t polygons = 0;
  for (const Element& e : Write("top")) polygons += e.tag == "polygon";
  EXPECT_NE(Output().find("sheet is drawn coarser (its knot grid of 80000 triangles is over its budget of 2000)."),
            std::string::npos)
      << Output();
  EXPECT_EQ(Output().find("box is drawn coarser"), std::string::npos) << Output();
  // The coarser sheet is meshed from a grid of about the budget's
  // triangles; drawn whole it would take over 80000.
  EXPECT_GT(polygons, 2u);
  EXPECT_LT(polygons, 2 * 2000u + 12u);
}

// The second image of an unchanged document is the first again; a change of
// colour, or an object taken away, shows in the next one.
TEST_F(ViewImageBudget, AnImageAgainFollowsTheDocument) {
  AddBox("box");
  CRhinoObject* ball = AddSphere("ball", ON_3dPoint(20, 0, 0), 3);
  ASSERT_TRUE(ball);
  const std::string first = WriteText("iso");
  EXPECT_EQ(WriteText("iso"), first);
  CRhinoObjectAttributes a = ball->Attributes();
  a.m_color = ON_Color(200, 0, 0);
  a.m_color_source = CRhinoObjectAttributes::color_from_object;
  ASSERT_TRUE(Doc().ModifyObjectAttributes(CRhinoObjRef(ball), a));
  const std::string red = WriteText("iso");
  EXPECT_NE(red, first);
  EXPECT_NE(WriteText("top"), red);
  Doc().DeleteObject(ball);
  const std::string alone = WriteText("iso");
  EXPECT_NE(alone, red);
  EXPECT_NE(alone, first);
}

// One element of the preview group, in drawing order.
std::vector<Element> PreviewElements(const std::string& svg) {
  const size_t from = svg.find("<g id=\"preview\">"), to = svg.find("</g>", from);
  std::vector<Element> out;
  if (from == std::string::npos || to == std::string::npos) return out;
  const std::string preview = svg.substr(from, to - from);
  const std::regex element("<(polyline|circle|text)[^>]*>");
  for (auto it = std::sregex_iterator(preview.begin(), preview.end(), element); it != std::sregex_iterator(); ++it) {
    const std::string e = it->str();
    Element el{(*it)[1].str(), Attr(e, "fill"), Attr(e, "stroke"), Attr(e, "stroke-width"), {}, {}};
    if (el.tag == "polyline") {
      std::istringstream pts(Attr(e, "points"));
      double x, y;
      char comma;
      while (pts >> x >> comma >> y) el.pts.push_back(ON_2dPoint(x, y));
    } else {
      const char* x = el.tag == "circle" ? "cx" : "x";
      const char* y = el.tag == "circle" ? "cy" : "y";
      el.pts.push_back(ON_2dPoint(std::stod(Attr(e, x)), std::stod(Attr(e, y))));
    }
    out.push_back(el);
  }
  return out;
}

class ViewImagePreview : public ViewImageTest {
 protected:
  std::vector<Element> Preview(const char* view) {
    const std::string path = PublicDir() + "/preview.svg";
    EXPECT_EQ(Run({("ViewImage " + path + " " + view).c_str()}), 0) << Output();
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return PreviewElements(ss.str());
  }
};

// Zedrith's preview seen from the front put its value label at
// (252.5, 580) while the cursor's point stood at (500, 220): the label was
// carried through the top view's plane. The window draws it 55 pixels left
// of and 20 above the cursor; so does the image.
TEST_F(ViewImagePreview, ACursorLabelKeepsItsPlaceBesideTheCursor) {
  AddCircle("c", ON_3dPoint(0, 0, 0), 5);
  ASSERT_EQ(Run({"Zedrith", "pick c", "Enter", "cursor 0,0,4", "Esc"}), 0) << Output();
  for (const char* view : {"front", "top", "iso"}) {
    SCOPED_TRACE(view);
    const std::vector<Element> preview = Preview(view);
    const Element* label = nullptr;
    for (const Element& e : preview)
      if (e.tag == "text") label = &e;
    ASSERT_NE(label, nullptr);
    // The cursor's point (0,0,4) is the drawn point highest in the picture
    // (seen from the top it stands on the other one, (0,0,0)).
    const Element* cursor = nullptr;
    for (const Element& e : preview)
      if (e.tag == "circle" && (!cursor || e.pts[0].y < cursor->pts[0].y)) cursor = &e;
    ASSERT_NE(cursor, nullptr);
    EXPECT_NEAR(label->pts[0].x, cursor->pts[0].x - 55, 0.06);
    EXPECT_NEAR(label->pts[0].y, cursor->pts[0].y - 20, 0.06);
  }
}

// Vichitroux's direction preview drew its nine arrows without the three
// white iso curves they stand on. The plane [0,10] x [0,10] seen from the
// top: along V (world y) at u = 0, 5 and 10, three upright white lines,
// evenly spaced, each the plane's full height; the arrows (unit tangents)
// are a tenth of that.
TEST_F(ViewImagePreview, TheDirectionPickerDrawsItsIsoCurves) {
  AddPlane("p", ON_Plane::World_xy, {0, 10}, {0, 10});
  ASSERT_EQ(Run({"Vichitroux", "pick p", "cursor 5,5,0", "Enter"}), 0) << Output();
  std::vector<const Element*> white;
  const std::vector<Element> preview = Preview("top");
  for (const Element& e : preview)
    if (e.tag == "polyline" && e.stroke == "#ffffff" && e.pts.size() >= 2) white.push_back(&e);
  ASSERT_EQ(white.size(), 12u);
  double tallest = 0;
  for (const Element* l : white) tallest = std::max(tallest, std::fabs(l->pts.back().y - l->pts.front().y));
  std::vector<const Element*> lines;
  for (const Element* l : white)
    if (std::fabs(l->pts.back().y - l->pts.front().y) > 0.5 * tallest) lines.push_back(l);
  ASSERT_EQ(lines.size(), 3u);
  std::vector<double> xs;
  for (const Element* l : lines) {
    xs.push_back(l->pts.front().x);
    EXPECT_NEAR(l->pts.back().x, l->pts.front().x, 0.06);
    EXPECT_NEAR(std::fabs(l->pts.back().y - l->pts.front().y), std::fabs(lines[0]->pts.back().y - lines[0]->pts.front().y),
                0.06);
  }
  std::sort(xs.begin(), xs.end());
  EXPECT_GT(xs[1] - xs[0], 10.0);
  EXPECT_NEAR(xs[2] - xs[1], xs[1] - xs[0], 0.11);
}

}  // namespace
