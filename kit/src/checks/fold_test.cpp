// The surface fold test.
#include "kit/checks/fold_test.h"

namespace kit {

// Printed by the fold commands around the test; kFoldFound takes the count of selected control
// points.
const TwoTexts kFoldDetecting = {
    L"Detecting.......................................................................................\n",
    L"検出しています.......................................................................................\n"};
const TwoTexts kFoldFound = {L"%d control points were selected.\n", L"%d個のコントロールポイントを選択しました。\n"};
const TwoTexts kFoldNotFound = {L"Problem was not found.\n", L"問題は検出されませんでした。\n"};

// Fails when |N + M| < |N| · t, so opposed normals fail. For example, with unit normals and t 1,
// the test fails when the angle between them is over 120°, since |N + M| = 2cos(θ/2). A zero or
// NaN N never fails.
bool FoldNeighbourFails(const ON_3dVector& N, const ON_3dVector& M, double t) {
  const double n = N.Length();
  if (!(n > 0.0)) return false;
  return n * t > (N + M).Length();
}

// Compares the grip's normal with the normal at each neighbour's parameters; one failing neighbour
// is enough. Grips without surface parameters are skipped.
bool SurfaceFoldTest(const ON_Surface& surface, const CRhinoGripObject* grip, double t) {
  double u = 0, v = 0;
  if (!grip || !grip->GetSurfaceParameters(u, v)) return false;
  const ON_3dVector N = surface.NormalAt(u, v);
  ON_SimpleArray<CRhinoGripObject*> neighbours;
  grip->GetNeighborGrips(neighbours, false);
  for (const CRhinoGripObject* h : neighbours) {
    double s = 0, r = 0;
    if (!h || !h->GetSurfaceParameters(s, r)) continue;
    if (FoldNeighbourFails(N, surface.NormalAt(s, r), t)) return true;
  }
  return false;
}

// The threshold option is bound to *threshold, so the user edits it in place. Options are cleared
// each round so they are not doubled. Typed text goes to HelpKey. Success needs at least one
// object.
bool AskForFoldCheck(CRhinoGetObject& go, const ShellCommand& command, unsigned int filter, const TwoTexts& prompt,
                     double* threshold) {
  const bool japanese = IsJapanese();
  for (;;) {
    go.ClearCommandOptions();
    go.SetCommandPrompt(prompt.Get());
    go.SetGeometryFilter(filter);
    go.AcceptString(true);
    if (japanese)
      go.AddCommandOptionNumber(CRhinoCommandOptionName(L"Threshold_number", L"閾値"), threshold, L"閾値を入力");
    else
      go.AddCommandOptionNumber(RHCMDOPTNAME("ThresholdNumber"), threshold, L"Threshold number");
    const CRhinoGet::result r = go.GetObjects(1, 0);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    return r == CRhinoGet::object && go.ObjectCount() > 0;
  }
}

}  // namespace kit
