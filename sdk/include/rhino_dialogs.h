// Dialogs under the framework's names: windows and controls, dialog
// templates as data, the modeless life cycle, message maps, data exchange,
// message boxes and file dialogs. No toolkit type appears here; a front end
// (rhino_dialog_host.h) shows the windows on screen.
//
// Life cycle of a modeless dialog, in this order: construct; Create(id,
// parent) builds the window hidden from the template, then OnInitDialog
// (the base writes the members into the edits and returns TRUE: the focus
// goes to the first tab stop); ShowWindow(SW_SHOW); UpdateWindow; handlers;
// DestroyWindow sends WM_DESTROY (the window, then its controls), then
// WM_NCDESTROY (the controls, then the window: PostNcDestroy comes last and
// may delete the object). The close box arrives as WM_CLOSE, which the
// dialog turns into Cancel (IDCANCEL: OnCancel).
//
// Decisions:
// - A template is registered by its id when the library that declares it
//   loads (RHINO_DIALOG_TEMPLATE); ids are one name space for all plug-ins.
// - Trackbars start with the range 0..100, page size 20, line size 1 and a
//   tick every position; positions are clamped to the range. A thumb drag or
//   a channel click (one page) ends with one NM_RELEASEDCAPTURE to the
//   parent; a keyboard move sends none.
// - Combo boxes: CB_INSERTSTRING inserts at the index and never sorts;
//   AddString sorts (case-insensitively) only with CBS_SORT. Typing in the
//   edit field leaves no entry selected: CB_GETCURSEL gives CB_ERR.
// - Up-down controls keep the platform default range when none is set:
//   lower 100, upper 0, so the up arrow lowers the value (towards 0) and the
//   down arrow raises it (towards 100). With UDS_SETBUDDYINT the current
//   value is read from the buddy's text before each step and written back
//   after it; UDS_AUTOBUDDY takes the control before it in the template.
// - Auto radio buttons: a click checks the button and clears the other radio
//   buttons of its group; a group runs from a control with WS_GROUP up to
//   the next one (template order).
// - Data exchange texts: doubles are written with "%.15g"; reading stops at
//   the first failure, shows one message box and leaves the rest unread:
//   "Please enter a number." (double), "Please enter an integer." (int),
//   "Please enter a positive integer." (unsigned: no minus sign), and for
//   the range checks "Please enter a number between 0.1 and 10." or
//   "Please enter an integer between 1 and 8."; a value its range refuses is
//   not kept: the member and its field get back the value the member held
//   before the reading (its last good value).
// - Message boxes print "[message] TEXT" on the command line and take their
//   button from the input (see rhino_dialog_host.h); the caption defaults
//   to "jcad".
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "on_base.h"
#include "rhino_win32.h"

#define afx_msg

// Window styles.
constexpr DWORD WS_OVERLAPPED = 0x00000000u, WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u,
                WS_VISIBLE = 0x10000000u, WS_DISABLED = 0x08000000u, WS_CAPTION = 0x00C00000u,
                WS_BORDER = 0x00800000u, WS_VSCROLL = 0x00200000u, WS_HSCROLL = 0x00100000u,
                WS_SYSMENU = 0x00080000u, WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u;
constexpr DWORD WS_EX_DLGMODALFRAME = 0x0001, WS_EX_LEFTSCROLLBAR = 0x4000;
constexpr DWORD DS_FIXEDSYS = 0x0008, DS_SETFONT = 0x0040, DS_MODALFRAME = 0x0080;
// Buttons.
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_RADIOBUTTON = 0x4, BS_GROUPBOX = 0x7, BS_AUTORADIOBUTTON = 0x9, BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_CLICK = 0x00F5;
constexpr UINT BST_UNCHECKED = 0, BST_CHECKED = 1;
constexpr UINT BN_CLICKED = 0;
// Edits and statics.
constexpr DWORD ES_LEFT = 0x0, ES_CENTER = 0x1, ES_RIGHT = 0x2, ES_AUTOHSCROLL = 0x80, ES_NUMBER = 0x2000;
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2;
// Trackbars.
constexpr DWORD TBS_HORZ = 0x0, TBS_AUTOTICKS = 0x1, TBS_VERT = 0x2, TBS_TOP = 0x4, TBS_LEFT = 0x4,
                TBS_BOTTOM = 0x0, TBS_RIGHT = 0x0, TBS_BOTH = 0x8, TBS_NOTICKS = 0x10;
constexpr UINT TBM_GETPOS = WM_USER, TBM_GETRANGEMIN = WM_USER + 1, TBM_GETRANGEMAX = WM_USER + 2,
               TBM_SETPOS = WM_USER + 5, TBM_SETRANGE = WM_USER + 6, TBM_SETRANGEMIN = WM_USER + 7,
               TBM_SETRANGEMAX = WM_USER + 8, TBM_SETTICFREQ = WM_USER + 20, TBM_SETPAGESIZE = WM_USER + 21,
               TBM_GETPAGESIZE = WM_USER + 22, TBM_SETLINESIZE = WM_USER + 23, TBM_GETLINESIZE = WM_USER + 24;
constexpr UINT NM_FIRST = 0u, NM_RELEASEDCAPTURE = NM_FIRST - 16u;
// Combo boxes.
constexpr DWORD CBS_SIMPLE = 0x1, CBS_DROPDOWN = 0x2, CBS_DROPDOWNLIST = 0x3, CBS_AUTOHSCROLL = 0x40,
                CBS_SORT = 0x100;
constexpr UINT CB_ADDSTRING = 0x0143, CB_DELETESTRING = 0x0144, CB_GETCOUNT = 0x0146, CB_GETCURSEL = 0x0147,
               CB_GETLBTEXT = 0x0148, CB_GETLBTEXTLEN = 0x0149, CB_INSERTSTRING = 0x014A,
               CB_RESETCONTENT = 0x014B, CB_SETCURSEL = 0x014E, CB_FINDSTRINGEXACT = 0x0158;
constexpr int CB_ERR = -1;
constexpr UINT CBN_SELCHANGE = 1, CBN_EDITCHANGE = 5;
// Up-down controls.
constexpr DWORD UDS_WRAP = 0x1, UDS_SETBUDDYINT = 0x2, UDS_ALIGNRIGHT = 0x4, UDS_ALIGNLEFT = 0x8,
                UDS_AUTOBUDDY = 0x10, UDS_ARROWKEYS = 0x20;
constexpr UINT UDM_SETRANGE = WM_USER + 101, UDM_GETRANGE = WM_USER + 102, UDM_SETPOS = WM_USER + 103,
               UDM_GETPOS = WM_USER + 104, UDM_SETBUDDY = WM_USER + 105, UDM_GETBUDDY = WM_USER + 106,
               UDM_SETRANGE32 = WM_USER + 111, UDM_GETRANGE32 = WM_USER + 112, UDM_SETPOS32 = WM_USER + 113,
               UDM_GETPOS32 = WM_USER + 114;
// Dialog messages.
constexpr UINT DM_GETDEFID = WM_USER, DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;
// File dialogs.
constexpr DWORD OFN_READONLY = 0x1, OFN_OVERWRITEPROMPT = 0x2, OFN_HIDEREADONLY = 0x4,
                OFN_PATHMUSTEXIST = 0x800, OFN_FILEMUSTEXIST = 0x1000, OFN_CREATEPROMPT = 0x2000,
                OFN_EXPLORER = 0x80000, OFN_ENABLESIZING = 0x800000;

struct NMHDR {
  HWND hwndFrom = nullptr;
  uintptr_t idFrom = 0;
  UINT code = 0;
};
typedef NMHDR* LPNMHDR;

// ---------------------------------------------------------------- templates

namespace rhdlg {

enum class ControlClass { button, edit, static_text, trackbar, combo_box, up_down };

// One control of a template: position and size in dialog units.
struct ControlTemplate {
  ControlClass cls = ControlClass::static_text;
  int id = -1;
  const wchar_t* text = L"";
  int x = 0, y = 0, cx = 0, cy = 0;
  DWORD style = 0, ex_style = 0;
  // The same control without some style bits: Without(WS_VISIBLE) is a
  // control that is never shown, Without(WS_GROUP) a static in a group.
  ControlTemplate Without(DWORD bits) const {
    ControlTemplate c = *this;
    c.style &= ~bits;
    return c;
  }
};

// A dialog template: caption, size in dialog units, font, window styles and
// the controls; their order is the tab order.
struct DialogTemplate {
  UINT id = 0;
  const wchar_t* caption = L"";
  int cx = 0, cy = 0;
  const wchar_t* font = L"MS Shell Dlg";
  int point_size = 8;
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;  // hidden until shown
  WORD language = 1041;
  std::vector<ControlTemplate> controls;
};

// Builders in the manner of resource statements: each adds WS_CHILD |
// WS_VISIBLE and its statement's styles to `style`.
ControlTemplate PushButton(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);  // + tab stop
ControlTemplate DefPushButton(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate AutoCheckBox(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);  // + tab stop
ControlTemplate AutoRadioButton(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate GroupBox(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);
ControlTemplate LText(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);  // + group
ControlTemplate CText(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);  // + group
ControlTemplate RText(const wchar_t* text, int id, int x, int y, int cx, int cy, DWORD style = 0);  // + group
ControlTemplate EditText(int id, int x, int y, int cx, int cy, DWORD style = 0, DWORD ex_style = 0);  // + border, tab stop
ControlTemplate Trackbar(int id, int x, int y, int cx, int cy, DWORD style = 0);  // + tab stop
ControlTemplate ComboBox(int id, int x, int y, int cx, int cy, DWORD style = 0);  // + tab stop
ControlTemplate UpDown(int id, int x, int y, int cx, int cy, DWORD style = 0);

// Registers a template for Create; the template must outlive the process's
// use of it (a static of the declaring library).
class TemplateRegistration {
 public:
  explicit TemplateRegistration(const DialogTemplate& t);
};
const DialogTemplate* FindTemplate(UINT id);

// Dialog units to pixels with the 8-point dialog font's base units at 96
// dpi: x * 6 / 4 and y * 13 / 8, rounded half up.
int DluToPixelsX(int x);
int DluToPixelsY(int y);

}  // namespace rhdlg

#define RHINO_DIALOG_TEMPLATE(t) static const rhdlg::TemplateRegistration t##_registration(t)

// ---------------------------------------------------------------- framework objects

class CObject;
struct CRuntimeClass {
  const char* m_lpszClassName;
  const CRuntimeClass* m_pBaseClass;
  bool IsDerivedFrom(const CRuntimeClass* base) const;
};
class CArchive {};
class CDumpContext {};

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())
#define DECLARE_DYNAMIC(class_name)                   \
 public:                                              \
  static const CRuntimeClass* GetThisClass();         \
  const CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name)                                           \
  const CRuntimeClass* class_name::GetThisClass() {                                               \
    static const CRuntimeClass rc = {#class_name, RUNTIME_CLASS(base_class_name)};                \
    return &rc;                                                                                   \
  }                                                                                               \
  const CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }

class CObject {
 public:
  virtual ~CObject() = default;
  static const CRuntimeClass* GetThisClass();
  virtual const CRuntimeClass* GetRuntimeClass() const;
  bool IsKindOf(const CRuntimeClass* rc) const { return GetRuntimeClass()->IsDerivedFrom(rc); }
  virtual void Serialize(CArchive& ar) { (void)ar; }
  virtual void AssertValid() const {}
  virtual void Dump(CDumpContext& dc) const { (void)dc; }
};

class CCmdTarget;
class CWnd;

// Message maps: (message, notification code, control id range) to a member.
typedef void (*AFX_THUNK)(CCmdTarget* target, UINT id, NMHDR* nmhdr, LRESULT* result);
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // WM_COMMAND, WM_NOTIFY, WM_DESTROY; 0 ends the table
  UINT nCode;     // BN_CLICKED, NM_RELEASEDCAPTURE, ...
  UINT nID, nLastID;
  AFX_THUNK pfn;
};
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

namespace rhdlg {
namespace thunks {
// The class that declares a member function.
template <class M>
struct MemberOf;
template <class C, class R, class... A>
struct MemberOf<R (C::*)(A...)> {
  using type = C;
};
template <auto F>
void Command(CCmdTarget* t, UINT, NMHDR*, LRESULT*) {
  (static_cast<typename MemberOf<decltype(F)>::type*>(t)->*F)();
}
template <auto F>
void Notify(CCmdTarget* t, UINT, NMHDR* n, LRESULT* r) {
  (static_cast<typename MemberOf<decltype(F)>::type*>(t)->*F)(n, r);
}
template <auto F>
void NotifyRange(CCmdTarget* t, UINT id, NMHDR* n, LRESULT* r) {
  (static_cast<typename MemberOf<decltype(F)>::type*>(t)->*F)(id, n, r);
}
}  // namespace thunks
}  // namespace rhdlg

#define DECLARE_MESSAGE_MAP()                    \
 protected:                                      \
  static const AFX_MSGMAP* GetThisMessageMap();  \
  const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                               \
    typedef theClass ThisClass;                                                   \
    typedef baseClass TheBaseClass;                                               \
    static_assert(sizeof(ThisClass) > 0, "the class is complete");               \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
#define END_MESSAGE_MAP()                                                                     \
  {0, 0, 0, 0, nullptr}                                                                       \
  }                                                                                           \
  ;                                                                                           \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                         \
  }

#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, (UINT)(id), (UINT)(id), &rhdlg::thunks::Command<&ThisClass::memberFxn>},
#define ON_BN_CLICKED(id, memberFxn) \
  {WM_COMMAND, BN_CLICKED, (UINT)(id), (UINT)(id), &rhdlg::thunks::Command<&ThisClass::memberFxn>},
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), &rhdlg::thunks::Command<&ThisClass::memberFxn>},
#define ON_NOTIFY(code, id, memberFxn) \
  {WM_NOTIFY, (UINT)(code), (UINT)(id), (UINT)(id), &rhdlg::thunks::Notify<&ThisClass::memberFxn>},
#define ON_NOTIFY_RANGE(code, idFirst, idLast, memberFxn)          \
  {WM_NOTIFY, (UINT)(code), (UINT)(idFirst), (UINT)(idLast),       \
   &rhdlg::thunks::NotifyRange<&ThisClass::memberFxn>},
#define ON_WM_DESTROY() \
  {WM_DESTROY, 0, 0, 0, &rhdlg::thunks::Command<&ThisClass::OnDestroy>},

class CCmdTarget : public CObject {
 public:
  static const CRuntimeClass* GetThisClass();
  const CRuntimeClass* GetRuntimeClass() const override;

 protected:
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // Runs the first entry of the map chain for the message; false when none.
  bool DispatchMapEntry(UINT message, UINT code, UINT id, NMHDR* nmhdr, LRESULT* result);
  friend class CWnd;
};

class CDataExchange;

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;  // destroys a window still attached
  static const CRuntimeClass* GetThisClass();
  const CRuntimeClass* GetRuntimeClass() const override;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  HWND GetSafeHwnd() const { return m_hWnd; }
  // The object of a window: the one attached to it, else a temporary object
  // that lives as long as the window.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  BOOL Attach(HWND hwnd);
  HWND Detach();
  BOOL SubclassDlgItem(UINT id, CWnd* parent);

  BOOL ShowWindow(int command);
  void UpdateWindow();
  CWnd* SetFocus();
  static CWnd* GetFocus();
  BOOL DestroyWindow();
  BOOL EnableWindow(BOOL enable = TRUE);
  BOOL IsWindowVisible() const;
  BOOL IsWindowEnabled() const;
  CWnd* GetParent() const;
  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  void SetWindowText(LPCWSTR text);
  int GetWindowText(ON_wString& text) const;
  int GetWindowTextLength() const;
  void SetDlgItemText(int id, LPCWSTR text);
  int GetDlgItemText(int id, ON_wString& text) const;
  void CheckRadioButton(int first_id, int last_id, int check_id);
  void CheckDlgButton(int id, UINT check);
  UINT IsDlgButtonChecked(int id) const;
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  LRESULT SendDlgItemMessage(int id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  // Owner this window; caption null: the default caption.
  int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = MB_OK);

  // Data exchange between the members and the controls: TRUE reads the
  // controls (stops at the first failure and returns FALSE), FALSE writes.
  BOOL UpdateData(BOOL save_and_validate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX);

  // Message handling: the message map first, then the default handling.
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // The last message of the window; the object is detached already.
  virtual void PostNcDestroy();
  // The base's destroy handling: nothing to release here.
  afx_msg void OnDestroy();

 protected:
  DECLARE_MESSAGE_MAP()
};

class CDialog : public CWnd {
 public:
  explicit CDialog(UINT template_id = 0, CWnd* parent = nullptr);
  ~CDialog() override;
  static const CRuntimeClass* GetThisClass();
  const CRuntimeClass* GetRuntimeClass() const override;
  // Creates the window hidden from the template (unless the template says
  // WS_VISIBLE), then runs OnInitDialog. FALSE when the template is
  // missing, the window exists already or creation fails.
  virtual BOOL Create(UINT template_id, CWnd* parent = nullptr);
  virtual BOOL OnInitDialog();  // base: UpdateData(FALSE), TRUE
  virtual void OnOK();          // base: UpdateData(TRUE), then end the dialog
  virtual void OnCancel();      // base: end the dialog
  // Ends a modeless dialog as the framework's base does: the window is
  // hidden and stays (the deliverables destroy theirs).
  void EndDialog(int result);
  UINT GetTemplateId() const { return m_template_id; }
  CWnd* m_pParentWnd = nullptr;

 protected:
  UINT m_template_id;
  DECLARE_MESSAGE_MAP()
};

class CDialogEx : public CDialog {
 public:
  explicit CDialogEx(UINT template_id = 0, CWnd* parent = nullptr) : CDialog(template_id, parent) {}
  static const CRuntimeClass* GetThisClass();
  const CRuntimeClass* GetRuntimeClass() const override;
};

class CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int check);
};

class CEdit : public CWnd {};
class CStatic : public CWnd {};

class CSliderCtrl : public CWnd {
 public:
  void SetRange(int min, int max, BOOL redraw = FALSE);
  void SetRangeMin(int min, BOOL redraw = FALSE);
  void SetRangeMax(int max, BOOL redraw = FALSE);
  void GetRange(int& min, int& max) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetTicFreq(int freq);
  int SetPageSize(int size);  // returns the previous size
  int GetPageSize() const;
  int SetLineSize(int size);
  int GetLineSize() const;
  void SetPos(int pos);  // with redraw
  int GetPos() const;
};

class CComboBox : public CWnd {
 public:
  int AddString(LPCWSTR text);
  int InsertString(int index, LPCWSTR text);
  int DeleteString(UINT index);
  void ResetContent();
  int GetCount() const;
  int GetCurSel() const;
  int SetCurSel(int index);
  int GetLBText(int index, ON_wString& text) const;
  int GetLBTextLen(int index) const;
  int FindStringExact(int start, LPCWSTR text) const;
};

class CSpinButtonCtrl : public CWnd {
 public:
  void SetRange(short lower, short upper);
  void SetRange32(int lower, int upper);
  void GetRange(int& lower, int& upper) const;
  int SetPos(int pos);
  int GetPos() const;
  CWnd* SetBuddy(CWnd* buddy);
  CWnd* GetBuddy() const;
};

// ---------------------------------------------------------------- data exchange

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, BOOL save_and_validate);
  BOOL m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
  UINT m_idLastControl = 0;
  // The control about to be exchanged (for the focus after a failure).
  HWND PrepareCtrl(int id);
  HWND PrepareEditCtrl(int id);
  // Puts the focus on the last control and stops the exchange.
  [[noreturn]] void Fail();
};

void DDX_Text(CDataExchange* pDX, int id, double& value);
void DDX_Text(CDataExchange* pDX, int id, int& value);
void DDX_Text(CDataExchange* pDX, int id, UINT& value);
void DDX_Control(CDataExchange* pDX, int id, CWnd& control);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double min, double max);
void DDV_MinMaxInt(CDataExchange* pDX, int value, int min, int max);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT min, UINT max);

// ---------------------------------------------------------------- boxes

// A message box owned by the active window, with the default caption.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT help_id = 0);

// The open and save dialogs. The filter is the framework's "text|pattern|
// text|pattern||"; a chosen name without an extension gets the default
// extension. Save with OFN_OVERWRITEPROMPT asks before an existing file is
// replaced; open with OFN_CREATEPROMPT asks before a missing name is taken,
// with OFN_FILEMUSTEXIST refuses it.
class CFileDialog : public CDialog {
 public:
  CFileDialog(BOOL open_file_dialog, LPCWSTR default_ext = nullptr, LPCWSTR file_name = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
              CWnd* parent = nullptr);
  // IDOK with a name chosen, IDCANCEL otherwise.
  virtual int DoModal();
  ON_wString GetPathName() const;  // the full path
  ON_wString GetFileName() const;  // the name with its extension
  ON_wString GetFileExt() const;
  struct OpenFileName {
    DWORD Flags = 0;
    std::wstring lpstrDefExt, lpstrFilter, lpstrFile;
  } m_ofn;
  bool IsOpenDialog() const { return m_open; }

 private:
  bool m_open;
  std::wstring m_path;
};

// The user-interface thread.
class CWinThread {
 public:
  DWORD m_nThreadID = 0;
};
CWinThread* AfxGetThread();
