// The ring makers' dialog: the members, the data exchange, the trackbars'
// set-up, the ring build that replaces the dialog's previous ring, and the
// slider presets. A maker's dialog derives from it with its template, its
// controls' ids (RingMakerControls) and its message map.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "kit/shell/dialog_shell.h"
#include "kit/rings/ring_maker.h"

#pragma GCC visibility push(hidden)

namespace kit {

// Trackbar styles of the makers' templates: vertical, ticks on the left,
// on the right or on both sides.
constexpr DWORD kTrackbarTicksLeft = TBS_VERT | TBS_LEFT | TBS_AUTOTICKS;
constexpr DWORD kTrackbarTicksRight = TBS_VERT | TBS_RIGHT | TBS_AUTOTICKS;
constexpr DWORD kTrackbarTicksBoth = TBS_VERT | TBS_BOTH | TBS_AUTOTICKS;

// The controls of a maker's dialog.
struct RingMakerControls {
  const RingMaker* maker;
  int edit_size, edit_coefficient;
  int radio_straight, radio_default, radio_round;
  struct Row {
    int first, last;  // trackbar ids
    int min, max;
  };
  std::vector<Row> rows;
  std::vector<std::pair<int, int>> start_positions;  // trackbars that do not start at 0
  const wchar_t* preset_extension;                   // default extension, "qd3"
  const wchar_t* preset_filter;
};
const RingMakerControls& OpenRingMakerControls();    // template 9002
const RingMakerControls& ClosedRingMakerControls();  // template 10002

class RingMakerDialog : public ModelessDialog {
 public:
  RingMakerDialog(UINT template_id, const RingMakerControls& controls);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // Ranges, ticks every 2, page and line size 1, start positions, and the
  // default end style.
  BOOL OnInitDialog() override;

  // Handlers for the makers' message maps: "RING MAKE", "Save", "Load"
  // and a trackbar's release.
  void OnRingMake() { BuildRing(); }
  void OnSave() { SavePreset(); }
  void OnLoad() { LoadPreset(); }
  void OnTrackbarReleased(UINT id, NMHDR* nmhdr, LRESULT* result) {
    (void)id, (void)nmhdr;
    *result = 0;
    BuildRing();
  }

  // "RING MAKE", a trackbar's release and the copy buttons: the ring
  // flag, the edits, the rail, the selected sections, the sweep; the new
  // ring replaces the one this dialog built before (that ring is deleted
  // only when the new one is added), then the ring info is published.
  void BuildRing();
  // Sets each target trackbar to its source's position (or its negative),
  // writes the members back into the edits and builds.
  void CopySliders(const std::vector<std::pair<int, int>>& target_source, bool negate);
  // "Save" and "Load" of a slider preset. Load sets the trackbars from the
  // values the file holds (a short file leaves the rest where they are)
  // and does not build.
  void SavePreset();
  void LoadPreset();

  int Position(int id) const;
  RingEndStyle EndStyle() const;
  // The remembered ring while it is a live object of the active document.
  CRhinoObject* RememberedRing() const;

  double m_ring_size = 12.0;
  double m_coefficient = 0.7;
  // The ring the last build added: its document and runtime serial number
  // (a ring that was deleted, replaced or belongs to another document is
  // never touched).
  unsigned int m_ring_doc = 0, m_ring = 0;
  const RingMakerControls& m_controls;
  std::vector<int> m_ids;  // trackbar ids, ascending
  std::vector<std::unique_ptr<CSliderCtrl>> m_trackbars;
};

}  // namespace kit

#pragma GCC visibility pop
