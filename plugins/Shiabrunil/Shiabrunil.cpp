// Shiabrunil: wraps an upright ring in a morph control made from its own
// cross-sections. Half-planes turning about the finger-hole axis cut the
// ring; each section gives its centre and the ring's front and back extent,
// and a control curve through the centres or a control surface across the
// ring's width captures the ring. Closed rings are cut all round, open
// rings between two end points picked on the ring.
#include <algorithm>
#include <memory>

#include "kit/rings/loft_preset.h"
#include "kit/grips/morph_controls.h"
#include "kit/shell/shell.h"

class CCommandShiabrunil : public kit::ShellCommand {
 public:
  CCommandShiabrunil() : kit::ShellCommand("Shiabrunil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Shiabrunil)

namespace {

constexpr double kCutTolerance = 0.01;

struct Options {
  bool open = false;     // RingType Close / Open
  bool surface = true;   // ControlType Curve / Surface
  int point_count = 6;
  bool extract = false;  // ExractProfileCurve No / Yes

  static CRhinoCommandOptionValue Value(const wchar_t* english, const wchar_t* japanese) {
    return CRhinoCommandOptionValue(english, kit::Text(english, japanese));
  }
  void AddRingType(CRhinoGet& get) {
    get.AddCommandOptionToggle(CRhinoCommandOptionName(L"RingType", kit::Text(L"RingType", L"リング先端のタイプ")),
                               Value(L"Close", L"クローズ"), Value(L"Open", L"オープン"), open, &open);
  }
  void AddShared(CRhinoGet& get) {
    get.AddCommandOptionToggle(CRhinoCommandOptionName(L"ControlType", kit::Text(L"ControlType", L"コントロールのタイプ")),
                               Value(L"Curve", L"曲線"), Value(L"Surface", L"サーフェス"), surface, &surface);
    get.AddCommandOptionInteger(
        CRhinoCommandOptionName(L"PointCount", kit::Text(L"PointCount", L"コントロールポイント数")), &point_count,
        kit::Text(L"Number of control points", L"コントロールポイント数"), 4, 100);
    get.AddCommandOptionToggle(
        CRhinoCommandOptionName(L"ExractProfileCurve", kit::Text(L"ExractProfileCurve", L"断面線を抽出")),
        Value(L"No", L"いいえ"), Value(L"Yes", L"はい"), extract, &extract);
  }
};

// The centre, back and front points of the sections, in order round the ring.
struct Sections {
  ON_3dPointArray centres, backs, fronts;
  void Append(const ON_3dPoint& c, double ymax, double ymin) {
    centres.Append(c);
    backs.Append(ON_3dPoint(c.x, ymax, c.z));
    fronts.Append(ON_3dPoint(c.x, ymin, c.z));
  }
};

void DeleteAll(ON_SimpleArray<ON_Curve*>& curves) {
  for (int i = 0; i < curves.Count(); i++) delete curves[i];
  curves.Empty();
}

// Mean of 50 points evenly spread over the curve's domain (its end left out).
ON_3dPoint SampleCentroid(const ON_Curve& c) {
  const ON_Interval d = c.Domain();
  ON_3dVector sum(0, 0, 0);
  for (int l = 0; l < 50; l++) sum = sum + ON_3dVector(c.PointAt(d[0] + (d[1] - d[0]) * 0.02 * l));
  return ON_3dPoint(sum * (1.0 / 50.0));
}

// The section where the cutter stands now. Sections that give no valid
// curve are left out.
void TakeSection(CRhinoDoc& doc, const ON_Brep& ring, const ON_Brep& cutter, bool extract, Sections& out) {
  ON_SimpleArray<ON_Curve*> cut;
  if (!RhinoIntersectBreps(cutter, ring, kCutTolerance, cut, nullptr) || cut.Count() == 0) {
    DeleteAll(cut);
    return;
  }
  ON_SimpleArray<const ON_Curve*> in;
  for (int i = 0; i < cut.Count(); i++) in.Append(cut[i]);
  ON_SimpleArray<ON_Curve*> merged;
  const bool ok = RhinoMergeCurves(in, merged, 0.0, false);
  DeleteAll(cut);
  ON_3dVector sum(0, 0, 0);
  int valid = 0;
  double ymax = -100.0, ymin = 100.0;
  for (int i = 0; ok && i < merged.Count(); i++) {
    const ON_Curve* curve = merged[i];
    if (!curve || !curve->IsValid()) continue;
    if (extract) doc.AddCurveObject(*curve);
    std::unique_ptr<ON_NurbsCurve> rebuilt(RhinoRebuildCurve(curve, 3, 24));
    if (!rebuilt) continue;
    sum = sum + ON_3dVector(SampleCentroid(*rebuilt));
    valid++;
    ON_BoundingBox box;
    rebuilt->GetTightBoundingBox(box, false, nullptr);
    ymax = std::max(ymax, box.m_max.y);
    ymin = std::min(ymin, box.m_min.y);
  }
  DeleteAll(merged);
  if (valid > 0) out.Append(ON_3dPoint(sum * (1.0 / valid)), ymax, ymin);
}

// An end point of an open ring: the ring's extent along Y through Q, found
// by a thin cylinder about the line through Q parallel to Y.
void TakeEndPoint(const ON_Brep& ring, const ON_3dPoint& Q, Sections& out) {
  ON_Circle circle(ON_Plane(ON_3dPoint(Q.x, Q.y - 100.0, Q.z), ON_3dVector(0, 1, 0)), 0.3);
  ON_NurbsSurface surface;
  std::unique_ptr<ON_Brep> probe;
  if (ON_Cylinder(circle, 200.0).GetNurbForm(surface)) probe.reset(surface.BrepForm());
  ON_SimpleArray<ON_Curve*> curves;
  double ymax = -100.0, ymin = 100.0;
  if (probe && RhinoIntersectBreps(*probe, ring, kCutTolerance, curves, nullptr)) {
    for (int i = 0; i < curves.Count(); i++) {
      ON_BoundingBox box;
      curves[i]->GetTightBoundingBox(box, false, nullptr);
      ymax = std::max(ymax, box.m_max.y);
      ymin = std::min(ymin, box.m_min.y);
    }
  }
  if (curves.Count() == 0) ymax = ymin = Q.y;  // no extent found: the point itself
  DeleteAll(curves);
  out.Append(Q, ymax, ymin);
}

// An end point picked on the ring: the point, an option change (ask again)
// or the command's end (the message, when one is due, is printed).
enum class EndPick { point, again, fail };
EndPick AskEndPoint(Options& options, const ON_Brep& ring, bool right,
                    ON_3dPoint* point) {
  CRhinoGetPoint gp;
  gp.SetCommandPrompt(right ? kit::Text(L"Select right end point", L"右側の端点を選択")
                            : kit::Text(L"Select left end point", L"左側の端点を選択"));
  gp.Constrain(ring, -1, -1, false);
  options.AddShared(gp);
  const CRhinoGet::result r = gp.GetPoint();
  if (r == CRhinoGet::option) return EndPick::again;
  if (r != CRhinoGet::point) return EndPick::fail;
  *point = gp.Point();
  if (right && point->x < 0) {
    RhinoApp().Print(L"%ls", kit::Text(L"Right end point must be right side from center line",
                                       L"このコマンドでは右側の端点がセンターより左側に来ることを想定してません。"));
    return EndPick::fail;
  }
  if (!right && point->x > 0) {
    RhinoApp().Print(L"%ls", kit::Text(L"Left end point must be left side from center line",
                                       L"このコマンドでは左側の端点がセンターより右側に来ることを想定してません。"));
    return EndPick::fail;
  }
  return EndPick::point;
}

}  // namespace

CRhinoCommand::result CCommandShiabrunil::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  Options options;

  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.EnablePreSelect(false, true);
  go.AcceptString(true);
  for (;;) {
    go.SetCommandPrompt(kit::Text(L"Select Ring to edit", L"編集するリングを選択。コマンドヘルプは'H'キー。"));
    go.ClearCommandOptions();
    options.AddRingType(go);
    options.AddShared(go);
    const CRhinoGet::result r = go.GetObjects(1, 1);
    if (r == CRhinoGet::option) {
      options.point_count = std::max(options.point_count, 4);
      continue;
    }
    if (r == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (r != CRhinoGet::object || go.ObjectCount() < 1) return CRhinoCommand::failure;
    break;
  }
  const CRhinoObject* object = go.Object(0).Object();
  const ON_Brep* ring = go.Object(0).Brep();
  if (!object || !ring) return CRhinoCommand::failure;

  // The cutter: the half-plane of world YZ above the axis, big enough for the ring.
  ON_BoundingBox box;
  ring->GetTightBoundingBox(box, false, nullptr);
  const double D = box.Diagonal().Length();
  ON_PlaneSurface plane(ON_Plane(ON_3dPoint(0, -0.5, 0), ON_3dVector(0, 1, 0), ON_3dVector(0, 0, 1)), {0, 1}, {0, 1});
  plane.Scale(D);
  std::unique_ptr<ON_Brep> cutter(plane.BrepForm());
  if (!cutter) return CRhinoCommand::failure;
  const ON_3dVector axis(0, 1, 0);
  const ON_3dPoint origin(0, 0, 0);

  Sections sections;
  if (!options.open) {
    const int n = options.point_count;
    cutter->Rotate(ON_PI, axis, origin);
    for (int i = 0; i < n; i++) {
      if (i > 0) cutter->Rotate(2.0 * ON_PI / n, axis, origin);
      TakeSection(*doc, *ring, *cutter, options.extract, sections);
    }
    if (sections.centres.Count() == 0) {
      RhinoApp().Print(L"%ls", kit::Text(L"Set Ring center.\n",
                                         L"リング穴の中心が中央に来るように上向きで配置してください。\n"));
      return CRhinoCommand::failure;
    }
    sections.Append(sections.centres[0], sections.backs[0].y, sections.fronts[0].y);
  } else {
    if (options.point_count % 2 == 0) options.point_count = options.point_count > 8 ? options.point_count + 1 : 9;
    ON_3dPoint right, left;
    for (bool have_right = false; !have_right;) {
      const EndPick r = AskEndPoint(options, *ring, true, &right);
      if (r == EndPick::fail) return CRhinoCommand::failure;
      if (r == EndPick::again) continue;
      const EndPick l = AskEndPoint(options, *ring, false, &left);
      if (l == EndPick::fail) return CRhinoCommand::failure;
      have_right = l == EndPick::point;  // an option at the left end asks for the right end again
    }
    TakeEndPoint(*ring, right, sections);
    const int m = options.point_count - 3;
    for (int i = 1; m > 1 && i < m; i++) {
      cutter->Rotate(2.0 * ON_PI / m, axis, origin);
      TakeSection(*doc, *ring, *cutter, options.extract, sections);
    }
    TakeEndPoint(*ring, left, sections);
  }

  auto* record = new ON_MorphControl();
  std::unique_ptr<ON_MorphControl> owned(record);
  if (!options.surface) {
    std::unique_ptr<ON_NurbsCurve> through(RhinoInterpCurve(3, sections.centres, nullptr, nullptr, 3));
    if (!through) return CRhinoCommand::failure;
    record->m_kind = ON_MorphControl::curve_control;
    record->m_curve[ON_MorphControl::rest] = *through;
    record->m_curve[ON_MorphControl::current] = *through;
  } else {
    std::unique_ptr<ON_NurbsCurve> back(RhinoInterpCurve(3, sections.backs, nullptr, nullptr, 3));
    std::unique_ptr<ON_NurbsCurve> front(RhinoInterpCurve(3, sections.fronts, nullptr, nullptr, 3));
    if (!back || !front) return CRhinoCommand::failure;
    kit::LoftPreset loft(*back, *front);
    std::unique_ptr<ON_NurbsSurface> lofted = loft.FirstSurface();
    if (!lofted) return CRhinoCommand::failure;
    lofted->Transpose();
    record->m_kind = ON_MorphControl::surface_control;
    record->m_surface[ON_MorphControl::rest] = *lofted;
    record->m_surface[ON_MorphControl::current] = *lofted;
  }
  if (!kit::MorphControlCapture(*doc, owned.release(), {object})) return CRhinoCommand::failure;
  doc->Redraw();
  return CRhinoCommand::success;
}
