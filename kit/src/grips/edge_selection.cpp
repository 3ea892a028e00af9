// Control points selected by their place on the edges of the net.
#include "kit/grips/edge_selection.h"

#include "kit/grips/grip_selection.h"
#include "kit/grips/grip_swaps.h"

namespace kit {

namespace {

// A grip with exactly four neighbours counts as inside. Any other count marks it as on an edge or
// a corner.
constexpr int kInnerNeighbours = 4;  // a grip inside the net

}  // namespace

// U tests the second index against its first and last rows; for example, V=5 makes j=0 and j=4
// edges. Both ignores the indices and uses the neighbour count.
bool OnNetEdge(PickerState state, int i, int j, int U, int V, int neighbours) {
  switch (state) {
    case PickerState::U: return j == 0 || j == V - 1;
    case PickerState::V: return i == 0 || i == U - 1;
    case PickerState::Both: return neighbours != kInnerNeighbours;
  }
  return false;
}

CRhinoCommand::result EdgeGripSelection(const ShellCommand& command, CRhinoDoc& doc, EdgeRule rule,
                                        const wchar_t* japanese_option) {
  CRhinoGetObject go;
  if (!AskForSurfaces(go, command, 1) || go.ObjectCount() < 1) return CRhinoCommand::failure;
  const CRhinoObjRef ref = go.Object(0);
  CRhinoObject* object = const_cast<CRhinoObject*>(ref.Object());
  const ON_Surface* surface = ref.Surface();
  if (!object || !surface) return CRhinoCommand::failure;
  object->Select(false);

  // U stays in force if PickDirectionState leaves the state unchanged.
  PickerState state = PickerState::U;
  PickDirectionState({L"Choose UorV direction", L"ＵＶ方向を確認"}, japanese_option, surface, &state);
  RhinoApp().SetCommandPrompt(Text(
      L"Detecting.......................................................................................\n",
      L"検出しています.......................................................................................\n"));

  const ON_Brep* brep = ref.Brep();
  ON_NurbsSurface net;
  // More than one face, or no NURBS form, ends the command with a message but still returns
  // success.
  if (!brep || brep->FaceCount() != 1 || !surface->GetNurbForm(net, 0.0)) {
    PrintText({L"Error!!! Polysurface was selected.\n", L"Error!!!ポリサーフェスは選択できません。\n"});
    return CRhinoCommand::success;
  }
  // These control point counts bound the index tests in OnNetEdge.
  const int U = net.CVCount(0), V = net.CVCount(1);
  object->EnableGrips(true);
  ON_SimpleArray<CRhinoGripObject*> grips;
  object->GetGrips(grips);
  for (CRhinoGripObject* g : grips) {
    const ON_2dex cv = FirstCVIndex(g);
    ON_SimpleArray<CRhinoGripObject*> neighbours;
    // Neighbours are counted only in the Both state. Other states pass 0, which OnNetEdge does not
    // read.
    const int count = state == PickerState::Both ? g->GetNeighborGrips(neighbours, false) : 0;
    const bool edge = OnNetEdge(state, cv.i, cv.j, U, V, count);
    // AllButEdges sets every grip's selection, deselecting the edge grips. Other rules only add
    // edge grips and leave inner grips as they were.
    if (rule == EdgeRule::AllButEdges)
      SelectGrip(g, !edge);
    else if (edge)
      SelectGrip(g, true);
  }
  doc.Redraw();
  return CRhinoCommand::success;
}

}  // namespace kit
