// The ring-surface consoles: modeless dialogs whose rows of trackbars move,
// widen, thicken or turn one control-point section of a ring surface lying
// around the world Y axis. Every release of a trackbar (and the "Capture"
// button) runs GripSectionConsole: take the ring surface (the selected one,
// else ask), turn on the grips of a copy, group them into sections by their
// u index, apply the active slider's step to its section relative to the
// value that slider applied last (SliderMemory), and put the copy rebuilt
// from its grips in place of the surface, selected, so the next release
// takes it without a pick.
//
// The consoles differ only in their mapping from slider to row, place,
// section and gate (SectionConsoleLayout): the open-ring console counts
// its halves from the first and the last section, the top-centred console
// arranges each row around the ring's top section.
//
// A deliverable's dialog reads:
//
//   class CKegronithDialog : public kit::SectionConsoleDialog {
//    public:
//     enum { IDD = 12002 };
//     CKegronithDialog() : kit::SectionConsoleDialog(IDD, kit::OpenRingConsole()) {}
//   };
#pragma once

#include <memory>
#include <vector>

#include "kit/shell/dialog_shell.h"

#pragma GCC visibility push(hidden)

namespace kit {

// The four rows of a console, top to bottom.
enum class SectionRow { shift = 0, width = 1, thickness = 2, turn = 3 };

// The sections of one run: the grips of the working copy grouped by the u
// index of their first control point (as many sections as the grips
// need), the section count n and each section's centre.
struct ConsoleSections {
  std::vector<CRhinoGripObject*> grips;  // section after section, list order within one
  std::vector<size_t> first;             // section u: grips[first[u]] up to grips[first[u + 1]]
  int n = 0;
  int v_last = 0;  // v index of the last grip's first pair
  // SectionCentre of section s (0..n-1), worked out on first use.
  const ON_3dPoint& Centre(int s) const;
  bool Has(int s) const { return s >= 0 && s < n; }
  CRhinoGripObject* const* Begin(int u) const { return grips.data() + first[(size_t)u]; }
  size_t Count(int u) const { return first[(size_t)u + 1] - first[(size_t)u]; }

 private:
  mutable std::vector<ON_3dPoint> m_centres;
  mutable std::vector<char> m_centre_known;
};

// SectionBuckets: grips in list order go to the section of their first u
// index; n = uLast + 1 from the last grip, plus one when extra_section is
// set and the section past uLast holds grips. Empty without grips.
ConsoleSections SectionBuckets(const ON_SimpleArray<CRhinoGripObject*>& grips, bool extra_section);
// SectionCentre: mean x and z of the section's grips over vLast + 1 (the
// last grip's v index plus one, for every section), y halfway between the
// smallest and the largest y (0 for an empty section).
ON_3dPoint SectionCentre(CRhinoGripObject* const* section, size_t count, int v_last);
// TopSection: the lowest-numbered section of smallest |x| among those whose
// centre has z > 0 and |x| < 10; 0 when there is none.
int TopSection(const ConsoleSections& sections);

// What the active slider does in one run.
struct SliderStep {
  enum Outcome {
    act,                // the row's operation on `section`
    back_to_zero,       // trackbar to 0, nothing moves, memory kept
    back_to_zero_reset  // as back_to_zero, and the memory takes the value of position 0
  };
  SectionRow row = SectionRow::shift;
  int place = 0;         // q: the slider's entry in its row's memory
  int turn_sign = 1;     // +1 right half and centre, -1 left half
  int section = 0;       // s
  bool one_grip = false;  // thickness about a point off the axis side when s holds one grip
  Outcome outcome = back_to_zero;
};

// One console's layout: control ids, ranges and the slider mapping.
struct SectionConsoleLayout {
  int first_trackbar;  // control id of the first trackbar
  int trackbars;       // how many, in id order
  int slider_base;     // slider number k = control id - slider_base
  int row_size;        // sliders per row (the length of each memory array)
  int capture_button;  // control id of "Capture"
  int row_max[4];      // upper ends of the rows' ranges (each starts at -10)
  bool zero_is_slider;  // slider 0 is a real slider (else 0 runs no step)
  bool extra_section;   // the section count takes the grips past uLast
  // Row, place, target section and gate of slider k.
  SliderStep (*resolve)(int k, const ConsoleSections& sections);
};

// The open-ring console: 4 rows x 31 (15 right sliders from the first
// section up, 16 left sliders from the last section down), side gates for
// the outer sliders, slider 0 for none.
const SectionConsoleLayout& OpenRingConsole();
// The top-centred console: 4 rows x 21 around the top section (centre,
// ten right sliders before it, ten left sliders after it, the outer left
// ones wrapping to section 0), slider 0 the centre "UpDown" slider.
const SectionConsoleLayout& TopCentredConsole();

// The console dialog: the state it carries between runs, its trackbars,
// their release notifications and the "Capture" button.
class SectionConsoleDialog : public ModelessDialog {
 public:
  SectionConsoleDialog(UINT template_id, const SectionConsoleLayout& layout);
  ~SectionConsoleDialog() override;
  const SectionConsoleLayout& Layout() const { return m_layout; }

  // The capture-and-apply routine (the "Capture" button's handler).
  void GripSectionConsole();

  // Console state: runs that got a surface since initialisation, the slider
  // released last, and SliderMemory per row (indexed by place q).
  int captureCount = 0;
  int activeSlider = 0;
  std::vector<int> shiftPrevious;
  std::vector<double> widthInverse;
  std::vector<double> thicknessInverse;
  std::vector<int> turnPrevious;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnSliderReleased(UINT id, NMHDR* nmhdr, LRESULT* result);
  // One release entry per trackbar and the button's entry, from the layout.
  const AFX_MSGMAP* GetMessageMap() const override;

 private:
  CSliderCtrl* Trackbar(int k);
  // The row's operation on the step's section; false when it cannot be
  // made (nothing moved, memory untouched).
  bool ApplyStep(const SliderStep& step, int p, const ConsoleSections& sections);
  void ResetMemory(const SliderStep& step);

  const SectionConsoleLayout& m_layout;
  std::unique_ptr<CSliderCtrl[]> m_trackbars;
  // The working copy with its grips on, kept from one run to the next while
  // the picked surface is the one it wrote last (m_written, held so that no
  // other geometry takes its place): its grips stand on that surface's
  // control points, so they are not built again.
  std::unique_ptr<CRhinoObject> m_work;
  std::shared_ptr<ON_Geometry> m_written;
};

}  // namespace kit

#pragma GCC visibility pop
