// Vaipliam: lists the layers by index and selects every visible text dot
// whose layer index is the number typed (one class of a deviation map).
#include "kit/checks/deviation_dots.h"
#include "kit/shell/shell.h"

class CCommandVaipliam : public kit::ShellCommand {
 public:
  CCommandVaipliam() : kit::ShellCommand("Vaipliam") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Vaipliam)

namespace {

void StartUpNotice() {
  RhinoApp().Print(kit::Text(L"This command works correctly only with HALVIK StartUp file.\n",
                             L"このコマンドはハルヴィクのStartUpファイルのレイヤ設定以外では正常に作動しません。\n"));
}

}  // namespace

CRhinoCommand::result CCommandVaipliam::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;
  const CRhinoLayerTable& layers = doc->LayerTable();
  // Each printed index i is the number to type at the prompt. Every entry in the layer table is
  // listed.
  for (int i = 0; i < layers.LayerCount(); i++)
    RhinoApp().Print(L"%dth object's layer is \"%ls\"\n", i, static_cast<const wchar_t*>(layers[i].m_name));
  StartUpNotice();

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(kit::Text(L"Layer number to select", L"レイヤ番号。コマンドヘルプは'H'キー。"));
  gi.AcceptString(true);
  int layer = 0;
  for (;;) {
    const CRhinoGet::result r = gi.GetInteger();
    if (r == CRhinoGet::string) {
      HelpKey(gi.String());
      continue;
    }
    // Cancel, or any result other than a number or text, ends with failure. The integer is not
    // checked against the layer count, so a number with no layer selects nothing and reports 0.
    if (r != CRhinoGet::number) return CRhinoCommand::failure;
    layer = gi.Number();
    break;
  }
  doc->Redraw();

  int count = 0;
  // Locked objects count as well as normal ones, so text dots that are locked but visible are also
  // selected.
  CRhinoObjectIterator it(*doc, CRhinoObjectIterator::normal_or_locked_objects, CRhinoObjectIterator::active_objects);
  it.EnableVisibleFilter(true);  // dots on hidden layers are left alone
  for (CRhinoObject* o = it.First(); o; o = it.Next()) {
    if (o->ObjectType() != ON::textdot_object || o->Attributes().m_layer_index != layer) continue;
    o->Select(true, true, true, false);
    // count is the number of dots selected and is printed in the closing message.
    count++;
  }
  RhinoApp().Print(kit::Text(L"%d Text dots were choosen.\n", L"%d個のテキストドットが選択されました\n"), count);
  StartUpNotice();
  doc->Redraw();
  return CRhinoCommand::success;
}
