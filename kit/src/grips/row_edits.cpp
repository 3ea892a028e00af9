// Control-point rows and the twist and scale commands.
#include "kit/grips/row_edits.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "kit/grips/curve_centres.h"
#include "kit/transforms/drag.h"
#include "kit/grips/row_settings.h"
#include "kit/grips/seam_twins.h"

namespace kit {

namespace {

// Colour of every line, point and axis curve the drag preview draws.
const ON_Color kWhite(255, 255, 255);

// Copies the grip's first control-point index into `at`. It returns false for a null grip or one
// reporting no CV indices, and then leaves `at` untouched.
bool FirstIndex(const CRhinoGripObject* grip, ON_2dex* at) {
  ON_SimpleArray<ON_2dex> cvs;
  if (!grip || grip->GetCVIndices(cvs) < 1) return false;
  *at = cvs[0];
  return true;
}

}  // namespace

// The V direction takes the first index (i) as the row, the other direction takes the second (j),
// and -1 means the grip has no index. For example, a grip at (3, 5) is in row 3 for V and in row 5
// for U.
int GripRowIndex(const CRhinoGripObject* grip, bool v_direction) {
  ON_2dex at;
  if (!FirstIndex(grip, &at)) return -1;
  return v_direction ? at.i : at.j;
}

// A null owner gives an empty list, and null entries in the owner's grip array are dropped.
std::vector<CRhinoGripObject*> OwnerGrips(const CRhinoObject* owner) {
  std::vector<CRhinoGripObject*> out;
  if (!owner) return out;
  ON_SimpleArray<CRhinoGripObject*> grips;
  owner->GetGrips(grips);
  for (CRhinoGripObject* g : grips)
    if (g) out.push_back(g);
  return out;
}

// Each count is the largest index seen plus one, and grips without an index are skipped, so an
// owner with no indexed grips gives 0 rows and 0 points. With indices up to (4, 7) in the V
// direction this gives 5 rows of 8 points.
RowCounts CountRows(const CRhinoObject* owner, bool v_direction) {
  int imax = -1, jmax = -1;
  for (const CRhinoGripObject* g : OwnerGrips(owner)) {
    ON_2dex at;
    if (!FirstIndex(g, &at)) continue;
    imax = std::max(imax, at.i);
    jmax = std::max(jmax, at.j);
  }
  RowCounts c;
  c.rows = (v_direction ? imax : jmax) + 1;
  c.points = (v_direction ? jmax : imax) + 1;
  return c;
}

// Averages each row's base points as they stand at the pick, before any move, so every later
// transform of a pass pivots on fixed centres.
std::vector<ON_3dPoint> RowCentresAtPick(const CRhinoObject* owner, bool v_direction, const RowCounts& counts) {
  // A negative row count clamps to no rows.
  const size_t n = (size_t)std::max(counts.rows, 0);
  std::vector<std::vector<CRhinoGripObject*>> rows(n);
  for (CRhinoGripObject* g : OwnerGrips(owner)) {
    const int r = GripRowIndex(g, v_direction);
    // Grips with no index or with a row outside 0..rows-1 join no row and add to no centre.
    if (r >= 0 && r < counts.rows) rows[(size_t)r].push_back(g);
  }
  std::vector<ON_3dPoint> sums(n, ON_3dPoint(0, 0, 0));
  for (size_t r = 0; r < n; r++) {
    // A closed row's seam point stored twice counts once.
    const std::vector<CRhinoGripObject*> once = OncePerSeamPoint(rows[r]);
    ON_3dPoint& s = sums[r];
    for (const CRhinoGripObject* g : once) {
      const ON_3dPoint p = g->BasePoint();
      s = ON_3dPoint(s.x + p.x, s.y + p.y, s.z + p.z);
    }
    // The divisor is the row's point count minus the seam duplicates dropped. A closed row of 8
    // stored points with one twin pair sums 7 points and divides by 7. When the divisor is not
    // positive it falls back to 1, leaving the sum undivided.
    const int R = counts.points - (int)(rows[r].size() - once.size());
    const double d = R > 0 ? R : 1;
    s = ON_3dPoint(s.x / d, s.y / d, s.z / d);
  }
  return sums;
}

// Gives each row touched by `grips` once, in first-seen order, and ignores grips without an index.
std::vector<int> DistinctRows(const std::vector<CRhinoGripObject*>& grips, bool v_direction) {
  std::vector<int> rows;
  for (const CRhinoGripObject* g : grips) {
    const int r = GripRowIndex(g, v_direction);
    if (r >= 0 && std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
  }
  return rows;
}

// Compares on GripRowIndex, so a `row` of -1 gathers the grips that have no index.
std::vector<CRhinoGripObject*> RowGrips(const CRhinoObject* owner, int row, bool v_direction) {
  std::vector<CRhinoGripObject*> out;
  for (CRhinoGripObject* g : OwnerGrips(owner))
    if (GripRowIndex(g, v_direction) == row) out.push_back(g);
  return out;
}

// Extends a partial pick to whole rows by selecting every grip of the owner whose row matches any
// row of `grips`.
void SelectRowsOf(const CRhinoObject* owner, const std::vector<CRhinoGripObject*>& grips, bool v_direction) {
  const std::vector<int> rows = DistinctRows(grips, v_direction);
  for (CRhinoGripObject* g : OwnerGrips(owner))
    if (std::find(rows.begin(), rows.end(), GripRowIndex(g, v_direction)) != rows.end())
      g->Select(true, true, true, false);
}

// `add_options` runs before the prompt so callers can add options to it. Only number, point and
// option answers set `v`; any other result of GetPoint leaves `v` at its defaults, and RunRowEdit
// ends the command on those.
FirstValue AskFirstValue(const wchar_t* prompt, double default_number,
                         const std::function<void(CRhinoGetPoint&)>& add_options) {
  CRhinoGetPoint gp;
  gp.SetCommandPrompt(prompt);
  gp.SetDefaultNumber(default_number);
  gp.AcceptNumber();
  if (add_options) add_options(gp);
  FirstValue v;
  switch (gp.GetPoint()) {
    case CRhinoGet::number:
      v.answer = ValueAnswer::Number;
      v.number = gp.Number();
      break;
    case CRhinoGet::point:
      v.answer = ValueAnswer::Point;
      v.point = gp.Point();
      break;
    case CRhinoGet::option:
      v.answer = ValueAnswer::Option;
      break;
    default:
      break;
  }
  return v;
}

// ---------------------------------------------------------------- twist and scale

RowEditCommand RowEditCommand::Twist() {
  // In the twist preset the SelectAll toggle is offered in the direction picker, and values are
  // angles in degrees.
  RowEditCommand c;
  c.kind = RowEditKind::Twist;
  c.grip_prompt = {L"Select surface points or morph points to rotate",
                   L"回転させるサーフェスまたはモーフのポイントを選択。コマンドヘルプは'H'キー。"};
  c.picker.prompt = {L"Confirm UV direction", L"回転方向を確認"};
  c.picker.japanese = kMixedWidthDirection;
  c.select_all = {L"SelectAll", L"いまの方向のコントロールポイントをすべて選択"};
  c.first_prompt = {L"Rotation angle or click on CPlan.Default angle",
                    L"CPlan上の適当なところをクリック、数値入力する場合は回転角度を入力してEnterキーを押してください。"
                    L"デフォルト・アングル"};
  c.drag_prompt = {L"Rotation angle or move mouse and click.Default angle",
                   L"マウスを移動してクリック、数値入力する場合は回転角度を入力してEnterキーを押してください。"
                   L"デフォルト・アングル"};
  c.click_report = L"Rotate angle is %f\n";
  c.label = L"rotation angle %f";
  c.label_cut = 22;
  return c;
}

RowEditCommand RowEditCommand::Scale() {
  // Unlike twist, scale uses full-width direction names, redraws after each picker answer, and
  // offers SelectAll at the value prompt instead of in the picker.
  RowEditCommand c;
  c.kind = RowEditKind::Scale;
  c.grip_prompt = {L"Select surface points or morph points to scale",
                   L"スケールをかけるサーフェスまたはモーフのポイントを選択。コマンドヘルプは'H'キー。"};
  c.picker.prompt = {L"Confirm UV direction", L"ＵＶ方向を確認"};
  c.picker.japanese = kFullWidthDirection;
  c.picker.redraw_after_each = true;
  c.select_all = {L"SelectAll", L"この方向のコントロールポイントをすべて選択"};
  c.first_prompt = {L"Scale factor or click on CPlan.Default scale factor",
                    L"CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください。"
                    L"デフォルト・スケール係数:"};
  c.drag_prompt = {L"Scale factor or move mouse and click.Default scale factor",
                   L"マウスを移動してクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください。"
                   L"デフォルト・スケール係数:"};
  c.click_report = L"scale factor is %f\n";
  c.label = L"scale factor %f";
  c.label_cut = 20;
  return c;
}

namespace {

// What one pass works on: the picked grips, their row centres (at the pick)
// and the surface's axis curve.
struct RowPass {
  RowEditKind kind = RowEditKind::Twist;
  std::vector<CRhinoGripObject*> picked;
  std::vector<ON_3dPoint> centres;  // per row
  bool v = true;
  // Points into the IsoAverage that RunRowEdit keeps for one pass, and stays valid only while that
  // object lives.
  const ON_NurbsCurve* axis = nullptr;

  // Falls back to the grip's own base point when its row is unknown or has no centre.
  ON_3dPoint CentreOf(const CRhinoGripObject* g) const {
    const int r = GripRowIndex(g, v);
    return r >= 0 && r < (int)centres.size() ? centres[(size_t)r] : g->BasePoint();
  }
  // The grip's transform for `value` (degrees or factor); `pivot` receives
  // the axis point (twist) or the row centre (scale).
  ON_Xform XformOf(const CRhinoGripObject* g, double value, ON_3dPoint* pivot) const {
    const ON_3dPoint C = CentreOf(g);
    // Scale always scales uniformly about the row centre. A twist with no axis curve gives the
    // identity, with the centre as pivot.
    if (kind == RowEditKind::Scale || !axis) {
      *pivot = C;
      return kind == RowEditKind::Scale ? ON_Xform::ScaleTransformation(C, value) : ON_Xform::IdentityTransformation;
    }
    // If the closest-point search fails, t stays at the domain start, so the pivot becomes the
    // axis start.
    double t = axis->Domain().Min();
    axis->GetClosestPoint(C, &t);
    const ON_3dPoint P = axis->PointAt(t);
    ON_3dVector T = axis->TangentAt(t);
    T.Unitize();
    *pivot = P;
    // The rotation axis is the unit tangent at the axis point nearest the row centre. Degrees are
    // turned into radians, so 90 becomes π/2.
    return ON_Xform::RotationTransformation(value * ON_PI / 180.0, T, P);
  }
  // Each picked grip gets its own transform, since rows differ in centre and pivot; the pivot
  // output is discarded.
  void Move(double value) const {
    ON_3dPoint pivot;
    for (CRhinoGripObject* g : picked) g->MoveGrip(XformOf(g, value, &pivot));
  }
};

// The value a drag gives: 10 d degrees, or the factor 1 + 0.1 d (at least 0.01).
double DragToValue(RowEditKind kind, double d) {
  // For example, a drag of d = 3 gives 30° or a factor of 1.3, and d = -12 gives max(0.01, -0.2) =
  // 0.01.
  if (kind == RowEditKind::Twist) return 10.0 * d;
  return std::max(0.01, 1.0 + 0.1 * d);
}

// The drag preview: the value next to the cursor, a line from the base
// point, and the picked grips moved for real.
class RowDragPreview : public CRhinoGetPoint {
 public:
  // Keeps references to `cmd` and `pass`, so both must outlive the preview. `value` is written
  // each frame, so the caller sees the last previewed value.
  RowDragPreview(const RowEditCommand& cmd, const RowPass& pass, const ON_3dPoint& base, double* value)
      : m_command(cmd), m_pass(pass), m_base(base), m_value(value) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    *m_value = DragToValue(m_command.kind, SignedDragDistance(m_base, P));
    CursorValueLabel(dp, P, FormatValueLabel(m_command.label, *m_value, m_command.label_cut));
    dp.SetObjectColor(kWhite);
    dp.DrawLine(m_base, P, kWhite);
    for (CRhinoGripObject* g : m_pass.picked) {
      ON_3dPoint pivot;
      // Each frame moves the grips with the transform for the current value, then draws the moved
      // point and its pivot.
      g->MoveGrip(m_pass.XformOf(g, *m_value, &pivot));
      dp.DrawPoint(g->Point().point, 3, 0, kWhite);
      dp.DrawPoint(pivot, 3, 0, kWhite);
      // The axis curve is drawn inside the grip loop, once per picked grip.
      if (m_pass.axis) dp.DrawNurbsCurve(*m_pass.axis, kWhite);
    }
    // Redraws the active document so the moved grips show between frames.
    if (CRhinoDoc* doc = RhinoApp().ActiveDoc()) doc->Redraw();
  }

 private:
  const RowEditCommand& m_command;
  const RowPass& m_pass;
  ON_3dPoint m_base;
  double* m_value;
};

}  // namespace

// Runs pass after pass until the pick declines (its result is returned), the pick has no work
// surface (failure) or the first value is cancelled (nothing). Each pass picks grips, reads
// settings, asks the direction on the first pass, computes centres and axis, asks a value, may
// drag, then moves, commits, saves and unselects. `factor` carries the last scale factor in and
// out; a null `factor` uses a local one.
CRhinoCommand::result RunRowEdit(const RowEditCommand& cmd, const ShellCommand& command, CRhinoDoc& doc,
                                 double* factor) {
  const bool twist = cmd.kind == RowEditKind::Twist;
  double local_factor = 0.0;
  if (!factor) factor = &local_factor;
  bool v = true;            // the run's direction
  bool select_all = false;  // SelectAll toggle
  bool extended = false;    // twist: the pick was just extended to whole rows
  bool preselected = false;  // the next pick takes the selected grips
  // The direction is asked only while this is 0, and the scale SelectAll restart sets it back to
  // 0.
  int passes = 0;
  double default_angle = 0.0;

  for (;;) {
    GripPickRequest req = GripPickRequest::Of(GripVariant::B);
    req.prompt = cmd.grip_prompt;
    req.command = &command;
    req.surfaceless_brep = SurfacelessBrep::Refuse;  // a polysurface has no rows to edit
    // Later picks are marked as repeats, except right after this code itself selected whole rows.
    req.repeat_pass = passes > 0 && !preselected;
    preselected = false;
    GripSelection sel;
    const GripPickOutcome pick = SingleSurfaceGripPick(req, sel);
    if (!pick.proceed) return pick.result;
    if (!sel.work_surface) return CRhinoCommand::failure;

    RowSettings settings;
    settings.angle = default_angle;
    // Twist takes the remembered angle from the settings file when it reads, otherwise it keeps
    // the previous pass's angle.
    if (twist && settings.Read(RowSettingsReader::Rotation)) default_angle = settings.angle;

    if (passes == 0) {
      DirectionPicker picker = cmd.picker;
      // The twist's SelectAll toggle writes straight into `select_all`.
      if (twist) picker.extra.push_back({cmd.select_all, {L"No", L"いいえ"}, {L"Yes", L"はい"}, &select_all});
      PickDirection(picker, sel.work_surface, &v);
    }
    passes++;

    RowPass pass;
    pass.kind = cmd.kind;
    pass.v = v;
    pass.picked.assign(sel.list.m_grips.begin(), sel.list.m_grips.end());
    pass.centres = RowCentresAtPick(sel.owner, v, CountRows(sel.owner, v));
    // `axis` owns the curve that pass.axis points to, until the end of this iteration.
    const IsoAverage axis = AverageIsoCurve(*sel.work_surface, v);
    pass.axis = axis.curve.get();

    // On the first SelectAll twist pass the pick grows to whole rows, and the loop restarts so the
    // next pick takes that selection. `extended` stops this repeating until a value has been
    // applied.
    if (twist && select_all && !extended) {
      SelectRowsOf(sel.owner, pass.picked, v);
      extended = true;
      preselected = true;
      doc.Redraw();
      continue;
    }

    if (!twist) {
      settings.factor = *factor;
      // The last factor is the fallback; a successful file read replaces it.
      if (settings.Read(RowSettingsReader::Scale)) *factor = settings.factor;
    }

    // First value prompt.
    double value = 0.0;  // degrees or factor
    ON_3dPoint B = ON_3dPoint::Origin;
    bool clicked = false, restart = false;
    for (;;) {
      const FirstValue first =
          twist ? AskFirstValue(cmd.first_prompt.Get(), default_angle)
                : AskFirstValue(cmd.first_prompt.Get(), settings.OfferedFactor(), [&](CRhinoGetPoint& gp) {
                    gp.AddCommandOptionToggle(CRhinoCommandOptionName(cmd.select_all.english, cmd.select_all.Get()),
                                              CRhinoCommandOptionValue(L"No", Text(L"No", L"いいえ")),
                                              CRhinoCommandOptionValue(L"Yes", Text(L"Yes", L"はい")), select_all,
                                              &select_all);
                  });
      if (first.answer == ValueAnswer::Option) {
        // Twist adds no options of its own, so an option answer just asks again.
        if (twist) continue;
        // The scale SelectAll option grows the pick to rows when toggled on and clears the toggle.
        // It then restarts with passes = 0, so the direction is asked again and the selected grips
        // are taken.
        if (select_all) SelectRowsOf(sel.owner, pass.picked, v);
        select_all = false;
        doc.Redraw();
        restart = true;
        break;
      }
      if (first.answer == ValueAnswer::Number) {
        value = first.number;
      } else if (first.answer == ValueAnswer::Point) {
        B = first.point;
        clicked = true;
      } else {
        return CRhinoCommand::nothing;
      }
      break;
    }
    if (restart) {
      passes = 0;
      preselected = true;
      continue;
    }
    extended = false;

    // Drag prompt.
    if (twist ? value == 0.0 : clicked) {
      // The starting value is replaced by the preview on the first frame.
      double dragged = twist ? 0.0 : *factor;
      RowDragPreview gp(cmd, pass, B, &dragged);
      gp.SetCommandPrompt(cmd.drag_prompt.Get());
      gp.SetDefaultNumber(twist ? default_angle : settings.OfferedFactor());
      gp.AcceptNumber();
      const CRhinoGet::result r = gp.GetPoint();
      // A typed number is used as is. A click is converted like the preview and printed, and any
      // other result gives the neutral 0° or factor 1.
      if (r == CRhinoGet::number) {
        value = gp.Number();
      } else if (r == CRhinoGet::point) {
        value = DragToValue(cmd.kind, SignedDragDistance(B, gp.Point()));
        RhinoApp().Print(cmd.click_report, value);
      } else {
        value = twist ? 0.0 : 1.0;
      }
    }
    // Passes the applied scale factor back to the caller.
    if (!twist) *factor = value;

    pass.Move(value);
    GripOwnerCommit(doc, sel.owner, CommitFlagsOf(GripVariant::C));

    // The applied value becomes the next default and is saved with the settings.
    if (twist) {
      default_angle = value;
      settings.angle = value;
    } else {
      settings.factor = value;
    }
    settings.Write();
    // Unselecting makes the next pass start from an empty pick.
    doc.UnselectAll();
    doc.Redraw();
  }
}

}  // namespace kit
