// The window tree: templates, dialog and control windows, their built-in
// message handling, activation and focus, destruction, the front end.
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <map>
#include <set>

#include "dialogs/window_tree.h"
#include "rhino_app.h"
#include "rhino_get.h"

using rhdlg::ControlClass;

namespace {

// Windows are never freed: a handle stays readable (and answers IsWindow
// false) after its window is gone, so that handlers that destroy their own
// dialog leave nothing dangling behind them.
std::vector<HWND>& Dialogs() {
  static auto* v = new std::vector<HWND>();
  return *v;
}
std::vector<HWND>& RecentDialogs() {  // most recently used first
  static auto* v = new std::vector<HWND>();
  return *v;
}
// Maps a template id to its registered template. The pointers are borrowed, so each template must
// outlive its registration.
std::map<UINT, const rhdlg::DialogTemplate*>& Templates() {
  static auto* m = new std::map<UINT, const rhdlg::DialogTemplate*>();
  return *m;
}
std::vector<HWND>& Dirty() {
  // Holds the dialogs changed since the last Flush; Changed adds each dialog at most once.
  static auto* v = new std::vector<HWND>();
  return *v;
}
std::vector<HWND>& FocusCalls() {
  // Holds every SetFocus argument in call order, including null and dead handles; read through
  // FocusLog.
  static auto* v = new std::vector<HWND>();
  return *v;
}

// May name a destroyed dialog; ActiveWindow and FocusWindow filter out dead handles.
HWND g_active = nullptr;
HWND g_focus = nullptr;
// A one-shot flag, set by FailNextCreate and cleared by TakeCreateFailure.
bool g_fail_next_create = false;
rhdlg::FrontEndFactory g_factory;
// Never destroyed: the toolkit behind it outlives no ordinary static.
rhdlg::FrontEnd* g_front_end = nullptr;
// Makes the factory run at most once per SetFrontEndFactory, even when it returns null.
bool g_front_end_tried = false;
// Counts the nested PromptWait objects; only the change between zero and one reaches the front
// end.
int g_prompt_wait = 0;

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Compares characters after towlower, and a prefix sorts first: "ab" < "Abc". This order drives
// CBS_SORT inserts and EqualsNoCase.
bool LessNoCase(const std::wstring& a, const std::wstring& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; i++) {
    wchar_t x = (wchar_t)std::towlower(a[i]), y = (wchar_t)std::towlower(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) { return !LessNoCase(a, b) && !LessNoCase(b, a); }

void CopyText(const std::wstring& text, LPARAM buffer, WPARAM size) {
  wchar_t* out = reinterpret_cast<wchar_t*>(buffer);
  if (!out || size == 0) return;
  // Copies at most size - 1 characters and always writes the terminator. For example, size 3 with
  // "hello" gives "he".
  size_t n = std::min(text.size(), (size_t)size - 1);
  std::copy(text.begin(), text.begin() + n, out);
  out[n] = 0;
}

// Trims whitespace, then requires wcstoll to consume the rest in base 10: " 42 " gives 42, while
// "4x" and a blank string give false.
bool ParseInt(const std::wstring& text, long long* v) {
  size_t a = 0, b = text.size();
  while (a < b && std::iswspace(text[a])) a++;
  while (b > a && std::iswspace(text[b - 1])) b--;
  if (a == b) return false;
  std::wstring t = text.substr(a, b - a);
  wchar_t* end = nullptr;
  long long x = std::wcstoll(t.c_str(), &end, 10);
  if (!end || *end) return false;
  *v = x;
  return true;
}

void ReleaseTemporary(HWND h) {
  if (CWnd* t = h->temporary) {
    // Clears the object's m_hWnd before deleting it and unlinks it from the window first.
    h->temporary = nullptr;
    t->m_hWnd = nullptr;
    delete t;
  }
}

}  // namespace

namespace rhdlg {

// ---------------------------------------------------------------- templates

namespace {
ControlTemplate Make(ControlClass cls, const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style,
                     DWORD ex_style = 0) {
  ControlTemplate c;
  c.cls = cls;
  c.text = text ? text : L"";
  c.id = id;
  c.x = x, c.y = y, c.cx = cx, c.cy = cy;
  // Every control gets WS_CHILD and WS_VISIBLE, so a control starts hidden only after a later
  // ShowWindow.
  c.style = style | WS_CHILD | WS_VISIBLE;
  c.ex_style = ex_style;
  return c;
}
}  // namespace

ControlTemplate PushButton(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::button, text, id, x, y, cx, cy, BS_PUSHBUTTON | WS_TABSTOP | style);
}
ControlTemplate DefPushButton(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::button, text, id, x, y, cx, cy, BS_DEFPUSHBUTTON | WS_TABSTOP | style);
}
ControlTemplate AutoCheckBox(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::button, text, id, x, y, cx, cy, BS_AUTOCHECKBOX | WS_TABSTOP | style);
}
ControlTemplate AutoRadioButton(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  // Unlike the other buttons, radios get no WS_TABSTOP.
  return Make(ControlClass::button, text, id, x, y, cx, cy, BS_AUTORADIOBUTTON | style);
}
ControlTemplate GroupBox(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::button, text, id, x, y, cx, cy, BS_GROUPBOX | style);
}
ControlTemplate LText(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  // Static texts carry WS_GROUP, so each one starts a new radio group in GroupOf.
  return Make(ControlClass::static_text, text, id, x, y, cx, cy, SS_LEFT | WS_GROUP | style);
}
ControlTemplate CText(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::static_text, text, id, x, y, cx, cy, SS_CENTER | WS_GROUP | style);
}
ControlTemplate RText(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::static_text, text, id, x, y, cx, cy, SS_RIGHT | WS_GROUP | style);
}
ControlTemplate EditText(int id, int x, int y, int cx, int cy, DWORD style, DWORD ex_style) {
  return Make(ControlClass::edit, L"", id, x, y, cx, cy, WS_BORDER | WS_TABSTOP | style, ex_style);
}
ControlTemplate Trackbar(int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::trackbar, L"", id, x, y, cx, cy, WS_TABSTOP | style);
}
ControlTemplate ComboBox(int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::combo_box, L"", id, x, y, cx, cy, WS_TABSTOP | style);
}
ControlTemplate UpDown(int id, int x, int y, int cx, int cy, DWORD style) {
  return Make(ControlClass::up_down, L"", id, x, y, cx, cy, style);
}

TemplateRegistration::TemplateRegistration(const DialogTemplate& t) {
  auto& m = Templates();
  auto it = m.find(t.id);
  // The first template registered for an id wins. Registering the same object again simply
  // rewrites the same entry.
  if (it != m.end() && it->second != &t) {
    std::fprintf(stderr, "dialog template %u is declared twice; the first one is kept\n", t.id);
    return;
  }
  m[t.id] = &t;
}

const DialogTemplate* FindTemplate(UINT id) {
  auto it = Templates().find(id);
  return it == Templates().end() ? nullptr : it->second;
}

// MulDiv-style rounding, half away from zero.
static int Scale(int v, int num, int den) {
  long long p = (long long)v * num;
  // Example: Scale(5, 6, 4) gives p = 30 and (60 + 4) / 8 = 8, so 7.5 rounds to 8; Scale(-5, 6, 4)
  // gives -8.
  return (int)(p >= 0 ? (p * 2 + den) / (2 * den) : -((-p * 2 + den) / (2 * den)));
}
// Example: 100 horizontal units give 150 pixels, and 8 vertical units give 13 pixels.
int DluToPixelsX(int x) { return Scale(x, 6, 4); }
int DluToPixelsY(int y) { return Scale(y, 13, 8); }

// ---------------------------------------------------------------- window tree

namespace detail {

bool Alive(HWND h) { return h && h->alive; }
bool IsDialog(HWND h) { return Alive(h) && h->kind == HWND__::dialog; }
// Null handles and non-buttons give all ones, which matches no BS_ type.
DWORD ButtonType(HWND h) { return h && h->cls == ControlClass::button ? (h->style & BS_TYPEMASK) : 0xFFFFFFFFu; }
bool IsButtonKind(HWND h, DWORD type) { return h && h->kind == HWND__::control && ButtonType(h) == type; }
bool IsPushButton(HWND h) { return IsButtonKind(h, BS_PUSHBUTTON) || IsButtonKind(h, BS_DEFPUSHBUTTON); }
bool IsRadio(HWND h) { return IsButtonKind(h, BS_AUTORADIOBUTTON) || IsButtonKind(h, BS_RADIOBUTTON); }
bool IsCheckBox(HWND h) { return IsButtonKind(h, BS_AUTOCHECKBOX) || IsButtonKind(h, BS_CHECKBOX); }

HWND CreateDialogWindow(const DialogTemplate& t, HWND owner) {
  HWND d = new HWND__();
  d->kind = HWND__::dialog;
  d->id = (int)t.id;
  // WS_VISIBLE is stripped, so the dialog starts hidden while its controls keep their own
  // visibility.
  d->style = t.style & ~WS_VISIBLE;
  d->text = t.caption ? t.caption : L"";
  d->parent = owner;
  d->cx = t.cx, d->cy = t.cy;
  d->tmpl = &t;
  bool has_default = false;
  HWND previous = nullptr;
  for (const ControlTemplate& c : t.controls) {
    HWND h = new HWND__();
    h->kind = HWND__::control;
    h->cls = c.cls;
    h->id = c.id;
    h->style = c.style;
    h->ex_style = c.ex_style;
    h->text = c.text ? c.text : L"";
    h->parent = d;
    h->x = c.x, h->y = c.y, h->cx = c.cx, h->cy = c.cy;
    h->visible = (c.style & WS_VISIBLE) != 0;
    h->enabled = (c.style & WS_DISABLED) == 0;
    // The first BS_DEFPUSHBUTTON becomes the default id; with none, default_id stays IDOK.
    if (IsButtonKind(h, BS_DEFPUSHBUTTON) && !has_default) {
      d->default_id = c.id;
      has_default = true;
    }
    // An auto-buddy up-down takes the control just before it in template order; as the first
    // control it gets no buddy.
    if (c.cls == ControlClass::up_down && (c.style & UDS_AUTOBUDDY)) h->buddy = previous;
    d->children.push_back(h);
    previous = h;
  }
  Dialogs().push_back(d);
  return d;
}

// ---------------------------------------------------------------- activation and focus

void NoteDialogUsed(HWND dialog) {
  auto& r = RecentDialogs();
  // Removes any earlier entry, so each dialog appears once, at the front.
  r.erase(std::remove(r.begin(), r.end(), dialog), r.end());
  r.insert(r.begin(), dialog);
}

// Falls back to the main frame when no live dialog is active.
HWND ActiveWindow() { return Alive(g_active) ? g_active : MainFrame(); }
HWND FocusWindow() { return Alive(g_focus) ? g_focus : nullptr; }

static bool Usable(HWND h) { return Alive(h) && h->visible && h->enabled; }

HWND NextTabStop(HWND dialog, HWND from, bool backwards) {
  if (!IsDialog(dialog)) return nullptr;
  const auto& c = dialog->children;
  int n = (int)c.size();
  if (n == 0) return nullptr;
  int at = -1;
  // When from is not found (or is null), the search starts at the first control going forward, or
  // at the last going backward.
  for (int i = 0; i < n; i++)
    if (c[i] == from) at = i;
  for (int step = 1; step <= n; step++) {
    int i;
    if (at < 0)
      i = backwards ? n - step : step - 1;
    else
      i = ((at + (backwards ? -step : step)) % n + n) % n;
    if (Usable(c[i]) && (c[i]->style & WS_TABSTOP)) return c[i];
  }
  return nullptr;
}

void Activate(HWND dialog) {
  if (!IsDialog(dialog)) return;
  g_active = dialog;
  NoteDialogUsed(dialog);
  HWND f = dialog->focus_child;
  // Reuses the remembered focus child while it is still usable; otherwise the first tab stop is
  // used. Without one, the dialog itself takes the focus.
  if (!Usable(f)) f = NextTabStop(dialog, nullptr, false);
  dialog->focus_child = f;
  g_focus = f ? f : dialog;
  Changed(dialog);
}

void SetFocusWindow(HWND h) {
  if (!Alive(h)) {
    g_focus = nullptr;
    return;
  }
  HWND d = DialogOf(h);
  // A control becomes its dialog's focus child, and the dialog becomes active without Activate
  // choosing a focus again.
  if (h->kind == HWND__::control && d) {
    d->focus_child = h;
    if (g_active != d) {
      g_active = d;
      NoteDialogUsed(d);
    }
    g_focus = h;
    Changed(d);
  } else if (IsDialog(h)) {
    Activate(h);
  } else {
    g_focus = h;
  }
}

std::vector<HWND> GroupOf(HWND control) {
  std::vector<HWND> out;
  HWND d = control ? control->parent : nullptr;
  if (!IsDialog(d)) return out;
  const auto& c = d->children;
  int at = (int)(std::find(c.begin(), c.end(), control) - c.begin());
  if (at >= (int)c.size()) return out;
  int start = at;
  while (start > 0 && !(c[start]->style & WS_GROUP)) start--;
  for (int i = start; i < (int)c.size(); i++) {
    if (i > start && (c[i]->style & WS_GROUP)) break;
    out.push_back(c[i]);
  }
  return out;
}

// ---------------------------------------------------------------- controls

void SendCommand(HWND control, UINT code) {
  HWND d = control ? control->parent : nullptr;
  if (!Alive(d)) return;
  // MAKEWPARAM keeps only 16 bits of the id and of the code.
  SendMessageW(d, WM_COMMAND, MAKEWPARAM((WORD)control->id, (WORD)code), (LPARAM)control);
}

LRESULT SendNotify(HWND control, UINT code) {
  HWND d = control ? control->parent : nullptr;
  if (!Alive(d)) return 0;
  // The header lives on the stack only for the call, so handlers must not keep the pointer.
  NMHDR n;
  n.hwndFrom = control;
  n.idFrom = (uintptr_t)control->id;
  n.code = code;
  return SendMessageW(d, WM_NOTIFY, (WPARAM)control->id, (LPARAM)&n);
}

void ClickButton(HWND b) {
  if (!Alive(b)) return;
  DWORD t = ButtonType(b);
  // The check changes before BN_CLICKED, so the handler reads the new state. A radio clears only
  // the radios of its group, and push buttons only send the command.
  if (t == BS_AUTOCHECKBOX) {
    b->check = b->check ? 0 : 1;
  } else if (t == BS_AUTORADIOBUTTON) {
    for (HWND o : GroupOf(b))
      if (o != b && IsRadio(o)) o->check = 0;
    b->check = 1;
  }
  Changed(b);
  SendCommand(b, BN_CLICKED);
}

void TrackbarMove(HWND tb, int pos, bool release) {
  if (!Alive(tb)) return;
  tb->tb_pos = Clamp(pos, tb->tb_min, tb->tb_max);
  Changed(tb);
  // Only a release ends tracking and notifies; keyboard moves pass false and send nothing.
  if (release) {
    tb->tb_tracking = false;
    SendNotify(tb, NM_RELEASEDCAPTURE);
  }
}

static void SetUpDownPos(HWND ud, int pos) {
  ud->ud_pos = pos;
  if ((ud->style & UDS_SETBUDDYINT) && Alive(ud->buddy)) {
    // Writes the buddy's text directly, without WM_SETTEXT, so the buddy's attached object sees no
    // message.
    ud->buddy->text = std::to_wstring(pos);
    Changed(ud->buddy);
  }
  Changed(ud);
}

static int UpDownPos(HWND ud) {
  long long v = 0;
  // Buddy text that parses wins over the stored position and is clamped to the range in either
  // order. Example: range 0..10 with buddy "25" gives 10. Unparsable text keeps ud_pos.
  if ((ud->style & UDS_SETBUDDYINT) && Alive(ud->buddy) && ParseInt(ud->buddy->text, &v)) {
    int lo = std::min(ud->ud_lower, ud->ud_upper), hi = std::max(ud->ud_lower, ud->ud_upper);
    ud->ud_pos = (int)std::max<long long>(lo, std::min<long long>(hi, v));
  }
  return ud->ud_pos;
}

void SpinStep(HWND ud, int direction) {
  if (!Alive(ud)) return;
  int lo = std::min(ud->ud_lower, ud->ud_upper), hi = std::max(ud->ud_lower, ud->ud_upper);
  // The up arrow moves towards the upper end of the range.
  int up = ud->ud_upper >= ud->ud_lower ? 1 : -1;
  int next = UpDownPos(ud) + (direction > 0 ? up : -up);
  // Example: range 0..10 at 10, up gives 11. With UDS_WRAP it becomes 0, otherwise 10. With the
  // default range (lower 100, upper 0), up is -1, so the up arrow lowers the value.
  if (next < lo || next > hi) next = (ud->style & UDS_WRAP) ? (next < lo ? hi : lo) : Clamp(next, lo, hi);
  SetUpDownPos(ud, next);
}

void DeliverKey(const MSG& msg) {
  HWND h = msg.hwnd;
  // Only WM_KEYDOWN to a live control is handled; other keys and other windows are ignored.
  if (!Alive(h) || h->kind != HWND__::control || msg.message != WM_KEYDOWN) return;
  UINT vk = (UINT)msg.wParam;
  if (h->cls == ControlClass::trackbar) {
    int p = h->tb_pos;
    switch (vk) {
      // Right and Down add a line, Left and Up subtract one, and Page keys move by tb_page.
      // TrackbarMove clamps the result and sends no release notification.
      case VK_RIGHT: case VK_DOWN: p += h->tb_line; break;
      case VK_LEFT: case VK_UP: p -= h->tb_line; break;
      case VK_NEXT: p += h->tb_page; break;
      case VK_PRIOR: p -= h->tb_page; break;
      case VK_HOME: p = h->tb_min; break;
      case VK_END: p = h->tb_max; break;
      default: return;
    }
    TrackbarMove(h, p, false);
    return;
  }
  if (h->cls == ControlClass::edit && (vk == VK_UP || vk == VK_DOWN)) {
    // Up and Down in an edit step the first enabled up-down that has this edit as buddy and
    // UDS_ARROWKEYS set.
    for (HWND c : h->parent->children)
      if (c->cls == ControlClass::up_down && c->buddy == h && (c->style & UDS_ARROWKEYS) && c->enabled) {
        SpinStep(c, vk == VK_UP ? 1 : -1);
        return;
      }
  }
}

LRESULT ControlProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_SETTEXT:
      h->text = l ? reinterpret_cast<const wchar_t*>(l) : L"";
      // Setting a combo box's text clears its selection.
      if (h->cls == ControlClass::combo_box) h->cur_sel = CB_ERR;
      Changed(h);
      return TRUE;
    case WM_GETTEXT:
      CopyText(h->text, l, w);
      // Returns the number of characters copied, without the terminator; a zero size gives 0.
      return (LRESULT)std::min(h->text.size(), w ? (size_t)w - 1 : 0);
    case WM_GETTEXTLENGTH:
      return (LRESULT)h->text.size();
    default:
      break;
  }
  if (h->kind == HWND__::dialog) {
    switch (m) {
      case WM_CLOSE:
        // Close is handled as a click of IDCANCEL; lParam is the Cancel control, or null when the
        // dialog has none.
        SendMessageW(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), (LPARAM)FindControl(h, IDCANCEL));
        return 0;
      case DM_GETDEFID:
        return MAKELONG((WORD)h->default_id, DC_HASDEFID);
      case DM_SETDEFID:
        h->default_id = (int)w;
        return TRUE;
      default:
        return 0;
    }
  }
  switch (h->cls) {
    case ControlClass::button:
      switch (m) {
        case BM_GETCHECK: return h->check;
        case BM_SETCHECK: h->check = (int)w; Changed(h); return 0;
        case BM_CLICK: ClickButton(h); return 0;
        default: return 0;
      }
    case ControlClass::trackbar:
      switch (m) {
        case TBM_GETPOS: return h->tb_pos;
        case TBM_GETRANGEMIN: return h->tb_min;
        case TBM_GETRANGEMAX: return h->tb_max;
        case TBM_SETPOS: h->tb_pos = Clamp((int)l, h->tb_min, h->tb_max); Changed(h); return 0;
        case TBM_SETRANGE:
          // The low word is the minimum and the high word the maximum, sign-extended through
          // short; the position is clamped into the new range.
          h->tb_min = (short)LOWORD((DWORD)l);
          h->tb_max = (short)HIWORD((DWORD)l);
          h->tb_pos = Clamp(h->tb_pos, h->tb_min, h->tb_max);
          Changed(h);
          return 0;
        case TBM_SETRANGEMIN: h->tb_min = (int)l; h->tb_pos = Clamp(h->tb_pos, h->tb_min, h->tb_max); Changed(h); return 0;
        case TBM_SETRANGEMAX: h->tb_max = (int)l; h->tb_pos = Clamp(h->tb_pos, h->tb_min, h->tb_max); Changed(h); return 0;
        case TBM_SETTICFREQ: h->tb_tic = (int)w; Changed(h); return 0;
        // Returns the previous size and marks nothing changed; the same holds for the line size.
        case TBM_SETPAGESIZE: { int old = h->tb_page; h->tb_page = (int)l; return old; }
        case TBM_GETPAGESIZE: return h->tb_page;
        case TBM_SETLINESIZE: { int old = h->tb_line; h->tb_line = (int)l; return old; }
        case TBM_GETLINESIZE: return h->tb_line;
        default: return 0;
      }
    case ControlClass::combo_box: {
      auto& items = h->items;
      const int n = (int)items.size();
      switch (m) {
        case CB_GETCOUNT: return n;
        case CB_GETCURSEL: return h->cur_sel;
        case CB_SETCURSEL: {
          int i = (int)w;
          if (i < 0 || i >= n) {
            h->cur_sel = CB_ERR;
            // Only -1 clears the text; other out-of-range indexes keep it, and both return CB_ERR.
            if (i == -1) h->text.clear();
            Changed(h);
            return CB_ERR;
          }
          h->cur_sel = i;
          h->text = items[i];
          Changed(h);
          return i;
        }
        case CB_ADDSTRING:
        case CB_INSERTSTRING: {
          std::wstring t = l ? reinterpret_cast<const wchar_t*>(l) : L"";
          int at;
          if (m == CB_ADDSTRING) {
            at = n;
            if (h->style & CBS_SORT)
              at = (int)(std::upper_bound(items.begin(), items.end(), t, LessNoCase) - items.begin());
          } else {
            at = (int)w;
            if (at == -1) at = n;
            if (at < 0 || at > n) return CB_ERR;
          }
          items.insert(items.begin() + at, t);
          // Shifts the selection so it still points at the same item.
          if (h->cur_sel != CB_ERR && h->cur_sel >= at) h->cur_sel++;
          Changed(h);
          return at;
        }
        case CB_DELETESTRING: {
          int i = (int)w;
          if (i < 0 || i >= n) return CB_ERR;
          items.erase(items.begin() + i);
          if (h->cur_sel == i) h->cur_sel = CB_ERR;
          else if (h->cur_sel > i) h->cur_sel--;
          Changed(h);
          // Returns the number of items left.
          return n - 1;
        }
        case CB_RESETCONTENT:
          items.clear();
          h->cur_sel = CB_ERR;
          h->text.clear();
          Changed(h);
          return 0;
        case CB_GETLBTEXT: {
          int i = (int)w;
          if (i < 0 || i >= n) return CB_ERR;
          wchar_t* out = reinterpret_cast<wchar_t*>(l);
          if (out) {
            // Writes without a size check, so the buffer must hold CB_GETLBTEXTLEN + 1 characters.
            std::copy(items[i].begin(), items[i].end(), out);
            out[items[i].size()] = 0;
          }
          return (LRESULT)items[i].size();
        }
        case CB_GETLBTEXTLEN: {
          int i = (int)w;
          return i < 0 || i >= n ? CB_ERR : (LRESULT)items[i].size();
        }
        case CB_FINDSTRINGEXACT: {
          std::wstring t = l ? reinterpret_cast<const wchar_t*>(l) : L"";
          int start = (int)w;
          for (int k = 1; k <= n; k++) {
            // Searches after start and wraps; a negative start begins at 0. Example: n = 3, start
            // = 1 checks 2, 0, 1. With no items the loop does not run, so there is no modulo by
            // zero.
            int i = ((start < 0 ? -1 : start) + k) % n;
            if (EqualsNoCase(items[i], t)) return i;
          }
          return CB_ERR;
        }
        default: return 0;
      }
    }
    case ControlClass::up_down:
      switch (m) {
        case UDM_SETRANGE:
          // The low word is the upper end and the high word the lower end, the opposite of
          // TBM_SETRANGE; UDM_GETRANGE packs them the same way.
          h->ud_upper = (short)LOWORD((DWORD)l);
          h->ud_lower = (short)HIWORD((DWORD)l);
          return 0;
        case UDM_GETRANGE: return MAKELONG((WORD)h->ud_upper, (WORD)h->ud_lower);
        case UDM_SETRANGE32: h->ud_lower = (int)w; h->ud_upper = (int)l; return 0;
        case UDM_GETRANGE32:
          if (w) *reinterpret_cast<int*>(w) = h->ud_lower;
          if (l) *reinterpret_cast<int*>(l) = h->ud_upper;
          return 0;
        case UDM_SETPOS:
        case UDM_SETPOS32: {
          int old = UpDownPos(h);
          int lo = std::min(h->ud_lower, h->ud_upper), hi = std::max(h->ud_lower, h->ud_upper);
          // Returns the old position, read through the buddy. UDM_SETPOS takes a sign-extended
          // 16-bit value, and both messages clamp to the range.
          SetUpDownPos(h, Clamp(m == UDM_SETPOS ? (short)LOWORD((DWORD)l) : (int)l, lo, hi));
          return old;
        }
        case UDM_GETPOS: return MAKELONG((WORD)UpDownPos(h), 0);
        case UDM_GETPOS32:
          // Always reports success through the error flag.
          if (l) *reinterpret_cast<BOOL*>(l) = FALSE;
          return UpDownPos(h);
        case UDM_SETBUDDY: { HWND old = h->buddy; h->buddy = reinterpret_cast<HWND>(w); return (LRESULT)old; }
        case UDM_GETBUDDY: return (LRESULT)h->buddy;
        default: return 0;
      }
    default:
      return 0;
  }
}

// ---------------------------------------------------------------- front end

void Changed(HWND window) {
  // Marks the owning dialog. Windows with no live dialog, such as the main frame, are ignored.
  HWND d = DialogOf(window);
  if (!d) return;
  auto& v = Dirty();
  if (std::find(v.begin(), v.end(), d) == v.end()) v.push_back(d);
}

void Flush() {
  std::vector<HWND> v;
  // Takes the list before notifying, so changes raised inside DialogChanged wait for the next
  // Flush. The list is emptied even when there is no front end, and dead dialogs are skipped.
  v.swap(Dirty());
  if (!g_front_end) return;
  for (HWND d : v)
    if (Alive(d)) g_front_end->DialogChanged(d);
}

FrontEnd* EnsureFrontEnd() {
  if (!g_front_end && !g_front_end_tried && g_factory) {
    g_front_end_tried = true;
    // Takes ownership out of the factory's pointer; the front end is never deleted.
    g_front_end = g_factory().release();
  }
  return g_front_end;
}

namespace {
int g_event_depth = 0;  // input events being run (nested ones join the outer)
}  // namespace

bool InEvent() { return g_event_depth > 0; }

void RunEvent(const std::function<void()>& body) {
  int& depth = g_event_depth;
  // A nested event runs inside the outer one's undo record, and that record is kept or rolled back
  // as a whole.
  if (depth > 0) {
    body();
    return;
  }
  depth++;
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  CRhinoInput* in = RhinoApp().Input();
  if (in) in->m_idle_reads = 0;
  if (doc) doc->BeginUndoRecord(L"Dialog");
  bool failed = false;
  try {
    body();
  } catch (const std::exception& e) {
    RhinoApp().Print("Error: %s\n", e.what());
    failed = true;
  } catch (...) {
    RhinoApp().Print("Error: the dialog's handler stopped unexpectedly.\n");
    failed = true;
  }
  // Input aborted during the handler also rolls back.
  if (in && in->m_aborted) failed = true;
  if (doc) {
    if (failed)
      doc->RollbackUndoRecord();
    else
      doc->EndUndoRecord();
  }
  // Depth drops before Flush, so InEvent is false while the front end is notified.
  depth--;
  Flush();
}

}  // namespace detail

// ---------------------------------------------------------------- public queries

HWND MainFrame() {
  // Created on first use and never destroyed; DestroyWindow refuses the main frame.
  static HWND main = [] {
    HWND h = new HWND__();
    h->kind = HWND__::main_frame;
    h->text = L"jcad";
    h->visible = true;
    return h;
  }();
  return main;
}

HWND DialogOf(HWND window) {
  if (!detail::Alive(window)) return nullptr;
  if (window->kind == HWND__::dialog) return window;
  // A control whose dialog is dead gives null.
  if (window->kind == HWND__::control && detail::IsDialog(window->parent)) return window->parent;
  return nullptr;
}

std::vector<HWND> OpenDialogs() {
  std::vector<HWND> out;
  for (HWND d : Dialogs())
    if (detail::Alive(d)) out.push_back(d);
  return out;
}

int LiveDialogCount() { return (int)OpenDialogs().size(); }

HWND FindDialog(UINT template_id) {
  // The recent list is searched first, so the most recently used of several dialogs with the same
  // template wins; dialogs never used are then found in creation order.
  for (HWND d : RecentDialogs())
    if (detail::Alive(d) && (UINT)d->id == template_id) return d;
  for (HWND d : Dialogs())
    if (detail::Alive(d) && (UINT)d->id == template_id) return d;
  return nullptr;
}

HWND CurrentDialog() {
  // Only dialogs that were activated or focused are in the recent list.
  for (HWND d : RecentDialogs())
    if (detail::Alive(d)) return d;
  return nullptr;
}

HWND FindControl(HWND dialog, int id) {
  if (!detail::IsDialog(dialog)) return nullptr;
  // Returns the first child with that id; children are not checked for being alive.
  for (HWND c : dialog->children)
    if (c->id == id) return c;
  return nullptr;
}

ControlState DescribeControl(HWND c) {
  ControlState s;
  if (!c) return s;
  s.hwnd = c;
  s.cls = c->cls;
  s.id = c->id;
  s.style = c->style, s.ex_style = c->ex_style;
  s.text = c->text;
  s.x = c->x, s.y = c->y, s.cx = c->cx, s.cy = c->cy;
  s.visible = c->visible;
  s.enabled = c->enabled;
  // Compares the raw focus handle, not FocusWindow.
  s.focused = g_focus == c;
  s.check = c->check;
  if (c->cls == ControlClass::trackbar) {
    s.range_min = c->tb_min, s.range_max = c->tb_max, s.pos = c->tb_pos, s.tic_freq = c->tb_tic;
    s.page = c->tb_page;
  } else if (c->cls == ControlClass::up_down) {
    s.range_min = c->ud_lower, s.range_max = c->ud_upper, s.pos = c->ud_pos;
    s.buddy = c->buddy;
  }
  s.items = c->items;
  s.cur_sel = c->cur_sel;
  return s;
}

DialogState Describe(HWND d) {
  DialogState s;
  if (!detail::IsDialog(d)) return s;
  s.hwnd = d;
  s.template_id = (UINT)d->id;
  s.caption = d->text;
  if (d->tmpl) {
    s.font = d->tmpl->font ? d->tmpl->font : L"";
    s.point_size = d->tmpl->point_size;
  }
  s.cx = d->cx, s.cy = d->cy;
  s.visible = d->visible;
  s.active = g_active == d;
  for (HWND c : d->children) s.controls.push_back(DescribeControl(c));
  return s;
}

std::wstring ShownValue(HWND c) {
  if (!detail::Alive(c)) return L"";
  switch (c->cls) {
    case ControlClass::trackbar: return std::to_wstring(c->tb_pos);
    // An up-down reports its position read through the buddy; check boxes and radios report
    // "checked" or "unchecked".
    case ControlClass::up_down: return std::to_wstring(detail::UpDownPos(c));
    case ControlClass::button:
      if (detail::IsCheckBox(c) || detail::IsRadio(c)) return c->check ? L"checked" : L"unchecked";
      return c->text;
    default: return c->text;
  }
}

void DestroyAllDialogs() {
  // Works on a snapshot, so destruction does not disturb the loop. Each dialog is offered WM_CLOSE
  // first, and only one still alive is destroyed. Exceptions are swallowed so one dialog does not
  // stop the rest.
  for (HWND d : OpenDialogs()) {
    if (!detail::Alive(d)) continue;
    try {
      SendMessageW(d, WM_CLOSE, 0, 0);
    } catch (...) {
    }
    if (detail::Alive(d)) {
      try {
        DestroyWindow(d);
      } catch (...) {
      }
    }
  }
  detail::Flush();
}

PromptWait::PromptWait() {
  // Only the outermost wait flushes and notifies the front end; the destructor notifies only when
  // the last one ends.
  if (g_prompt_wait++ == 0) {
    detail::Flush();
    if (g_front_end) g_front_end->PromptWaitChanged(true);
  }
}

PromptWait::~PromptWait() {
  if (--g_prompt_wait == 0 && g_front_end) g_front_end->PromptWaitChanged(false);
}

bool PromptWaiting() { return g_prompt_wait > 0; }

void SetFrontEndFactory(FrontEndFactory factory) {
  g_factory = std::move(factory);
  // Lets the next EnsureFrontEnd try the new factory, but an existing front end stays in place.
  g_front_end_tried = false;
}

FrontEnd* ActiveFrontEnd() { return g_front_end; }

void FailNextCreate() { g_fail_next_create = true; }
const std::vector<HWND>& FocusLog() { return FocusCalls(); }
void ClearFocusLog() { FocusCalls().clear(); }
int UpdateWindowCount(HWND window) { return window ? window->updates : 0; }

namespace detail {
bool TakeCreateFailure() {
  bool f = g_fail_next_create;
  g_fail_next_create = false;
  return f;
}
}  // namespace detail

}  // namespace rhdlg

// ---------------------------------------------------------------- the platform's window calls

using namespace rhdlg::detail;
using rhdlg::DialogOf;

BOOL IsWindow(HWND h) { return Alive(h) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND h) {
  if (!Alive(h) || !h->visible) return FALSE;
  // A control counts as visible only while its dialog is visible too.
  if (h->kind == HWND__::control) return IsWindowVisible(h->parent);
  return TRUE;
}

BOOL IsWindowEnabled(HWND h) { return Alive(h) && h->enabled ? TRUE : FALSE; }

HWND GetActiveWindow() { return ActiveWindow(); }
HWND GetFocus() { return FocusWindow(); }

HWND SetFocus(HWND h) {
  // Logs before validation. A dead non-null handle fails and leaves the focus unchanged, while
  // null clears the focus.
  FocusCalls().push_back(h);
  HWND previous = FocusWindow();
  if (h && !Alive(h)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  SetFocusWindow(h);
  Flush();
  return previous;
}

BOOL ShowWindow(HWND h, int command) {
  if (!Alive(h)) return FALSE;
  BOOL was = h->visible ? TRUE : FALSE;
  if (command == SW_HIDE) {
    h->visible = false;
    // Hiding the active dialog, or the dialog holding the focus, clears both, and no other dialog
    // is activated. Showing a dialog activates it.
    if (h == g_active || DialogOf(g_focus) == h) {
      g_active = nullptr;
      g_focus = nullptr;
    }
    if (g_focus == h) g_focus = nullptr;
  } else {
    h->visible = true;
    if (h->kind == HWND__::dialog) Activate(h);
  }
  Changed(h);
  Flush();
  return was;
}

BOOL UpdateWindow(HWND h) {
  if (!Alive(h)) return FALSE;
  h->updates++;
  Changed(h);
  Flush();
  return TRUE;
}

BOOL EnableWindow(HWND h, BOOL enable) {
  if (!Alive(h)) return FALSE;
  // Returns the previous disabled state. Disabling the focused window drops the focus.
  BOOL was_disabled = h->enabled ? FALSE : TRUE;
  h->enabled = enable != FALSE;
  if (!h->enabled && g_focus == h) g_focus = nullptr;
  Changed(h);
  return was_disabled;
}

HWND GetParent(HWND h) { return Alive(h) ? h->parent : nullptr; }
HWND GetDlgItem(HWND dialog, int id) { return rhdlg::FindControl(dialog, id); }
int GetDlgCtrlID(HWND h) { return Alive(h) ? h->id : 0; }

namespace {
void NcDestroy(HWND h) {
  // Marked dead before PostNcDestroy, and the object's m_hWnd is cleared, so the object no longer
  // reaches the window.
  h->alive = false;
  ReleaseTemporary(h);
  if (CWnd* o = h->wnd) {
    h->wnd = nullptr;
    o->m_hWnd = nullptr;
    o->PostNcDestroy();  // may delete the object
  }
}
}  // namespace

BOOL DestroyWindow(HWND h) {
  if (!Alive(h) || h->destroying || h->kind == HWND__::main_frame) return FALSE;
  // The destroying flag makes calls from WM_DESTROY handlers return FALSE instead of destroying
  // twice.
  h->destroying = true;
  h->visible = false;
  SendMessageW(h, WM_DESTROY, 0, 0);
  // A copy, because handlers may change the children list while WM_DESTROY is being sent.
  std::vector<HWND> children = h->children;
  for (HWND c : children)
    if (Alive(c)) SendMessageW(c, WM_DESTROY, 0, 0);
  if (h->kind == HWND__::dialog) {
    auto& d = Dirty();
    // Drops pending changes, so the front end is not told about a destroyed dialog.
    d.erase(std::remove(d.begin(), d.end(), h), d.end());
    if (rhdlg::FrontEnd* fe = rhdlg::ActiveFrontEnd()) fe->DialogDestroyed(h);
  }
  if (g_active == h) g_active = nullptr;
  if (g_focus == h || (g_focus && g_focus->parent == h)) g_focus = nullptr;
  // Children are marked dead before their dialog, and the memory of every handle stays allocated.
  for (HWND c : children)
    if (Alive(c)) NcDestroy(c);
  NcDestroy(h);
  // Destroying a single control marks its dialog changed.
  if (h->kind == HWND__::control && h->parent) Changed(h->parent);
  return TRUE;
}

LRESULT SendMessageW(HWND h, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Alive(h)) return 0;
  // An attached object's WindowProc gets the message; otherwise the built-in handling does. A dead
  // handle gives 0.
  if (CWnd* o = h->wnd) return o->WindowProc(message, wParam, lParam);
  return ControlProc(h, message, wParam, lParam);
}

BOOL SetWindowTextW(HWND h, LPCWSTR text) {
  if (!Alive(h)) return FALSE;
  return (BOOL)SendMessageW(h, WM_SETTEXT, 0, (LPARAM)(text ? text : L""));
}

int GetWindowTextW(HWND h, LPWSTR buffer, int size) {
  if (!Alive(h) || size <= 0) return 0;
  return (int)SendMessageW(h, WM_GETTEXT, (WPARAM)size, (LPARAM)buffer);
}

// Reads the text directly, bypassing any WindowProc.
int GetWindowTextLengthW(HWND h) { return Alive(h) ? (int)h->text.size() : 0; }

BOOL CheckRadioButton(HWND dialog, int first_id, int last_id, int check_id) {
  if (!IsDialog(dialog)) return FALSE;
  // Sets any button in the id range, not only radios, and sends no BN_CLICKED.
  for (HWND c : dialog->children)
    if (c->cls == ControlClass::button && c->id >= first_id && c->id <= last_id) {
      c->check = c->id == check_id ? 1 : 0;
      Changed(c);
    }
  return TRUE;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = rhdlg::FindControl(dialog, id);
  if (!c || c->cls != ControlClass::button) return FALSE;
  // Stores the value as given, and sends no notification.
  c->check = (int)check;
  Changed(c);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = rhdlg::FindControl(dialog, id);
  return c && c->cls == ControlClass::button ? (UINT)c->check : 0;
}
