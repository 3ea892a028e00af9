// The host's dialog input: "dialog ..." and "key ..." lines, the answers of
// message boxes and file dialogs, and the plug-ins' help display.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "host_internal.h"
#include "rhino_dialog_host.h"

using jhost::Say;
using jhost::U;
using jhost::W;
using rhget::IEquals;
using rhget::Trim;

namespace {

// Accepts only a whole base-10 number that fits in an int. strtol skips leading blanks and takes a
// sign, and any text left after the digits fails the `*end` test, so "-7" gives -7 while "12x" and
// "" give false; "99999999999" fails through ERANGE or the INT range check.
bool ParseInt(const std::string& s, int* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  // strtol sets errno only when it overflows, so a stale ERANGE left by an earlier call would
  // otherwise make a valid number fail.
  errno = 0;
  long x = strtol(s.c_str(), &end, 10);
  if (!end || *end || errno == ERANGE || x < INT_MIN || x > INT_MAX) return false;
  *v = (int)x;
  return true;
}

// +1 or -1 (a sign is optional for 1).
bool ParseStep(const std::string& s, int* v) {
  // Because strtol takes a sign, "1", "+1" and "-1" are accepted; any other whole number, such as
  // "2", is refused.
  int x = 0;
  if (!ParseInt(s, &x) || (x != 1 && x != -1)) return false;
  *v = x;
  return true;
}

// One answer line for a box; false at the end of the input or after an
// abort. A "dialog" line is refused: the box waits for its answer.
bool ReadBoxLine(const std::string& prompt, std::string* line) {
  // Reads until a line other than a "dialog" line arrives. It returns false as soon as there is no
  // input, the input was aborted or ReadLine fails, so the loop cannot spin once the input has
  // ended.
  for (;;) {
    CRhinoInput* in = RhinoApp().Input();
    if (!in || in->m_aborted) return false;
    rhdlg::PromptWait waiting;
    bool ok = in->ReadLine(W(prompt), *line);
    while (ok && !line->empty() && (line->back() == '\r' || line->back() == '\n')) line->pop_back();
    // The history gets the prompt and the answer, or just the prompt when nothing could be read.
    RhinoApp().AddPromptLine(ok ? prompt + " " + *line : prompt, !in->ShowsPrompt());
    if (!ok) return false;
    std::string word, rest;
    rhget::SplitWord(Trim(*line), &word, &rest);
    // Only the first word is tested, and case-insensitively, so "Dialog set 3 x" is refused while
    // "dialogs" is returned as an answer.
    if (!IEquals(word, "dialog")) return true;
    in->BadInput(L"The dialogs wait while a box is open; answer the box first.");
  }
}

class ScriptAnswers : public rhdlg::ModalAnswers {
 public:
  // The buttons come from the low four bits of the box type. For example, MB_YESNOCANCEL with
  // default IDNO gives the prompt "Message box <No> ( Yes No Cancel ):". If the default matches no
  // button, the brackets show "<>".
  int MessageBox(const rhdlg::MessageBoxRequest& r) override {
    struct Button {
      const char* name;
      int result;
    };
    std::vector<Button> buttons;
    // Every kind other than the two Yes/No kinds gets OK, and OK/Cancel and Yes/No/Cancel add
    // Cancel after it.
    const UINT kind = r.type & 0xF;
    if (kind == MB_YESNO || kind == MB_YESNOCANCEL) {
      buttons.push_back({"Yes", IDYES});
      buttons.push_back({"No", IDNO});
    } else {
      buttons.push_back({"OK", IDOK});
    }
    if (kind == MB_OKCANCEL || kind == MB_YESNOCANCEL) buttons.push_back({"Cancel", IDCANCEL});
    std::string names, def;
    for (const Button& b : buttons) {
      names += std::string(" ") + b.name;
      if (b.result == r.default_result) def = b.name;
    }
    const std::string prompt = "Message box <" + def + "> (" + names + " ):";
    for (;;) {
      std::string line;
      // An empty line, "enter", the end of input or an abort all give the box's default result.
      if (!ReadBoxLine(prompt, &line)) return r.default_result;
      std::string t = Trim(line);
      if (t.empty() || IEquals(t, "enter")) return r.default_result;
      // Esc is read as "Cancel". A Yes/No box has no Cancel button, so there Esc falls through to
      // the refusal below.
      if (IEquals(t, "esc") || IEquals(t, "escape")) t = "Cancel";
      for (const Button& b : buttons)
        if (IEquals(t, b.name)) return b.result;
      // Escape closes a box with only an OK button as OK.
      if (IEquals(t, "cancel") && buttons.size() == 1) return IDOK;
      CRhinoInput* in = RhinoApp().Input();
      if (in) in->BadInput(L"The message box takes" + W(names) + L" or Enter.");
      // A refusal may abort the input; the default is then returned so that the loop ends.
      if (!in || in->m_aborted) return r.default_result;
    }
  }

  // The prompt lists the first member of each filter pair and the proposed name. For example, an
  // open request with filters A and B and proposed name N reads "Open file ( A B ) <N>:".
  bool FileName(const rhdlg::FileDialogRequest& r, std::wstring* path) override {
    std::string prompt = r.open ? "Open file" : "Save file";
    if (!r.filters.empty()) {
      prompt += " (";
      for (const auto& f : r.filters) prompt += " " + U(f.first);
      prompt += " )";
    }
    if (!r.proposed_name.empty()) prompt += " <" + U(r.proposed_name) + ">";
    prompt += ":";
    for (;;) {
      std::string line;
      if (!ReadBoxLine(prompt, &line)) return false;
      std::string t = Trim(line), word, rest;
      if (IEquals(t, "esc") || IEquals(t, "escape") || IEquals(t, "cancel")) return false;
      // Enter takes the proposed name only when there is one. With no proposed name, an empty line
      // falls through to the refusal.
      if ((t.empty() || IEquals(t, "enter")) && !r.proposed_name.empty()) {
        *path = r.proposed_name;
        return true;
      }
      rhget::SplitWord(t, &word, &rest);
      // The path is the rest of the line after the word "file", unquoted. An empty rest is
      // refused.
      std::string name = rhget::Unquote(rest);
      if (IEquals(word, "file") && !name.empty()) {
        *path = W(name);
        return true;
      }
      CRhinoInput* in = RhinoApp().Input();
      if (in) in->BadInput(L"The file dialog takes \"file PATH\" or Esc.");
      if (!in || in->m_aborted) return false;
    }
  }
};

// Prints one line per open dialog, for example `@101 "Title" shown, active, focus 3, current`.
// "focus" is added for each control that reports focus.
void ListDialogs() {
  std::vector<HWND> open = rhdlg::OpenDialogs();
  if (open.empty()) {
    Say("No dialog is open.");
    return;
  }
  for (HWND d : open) {
    rhdlg::DialogState s = rhdlg::Describe(d);
    std::string line = "@" + std::to_string(s.template_id) + " \"" + U(s.caption) + "\" " +
                       (s.visible ? "shown" : "hidden");
    if (s.active) line += ", active";
    for (const rhdlg::ControlState& c : s.controls)
      if (c.focused) line += ", focus " + std::to_string(c.id);
    if (d == rhdlg::CurrentDialog()) line += ", current";
    Say(line);
  }
}

}  // namespace

namespace jhost {

// A function-local static, so one ScriptAnswers is built on the first call and shared for the rest
// of the run.
rhdlg::ModalAnswers& Answers() {
  static ScriptAnswers answers;
  return answers;
}

// The abort state is cleared first so that an earlier abort does not make the check after the
// action report this line as stopped.
bool DialogLine(const std::string& text) {
  if (CRhinoInput* in = RhinoApp().Input()) {
    in->m_aborted = false;
    in->m_abort_message.clear();
  }
  std::vector<std::string> args = rhget::SplitArgs(text);
  size_t at = 0;
  HWND dialog = nullptr;
  // An optional leading @NUMBER chooses the dialog by its template id. A lone "@" is not an id; it
  // becomes the verb and is reported as unknown.
  if (!args.empty() && args[0].size() > 1 && args[0][0] == '@') {
    int id = 0;
    if (!ParseInt(args[0].substr(1), &id)) {
      Say("dialog: \"" + args[0] + "\" is not a template id (@NUMBER).");
      return false;
    }
    dialog = rhdlg::FindDialog((UINT)id);
    if (!dialog) {
      Say("dialog: no dialog of template @" + std::to_string(id) + " is open.");
      return false;
    }
    at = 1;
  }
  if (at >= args.size()) {
    Say("dialog needs a verb: set, slide, page, keymove, click, select, type, spin, focus, key, close, expect, "
        "image or list.");
    return false;
  }
  const std::string verb = args[at];
  std::vector<std::string> a(args.begin() + (long)at + 1, args.end());
  auto fail = [&](const std::string& why) {
    Say("dialog " + verb + ": " + why);
    return false;
  };
  if (IEquals(verb, "list")) {
    ListDialogs();
    return true;
  }
  // Without @NUMBER, the verb acts on the current dialog. "list" was handled before this point and
  // needs no dialog.
  if (!dialog) dialog = rhdlg::CurrentDialog();
  if (!dialog) return fail("no dialog is open.");
  const std::string where = "@" + std::to_string(rhdlg::Describe(dialog).template_id);

  // The verbs with a control and, for most, one value.
  static const char* const kWithValue[] = {"set", "slide", "page", "keymove", "select", "type", "spin", "expect"};
  static const char* const kControlOnly[] = {"click", "focus"};
  bool with_value = false, control_only = false;
  for (const char* v : kWithValue) with_value = with_value || IEquals(verb, v);
  for (const char* v : kControlOnly) control_only = control_only || IEquals(verb, v);
  HWND control = nullptr;
  std::string value;
  // The argument count is exact: value verbs take a control id and a value, while click and focus
  // take an id only. So "dialog set 12" fails here.
  if (with_value || control_only) {
    const size_t need = with_value ? 2 : 1;
    if (a.size() != need)
      return fail(std::string("takes a control id") + (with_value ? " and a value." : "."));
    int id = 0;
    if (!ParseInt(a[0], &id)) return fail("\"" + a[0] + "\" is not a control id.");
    control = rhdlg::FindControl(dialog, id);
    if (!control) return fail(where + " has no control " + std::to_string(id) + ".");
    if (with_value) value = a[1];
  }

  std::string err;
  bool ok = false;
  int n = 0;
  if (IEquals(verb, "set")) {
    ok = rhdlg::SetEditText(control, W(rhget::Unquote(value)), &err);
  } else if (IEquals(verb, "slide") || IEquals(verb, "keymove")) {
    if (!ParseInt(value, &n)) return fail("\"" + value + "\" is not a whole number.");
    ok = IEquals(verb, "slide") ? rhdlg::Slide(control, n, &err) : rhdlg::KeyMove(control, n, &err);
  } else if (IEquals(verb, "page") || IEquals(verb, "spin")) {
    if (!ParseStep(value, &n)) return fail("takes +1 or -1.");
    ok = IEquals(verb, "page") ? rhdlg::Page(control, n, &err) : rhdlg::Spin(control, n, &err);
  } else if (IEquals(verb, "click")) {
    ok = rhdlg::Click(control, &err);
  } else if (IEquals(verb, "select")) {
    // A quoted value is looked up as entry text, and its position becomes the index. With entries
    // A, B and C, the value "B" selects entry 1. An unquoted value must be the entry number.
    if (value.size() >= 2 && value.front() == '"') {
      std::wstring entry = W(rhget::Unquote(value));
      const auto items = rhdlg::DescribeControl(control).items;
      auto it = std::find(items.begin(), items.end(), entry);
      if (it == items.end()) return fail("control " + a[0] + " has no entry " + value + ".");
      n = (int)(it - items.begin());
    } else if (!ParseInt(value, &n)) {
      return fail("takes an entry number or a \"quoted\" entry.");
    }
    ok = rhdlg::SelectEntry(control, n, &err);
  } else if (IEquals(verb, "type")) {
    ok = rhdlg::TypeText(control, W(rhget::Unquote(value)), &err);
  } else if (IEquals(verb, "focus")) {
    ok = rhdlg::Focus(control, &err);
  } else if (IEquals(verb, "key")) {
    UINT vk = 0;
    bool shift = false;
    if (a.size() != 1 || !rhwin::ParseKey(rhget::Unquote(a[0]), &vk, &shift))
      return fail("takes one key: Tab, Shift+Tab, Enter, Esc, Up, Down, Left or Right.");
    ok = rhdlg::Key(dialog, vk, shift, &err);
  } else if (IEquals(verb, "close")) {
    if (!a.empty()) return fail("takes nothing more.");
    ok = rhdlg::Close(dialog, &err);
  } else if (IEquals(verb, "expect")) {
    const std::string want = rhget::Unquote(value);
    const std::string shown = U(rhdlg::ShownValue(control));
    const rhdlg::ControlState c = rhdlg::DescribeControl(control);
    bool match = shown == want;
    // A checked or unchecked button also matches a wanted "1" or "0" against its check state, so
    // "expect 5 1" passes for a checked box.
    const bool two_state = c.cls == rhdlg::ControlClass::button && (shown == "checked" || shown == "unchecked");
    if (!match && two_state) match = (want == "1" && c.check) || (want == "0" && !c.check);
    if (!match) return fail("control " + a[0] + " shows \"" + shown + "\", not \"" + want + "\".");
    // expect and image return here, so the abort check below applies only to the verbs that act on
    // the dialog.
    return true;
  } else if (IEquals(verb, "image")) {
    if (a.size() != 1) return fail("takes a file name ending in .png.");
    std::string path = rhget::Unquote(a[0]);
    if (path.size() < 4 || !IEquals(path.substr(path.size() - 4), ".png")) return fail("the file name must end in .png.");
    rhdlg::FrontEnd* fe = rhdlg::ActiveFrontEnd();
    if (!fe) return fail("no front end draws the dialogs in this program.");
    if (!fe->WriteImage(dialog, path, &err)) return fail(err);
    return true;
  } else {
    return fail("unknown verb; the verbs are set, slide, page, keymove, click, select, type, spin, focus, key, "
                "close, expect, image and list.");
  }
  if (!ok) return fail(err + ".");
  CRhinoInput* in = RhinoApp().Input();
  // The action itself can abort the input, for example when it opens a box that then gets a
  // malformed answer. The line then counts as failed.
  if (in && in->m_aborted) {
    Say("dialog " + verb + " was stopped by malformed input; its changes were undone.");
    return false;
  }
  return true;
}

// The key is only parsed and handed to rhwin::QueueKey here. Nothing is pressed before that call
// returns, so this line reports success as soon as the key is queued.
bool KeyLine(const std::string& text) {
  UINT vk = 0;
  bool shift = false;
  if (!rhwin::ParseKey(rhget::Unquote(Trim(text)), &vk, &shift)) {
    Say("key takes one key: Esc, Enter, Tab, Shift+Tab, Space, Up, Down, Left, Right, PageUp, PageDown, Home or End.");
    return false;
  }
  rhwin::QueueKey(vk, shift);
  return true;
}

// Looks for the first loaded plug-in whose name matches case-insensitively, skipping null entries.
// A plug-in whose help call returns false is reported as having no help page, and the search does
// not go on to later plug-ins.
bool PlugInHelp(const std::string& name) {
  if (name.empty()) {
    Say("PlugInHelp needs a plug-in name.");
    return false;
  }
  for (CRhinoPlugIn* p : RhinoApp().m_plugins) {
    const wchar_t* n = p ? p->PlugInName() : nullptr;
    if (!n || !IEquals(U(n), name)) continue;
    if (!p->OnDisplayPlugInHelp(RhinoApp().MainWnd())) {
      Say("PlugInHelp: " + name + " has no help page.");
      return false;
    }
    return true;
  }
  Say("PlugInHelp: no plug-in \"" + name + "\" is loaded.");
  return false;
}

}  // namespace jhost
