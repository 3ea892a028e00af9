// Beipoth: moves each picked surface or polysurface by a small distance in a
// pseudo-random direction and prints the numbers drawn and the move.
#include "kit/shell/shell.h"

class CCommandBeipoth : public kit::ShellCommand {
 public:
  CCommandBeipoth() : kit::ShellCommand("Beipoth") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Beipoth)

namespace {

// Draws r1, r2, r3 for one object, printing each as it is drawn. A draw of
// three zeros has no direction and is drawn again.
void DrawNumbers(int r[3]) {
  do {
    for (int k = 0; k < 3; ++k) {
      r[k] = rhcrt::rand();
      RhinoApp().Print("rand[%d]=%d,", k + 1, r[k]);
    }
  } while (r[0] == 0 && r[1] == 0 && r[2] == 0);
}

// The direction for the object at pick position i: a rotation of (r1, r2, r3)
// chosen by i mod 3, signed by the parity of one of the numbers.
ON_3dVector Direction(int i, const int r[3]) {
  const int rot = i % 3;
  const int sign_from = rot == 0 ? r[2] : (rot == 1 ? r[0] : r[1]);
  const double s = (sign_from % 2) ? -1.0 : 1.0;
  const double a = r[rot], b = r[(rot + 1) % 3], c = r[(rot + 2) % 3];
  return ON_3dVector(s * a, s * b, s * c);
}

}  // namespace

CRhinoCommand::result CCommandBeipoth::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;

  // Objects; typed text asks again (the help letter opens the help page first).
  std::vector<CRhinoObjRef> picks;
  for (;;) {
    CRhinoGetObject go;
    go.SetCommandPrompt(kit::Text(L"Select surfaces and polysurfaces to move",
                                  L"移動させるサーフェス、またはポリサーフェスを選択。コマンドヘルプは'H'キー。"));
    go.SetGeometryFilter(0x200008);
    go.AcceptString(true);
    const CRhinoGet::result res = go.GetObjects(1, 0);
    if (res == CRhinoGet::string) {
      HelpKey(go.String());
      continue;
    }
    if (res != CRhinoGet::object) return CRhinoCommand::failure;
    for (int i = 0; i < go.ObjectCount(); ++i) picks.push_back(go.Object(i));
    break;
  }

  // Distance: Enter takes the default; 0 and negative values are used as given.
  CRhinoGetNumber gn;
  gn.SetCommandPrompt(kit::Text(L"Moving distance.Default is", L"移動距離を入力。デフォルト:"));
  gn.SetDefaultNumber(0.01);
  gn.GetNumber();
  if (gn.CommandResult() != CRhinoCommand::success) return gn.CommandResult();
  const double d = gn.Number();

  for (int i = 0; i < (int)picks.size(); ++i) {
    rhcrt::srand((unsigned int)rhcrt::time64());
    int r[3];
    DrawNumbers(r);
    const ON_3dVector v = Direction(i, r);
    const ON_3dVector move = v * (d / v.Length());
    RhinoApp().Print("Movefactor x=%g,y=%g,z=%g,vectorlength=%g", move.x, move.y, move.z, move.Length());
    doc->TransformObject(picks[i], ON_Xform::TranslationTransformation(move), true, true, true);
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
