// The ring makers' dialog (see kit/rings/ring_maker_dialog.h).
#include "kit/rings/ring_maker_dialog.h"

#include <algorithm>

#include "kit/shell/public_files.h"

namespace kit {

namespace {

// Builds the open maker's control table. Each row is {first id, last id, min, max}, as
// OnInitDialog reads it, and each start position pairs a trackbar id with its first position.
RingMakerControls MakeOpenControls() {
  RingMakerControls c;
  c.maker = &OpenRingMaker();
  c.edit_size = 9008;
  c.edit_coefficient = 9009;
  c.radio_straight = 9005;
  c.radio_default = 9006;
  c.radio_round = 9007;
  // Row ranges may take in ids that are not among the maker's trackbars, because OnInitDialog
  // skips those ids.
  c.rows = {{9010, 9018, -15, 15}, {9023, 9029, -10, 10}, {9034, 9040, -10, 10}, {9041, 9042, -9, 11}};
  c.start_positions = {{9041, 1}, {9042, 1}};
  c.preset_extension = L"qd3";
  c.preset_filter = L"HALIVK QD3ファイル (*.qd3)|*.qd3| 全てのﾌｧｲﾙ(*.*) | *.*||";
  return c;
}

// The closed maker lists no start positions, so each of its trackbars starts at 0.
RingMakerControls MakeClosedControls() {
  RingMakerControls c;
  c.maker = &ClosedRingMaker();
  c.edit_size = 10008;
  c.edit_coefficient = 10009;
  c.radio_straight = 10005;
  c.radio_default = 10006;
  c.radio_round = 10007;
  c.rows = {{10010, 10015, -15, 15}, {10016, 10021, -10, 10}, {10022, 10027, -10, 10}};
  c.preset_extension = L"qd2";
  c.preset_filter = L"HALIVK QD2ファイル (*.qd2)|*.qd2| 全てのﾌｧｲﾙ(*.*) | *.*||";
  return c;
}

}  // namespace

// Built once, on the first call, and shared by every dialog given it; the reference stays valid
// for the rest of the run.
const RingMakerControls& OpenRingMakerControls() {
  static const RingMakerControls c = MakeOpenControls();
  return c;
}

const RingMakerControls& ClosedRingMakerControls() {
  static const RingMakerControls c = MakeClosedControls();
  return c;
}

// m_ids copies the maker's trackbar ids, and m_trackbars holds one slider at each matching index;
// Position, CopySliders and the preset code all rely on that pairing.
RingMakerDialog::RingMakerDialog(UINT template_id, const RingMakerControls& controls)
    : ModelessDialog(template_id), m_controls(controls), m_ids(controls.maker->trackbars) {
  for (size_t i = 0; i < m_ids.size(); i++) m_trackbars.emplace_back(new CSliderCtrl());
}

void RingMakerDialog::DoDataExchange(CDataExchange* pDX) {
  CDialogEx::DoDataExchange(pDX);
  DDX_Text(pDX, m_controls.edit_size, m_ring_size);
  DDX_Text(pDX, m_controls.edit_coefficient, m_coefficient);
  // When saving, a coefficient outside 0.1 to 10 fails validation.
  DDV_MinMaxDouble(pDX, m_coefficient, 0.1, 10);
  // Binds each id to its slider, which must happen before any slider call, so OnInitDialog goes
  // through CDialogEx::OnInitDialog first.
  for (size_t i = 0; i < m_ids.size(); i++) DDX_Control(pDX, m_ids[i], *m_trackbars[i]);
}

BOOL RingMakerDialog::OnInitDialog() {
  CDialogEx::OnInitDialog();
  // For example, row {10010, 10015, -15, 15} gives each of those six trackbars the range -15 to
  // 15, a tic every 2 and steps of 1.
  for (const RingMakerControls::Row& row : m_controls.rows)
    for (int id = row.first; id <= row.last; id++) {
      const auto it = std::find(m_ids.begin(), m_ids.end(), id);
      if (it == m_ids.end()) continue;
      CSliderCtrl& t = *m_trackbars[it - m_ids.begin()];
      t.SetRange(row.min, row.max);
      t.SetTicFreq(2);
      t.SetPageSize(1);
      t.SetLineSize(1);
      int start = 0;
      // When an id is listed more than once, the last match wins; unlisted ids start at 0.
      for (const auto& s : m_controls.start_positions)
        if (s.first == id) start = s.second;
      t.SetPos(start);
    }
  // Checks radio_default and clears the other ids in the range from radio_straight to radio_round,
  // so radio_default must lie in that range.
  CheckRadioButton(m_controls.radio_straight, m_controls.radio_round, m_controls.radio_default);
  return TRUE;
}

// A linear search; an id the maker has no trackbar for reads as 0.
int RingMakerDialog::Position(int id) const {
  const auto it = std::find(m_ids.begin(), m_ids.end(), id);
  return it == m_ids.end() ? 0 : m_trackbars[it - m_ids.begin()]->GetPos();
}

RingEndStyle RingMakerDialog::EndStyle() const {
  if (IsDlgButtonChecked(m_controls.radio_straight)) return RingEndStyle::straight;
  if (IsDlgButtonChecked(m_controls.radio_round)) return RingEndStyle::round;
  return RingEndStyle::standard;
}

// The ring is tracked by the runtime serial numbers of the object and its document. Null when
// nothing is remembered, when another document is active, or when the object has been deleted.
CRhinoObject* RingMakerDialog::RememberedRing() const {
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!m_ring || !doc || doc->RuntimeSerialNumber() != m_ring_doc) return nullptr;
  CRhinoObject* obj = doc->LookupObjectByRuntimeSerialNumber(m_ring);
  return obj && !obj->IsDeleted() ? obj : nullptr;
}

void RingMakerDialog::BuildRing() {
  // A ring the head dialog has used is left to it.
  if (TakeRingFlag()) m_ring = m_ring_doc = 0;
  // Reads size and coefficient from the edit boxes before the rail and placement use them.
  UpdateData(TRUE);
  CRhinoDoc* doc = RhinoApp().ActiveDoc();
  if (!doc) return;
  // The build replaces the remembered ring: it goes first, so that whatever
  // the build ends in, the ring info file speaks of what the document holds
  // (Undo brings the old ring back).
  if (CRhinoObject* old = RememberedRing()) doc->DeleteObject(old, true, false);
  // Cleared even when no old ring was found, so a failed build below leaves nothing remembered.
  m_ring = m_ring_doc = 0;
  const RingMaker& maker = *m_controls.maker;
  // Reads live slider positions; the rail, the placement and the info values all share it.
  const SliderPositions P = [this](int id) { return Position(id); };
  const RingEndStyle style = EndStyle();
  std::unique_ptr<ON_NurbsCurve> rail(RingMakerRail(maker, RingSizeToRadius(m_ring_size), P, style));
  // Without a rail nothing is built and the info file is left as it was.
  if (!rail) return;

  CRhinoGetObject go;
  go.SetCommandPrompt(L"Select cross section curves");
  go.SetGeometryFilter(ON::curve_object);
  go.EnablePreSelect(true, true);
  go.EnablePostSelect(false);
  go.EnableDeselectAllBeforePostSelect(false);
  // Takes from 1 to maker.max_sections curves, preselected ones included.
  go.GetObjects(1, maker.max_sections);
  if (go.CommandResult() != CRhinoCommand::success) return;
  if (go.ObjectCount() == 0) {
    MessageBox(L"断面線を先に選択してください。", nullptr, MB_OK);
    return;
  }
  std::vector<const ON_Curve*> sections;
  for (int i = 0; i < go.ObjectCount(); i++)
    if (const ON_Curve* c = go.Object(i).Curve()) sections.push_back(c);

  RingShapes shapes;
  std::vector<std::unique_ptr<ON_Brep>> breps;
  if (!sections.empty() && PlaceRingShapes(maker, m_ring_size, m_coefficient, style, P, sections, *rail, shapes))
    breps = SweepRing(maker, *rail, shapes);
  // Only a sweep giving exactly one brep is added; none or several leave m_ring at 0.
  if (breps.size() == 1) {
    CRhinoBrepObject* ring = doc->AddBrepObject(*breps[0]);
    m_ring = ring ? ring->RuntimeSerialNumber() : 0;
    m_ring_doc = ring ? doc->RuntimeSerialNumber() : 0;
  }
  if (!m_ring)
    RhinoApp().Print(Text(L"The section could not be swept into a ring.\n",
                          L"断面線をスイープできず、リングは作成されませんでした。\n"));
  doc->Redraw();
  // Runs whether or not a ring was made. Anything other than three values is written from its
  // first two.
  const std::vector<double> info = RingInfoValues(maker, m_ring_size, P);
  if (info.size() == 3)
    WriteRingInfo(info[0], info[1], info[2]);
  else
    WriteRingInfo(info[0], info[1]);
}

// Each pair is {target id, source id}. For example, a source at 4 sets its target to -4 when
// negate is set. Pairs run in order, so a later source may read an earlier target's new value. The
// edits are then refreshed and the ring rebuilt.
void RingMakerDialog::CopySliders(const std::vector<std::pair<int, int>>& target_source, bool negate) {
  for (const auto& ts : target_source) {
    const auto it = std::find(m_ids.begin(), m_ids.end(), ts.first);
    if (it == m_ids.end()) continue;
    const int p = Position(ts.second);
    m_trackbars[it - m_ids.begin()]->SetPos(negate ? -p : p);
  }
  UpdateData(FALSE);
  BuildRing();
}

void RingMakerDialog::SavePreset() {
  CFileDialog dlg(FALSE, m_controls.preset_extension, L"無題", OFN_OVERWRITEPROMPT, m_controls.preset_filter, this);
  if (dlg.DoModal() != IDOK) return;
  std::vector<int> values;
  // Positions are saved in m_ids order, the same order LoadPreset restores by index.
  for (int id : m_ids) values.push_back(Position(id));
  // CREATE_ALWAYS replaces an existing file; the dialog has already asked before overwriting.
  HANDLE h = CreateFileW(dlg.GetPathName(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    RhinoApp().Print(L"ファイルの作成に失敗しました。\n");
    return;
  }
  const std::vector<unsigned char> bytes = EncodeSliderPreset(values);
  bool ok = true;
  // Writes 4 bytes at a time and stops at the first failed or short write.
  for (size_t i = 0; ok && i < bytes.size(); i += 4) {
    DWORD written = 0;
    ok = WriteFile(h, &bytes[i], 4, &written, nullptr) && written == 4;
  }
  // The old preset stays unless every byte was written.
  if (!CloseHandle(h) || !ok) RhinoApp().Print(L"ファイルの作成に失敗しました。\n");
}

void RingMakerDialog::LoadPreset() {
  CFileDialog dlg(TRUE, m_controls.preset_extension, nullptr, OFN_HIDEREADONLY | OFN_CREATEPROMPT,
                  m_controls.preset_filter, this);
  if (dlg.DoModal() != IDOK) return;
  // Read access is all a load needs: a read-only preset loads too.
  HANDLE h = CreateFileW(dlg.GetPathName(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    RhinoApp().Print(L"ファイルのオーブンに失敗しました。\n");
    return;
  }
  std::vector<unsigned char> bytes;
  // Reads at most one 4-byte chunk per trackbar, so a short file gives fewer values and extra
  // bytes are ignored.
  for (size_t i = 0; i < m_ids.size(); i++) {
    unsigned char b[4];
    DWORD read = 0;
    if (!ReadFile(h, b, 4, &read, nullptr) || read != 4) break;
    bytes.insert(bytes.end(), b, b + 4);
    // Seeks to offset 4 × (i + 1), which is the start of the next chunk.
    SetFilePointer(h, (LONG)(4 * (i + 1)), nullptr, FILE_BEGIN);
  }
  CloseHandle(h);
  // A trackbar whose value the file lacks keeps its position.
  const std::vector<int> values = DecodeSliderPreset(bytes);
  for (size_t i = 0; i < values.size() && i < m_trackbars.size(); i++) m_trackbars[i]->SetPos(values[i]);
  // Only refreshes the edits; unlike CopySliders, loading does not rebuild the ring.
  UpdateData(FALSE);
}

}  // namespace kit
