// Katruselt: scales one stone, with its collet and parts, along the world
// axes so that the stone's box gets the typed height (y), width (x) and
// thickness (z). A size answered with text is fuzzy: it follows the sizes
// that were given. The stone keeps its centre in x and y and its lowest z.
#include <memory>
#include <vector>

#include "kit/stones/carats.h"
#include "kit/stones/circles.h"
#include "kit/shell/shell.h"
#include "kit/transforms/object_moves.h"

class CCommandKatruselt : public kit::ShellCommand {
 public:
  CCommandKatruselt() : kit::ShellCommand("Katruselt") {}
  CRhinoCommand::result RunCommand(const CRhinoCommandContext& context) override;
};

KIT_PLUGIN_SHELL(Katruselt)

namespace {

// One typed size: the number, or fuzzy when text was typed.
struct Size {
  double value = 0;
  bool fuzzy = false;
};

// Typed size over the current extent; an axis without extent keeps its size.
double Ratio(double typed, double extent) { return extent > 0.0 ? typed / extent : 1.0; }

// Factors along x, y, z from the three sizes (false when all are fuzzy).
bool Factors(const Size& height, const Size& width, const Size& thickness, const ON_3dVector& extent, double f[3]) {
  const double rx = Ratio(width.value, extent.x), ry = Ratio(height.value, extent.y),
               rz = Ratio(thickness.value, extent.z);
  const int fuzzy = (width.fuzzy ? 4 : 0) | (height.fuzzy ? 2 : 0) | (thickness.fuzzy ? 1 : 0);
  switch (fuzzy) {
    case 0: f[0] = rx; f[1] = ry; f[2] = rz; return true;
    case 1: f[0] = rx; f[1] = ry; f[2] = (ry + rx) * 0.5; return true;
    case 2: f[0] = rx; f[1] = (rz + rx) * 0.5; f[2] = rz; return true;
    case 3: f[0] = f[1] = f[2] = rx; return true;
    case 4: f[0] = (ry + rz) * 0.5; f[1] = ry; f[2] = rz; return true;
    case 5: f[0] = f[1] = f[2] = ry; return true;
    case 6: f[0] = f[1] = f[2] = rz; return true;
    default: return false;
  }
}

}  // namespace

CRhinoCommand::result CCommandKatruselt::RunCommand(const CRhinoCommandContext& context) {
  CRhinoDoc* doc = context.Document() ? context.Document() : RhinoApp().ActiveDoc();
  if (!doc) return CRhinoCommand::failure;

  CRhinoGetObject stone_get;
  stone_get.SetGeometryFilter(0x200028);
  stone_get.AcceptString(true);
  if (kit::AskObjects(stone_get, *this, L"Select stone to change size",
                      L"サイズを変更する石を選択。コマンドヘルプは'H'キー。", 1, 1) != CRhinoGet::object)
    return CRhinoCommand::failure;
  const CRhinoObjRef stone = stone_get.Object(0);
  ON_BoundingBox box;
  if (!stone.Object() || !stone.Object()->GetTightBoundingBox(box, false, nullptr)) return CRhinoCommand::failure;
  const ON_3dPoint pivot(box.Center().x, box.Center().y, box.m_min.z);
  const ON_3dVector extent = box.Diagonal();

  // Parts: the stone stays selected, so it cannot be picked again.
  std::vector<CRhinoObjRef> parts;
  const CRhinoGet::result parts_rc =
      kit::AskSetParts(L"Select collet and parts to scale together or Press Enter",
                       L"セットでスケールする石枠及びパーツがあれば選択。"
                       L"選択しない場合は、そのままEnterキーを押してください",
                       true, parts);
  if (parts_rc != CRhinoGet::object && parts_rc != CRhinoGet::nothing) return CRhinoCommand::cancel;

  // Sizes: Enter keeps the current extent, text makes the size fuzzy, and a
  // size of 0 or below is refused and asked again.
  CRhinoGetNumber size_get;
  size_get.AcceptString(true);
  size_get.SetLowerLimit(0.0, true);
  auto ask = [&](const wchar_t* en, const wchar_t* ja, double current, Size& size) {
    size_get.SetCommandPrompt(kit::Text(en, ja));
    size_get.SetDefaultNumber(current);
    const CRhinoGet::result rc = size_get.GetNumber();
    if (rc == CRhinoGet::string) {
      size.value = current;
      size.fuzzy = true;
      return true;
    }
    if (rc != CRhinoGet::number) return false;
    size.value = size_get.Number();
    return true;
  };
  Size height, width, thickness;
  if (!ask(L"Stone height.To keep current height,press Enter.Fuzzy setting,press caracter key.Current height:",
           L"変更する石の縦の長さを指定。変更しないときはEnterキー。キャラクターキーでファジー設定。現在値:", extent.y,
           height) ||
      !ask(L"Stone width.To keep current width,press Enter.Fuzzy setting,press caracter key.Current width:",
           L"変更する石の幅を指定。変更しないときはEnterキー。キャラクターキーでファジー設定。現在値:", extent.x,
           width) ||
      !ask(L"Stone tickness.To keep current tickness,press Enter.Fuzzy setting,press caracter key.Current tickness:",
           L"変更する石の厚みを指定。変更しないときはEnterキー。キャラクターキーでファジー設定。現在値:", extent.z,
           thickness))
    return size_get.CommandResult();

  double f[3];
  const bool scale = Factors(height, width, thickness, extent, f);
  // The stone and every part with a valid brep, scaled together or not at
  // all; a part that is the stone again is scaled once.
  std::vector<const CRhinoObject*> set = {stone.Object()};
  std::vector<int> pick_number = {0};  // of each part in the parts prompt, from 1
  for (size_t i = 0; i < parts.size(); i++) {
    const CRhinoObject* obj = parts[i].Object();
    if (!obj || !obj->Geometry() || !obj->Geometry()->HasBrepForm()) {
      RhinoApp().Print(L"noBrep!");
      continue;
    }
    const ON_Brep* brep = parts[i].Brep();
    if (!brep || !brep->IsValidGeometry()) continue;
    set.push_back(obj);
    pick_number.push_back((int)i + 1);
  }
  if (scale) {
    const ON_Xform xf = ON_Xform::ScaleTransformation(ON_Plane(pivot, ON_3dVector(0, 0, 1)), f[0], f[1], f[2]);
    const kit::WholeTransform scaled = kit::TransformWhole(*doc, set, xf);
    if (!scaled.done) {
      kit::PrintScaleRefusal(scaled, set, pick_number);
      doc->Redraw();
      return CRhinoCommand::failure;
    }
  }
  doc->Redraw();
  return CRhinoCommand::success;
}
