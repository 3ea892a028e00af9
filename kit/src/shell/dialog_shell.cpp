// The dialog deliverables' frame: how their one modeless dialog ends.
#include "kit/shell/dialog_shell.h"

namespace kit {

BEGIN_MESSAGE_MAP(ModelessDialog, CDialogEx)
ON_WM_DESTROY()
END_MESSAGE_MAP()

ModelessDialog::ModelessDialog(UINT template_id, DialogEnd end, bool delete_self)
    : CDialogEx(template_id, nullptr), m_end(end), m_delete_self(delete_self) {}

ModelessDialog::~ModelessDialog() = default;

// Swapping the callback out empties m_clear before it runs, so it runs at most once, even when
// OnCancel and then OnDestroy both call this.
void ModelessDialog::ClearPlugInPointer() {
  if (!m_clear) return;
  std::function<void()> clear;
  clear.swap(m_clear);
  clear();
}

void ModelessDialog::OnOK() {
  // In clear_in_cancel mode OK follows the base dialog path and skips OnWindowEnd.
  if (m_end == DialogEnd::clear_in_cancel) {
    CDialogEx::OnOK();
    return;
  }
  OnWindowEnd();
  DestroyWindow();
}

void ModelessDialog::OnCancel() {
  if (m_end == DialogEnd::clear_in_cancel) {
    // In clear_in_cancel mode the pointer is cleared here, before DestroyWindow, and OnDestroy's
    // later call finds m_clear empty.
    CWnd::OnDestroy();
    ClearPlugInPointer();
  } else {
    OnWindowEnd();
  }
  DestroyWindow();
}

void ModelessDialog::OnDestroy() {
  CDialogEx::OnDestroy();
  ClearPlugInPointer();
  // OnWindowEnd runs from here only in clear_in_destroy mode; the other modes call it from OnOK or
  // OnCancel.
  if (m_end == DialogEnd::clear_in_destroy) OnWindowEnd();
}

void ModelessDialog::PostNcDestroy() {
  CDialogEx::PostNcDestroy();
  if (!m_delete_self) return;
  // The flag is set before delete this, while m_deleted_flag can still be read.
  if (m_deleted_flag) *m_deleted_flag = true;
  delete this;
}

void ReportDialogCreationFailure() { RhinoApp().Print(L"Cannot create dialog box.\n"); }

}  // namespace kit
