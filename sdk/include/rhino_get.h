// Getters: prompts with options, object picks, points with live previews,
// numbers, integers, text and option-only prompts.
//
// Input arrives as lines from CRhinoInput (a terminal or a script; the same
// language either way, see README "Command-line input"). Decisions:
// - a typed "2" at a prompt that takes numbers and text is a number ("\"2\""
//   is the text);
// - Enter gives the default number, text or point when one is set, else
//   nothing; Escape and the end of the input cancel;
// - options match by their whole English or local name, case-insensitively;
//   a help letter such as "h" is text, never an option prefix;
// - number-option limits are inclusive; a value outside them is refused
//   with a message and asked again;
// - a second GetObjects on the same getter asks again (no pre-selection);
// - "unpick REF" takes back a pick made at the same prompt;
// - with post-selection off GetObjects never waits: it returns `object`
//   with the selected objects when they fit the filter and the count, and
//   `object` with no objects otherwise;
// - a prompt's answer line "key KEY" presses the key for the thread's hooks
//   (Esc then cancels, Enter answers Enter), a typed Esc reaches the hooks
//   too, and a "dialog" line is refused: dialog input waits for the answer;
// - a malformed point or a pick of a missing object aborts a script's
//   command (its changes are rolled back); a terminal asks again.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rhino_app.h"
#include "rhino_display.h"

class CRhinoHistory;

// Pieces of the command-line input language shared by getters and the host.
namespace rhget {
std::string Trim(const std::string& s);
bool IEquals(const std::string& a, const std::string& b);  // ASCII case-insensitive
// A whole finite number ("2", "-0.5", "1e-3"); nothing else on the line.
bool ParseNumber(const std::string& s, double* v);
// "x,y,z" or "x,y": returns the count of coordinates read (2 or 3), 0 when
// the text is not such a list.
int ParseCoordinates(const std::string& s, double c[3]);
// First blank-separated word and the rest (trimmed).
void SplitWord(const std::string& s, std::string* word, std::string* rest);
bool IsComment(const std::string& line);  // first non-blank character ';'
// Words separated by blanks; "double quotes" group (quotes kept).
std::vector<std::string> SplitArgs(const std::string& s);
std::string Unquote(const std::string& s);
// One object reference of a pick: NAME, #serial or {uuid}, then optional
// /face:N, /edge:N or /vertex:N, or a grip: /cv:I,J (surface control point),
// /cv:I (curve control point, mesh vertex, cage point) or /grip:K (entry K
// of the owner's grip list); then optional @x,y,z.
struct PickRef {
  std::string text;  // as typed
  std::string name;  // NAME, #serial or {uuid}
  ON_COMPONENT_INDEX ci;
  bool has_point = false;
  ON_3dPoint point;
  enum GripKind { no_grip = 0, cv_grip = 1, list_grip = 2 };
  GripKind grip = no_grip;
  int grip_i = -1, grip_j = 0;
  bool grip_has_j = false;
};
// False with a message when the reference is malformed.
bool ParsePickRef(const std::string& token, PickRef* ref, std::wstring* err);
// The live objects a reference names (a name may name several).
std::vector<CRhinoObject*> ResolveObjects(CRhinoDoc& doc, const std::string& name);
// The grip a grip reference names on an owner; null with a message when the
// owner's grips are off or no grip has that index.
CRhinoGripObject* ResolveGrip(const CRhinoObject* owner, const PickRef& ref, std::wstring* err);
}  // namespace rhget

class CRhinoCommandOptionName {
 public:
  CRhinoCommandOptionName(const wchar_t* english, const wchar_t* local) : m_english(english), m_local(local) {}
  ON_wString m_english, m_local;
};
class CRhinoCommandOptionValue {
 public:
  CRhinoCommandOptionValue() = default;
  CRhinoCommandOptionValue(const wchar_t* english, const wchar_t* local) : m_english(english), m_local(local) {}
  ON_wString m_english, m_local;
};
#define RHCMDOPTNAME(s) CRhinoCommandOptionName(L##s, L##s)
#define RHCMDOPTVALUE(s) CRhinoCommandOptionValue(L##s, L##s)

class CRhinoCommandOption {
 public:
  enum option_type { simple_option = 0, toggle_option, number_option, integer_option, list_option };
  option_type m_type = simple_option;
  int m_index = 0;  // 1-based, in order of adding
  CRhinoCommandOptionName m_name{L"", L""};
  // toggles and lists
  std::vector<CRhinoCommandOptionValue> m_values;
  int m_list_current = 0;
  bool* m_toggle = nullptr;
  int* m_toggle_int = nullptr;  // an int-bound toggle: 1 on, 0 off
  bool m_toggle_value = false;
  // numbers
  double* m_number = nullptr;
  int* m_integer = nullptr;
  ON_wString m_number_prompt;
  double m_lower = ON_UNSET_VALUE, m_upper = ON_UNSET_VALUE;  // inclusive; unset: no limit
  bool m_integer_values = false;  // a number option that takes whole numbers
  // values after the option was chosen
  double m_number_option_value = 0.0;
  int m_list_option_current = -1;
  bool m_toggle_option_value = false;
  const wchar_t* EnglishOptionName() const { return m_name.m_english; }
  const wchar_t* LocalOptionName() const { return m_name.m_local; }
  // What the prompt shows, e.g. "Flip=No" (local names in Japanese).
  std::wstring Display() const;
  // The answer line that chooses it (its English name).
  std::string AnswerLine() const;
  bool MatchesName(const std::wstring& typed) const;
};

class CRhinoGet {
 public:
  enum result { no_result = 0, cancel = 1, nothing = 2, option = 3, number = 4, color = 5, undo = 6,
                miscellaneous = 7, point = 8, point2d = 9, line2d = 10, rectangle2d = 11, object = 12,
                string = 13, custom_message = 14, timeout = 15, circle = 16, plane = 17, cylinder = 18,
                sphere = 19, angle = 20, distance_2d = 21, direction_2d = 22, meshes = 23, exit_rhino = 0x0FFFFFFF };
  CRhinoGet();
  CRhinoGet(const CRhinoGet&) = default;
  CRhinoGet& operator=(const CRhinoGet&) = default;
  virtual ~CRhinoGet();

  void SetCommandPrompt(const wchar_t* prompt) { m_prompt = prompt; }
  void SetCommandPromptDefault(const wchar_t* d) { m_prompt_default = d; }
  const wchar_t* CommandPrompt() const { return m_prompt; }
  void AcceptNothing(bool b = true) { m_accept_nothing = b; }
  void AcceptNumber(bool b = true, bool accept_zero = true) { m_accept_number = b; m_accept_zero = accept_zero; }
  void AcceptString(bool b = true) { m_accept_string = b; }
  void AcceptUndo(bool b = true) { m_accept_undo = b; }
  void AcceptPoint(bool b = true) { m_accept_point = b; }
  void AcceptColor(bool b = true) { (void)b; }
  void SetDefaultNumber(double d, const wchar_t* format = nullptr);
  void SetDefaultString(const wchar_t* s);
  void SetDefaultPoint(const ON_3dPoint& p);
  void ClearDefault();

  int AddCommandOption(const CRhinoCommandOptionName& name, const CRhinoCommandOptionValue* value = nullptr);
  int AddCommandOptionToggle(const CRhinoCommandOptionName& name, const CRhinoCommandOptionValue& off_value,
                             const CRhinoCommandOptionValue& on_value, bool value, bool* toggle_value);
  // The toggle bound to an int flag: 1 is on, any other value counts as off;
  // a choice writes 1 or 0 back.
  int AddCommandOptionToggle(const CRhinoCommandOptionName& name, const CRhinoCommandOptionValue& off_value,
                             const CRhinoCommandOptionValue& on_value, int value, int* toggle_value);
  // Limits are inclusive; ON_UNSET_VALUE means no limit.
  int AddCommandOptionNumber(const CRhinoCommandOptionName& name, double* value, const wchar_t* prompt = nullptr,
                             bool integer = false, double lower = ON_UNSET_VALUE, double upper = ON_UNSET_VALUE);
  int AddCommandOptionInteger(const CRhinoCommandOptionName& name, int* value, const wchar_t* prompt = nullptr,
                              double lower = ON_UNSET_VALUE, double upper = ON_UNSET_VALUE);
  int AddCommandOptionList(const CRhinoCommandOptionName& name, int count, const CRhinoCommandOptionValue* values,
                           int current);
  int AddCommandOptionList(const CRhinoCommandOptionName& name, const ON_SimpleArray<const wchar_t*>& values, int current);
  void ClearCommandOptions();
  int OptionCount() const { return (int)m_options.size(); }

  result Result() const { return m_result; }
  CRhinoCommand::result CommandResult() const;
  const CRhinoCommandOption* Option() const;  // the chosen option
  int OptionIndex() const;
  double Number() const { return m_number; }
  const wchar_t* String() const { return m_string; }
  ON_wString StringResult() const { return m_string; }
  ON_3dPoint Point() const { return m_point; }
  bool GotDefault() const { return m_got_default; }
  CRhinoView* View() const;

  // The prompt as the command line shows it: "Prompt ( Opt=Val Opt2 ):".
  std::wstring PromptLine() const;
  const std::vector<std::shared_ptr<CRhinoCommandOption>>& Options() const { return m_options; }
  struct Choice;
  bool AcceptsNumber() const { return m_accept_number; }
  bool AcceptsString() const { return m_accept_string; }
  bool AcceptsNothing() const { return m_accept_nothing; }

 protected:
  // One prompt: reads answer lines until one gives a result. Enter, Escape,
  // options, numbers, text and undo are handled here; clicks, cursor moves
  // and picks go to the hooks of the getter that takes them (a missing hook
  // means the prompt does not take that kind of answer).
  struct Hooks {
    std::function<result(const ON_3dPoint&)> click;
    std::function<void(const ON_3dPoint&)> cursor;
    std::function<result(const std::string&)> pick;  // no_result: ask again
    std::function<result()> enter;                   // no_result: default handling
    std::function<void(const std::string&)> unpick;  // takes picks back
  };
  result RunPrompt(const Hooks& hooks);
  result SetResult(result r) { m_result = r; return r; }
  // Handles "Name" / "Name=Value" when Name is one of the options: returns
  // option, cancel, or no_result (ask again). *matched says whether it was one.
  result HandleOption(const std::string& name, bool has_value, const std::string& value, bool* matched);
  // getter: the getter whose own prompt this is (null for the value prompt of
  // an option); choices: the words of the prompt a click answers.
  bool ReadAnswer(const std::wstring& prompt, std::string& line, const CRhinoGet* getter = nullptr,
                  const std::vector<Choice>* choices = nullptr);
  // Numbers for number options and GetNumber, with inclusive limits.
  bool CheckLimits(double v, double lower, double upper, bool integer) const;

  ON_wString m_prompt, m_prompt_default;
  bool m_accept_nothing = false, m_accept_number = false, m_accept_zero = true, m_accept_string = false,
       m_accept_undo = false, m_accept_point = false;
  bool m_has_default_number = false, m_has_default_string = false, m_has_default_point = false;
  double m_default_number = 0;
  ON_wString m_default_string;
  ON_3dPoint m_default_point;
  std::vector<std::shared_ptr<CRhinoCommandOption>> m_options;
  int m_chosen_option = -1;
  result m_result = no_result;
  double m_number = 0;
  ON_wString m_string;
  ON_3dPoint m_point;
  bool m_got_default = false;
};

class CRhinoGetOption : public CRhinoGet {
 public:
  CRhinoGet::result GetOption();
};

class CRhinoGetNumber : public CRhinoGet {
 public:
  void SetLowerLimit(double lower, bool strictly_greater = false);
  void SetUpperLimit(double upper, bool strictly_less = false);
  CRhinoGet::result GetNumber();

 protected:
  double m_lower = ON_UNSET_VALUE, m_upper = ON_UNSET_VALUE;
  bool m_lower_strict = false, m_upper_strict = false;
};

class CRhinoGetInteger : public CRhinoGetNumber {
 public:
  CRhinoGet::result GetInteger();
  int Number() const { return (int)m_number; }
};

class CRhinoGetString : public CRhinoGet {
 public:
  CRhinoGet::result GetString();
  CRhinoGet::result GetLiteralString();
};

class CRhinoGetPoint : public CRhinoGet {
 public:
  CRhinoGetPoint();
  ~CRhinoGetPoint() override;
  CRhinoGet::result GetPoint(CRhinoHistory* history = nullptr, bool on_mouse_up = false);
  // Called for each cursor position of the prompt; the point is constrained.
  virtual void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt);
  virtual void OnMouseMove(CRhinoViewport& vp, unsigned int flags, const ON_3dPoint& pt, const ON_2iPoint* view_point);
  virtual void OnMouseDown(CRhinoViewport& vp, unsigned int flags, const ON_3dPoint& pt, const ON_2iPoint* view_point);
  void SetBasePoint(const ON_3dPoint& p, bool show = false) { m_base = p; m_has_base = true; (void)show; }
  bool BasePoint(ON_3dPoint& p) const { p = m_base; return m_has_base; }
  void DrawLineFromPoint(const ON_3dPoint& p, bool show) { m_line_from = p; m_draw_line = show; }
  void SetCommandWndPrompt(const wchar_t* prompt) { SetCommandPrompt(prompt); }
  void PermitObjectSnap(bool b) { (void)b; }
  void EnableObjectSnapCursors(bool b) { (void)b; }
  // Constraints: typed and cursor points are projected before use.
  bool Constrain(const ON_Brep& brep, int wire_density = -1, int face_index = -1, bool allow_pick_off = false);
  bool Constrain(const ON_Curve& curve, bool allow_pick_off = false);
  bool Constrain(const ON_Surface& srf, bool allow_pick_off = false);
  // Points kept on the mesh: its closest point, found through the mesh's
  // search tree (ON_Mesh::MeshTree). False for a mesh without faces.
  bool Constrain(const ON_Mesh& mesh, bool allow_pick_off = false);
  bool Constrain(const ON_Circle& circle);
  bool Constrain(const ON_Plane& plane, bool allow_elevator = false);
  bool Constrain(const ON_Line& line);
  void ClearConstraints();
  // A point the prompt snaps to: a typed or clicked point (and the cursor)
  // within the active document's absolute tolerance of it lands on it, before
  // any constraint. Returns how many construction points the getter holds.
  int AddConstructionPoint(const ON_3dPoint& point);
  void ClearConstructionPoints() { m_construction_points.Empty(); }
  const ON_3dPointArray& ConstructionPoints() const { return m_construction_points; }
  ON_3dPoint ConstrainPoint(const ON_3dPoint& p) const;
  // Constrained to a brep, surface or curve: clicks pick points on it.
  bool HasObjectConstraint() const {
    return m_constraint == brep_c || m_constraint == curve_c || m_constraint == surface_c || m_constraint == mesh_c;
  }
  // The point picked on a constraint: surface/face parameters when known.
  bool PointOnSurface(double* s, double* t) const;
  // The curve parameter of the point picked on a curve constraint; false
  // without one or when the point could not be put on the curve.
  bool PointOnCurve(double* t) const;
  bool PointOnBrep(ON_COMPONENT_INDEX* ci, double* s, double* t) const;

 private:
  enum ConstraintKind { none_c, brep_c, curve_c, surface_c, circle_c, plane_c, line_c, mesh_c };
  ConstraintKind m_constraint = none_c;
  const ON_Brep* m_c_brep = nullptr;
  int m_c_face = -1;
  const ON_Curve* m_c_curve = nullptr;
  const ON_Surface* m_c_surface = nullptr;
  const ON_Mesh* m_c_mesh = nullptr;
  ON_Circle m_c_circle;
  ON_Plane m_c_plane;
  ON_Line m_c_line;
  ON_3dPoint m_base, m_line_from;
  bool m_has_base = false, m_draw_line = false;
  mutable ON_COMPONENT_INDEX m_last_ci;
  mutable double m_last_s = 0, m_last_t = 0;
  mutable bool m_has_st = false;
  mutable bool m_has_t = false;
  ON_3dPointArray m_construction_points;
};

class CRhinoGetObject : public CRhinoGet {
 public:
  enum geometry_attribute_filter {
    wire_curve = 1, edge_curve = 2, closed_curve = 4, open_curve = 8, seam_edge = 0x10, manifold_edge = 0x20,
    nonmanifold_edge = 0x40, mated_edge = 0x60, surface_boundary_edge = 0x80, trimming_boundary_edge = 0x100,
    boundary_edge = 0x180, closed_surface = 0x200, open_surface = 0x400, trimmed_surface = 0x800,
    untrimmed_surface = 0x1000, sub_surface = 0x2000, top_surface = 0x4000, manifold_polysrf = 0x8000,
    nonmanifold_polysrf = 0x10000, closed_polysrf = 0x20000, open_polysrf = 0x40000, closed_mesh = 0x80000,
    open_mesh = 0x100000, boundary_inner_loop = 0x200000, mated_inner_loop = 0x400000,
    inner_loop = 0x600000, boundary_outer_loop = 0x800000, mated_outer_loop = 0x1000000, outer_loop = 0x1800000,
    special_loop = 0x2000000, accept_all_attributes = 0xFFFFFFFF
  };
  CRhinoGetObject();
  CRhinoGetObject(const CRhinoGetObject&) = default;
  CRhinoGetObject& operator=(const CRhinoGetObject&) = default;
  ~CRhinoGetObject() override;

  void SetGeometryFilter(unsigned int filter) { m_geometry_filter = filter; }
  unsigned int GeometryFilter() const { return m_geometry_filter; }
  void SetGeometryAttributeFilter(unsigned int filter) { m_attribute_filter = filter; }
  unsigned int GeometryAttributeFilter() const { return m_attribute_filter; }
  void EnablePreSelect(bool enable = true, bool ignore_unacceptable = false) {
    m_preselect = enable; m_ignore_unacceptable_preselect = ignore_unacceptable;
  }
  void EnablePostSelect(bool enable = true) { m_postselect = enable; }
  void EnableAlreadySelectedObjectSelect(bool enable = true) { m_already_selected_select = enable; }
  void EnableGroupSelect(bool enable = true) { m_group_select = enable; }
  void EnableSubObjectSelect(bool enable = true, bool ignore_grips = true) { m_subobject_select = enable; (void)ignore_grips; }
  void EnableDeselectAllBeforePostSelect(bool enable = true) { m_deselect_all_before = enable; }
  // The prompt tells that Enter ends the picking (scripts answer Enter either way).
  void EnablePressEnterWhenDonePrompt(bool enable = true) { (void)enable; }
  void EnableUnselectObjectsOnExit(bool enable = true) { m_unselect_on_exit = enable; }
  void EnableHighlight(bool enable = true) { (void)enable; }
  void EnableReferenceObjectSelect(bool enable = true) { m_reference_select = enable; }
  void EnableSelPrevious(bool enable = true) { (void)enable; }
  void EnableIgnoreGrips(bool enable = true) { (void)enable; }
  void EnableChooseOneQuestion(bool enable = true) { (void)enable; }
  void EnableBottomObjectPreference(bool enable = true) { (void)enable; }
  // (1,0) one or more; (1,1) exactly one; (2,0) two or more. A second call
  // on the same getter asks again.
  CRhinoGet::result GetObjects(int minimum_number = 1, int maximum_number = 1);
  int ObjectCount() const { return (int)m_objects.size(); }
  const CRhinoObjRef& Object(int i) const { return m_objects[i]; }
  void ClearObjects() { m_objects.clear(); }
  bool ObjectsWerePreSelected() const { return m_preselected; }
  // Extra filtering by the command.
  virtual bool CustomGeometryFilter(const CRhinoObject* obj, const ON_Geometry* geom, ON_COMPONENT_INDEX ci) const;
  virtual bool PassesGeometryAttributeFilter(const CRhinoObject* obj, const ON_Geometry* geom, ON_COMPONENT_INDEX ci) const;
  // Whether a pick (object or component) passes the filters; why not in msg.
  // An object getter that accepts a number, with no geometry or attribute
  // filter and pre-selection off, is a number prompt (AsksForNumber): it
  // takes no pick ("a number is asked here").
  bool Accepts(const CRhinoObjRef& ref, std::wstring* msg = nullptr) const;
  bool AsksForNumber() const {
    return AcceptsNumber() && m_geometry_filter == 0 && m_attribute_filter == 0 && !m_preselect;
  }

 protected:
  unsigned int m_geometry_filter = 0;  // 0: any
  unsigned int m_attribute_filter = 0;
  bool m_preselect = true, m_ignore_unacceptable_preselect = false, m_postselect = true,
       m_already_selected_select = true, m_group_select = false, m_subobject_select = true,
       m_deselect_all_before = true, m_unselect_on_exit = false, m_reference_select = false, m_preselected = false;
  bool m_answered = false;  // a later GetObjects skips the pre-selection
  std::vector<CRhinoObjRef> m_objects;
};

class CRhinoGetView : public CRhinoGet {
 public:
  CRhinoGet::result GetView();
  virtual void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) { (void)dp; (void)pt; }
  virtual void OnMouseMove(CRhinoViewport& vp, unsigned int flags, const ON_3dPoint& pt, const ON_2iPoint* view_point) {
    (void)vp; (void)flags; (void)pt; (void)view_point;
  }
};

// A word of a prompt that a click answers: what the prompt shows and the
// line that answers it.
struct CRhinoGet::Choice {
  std::wstring shown;
  std::string answer;
};

// Where getters read their answers and where previews are shown.
class CRhinoInput {
 public:
  virtual ~CRhinoInput() = default;
  // Set while ReadLine waits: the getter whose prompt it is (null at the
  // value prompt of an option and at the command prompt) and the prompt's
  // clickable words. A window uses them for clicks and options.
  const CRhinoGet* m_getter = nullptr;
  std::vector<CRhinoGet::Choice> m_choices;
  // The line just read is not written to the history (a pointer move).
  bool m_quiet = false;
  // Next answer line for a prompt; false at the end of the input (treated as
  // Escape). A terminal shows the prompt itself; a script does not.
  virtual bool ReadLine(const std::wstring& prompt, std::string& line) = 0;
  virtual bool ShowsPrompt() const { return false; }
  // A "key ..." line that is already waiting at the front of the input
  // (CRhinoApp::Wait takes it without waiting for more input).
  virtual bool TakeKeyLine(std::string& line) { (void)line; return false; }
  // The frame drawn for the latest cursor position of a point getter.
  virtual void ShowFrame(const CRhinoDrawFrame& frame) { m_frames.push_back(frame); }
  std::vector<CRhinoDrawFrame> m_frames;

  // Malformed answers (a point that does not parse, a pick of an object that
  // does not exist). A script aborts the running command: every getter
  // cancels from then on and the command's changes are rolled back. A
  // terminal only prints the message and asks again.
  virtual bool AbortsOnBadInput() const { return true; }
  // Prints the message; returns true when the command is aborted.
  bool BadInput(const std::wstring& message);
  bool m_aborted = false;
  std::wstring m_abort_message;
  // Prompts answered by "no more input" in the running command; a command
  // that keeps asking after the input has ended is stopped.
  int m_idle_reads = 0;
  static constexpr int kMaxIdleReads = 10000;
};

// Input from a list of lines (scripts and tests).
class CRhinoScriptInput : public CRhinoInput {
 public:
  explicit CRhinoScriptInput(std::vector<std::string> lines) : m_lines(std::move(lines)) {}
  bool ReadLine(const std::wstring& prompt, std::string& line) override;
  bool TakeKeyLine(std::string& line) override;
  size_t Position() const { return m_pos; }
  bool AtEnd() const { return m_pos >= m_lines.size(); }
  std::vector<std::string> m_lines;
  size_t m_pos = 0;
};
