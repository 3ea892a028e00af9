// Getters: the command line's answers turned into results.
//
// One answer per line: Enter (empty line or "Enter"), "Esc"/"Escape",
// numbers, points "x,y,z" (or "x,y" on the construction plane), "cursor
// x,y,z", "pick REF ...", options "Name" / "Name=Value", quoted or plain
// text, "Undo" where accepted.
#include "rhino_get.h"
#include "on_mesh_tree.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <stdexcept>

#include "rhino_dialog_host.h"

using rhget::Trim;
using rhget::IEquals;

namespace {

// W and U convert between the UTF-8 text of the command line and the wide strings used for names,
// prompts and messages.
std::wstring W(const std::string& s) { return ON_Utf8ToWide(s); }
std::string U(const std::wstring& s) { return ON_WideToUtf8(s); }

// True when the appearance settings' language identifier equals one fixed value. Shown then
// prefers local spellings, so every option name and value on screen follows this one check.
bool Japanese() { return RhinoApp().AppSettings().AppearanceSettings(false).m_language_identifier == 1041; }

// Every message goes to the command history as one UTF-8 line, with its newline appended here.
void Message(const std::wstring& text) { RhinoApp().PrintText(U(text) + "\n"); }

// %g gives six significant digits in fixed or exponent form, so 0.5 shows as 0.5 and 1234567 shows
// as 1.23457e+06. This form is used for option values, defaults and limits in messages.
std::wstring FormatNumber(double v) {
  ON_wString s;
  s.Format(L"%g", v);
  return s.Str();
}

// Whole numbers that an int holds (integer options and GetInteger store ints).
bool FitsInt(double v) { return v >= (double)INT_MIN && v <= (double)INT_MAX; }

// Compares one character at a time through towlower. Strings of different lengths never match, so
// "Yes" and "yes " differ while "YES" and "yes" match.
bool WideEqualsNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

// Returns a pointer into one of the two arguments, so callers copy it into a std::wstring at once.
// An empty local spelling falls back to English even when local spellings are preferred.
const wchar_t* Shown(const ON_wString& english, const ON_wString& local) {
  if (Japanese() && !local.IsEmpty()) return local;
  return english;
}

// A typed value matches its English or its local spelling, whichever is on screen. A script
// written with English values therefore works under both language settings.
bool ValueMatches(const CRhinoCommandOptionValue& v, const std::wstring& typed) {
  return WideEqualsNoCase(v.m_english.Str(), typed) || WideEqualsNoCase(v.m_local.Str(), typed);
}

// With no active view the world XY plane is used, so "x,y" still gives a point at z = 0.
ON_Plane ConstructionPlane() {
  if (CRhinoView* v = RhinoApp().ActiveView()) return v->ActiveViewport().ConstructionPlane();
  return ON_Plane::World_xy;
}

// Point on the construction plane for "x,y", world point for "x,y,z".
bool ToPoint(const std::string& text, ON_3dPoint* p) {
  double c[3];
  // ParseCoordinates returns how many numbers it read, and only 2 or 3 are accepted; 1 or 4
  // numbers make the text malformed. Example: "1,2" on the world XY plane gives (1,2,0), and
  // "1,2,3" gives (1,2,3) whatever the plane.
  int n = rhget::ParseCoordinates(text, c);
  if (n == 3) {
    *p = ON_3dPoint(c[0], c[1], c[2]);
    return true;
  }
  if (n == 2) {
    *p = ConstructionPlane().PointAt(c[0], c[1]);
    return true;
  }
  return false;
}

// Returns true when the prompt should cancel. Without an input source it only prints the message
// and returns true; otherwise BadInput decides whether bad input aborts.
bool MalformedPoint(const std::string& text) {
  CRhinoInput* in = RhinoApp().Input();
  std::wstring msg = L"Malformed point \"" + W(text) + L"\": expected x,y,z or x,y.";
  if (!in) {
    Message(msg);
    return true;
  }
  return in->BadInput(msg);
}

}  // namespace

// Prints the message. If this input aborts on bad input, it also marks itself aborted and keeps
// the message. From then on ReadAnswer and RunPrompt see m_aborted and stop reading, and the true
// return tells the caller to cancel now.
bool CRhinoInput::BadInput(const std::wstring& message) {
  Message(message);
  if (!AbortsOnBadInput()) return false;
  m_aborted = true;
  m_abort_message = message;
  return true;
}

// Script lines are taken in order from m_pos, and the prompt is not used. Trailing CR and LF are
// stripped, so files with either line ending read alike. Comment lines are skipped without
// counting as answers, and false comes back once every line has been used.
bool CRhinoScriptInput::ReadLine(const std::wstring& prompt, std::string& line) {
  (void)prompt;
  while (m_pos < m_lines.size()) {
    std::string s = m_lines[m_pos++];
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    if (rhget::IsComment(s)) continue;
    line = s;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- options

std::wstring CRhinoCommandOption::Display() const {
  // Builds the option's text for the prompt line: its shown name, plus "=value" for kinds that
  // carry a value. Example: a toggle with values Off/On and m_toggle_value true shows "Name=On". A
  // simple option shows a value only if one was given when it was added.
  std::wstring s = Shown(m_name.m_english, m_name.m_local);
  switch (m_type) {
    case simple_option:
      if (!m_values.empty()) s += L"=" + std::wstring(Shown(m_values[0].m_english, m_values[0].m_local));
      break;
    case toggle_option:
      if (m_values.size() == 2) {
        const CRhinoCommandOptionValue& v = m_values[m_toggle_value ? 1 : 0];
        s += L"=" + std::wstring(Shown(v.m_english, v.m_local));
      }
      break;
    case list_option:
      // An out-of-range list index shows the name alone instead of reading past the values.
      if (m_list_current >= 0 && m_list_current < (int)m_values.size()) {
        const CRhinoCommandOptionValue& v = m_values[m_list_current];
        s += L"=" + std::wstring(Shown(v.m_english, v.m_local));
      }
      break;
    case number_option:
      // The bound variable is read first, so a value the command changed since the option was
      // added is what gets displayed.
      s += L"=" + FormatNumber(m_number ? *m_number : m_number_option_value);
      break;
    case integer_option:
      s += L"=" + std::to_wstring(m_integer ? *m_integer : (int)m_number_option_value);
      break;
  }
  return s;
}

// A choice always answers with the English name, and MatchesName accepts that under either
// language setting.
std::string CRhinoCommandOption::AnswerLine() const { return U(m_name.m_english.Str()); }

// The local name is compared only when it is present, so an empty local name never matches an
// empty answer.
bool CRhinoCommandOption::MatchesName(const std::wstring& typed) const {
  return WideEqualsNoCase(m_name.m_english.Str(), typed) ||
         (!m_name.m_local.IsEmpty() && WideEqualsNoCase(m_name.m_local.Str(), typed));
}

// ---------------------------------------------------------------- CRhinoGet

CRhinoGet::CRhinoGet() = default;
CRhinoGet::~CRhinoGet() = default;

// The default appears in the prompt as <text>, formatted with the given printf format, or with %g
// when the format is null or empty. Enter then returns m_default_number. Example:
// SetDefaultNumber(2.5, L"%.2f") shows <2.50>.
void CRhinoGet::SetDefaultNumber(double d, const wchar_t* format) {
  m_has_default_number = true;
  m_default_number = d;
  ON_wString s;
  s.Format(format && *format ? format : L"%g", d);
  m_prompt_default = s;
}

// The same text is both the Enter answer and the prompt's <...> display. This call does not clear
// a number default, and RunPrompt checks the number default first, so a number default set earlier
// still wins on Enter.
void CRhinoGet::SetDefaultString(const wchar_t* s) {
  m_has_default_string = true;
  m_default_string = s;
  m_prompt_default = s;
}

// A point default is not shown in the prompt; m_prompt_default keeps whatever text it had.
void CRhinoGet::SetDefaultPoint(const ON_3dPoint& p) {
  m_has_default_point = true;
  m_default_point = p;
}

// Clears all three kinds of default and the shown text, so Enter then returns nothing unless an
// enter hook handles it.
void CRhinoGet::ClearDefault() {
  m_has_default_number = m_has_default_string = m_has_default_point = false;
  m_prompt_default.Empty();
}

static std::shared_ptr<CRhinoCommandOption> NewOption(int index, const CRhinoCommandOptionName& name,
                                                      CRhinoCommandOption::option_type type) {
  auto o = std::make_shared<CRhinoCommandOption>();
  o->m_type = type;
  o->m_index = index;
  o->m_name = name;
  return o;
}

// The index is one more than OptionCount() at the time of the call, and it is what OptionIndex
// later reports. The value, if given, is copied and is only displayed.
int CRhinoGet::AddCommandOption(const CRhinoCommandOptionName& name, const CRhinoCommandOptionValue* value) {
  auto o = NewOption(OptionCount() + 1, name, CRhinoCommandOption::simple_option);
  if (value) o->m_values.push_back(*value);
  m_options.push_back(o);
  return o->m_index;
}

// Values are stored off first and on second; Display and HandleOption rely on this order to map
// index 1 to true. The state is kept in two fields and is also written through toggle_value when
// that pointer is not null.
int CRhinoGet::AddCommandOptionToggle(const CRhinoCommandOptionName& name, const CRhinoCommandOptionValue& off_value,
                                      const CRhinoCommandOptionValue& on_value, bool value, bool* toggle_value) {
  auto o = NewOption(OptionCount() + 1, name, CRhinoCommandOption::toggle_option);
  o->m_values = {off_value, on_value};
  o->m_toggle = toggle_value;
  o->m_toggle_value = value;
  o->m_toggle_option_value = value;
  m_options.push_back(o);
  return o->m_index;
}

int CRhinoGet::AddCommandOptionToggle(const CRhinoCommandOptionName& name, const CRhinoCommandOptionValue& off_value,
                                      const CRhinoCommandOptionValue& on_value, int value, int* toggle_value) {
  // Only an int equal to 1 starts the toggle on, so 2 or -1 start it off. m_options.back() is this
  // option because the bool overload pushes it last.
  const int index = AddCommandOptionToggle(name, off_value, on_value, value == 1, nullptr);
  m_options.back()->m_toggle_int = toggle_value;
  return index;
}

// The fields number and integer options share.
static void SetNumberFields(CRhinoCommandOption& o, double start, const wchar_t* prompt, double lower, double upper,
                            bool integer) {
  // The starting value is copied, so prompts and Display have a value even when no variable is
  // bound.
  o.m_number_option_value = start;
  o.m_number_prompt = prompt;
  o.m_lower = lower;
  o.m_upper = upper;
  o.m_integer_values = integer;
}

// A null value pointer starts the option at 0, and changes then reach only its stored copy. With
// integer set, fractions are refused even though the option writes a double.
int CRhinoGet::AddCommandOptionNumber(const CRhinoCommandOptionName& name, double* value, const wchar_t* prompt,
                                      bool integer, double lower, double upper) {
  auto o = NewOption(OptionCount() + 1, name, CRhinoCommandOption::number_option);
  o->m_number = value;
  SetNumberFields(*o, value ? *value : 0.0, prompt, lower, upper, integer);
  m_options.push_back(o);
  return o->m_index;
}

// Integer options always refuse fractions. The limits are doubles, and ON_UNSET_VALUE leaves that
// side open.
int CRhinoGet::AddCommandOptionInteger(const CRhinoCommandOptionName& name, int* value, const wchar_t* prompt,
                                       double lower, double upper) {
  auto o = NewOption(OptionCount() + 1, name, CRhinoCommandOption::integer_option);
  o->m_integer = value;
  SetNumberFields(*o, value ? *value : 0, prompt, lower, upper, true);
  m_options.push_back(o);
  return o->m_index;
}

int CRhinoGet::AddCommandOptionList(const CRhinoCommandOptionName& name, int count,
                                    const CRhinoCommandOptionValue* values, int current) {
  auto o = NewOption(OptionCount() + 1, name, CRhinoCommandOption::list_option);
  // Copies count values, or none when values is null. A current index out of range falls back to
  // 0, so current = 5 with 3 values selects the first value; with no values, Display skips the
  // index.
  for (int i = 0; i < count && values; i++) o->m_values.push_back(values[i]);
  o->m_list_current = (current >= 0 && current < count) ? current : 0;
  m_options.push_back(o);
  return o->m_index;
}

int CRhinoGet::AddCommandOptionList(const CRhinoCommandOptionName& name, const ON_SimpleArray<const wchar_t*>& values,
                                    int current) {
  std::vector<CRhinoCommandOptionValue> v;
  // Each string serves as both the English and the local spelling.
  for (int i = 0; i < values.Count(); i++) v.emplace_back(values[i], values[i]);
  return AddCommandOptionList(name, (int)v.size(), v.data(), current);
}

// Drops every option, so indices returned earlier no longer resolve to anything.
void CRhinoGet::ClearCommandOptions() { m_options.clear(); }

// Cancel and nothing pass through unchanged. Every other result, including option, undo and point,
// counts as success.
CRhinoCommand::result CRhinoGet::CommandResult() const {
  switch (m_result) {
    case cancel: return CRhinoCommand::cancel;
    case nothing: return CRhinoCommand::nothing;
    default: return CRhinoCommand::success;
  }
}

const CRhinoCommandOption* CRhinoGet::Option() const {
  // Null unless the last prompt ended on an option. m_chosen_option is a position in m_options,
  // not the option's 1-based index.
  if (m_result != option || m_chosen_option < 0 || m_chosen_option >= (int)m_options.size()) return nullptr;
  return m_options[m_chosen_option].get();
}

// Gives -1 when no option was chosen; otherwise gives the index that AddCommandOption* returned.
int CRhinoGet::OptionIndex() const {
  const CRhinoCommandOption* o = Option();
  return o ? o->m_index : -1;
}

// Always the application's active view, which can be null.
CRhinoView* CRhinoGet::View() const { return RhinoApp().ActiveView(); }

// Layout is the prompt, then <default> when one is set, then the options in parentheses, then a
// colon. Example: "Radius <2.5> ( Mode=On ):".
std::wstring CRhinoGet::PromptLine() const {
  std::wstring s = m_prompt.Str();
  if (!m_prompt_default.IsEmpty()) s += L" <" + m_prompt_default.Str() + L">";
  if (!m_options.empty()) {
    s += L" (";
    for (const auto& o : m_options) s += L" " + o->Display();
    s += L" )";
  }
  s += L":";
  return s;
}

// Counts prompts answered by the end of the input (or after an abort).
static void NoteIdle(CRhinoInput* in) {
  // Each prompt that finds the input ended or aborted adds one to m_idle_reads. Past kMaxIdleReads
  // an exception ends the command, instead of letting it keep prompting an input that has nothing
  // left.
  if (in && ++in->m_idle_reads > CRhinoInput::kMaxIdleReads)
    throw std::runtime_error("the input has ended but the command keeps asking; it was stopped");
}

// Reads one answer and records the prompt, with the answer appended, in the history. Returns false
// when the input is missing, aborted or exhausted. Returns true once rhwin::PromptAnswer accepts
// the line; lines it keeps for itself loop back for another read with the same prompt.
bool CRhinoGet::ReadAnswer(const std::wstring& prompt, std::string& line, const CRhinoGet* getter,
                           const std::vector<Choice>* choices) {
  CRhinoInput* in = RhinoApp().Input();
  if (!in || in->m_aborted) {
    NoteIdle(in);
    return false;
  }
  rhdlg::PromptWait waiting;  // dialog input waits for the answer
  for (;;) {
    // A key queued by a "key" line is taken before the next line.
    const bool queued = rhwin::TakeQueuedKeyLine(&line);
    // The getter and choices are published on the input only for the length of the read and
    // cleared right after. A later read therefore never sees a getter or choices from an earlier
    // prompt.
    in->m_getter = getter;
    in->m_choices = choices ? *choices : std::vector<Choice>();
    in->m_quiet = false;
    bool ok = queued || in->ReadLine(prompt, line);
    in->m_getter = nullptr;
    in->m_choices.clear();
    if (!ok) NoteIdle(in);
    while (ok && !line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A pointer move over a window's view is not written to the history.
    if (!(ok && !queued && in->m_quiet)) {
      // A failed read records the prompt alone. Queued keys, and inputs that do not show prompts
      // themselves, pass true as the second argument.
      std::string shown = U(prompt);
      if (ok) shown += " " + line;
      RhinoApp().AddPromptLine(shown, queued || !in->ShowsPrompt());
    }
    if (!ok) return false;
    // If the consumed line caused an abort, reading stops here rather than asking again.
    if (rhwin::PromptAnswer(*in, line)) return true;
    if (in->m_aborted) return false;
  }
}

// Checks run in order: the value is finite, whole when integer, inside the limits, then inside int
// range. The first failure prints its message. Example: 3.5 with integer set fails as not whole
// before the limits are looked at, and 5e9 with no limits fails the int range.
bool CRhinoGet::CheckLimits(double v, double lower, double upper, bool integer) const {
  if (!std::isfinite(v)) {
    Message(L"The value must be a finite number.");
    return false;
  }
  if (integer && v != std::floor(v)) {
    Message(L"The value must be a whole number.");
    return false;
  }
  // ON_UNSET_VALUE marks a missing limit, and both ends are inclusive here.
  bool has_lo = lower != ON_UNSET_VALUE, has_hi = upper != ON_UNSET_VALUE;
  if ((has_lo && v < lower) || (has_hi && v > upper)) {
    if (has_lo && has_hi)
      Message(L"The value must be between " + FormatNumber(lower) + L" and " + FormatNumber(upper) + L".");
    else if (has_lo)
      Message(L"The value must be at least " + FormatNumber(lower) + L".");
    else
      Message(L"The value must be at most " + FormatNumber(upper) + L".");
    return false;
  }
  if (integer && !FitsInt(v)) {
    Message(L"The value must be a whole number from " + std::to_wstring(INT_MIN) + L" to " + std::to_wstring(INT_MAX) +
            L".");
    return false;
  }
  return true;
}

// Looks up name by English or local spelling and applies the value. The first match wins, so a
// duplicate name reaches only the earliest option. matched tells RunPrompt that the text was an
// option even on a no_result return, so it is not tried again as a number, point or text.
CRhinoGet::result CRhinoGet::HandleOption(const std::string& name, bool has_value, const std::string& value,
                                          bool* matched) {
  *matched = false;
  // An empty name, as in "=5", matches no option.
  if (name.empty()) return no_result;
  std::wstring wname = W(name);
  int idx = -1;
  for (size_t i = 0; i < m_options.size(); i++)
    if (m_options[i]->MatchesName(wname)) {
      idx = (int)i;
      break;
    }
  if (idx < 0) return no_result;
  *matched = true;
  CRhinoCommandOption& o = *m_options[idx];
  std::wstring shown_name = Shown(o.m_name.m_english, o.m_name.m_local);

  switch (o.m_type) {
    case CRhinoCommandOption::simple_option:
      // A typed value is refused, but the text still counts as matched, so the main prompt simply
      // asks again.
      if (has_value) {
        Message(L"The option " + shown_name + L" takes no value.");
        return no_result;
      }
      m_chosen_option = idx;
      return option;

    case CRhinoCommandOption::toggle_option: {
      // With no value a toggle flips; with a value, the value must match the off or the on
      // spelling. Example: starting Off, "Mode" gives On, and "Mode=off" keeps Off.
      bool v = !o.m_toggle_value;
      if (has_value) {
        std::wstring typed = W(value);
        if (o.m_values.size() == 2 && ValueMatches(o.m_values[0], typed))
          v = false;
        else if (o.m_values.size() == 2 && ValueMatches(o.m_values[1], typed))
          v = true;
        else {
          Message(L"Unknown value \"" + typed + L"\" for " + shown_name + L".");
          return no_result;
        }
      }
      // Every binding receives the new state, so the display, the bool pointer and the int pointer
      // agree.
      o.m_toggle_value = v;
      o.m_toggle_option_value = v;
      if (o.m_toggle) *o.m_toggle = v;
      if (o.m_toggle_int) *o.m_toggle_int = v ? 1 : 0;
      m_chosen_option = idx;
      return option;
    }

    case CRhinoCommandOption::list_option: {
      // Without a value, or after an unknown one, a sub-prompt lists every value as a choice.
      // Enter keeps the current value and still reports the option as chosen. Esc returns
      // no_result, so the main prompt asks again.
      bool have = has_value;
      std::string text = value;
      for (;;) {
        if (!have) {
          std::wstring p = shown_name;
          if (o.m_list_current >= 0 && o.m_list_current < (int)o.m_values.size())
            p += L" <" + std::wstring(Shown(o.m_values[o.m_list_current].m_english,
                                            o.m_values[o.m_list_current].m_local)) + L">";
          p += L" (";
          std::vector<Choice> choices;
          for (const auto& v : o.m_values) {
            p += L" " + std::wstring(Shown(v.m_english, v.m_local));
            choices.push_back({Shown(v.m_english, v.m_local), U(v.m_english.Str())});
          }
          p += L" ):";
          std::string line;
          // A failed read here cancels the whole getter, not just the option.
          if (!ReadAnswer(p, line, nullptr, &choices)) return cancel;
          text = Trim(line);
          if (text.empty() || IEquals(text, "enter")) break;  // keeps the current value
          if (IEquals(text, "esc") || IEquals(text, "escape")) return no_result;
        }
        int found = -1;
        for (size_t i = 0; i < o.m_values.size(); i++)
          if (ValueMatches(o.m_values[i], W(text))) {
            found = (int)i;
            break;
          }
        if (found < 0) {
          Message(L"Unknown value \"" + W(text) + L"\" for " + shown_name + L".");
          have = false;
          continue;
        }
        o.m_list_current = found;
        break;
      }
      // Both fields receive the same index, so they cannot disagree after a choice.
      o.m_list_option_current = o.m_list_current;
      m_chosen_option = idx;
      return option;
    }

    case CRhinoCommandOption::number_option:
    case CRhinoCommandOption::integer_option: {
      // A number option added with integer set is checked as an integer option would be.
      bool integer = o.m_type == CRhinoCommandOption::integer_option || o.m_integer_values;
      bool have = has_value;
      std::string text = value;
      // The current value comes from the bound int, then the bound double, then the stored copy.
      // Enter in the sub-prompt therefore keeps the value the command holds now.
      double current = o.m_integer ? (double)*o.m_integer : (o.m_number ? *o.m_number : o.m_number_option_value);
      double v = current;
      for (;;) {
        if (!have) {
          std::wstring p = o.m_number_prompt.IsEmpty() ? shown_name : o.m_number_prompt.Str();
          p += L" <" + FormatNumber(current) + L">:";
          std::string line;
          if (!ReadAnswer(p, line)) return cancel;
          text = Trim(line);
          if (text.empty() || IEquals(text, "enter")) {  // keeps the current value, not a refused one
            v = current;
            break;
          }
          if (IEquals(text, "esc") || IEquals(text, "escape")) return no_result;
        }
        // Cleared before parsing, so any refused value, whether given inline or typed, sends the
        // loop back to the sub-prompt.
        have = false;
        if (!rhget::ParseNumber(text, &v)) {
          Message(L"\"" + W(text) + L"\" is not a number; " + shown_name + L" takes a number.");
          continue;
        }
        if (!CheckLimits(v, o.m_lower, o.m_upper, integer)) continue;
        break;
      }
      // The (int) cast is exact for integer checks, because CheckLimits accepted only whole values
      // in int range. Bindings and the stored copy all receive the same value.
      if (o.m_integer) *o.m_integer = (int)v;
      if (o.m_number) *o.m_number = v;
      o.m_number_option_value = v;
      m_chosen_option = idx;
      return option;
    }
  }
  return no_result;
}

// Resets the result state, then reads answers and classifies each one in a fixed order: Enter,
// Esc, Undo, cursor, unpick, pick, quoted text, option, number, point, plain text. The loop ends
// when one of them yields a result. Hooks let callers take over Enter, clicks, cursor moves and
// picks; refused answers print a message and ask again.
CRhinoGet::result CRhinoGet::RunPrompt(const Hooks& hooks) {
  m_result = no_result;
  m_chosen_option = -1;
  m_got_default = false;
  for (;;) {
    CRhinoInput* in = RhinoApp().Input();
    if (!in || in->m_aborted) {
      NoteIdle(in);
      return SetResult(cancel);
    }
    std::string raw;
    std::vector<Choice> choices;
    // Choices are rebuilt on every round, so they show option values changed by the previous
    // answer.
    for (const auto& o : m_options) choices.push_back({o->Display(), o->AnswerLine()});
    if (!ReadAnswer(PromptLine(), raw, this, &choices)) return SetResult(cancel);
    std::string t = Trim(raw);

    // Enter goes to the hook when one is set. Otherwise defaults are tried in the order number,
    // string, point, and m_got_default marks the result so GetNumber and GetInteger skip their
    // checks. With no default, Enter returns nothing.
    if (t.empty() || IEquals(t, "enter")) {
      if (hooks.enter) {
        result r = hooks.enter();
        if (r != no_result) return SetResult(r);
        continue;
      }
      if (m_has_default_number) {
        m_number = m_default_number;
        m_got_default = true;
        return SetResult(number);
      }
      if (m_has_default_string) {
        m_string = m_default_string;
        m_got_default = true;
        return SetResult(string);
      }
      if (m_has_default_point) {
        m_point = m_default_point;
        m_got_default = true;
        return SetResult(point);
      }
      return SetResult(nothing);
    }
    if (IEquals(t, "esc") || IEquals(t, "escape")) return SetResult(cancel);
    // "undo" is special only when accepted; otherwise it falls through to option matching and
    // text.
    if (m_accept_undo && IEquals(t, "undo")) return SetResult(undo);

    std::string word, rest;
    rhget::SplitWord(t, &word, &rest);
    // A cursor line only updates the preview and never ends the prompt. A malformed point cancels
    // only when the input aborts on bad input.
    if (IEquals(word, "cursor")) {
      ON_3dPoint p;
      if (!ToPoint(rest, &p)) {
        if (MalformedPoint(rest)) return SetResult(cancel);
        continue;
      }
      if (hooks.cursor)
        hooks.cursor(p);
      else
        Message(L"This prompt shows no preview; the cursor position is ignored.");
      continue;
    }
    if (IEquals(word, "unpick")) {
      if (hooks.unpick)
        hooks.unpick(rest);
      else
        Message(L"This prompt does not take object picks.");
      continue;
    }
    if (IEquals(word, "pick")) {
      if (!hooks.pick) {
        Message(L"This prompt does not take object picks.");
        continue;
      }
      result r = hooks.pick(rest);
      // The pick hook may cause an abort, and that is checked before its result is used.
      if (in->m_aborted) return SetResult(cancel);
      if (r != no_result) return SetResult(r);
      continue;
    }
    // Double-quoted text is taken without its quotes, so "\"12\"" yields the string 12 rather than
    // a number. Surrounding spaces were already trimmed.
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
      if (m_accept_string) {
        m_string = W(t.substr(1, t.size() - 2));
        return SetResult(string);
      }
      Message(L"This prompt does not take text.");
      continue;
    }

    // Options, by whole name.
    {
      // Splits at the first '=': "Radius = 3" gives name Radius and value 3. A line without '=' is
      // passed with has_value false.
      size_t eq = t.find('=');
      std::string name = Trim(eq == std::string::npos ? t : t.substr(0, eq));
      std::string value = eq == std::string::npos ? std::string() : Trim(t.substr(eq + 1));
      bool matched = false;
      result r = HandleOption(name, eq != std::string::npos, value, &matched);
      if (matched) {
        if (r != no_result) return SetResult(r);
        if (in->m_aborted) return SetResult(cancel);
        continue;
      }
    }

    // Numbers are tried only after options, so a matching option name always takes the answer
    // first.
    double num = 0;
    if (rhget::ParseNumber(t, &num)) {
      if (m_accept_number) {
        // The comparison is exact, so 0.0001 passes while 0 and -0 are refused.
        if (!m_accept_zero && num == 0) {
          Message(L"Zero is not accepted here.");
          continue;
        }
        m_number = num;
        return SetResult(number);
      }
      // A getter that takes text but not numbers receives the raw line, untrimmed.
      if (m_accept_string) {
        m_string = W(raw);
        return SetResult(string);
      }
      Message(L"This prompt does not take numbers.");
      continue;
    }

    // Text containing a comma is read as a point when a click hook exists or points are accepted.
    // With a click hook, the hook decides the result and can return no_result to keep asking.
    if ((hooks.click || m_accept_point) && t.find(',') != std::string::npos) {
      ON_3dPoint p;
      if (!ToPoint(t, &p)) {
        if (MalformedPoint(t)) return SetResult(cancel);
        continue;
      }
      if (!hooks.click) {
        m_point = p;
        return SetResult(point);
      }
      result r = hooks.click(p);
      if (r != no_result) return SetResult(r);
      continue;
    }

    // Anything left over becomes the answer text when text is accepted, again untrimmed.
    if (m_accept_string) {
      m_string = W(raw);
      return SetResult(string);
    }
    Message(L"Unknown option or answer \"" + W(t) + L"\".");
  }
}

// ---------------------------------------------------------------- simple getters

CRhinoGet::result CRhinoGetOption::GetOption() { return RunPrompt(Hooks()); }

// ON_UNSET_VALUE turns that side off, and the strict flag excludes the limit itself.
void CRhinoGetNumber::SetLowerLimit(double lower, bool strictly_greater) {
  m_lower = lower;
  m_lower_strict = strictly_greater;
}

void CRhinoGetNumber::SetUpperLimit(double upper, bool strictly_less) {
  m_upper = upper;
  m_upper_strict = strictly_less;
}

// Example: with lo 0 and strict set, 0 is refused with "must be greater than 0"; without strict, 0
// is accepted.
static bool NumberInLimits(double v, double lo, bool lo_strict, double hi, bool hi_strict) {
  if (lo != ON_UNSET_VALUE) {
    if (lo_strict ? !(v > lo) : v < lo) {
      Message((lo_strict ? L"The number must be greater than " : L"The number must be at least ") + FormatNumber(lo) +
              L".");
      return false;
    }
  }
  if (hi != ON_UNSET_VALUE) {
    if (hi_strict ? !(v < hi) : v > hi) {
      Message((hi_strict ? L"The number must be less than " : L"The number must be at most ") + FormatNumber(hi) +
              L".");
      return false;
    }
  }
  return true;
}

// Prompts again until a typed number passes the limits. Defaults and results that are not numbers,
// such as options or cancel, return unchecked. Each retry calls RunPrompt again, which resets the
// result state.
CRhinoGet::result CRhinoGetNumber::GetNumber() {
  m_accept_number = true;
  for (;;) {
    result r = RunPrompt(Hooks());
    if (r == number && !m_got_default && !NumberInLimits(m_number, m_lower, m_lower_strict, m_upper, m_upper_strict))
      continue;
    return r;
  }
}

// Checks run in order: whole, inside the limits, inside int range. Example: 2.5 fails as not
// whole, and 3e9 passes wholeness but fails the int range.
CRhinoGet::result CRhinoGetInteger::GetInteger() {
  m_accept_number = true;
  for (;;) {
    result r = RunPrompt(Hooks());
    if (r == number && !m_got_default) {
      if (m_number != std::floor(m_number)) {
        Message(L"The number must be a whole number.");
        continue;
      }
      if (!NumberInLimits(m_number, m_lower, m_lower_strict, m_upper, m_upper_strict)) continue;
      if (!FitsInt(m_number)) {
        Message(L"The number must be a whole number from " + std::to_wstring(INT_MIN) + L" to " +
                std::to_wstring(INT_MAX) + L".");
        continue;
      }
    }
    return r;
  }
}

// With text accepted, any bare word that matches no option becomes the answer.
CRhinoGet::result CRhinoGetString::GetString() {
  m_accept_string = true;
  return RunPrompt(Hooks());
}

// Handled the same way as GetString.
CRhinoGet::result CRhinoGetString::GetLiteralString() { return GetString(); }

// ---------------------------------------------------------------- points

namespace {
// Runs a getter's preview (OnMouseMove, then DynamicDraw) for one cursor
// position: redraws asked for inside are deferred until the draw has returned.
// The records of the frame before (a drag's frames draw alike): the next
// frame's list is made that long at once rather than grown record by record.
size_t g_last_frame_records = 0;

// Fills one preview frame with the drawing view's viewport and the cursor, reserving records to
// the previous frame's count. The guard closes the document's draw bracket on every exit,
// including an exception from the getter. The record count, which all getters share, is stored
// only when drawing returns normally, and the frame is then shown on the input when there is one.
template <class Getter>
void RecordFrame(Getter& getter, const ON_3dPoint& cursor) {
  CRhinoViewport& vp = RhinoApp().DrawingView()->ActiveViewport();
  CRhinoDisplayPipeline dp(&vp);
  dp.m_frame.cursor = cursor;
  dp.m_frame.records.reserve(g_last_frame_records);
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  struct Guard {
    CRhinoDoc* d;
    ~Guard() { if (d) d->EndDraw(); }
  } guard{doc};
  if (doc) doc->BeginDraw();
  getter.OnMouseMove(vp, 0, cursor, nullptr);
  getter.DynamicDraw(dp, cursor);
  g_last_frame_records = dp.m_frame.records.size();
  if (CRhinoInput* in = RhinoApp().Input()) in->ShowFrame(dp.m_frame);
}
}  // namespace

CRhinoGetPoint::CRhinoGetPoint() = default;
CRhinoGetPoint::~CRhinoGetPoint() = default;

// The built-in preview draws a line from m_line_from to the cursor, and only when m_draw_line is
// set.
void CRhinoGetPoint::DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& pt) {
  if (m_draw_line) dp.DrawLine(m_line_from, pt);
}

// Empty hooks, so a getter without its own versions does nothing on moves and presses.
void CRhinoGetPoint::OnMouseMove(CRhinoViewport& vp, unsigned int flags, const ON_3dPoint& pt,
                                 const ON_2iPoint* view_point) {
  (void)vp, (void)flags, (void)pt, (void)view_point;
}

void CRhinoGetPoint::OnMouseDown(CRhinoViewport& vp, unsigned int flags, const ON_3dPoint& pt,
                                 const ON_2iPoint* view_point) {
  (void)vp, (void)flags, (void)pt, (void)view_point;
}

// Typed points pass through ConstrainPoint before OnMouseDown and become the result. Cursor lines
// preview at the constrained position without ending the prompt. history and on_mouse_up are
// ignored.
CRhinoGet::result CRhinoGetPoint::GetPoint(CRhinoHistory* history, bool on_mouse_up) {
  (void)history, (void)on_mouse_up;
  Hooks h;
  h.click = [this](const ON_3dPoint& typed) {
    ON_3dPoint p = ConstrainPoint(typed);
    OnMouseDown(RhinoApp().DrawingView()->ActiveViewport(), 0, p, nullptr);
    m_point = p;
    return point;
  };
  h.cursor = [this](const ON_3dPoint& typed) { RecordFrame(*this, ConstrainPoint(typed)); };
  return RunPrompt(h);
}

// Each Constrain clears the previous constraint first, so only the last call holds. The brep is
// kept by pointer and is read on every later constrained point. A negative face_index projects
// onto the whole brep.
bool CRhinoGetPoint::Constrain(const ON_Brep& brep, int wire_density, int face_index, bool allow_pick_off) {
  (void)wire_density, (void)allow_pick_off;
  ClearConstraints();
  m_constraint = brep_c;
  m_c_brep = &brep;
  m_c_face = face_index;
  return true;
}

bool CRhinoGetPoint::Constrain(const ON_Curve& curve, bool allow_pick_off) {
  (void)allow_pick_off;
  ClearConstraints();
  m_constraint = curve_c;
  m_c_curve = &curve;
  return true;
}

bool CRhinoGetPoint::Constrain(const ON_Surface& srf, bool allow_pick_off) {
  (void)allow_pick_off;
  ClearConstraints();
  m_constraint = surface_c;
  m_c_surface = &srf;
  return true;
}

bool CRhinoGetPoint::Constrain(const ON_Mesh& mesh, bool allow_pick_off) {
  (void)allow_pick_off;
  ClearConstraints();
  // Fails for a mesh with no faces or whose tree cannot be built. The clear has already run, so a
  // failure leaves the getter unconstrained; the circle, plane and line cases behave the same.
  if (mesh.FaceCount() < 1 || !mesh.MeshTree(true)) return false;
  m_constraint = mesh_c;
  m_c_mesh = &mesh;
  return true;
}

bool CRhinoGetPoint::Constrain(const ON_Circle& circle) {
  ClearConstraints();
  if (!circle.IsValid()) return false;
  m_constraint = circle_c;
  m_c_circle = circle;
  return true;
}

bool CRhinoGetPoint::Constrain(const ON_Plane& plane, bool allow_elevator) {
  (void)allow_elevator;
  ClearConstraints();
  if (!plane.IsValid()) return false;
  m_constraint = plane_c;
  m_c_plane = plane;
  return true;
}

bool CRhinoGetPoint::Constrain(const ON_Line& line) {
  ClearConstraints();
  // A zero-length line is refused, and so is a NaN length, because !(x > 0) is true for both.
  if (!(line.Length() > 0)) return false;
  m_constraint = line_c;
  m_c_line = line;
  return true;
}

// Resets the pointers and the last-hit data. Circle, plane and line values stay stored but go
// unused while m_constraint is none_c.
void CRhinoGetPoint::ClearConstraints() {
  m_constraint = none_c;
  m_c_brep = nullptr;
  m_c_curve = nullptr;
  m_c_surface = nullptr;
  m_c_mesh = nullptr;
  m_c_face = -1;
  m_has_st = false;
  m_has_t = false;
  m_last_ci.UnSet();
}

// Invalid points are skipped, and the count returned includes every point added so far.
int CRhinoGetPoint::AddConstructionPoint(const ON_3dPoint& point) {
  if (point.IsValid()) m_construction_points.Append(point);
  return m_construction_points.Count();
}

// Clears the last-hit data, then snaps to the first construction point within the document's
// absolute tolerance, or 0.001 with no document. A snap returns before any hit data is set.
// Otherwise the point is projected onto the constraint, and a failed projection returns the input
// unchanged. The hit fields are what PointOnSurface, PointOnCurve and PointOnBrep read back.
ON_3dPoint CRhinoGetPoint::ConstrainPoint(const ON_3dPoint& p) const {
  m_has_st = false;
  m_has_t = false;
  m_last_ci.UnSet();
  if (m_construction_points.Count() > 0) {
    const CRhinoDoc* doc = RhinoApp().ActiveDoc();
    const double tol = doc ? doc->AbsoluteTolerance() : 0.001;
    for (int i = 0; i < m_construction_points.Count(); i++)
      if (m_construction_points[i].DistanceTo(p) <= tol) return m_construction_points[i];
  }
  switch (m_constraint) {
    case none_c:
      return p;
    case brep_c: {
      if (!m_c_brep) return p;
      // A chosen face records its component index and surface parameters only when the
      // closest-point search succeeds.
      if (m_c_face >= 0) {
        const ON_BrepFace* f = m_c_brep->Face(m_c_face);
        double s = 0, t = 0;
        if (f && f->GetClosestPoint(p, &s, &t)) {
          m_last_ci = f->ComponentIndex();
          m_last_s = s, m_last_t = t, m_has_st = true;
          return f->PointAt(s, t);
        }
        return p;
      }
      ON_COMPONENT_INDEX ci;
      double s = 0, t = 0;
      ON_3dPoint q;
      if (RhinoBrepClosestPoint(*m_c_brep, p, &ci, &s, &t, &q)) {
        m_last_ci = ci;
        m_last_s = s, m_last_t = t;
        // Edge or vertex hits still record the component and parameters, but s,t are flagged only
        // for face hits.
        m_has_st = ci.m_type == ON_COMPONENT_INDEX::brep_face;
        return q;
      }
      return p;
    }
    case curve_c: {
      double t = 0;
      if (m_c_curve && m_c_curve->GetClosestPoint(p, &t)) {
        // The curve parameter is kept in m_last_s, which is where PointOnCurve reads it.
        m_last_s = t;
        m_has_t = true;
        return m_c_curve->PointAt(t);
      }
      return p;
    }
    case surface_c: {
      double s = 0, t = 0;
      if (m_c_surface && m_c_surface->GetClosestPoint(p, &s, &t)) {
        m_last_s = s, m_last_t = t, m_has_st = true;
        return m_c_surface->PointAt(s, t);
      }
      return p;
    }
    case mesh_c: {
      // Mesh hits record no parameter or component, so every PointOn* query returns false after
      // them.
      const ON_MeshTreeNode* tree = m_c_mesh ? m_c_mesh->MeshTree(true) : nullptr;
      ON_3dPoint q;
      if (tree && p.IsValid() && tree->GetClosestPoint(p, &q) >= 0) return q;
      return p;
    }
    // Circle and plane projections set no hit data.
    case circle_c:
      return m_c_circle.ClosestPointTo(p);
    case plane_c:
      return m_c_plane.ClosestPointTo(p);
    case line_c: {
      double t = 0;
      if (m_c_line.ClosestPointTo(p, &t)) return m_c_line.PointAt(t);
      return p;
    }
  }
  return p;
}

// Reports s,t from any projection that set them, namely a surface or a brep face. Null output
// pointers are skipped.
bool CRhinoGetPoint::PointOnSurface(double* s, double* t) const {
  if (!m_has_st) return false;
  if (s) *s = m_last_s;
  if (t) *t = m_last_t;
  return true;
}

bool CRhinoGetPoint::PointOnCurve(double* t) const {
  if (m_constraint != curve_c || !m_has_t) return false;
  if (t) *t = m_last_s;
  return true;
}

bool CRhinoGetPoint::PointOnBrep(ON_COMPONENT_INDEX* ci, double* s, double* t) const {
  // Needs an unset-check on m_last_ci, so a construction-point snap or a failed projection reports
  // false.
  if (m_constraint != brep_c || !m_last_ci.IsSet()) return false;
  if (ci) *ci = m_last_ci;
  if (s) *s = m_last_s;
  if (t) *t = m_last_t;
  return true;
}

// ---------------------------------------------------------------- views

CRhinoGet::result CRhinoGetView::GetView() {
  // Works like GetPoint but without constraints or OnMouseDown: a typed point becomes the result
  // as typed, and cursor lines preview at the raw point.
  Hooks h;
  h.click = [this](const ON_3dPoint& p) {
    m_point = p;
    return point;
  };
  h.cursor = [this](const ON_3dPoint& p) { RecordFrame(*this, p); };
  return RunPrompt(h);
}
