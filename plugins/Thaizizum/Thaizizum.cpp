// Thaizizum: how far a curve lies from a mesh: value dots at equal parameter
// steps, the first dot of the largest distance left selected.
#include <memory>

#include "kit/checks/check_prompts.h"
#include "kit/checks/deviation_dots.h"
#include "kit/shell/run_bounds.h"
#include "kit/shell/shell.h"

class CCommandThaizizum : public kit::ShellCommand {
 public:
  CCommandThaizizum() : kit::ShellCommand("Thaizizum") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Thaizizum)

namespace {

constexpr int kSampleCountDefault = 100;
constexpr int kDotTextLength = 8;

}  // namespace

CRhinoCommand::result CCommandThaizizum::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = kit::CheckDocument(context);
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject gc;
  gc.SetGeometryFilter(ON::curve_object);
  gc.SetGeometryAttributeFilter(CRhinoGetObject::wire_curve);
  gc.AcceptString(true);
  gc.SetCommandPrompt(kit::Text(L"Select curve", L"曲線を選択。コマンドヘルプは'H'キー。"));
  // The count check rejects a result that does not hold exactly one curve, even if the helper
  // returns object.
  if (kit::GetObjectsWithHelp(gc, *this, 1, 1) != CRhinoGet::object || gc.ObjectCount() != 1)
    return CRhinoCommand::failure;
  const ON_Curve* curve = gc.Object(0).Curve();
  if (!curve) return CRhinoCommand::failure;

  CRhinoGetObject gm;
  const ON_Mesh* mesh =
      kit::PickReferenceMesh(gm, L"Select mesh", L"リファレンスとなるメッシュを選択", false, true);
  if (!mesh) return CRhinoCommand::failure;

  CRhinoGetInteger gi;
  gi.SetCommandPrompt(kit::Text(L"Number of sampling points", L"サンプリングするポイント数"));
  gi.SetDefaultNumber(kSampleCountDefault);
  // A lower limit of 1 keeps n above zero, so the step (tb - ta) / n below never divides by zero.
  gi.SetLowerLimit(1, false);
  kit::LimitTypedCount(gi);
  const CRhinoGet::result r = gi.GetInteger();
  if (r == CRhinoGet::cancel) return CRhinoCommand::cancel;
  if (r != CRhinoGet::number) return CRhinoCommand::failure;
  const int n = gi.Number();

  double ta = 0, tb = 0;
  curve->GetDomain(&ta, &tb);
  // A closed curve ends where it starts, so n samples suffice; an open curve needs n + 1 to reach
  // both ends. For n = 4 on [0, 1], open gives t = 0, 0.25, 0.5, 0.75, 1.
  const int samples = curve->IsClosed() ? n : n + 1;
  // Every sample is measured first; then the dots are added in order.
  struct Sample {
    ON_3dPoint p;
    double d;
  };
  std::vector<Sample> measured;
  measured.reserve(samples);
  kit::EscapeCheck escape;
  for (int i = 0; i < samples; i++) {
    // Escape is checked before any dot exists, so cancelling leaves the document untouched.
    if (escape.Pressed()) return escape.Cancelled();
    // The last sample takes tb exactly, so rounding in i * step cannot miss the end.
    const ON_3dPoint p = curve->PointAt(i == n ? tb : ta + i * (tb - ta) / n);
    ON_3dPoint q;
    // A sample with no foot on the mesh gets no dot and plays no part in the largest distance.
    if (!kit::MeshFoot(*mesh, p, &q)) continue;
    measured.push_back({p, (q - p).Length()});
  }
  double largest = 0.0;
  for (const Sample& s : measured) {
    auto dot = std::make_unique<CRhinoTextDot>(doc->DefaultAttributes());
    dot->SetTextString(kit::DistanceText(s.d, kDotTextLength));
    dot->SetPoint(s.p);
    CRhinoTextDot* added = dot.get();
    // If the document refuses the dot, the unique_ptr still owns and deletes it; it is released
    // only once the document has taken it.
    if (!doc->AddObject(dot.get())) continue;
    dot.release();
    // The comparison is strict, so the first dot of equal largest distances stays selected, and
    // distances of zero never select a dot.
    if (s.d > largest) {
      doc->UnselectAll();
      added->Select(true, true, true, false);
      largest = s.d;
    }
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
