// The host's layer commands: Layer lists the layers, makes one (in the next
// colour of a small palette unless one is given) and makes it current,
// colours it, turns it on or off, locks or unlocks it; ObjectLayer moves the
// selected objects to a layer. Each change is one undo record; bad input
// changes nothing.
#include <algorithm>
#include <iterator>
#include <sstream>
#include <vector>

#include "host_internal.h"
#include "rhino_events.h"

using rhget::IEquals;

namespace jhost {
namespace {

constexpr size_t kMaxLayerName = 255;  // characters, one line of the layer list

// The colours new layers take in turn: apart from each other, from the
// Default layer's black, the locked grey and the selection's yellow, and
// clear on the view's grey background.
const ON_Color kLayerPalette[] = {
    ON_Color(200, 40, 40),   // red
    ON_Color(40, 90, 220),   // blue
    ON_Color(30, 150, 60),   // green
    ON_Color(230, 120, 20),  // orange
    ON_Color(140, 60, 190),  // purple
    ON_Color(20, 150, 160),  // teal
    ON_Color(210, 50, 150),  // magenta
    ON_Color(130, 85, 40),   // brown
};

// A new layer's colour: the first of the palette no layer has; once all are
// taken, the palette again in turn.
ON_Color NextLayerColour(const CRhinoLayerTable& t) {
  int live = 0;
  std::vector<bool> taken(std::size(kLayerPalette), false);
  for (int i = 0; i < t.LayerCount(); i++) {
    if (t[i].m_deleted) continue;
    live++;
    for (size_t k = 0; k < taken.size(); k++)
      if (t[i].m_color == kLayerPalette[k]) taken[k] = true;
  }
  for (size_t k = 0; k < taken.size(); k++)
    if (!taken[k]) return kLayerPalette[k];
  return kLayerPalette[(size_t)std::max(0, live - 1) % taken.size()];
}

std::string ColourText(const ON_Color& c) {
  return std::to_string(c.Red()) + "," + std::to_string(c.Green()) + "," + std::to_string(c.Blue());
}

void ListLayers(const CRhinoDoc& doc) {
  const CRhinoLayerTable& t = doc.LayerTable();
  int n = 0;
  for (int i = 0; i < t.LayerCount(); i++) {
    const ON_Layer& l = t[i];
    if (l.m_deleted) continue;
    n++;
    Say("Layer " + std::to_string(i) + " \"" + U(l.m_name.Str()) + "\": colour " + ColourText(l.m_color) +
        (i == t.CurrentLayerIndex() ? ", current" : "") + (l.m_visible ? ", on" : ", off") +
        (l.m_locked ? ", locked." : ", unlocked."));
  }
  Say(std::to_string(n) + (n == 1 ? " layer." : " layers."));
}

// "R,G,B" with three whole numbers from 0 to 255.
bool ParseColour(const std::string& text, ON_Color* colour) {
  double c[3];
  if (rhget::ParseCoordinates(text, c) != 3) return false;
  for (double v : c)
    if (!(v >= 0 && v <= 255 && v == (int)v)) return false;
  *colour = ON_Color((int)c[0], (int)c[1], (int)c[2]);
  return true;
}

// A layer name as given: trimmed, not empty, not too long; false with a
// message otherwise.
bool CheckName(const std::string& command, const std::string& name) {
  if (name.empty()) {
    Say(command + ": a layer needs a name.");
    return false;
  }
  const size_t length = W(name).size();
  if (length > kMaxLayerName) {
    Say(command + ": a layer name has at most " + std::to_string(kMaxLayerName) + " characters; this one has " +
        std::to_string(length) + ".");
    return false;
  }
  return true;
}

// The objects on a layer that is turned off or locked are no longer selected.
void UnselectOnLayer(CRhinoDoc& doc, int layer) {
  for (CRhinoObject* o : doc.Objects())
    if (o && !o->IsDeleted() && o->Attributes().m_layer_index == layer && o->IsSelected()) o->Select(false);
}

}  // namespace

bool LayerLine(CRhinoDoc& doc, const std::string& rest) {
  const std::vector<std::string> args = rhget::SplitArgs(rest);
  if (args.empty()) {
    ListLayers(doc);
    return true;
  }
  const std::string name = rhget::Trim(rhget::Unquote(args[0]));
  if (!CheckName("Layer", name)) return false;
  CRhinoLayerTable& table = doc.LayerTable();
  const int found = table.FindLayer(W(name).c_str());
  ON_Layer layer;
  if (found >= 0) {
    layer = table[found];  // keeps its name as written
  } else {
    layer.m_name = W(name).c_str();
    layer.m_color = NextLayerColour(table);  // Colour= below overrides it
  }
  // The options, all checked before anything changes.
  bool changes = false;
  for (size_t i = 1; i < args.size(); i++) {
    const std::string& a = args[i];
    const size_t eq = a.find('=');
    const std::string key = a.substr(0, eq);
    if (eq != std::string::npos && (IEquals(key, "Colour") || IEquals(key, "Color"))) {
      if (!ParseColour(a.substr(eq + 1), &layer.m_color)) {
        Say("Layer: Colour takes three whole numbers from 0 to 255 (Colour=R,G,B), not \"" + a.substr(eq + 1) +
            "\".");
        return false;
      }
    } else if (IEquals(a, "On") || IEquals(a, "Off")) {
      layer.m_visible = IEquals(a, "On");
    } else if (IEquals(a, "Lock") || IEquals(a, "Unlock")) {
      layer.m_locked = IEquals(a, "Lock");
    } else {
      Say("Layer: unknown option \"" + a + "\"; Layer NAME takes Colour=R,G,B, On, Off, Lock or Unlock.");
      return false;
    }
    changes = true;
  }
  if (found >= 0 && found == table.CurrentLayerIndex() && (!layer.m_visible || layer.m_locked)) {
    Say("Layer: \"" + name + "\" is the current layer and cannot be " + (layer.m_visible ? "locked" : "turned off") +
        "; make another layer current first.");
    return false;
  }

  doc.BeginUndoRecord(L"Layer");
  int index = found;
  bool ok = true;
  if (index < 0) {
    index = table.AddLayer(layer);
    ok = index >= 0;
  } else if (changes) {
    ok = table.ModifyLayer(layer, index);
  }
  // A layer named alone becomes the current one: it is turned on and
  // unlocked to take the objects made next.
  if (ok && !changes) {
    ON_Layer current = table[index];
    if (!current.m_visible || current.m_locked) {
      current.m_visible = true;
      current.m_locked = false;
      ok = table.ModifyLayer(current, index);
    }
    ok = ok && table.SetCurrentLayerIndex(index);
  }
  if (!ok) {
    doc.RollbackUndoRecord();
    Say("Layer: the layer \"" + name + "\" could not be changed.");
    return false;
  }
  doc.EndUndoRecord();
  if (!table[index].m_visible || table[index].m_locked) UnselectOnLayer(doc, index);
  rhsdk::NotifyLayerTable(doc);
  doc.Redraw();
  return true;
}

bool ObjectLayerLine(CRhinoDoc& doc, const std::string& rest) {
  const std::vector<std::string> args = rhget::SplitArgs(rest);
  if (args.size() != 1) {
    Say("ObjectLayer takes one layer name; put a name with spaces in double quotes (ObjectLayer \"Stones 2\").");
    return false;
  }
  const std::string name = rhget::Trim(rhget::Unquote(args[0]));
  if (!CheckName("ObjectLayer", name)) return false;
  const int index = doc.LayerTable().FindLayer(W(name).c_str());
  if (index < 0) {
    Say("ObjectLayer: there is no layer \"" + name + "\"; Layer " + name + " makes it.");
    return false;
  }
  std::vector<CRhinoObject*> moving;
  for (CRhinoObject* o : doc.SelectedObjects())
    if (o && !CRhinoGripObject::Cast(o) && o->Attributes().m_layer_index != index) moving.push_back(o);
  if (doc.SelectedObjects().empty()) {
    Say("ObjectLayer: nothing is selected.");
    return true;
  }
  doc.BeginUndoRecord(L"ObjectLayer");
  for (CRhinoObject* o : moving) {
    CRhinoObjectAttributes a = o->Attributes();
    a.m_layer_index = index;
    if (!doc.ModifyObjectAttributes(CRhinoObjRef(o), a)) {
      doc.RollbackUndoRecord();
      Say("ObjectLayer: an object could not be moved; nothing was changed.");
      return false;
    }
  }
  doc.EndUndoRecord();
  const ON_Layer& l = doc.LayerTable()[index];
  if (!l.m_visible || l.m_locked) UnselectOnLayer(doc, index);
  Say("ObjectLayer: " + std::to_string(moving.size()) + (moving.size() == 1 ? " object" : " objects") +
      " moved to layer \"" + U(l.m_name.Str()) + "\".");
  doc.Redraw();
  return true;
}

}  // namespace jhost
