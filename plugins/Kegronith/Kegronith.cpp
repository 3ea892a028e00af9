// Kegronith: the ring surface console. Four rows of 31 trackbars move,
// widen, thicken or turn the control-point sections of a ring surface
// lying around the world Y axis; the right half counts sections from the
// first one up, the left half from the last one down.
#include "kit/rings/section_console.h"

namespace {

enum : int { IDD_KEGRONITH = 12002, IDC_CAPTURE = 12126 };

// Trackbar rows: first right-half id, first left-half id, top y.
struct Row {
  int right_id, left_id, y;
  const int* right_x;  // 15 columns, j = 1 first
  const int* left_x;   // 16 columns, j = 1 first
};
const int kRightX1[15] = {192, 203, 214, 225, 236, 247, 258, 269, 280, 291, 302, 313, 324, 335, 346};
const int kRightX[15] = {192, 204, 214, 226, 236, 248, 258, 270, 280, 292, 302, 314, 324, 336, 346};
const int kLeftX12[16] = {172, 161, 150, 139, 128, 117, 106, 95, 84, 73, 62, 51, 40, 29, 18, 7};
const int kLeftX3[16] = {172, 162, 150, 140, 128, 118, 106, 96, 84, 74, 62, 52, 40, 30, 18, 8};
const int kLeftX4[16] = {171, 161, 149, 139, 127, 117, 105, 95, 83, 73, 61, 51, 39, 29, 17, 7};
const Row kRows[4] = {{12002, 12017, 18, kRightX1, kLeftX12},
                      {12033, 12048, 95, kRightX, kLeftX12},
                      {12064, 12079, 169, kRightX, kLeftX3},
                      {12095, 12110, 248, kRightX, kLeftX4}};

rhdlg::DialogTemplate ConsoleTemplate() {
  using namespace rhdlg;
  DialogTemplate t = {IDD_KEGRONITH, L"QD3 Ring Surface Control Console", 365, 324, L"MS Shell Dlg", 8,
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 1041, {}};
  t.controls.push_back(PushButton(L"Capture", IDC_CAPTURE, 161, 7, 50, 12));
  t.controls.push_back(LText(L"Left", -1, 75, 7, 14, 8));
  t.controls.push_back(LText(L"Right", -1, 272, 7, 18, 8));
  for (const Row& r : kRows) {
    for (int j = 1; j <= 15; j++)
      t.controls.push_back(Trackbar(r.right_id + j - 1, r.right_x[j - 1], r.y, 11, 71,
                                    TBS_VERT | TBS_AUTOTICKS | TBS_LEFT));
    for (int j = 1; j <= 16; j++)
      t.controls.push_back(Trackbar(r.left_id + j - 1, r.left_x[j - 1], r.y, 11, 71, TBS_VERT | TBS_AUTOTICKS));
  }
  return t;
}
const rhdlg::DialogTemplate kConsoleTemplate = ConsoleTemplate();
RHINO_DIALOG_TEMPLATE(kConsoleTemplate);

}  // namespace

class CCommandKegronith : public kit::ShellCommand {
 public:
  CCommandKegronith() : kit::ShellCommand("Kegronith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL(Kegronith, CKegronithDialog)

class CKegronithDialog : public kit::SectionConsoleDialog {
 public:
  enum { IDD = IDD_KEGRONITH };
  CKegronithDialog() : kit::SectionConsoleDialog(IDD, kit::OpenRingConsole()) {}
};

CRhinoCommand::result CCommandKegronith::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  return kit::OpenSingleModelessDialog(KegronithPlugIn().m_dialog, [] { return new CKegronithDialog(); });
}
