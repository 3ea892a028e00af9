// Gistotriam: raises a dome of circular profile from one picked closed curve,
// its profile rebuilt to a chosen number of control points.
#include "kit/sweeps/centroid_revolve.h"

namespace {

// profile, curves, prompt, flat test, PointCount, kept height, redraw after
// further curves, typed axis
const kit::DomeStyle kSpec = {
    kit::DomeProfileKind::arc, false,
    {L"Select closed curves or closed edges", L"ベースとなる閉じた曲線またはエッジを選択。コマンドヘルプは'H'キー。"},
    false, true, false, true, kit::DomeAxis::centre_to_top};

}  // namespace

class CCommandGistotriam : public kit::DomeShellCommand {
 public:
  CCommandGistotriam() : kit::DomeShellCommand("Gistotriam", kSpec) {}
};

KIT_PLUGIN_SHELL(Gistotriam)
