// The frame of the dialog deliverables: the plug-in shell that lists itself
// in the help menu, exports 16 description functions and holds the pointer
// of its one modeless dialog, and the dialog base that ends that dialog.
//
// A deliverable's source reads:
//
//   #include "kit/shell/dialog_shell.h"
//   class CRaikinaxDialog;
//   class CCommandRaikinax : public kit::ShellCommand {
//    public:
//     CCommandRaikinax() : kit::ShellCommand("Raikinax") {}
//     CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
//   };
//   KIT_DIALOG_PLUGIN_SHELL(Raikinax, CRaikinaxDialog)
//
//   class CRaikinaxDialog : public kit::ModelessDialog {
//    public:
//     enum { IDD = 9002 };
//     CRaikinaxDialog() : kit::ModelessDialog(IDD) {}
//     ...
//   };
//   CRhinoCommand::result CCommandRaikinax::RunCommand(const CRhinoCommandContext&) {
//     return kit::OpenSingleModelessDialog(RaikinaxPlugIn().m_dialog, [] { return new CRaikinaxDialog(); });
//   }
#pragma once

#include <functional>

#include "kit/shell/shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The plug-in class of the dialog shell: load, unload and the help display
// are the platform's defaults (the help display opens the command's help
// page), and the plug-in is listed in the help menu.
class DialogShellPlugIn : public ShellPlugIn {
 public:
  using ShellPlugIn::ShellPlugIn;
  int OnLoadPlugIn() override { return CRhinoPlugIn::OnLoadPlugIn(); }
  void OnUnloadPlugIn() override { CRhinoPlugIn::OnUnloadPlugIn(); }
  bool AddToPlugInHelpMenu() const override { return TRUE; }
  bool OnDisplayPlugInHelp(HWND hwnd) const override { return CRhinoPlugIn::OnDisplayPlugInHelp(hwnd); }
};

// How a dialog's window ends.
enum class DialogEnd {
  // OK keeps the dialog base's default; Cancel (Esc, the close box) runs
  // the window base's destroy handling, clears the plug-in's pointer and
  // destroys the window.
  clear_in_cancel,
  // OK and Cancel both destroy the window; the window-destroy handler
  // clears the plug-in's pointer.
  clear_in_destroy,
};

// The base of a deliverable's dialog (itself a CDialogEx). Whatever the
// variant, the plug-in's pointer is cleared by the time the window is gone,
// so a later run never meets a dialog that no longer exists.
class ModelessDialog : public CDialogEx {
 public:
  // delete_self: the object deletes itself after its window is gone.
  explicit ModelessDialog(UINT template_id, DialogEnd end = DialogEnd::clear_in_cancel, bool delete_self = true);
  ~ModelessDialog() override;
  // The plug-in's pointer to this dialog, cleared when the window ends.
  template <class D>
  void BindPointer(D*& pointer) {
    m_clear = [&pointer] { pointer = nullptr; };
  }
  // Set while Create runs: tells the opener that the object deleted itself.
  bool* m_deleted_flag = nullptr;

 protected:
  void OnOK() override;
  void OnCancel() override;
  void PostNcDestroy() override;
  afx_msg void OnDestroy();
  // Called as the window ends (OK and Cancel of clear_in_destroy, and the
  // destroy handler): the place to remove a keyboard hook. May run twice.
  virtual void OnWindowEnd() {}
  void ClearPlugInPointer();
  DECLARE_MESSAGE_MAP()

 private:
  std::function<void()> m_clear;
  DialogEnd m_end;
  bool m_delete_self;
};

// Prints "Cannot create dialog box." on the command line.
void ReportDialogCreationFailure();

// The plug-in method form of the one-dialog pattern: with a dialog open it
// only gives it the focus; otherwise it constructs one (make() returns a
// new object of a class derived from ModelessDialog), stores it in the
// pointer at once, creates the window from its template with the main
// window as parent, shows and paints it. False when the window cannot be
// created: the object is deleted and the pointer cleared, so that a later
// run creates the dialog again.
template <class D, class Make>
bool CreateSingleModelessDialog(D*& pointer, Make make) {
  if (pointer) {
    pointer->SetFocus();
    return true;
  }
  D* dialog = make();
  if (!dialog) return false;
  pointer = dialog;
  dialog->BindPointer(pointer);
  bool deleted = false;
  dialog->m_deleted_flag = &deleted;
  const BOOL created = dialog->Create(dialog->GetTemplateId(), CWnd::FromHandle(RhinoApp().MainWnd()));
  if (deleted) {
    if (pointer == dialog) pointer = nullptr;
    return false;
  }
  dialog->m_deleted_flag = nullptr;
  if (!created) {
    if (pointer == dialog) pointer = nullptr;
    delete dialog;
    return false;
  }
  dialog->ShowWindow(SW_SHOW);
  dialog->UpdateWindow();
  return true;
}

// The command's form: as above, and on failure the message; success always.
template <class D, class Make>
CRhinoCommand::result OpenSingleModelessDialog(D*& pointer, Make make) {
  if (!CreateSingleModelessDialog(pointer, make)) ReportDialogCreationFailure();
  return CRhinoCommand::success;
}

}  // namespace kit

#pragma GCC visibility pop

// The dialog shell of a deliverable: C<Name>PlugIn (build stamp, then the
// dialog pointer m_dialog, null while no dialog exists), C<Name>App, the
// three static objects (plug-in, command, application), the accessor
// <Name>PlugIn() and the 16 exports. CCommand<Name> must be defined before.
#define KIT_DIALOG_PLUGIN_SHELL(Name, Dialog)                                          \
  class Dialog;                                                                        \
  KIT_SHELL_OBJECTS_(Name, kit::DialogShellPlugIn, Dialog* m_dialog = nullptr;)        \
  KIT_PLUGIN_EXPORTS_16(Name)

// The same shell for a deliverable without a dialog (no pointer).
#define KIT_DIALOG_PLUGIN_SHELL_NO_DIALOG(Name)          \
  KIT_SHELL_OBJECTS_(Name, kit::DialogShellPlugIn, )     \
  KIT_PLUGIN_EXPORTS_16(Name)
