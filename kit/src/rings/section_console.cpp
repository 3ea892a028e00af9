// The ring-surface consoles: sections of a ring surface's grips, the two
// slider mappings, the row operations and the write-back.
#include "kit/rings/section_console.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace kit {

namespace {

const wchar_t* const kPickPrompt = L"リングサーフェスを選択";
const wchar_t* const kNoSurfaceMessage = L"リングサーフェスを選択してください。";

constexpr double kShiftPerUnit = -0.3;
constexpr double kFactorStep = 0.1;
constexpr double kOneGripFactorStep = 0.01;
constexpr double kTurnPerUnit = 0.1 / ON_PI;

// The finger axis: the world Y axis (closest points on the unbounded line).
const ON_Line kAxis(ON_3dPoint(0, -50, 0), ON_3dPoint(0, 50, 0));

ON_3dPoint ClosestOnAxis(const ON_3dPoint& p) {
  double t = 0.0;
  kAxis.ClosestPointTo(p, &t);
  return kAxis.PointAt(t);
}

SliderStep BackToZero(SliderStep step, SliderStep::Outcome outcome = SliderStep::back_to_zero) {
  step.outcome = outcome;
  return step;
}

// Open-ring console: k = 1..124; row r = (k - 1) div 31, place i = (k - 1)
// mod 31; right slider j = i + 1 (i < 15) on section j - 1, left slider
// j = i - 14 on section n - j. The inner sliders of each half always act;
// the outer ones only on a section of their own side (rows 1 to 3 by the
// centre's x, the turn row by z >= 0 in both halves).
SliderStep OpenRingSlider(int k, const ConsoleSections& sections) {
  static const int kAlwaysRight[4] = {5, 5, 7, 5};
  static const int kAlwaysLeft[4] = {5, 5, 6, 5};
  SliderStep step;
  const int row = (k - 1) / 31, i = (k - 1) % 31;
  const bool right = i < 15;
  const int j = right ? i + 1 : i - 14;
  step.row = (SectionRow)row;
  step.place = i;
  step.turn_sign = right ? 1 : -1;
  step.section = right ? j - 1 : sections.n - j;
  step.one_grip = step.row == SectionRow::thickness && j == 1;
  // A slider past the ends of a short ring has no section.
  if (!sections.Has(step.section)) return BackToZero(step);
  if (j > (right ? kAlwaysRight[row] : kAlwaysLeft[row])) {
    const ON_3dPoint& c = sections.Centre(step.section);
    const bool own_side = step.row == SectionRow::turn ? c.z >= 0 : (right ? c.x >= 0 : c.x <= 0);
    if (!own_side) return BackToZero(step);
  }
  step.outcome = SliderStep::act;
  return step;
}

// Top-centred console: k = 0..83; row k div 21, place q = k mod 21: the
// centre (q = 0) on the top section c, right slider j = q on c - j, left
// slider j = q - 10 on c + j. The centre turn slider never acts; the outer
// right sliders (7 to 10) act only on a section with x >= -0.1 (turn row:
// z >= 0); the outer left sliders of the first three rows wrap from n to
// section 0 and stop beyond it, those of the turn row need z >= 0.
SliderStep TopCentredSlider(int k, const ConsoleSections& sections) {
  SliderStep step;
  const int row = k / 21, q = k % 21, c = TopSection(sections), n = sections.n;
  step.row = (SectionRow)row;
  step.place = q;
  const bool turn = step.row == SectionRow::turn;
  if (q == 0) {
    step.section = c;
    if (turn || !sections.Has(c)) return BackToZero(step);
  } else if (q <= 10) {
    const int j = q;
    step.section = c - j;
    if (!sections.Has(step.section)) return BackToZero(step);
    if (j >= 7) {
      const ON_3dPoint& centre = sections.Centre(step.section);
      if (turn ? centre.z < 0 : centre.x < -0.1) return BackToZero(step);
    }
  } else {
    const int j = q - 10;
    step.turn_sign = -1;
    step.section = c + j;
    if (!turn && j >= 7) {
      if (step.section == n) {
        step.section = 0;
      } else if (step.section > n) {
        // The shift and width memories forget; the thickness memory stays.
        return BackToZero(step, step.row == SectionRow::thickness ? SliderStep::back_to_zero
                                                                  : SliderStep::back_to_zero_reset);
      }
    }
    if (!sections.Has(step.section)) return BackToZero(step);
    if (turn && j >= 7 && sections.Centre(step.section).z < 0) return BackToZero(step);
  }
  step.outcome = SliderStep::act;
  return step;
}

}  // namespace

// ---------------------------------------------------------------- sections

ConsoleSections SectionBuckets(const ON_SimpleArray<CRhinoGripObject*>& grips, bool extra_section) {
  ConsoleSections out;
  const int count = grips.Count();
  if (count < 1 || !grips[count - 1]) return out;
  ON_SimpleArray<ON_2dex> cvs;
  if (grips[count - 1]->GetCVIndices(cvs) < 1) return out;
  const int u_last = cvs[0].i;
  out.v_last = cvs[0].j;
  // As many sections as the grips' u indices need (at least up to uLast + 1).
  std::vector<int> first_u((size_t)count, -1);
  int top_u = u_last + 1;
  for (int g = 0; g < count; g++) {
    if (!grips[g] || grips[g]->GetCVIndices(cvs) < 1 || cvs[0].i < 0) continue;
    first_u[(size_t)g] = cvs[0].i;
    top_u = std::max(top_u, cvs[0].i);
  }
  out.first.assign((size_t)top_u + 2, 0);
  for (int u : first_u)
    if (u >= 0) out.first[(size_t)u + 1]++;
  for (size_t u = 1; u < out.first.size(); u++) out.first[u] += out.first[u - 1];
  out.grips.resize(out.first.back());
  std::vector<size_t> next(out.first.begin(), out.first.end() - 1);
  for (int g = 0; g < count; g++)
    if (first_u[(size_t)g] >= 0) out.grips[next[(size_t)first_u[(size_t)g]]++] = grips[g];
  out.n = u_last + 1;
  if (extra_section && out.Count(u_last + 1) > 0) out.n++;
  return out;
}

const ON_3dPoint& ConsoleSections::Centre(int s) const {
  if (m_centres.empty()) {
    m_centres.resize((size_t)n);
    m_centre_known.assign((size_t)n, 0);
  }
  if (!m_centre_known[(size_t)s]) {
    m_centres[(size_t)s] = SectionCentre(Begin(s), Count(s), v_last);
    m_centre_known[(size_t)s] = 1;
  }
  return m_centres[(size_t)s];
}

ON_3dPoint SectionCentre(CRhinoGripObject* const* section, size_t count, int v_last) {
  double sx = 0.0, sz = 0.0, ymin = 0.0, ymax = 0.0;
  for (size_t k = 0; k < count; k++) {
    const ON_3dPoint p = section[k]->Point().point;
    sx += p.x;
    sz += p.z;
    ymin = k ? std::min(ymin, p.y) : p.y;
    ymax = k ? std::max(ymax, p.y) : p.y;
  }
  const double divisor = v_last + 1;
  return ON_3dPoint(sx / divisor, (ymin + ymax) * 0.5, sz / divisor);
}

int TopSection(const ConsoleSections& sections) {
  int top = 0;
  double best = 10.0;
  for (int i = 0; i < sections.n; i++) {
    const ON_3dPoint& c = sections.Centre(i);
    if (c.z > 0 && std::fabs(c.x) < best) {
      top = i;
      best = std::fabs(c.x);
    }
  }
  return top;
}

// ---------------------------------------------------------------- layouts

const SectionConsoleLayout& OpenRingConsole() {
  static const SectionConsoleLayout layout = {12002, 124, 12001, 31, 12126, {10, 9, 9, 10}, false, true,
                                              &OpenRingSlider};
  return layout;
}

const SectionConsoleLayout& TopCentredConsole() {
  static const SectionConsoleLayout layout = {13002, 84, 13002, 21, 13086, {10, 9, 9, 10}, true, false,
                                              &TopCentredSlider};
  return layout;
}

// ---------------------------------------------------------------- dialog

SectionConsoleDialog::SectionConsoleDialog(UINT template_id, const SectionConsoleLayout& layout)
    : ModelessDialog(template_id),
      shiftPrevious((size_t)layout.row_size, 0),
      widthInverse((size_t)layout.row_size, 1.0),
      thicknessInverse((size_t)layout.row_size, 1.0),
      turnPrevious((size_t)layout.row_size, 0),
      m_layout(layout),
      m_trackbars(new CSliderCtrl[(size_t)layout.trackbars]) {}

SectionConsoleDialog::~SectionConsoleDialog() = default;

const AFX_MSGMAP* SectionConsoleDialog::GetMessageMap() const {
  struct Map {
    std::vector<AFX_MSGMAP_ENTRY> entries;
    AFX_MSGMAP map;
  };
  static std::map<const SectionConsoleLayout*, Map>* maps = new std::map<const SectionConsoleLayout*, Map>();
  auto it = maps->find(&m_layout);
  if (it == maps->end()) {
    Map m;
    for (int t = 0; t < m_layout.trackbars; t++) {
      const UINT id = (UINT)(m_layout.first_trackbar + t);
      m.entries.push_back({WM_NOTIFY, NM_RELEASEDCAPTURE, id, id,
                           &rhdlg::thunks::NotifyRange<&SectionConsoleDialog::OnSliderReleased>});
    }
    m.entries.push_back({WM_COMMAND, BN_CLICKED, (UINT)m_layout.capture_button, (UINT)m_layout.capture_button,
                         &rhdlg::thunks::Command<&SectionConsoleDialog::GripSectionConsole>});
    m.entries.push_back({0, 0, 0, 0, nullptr});
    it = maps->emplace(&m_layout, std::move(m)).first;
    it->second.map = {&ModelessDialog::GetThisMessageMap, it->second.entries.data()};
  }
  return &it->second.map;
}

void SectionConsoleDialog::DoDataExchange(CDataExchange* pDX) {
  ModelessDialog::DoDataExchange(pDX);
  for (int t = 0; t < m_layout.trackbars; t++) DDX_Control(pDX, m_layout.first_trackbar + t, m_trackbars[(size_t)t]);
}

BOOL SectionConsoleDialog::OnInitDialog() {
  ModelessDialog::OnInitDialog();
  captureCount = 0;
  activeSlider = 0;
  for (int t = 0; t < m_layout.trackbars; t++) {
    CSliderCtrl& bar = m_trackbars[(size_t)t];
    bar.SetRange(-10, m_layout.row_max[std::min(t / m_layout.row_size, 3)]);  // rows in id order
    bar.SetTicFreq(2);
    bar.SetPageSize(1);
    bar.SetLineSize(1);
    bar.SetPos(0);
  }
  return TRUE;
}

void SectionConsoleDialog::OnSliderReleased(UINT id, NMHDR* nmhdr, LRESULT* result) {
  (void)nmhdr;
  activeSlider = (int)id - m_layout.slider_base;
  GripSectionConsole();
  if (result) *result = 0;
}

CSliderCtrl* SectionConsoleDialog::Trackbar(int k) {
  const int t = k + m_layout.slider_base - m_layout.first_trackbar;
  return t >= 0 && t < m_layout.trackbars ? &m_trackbars[(size_t)t] : nullptr;
}

void SectionConsoleDialog::ResetMemory(const SliderStep& step) {
  const size_t q = (size_t)step.place;
  switch (step.row) {
    case SectionRow::shift: shiftPrevious[q] = 0; break;
    case SectionRow::width: widthInverse[q] = 1.0; break;
    case SectionRow::thickness: thicknessInverse[q] = 1.0; break;
    case SectionRow::turn: turnPrevious[q] = 0; break;
  }
}

bool SectionConsoleDialog::ApplyStep(const SliderStep& step, int p, const ConsoleSections& sections) {
  CRhinoGripObject* const* grips = sections.Begin(step.section);
  const size_t count = sections.Count(step.section);
  const ON_3dPoint centre = sections.Centre(step.section);
  const size_t q = (size_t)step.place;
  ON_Xform xf(1.0);
  double inverse = 1.0;  // the width or thickness memory after the step
  switch (step.row) {
    case SectionRow::shift:  // SectionShift
      xf = ON_Xform::TranslationTransformation(0, kShiftPerUnit * (p - shiftPrevious[q]), 0);
      break;
    case SectionRow::width: {  // SectionWidthScale: along world Y about the centre
      ON_Plane plane = ON_Plane::World_xy;
      plane.SetOrigin(centre);
      const double factor = 1.0 - kFactorStep * p;
      xf = ON_Xform::ScaleTransformation(plane, 1.0, factor * widthInverse[q], 1.0);
      inverse = 1.0 / factor;
      break;
    }
    case SectionRow::thickness: {  // SectionThicknessScale: towards the axis about the innermost grip
      const CRhinoGripObject* inner = nullptr;
      double nearest = 0.0;
      for (size_t k = 0; k < count; k++) {
        const ON_3dPoint loc = grips[k]->Point().point;
        const double d = loc.DistanceTo(ClosestOnAxis(loc));
        if (!inner || d < nearest) inner = grips[k], nearest = d;
      }
      ON_3dVector towards_axis = ClosestOnAxis(centre) - centre;
      const double scale = 1.0 + std::fabs(centre.x) + std::fabs(centre.y) + std::fabs(centre.z);
      // An empty section, or a centre on the axis (no direction): no step.
      if (!inner || !(towards_axis.Length() > ON_ZERO_TOLERANCE * scale)) return false;
      ON_3dPoint origin = inner->Point().point;
      double t = kFactorStep;
      if (step.one_grip && count == 1) {
        ON_3dVector unit = towards_axis;
        unit.Unitize();
        origin = centre + unit;
        t = kOneGripFactorStep;
      }
      const double factor = 1.0 - t * p;
      xf = ON_Xform::ScaleTransformation(ON_Plane(origin, towards_axis), 1.0, 1.0, factor * thicknessInverse[q]);
      inverse = 1.0 / factor;
      break;
    }
    case SectionRow::turn:  // SectionTurn: about the world Y axis
      xf.Rotation(step.turn_sign * kTurnPerUnit * (p - turnPrevious[q]), ON_3dVector(0, 1, 0), ON_3dPoint::Origin);
      break;
  }
  // Nothing moves unless every grip of the section lands on a finite point.
  // The grips move from where they stand (a kept copy's grips stand away
  // from their first places); all are read first, as moving one moves its
  // seam twins.
  if (!std::isfinite(inverse) || !xf.IsValid()) return false;
  std::vector<ON_3dPoint> to(count);
  for (size_t k = 0; k < count; k++) {
    to[k] = xf * grips[k]->Point().point;
    if (!to[k].IsValid()) return false;
  }
  for (size_t k = 0; k < count; k++) grips[k]->MoveGrip(to[k]);
  switch (step.row) {
    case SectionRow::shift: shiftPrevious[q] = p; break;
    case SectionRow::width: widthInverse[q] = inverse; break;
    case SectionRow::thickness: thicknessInverse[q] = inverse; break;
    case SectionRow::turn: turnPrevious[q] = p; break;
  }
  return true;
}

void SectionConsoleDialog::GripSectionConsole() {
  // The ring surface: the selected one, else a pick.
  CRhinoGetObject go;
  go.SetCommandPrompt(kPickPrompt);
  go.SetGeometryFilter(ON::surface_object);
  go.EnablePreSelect(true, true);
  go.EnableDeselectAllBeforePostSelect(false);
  go.GetObjects(1, 1);
  if (go.CommandResult() != CRhinoCommand::success) return;
  if (go.ObjectCount() < 1) {
    MessageBox(kNoSurfaceMessage);
    return;
  }
  const CRhinoObjRef& ref = go.Object(0);
  const CRhinoObject* picked = ref.Object();
  CRhinoDoc* doc = picked && picked->Document() ? picked->Document() : RhinoApp().ActiveDoc();
  if (!picked || !doc) return;

  // The working copy with its grips on: the one kept from the last run when
  // the picked surface is the one it wrote, else a new one.
  if (!ref.Surface()) {
    doc->Redraw();
    return;
  }
  if (!m_work || !m_written || picked->m_geometry != m_written) {
    m_written.reset();
    m_work.reset(picked->Duplicate());
    if (!m_work) return;
    m_work->EnableGrips(true);
  }
  // Not kept past this run unless its surface is written.
  std::unique_ptr<CRhinoObject> copy = std::move(m_work);
  m_written.reset();
  ON_SimpleArray<CRhinoGripObject*> grips;
  copy->GetGrips(grips);
  ConsoleSections sections = SectionBuckets(grips, m_layout.extra_section);
  if (sections.n < 1) return;  // no grips: nothing to work on

  if (captureCount == 0) {
    std::fill(shiftPrevious.begin(), shiftPrevious.end(), 0);
    std::fill(widthInverse.begin(), widthInverse.end(), 1.0);
    std::fill(thicknessInverse.begin(), thicknessInverse.end(), 1.0);
    std::fill(turnPrevious.begin(), turnPrevious.end(), 0);
  }
  captureCount++;

  // The active slider's step.
  CSliderCtrl* bar = Trackbar(activeSlider);
  if (bar && (activeSlider != 0 || m_layout.zero_is_slider)) {
    const SliderStep step = m_layout.resolve(activeSlider, sections);
    const int p = bar->GetPos();
    if (step.outcome != SliderStep::act || !ApplyStep(step, p, sections)) {
      bar->SetPos(0);
      if (step.outcome == SliderStep::back_to_zero_reset) ResetMemory(step);
    }
  }

  // SectionWriteBack: the copy rebuilt from its grips (or a plain
  // duplicate) in place of the picked surface, left selected.
  CRhinoObject* fresh = copy->m_grips ? copy->m_grips->NewObject() : nullptr;
  const bool built = fresh != nullptr;
  if (!fresh) fresh = copy->Duplicate();
  if (fresh) {
    if (doc->ReplaceObject(ref, fresh, false)) {
      fresh->Select(true, true, true, false);
      if (built) {
        m_written = fresh->m_geometry;
        m_work = std::move(copy);
      }
    } else {
      delete fresh;
    }
  }
  doc->Redraw();
  copy.reset();
  doc->Redraw();
}

}  // namespace kit
