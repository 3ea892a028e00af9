// The base-surface transform engine: mode loop, object prompts, base pick,
// value modes and the Move mode.
#include "kit/transforms/transform_engine.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "kit/transforms/drag.h"
#include "kit/transforms/mode_previews.h"

namespace kit {

namespace {

// Option names and values carry the English text and the local one; in the
// English interface both are English.
CRhinoCommandOptionName OptionName(const wchar_t* english, const wchar_t* japanese) {
  return CRhinoCommandOptionName(english, IsJapanese() ? japanese : english);
}
CRhinoCommandOptionValue OptionValue(const wchar_t* english, const wchar_t* japanese) {
  return CRhinoCommandOptionValue(english, IsJapanese() ? japanese : english);
}
CRhinoCommandOptionValue NoValue() { return OptionValue(L"No", L"いいえ"); }
CRhinoCommandOptionValue YesValue() { return OptionValue(L"Yes", L"はい"); }

// The list holds the modes 0 to mode_count - 1 in enum order. The profile's mode_count can leave
// out later modes, and ChosenMode maps the chosen index back the same way.
int AddModeList(CRhinoGet& getter, int mode_count, EngineMode current) {
  std::vector<CRhinoCommandOptionValue> values;
  for (int i = 0; i < mode_count; i++) {
    const EngineMode mode = static_cast<EngineMode>(i);
    values.push_back(CRhinoCommandOptionValue(ModeEnglishName(mode), ModeLocalName(mode)));
  }
  return getter.AddCommandOptionList(OptionName(L"Mode", L"動作モード"), mode_count, values.data(),
                                     static_cast<int>(current));
}

// The value modes' OnEdge toggle (also the Move's target-edge toggle).
int AddOnEdgeToggle(CRhinoGet& getter, bool* flag) {
  return getter.AddCommandOptionToggle(OptionName(L"OnEdge", L"オンエッジ"), NoValue(), YesValue(), *flag, flag);
}

// The Move's source-edge toggle: "OnEdge" in English, "ピックエッジ" with the
// English name "PickEdge" in Japanese.
int AddSourceEdgeToggle(CRhinoGet& getter, bool* flag) {
  const CRhinoCommandOptionName name =
      IsJapanese() ? CRhinoCommandOptionName(L"PickEdge", L"ピックエッジ") : CRhinoCommandOptionName(L"OnEdge", L"OnEdge");
  return getter.AddCommandOptionToggle(name, NoValue(), YesValue(), *flag, flag);
}

const wchar_t* ObjectPromptText(EngineMode mode) {
  switch (mode) {
    case EngineMode::Move:
      return Text(L"Select objects to orient", L"移動するオブジェクトを選択。コマンドヘルプは'H'キー。");
    case EngineMode::Scale:
      return Text(L"Select objects to scale", L"スケールするオブジェクトを選択。コマンドヘルプは'H'キー。");
    case EngineMode::Rotate:
      return Text(L"Select objects to rotate", L"回転させるオブジェクトを選択。コマンドヘルプは'H'キー。");
    case EngineMode::OneDScale:
      return Text(L"Select objects to scale 1D", L"１Ｄスケールするオブジェクトを選択。コマンドヘルプは'H'キー。");
    case EngineMode::TwoDScale:
      return Text(L"Select objects to scale 2D", L"２Ｄスケールするオブジェクトを選択。コマンドヘルプは'H'キー。");
    case EngineMode::UVScale:
      return Text(L"Select objects to scale UV direction",
                  L"ＵＶ方向にスケールするオブジェクトを選択。コマンドヘルプは'H'キー。");
    case EngineMode::NormalDirectionMove:
      return Text(L"Select objects to move normal direction",
                  L"法線方向に移動させるオブジェクトを選択。コマンドヘルプは'H'キー。");
    case EngineMode::Flip:
      return Text(L"Select objects to flip", L"反転させるオブジェクトを選択。コマンドヘルプは'H'キー。");
  }
  return L"";
}

void Unselect(const CRhinoObjRef& ref) {
  if (const CRhinoObject* object = ref.Object()) const_cast<CRhinoObject*>(object)->Select(false, true, true, false);
}

// Geometry filters of the prompts.
constexpr unsigned int kObjectFilter = ON::curve_object | ON::surface_object | ON::polysrf_filter;  // 0x20000C
constexpr unsigned int kMoveObjectFilter = kObjectFilter | ON::point_object;                       // 0x20000D
constexpr unsigned int kBaseBrepFilter = ON::surface_object | ON::polysrf_filter;                  // 0x200008
constexpr unsigned int kEdgeOrVertexFilter = ON::curve_object | ON::brepvertex_filter;             // 0x100004

// One round of an edge-or-vertex prompt: edges and vertices of breps, with
// the toggle (`add_toggle` on `flag`) that switches the prompt off.
CRhinoGet::result AskEdgeOrVertex(CRhinoGetObject& getter, const wchar_t* prompt, int (*add_toggle)(CRhinoGet&, bool*),
                                  bool* flag) {
  getter.SetCommandPrompt(prompt);
  getter.SetGeometryFilter(kEdgeOrVertexFilter);
  // The edge_curve filter limits curve picks to brep edges, and exactly one pick is taken.
  getter.SetGeometryAttributeFilter(CRhinoGetObject::edge_curve);
  add_toggle(getter, flag);
  return getter.GetObjects(1, 1);
}

}  // namespace

namespace {

// How a prompt or a pass ended.
struct Outcome {
  // Continue goes on with the pass, Again asks the same prompt again, SwitchMode enters mode, and
  // End ends the run with result.
  enum Kind { Continue, Again, SwitchMode, End } kind = Continue;
  EngineMode mode = EngineMode::Move;
  CRhinoCommand::result result = CRhinoCommand::failure;
  static Outcome Go() { return {}; }
  static Outcome Repeat() { Outcome o; o.kind = Again; return o; }
  static Outcome Switch(EngineMode m) { Outcome o; o.kind = SwitchMode; o.mode = m; return o; }
  static Outcome Finish(CRhinoCommand::result r) { Outcome o; o.kind = End; o.result = r; return o; }
};

// One run; the base goes with it on every way out.
class EngineRun {
 public:
  EngineRun(const ShellCommand& command, const EngineProfile& profile, CRhinoDoc& doc)
      : m_command(command), m_profile(profile), m_doc(doc) {}

  // The outer loop runs once per mode and resets per-mode state on entry. The inner loop repeats
  // object prompt and pass until a mode switch or an End.
  CRhinoCommand::result Run() {
    m_mode = FirstPrompt();
    for (;;) {
      EnterMode();
      for (;;) {
        CRhinoGetObject go;
        const Outcome prompt = ObjectPrompt(go);
        if (prompt.kind == Outcome::Again) continue;
        if (prompt.kind == Outcome::End) return prompt.result;
        if (prompt.kind == Outcome::SwitchMode) {
          m_mode = prompt.mode;
          break;
        }
        // The base is asked once, after the first object pick of the run; a failed base pick ends
        // the run.
        if (!m_base.IsSet() && !PickBase()) return CRhinoCommand::failure;
        const Outcome pass = m_mode == EngineMode::Move ? MovePass(go) : ValuePass(go);
        // A pass that does not end the run returns to the object prompt of the same mode.
        if (pass.kind == Outcome::End) return pass.result;
      }
    }
  }

 private:
  int Index(EngineMode mode) const { return static_cast<int>(mode); }

  // "Mode change": the chosen mode, Move after anything else.
  EngineMode FirstPrompt() {
    // Enter or anything other than a list option starts in Move.
    CRhinoGetOption getter;
    getter.SetCommandPrompt(Text(L"Mode change", L"動作モード変更"));
    getter.AcceptNothing(true);
    AddModeList(getter, m_profile.mode_count, EngineMode::Move);
    if (getter.GetOption() == CRhinoGet::option) return ChosenMode(getter, EngineMode::Move);
    return EngineMode::Move;
  }

  EngineMode ChosenMode(const CRhinoGet& getter, EngineMode fallback) const {
    const CRhinoCommandOption* option = getter.Option();
    if (!option || option->m_type != CRhinoCommandOption::list_option) return fallback;
    const int index = option->m_list_option_current;
    // An index outside the profile's modes keeps the fallback mode.
    if (index < 0 || index >= m_profile.mode_count) return fallback;
    return static_cast<EngineMode>(index);
  }

  void EnterMode() {
    // Copy and the two Move edge toggles reset on every mode entry. The per-mode OnEdge and pass
    // count reset only for edge-aware modes, Move and Flip.
    m_copy = m_source_edge = m_target_edge = false;
    const int m = Index(m_mode);
    if (IsEdgeAwareMode(m_mode) || m_mode == EngineMode::Move || m_mode == EngineMode::Flip) {
      m_on_edge[m] = false;
      m_pass[m] = 0;
    }
    // Rotate's reference point restarts at the origin on each entry to the mode and is kept across
    // its passes.
    if (m_mode == EngineMode::Rotate) m_B[m] = ON_3dPoint::Origin;
  }

  Outcome ObjectPrompt(CRhinoGetObject& go) {
    const bool move = m_mode == EngineMode::Move;
    go.SetCommandPrompt(ObjectPromptText(m_mode));
    if (m_profile.pass_counters) {
      // Flip has no prompt between the pick and the transform, and the
      // flipped objects stay selected: taking them again as a preselection
      // would flip them back and forth without end.
      const bool counted = move || IsEdgeAwareMode(m_mode) || m_mode == EngineMode::Flip;
      // After the first counted pass of a mode, preselected objects are no longer taken.
      if (counted && m_pass[Index(m_mode)] >= 1) go.EnablePreSelect(false, true);
      go.EnableAlreadySelectedObjectSelect(false);
      if (!move) go.EnableGroupSelect(true);
    } else if (move) {
      go.EnablePreSelect(false, true);
    } else {
      go.EnableAlreadySelectedObjectSelect(false);
      go.EnableGroupSelect(true);
    }
    go.SetGeometryFilter(move ? kMoveObjectFilter : kObjectFilter);
    go.AcceptString(true);
    AddModeList(go, m_profile.mode_count, m_mode);
    if (move && m_profile.edge_options) AddSourceEdgeToggle(go, &m_source_edge);

    switch (go.GetObjects(1, 0)) {
      case CRhinoGet::option: {
        const CRhinoCommandOption* option = go.Option();
        if (option && option->m_type == CRhinoCommandOption::list_option)
          return Outcome::Switch(ChosenMode(go, m_mode));
        return Outcome::Repeat();  // a toggle: asked again
      }
      case CRhinoGet::string:
        m_command.HelpKey(go.String());
        return Outcome::Repeat();
      case CRhinoGet::object:
        // An object result with no objects ends the run with failure.
        if (go.ObjectCount() < 1) return Outcome::Finish(CRhinoCommand::failure);
        return Outcome::Go();
      default:
        // Escape or Enter ends the run: Scale passes on the getter's own command result, and every
        // other mode fails.
        return Outcome::Finish(m_mode == EngineMode::Scale ? go.CommandResult() : CRhinoCommand::failure);
    }
  }

  // Once per run, after the first object pick.
  bool PickBase() {
    CRhinoGetObject getter;
    // The profile chooses between a surface-only base and a base that may also be a polysurface.
    getter.SetCommandPrompt(m_profile.brep_base
                                ? Text(L"Select base surface or polysurface",
                                       L"ベースとなるサーフェス、またはポリサーフェスを選択")
                                : Text(L"Select base surface", L"ベースとなるサーフェスを選択"));
    getter.EnablePreSelect(false, true);
    getter.SetGeometryFilter(m_profile.brep_base ? kBaseBrepFilter : ON::surface_object);
    // Nothing picked, or a pick of the wrong kind, returns false, and the run then fails.
    if (getter.GetObjects(1, 1) != CRhinoGet::object || getter.ObjectCount() < 1) return false;
    const CRhinoObjRef& ref = getter.Object(0);
    Unselect(ref);
    if (m_profile.brep_base) {
      const ON_Brep* brep = ref.Brep();
      if (!brep) return false;
      m_base.SetBrep(*brep);
    } else {
      const ON_Surface* surface = ref.Surface();
      if (!surface) return false;
      m_base.SetSurface(*surface);
    }
    return m_base.IsSet();
  }

  // "Select edge or vertex" of the edge-aware modes, right before their
  // second value prompt. Keeps the latest pick (none when left).
  void EdgePick(CRhinoGetObject& edge_go, bool& on_edge) {
    for (;;) {
      CRhinoGetObject getter;
      const CRhinoGet::result r =
          AskEdgeOrVertex(getter, Text(L"Select edge or vertex", L"エッジまたは頂点を選択"), AddOnEdgeToggle, &on_edge);
      // With OnEdge still on after an option, the pick is asked again. Switching it off clears any
      // earlier pick and returns.
      if (r == CRhinoGet::option) {
        if (on_edge) continue;
        edge_go = CRhinoGetObject();
        return;
      }
      if (r == CRhinoGet::object && getter.ObjectCount() > 0) {
        // A component of another object is refused and the pick asked again.
        if (!m_base.Owns(getter.Object(0))) {
          Unselect(getter.Object(0));
          continue;
        }
        edge_go = getter;
        return;
      }
      // Escape or Enter clears the pick but leaves OnEdge as it was.
      edge_go = CRhinoGetObject();
      return;
    }
  }

  // Scale, Rotate, 1DScale, 2DScale, UVScale, NormalDirectionMove and Flip.
  Outcome ValuePass(CRhinoGetObject& go) {
    const EngineMode mode = m_mode;
    const int m = Index(mode);
    // count fixes how many picked objects are previewed and transformed this pass.
    const int count = go.ObjectCount();
    const bool edge_toggle = m_profile.edge_options && IsEdgeAwareMode(mode);
    bool& on_edge = m_on_edge[m];
    CRhinoGetObject edge_go;
    double v = 0.0;

    // fill reads on_edge and edge_go when it runs, so each preview gets the edge pick that exists
    // at that moment.
    auto fill = [&](ValueModePreview& preview, const ON_3dPoint& B) {
      preview.m_go = go;
      preview.m_doc = RhinoApp().ActiveDoc();
      preview.m_B = B;
      preview.m_base = &m_base;
      preview.m_count = count;
      preview.m_on_edge = edge_toggle && on_edge;
      preview.m_direction_v = m_direction_v;
      preview.m_edge_go = edge_go;
    };

    if (mode == EngineMode::UVScale) {
      // The UV direction starts at U on every UVScale pass.
      m_direction_v = false;
      CRhinoGetPoint first;
      first.SetCommandPrompt(Text(L"Click on CPlan", L"CPlan上の適当なところをクリック"));
      if (first.GetPoint() != CRhinoGet::point) return Outcome::Finish(CRhinoCommand::failure);
      m_B[m] = first.Point();
      for (;;) {
        std::unique_ptr<ValueModePreview> preview = MakeValuePreview(mode, m_profile);
        fill(*preview, m_B[m]);
        preview->SetCommandPrompt(SecondPromptText(DragKind::Scale));
        preview->AcceptNumber(true, true);
        if (m_profile.uv_accepts_text) preview->AcceptString(true);
        preview->AddCommandOptionToggle(OptionName(L"Direction", L"Direction"), CRhinoCommandOptionValue(L"U", L"U"),
                                        CRhinoCommandOptionValue(L"V", L"V"), m_direction_v, &m_direction_v);
        const CRhinoGet::result r = preview->GetPoint();
        // An option such as Direction rebuilds the preview and asks again.
        if (r == CRhinoGet::option) continue;
        if (r == CRhinoGet::number)
          v = TypedToDrag(DragKind::Scale, preview->Number());
        else if (r == CRhinoGet::point)
          v = SignedDragDistance(m_B[m], preview->Point());
        else
          v = 0.0;
        break;
      }
    } else if (mode != EngineMode::Flip) {
      const DragKind kind = mode == EngineMode::Rotate                ? DragKind::Angle
                            : mode == EngineMode::NormalDirectionMove ? DragKind::Distance
                                                                      : DragKind::Scale;
      // Rotate keeps its reference point for the whole mode; the others start
      // every pass from the world origin.
      if (mode != EngineMode::Rotate) m_B[m] = ON_3dPoint::Origin;
      DragValueRequest request;
      request.kind = kind;
      request.base_point = &m_B[m];
      // The OnEdge toggle and the edge pick are offered only when the profile enables edge options
      // and the mode is edge-aware.
      if (edge_toggle) {
        request.add_options = [&](CRhinoGet& getter, bool) { AddOnEdgeToggle(getter, &on_edge); };
        request.before_second_prompt = [&] {
          if (on_edge) EdgePick(edge_go, on_edge);
        };
      }
      request.make_preview = [&](const ON_3dPoint& B) -> std::unique_ptr<CRhinoGetPoint> {
        std::unique_ptr<ValueModePreview> preview = MakeValuePreview(mode, m_profile);
        fill(*preview, B);
        return std::unique_ptr<CRhinoGetPoint>(preview.release());
      };
      const DragValue value = DragValueInput(request);
      if (!value.complete) {
        const bool scale_1d2d = mode == EngineMode::OneDScale || mode == EngineMode::TwoDScale;
        // An incomplete value ends the run: 1D and 2D scale return the profile's chosen result,
        // and all others fail.
        return Outcome::Finish(scale_1d2d ? m_profile.scale_1d2d_left : CRhinoCommand::failure);
      }
      v = value.v;
      if (value.clicked && mode == EngineMode::Rotate) RhinoApp().Print(L"Rotation angle is %f\n", 20.0 * v);
      if (value.clicked && mode == EngineMode::NormalDirectionMove)
        RhinoApp().Print(L"MovingDistance is %f\n", 0.1 * v);
    }

    const bool scales = mode == EngineMode::Scale || mode == EngineMode::OneDScale ||
                        mode == EngineMode::TwoDScale || mode == EngineMode::UVScale;
    // Scale modes skip the transform when ScaleFactorIsZero(v) holds for the value, but the redraw
    // and the pass count below still happen.
    if (!(scales && ScaleFactorIsZero(v))) {
      const CRhinoObjRef* pick = edge_go.ObjectCount() > 0 ? &edge_go.Object(0) : nullptr;
      // The full form transforms the whole object and sets all three flags; the other form
      // transforms through the reference with only the first flag set.
      const bool full_flags =
          m_profile.transform_all_flags || mode == EngineMode::Scale || mode == EngineMode::TwoDScale;
      for (int i = 0; i < count; i++) {
        const CRhinoObjRef& ref = go.Object(i);
        ON_3dPoint c;
        // An object without a centre is left unchanged.
        if (!ObjectCentre(ref, c)) continue;
        const BaseFrame frame = ModeFrame(m_base, mode, c, edge_toggle && on_edge, pick);
        ON_Xform X;
        if (!ModeTransform(mode, frame, v, m_direction_v, X)) continue;  // left as it is
        if (full_flags)
          m_doc.TransformObject(ref.Object(), X, true, true, true);
        else
          m_doc.TransformObject(ref, X, true, false, false);
      }
    }

    m_doc.Redraw();
    if (m_profile.pass_counters) {
      // With pass counters, Rotate drops its picks after each pass.
      if (mode == EngineMode::Rotate) {
        go.ClearObjects();
        edge_go.ClearObjects();
      }
      // The count feeds ObjectPrompt's preselection rule for the next pass.
      m_pass[m]++;
    }
    return Outcome::Go();
  }

  // Move: the picked objects leave P0 (normal n0) and arrive at P1 (normal
  // n1), turned about P1 from n0 to n1.
  Outcome MovePass(CRhinoGetObject& go) {
    const int m = Index(EngineMode::Move);
    const int count = go.ObjectCount();
    const ON_Brep* brep = m_base.Brep();
    const ON_Surface* surface = m_base.Surface();

    // Source centre and the copy text's lift.
    ON_3dPoint c;
    double h = 0.0;
    int counted = 0;
    ON_3dPoint sum;
    // The source centre is the mean of the box centres, and h is half of the tallest box's height
    // in y. Centres (0,0,0) and (4,2,0) give c (2,1,0); heights 2 and 6 give h 3.
    for (int i = 0; i < count; i++) {
      const CRhinoObject* object = go.Object(i).Object();
      if (!object) continue;
      ON_BoundingBox box;
      object->GetTightBoundingBox(box, false, nullptr);
      sum += box.Center();
      counted++;
      h = std::max(h, 0.5 * (box.m_max.y - box.m_min.y));
    }
    // With no usable object, the base point is clicked on the base instead.
    if (counted > 0) {
      c = sum / counted;
    } else {
      CRhinoGetPoint getter;
      getter.SetCommandPrompt(Text(L"Base point", L"移動の元となる基準点をクリック"));
      if (brep) getter.Constrain(*brep, -1, -1, false);
      if (surface) getter.Constrain(*surface, false);
      getter.GetPoint();
      c = getter.Point();
    }

    // Source edge or vertex.
    CRhinoGetObject source_go;
    if (brep && m_profile.edge_options && m_source_edge) {
      for (;;) {
        source_go = CRhinoGetObject();
        const CRhinoGet::result r =
            AskEdgeOrVertex(source_go, Text(L"Select edge or vertex", L"基準となるエッジまたは頂点を選択"),
                            AddSourceEdgeToggle, &m_source_edge);
        // An option asks the source pick again.
        if (r == CRhinoGet::option) continue;
        // Leaving the source pick turns the toggle off and ends the pass uncounted.
        if (r != CRhinoGet::object || source_go.ObjectCount() < 1) {
          m_source_edge = false;
          return Outcome::Go();  // abandoned: not counted
        }
        Unselect(source_go.Object(0));
        // A component of another object is asked for again.
        if (!m_base.Owns(source_go.Object(0))) continue;
        // If the toggle ended up off, the pass ends without moving anything.
        if (!m_source_edge) return Outcome::Go();
        break;
      }
    }
    const CRhinoObjRef* source_pick =
        m_source_edge && source_go.ObjectCount() > 0 ? &source_go.Object(0) : nullptr;

    // Source frame.
    ON_3dPoint P0;
    ON_3dVector n0;
    ON_COMPONENT_INDEX source_ci;
    double s0 = 0.0, t0 = 0.0;
    if (brep) {
      // No nearest component ends the pass without moving anything.
      if (!m_base.NearestComponent(c, source_ci, s0, t0, P0)) return Outcome::Go();
      // The source normal comes from the picked edge or vertex with the toggle on, otherwise from
      // the nearest face.
      if (m_source_edge)
        n0 = m_base.PickNormal(source_pick, P0);
      else if (source_ci.m_type == ON_COMPONENT_INDEX::brep_face)
        n0 = brep->Face(source_ci.m_index)->NormalAt(s0, t0);
    } else {
      surface->GetClosestPoint(c, &s0, &t0, 0.0);
      P0 = surface->PointAt(s0, t0);
      n0 = surface->NormalAt(s0, t0);
    }

    // Target loop: one placement per turn.
    for (;;) {
      CRhinoGetObject target_go;
      std::unique_ptr<ON_Curve> target_curve;
      const ON_BrepEdge* target_edge = nullptr;
      bool target_vertex = false;
      ON_3dPoint V;
      ON_COMPONENT_INDEX target_vertex_ci;

      if (brep && m_profile.edge_options && m_target_edge) {
        const CRhinoGet::result r =
            AskEdgeOrVertex(target_go, Text(L"Select edge or vertex to orient on", L"配置するエッジまたは頂点を選択"),
                            AddOnEdgeToggle, &m_target_edge);
        // An option repeats the target edge pick.
        if (r == CRhinoGet::option) continue;
        // Leaving the target edge pick turns the toggle off, and the turn restarts without it.
        if (r != CRhinoGet::object || target_go.ObjectCount() < 1) {
          m_target_edge = false;
          continue;
        }
        const CRhinoObjRef& pick = target_go.Object(0);
        Unselect(pick);
        // A component of another object starts the turn again.
        if (!m_base.Owns(pick)) continue;
        switch (PickKindOf(&pick)) {
          case PickKind::Edge:
            target_edge = pick.Edge();
            target_curve.reset(target_edge->DuplicateCurve());
            break;
          case PickKind::Vertex: {
            target_vertex = true;
            target_vertex_ci = pick.GeometryComponentIndex();
            const ON_BrepVertex* vertex = brep->Vertex(target_vertex_ci);
            // A vertex target uses the selection point, or the vertex's own point when there is
            // none.
            if (!pick.SelectionPoint(V) && vertex) V = vertex->Point();
            break;
          }
          case PickKind::None:
            continue;
        }
      }

      // The preview is rebuilt every turn from the current toggles and picks.
      CHalvikGetPoint_Move preview(m_profile);
      preview.m_base = &m_base;
      preview.m_count = count;
      preview.m_reverse = false;
      preview.m_copy = m_copy;
      preview.m_on_edge = m_target_edge;
      preview.m_source_edge = m_source_edge;
      preview.m_go = go;
      preview.m_P0 = P0;
      preview.m_n0 = n0;
      preview.m_s0 = s0;
      preview.m_t0 = t0;
      preview.m_h = h;
      preview.m_doc = RhinoApp().ActiveDoc();
      preview.m_source_ci = source_ci;
      preview.m_target_go = target_go;
      preview.m_source_go = source_go;
      preview.m_target_edge = target_edge;
      preview.m_source_edge_ptr = PickKindOf(source_pick) == PickKind::Edge ? source_pick->Edge() : nullptr;
      preview.m_target_vertex_ci = target_vertex_ci;
      if (source_pick) preview.m_source_pick_ci = source_pick->GeometryComponentIndex();
      preview.AcceptString(true);
      // The constraint depends on the target: the surface base, then the picked edge curve, then a
      // circle of radius 0.001 around the picked vertex, and otherwise the whole brep.
      if (surface)
        preview.Constrain(*surface, false);
      else if (m_target_edge && target_curve)
        preview.Constrain(*target_curve, false);
      else if (m_target_edge && target_vertex)
        preview.Constrain(ON_Circle(V, 0.001));
      else
        preview.Constrain(*brep, -1, -1, false);
      preview.AddCommandOptionToggle(OptionName(L"Copy", L"コピー"), NoValue(), YesValue(), m_copy, &m_copy);
      if (brep && m_profile.edge_options) AddOnEdgeToggle(preview, &m_target_edge);
      preview.SetCommandPrompt(Text(L"New location", L"移動先のポイントをクリック"));

      const CRhinoGet::result r = preview.GetPoint();
      if (r == CRhinoGet::option) continue;
      // Leaving the placement turns Copy off and counts the pass.
      if (r != CRhinoGet::point) {
        m_copy = false;
        m_pass[m]++;
        return Outcome::Go();
      }
      // With a vertex target the vertex point is used wherever the cursor ended.
      const ON_3dPoint P = target_vertex ? V : preview.Point();

      // Target frame.
      ON_3dPoint P1;
      ON_3dVector n1;
      if (brep) {
        ON_COMPONENT_INDEX ci;
        double s = 0.0, t = 0.0;
        // No nearest component starts the turn again.
        if (!m_base.NearestComponent(P, ci, s, t, P1)) continue;
        if (ci.m_type != ON_COMPONENT_INDEX::brep_face) {
          // Off a face, n1 comes from NearFacesNormal at P1 with 0.001, and a vertex also turns
          // the target edge toggle off.
          n1 = m_base.NearFacesNormal(P1, 0.001);
          if (ci.m_type == ON_COMPONENT_INDEX::brep_vertex) m_target_edge = false;
        } else if (!m_target_edge) {
          n1 = brep->Face(ci.m_index)->NormalAt(s, t);
        } else {
          // With the target edge toggle on, P1 and n1 come from the picked edge or vertex.
          const CRhinoObjRef* pick = target_go.ObjectCount() > 0 ? &target_go.Object(0) : nullptr;
          m_base.PickPoint(pick, P1);
          n1 = m_base.PickNormal(pick, P1);
        }
      } else {
        double s = 0.0, t = 0.0;
        surface->GetClosestPoint(P, &s, &t, 0.0);
        P1 = surface->PointAt(s, t);
        n1 = surface->NormalAt(s, t);
      }

      Place(go, P0, n0, P1, n1);
      m_doc.Redraw();
      if (m_copy) continue;  // one more copy from the original place
      m_pass[m]++;
      return Outcome::Go();
    }
  }

  // Every picked object moved from P0 to P1 and turned from n0 to n1.
  void Place(const CRhinoGetObject& go, const ON_3dPoint& P0, const ON_3dVector& n0, const ON_3dPoint& P1,
             const ON_3dVector& n1) {
    // The rotation turns about P1, so it is applied after the translation D.
    const NormalRotation R = NormalToNormalRotation(P0, n0, P1, n1);
    const ON_3dVector D = P1 - P0;
    for (int i = 0; i < go.ObjectCount(); i++) {
      const CRhinoObjRef& ref = go.Object(i);
      const CRhinoObject* object = ref.Object();
      if (!object) continue;
      const ON_Geometry* geometry = ref.Geometry();
      if (geometry && geometry->HasBrepForm()) {
        CRhinoObject* moved =
            m_doc.TransformObject(object, ON_Xform::TranslationTransformation(D), !m_copy, false, true);
        if (moved) m_doc.TransformObject(moved, R.Xform(), true, true, true);
        m_doc.Redraw();
      } else if (const ON_Point* point = ref.Point()) {
        const std::unique_ptr<ON_Point> duplicate = CarriedDuplicate(point->Duplicate(), D, R, L"noPoint!");
        // A failed duplicate stops the placement of the remaining objects.
        if (!duplicate) return;
        TransformedObjectReplace(ref, *duplicate, m_copy);
      } else if (const ON_Curve* curve = ref.Curve()) {
        const std::unique_ptr<ON_Curve> duplicate = CarriedDuplicate(curve->Duplicate(), D, R, L"noCurve!");
        if (!duplicate) return;
        TransformedObjectReplace(ref, *duplicate, m_copy);
      }
    }
  }

  const ShellCommand& m_command;
  const EngineProfile& m_profile;
  CRhinoDoc& m_doc;
  EngineMode m_mode = EngineMode::Move;
  EngineBase m_base;
  // Indexed by Index(mode); every mode index in use must be below 8.
  int m_pass[8] = {};
  bool m_on_edge[8] = {};
  // The reference points for each mode; Rotate keeps its own across passes.
  ON_3dPoint m_B[8];
  bool m_direction_v = false;
  // The Copy flag and the Move edge toggles are reset by EnterMode on every mode entry.
  bool m_copy = false, m_source_edge = false, m_target_edge = false;
};

}  // namespace

BaseSurfaceTransformEngine::BaseSurfaceTransformEngine(const ShellCommand& command, const EngineProfile& profile)
    : m_command(command), m_profile(profile) {}

CRhinoCommand::result BaseSurfaceTransformEngine::Run(const CRhinoCommandContext& context) {
  // Falls back to the active document; with neither document, the command fails.
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;
  // A fresh run per command, so the base, pass counts and toggles start empty.
  EngineRun run(m_command, m_profile, *doc);
  return run.Run();
}

}  // namespace kit
