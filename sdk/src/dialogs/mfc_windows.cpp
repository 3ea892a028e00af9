// The framework's window objects: runtime classes, message maps, CWnd,
// CDialog and the control classes.
#include <cstring>

#include "dialogs/window_tree.h"
#include "rhino_app.h"

using namespace rhdlg::detail;

// ---------------------------------------------------------------- runtime classes

bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
  // The walk starts at this class itself, so a class counts as derived from itself. It ends at
  // CObject, whose base is null.
  for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
    if (c == base) return true;
  return false;
}

const CRuntimeClass* CObject::GetThisClass() {
  // A function-local static gives each class one descriptor, whose address identifies the class in
  // IsDerivedFrom.
  static const CRuntimeClass rc = {"CObject", nullptr};
  return &rc;
}
const CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

// Defines both functions for a class, linking its descriptor to base::GetThisClass(), so each
// class's GetRuntimeClass returns its own descriptor.
#define RH_IMPLEMENT_CLASS(name, base)                                                   \
  const CRuntimeClass* name::GetThisClass() {                                            \
    static const CRuntimeClass rc = {#name, base::GetThisClass()};                       \
    return &rc;                                                                          \
  }                                                                                      \
  const CRuntimeClass* name::GetRuntimeClass() const { return name::GetThisClass(); }
// Builds the chain CDialogEx, CDialog, CWnd, CCmdTarget, CObject.
RH_IMPLEMENT_CLASS(CCmdTarget, CObject)
RH_IMPLEMENT_CLASS(CWnd, CCmdTarget)
RH_IMPLEMENT_CLASS(CDialog, CWnd)
RH_IMPLEMENT_CLASS(CDialogEx, CDialog)
#undef RH_IMPLEMENT_CLASS

// ---------------------------------------------------------------- message maps

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The root map holds only a terminating entry with nMessage 0. Its null base ends every search
  // here.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

bool CCmdTarget::DispatchMapEntry(UINT message, UINT code, UINT id, NMHDR* nmhdr, LRESULT* result) {
  // The search runs from the most derived map through the base maps, and the first match wins, so
  // a derived entry hides a base one for the same message.
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e && e->nMessage != 0; e++) {
      if (e->nMessage != message || !e->pfn) continue;
      // A WM_DESTROY entry matches whatever its code and ids are. Any other entry needs an equal
      // code and an id within nID to nLastID.
      if (message != WM_DESTROY && (e->nCode != code || id < e->nID || id > e->nLastID)) continue;
      if (result) *result = 0;
      e->pfn(this, id, nmhdr, result);  // may destroy the object: nothing after this
      return true;
    }
  }
  return false;
}

// CWnd adds no entries of its own. CDialog's map sends the IDOK and IDCANCEL commands, reached
// through OnCommand, to OnOK and OnCancel.
BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

// ---------------------------------------------------------------- CWnd

CWnd::CWnd() = default;

CWnd::~CWnd() {
  HWND h = m_hWnd;
  if (!h) return;
  // Both of the handle's links to this object are cleared before anything else, so the handle
  // never points at a destroyed object.
  m_hWnd = nullptr;
  if (h->wnd == this) h->wnd = nullptr;
  if (h->temporary == this) h->temporary = nullptr;
  // A dialog object deleted while its window lives takes the window along;
  // a control object only lets go of its control.
  if (Alive(h) && h->kind == HWND__::dialog && !h->destroying) ::DestroyWindow(h);
}

// Returns only an attached object, never a temporary wrapper, and null for a gone handle.
CWnd* CWnd::FromHandlePermanent(HWND h) { return Alive(h) ? h->wnd : nullptr; }

// Without an attached object, a temporary CWnd is made once and kept in the handle's temporary
// slot, so later calls return the same wrapper.
CWnd* CWnd::FromHandle(HWND h) {
  if (!h) return nullptr;
  if (h->wnd) return h->wnd;
  if (!h->temporary) {
    h->temporary = new CWnd();
    h->temporary->m_hWnd = h;
  }
  return h->temporary;
}

BOOL CWnd::Attach(HWND h) {
  // Refused when this object already has a window, the handle is gone, or another object is
  // attached.
  if (m_hWnd || !Alive(h) || h->wnd) return FALSE;
  if (CWnd* t = h->temporary) {
    h->temporary = nullptr;
    // The wrapper's window is cleared before delete, so its destructor finds no window and touches
    // no handle.
    t->m_hWnd = nullptr;
    delete t;
  }
  h->wnd = this;
  m_hWnd = h;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  // The handle's link is cleared only when it points at this object. The handle is returned either
  // way.
  if (h && h->wnd == this) h->wnd = nullptr;
  m_hWnd = nullptr;
  return h;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  // A null parent fails. Otherwise the result is Attach's, which fails for a gone or missing item.
  return parent ? Attach(::GetDlgItem(parent->m_hWnd, (int)id)) : FALSE;
}

BOOL CWnd::ShowWindow(int command) { return ::ShowWindow(m_hWnd, command); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// Whatever ::SetFocus returns is wrapped by FromHandle, so it may be a temporary object.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }
BOOL CWnd::EnableWindow(BOOL enable) { return ::EnableWindow(m_hWnd, enable); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
void CWnd::SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }

int CWnd::GetWindowText(ON_wString& text) const {
  // Reads the control's text directly; a gone window gives empty text and 0. The result is the
  // length in characters.
  text = Alive(m_hWnd) ? m_hWnd->text.c_str() : L"";
  return text.Length();
}

int CWnd::GetWindowTextLength() const { return ::GetWindowTextLengthW(m_hWnd); }
void CWnd::SetDlgItemText(int id, LPCWSTR text) { ::SetWindowTextW(::GetDlgItem(m_hWnd, id), text); }

int CWnd::GetDlgItemText(int id, ON_wString& text) const {
  HWND c = ::GetDlgItem(m_hWnd, id);
  // Only a null item is tested here, and it gives empty text and 0.
  text = c ? c->text.c_str() : L"";
  return text.Length();
}

void CWnd::CheckRadioButton(int first_id, int last_id, int check_id) {
  ::CheckRadioButton(m_hWnd, first_id, last_id, check_id);
}
void CWnd::CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
UINT CWnd::IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::SendDlgItemMessage(int id, UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessageW(::GetDlgItem(m_hWnd, id), message, wParam, lParam);
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type) { return ::MessageBoxW(m_hWnd, text, caption, type); }

// Does nothing by default, so UpdateData on a plain CWnd exchanges no data.
void CWnd::DoDataExchange(CDataExchange* pDX) { (void)pDX; }

// Commands and notifications handled by the maps return 0 or the handler's result; everything else
// and anything unhandled goes to DefWindowProc.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 0;
      break;
    case WM_NOTIFY: {
      LRESULT result = 0;
      if (OnNotify(wParam, lParam, &result)) return result;
      break;
    }
    case WM_DESTROY:
      // Zero code and ids are enough, since any WM_DESTROY entry matches.
      if (DispatchMapEntry(WM_DESTROY, 0, 0, nullptr, nullptr)) return 0;
      break;
    default:
      break;
  }
  return DefWindowProc(message, wParam, lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The id from the control itself: template ids may pass 16 bits.
  HWND from = reinterpret_cast<HWND>(lParam);
  // LOWORD is used only when lParam is not a live window, as with Enter's default command when no
  // control has the id. For an id of 70000, LOWORD would give 4464.
  UINT id = Alive(from) ? (UINT)from->id : LOWORD(wParam);
  return DispatchMapEntry(WM_COMMAND, HIWORD(wParam), id, nullptr, nullptr) ? TRUE : FALSE;
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  (void)wParam;
  NMHDR* n = reinterpret_cast<NMHDR*>(lParam);
  // A null header is never dispatched; code and id come from the header, and wParam is ignored.
  if (!n) return FALSE;
  return DispatchMapEntry(WM_NOTIFY, n->code, (UINT)n->idFrom, n, result) ? TRUE : FALSE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // A gone window returns 0 without reaching ControlProc.
  if (!Alive(m_hWnd)) return 0;
  return ControlProc(m_hWnd, message, wParam, lParam);
}

// Both hooks do nothing by default.
void CWnd::PostNcDestroy() {}
void CWnd::OnDestroy() {}

// ---------------------------------------------------------------- CDialog

namespace {
int g_dialog_objects = 0;  // CDialog objects constructed and not yet destroyed
}  // namespace

int rhdlg::LiveDialogObjectCount() { return g_dialog_objects; }

// Counted from construction to destruction, so the count includes objects whose window was never
// created.
CDialog::CDialog(UINT template_id, CWnd* parent) : m_pParentWnd(parent), m_template_id(template_id) {
  g_dialog_objects++;
}

CDialog::~CDialog() { g_dialog_objects--; }

BOOL CDialog::Create(UINT template_id, CWnd* parent) {
  // Fails when a window already exists or TakeCreateFailure returns true. An unknown template
  // fails next, before any window is made.
  if (m_hWnd || TakeCreateFailure()) return FALSE;
  const rhdlg::DialogTemplate* t = rhdlg::FindTemplate(template_id);
  if (!t) return FALSE;
  m_template_id = template_id;
  m_pParentWnd = parent;
  // A parent without a live window falls back to the main frame as owner.
  HWND owner = parent && Alive(parent->m_hWnd) ? parent->m_hWnd : rhdlg::MainFrame();
  HWND h = CreateDialogWindow(*t, owner);
  // Attached before OnInitDialog, so the data exchange inside it finds m_hWnd.
  Attach(h);
  rhdlg::FrontEnd* fe = EnsureFrontEnd();
  // TRUE from OnInitDialog: the focus goes to the first tab stop.
  const BOOL focus_first = OnInitDialog();
  // OnInitDialog may destroy the window; Create then returns FALSE.
  if (!Alive(h)) return FALSE;
  // The first tab stop gets the focus when OnInitDialog returned TRUE or left no focused child.
  if (focus_first || !h->focus_child) h->focus_child = NextTabStop(h, nullptr, false);
  if (fe) fe->DialogCreated(h);
  // The front end learns of the dialog before it is shown, and it is shown only when the template
  // has WS_VISIBLE.
  if (t->style & WS_VISIBLE) ::ShowWindow(h, SW_SHOW);
  Flush();
  return TRUE;
}

BOOL CDialog::OnInitDialog() {
  // FALSE fills the controls from the members.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // When validation fails the dialog stays open, since UpdateData has already shown the message.
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  (void)result;
  // Only hides the window. The result is dropped, and the window and object both stay.
  if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

// ---------------------------------------------------------------- controls

int CButton::GetCheck() const { return (int)SendMessage(BM_GETCHECK); }
void CButton::SetCheck(int check) { SendMessage(BM_SETCHECK, (WPARAM)check); }

void CSliderCtrl::SetRange(int min, int max, BOOL redraw) {
  // Each bound keeps only its low 16 bits; SetRangeMin and SetRangeMax pass the full int.
  SendMessage(TBM_SETRANGE, (WPARAM)redraw, MAKELPARAM((WORD)min, (WORD)max));
}
void CSliderCtrl::SetRangeMin(int min, BOOL redraw) { SendMessage(TBM_SETRANGEMIN, (WPARAM)redraw, (LPARAM)min); }
void CSliderCtrl::SetRangeMax(int max, BOOL redraw) { SendMessage(TBM_SETRANGEMAX, (WPARAM)redraw, (LPARAM)max); }
void CSliderCtrl::GetRange(int& min, int& max) const {
  min = GetRangeMin();
  max = GetRangeMax();
}
int CSliderCtrl::GetRangeMin() const { return (int)SendMessage(TBM_GETRANGEMIN); }
int CSliderCtrl::GetRangeMax() const { return (int)SendMessage(TBM_GETRANGEMAX); }
void CSliderCtrl::SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, (WPARAM)freq); }
int CSliderCtrl::SetPageSize(int size) { return (int)SendMessage(TBM_SETPAGESIZE, 0, (LPARAM)size); }
int CSliderCtrl::GetPageSize() const { return (int)SendMessage(TBM_GETPAGESIZE); }
int CSliderCtrl::SetLineSize(int size) { return (int)SendMessage(TBM_SETLINESIZE, 0, (LPARAM)size); }
int CSliderCtrl::GetLineSize() const { return (int)SendMessage(TBM_GETLINESIZE); }
// Always passes TRUE, so setting the position always asks for a redraw.
void CSliderCtrl::SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, (LPARAM)pos); }
int CSliderCtrl::GetPos() const { return (int)SendMessage(TBM_GETPOS); }

int CComboBox::AddString(LPCWSTR text) { return (int)SendMessage(CB_ADDSTRING, 0, (LPARAM)text); }
int CComboBox::InsertString(int index, LPCWSTR text) {
  return (int)SendMessage(CB_INSERTSTRING, (WPARAM)(intptr_t)index, (LPARAM)text);
}
int CComboBox::DeleteString(UINT index) { return (int)SendMessage(CB_DELETESTRING, (WPARAM)index); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCount() const { return (int)SendMessage(CB_GETCOUNT); }
int CComboBox::GetCurSel() const { return (int)SendMessage(CB_GETCURSEL); }
int CComboBox::SetCurSel(int index) { return (int)SendMessage(CB_SETCURSEL, (WPARAM)(intptr_t)index); }
int CComboBox::GetLBTextLen(int index) const { return (int)SendMessage(CB_GETLBTEXTLEN, (WPARAM)(intptr_t)index); }
int CComboBox::GetLBText(int index, ON_wString& text) const {
  int n = GetLBTextLen(index);
  // A negative length such as CB_ERR gives empty text and CB_ERR.
  if (n < 0) {
    text.Empty();
    return CB_ERR;
  }
  // One extra place is left for the terminating null, then trimmed off. A length of 5 uses a
  // buffer of 6.
  std::wstring buffer((size_t)n + 1, L'\0');
  SendMessage(CB_GETLBTEXT, (WPARAM)(intptr_t)index, (LPARAM)buffer.data());
  buffer.resize((size_t)n);
  text = buffer;
  return n;
}
int CComboBox::FindStringExact(int start, LPCWSTR text) const {
  return (int)SendMessage(CB_FINDSTRINGEXACT, (WPARAM)(intptr_t)start, (LPARAM)text);
}

void CSpinButtonCtrl::SetRange(short lower, short upper) {
  // The upper bound goes in the low word and the lower bound in the high word, the reverse of the
  // argument order.
  SendMessage(UDM_SETRANGE, 0, MAKELPARAM((WORD)upper, (WORD)lower));
}
void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  SendMessage(UDM_SETRANGE32, (WPARAM)(intptr_t)lower, (LPARAM)upper);
}
void CSpinButtonCtrl::GetRange(int& lower, int& upper) const {
  // Both out parameters are filled through their addresses.
  SendMessage(UDM_GETRANGE32, (WPARAM)&lower, (LPARAM)&upper);
}
int CSpinButtonCtrl::SetPos(int pos) { return (int)SendMessage(UDM_SETPOS32, 0, (LPARAM)pos); }
int CSpinButtonCtrl::GetPos() const { return (int)SendMessage(UDM_GETPOS32); }
CWnd* CSpinButtonCtrl::SetBuddy(CWnd* buddy) {
  // A null buddy passes a null handle. The returned window is wrapped by FromHandle.
  return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, (WPARAM)(buddy ? buddy->m_hWnd : nullptr))));
}
CWnd* CSpinButtonCtrl::GetBuddy() const { return FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY))); }

// ---------------------------------------------------------------- thread

CWinThread* AfxGetThread() {
  // Made on the first call, keeping that caller's thread id; the same object is returned afterward
  // and never deleted.
  static CWinThread* thread = [] {
    auto* t = new CWinThread();
    t->m_nThreadID = GetCurrentThreadId();
    return t;
  }();
  return thread;
}
