// The user's input to dialogs (script lines and widgets alike) and the
// dialog manager's keys.
#include "dialogs/window_tree.h"
#include "rhino_app.h"

using rhdlg::ControlClass;
using namespace rhdlg::detail;

namespace {

// Labels a window for error text. A dialog reads as "dialog @" plus its id and anything else as
// "control " plus its id, so a dialog with id 7 gives "dialog @7". A null handle reads "the
// control".
std::string Name(HWND h) {
  if (!h) return "the control";
  return (h->kind == HWND__::dialog ? "dialog @" : "control ") + std::to_string(h->id);
}

// Whether the user can reach the window now; why not in *err.
bool Reachable(HWND h, std::string* err) {
  // Stores the reason only when the caller passed err, and always yields false, so each check
  // below is a single return.
  auto fail = [&](const std::string& why) {
    if (err) *err = why;
    return false;
  };
  // Aliveness is tested first, so the checks after it never read a gone window. A waiting prompt
  // then blocks every window alike.
  if (!Alive(h)) return fail("the window is gone");
  if (rhdlg::PromptWaiting()) return fail("the dialogs wait while a prompt is open; answer the prompt first");
  HWND d = rhdlg::DialogOf(h);
  // With no dialog found, the message names "dialog @0".
  if (!d || !d->visible) return fail("the dialog @" + std::to_string(d ? d->id : 0) + " is hidden");
  if (!d->enabled) return fail("the dialog @" + std::to_string(d->id) + " is disabled");
  // The dialog was checked above. A control must also be visible and enabled itself, but no window
  // between it and its dialog is looked at.
  if (h != d) {
    if (!h->visible) return fail(Name(h) + " is hidden");
    if (!h->enabled) return fail(Name(h) + " is disabled");
  }
  return true;
}

// Passes only controls of the given class; a dialog never passes. On failure err reads, for
// example, "control 12 is not an edit".
bool Kind(HWND h, ControlClass cls, const char* what, std::string* err) {
  if (h->kind == HWND__::control && h->cls == cls) return true;
  if (err) *err = Name(h) + " is not " + what;
  return false;
}

// Runs the event; the control the user works with takes the focus first.
bool Event(HWND focus, const std::function<void()>& body) {
  // The focus moves inside the event, before the body runs, so handlers fired by the body see the
  // control focused. A null focus leaves the focus where it was. The result is always true, so
  // each input function fails only through its checks.
  RunEvent([&] {
    if (focus) SetFocusWindow(focus);
    body();
  });
  return true;
}

}  // namespace

namespace rhdlg {

// Each input function checks in the same order, reachability and then class, so err holds the
// first failure found.
bool SetEditText(HWND h, const std::wstring& text, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::edit, "an edit", err)) return false;
  return Event(h, [&] { ::SetWindowTextW(h, text.c_str()); });
}

// Slide and TrackRelease pass true as TrackbarMove's last argument; KeyMove and TrackTo pass
// false.
bool Slide(HWND h, int pos, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::trackbar, "a trackbar", err)) return false;
  return Event(h, [&] { TrackbarMove(h, pos, true); });
}

bool Page(HWND h, int direction, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::trackbar, "a trackbar", err)) return false;
  // Only the sign of direction counts. With tb_pos 10 and tb_page 5, a direction of -3 asks for 5
  // and a direction of 2 asks for 15.
  return Event(h, [&] { TrackbarMove(h, h->tb_pos + (direction < 0 ? -h->tb_page : h->tb_page), true); });
}

bool KeyMove(HWND h, int pos, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::trackbar, "a trackbar", err)) return false;
  return Event(h, [&] { TrackbarMove(h, pos, false); });
}

bool TrackTo(HWND h, int pos, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::trackbar, "a trackbar", err)) return false;
  return Event(h, [&] {
    // The tracking flag is set before the move, so TrackbarMove already sees a drag under way.
    h->tb_tracking = true;
    TrackbarMove(h, pos, false);
  });
}

bool TrackRelease(HWND h, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::trackbar, "a trackbar", err)) return false;
  // Moves to the present position, ending a drag made by TrackTo without changing where the thumb
  // sits.
  return Event(h, [&] { TrackbarMove(h, h->tb_pos, true); });
}

bool Click(HWND h, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::button, "a button", err)) return false;
  // A group box has the button class, yet it is refused here.
  if (IsButtonKind(h, BS_GROUPBOX)) {
    if (err) *err = Name(h) + " is a group box";
    return false;
  }
  return Event(h, [&] { ClickButton(h); });
}

bool SelectEntry(HWND h, int index, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::combo_box, "a combo box", err)) return false;
  // The index is checked against the items before any event runs, so a bad index changes nothing.
  if (index < 0 || index >= (int)h->items.size()) {
    if (err) *err = Name(h) + " has no entry " + std::to_string(index);
    return false;
  }
  return Event(h, [&] {
    ::SendMessageW(h, CB_SETCURSEL, (WPARAM)index, 0);
    // The selection is set before the notification, so the CBN_SELCHANGE handler reads the new
    // selection.
    SendCommand(h, CBN_SELCHANGE);
  });
}

bool TypeText(HWND h, const std::wstring& text, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::combo_box, "a combo box", err)) return false;
  // The low two style bits hold the combo type; only a drop-down list lacks an edit field.
  if ((h->style & 0x3) == CBS_DROPDOWNLIST) {
    if (err) *err = Name(h) + " has no edit field";
    return false;
  }
  return Event(h, [&] {
    h->text = text;
    // Typed text need not match an entry, so the selection is cleared to CB_ERR before Changed and
    // the edit notification.
    h->cur_sel = CB_ERR;
    Changed(h);
    SendCommand(h, CBN_EDITCHANGE);
  });
}

bool Spin(HWND h, int direction, std::string* err) {
  if (!Reachable(h, err) || !Kind(h, ControlClass::up_down, "an up-down control", err)) return false;
  // A null focus: spinning leaves the focus where it is.
  return Event(nullptr, [&] { SpinStep(h, direction); });
}

bool Focus(HWND h, std::string* err) {
  if (!Reachable(h, err)) return false;
  // Any reachable window can take the focus, with no class check. The body is empty, so the event
  // only moves the focus.
  return Event(h, [] {});
}

bool Key(HWND d, UINT vk, bool shift, std::string* err) {
  // With a null d, nothing is checked or activated, and the key goes to whatever window is active.
  if (d && !Reachable(d, err)) return false;
  return Event(nullptr, [&] {
    if (d && ActiveWindow() != d) Activate(d);
    rhwin::PressKey(vk, shift);
  });
}

bool Close(HWND d, std::string* err) {
  // Reachability is checked before the dialog test, so a gone or hidden window reports that reason
  // first.
  if (!Reachable(d, err)) return false;
  if (!IsDialog(d)) {
    if (err) *err = Name(d) + " is not a dialog";
    return false;
  }
  return Event(nullptr, [&] { ::SendMessageW(d, WM_CLOSE, 0, 0); });
}

}  // namespace rhdlg

// ---------------------------------------------------------------- the dialog manager

BOOL IsDialogMessageW(HWND dialog, LPMSG msg) {
  // FALSE is returned only for a non-dialog, a null message, or a message whose window lies
  // outside this dialog. Every other message returns TRUE.
  if (!IsDialog(dialog) || !msg) return FALSE;
  if (rhdlg::DialogOf(msg->hwnd) != dialog) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    const UINT vk = (UINT)msg->wParam;
    HWND focus = FocusWindow();
    // A focus outside this dialog counts as none, so Tab starts from NextTabStop's null start, as
    // CDialog::Create uses it.
    if (rhdlg::DialogOf(focus) != dialog) focus = nullptr;
    switch (vk) {
      case VK_TAB: {
        HWND next = NextTabStop(dialog, focus, GetKeyState(VK_SHIFT) < 0);
        if (next) SetFocusWindow(next);
        return TRUE;
      }
      // A focused push button takes Enter itself; otherwise the dialog's default id gets the
      // command.
      case VK_RETURN: {
        if (focus && IsPushButton(focus)) {
          ClickButton(focus);
          return TRUE;
        }
        const int id = dialog->default_id;
        HWND b = rhdlg::FindControl(dialog, id);
        // A hidden or disabled default button swallows Enter with no command. When no control has
        // the id, b is null and the command is still sent, with a null lParam.
        if (b && (!b->visible || !b->enabled)) return TRUE;
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM((WORD)id, BN_CLICKED), (LPARAM)b);
        return TRUE;
      }
      // IDCANCEL is sent even when the dialog has no control with that id.
      case VK_ESCAPE:
        ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                       (LPARAM)rhdlg::FindControl(dialog, IDCANCEL));
        return TRUE;
      case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT:
        if (focus && IsRadio(focus)) {
          std::vector<HWND> radios;
          for (HWND c : GroupOf(focus))
            if (IsRadio(c) && c->visible && c->enabled) radios.push_back(c);
          // n counts only the visible, enabled radios of the group. When the focus is not among
          // them, at stays 0.
          int n = (int)radios.size(), at = 0;
          for (int i = 0; i < n; i++)
            if (radios[i] == focus) at = i;
          const bool back = vk == VK_UP || vk == VK_LEFT;
          // Wraps both ways. With n 3 and at 0, going back gives ((0 - 1) % 3 + 3) % 3 = 2, the
          // last radio.
          HWND next = radios[((at + (back ? -1 : 1)) % n + n) % n];
          SetFocusWindow(next);
          // Only an auto radio button is checked by the arrow; other radios just take the focus.
          if (IsButtonKind(next, BS_AUTORADIOBUTTON)) ClickButton(next);
          return TRUE;
        }
        // Arrows on a non-radio control reach DeliverKey like any other key.
        break;
      default:
        break;
    }
  }
  // Unhandled keys and all other messages are delivered and reported as processed.
  DeliverKey(*msg);
  return TRUE;
}
