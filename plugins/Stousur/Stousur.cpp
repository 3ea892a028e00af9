// Stousur: raises an S-bend dome from each picked closed curve to a typed or
// dragged height on the axis through its centre; the height is kept for the
// further curves and the next run.
#include "kit/sweeps/centroid_revolve.h"

namespace {

// profile, curves, prompt, flat test, PointCount, kept height, redraw after
// further curves, typed axis
const kit::DomeStyle kSpec = {
    kit::DomeProfileKind::s_bend, true,
    {L"Select closed curves or closed edges", L"ベースとなる閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。"},
    false, false, true, true, kit::DomeAxis::centre_to_top};

}  // namespace

class CCommandStousur : public kit::DomeShellCommand {
 public:
  CCommandStousur() : kit::DomeShellCommand("Stousur", kSpec) {}
};

KIT_PLUGIN_SHELL(Stousur)
