// The ring fall-off moves (Keiriaram, Cheigeix) and the row fall-off edits
// (Brinoudound, Droubadaix).
#include <algorithm>
#include <cstring>
#include <memory>

#include "kit/transforms/drag.h"
#include "kit/grips/falloff.h"
#include "kit/grips/morph_controls.h"
#include "kit/grips/uv_picker.h"

namespace kit {

namespace {

const ON_Color kWhite(255, 255, 255);

// The count option's name and prompt, each given in English and Japanese.
const TwoTexts kCountName = {L"InfluencedPointsCount", L"影響されるPoint数"};
const TwoTexts kCountPrompt = {L"Influenced points count", L"影響されるPoint数を入力"};

CRhinoCommandOptionName OptionName(const TwoTexts& t) { return CRhinoCommandOptionName(t.english, t.Get()); }

void AddCountOption(CRhinoGet& g, int* N) {
  // The count is kept between 1 and 100 and written straight into *N.
  g.AddCommandOptionInteger(OptionName(kCountName), N, kCountPrompt.Get(), 1, 100);
}

std::vector<CRhinoGripObject*> Picked(const GripSelection& sel) {
  return std::vector<CRhinoGripObject*>(sel.list.m_grips.begin(), sel.list.m_grips.end());
}

// Only the picked grips of the owner stay selected.
void SelectOnly(const CRhinoObject* owner, const std::vector<CRhinoGripObject*>& picked) {
  // Every grip of the owner is deselected before the picks are reselected. This clears the visited
  // marks left by earlier ring growth, which Build needs to start from an empty table.
  if (owner && owner->m_grips)
    for (int i = 0; i < owner->m_grips->GripCount(); i++)
      if (CRhinoGripObject* g = owner->m_grips->Grip(i)) g->Select(false);
  for (CRhinoGripObject* g : picked) g->Select(true);
}

// ---------------------------------------------------------------- rings

struct RingMember {
  const char* name;
  bool reference;  // normals from a reference surface picked first
  TwoTexts p_name, p_prompt;
  double p_default;
  TwoTexts grip_prompt;
  // The colour handed to DrawCaptives when the owner is a morph control.
  ON_Color captive_colour;
};

// Each command finds its row here by its command name, through FindMember.
const RingMember kRingMembers[] = {
    {"Keiriaram", false, {L"ScaleArrangeFactor", L"スケールアレンジ係数"}, {L"Scale arrange factor", L"スケールアレンジ係数を入力"},
     1.0,
     {L"Select base surface points or morph control points to move",
      L"移動させるサーフェスまたは、ケージコントロールの基本ポイントを選択。コマンドヘルプは'H'キー。"},
     kWhite},
    {"Cheigeix", true, {L"ScaleFactor", L"スケール係数"}, {L"Scale factor", L"スケール係数を入力"}, 2.0,
     {L"Select base surface points or morph control points to move",
      L"移動させるサーフェスまたは、モーフコントロールの基本ポイントを選択"},
     ON_Color::UnsetColor},
};

// The drag distance of the last preview frame.
double g_ring_distance = 0.0;

// The drag preview: the distance next to the cursor, a line from the base
// point, the real grips moved with their rings and drawn, and the object
// they make (a brep in white, or a morph control's captives).
class CHalvikGetPoint_Ring : public CRhinoGetPoint {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    // The same signed drag distance is used later for the committed move when the final click is a
    // point.
    const double d = SignedDragDistance(m_base, P);
    g_ring_distance = d;
    CursorValueLabel(dp, P, FormatValueLabel(L"moving factor %f", d, 20));
    dp.SetObjectColor(kWhite);
    dp.DrawLine(m_base, P, kWhite, 0, 0xFFFFFFFF);
    // Apply restores the saved positions and moves the real grips on each frame. Only the grips
    // that actually moved are drawn.
    for (CRhinoGripObject* g : m_rings->Apply(m_owner, *m_saved, m_picked, m_surface, d, m_p))
      dp.DrawPoint(g->Point().point);
    if (!m_owner->m_grips) return;
    // The shape is rebuilt from the current grip positions and is dropped after drawing.
    std::unique_ptr<CRhinoObject> shape(m_owner->m_grips->NewObject());
    if (!shape) return;
    // A morph control shows its captive objects; other owners show the new shape only when it is a
    // brep.
    if (IsMorphControl(m_owner))
      DrawCaptives(dp, m_owner, m_captive_colour);
    else if (const ON_Brep* b = ON_Brep::Cast(shape->Geometry()))
      dp.DrawBrep(*b, kWhite, 1);
  }

  const RingFalloff* m_rings = nullptr;
  CRhinoObject* m_owner = nullptr;
  // The saved positions that every frame restores from, owned by the command's selection.
  const ON_3dPointArray* m_saved = nullptr;
  std::vector<CRhinoGripObject*> m_picked;
  const ON_Surface* m_surface = nullptr;
  ON_3dPoint m_base;
  double m_p = 1.0;
  ON_Color m_captive_colour = kWhite;
};

// ---------------------------------------------------------------- rows

struct RowMember {
  // The command name this row is looked up by.
  const char* name;
  bool rotate;  // rows turned about their axes; else scaled about their centres
  TwoTexts grip_prompt;
  TwoTexts picker_prompt;
  DirectionNames picker_names;
  // The prompt before the base point and the prompt during the drag.
  TwoTexts first_prompt, drag_prompt;
};

const RowMember kRowMembers[] = {
    {"Brinoudound", false,
     {L"Select core surface control point or morth control point to scale",
      L"スケールする中心のサーフェスまたはケージコントロールのポイント列からひとつだけを選択。コマンドヘルプは'H'キー。"},
     {L"Confirm UV direction", L"ＵＶ方向を確認"},
     kFullWidthDirection,
     {L"Scale factor or click on CPlan",
      L"CPlan上の適当なところをクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください"},
     {L"Scale factor or move mouse and click",
      L"マウスを移動してクリック、数値入力する場合はスケール係数を入力してEnterキーを押してください"}},
    {"Droubadaix", true,
     {L"Select core surface control point or morth control point to rotate",
      L"回転させる中心のサーフェスまたはモーフコントロールポイント列からひとつだけを選択。コマンドヘルプは'H'キー。"},
     {L"Confirm UV direction", L"回転方向を確認"},
     kHalfWidthDirection,
     {L"Rotation angle or click on CPlan",
      L"CPlan上の適当なところをクリック、数値入力する場合は回転角度を入力してEnterキーを押してください"},
     {L"Rotation angle or move mouse and click",
      L"マウスを移動してクリック、数値入力する場合は回転角度を入力してEnterキーを押してください"}},
};

// The edit value of the last preview frame: the scale factor, or the
// rotation angle in degrees.
double g_row_value = 0.0;

// Drag distance -> the member's value: factor 1 + 0.1 D (at least 0.01),
// or 10 D degrees.
double DragToValue(bool rotate, double D) { return rotate ? 10.0 * D : std::max(0.01, 1.0 + 0.1 * D); }

// The drag preview: the value next to the cursor, a line from the base
// point, each row's grips as the edit would place them and its centre.
// Turned rows move the real grips; scaled rows are only drawn.
class CHalvikGetPoint_Rows : public CRhinoGetPoint {
 public:
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override {
    const double value = DragToValue(m_rotate, SignedDragDistance(m_base, P));
    g_row_value = value;
    CursorValueLabel(dp, P,
                     m_rotate ? FormatValueLabel(L"rotation angle %f", value, 22)
                              : FormatValueLabel(L"scale factor %f", value, 20));
    dp.SetObjectColor(kWhite);
    dp.DrawLine(m_base, P, ON_Color::UnsetColor, 0, 0xFFFFFFFF);
    for (const auto& [k, row] : m_rows->Rows()) {
      if (row.grips.size() < 2) continue;
      // Each row's transform comes from its distance to the core, so the core row gets the full
      // value.
      const ON_Xform xf = m_rotate ? m_rows->RotationOf(row, value) : m_rows->ScaleOf(row, value, m_p);
      for (CRhinoGripObject* g : row.grips) {
        if (m_rotate) {
          if (row.has_axis) g->MoveGrip(xf);
          dp.DrawPoint(g->Point().point);
        } else {
          // A scaled row is only drawn at its transformed points. The grips themselves stay put
          // until Scale runs.
          dp.DrawPoint(xf * g->Point().point);
        }
      }
      // The row centre is drawn so the pivot of the edit can be seen.
      dp.DrawPoint(row.centre);
    }
  }

  const RowFalloff* m_rows = nullptr;
  bool m_rotate = false;
  ON_3dPoint m_base;
  double m_p = 1.0;
};

template <class Member, size_t n>
const Member* FindMember(const Member (&members)[n], const char* name) {
  // A null name or no match gives null, and the command then fails.
  for (const Member& m : members)
    if (name && std::strcmp(m.name, name) == 0) return &m;
  return nullptr;
}

}  // namespace

// ---------------------------------------------------------------- ring command

CRhinoCommand::result RunRingFalloffMove(const ShellCommand& command, const CRhinoCommandContext& context) {
  const RingMember* member = FindMember(kRingMembers, command.Info().name);
  CRhinoDoc* doc = context.Document();
  if (!member || !doc) return CRhinoCommand::failure;
  // Reset at the start of each run, so an earlier run's last frame is not carried over.
  g_ring_distance = 0.0;
  int N = 1;
  double p = member->p_default;
  RingFalloff rings;

  // Cheigeix: the reference surface, locked while the grips are picked.
  const ON_Surface* reference = nullptr;
  std::unique_ptr<ScopedObjectLock> lock;
  if (member->reference) {
    const CRhinoObject* ref_object = PickReferenceSurface(command, &reference);
    if (!ref_object) return CRhinoCommand::failure;
    lock = std::make_unique<ScopedObjectLock>(*doc, ref_object);
  }

  // The reference variant gets no command handle, while the plain variant passes it.
  GripPickRequest req = GripPickRequest::Of(member->reference ? GripVariant::B : GripVariant::A);
  req.prompt = member->grip_prompt;
  req.command = member->reference ? nullptr : &command;
  req.reference_surface = reference;
  // The pick fills sel.saved, which every preview frame and the final Apply restore from.
  req.save_positions = true;
  GripSelection sel;
  const GripPickOutcome pick = SingleSurfaceGripPick(req, sel);
  // The reference surface is unlocked right after the pick, whatever its outcome.
  if (lock) lock->Unlock();
  if (!pick.proceed) return pick.result;
  CRhinoObject* owner = sel.owner;
  const std::vector<CRhinoGripObject*> picked = Picked(sel);

  // Both prompts share these options, which write straight into N and p.
  auto add_options = [&](CRhinoGet& g) {
    AddCountOption(g, &N);
    g.AddCommandOptionNumber(OptionName(member->p_name), &p, member->p_prompt.Get());
  };

  // The distance: typed, or dragged from a clicked base point (the origin
  // when 0 is typed).
  double d = 0.0;
  ON_3dPoint B = ON_3dPoint::Origin;
  for (;;) {
    CRhinoGetPoint gp;
    gp.SetCommandPrompt(Text(L"Moving distance or click on CPlan",
                             L"CPlan上の適当なところをクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
    gp.AcceptNumber(true, true);
    add_options(gp);
    const CRhinoGet::result r = gp.GetPoint();
    // Choosing an option only re-prompts with the new value.
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::number) {
      d = gp.Number();
      break;
    }
    if (r == CRhinoGet::point) {
      B = gp.Point();
      break;
    }
    return CRhinoCommand::failure;
  }
  // The rings are built only once the count from the first prompt is final.
  rings.Build(owner, picked, N);

  // A typed non-zero distance skips the drag preview. Otherwise the loop repeats only when an
  // option changes.
  while (d == 0.0) {
    CHalvikGetPoint_Ring gp;
    gp.m_rings = &rings;
    gp.m_owner = owner;
    gp.m_saved = &sel.saved;
    gp.m_picked = picked;
    gp.m_surface = sel.work_surface;
    gp.m_base = B;
    gp.m_p = p;
    gp.m_captive_colour = member->captive_colour;
    gp.SetCommandPrompt(Text(L"Moving distance or move mouse and click",
                             L"マウスを移動してクリック、数値入力する場合は移動距離を入力してEnterキーを押してください"));
    gp.AcceptNumber(true, true);
    add_options(gp);
    const CRhinoGet::result r = gp.GetPoint();
    if (r == CRhinoGet::option) {
      // The rings again from an empty table with the new count.
      RestoreGripPositions(owner, sel.saved);
      SelectOnly(owner, picked);
      rings.Build(owner, picked, N);
      doc->Redraw();
      continue;
    }
    if (r == CRhinoGet::number) {
      d = gp.Number();
    } else if (r == CRhinoGet::point) {
      d = SignedDragDistance(B, gp.Point());
      RhinoApp().Print(L"MovingDistance is %f", d);
    } else {
      // On cancel d stays 0, so the Apply below restores the saved positions with a zero move
      // before the commit.
      SelectOnly(owner, picked);
    }
    break;
  }

  // The final move is made from the saved positions, so the last preview frame does not add to it.
  rings.Apply(owner, sel.saved, picked, sel.work_surface, d, p);
  GripOwnerCommit(*doc, owner, CommitFlagsOf(GripVariant::A));
  return CRhinoCommand::success;
}

// ---------------------------------------------------------------- row command

CRhinoCommand::result RunRowFalloffEdit(const ShellCommand& command, const CRhinoCommandContext& context) {
  const RowMember* member = FindMember(kRowMembers, command.Info().name);
  CRhinoDoc* doc = context.Document();
  if (!member || !doc) return CRhinoCommand::failure;
  const bool rotate = member->rotate;
  // The value that leaves rows unchanged: an angle of 0 or a factor of 1.
  const double neutral = rotate ? 0.0 : 1.0;
  // The direction is asked for only on the first pass and then reused.
  bool v_direction = true;  // kept for the run
  RowFalloff rows;
  DirectionPicker picker;
  picker.prompt = member->picker_prompt;
  picker.japanese = member->picker_names;

  CRhinoGetObject go;  // one getter for the run: later picks start empty
  // Each pass edits one core row and then starts a new pick. The loop ends only through the
  // returns of the pick or the first prompt.
  for (int pass = 0;; pass++) {
    double value = neutral;
    double p = 1.0;
    g_row_value = neutral;

    GripPickRequest req = GripPickRequest::Of(GripVariant::C);
    req.prompt = member->grip_prompt;
    req.command = &command;
    req.repeat_pass = pass > 0;
    GripSelection sel;
    const GripPickOutcome pick = SingleSurfaceGripPick(req, sel, &go);
    if (!pick.proceed) return pick.result;
    if (pass == 0) PickDirection(picker, sel.work_surface, &v_direction);
    // Closure is taken from this pass's surface in the kept direction.
    const bool closed = RowsAreClosed(sel.work_surface, v_direction);
    int N = 1;

    // The value: typed, or dragged from a clicked base point.
    ON_3dPoint B = ON_3dPoint::Origin;
    bool drag = false;
    for (;;) {
      CRhinoGetPoint gp;
      gp.SetCommandPrompt(member->first_prompt.Get());
      gp.AcceptNumber(true, true);
      AddCountOption(gp, &N);
      // The shape factor is offered only for scaling, because the rotation weight does not take p.
      if (!rotate)
        gp.AddCommandOptionNumber(OptionName({L"ScaleShapeFector", L"スケールアレンジ係数"}), &p,
                                  Text(L"Scale shape factor", L"スケールアレンジ係数を入力"));
      const CRhinoGet::result r = gp.GetPoint();
      if (r == CRhinoGet::option) continue;
      if (r == CRhinoGet::number) {
        value = gp.Number();  // a factor, or degrees (a tenth of it times ten)
        break;
      }
      if (r == CRhinoGet::point) {
        B = gp.Point();
        drag = true;
        break;
      }
      return CRhinoCommand::failure;
    }
    // The picked core is the first selected grip. Component 0 (first CV index) is used when
    // v_direction is set.
    rows.Build(sel.Grip(0), v_direction ? 0 : 1, N, RowReach::Below, RowShape::Curves, closed);

    // With a base point, the drag preview sets the value. A typed number is taken as the value
    // directly, and a cancel leaves the rows unchanged.
    if (drag) {
      doc->Redraw();
      CHalvikGetPoint_Rows gp;
      gp.m_rows = &rows;
      gp.m_rotate = rotate;
      gp.m_base = B;
      gp.m_p = p;
      gp.SetCommandPrompt(member->drag_prompt.Get());
      gp.AcceptNumber(true, true);
      const CRhinoGet::result r = gp.GetPoint();
      if (r == CRhinoGet::number) {
        value = gp.Number();
      } else if (r == CRhinoGet::point) {
        value = DragToValue(rotate, SignedDragDistance(B, gp.Point()));
        RhinoApp().Print(rotate ? L"Rotation angle is %f\n" : L"scale factor is %f\n", value);
      } else {
        value = neutral;
      }
    }

    if (rotate)
      rows.Rotate(value);
    else
      rows.Scale(value, p);
    GripOwnerCommit(*doc, sel.owner, CommitFlagsOf(GripVariant::C));
    // The rows are cleared and the selection emptied so the next pass starts from nothing.
    rows.Clear();
    doc->UnselectAll();
    doc->Redraw();
  }
}

}  // namespace kit
