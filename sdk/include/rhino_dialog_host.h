// The dialog layer as the host and a front end see it: what a window shows,
// the input events of the user (the same for a script line and a widget),
// the answers of message boxes and file dialogs, the front end that puts
// the windows on screen, and hooks for tests. Plug-ins do not use this.
//
// Decisions:
// - Every input event runs inside one undo record of the active document,
//   and its handlers may run getters outside any command; a script's
//   malformed answer inside them rolls the event's changes back.
// - While a prompt waits for an answer (PromptWait), dialog input waits: a
//   front end disables its dialogs, and a "dialog" line given to the prompt
//   is refused.
// - The front end is made when the first dialog window is created (a
//   script that opens no dialog starts none).
// - Message boxes: the front end may show them; otherwise the host answers
//   them from the input (ModalAnswers); with neither, the default button.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rhino_dialogs.h"

class CRhinoInput;

namespace rhdlg {

// ---------------------------------------------------------------- what a window shows

struct ControlState {
  HWND hwnd = nullptr;
  ControlClass cls = ControlClass::static_text;
  int id = -1;
  DWORD style = 0, ex_style = 0;
  std::wstring text;  // caption, edit text, or a combo's edit field
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  bool visible = true, enabled = true, focused = false;
  int check = 0;                                                      // buttons
  int range_min = 0, range_max = 100, pos = 0, tic_freq = 1, page = 20;  // trackbars; up-downs: pos
  std::vector<std::wstring> items;                                    // combo boxes
  int cur_sel = CB_ERR;
  HWND buddy = nullptr;  // up-downs
};

struct DialogState {
  HWND hwnd = nullptr;
  UINT template_id = 0;
  std::wstring caption, font;
  int point_size = 8;
  int cx = 0, cy = 0;  // dialog units
  bool visible = false, active = false;
  std::vector<ControlState> controls;  // template order
};

DialogState Describe(HWND dialog);
ControlState DescribeControl(HWND control);
// What "expect" compares: an edit's, static's or push button's text, a
// trackbar's position, "checked" or "unchecked", a combo's edit field.
std::wstring ShownValue(HWND control);

// Live dialogs in creation order; the dialog of a template; the dialog
// shown, activated or focused last; a control of a dialog.
std::vector<HWND> OpenDialogs();
HWND FindDialog(UINT template_id);
HWND CurrentDialog();
HWND FindControl(HWND dialog, int id);
HWND DialogOf(HWND window);  // the dialog a window belongs to (itself for a dialog)
HWND MainFrame();
int LiveDialogCount();

// ---------------------------------------------------------------- input events

// Each returns false with the reason in *err when the event cannot happen
// (a hidden or disabled control, the wrong kind of control, a prompt open).
bool SetEditText(HWND edit, const std::wstring& text, std::string* err);
bool Slide(HWND trackbar, int pos, std::string* err);    // thumb drag to pos, release
bool Page(HWND trackbar, int direction, std::string* err);  // channel click: +1 towards the maximum
bool KeyMove(HWND trackbar, int pos, std::string* err);  // keyboard move: no release
// A thumb drag on screen: the position follows the mouse; the release sends
// NM_RELEASEDCAPTURE once.
bool TrackTo(HWND trackbar, int pos, std::string* err);
bool TrackRelease(HWND trackbar, std::string* err);
bool Click(HWND button, std::string* err);  // push button, check box, radio button
bool SelectEntry(HWND combo, int index, std::string* err);
bool TypeText(HWND combo, const std::wstring& text, std::string* err);
bool Spin(HWND updown, int direction, std::string* err);  // +1 the up arrow, -1 the down arrow
bool Focus(HWND control, std::string* err);
bool Key(HWND dialog, UINT vk, bool shift, std::string* err);  // a key press with the dialog active
bool Close(HWND dialog, std::string* err);        // the close box

// At exit: each open dialog is closed as its close box does (Cancel), and
// a window still there after that is destroyed.
void DestroyAllDialogs();

// ---------------------------------------------------------------- prompts

// Dialog input waits while an object lives (a getter's prompt).
class PromptWait {
 public:
  PromptWait();
  ~PromptWait();
  PromptWait(const PromptWait&) = delete;
  PromptWait& operator=(const PromptWait&) = delete;
};
bool PromptWaiting();

// ---------------------------------------------------------------- modal boxes

struct MessageBoxRequest {
  HWND owner = nullptr;
  std::wstring text, caption;
  UINT type = MB_OK;
  int default_result = IDOK;
};
struct FileDialogRequest {
  HWND owner = nullptr;
  bool open = false;
  std::wstring default_ext, proposed_name;
  std::vector<std::pair<std::wstring, std::wstring>> filters;  // text, pattern
  DWORD flags = 0;
};
// Answers for scripts and the terminal, installed by the host.
class ModalAnswers {
 public:
  virtual ~ModalAnswers() = default;
  virtual int MessageBox(const MessageBoxRequest& request) = 0;
  // A path as given, or false when the user cancelled.
  virtual bool FileName(const FileDialogRequest& request, std::wstring* path) = 0;
};
void SetModalAnswers(ModalAnswers* answers);  // null: default buttons, cancelled file dialogs

// Every message box and file dialog shown, for tests.
struct MessageBoxRecord {
  MessageBoxRequest request;
  int result = 0;
};
const std::vector<MessageBoxRecord>& MessageBoxes();
struct FileDialogRecord {
  FileDialogRequest request;
  int result = IDCANCEL;
  std::wstring path;
};
const std::vector<FileDialogRecord>& FileDialogs();
void ClearModalRecords();

// ---------------------------------------------------------------- front end

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void DialogCreated(HWND dialog) { (void)dialog; }
  virtual void DialogDestroyed(HWND dialog) { (void)dialog; }
  // Something of the dialog changed (shown, hidden, text, position, focus,
  // enabled state): show it as Describe tells.
  virtual void DialogChanged(HWND dialog) { (void)dialog; }
  // Dialog input waits while a prompt is open.
  virtual void PromptWaitChanged(bool waiting) { (void)waiting; }
  // Lets the toolkit process its pending events.
  virtual void ProcessEvents() {}
  // The dialog as it looks, as a PNG file.
  virtual bool WriteImage(HWND dialog, const std::string& path, std::string* err) {
    (void)dialog, (void)path;
    if (err) *err = "no dialog front end";
    return false;
  }
  // A box shown on screen: its result, or -1 to leave it to ModalAnswers.
  virtual int MessageBox(const MessageBoxRequest& request) { (void)request; return -1; }
  // 1 chosen (path in *path), 0 cancelled, -1 left to ModalAnswers.
  virtual int FileDialog(const FileDialogRequest& request, std::wstring* path) {
    (void)request, (void)path;
    return -1;
  }
};
using FrontEndFactory = std::function<std::unique_ptr<FrontEnd>()>;
void SetFrontEndFactory(FrontEndFactory factory);  // used at the first dialog
FrontEnd* ActiveFrontEnd();                        // null until then

// ---------------------------------------------------------------- test hooks

void FailNextCreate();                // the next CDialog::Create fails
const std::vector<HWND>& FocusLog();  // every SetFocus call, in order
void ClearFocusLog();
int UpdateWindowCount(HWND window);  // UpdateWindow calls on a window
int LiveDialogObjectCount();          // dialog objects not yet deleted (windows or not)

}  // namespace rhdlg
