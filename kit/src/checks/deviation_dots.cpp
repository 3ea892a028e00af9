// Deviation dots: class rules, the Display and grid options, and the dot
// writer shared by the thickness and deviation maps.
#include "kit/checks/deviation_dots.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "on_closest_run.h"
#include "rhino_grips.h"

namespace kit {

namespace {

// Band edges of the classes.
constexpr double kThicknessWorstMargin = 0.08;
// Like the worst margin, this margin is measured below the threshold rather than as an absolute
// distance.
constexpr double kThicknessMiddleMargin = 0.04;
// Absolute distance edges used by DeviationBandClass, from the worst class down.
constexpr double kBandWorst = 0.06, kBandMiddle = 0.04, kBandLeast = 0.02;
// Margins below the assumed gap, used by GapClass.
constexpr double kGapWorstMargin = 0.04, kGapMiddleMargin = 0.02;
// The assumed gap is this share of the mesh's largest side, and that side
// counts as at least kSmallestMeshSide.
constexpr double kAssumedGapShare = 0.01;
constexpr double kSmallestMeshSide = 8.0;
constexpr int kDotTextLength = 8;

}  // namespace

// Classes a distance by how far it falls short of the threshold, using strict comparisons. With
// threshold 0.3: d 0.2 is worst (0.3 > 0.28), d 0.25 is middle (0.3 > 0.29), d 0.28 is least, and
// d 0.3 or more is in tolerance. A shortfall of exactly 0.08 is still middle.
int ThicknessClass(double d, double threshold) {
  if (threshold > d + kThicknessWorstMargin) return kWorstClass;
  if (threshold > d + kThicknessMiddleMargin) return kMiddleClass;
  if (threshold > d) return kLeastClass;
  return kInTolerance;
}

// Classes by absolute size, with strict edges. For example, 0.05 is middle, exactly 0.06 is still
// middle, and 0.02 or less is in tolerance.
int DeviationBandClass(double d) {
  if (d > kBandWorst) return kWorstClass;
  if (d > kBandMiddle) return kMiddleClass;
  if (d > kBandLeast) return kLeastClass;
  return kInTolerance;
}

// Works the same way as ThicknessClass, with g as the assumed gap. For example, with g 0.08, d
// 0.01 is worst (0.08 > 0.05) and d 0.05 is middle (0.08 > 0.07).
int GapClass(double d, double g) {
  if (g > d + kGapWorstMargin) return kWorstClass;
  if (g > d + kGapMiddleMargin) return kMiddleClass;
  if (d < g) return kLeastClass;
  return kInTolerance;
}

// Takes the largest box side, but no less than 8. For example, a 30 × 12 × 5 box gives 30 × 0.01 =
// 0.3, while an invalid or small box gives 0.08.
double AssumedGapDefault(const ON_BoundingBox& box) {
  double side = kSmallestMeshSide;
  if (box.IsValid()) {
    const ON_3dVector diag = box.m_max - box.m_min;
    side = std::max({side, diag.x, diag.y, diag.z});
  }
  return kAssumedGapShare * side;
}

ON_wString DistanceText(double d, int length) {
  ON_wString s;
  s.Format(L"%f", d);
  if (s.Length() > length) s.SetLength(length);
  return s;
}

// The toggle is bound to *display_all: false is the selected-dots value and true is the all-dots
// value. It returns the option index from AddCommandOptionToggle.
int AddDisplayOption(CRhinoGet& get, bool* display_all) {
  if (IsJapanese())
    return get.AddCommandOptionToggle(CRhinoCommandOptionName(L"Display", L"ドット表示"),
                                      CRhinoCommandOptionValue(L"Selected", L"選ばれたドットのみ表示"),
                                      CRhinoCommandOptionValue(L"All", L"すべてのドットを表示"), *display_all,
                                      display_all);
  return get.AddCommandOptionToggle(RHCMDOPTNAME("Display"), RHCMDOPTVALUE("SelectedDots"), RHCMDOPTVALUE("AllDots"),
                                    *display_all, display_all);
}

// Both counts are bounded to kGridCountMin..kGridCountMax by the option itself.
void AddGridCountOptions(CRhinoGet& get, int* u_count, int* v_count) {
  if (IsJapanese()) {
    get.AddCommandOptionInteger(CRhinoCommandOptionName(L"U_count", L"Ｕ方向の計測ポイント数"), u_count,
                                L"Ｕ方向の計測ポイント数を入力", kGridCountMin, kGridCountMax);
    get.AddCommandOptionInteger(CRhinoCommandOptionName(L"V_count", L"Ｖ方向の計測ポイント数"), v_count,
                                L"Ｖ方向の計測ポイント数を入力", kGridCountMin, kGridCountMax);
    return;
  }
  get.AddCommandOptionInteger(RHCMDOPTNAME("UPointCount"), u_count, L"U-dir point count", kGridCountMin, kGridCountMax);
  get.AddCommandOptionInteger(RHCMDOPTNAME("VPointCount"), v_count, L"V-dir point count", kGridCountMin, kGridCountMax);
}

// Every out-of-tolerance point counts towards m_flagged even if it is never drawn. In-tolerance
// points are kept only when all dots are shown.
void DeviationDots::Add(const ON_3dPoint& p, double d, int dot_class) {
  if (dot_class != kInTolerance) m_flagged++;
  if (dot_class == kInTolerance && !m_all) return;
  m_dots.push_back({p, d, dot_class});
}

// A dot's class is used as its layer index, so flagged dots go to the layer with that index, while
// in-tolerance dots take the document defaults. The unique_ptr gives up ownership only after
// AddObject succeeds; a dot that is refused is deleted. The return value is the flagged count, not
// the number of dots added.
int DeviationDots::Commit() {
  for (const Dot& dot : m_dots) {
    const ON_wString text = DistanceText(dot.d, kDotTextLength);
    std::unique_ptr<CRhinoTextDot> o;
    if (dot.cls == kInTolerance) {
      // A plain dot: the current layer's defaults.
      o = std::make_unique<CRhinoTextDot>(m_doc.DefaultAttributes());
    } else {
      ON_3dmObjectAttributes attributes;
      attributes.m_layer_index = dot.cls;
      o = std::make_unique<CRhinoTextDot>(attributes);
    }
    o->SetTextString(text);
    o->SetPoint(dot.p);
    CRhinoTextDot* added = o.get();
    if (!m_doc.AddObject(o.get())) continue;
    o.release();
    if (m_all && dot.cls != kInTolerance) added->Select(true, true, true, false);
  }
  RhinoApp().Print(Text(L"%d Text dots were choosen.\n", L"%d個のテキストドットが選択されました。\n"), m_flagged);
  return m_flagged;
}

// Points for which closest finds no foot are skipped. d is the straight distance from the point to
// its foot.
int MapDistances(CRhinoDoc& doc, bool display_all, const std::vector<ON_3dPoint>& points,
                 const std::function<bool(const ON_3dPoint&, ON_3dPoint*)>& closest,
                 const std::function<int(double)>& classify) {
  DeviationDots dots(doc, display_all);
  for (const ON_3dPoint& p : points) {
    ON_3dPoint q;
    if (!closest(p, &q)) continue;
    const double d = ON_Line(q, p).Length();
    dots.Add(p, d, classify(d));
  }
  return dots.Commit();
}

// Treats points as rows of `row` points. At the start of each row after the first one that
// succeeded, StartNextFrom gets the (s, t) found at the previous row's start. A row of 0 or less
// turns this off.
int MapSurfaceDistances(CRhinoDoc& doc, bool display_all, const std::vector<ON_3dPoint>& points,
                        const ON_Surface& surface, const std::function<int(double)>& classify, int row) {
  const ON_ClosestPointRun run(surface);
  DeviationDots dots(doc, display_all);
  bool row_known = false;
  double row_s = 0, row_t = 0;  // the answer at the last row's start
  for (size_t k = 0; k < points.size(); k++) {
    const bool row_start = row > 0 && k % (size_t)row == 0;
    if (row_start && row_known) run.StartNextFrom(row_s, row_t);
    double s = 0, t = 0;
    if (!surface.GetClosestPoint(points[k], &s, &t)) continue;
    // The row start is recorded only when its closest point succeeded; otherwise the older answer
    // stays in use.
    if (row_start) row_known = true, row_s = s, row_t = t;
    const ON_3dPoint q = surface.PointAt(s, t);
    if (!q.IsValid()) continue;
    const double d = ON_Line(q, points[k]).Length();
    dots.Add(points[k], d, classify(d));
  }
  return dots.Commit();
}

// Returns nu × nv points evenly spaced over the parameter domain, both ends included. u varies in
// the outer loop, so each run of nv consecutive points shares one u. For example, domain [0, 1]
// with nu 3 gives u 0, 0.5 and 1. Counts below 2 give an empty list.
std::vector<ON_3dPoint> SurfaceGridPoints(const ON_Surface& s, int nu, int nv) {
  std::vector<ON_3dPoint> out;
  if (nu < 2 || nv < 2) return out;
  double ua, ub, va, vb;
  s.GetDomain(0, &ua, &ub);
  s.GetDomain(1, &va, &vb);
  out.reserve((size_t)nu * nv);
  for (int i = 0; i < nu; i++) {
    // The last index takes the domain end exactly, so rounding in the step cannot leave it short.
    const double u = i == nu - 1 ? ub : ua + i * (ub - ua) / (nu - 1);
    for (int j = 0; j < nv; j++) {
      const double v = j == nv - 1 ? vb : va + j * (vb - va) / (nv - 1);
      out.push_back(s.PointAt(u, v));
    }
  }
  return out;
}

// Grips are turned on for a duplicate, so the object itself is not touched; the duplicate is freed
// on return. Grips with no foot on s are skipped. It returns false only when there is no duplicate
// or no grips.
bool ControlPointFeet(const CRhinoObject& object, const ON_Surface& s, std::vector<ON_3dPoint>& feet) {
  feet.clear();
  std::unique_ptr<CRhinoObject> duplicate(object.Duplicate());
  if (!duplicate) return false;
  duplicate->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  if (duplicate->GetGrips(grips) < 1) return false;
  for (const CRhinoGripObject* g : grips) {
    ON_3dPoint foot;
    if (SurfaceFoot(s, g->Point().point, &foot)) feet.push_back(foot);
  }
  duplicate->EnableGrips(false);
  return true;
}

// Fails when the closest-point search fails or the evaluated point is invalid.
bool SurfaceFoot(const ON_Surface& s, const ON_3dPoint& p, ON_3dPoint* foot) {
  double u = 0, v = 0;
  if (!s.GetClosestPoint(p, &u, &v)) return false;
  *foot = s.PointAt(u, v);
  return foot->IsValid();
}

bool MeshFoot(const ON_Mesh& m, const ON_3dPoint& p, ON_3dPoint* foot) {
  ON_MESH_POINT mp;
  if (!m.GetClosestPoint(p, &mp)) return false;
  *foot = mp.m_P;
  return true;
}

// Prefers the active document and falls back to the command context's document.
CRhinoDoc* CheckDocument(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  return doc ? doc : context.Document();
}

// Accepts only a brep with exactly one face. Anything else, including a pick that is not a brep,
// prints message as UTF-8 and returns false.
bool SingleFacePick(const CRhinoObjRef& ref, const wchar_t* message) {
  const ON_Brep* brep = ref.Brep();
  if (brep && brep->m_F.Count() == 1) return true;
  RhinoApp().PrintText(ON_wString(message).ToUtf8());
  return false;
}

}  // namespace kit
