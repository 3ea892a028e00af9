// The windows of the dialog layer: one main frame, dialogs and their
// controls, with the state each control keeps.
#pragma once

#include <string>
#include <vector>

#include "rhino_dialog_host.h"

struct HWND__ {
  enum Kind { main_frame, dialog, control };
  Kind kind = control;
  rhdlg::ControlClass cls = rhdlg::ControlClass::static_text;
  int id = -1;
  DWORD style = 0, ex_style = 0;
  std::wstring text;
  HWND parent = nullptr;          // the dialog of a control, the owner of a dialog
  std::vector<HWND> children;     // template order
  CWnd* wnd = nullptr;            // the attached object
  CWnd* temporary = nullptr;      // FromHandle's object when none is attached
  bool alive = true, destroying = false, visible = false, enabled = true;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  // dialogs
  const rhdlg::DialogTemplate* tmpl = nullptr;
  HWND focus_child = nullptr;  // where the focus goes when the dialog is active
  int default_id = IDOK;
  int updates = 0;             // UpdateWindow calls
  // buttons
  int check = 0;
  // trackbars
  int tb_min = 0, tb_max = 100, tb_pos = 0, tb_tic = 1, tb_page = 20, tb_line = 1;
  bool tb_tracking = false;
  // combo boxes
  std::vector<std::wstring> items;
  int cur_sel = CB_ERR;
  // up-downs (the platform default range: lower 100, upper 0)
  int ud_lower = 100, ud_upper = 0, ud_pos = 0;
  HWND buddy = nullptr;
};

namespace rhdlg {
namespace detail {

bool Alive(HWND h);
bool IsDialog(HWND h);
bool IsButtonKind(HWND h, DWORD type);  // a button of that BS_ type
DWORD ButtonType(HWND h);
bool IsPushButton(HWND h);  // push or default push button
bool IsRadio(HWND h);
bool IsCheckBox(HWND h);

// Creates the dialog window and its controls from the template (hidden).
HWND CreateDialogWindow(const DialogTemplate& t, HWND owner);
// The built-in handling of a control's messages.
LRESULT ControlProc(HWND h, UINT message, WPARAM wParam, LPARAM lParam);
// WM_COMMAND and WM_NOTIFY to a control's dialog.
void SendCommand(HWND control, UINT code);
LRESULT SendNotify(HWND control, UINT code);

// Activation and focus.
void Activate(HWND dialog);
HWND ActiveWindow();
HWND FocusWindow();
void SetFocusWindow(HWND h);
void NoteDialogUsed(HWND dialog);  // most recently used first
// Tab stops in template order: visible, enabled controls with WS_TABSTOP.
HWND NextTabStop(HWND dialog, HWND from, bool backwards);
// The controls of the radio group of a control (template order).
std::vector<HWND> GroupOf(HWND control);

// A click of a button: auto check boxes toggle, auto radios take the check
// from their group, then BN_CLICKED (IDOK and IDCANCEL end up in OnOK and
// OnCancel).
void ClickButton(HWND button);
// Trackbar moves: to a position (clamped); `release` ends with one
// NM_RELEASEDCAPTURE.
void TrackbarMove(HWND trackbar, int pos, bool release);
// Up-down step: +1 the up arrow.
void SpinStep(HWND updown, int direction);
// A key message for a window, after the hooks (the control's own keys).
void DeliverKey(const MSG& msg);

// The front end sees the changes of a dialog (marked through any of its
// windows) at the next Flush.
void Changed(HWND window);
void Flush();
FrontEnd* EnsureFrontEnd();
bool TakeCreateFailure();  // the "next Create fails" test hook

// Runs an input event: one undo record, errors and malformed script
// answers roll the event back. Nested events join the outer one.
void RunEvent(const std::function<void()>& body);
// True while an input event (a dialog's handler) runs.
bool InEvent();

}  // namespace detail
}  // namespace rhdlg
