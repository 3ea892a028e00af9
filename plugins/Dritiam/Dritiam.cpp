// Dritiam: the top-centred ring surface console. Four rows of 21 trackbars
// move, widen, thicken or turn the control-point sections of a closed ring
// surface lying around the world Y axis; each row is arranged around the
// ring's top section, found again on every run.
#include "kit/rings/section_console.h"

namespace {

enum : int { IDD_DRITIAM = 13002, IDC_CAPTURE = 13086 };

rhdlg::DialogTemplate ConsoleTemplate() {
  using namespace rhdlg;
  DialogTemplate t = {IDD_DRITIAM, L"Dialog", 249, 276, L"MS Shell Dlg", 8,
                      WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | DS_FIXEDSYS, 1041, {}};
  const struct {
    const wchar_t* label;
    int label_x, label_y, label_cx, bar_y;
  } rows[4] = {{L"UpDown", 110, 16, 28, 23}, {L"Width", 114, 80, 20, 87}, {L"Tickness", 110, 144, 28, 151},
               {L"Rotation", 111, 208, 28, 215}};
  for (int r = 0; r < 4; r++) {
    const int centre = IDD_DRITIAM + 21 * r;
    t.controls.push_back(CText(rows[r].label, -1, rows[r].label_x, rows[r].label_y, rows[r].label_cx, 8));
    t.controls.push_back(Trackbar(centre, 119, rows[r].bar_y, 12, 60, TBS_VERT | TBS_NOTICKS | TBS_BOTH));
    for (int j = 1; j <= 10; j++)
      t.controls.push_back(Trackbar(centre + j, 126 + 11 * j, rows[r].bar_y, 12, 60, TBS_VERT | TBS_NOTICKS | TBS_LEFT));
    for (int j = 1; j <= 10; j++)
      t.controls.push_back(Trackbar(centre + 10 + j, 112 - 11 * j, rows[r].bar_y, 12, 60, TBS_VERT | TBS_NOTICKS));
  }
  t.controls.push_back(PushButton(L"Capture", IDC_CAPTURE, 99, 2, 50, 14));
  t.controls.push_back(CText(L"Left", -1, 38, 9, 28, 8));
  t.controls.push_back(CText(L"Right", -1, 184, 9, 28, 8));
  return t;
}
const rhdlg::DialogTemplate kConsoleTemplate = ConsoleTemplate();
RHINO_DIALOG_TEMPLATE(kConsoleTemplate);

}  // namespace

class CCommandDritiam : public kit::ShellCommand {
 public:
  CCommandDritiam() : kit::ShellCommand("Dritiam") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_DIALOG_PLUGIN_SHELL(Dritiam, CDritiamDialog)

class CDritiamDialog : public kit::SectionConsoleDialog {
 public:
  enum { IDD = IDD_DRITIAM };
  CDritiamDialog() : kit::SectionConsoleDialog(IDD, kit::TopCentredConsole()) {}
};

CRhinoCommand::result CCommandDritiam::RunCommand(const CRhinoCommandContext& context) {
  (void)context;
  return kit::OpenSingleModelessDialog(DritiamPlugIn().m_dialog, [] { return new CDritiamDialog(); });
}
