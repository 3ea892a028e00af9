// Neizevith: resizes a finished upright ring to another ring size. The hole
// is measured, a wedge is cut out of the bottom of the band and the rest is
// bent from the base size circle onto the new one without stretching, the
// top kept on top; picked set parts move and turn with the ring without
// deforming. The gap left at the bottom gets two rails and its two borders,
// selected, ready for a two-rail sweep.
#include <vector>

#include "kit/stones/circles.h"
#include "kit/rings/ring_probe.h"
#include "kit/rings/ring_resize.h"
#include "kit/shell/shell.h"

class CCommandNeizevith : public kit::ShellCommand {
 public:
  CCommandNeizevith() : kit::ShellCommand("Neizevith") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Neizevith)

namespace {

const wchar_t* const kNotCentred = L"リング穴の中心が中央に来るように上向きで配置してください。\n";

struct Options {
  bool copy = false;
  double offset = 0.6;  // of the rail curves outside the new hole

  void AddCopy(CRhinoGet& get) {
    get.AddCommandOptionToggle(CRhinoCommandOptionName(L"Copy", kit::Text(L"Copy", L"コピー")),
                               CRhinoCommandOptionValue(L"No", kit::Text(L"No", L"いいえ")),
                               CRhinoCommandOptionValue(L"Yes", kit::Text(L"Yes", L"はい")), copy, &copy);
  }
  void AddOffset(CRhinoGet& get) {
    const bool ja = kit::IsJapanese();
    get.AddCommandOptionNumber(
        CRhinoCommandOptionName(ja ? L"OffsetDistance" : L"OffsetDistanceOfRailCurve",
                                ja ? L"レール曲線のオフセット距離" : L"OffsetDistanceOfRailCurve"),
        &offset, kit::Text(L"OffsetDistanceOfRailCurve", L"レール曲線のオフセット距離"), false, 0.1);
  }
};

// A ring size at its own getter: the number, or the command's end
// (a negative size fails, any other end gives nothing).
bool AskSize(Options& options, const wchar_t* english, const wchar_t* japanese,
             const double* preset, double* size, CRhinoCommand::result* end) {
  for (;;) {
    CRhinoGetNumber gn;
    gn.SetCommandPrompt(kit::Text(english, japanese));
    if (preset) gn.SetDefaultNumber(*preset);
    options.AddCopy(gn);
    options.AddOffset(gn);
    const CRhinoGet::result r = gn.GetNumber();
    if (r == CRhinoGet::option) continue;
    if (r != CRhinoGet::number) {
      *end = CRhinoCommand::nothing;
      return false;
    }
    if (gn.Number() < 0.0) {
      *end = CRhinoCommand::failure;
      return false;
    }
    *size = gn.Number();
    return true;
  }
}

}  // namespace

CRhinoCommand::result CCommandNeizevith::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  Options options;

  // The ring.
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
  go.AcceptString(true);
  if (kit::AskObjects(go, *this, L"Select Ring to resize", L"リサイズするリングを選択。コマンドヘルプは'H'キー。", 1, 1,
                      [&](CRhinoGetObject& g) { options.AddCopy(g); }) != CRhinoGet::object ||
      go.ObjectCount() != 1)
    return CRhinoCommand::failure;
  const CRhinoObjRef ring_ref = go.Object(0);

  // Set parts, which are moved and not deformed.
  std::vector<CRhinoObjRef> parts;
  for (;;) {
    CRhinoGetObject gp;
    gp.SetCommandPrompt(kit::Text(L"Select Set Parts", L"セットのパーツ等があれば選択します。これらは変形されません。"));
    gp.SetGeometryFilter(ON::surface_object | ON::polysrf_filter);
    gp.EnablePreSelect(false, true);
    options.AddCopy(gp);
    const CRhinoGet::result r = gp.GetObjects(1, 0);
    if (r == CRhinoGet::option) continue;
    if (r == CRhinoGet::object)
      for (int i = 0; i < gp.ObjectCount(); i++) {
        // The ring is bent, not carried along as one of its own parts.
        if (gp.Object(i).Object() == ring_ref.Object()) {
          RhinoApp().Print(L"%ls", kit::Text(L"The ring is not one of its own set parts: it is left out of them.\n",
                                             L"リング自体はセットのパーツにできません。パーツから外しました。\n"));
          continue;
        }
        parts.push_back(gp.Object(i));
      }
    break;
  }

  const CRhinoObject* ring_object = ring_ref.Object();
  if (!ring_object || !ring_ref.Brep()) return CRhinoCommand::failure;
  const CRhinoObjectAttributes attributes = ring_object->Attributes();
  // The work reads a copy: the engine's operations may touch the shape they
  // are given, and the picked ring stays as it was stored.
  const ON_Brep ring_copy(*ring_ref.Brep());
  const ON_Brep* ring = &ring_copy;

  // The sizes: the measured one offered as the base.
  const kit::ProbeHit hole = kit::RingRadiusProbe(*ring, kit::kInnerProbe, doc->AbsoluteTolerance());
  const double measured = kit::RingSizeFromRadius(hole.radius);
  double base_size = 0, new_size = 0;
  CRhinoCommand::result end = CRhinoCommand::nothing;
  if (!AskSize(options, L"Base size", L"ベースのリングサイズ", &measured, &base_size, &end)) return end;
  if (!AskSize(options, L"New size", L"新しいリングサイズ", nullptr, &new_size, &end)) return end;

  kit::RingResize resize;
  switch (kit::ResizeRing(*doc, *ring, attributes, base_size, new_size, resize)) {
    case kit::ResizeOutcome::resized:
      break;
    case kit::ResizeOutcome::same_size:
      return CRhinoCommand::nothing;
    case kit::ResizeOutcome::not_centred:
      RhinoApp().Print(L"%ls", kNotCentred);
      return CRhinoCommand::failure;
    case kit::ResizeOutcome::failed:
      // Nothing changed: the ring stays where it was.
      RhinoApp().Print(L"%ls", kit::Text(L"The ring could not be resized.\n", L"リングをリサイズできませんでした。\n"));
      return CRhinoCommand::failure;
  }

  // The gap's curves are made before anything is added: a resize that
  // fails leaves the document as it was.
  kit::RingGap gap;
  if (!kit::RingGapCurves(*doc, resize.r1, options.offset, resize.Breps(), gap)) {
    RhinoApp().Print(L"%ls", kit::Text(L"Failed to make the gap curves.\n", L"隙間の曲線の生成に失敗しました。\n"));
    return CRhinoCommand::failure;
  }
  if (!kit::AddResizedPieces(*doc, resize)) {
    RhinoApp().Print(L"%ls", kit::Text(L"The ring could not be resized.\n", L"リングをリサイズできませんでした。\n"));
    return CRhinoCommand::failure;
  }
  for (const CRhinoObjRef& part : parts) kit::SetPartFollow(*doc, part, resize.flow, options.copy);
  if (!options.copy) doc->DeleteObject(ring_ref, true, false);
  kit::AddRingGap(*doc, gap);
  return CRhinoCommand::success;
}
