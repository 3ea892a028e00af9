// Voklodun: lays profiles across two picked rails and sweeps a surface
// through them; the number and kind of profiles can be changed, and the rails
// fitted, while the result is shown, until Enter.
#include <memory>
#include <vector>

#include "kit/shell/shell.h"
#include "kit/sweeps/rail_layout.h"
#include "kit/sweeps/two_rails.h"

class CCommandVoklodun : public kit::ShellCommand {
 public:
  CCommandVoklodun() : kit::ShellCommand("Voklodun") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Voklodun)

namespace {

// Replaces a rail by its fit: the fitted curve is added to the document and
// its object goes with the rail to the sweep. Nothing changes when the fit fails.
void FitInPlace(CRhinoDoc& doc, std::unique_ptr<ON_Curve>& rail, const CRhinoObject*& object,
                std::vector<const CRhinoObject*>& fitted) {
  std::unique_ptr<ON_NurbsCurve> fit = kit::FitRail(*rail);
  if (!fit) return;
  const CRhinoObject* added = doc.AddCurveObject(*fit);
  if (!added) return;
  rail = std::move(fit);
  object = added;
  fitted.push_back(added);
}

}  // namespace

CRhinoCommand::result CCommandVoklodun::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document();
  if (!doc) return CRhinoCommand::failure;
  kit::RailLayoutSettings s;
  CRhinoObjRef picks[2];
  if (!kit::PickTwoRails(*this, kit::Text(L"Select 2 rail-curves.outer or larger curve select first,better result",
                                    L"２本のレール線を選択。外側の、もしくは、大きいほうの線を先に選ぶと、綺麗にできる確率が上がります。コマンドヘルプは'H'キー。"),
                         [&](CRhinoGet& g) { kit::AddRailLayoutOptions(g, s, true, true); }, picks))
    return CRhinoCommand::failure;
  const ON_Curve* c1 = picks[0].Curve();
  const ON_Curve* c2 = picks[1].Curve();
  if (!c1 || !c2) return CRhinoCommand::failure;
  if (!kit::SameOpenness(*c1, *c2)) {
    RhinoApp().Print(L"%ls", kit::Text(L"Both rail-curves must be open or must be closed.",
                                       L"レール曲線は両方とも開いているか閉じていなければなりません。"));
    return CRhinoCommand::failure;
  }
  kit::RailPair pair;
  pair.closed = c1->IsClosed();
  if (!pair.closed && s.count == 1) s.count = 2;
  pair.rail1.reset(c1->Duplicate());
  pair.rail2.reset(c2->Duplicate());
  // The picked objects only name the rails to the sweep; they are never changed.
  pair.object1 = picks[0].Object();
  pair.object2 = picks[1].Object();

  std::vector<const CRhinoObject*> fitted;
  bool fit_done = false;
  kit::PassObjects pass;
  do {
    pass.DeleteAll(*doc);
    if (s.fit_rails && !fit_done) {
      FitInPlace(*doc, pair.rail1, pair.object1, fitted);
      FitInPlace(*doc, pair.rail2, pair.object2, fitted);
      fit_done = true;
    }
    const kit::SweepOrder order =
        !pair.closed && s.fit_rails ? kit::SweepOrder::kRail2First : kit::SweepOrder::kRail1First;
    kit::RunRailPass(*doc, pair, s, s.curve_profiles, order, pass);
  } while (kit::RailLayoutAdjust(s, true, !s.fit_rails));

  if (!s.make_profiles) pass.DeleteProfiles(*doc);
  for (const CRhinoObject* o : fitted) doc->DeleteObject(o, true, false);
  doc->Redraw();
  return CRhinoCommand::success;
}
