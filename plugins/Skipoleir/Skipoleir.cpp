// Skipoleir: raises a dome of circular profile from each picked closed curve
// to a typed or dragged height; the height is kept for the further curves
// and the next run.
#include "kit/sweeps/centroid_revolve.h"

namespace {

// profile, curves, prompt, flat test, PointCount, kept height, redraw after
// further curves, typed axis
const kit::DomeStyle kSpec = {
    kit::DomeProfileKind::arc, true,
    {L"Select closed curve or closed edge", L"ベースとなる閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。"},
    false, false, true, false, kit::DomeAxis::centre_to_top};

}  // namespace

class CCommandSkipoleir : public kit::DomeShellCommand {
 public:
  CCommandSkipoleir() : kit::DomeShellCommand("Skipoleir", kSpec) {}
};

KIT_PLUGIN_SHELL(Skipoleir)
