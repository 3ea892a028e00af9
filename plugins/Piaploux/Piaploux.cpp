// Piaploux: revolves a straight profile from a flat closed curve up to a point on
// its centre axis along the curve into one peaked surface, its profile
// rebuilt to a chosen number of control points.
#include "kit/sweeps/centroid_revolve.h"

namespace {

// profile, curves, prompt, flat test, PointCount, kept height, redraw after
// further curves, typed axis
const kit::DomeStyle kSpec = {
    kit::DomeProfileKind::straight, false,
    {L"Select flat closed curve", L"ベースとなる閉じた平面曲線を選択。コマンドヘルプは'H'キー。"},
    true, true, false, true, kit::DomeAxis::long_axis};

}  // namespace

class CCommandPiaploux : public kit::DomeShellCommand {
 public:
  CCommandPiaploux() : kit::DomeShellCommand("Piaploux", kSpec) {}
};

KIT_PLUGIN_SHELL(Piaploux)
