// Display modes: the session's list of display attributes. The built-in
// modes come first, in this order and with these fixed ids:
//   Wireframe  4E1B1C5A-0D2F-4C7B-9E0A-6B1D2C3E4F01
//   Shaded     4E1B1C5A-0D2F-4C7B-9E0A-6B1D2C3E4F02
//   Rendered   4E1B1C5A-0D2F-4C7B-9E0A-6B1D2C3E4F03
// Modes added later (user modes) and entries without attributes may stand
// anywhere in the list.
#pragma once

#include <vector>

#include "on_base.h"

class CRhinoObject;

class CDisplayPipelineAttributes {
 public:
  CDisplayPipelineAttributes(const ON_UUID& id, const wchar_t* english_name) : m_id(id), m_english_name(english_name) {}
  const ON_UUID& Id() const { return m_id; }
  const wchar_t* EnglishName() const { return m_english_name; }
  const wchar_t* LocalName() const { return m_english_name; }

 private:
  ON_UUID m_id;
  ON_wString m_english_name;
};

// One entry of the list: its attributes, or null for an entry without them.
struct DisplayAttrsMgrListDesc {
  CDisplayPipelineAttributes* m_pAttrs = nullptr;
};
typedef ON_SimpleArray<DisplayAttrsMgrListDesc> DisplayAttrsMgrList;

class CRhinoDisplayAttrsMgr {
 public:
  // Fills list with the entries in order (the attributes stay owned by the
  // manager); returns their count.
  static int GetDisplayAttrsList(DisplayAttrsMgrList& list);
  // The attributes of a mode id; null when the list has none.
  static const CDisplayPipelineAttributes* FindDisplayAttrs(const ON_UUID& id);
  static const ON_UUID& WireframeId();
  static const ON_UUID& ShadedId();
  static const ON_UUID& RenderedId();
  // Edits of the list: a mode or an empty entry inserted at index (clamped
  // to the list), a mode removed by id, the built-in list brought back.
  static void InsertDisplayAttrs(int index, const ON_UUID& id, const wchar_t* english_name);
  static void InsertEmptyEntry(int index);
  static bool RemoveDisplayAttrs(const ON_UUID& id);
  static void Reset();
};

// How an object is drawn in a viewport: the built-in mode its reference for
// that viewport names, or the view's own look when it has none (or names a
// mode of another kind).
enum class RhinoObjectLook { view_default, wireframe, shaded, rendered };
RhinoObjectLook RhinoObjectLookIn(const CRhinoObject& object, const ON_UUID& viewport_id);
