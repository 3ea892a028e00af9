// Mean-plane offsets, the Corner option and the offset distance input.
#include "kit/curves/offsets.h"

#include <memory>

#include "kit/shell/shell.h"
#include "kit/transforms/drag.h"
#include "rhino_offset.h"

namespace kit {

// Returns no_plane before any offsetting, with out unchanged, when the mean normal fails the Any
// policy. Otherwise it offsets, merges the pieces, trims short segments and appends the merged
// curves to out. It returns done even when out gains nothing.
MeanOffset MeanPlaneOffset(const ON_Curve& curve, double distance, int corner, double tolerance, CentroidForm form,
                           ON_SimpleArray<ON_Curve*>& out) {
  const ON_3dPoint c = CurveSampleCentroid(curve, form);
  const MeanNormal mn = CurveMeanNormal(curve);
  if (!mn.Usable(NormalPolicy::Any)) return MeanOffset::no_plane;
  ON_SimpleArray<ON_Curve*> pieces;
  // The offset takes the sample centroid c as its side point and the reversed mean normal as its
  // plane normal.
  RhinoOffsetCurve(curve, distance, c, mn.normal * -1.0, corner, tolerance, pieces);
  ON_SimpleArray<const ON_Curve*> in;
  // The merge reads the pieces through const pointers, so they are copied into in; the curves
  // themselves still belong to pieces.
  for (int i = 0; i < pieces.Count(); i++) in.Append(pieces[i]);
  ON_SimpleArray<ON_Curve*> merged;
  // An empty offset skips the merge, so nothing reaches out.
  if (in.Count() > 0) RhinoMergeCurves(in, merged, 0.0, false);
  // The offset pieces are freed once merged, and only the curves in merged go on to out; this
  // function does not delete those.
  for (int i = 0; i < pieces.Count(); i++) delete pieces[i];
  for (int i = 0; i < merged.Count(); i++) {
    RhinoRemoveShortSegments(merged[i]);
    out.Append(merged[i]);
  }
  return MeanOffset::done;
}

// Adds a five-value Corner list whose current value is corner, an index into the table order: 0
// no_corner, 1 sharp, 2 round, 3 Mooth, 4 chamfer.
void AddCornerOption(CRhinoGet& getter, int corner) {
  static const CRhinoCommandOptionValue kEnglish[] = {{L"no_corner", L"no_corner"},
                                                      {L"sharp", L"sharp"},
                                                      {L"round", L"round"},
                                                      {L"Mooth", L"smooth"},
                                                      {L"chamfer", L"chamfer"}};
  static const CRhinoCommandOptionValue kJapanese[] = {{L"No_corner", L"なし"},
                                                       {L"Sharp", L"シャープ"},
                                                       {L"Round", L"ラウンド"},
                                                       {L"Mooth", L"スムーズ"},
                                                       {L"Chamfer", L"面取り"}};
  // The language is read back by passing one-letter markers through Text: 'j' means the Japanese
  // string was chosen.
  const bool japanese = Text(L"e", L"j")[0] == L'j';
  // The count 5 must match the length of both tables.
  getter.AddCommandOptionList(CRhinoCommandOptionName(L"Corner", Text(L"Corner", L"コーナー")), 5,
                              japanese ? kJapanese : kEnglish, corner);
}

namespace {

// The drag prompt's preview: the distance at the cursor, a white line from
// the base point and the caller's drawing.
class OffsetDragPreview : public CRhinoGetPoint {
 public:
  // The draw callback may be empty; DynamicDraw checks it before calling.
  OffsetDragPreview(const ON_3dPoint& base, std::function<void(CRhinoDisplayPipeline&, double)> draw)
      : m_base(base), m_draw(std::move(draw)) {}
  // Runs on each cursor move. The offset is kDragStep times the signed drag distance, so a drag of
  // 25 shows an offset of 2.5. The same value goes to the label and to the caller's drawing.
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    constexpr double kDragStep = 0.1;  // model units of offset per unit of drag
    constexpr int kLabelCut = 22;
    const double d = kDragStep * SignedDragDistance(m_base, P);
    CursorValueLabel(dp, P, FormatValueLabel(L"offset distance %f", d, kLabelCut));
    dp.DrawLine(m_base, P, ON_Color(255, 255, 255), 0, 0xFFFFFFFF);
    if (m_draw) m_draw(dp, d);
  }

 private:
  ON_3dPoint m_base;
  std::function<void(CRhinoDisplayPipeline&, double)> m_draw;
};

}  // namespace

// Builds a distance-kind drag request, runs it, and reports complete and finished separately.
// finished is true only when a value was typed or clicked.
OffsetDistance AskOffsetDistance(const OffsetDistanceRequest& request) {
  ON_3dPoint B = ON_3dPoint::Origin;
  DragValueRequest req;
  req.kind = DragKind::Distance;
  // req holds a pointer to the local B. This stays valid because DragValueInput returns before
  // this function does.
  req.base_point = &B;
  req.first_prompt =
      Text(L"Offset distance or click on CPlan",
           L"CPlan上の適当なところをクリック、数値入力する場合はオフセット距離を入力してEnterキーを押してください");
  req.second_prompt =
      Text(L"Offset distance or move mouse and click",
           L"マウスを移動してクリック、数値入力する場合はオフセット距離を入力してEnterキーを押してください");
  // The lambdas capture request by reference, and the bool argument is ignored. Only the caller's
  // optional callbacks run.
  req.add_options = [&](CRhinoGet& g, bool) {
    if (request.add_options) request.add_options(g);
  };
  req.option_chosen = [&](const CRhinoGet& g, bool) {
    if (request.option_chosen) request.option_chosen(g);
  };
  // Each preview gets the base point DragValueInput passes in and its own copy of request.draw.
  req.make_preview = [&](const ON_3dPoint& base) {
    return std::unique_ptr<CRhinoGetPoint>(new OffsetDragPreview(base, request.draw));
  };
  const DragValue v = DragValueInput(req);
  OffsetDistance out;
  out.complete = v.complete;
  out.finished = v.typed || v.clicked;
  // The distance goes through AppliedValue even when nothing was finished, so callers must check
  // finished first.
  out.distance = AppliedValue(DragKind::Distance, v.v);
  return out;
}

}  // namespace kit
