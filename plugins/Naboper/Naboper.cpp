// Naboper: weighs the picked diamonds in carats. Objects that cannot be
// weighed are marked with text dots and left out of the total; Escape stops
// the weighing.
#include "kit/stones/carats.h"
#include "kit/stones/circles.h"
#include "kit/shell/escape_watch.h"
#include "kit/shell/shell.h"

class CCommandNaboper : public kit::ShellCommand {
 public:
  CCommandNaboper() : kit::ShellCommand("Naboper") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Naboper)

namespace {

// The diamond dot texts fill both text slots of the rule. Dots are anchored on the tight mesh box.
kit::VolumeCheckRule Rule() {
  const kit::VolumeCheckTexts& t = kit::DiamondDotTexts();
  return {t, t, kit::AnchorBox::tight_mesh};
}

}  // namespace

CRhinoCommand::result CCommandNaboper::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  go.SetGeometryFilter(0x200028);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select diamonds to weigh", L"計量するダイヤモンドを選択。コマンドヘルプは'H'キー。",
                      1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const int count = go.ObjectCount();

  // Escape is checked once per object, before that object is weighed. A press therefore takes
  // effect between objects, not during one.
  kit::EscapeKeyWatcher watch(false);
  watch.Start();
  RhinoApp().SetCommandPrompt(kit::Text(L"Process may take a few minutes...Press Esc to cancel\n",
                                        L"このプロセスには、数分かかることがあります... "
                                        L"キャンセルするには、Escキーを押してください\n"));

  kit::CaratSum sum;
  for (int i = 0; i < count; i++) {
    // When weighing is cancelled, the watcher is stopped and the command returns success. No total
    // is printed.
    if (watch.IsCancelled()) {
      watch.Stop();
      RhinoApp().Print(L"\nCommand canceled.\n");
      doc->Redraw();
      return CRhinoCommand::success;
    }
    double volume = 0;
    // Only an object whose outcome is measured adds its volume to the sum. Every other outcome
    // leaves the total unchanged.
    if (kit::VolumeCheckDots(*doc, go.Object(i).Object(), Rule(), &volume) == kit::VolumeOutcome::measured)
      sum.Add(volume);
  }
  // The summed volume is turned into carats with the diamond factor. The printed count is the
  // sum's own count.
  RhinoApp().Print(kit::Text(L"Total weight: %f carats Number of diamonds: %d diamonds\n",
                             L"トータルのカラット数: %f carats ﾀﾞｲﾔﾓﾝﾄﾞの数: %d diamonds\n"),
                   sum.Carats(kit::kDiamondCaratFactor), sum.count);
  doc->Redraw();
  return CRhinoCommand::success;
}
