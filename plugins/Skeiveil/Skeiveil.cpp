// Skeiveil: puts a point at each place where a picked curve crosses or runs
// over itself and selects the curves that do.
#include "kit/curves/self_moves.h"
#include "kit/shell/shell.h"

class CCommandSkeiveil : public kit::ShellCommand {
 public:
  CCommandSkeiveil() : kit::ShellCommand("Skeiveil") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Skeiveil)

CRhinoCommand::result CCommandSkeiveil::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CommandDoc(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject go;
  if (kit::AskForCurves(
          go, *this,
          kit::Text(L"Select curves to check self intersection", L"チェックする曲線を選択。コマンドヘルプは'H'キー。"),
          1, 0) != CRhinoGet::object)
    return CRhinoCommand::failure;

  // Clearing the selection first means that afterwards the selection shows only the curves where
  // IntersectSelf found at least one event.
  doc->UnselectAll();
  for (int i = 0; i < go.ObjectCount(); i++) {
    const CRhinoObjRef& ref = go.Object(i);
    const ON_Curve* curve = ref.Curve();
    if (!curve) break;
    ON_SimpleArray<ON_X_EVENT> events;
    // With tolerance 0.0, each event marks a crossing or an overlap. m_A[0] is the event's first
    // point on the curve, so an overlap gets a point only at its start.
    curve->IntersectSelf(events, 0.0);
    for (int k = 0; k < events.Count(); k++) {
      doc->AddPointObject(events[k].m_A[0]);
      // The owning curve is selected once per event. A curve with several events is selected again
      // each time, which leaves the result unchanged.
      if (const CRhinoObject* o = ref.Object()) const_cast<CRhinoObject*>(o)->Select(true, true, true);
    }
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
