// Sifathun: counts the picked stone circles by diameter and writes the
// counts as a column of text dots at a fixed place, largest size first,
// then the total.
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"

class CCommandSifathun : public kit::ShellCommand {
 public:
  CCommandSifathun() : kit::ShellCommand("Sifathun") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;

 private:
  static constexpr int kSlots = 1000;
  // Writes the dot of the run starting at slot k and the runs after it.
  void WriteGroups(CRhinoDoc& doc, int k, ON_3dPoint at);

  int m_group_count = 0;
  int m_dot_row_y = 10;
  int m_dot_row_z = 7;
  int m_pick_count = 0;
  int m_circle_count = 0;
  double m_radii[kSlots] = {};
};

KIT_PLUGIN_SHELL(Sifathun)

CRhinoCommand::result CCommandSifathun::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  m_circle_count = 0;
  m_dot_row_y = 10;
  m_dot_row_z = 7;

  CRhinoGetObject go;
  kit::SetCirclePickFilters(go);
  go.EnablePreSelect(true);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select circles to sort according to size",
                      L"ソーティングする円を選択。メッシュエッジは選択しないでください。コマンドヘルプは'H'キー。") !=
      CRhinoGet::object)
    return CRhinoCommand::failure;

  m_pick_count = go.ObjectCount();
  if (m_pick_count >= kSlots) {
    RhinoApp().Print(L"Error ObjectCount Over the Buffer!!!");
    return CRhinoCommand::cancel;
  }

  for (double& r : m_radii) r = 0.0;
  kit::ForEachPickedCircle(go, kit::CircleTestForm::degree_only, kit::NoCurvePick::reported,
                           [&](int i, const CRhinoObjRef&, const kit::StoneCircle& sc) {
                             m_radii[i] = sc.radius;
                             m_circle_count++;
                           });

  // Descending order by adjacent swaps over the whole buffer; empty slots end up last.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < kSlots; i++) {
      if (m_radii[i + 1] > m_radii[i]) {
        const double t = m_radii[i];
        m_radii[i] = m_radii[i + 1];
        m_radii[i + 1] = t;
        swapped = true;
      }
    }
  }

  WriteGroups(*doc, 0, ON_3dPoint(-15.0, 10.0, 7.0));

  ON_wString total;
  total.Format(L"Total piece count %d pieces.", m_circle_count);
  kit::AddTextDot(*doc, ON_3dPoint(-15.0, m_dot_row_y - 1, m_dot_row_z - 1), total);
  doc->Redraw();
  return CRhinoCommand::success;
}

void CCommandSifathun::WriteGroups(CRhinoDoc& doc, int k, ON_3dPoint at) {
  for (;;) {
    // The run of slots within 1e-4 of slot k, examining at most pick count + 1
    // slots and never past the buffer's end.
    const double first = m_radii[k];
    m_group_count = 0;
    int end = -1;  // the slot that ended the run
    for (int j = 0; j <= m_pick_count && k + j < kSlots; j++) {
      const double value = m_radii[k + j];
      if (first - 1e-4 < value && value < first + 1e-4) {
        m_group_count++;
      } else {
        end = k + j;
        break;
      }
    }
    if (end < 0 || m_group_count == 0) return;

    ON_wString text;
    text.Format(L"%g mm : %d pieces", 2.0 * first, m_group_count);
    kit::AddTextDot(doc, at, text);

    if (m_radii[end] == 0.0) return;
    at.y -= 1.0;
    at.z -= 1.0;
    m_dot_row_y--;
    m_dot_row_z--;
    k += m_group_count;
  }
}
