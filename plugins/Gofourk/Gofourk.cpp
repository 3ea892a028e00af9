// Gofourk: deletes every visible text dot that is not selected and
// deselects the selected ones (the dots worth keeping).
#include <vector>

#include "kit/checks/deviation_dots.h"
#include "kit/shell/shell.h"

class CCommandGofourk : public kit::ShellCommand {
 public:
  CCommandGofourk() : kit::ShellCommand("Gofourk") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Gofourk)

CRhinoCommand::result CCommandGofourk::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  int kept = 0;
  CRhinoObjectIterator it(*doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  it.EnableVisibleFilter(true);  // dots on hidden layers are left alone
  for (CRhinoObject* o = it.First(); o; o = it.Next()) {
    if (o->ObjectType() != ON::textdot_object) continue;
    if (o->IsSelected(false) == 0) {
      doc->DeleteObject(CRhinoObjRef(o), true);
    } else {
      o->Select(false, true, true, false);
      kept++;
    }
  }
  RhinoApp().Print(kit::Text(L"%d Text dots were choosen.\n", L"%d個のテキストドットが選択されました\n"), kept);
  doc->Redraw();
  return CRhinoCommand::success;
}
