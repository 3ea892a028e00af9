// Cheskobrur: raises an S-bend dome from one picked closed curve, its profile
// rebuilt to a chosen number of control points.
#include "kit/sweeps/centroid_revolve.h"

namespace {

// profile, curves, prompt, flat test, PointCount, kept height, redraw after
// further curves, typed axis
const kit::DomeStyle kSpec = {
    kit::DomeProfileKind::s_bend, false,
    {L"Select closed curve or closed edge", L"ベースとなる閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。"},
    false, true, false, true, kit::DomeAxis::centre_to_top};

}  // namespace

class CCommandCheskobrur : public kit::DomeShellCommand {
 public:
  CCommandCheskobrur() : kit::DomeShellCommand("Cheskobrur", kSpec) {}
};

KIT_PLUGIN_SHELL(Cheskobrur)
