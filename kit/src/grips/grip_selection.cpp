// Fresh grip copies and neighbour-ring selection.
#include "kit/grips/grip_selection.h"

#include <functional>
#include <memory>

namespace kit {

// Adds a duplicate of the picked object's brep with the picked object's attributes, then deletes
// the picked object. Returns the copy, or null, leaving the document unchanged, when there is no
// brep or the add is refused.
CRhinoObject* FreshGripCopyAdd(CRhinoDoc& doc, const CRhinoObject* picked, bool unselect_all, bool grips_on) {
  const ON_Brep* brep = picked ? CRhinoObjRef(picked).Brep() : nullptr;
  if (!brep) return nullptr;
  std::unique_ptr<ON_Brep> dup(brep->Duplicate());
  const CRhinoObjectAttributes attributes = picked->Attributes();
  // The copy goes in before the picked object goes out, so a refused add
  // loses nothing.
  CRhinoBrepObject* copy = doc.AddBrepObject(*dup, &attributes, nullptr, false);
  if (!copy) return nullptr;
  doc.DeleteObject(picked, true, false);
  if (unselect_all) doc.UnselectAll();
  if (grips_on) copy->EnableGrips(true);
  return copy;
}

// Holds a duplicate with grips on, outside the document, until Replace puts it in; if Replace
// never succeeds the destructor deletes it.
FreshGripDuplicate::FreshGripDuplicate(const CRhinoObject* picked)
    : m_picked(picked), m_dup(picked ? picked->Duplicate() : nullptr) {
  if (m_dup) m_dup->EnableGrips(true);
}

FreshGripDuplicate::~FreshGripDuplicate() { delete m_dup; }

// The array is emptied first, so with no duplicate it comes back empty and the count is 0.
int FreshGripDuplicate::GetGrips(ON_SimpleArray<CRhinoGripObject*>& grips) const {
  grips.Empty();
  return m_dup ? m_dup->GetGrips(grips) : 0;
}

CRhinoObject* FreshGripDuplicate::Replace(CRhinoDoc& doc) {
  if (!m_dup || !m_picked) return nullptr;
  // When the replace fails, the duplicate stays owned here, and the destructor deletes it.
  if (!doc.ReplaceObject(CRhinoObjRef(m_picked), m_dup, false)) return nullptr;
  CRhinoObject* placed = m_dup;
  m_dup = nullptr;  // the document owns it now
  placed->EnableGrips(true);
  return placed;
}

// Like AskForGrips with a command: typed strings go to the help key and the prompt is shown again,
// and only an object answer returns true.
bool AskForSurfaces(CRhinoGetObject& go, const ShellCommand& command, int max_count) {
  go.SetCommandPrompt(Text(L"Select surface", L"サーフェスを選択。コマンドヘルプは'H'キー。"));
  go.SetGeometryFilter(ON::surface_object);
  go.AcceptString(true);
  for (;;) {
    const CRhinoGet::result r = go.GetObjects(1, max_count);
    if (r == CRhinoGet::string) {
      command.HelpKey(go.String());
      continue;
    }
    return r == CRhinoGet::object;
  }
}

void SelectGrip(CRhinoGripObject* grip, bool on) {
  if (grip) grip->Select(on, true, true, false);
}

namespace {

// The grips selected now, through a getter that never waits.
CRhinoXformObjectList SelectedGripList() {
  // Preselection on and postselection off make GetObjects return at once with what is already
  // selected; with nothing selected the list stays empty.
  CRhinoGetObject go;
  go.SetGeometryFilter(ON::grip_object);
  go.EnablePreSelect(true);
  go.EnablePostSelect(false);
  go.GetObjects(1, 0);
  CRhinoXformObjectList list;
  if (go.ObjectCount() > 0) list.AddObjects(go, true);
  return list;
}

}  // namespace

// Adds the direct neighbours of every selected grip to the selection, one ring per call. Returns
// the number of grips that were selected before the call.
int NeighborRingExpansion() {
  const CRhinoXformObjectList list = SelectedGripList();
  ON_SimpleArray<CRhinoGripObject*> neighbours;
  for (CRhinoGripObject* g : list.m_grips) {
    neighbours.Empty();
    g->GetNeighborGrips(neighbours, false);
    for (CRhinoGripObject* n : neighbours) SelectGrip(n);
  }
  return list.GripCount();
}

// Gives (0,0) for a null grip or one without CV indices, which cannot be told apart from a real
// (0,0).
ON_2dex FirstCVIndex(const CRhinoGripObject* grip) {
  ON_SimpleArray<ON_2dex> cvs;
  if (!grip || grip->GetCVIndices(cvs) < 1) return ON_2dex(0, 0);
  return cvs[0];
}

}  // namespace kit

namespace kit {

namespace {

// Returns 0 for a null or invalid curve, and when the length cannot be computed.
double EdgeLength(const ON_Curve* c) {
  double len = 0;
  if (!c || !c->IsValid() || !c->GetLength(&len, 1e-8)) return 0;
  return len;
}

// a mod b as the C++ remainder; no value when b is not positive.
bool ModIn(int a, int b, int lo, int hi) {
  // For example, ModIn(7,5,1,3) checks 7 % 5 = 2 and is true; a negative a gives a remainder of
  // zero or less, so with lo >= 1 it is false.
  if (b <= 0) return false;
  const int r = a % b;
  return lo <= r && r <= hi;
}

}  // namespace

// Works on the NURBS form. U and V are its CV counts. L0 and L1 are the lengths of the edges
// running in the first direction at the start and end of the second domain, and L2 and L3 are
// those of the other two edges. Only the first two edges are tested for closure. When there is no
// NURBS form, the default NetEdges is returned.
NetEdges NetEdgesOf(const ON_Surface& surface) {
  NetEdges e;
  ON_NurbsSurface ns;
  if (!surface.GetNurbForm(ns, 0.0)) return e;
  e.U = ns.CVCount(0);
  e.V = ns.CVCount(1);
  const ON_Interval du = ns.Domain(0), dv = ns.Domain(1);
  std::unique_ptr<ON_Curve> s(ns.IsoCurve(0, dv[0])), n(ns.IsoCurve(0, dv[1]));
  std::unique_ptr<ON_Curve> w(ns.IsoCurve(1, du[0])), east(ns.IsoCurve(1, du[1]));
  e.L0 = EdgeLength(s.get());
  e.L1 = EdgeLength(n.get());
  e.L2 = EdgeLength(w.get());
  e.L3 = EdgeLength(east.get());
  e.s_closed = s && s->IsClosed();
  e.n_closed = n && n->IsClosed();
  return e;
}

// The first layout whose count equals n and whose condition holds fills selected with its pick for
// each k from 0 to n-1 and returns true; if none matches, selected is cleared and the result is
// false. For example, with U = V = 5, n = 25 and m = 1 the first layout keeps k from 5 to 19 with
// k % 5 from 1 to 3, which gives the inner 3 by 3 grips 6-8, 11-13 and 16-18.
bool InnerGripSelection(const NetEdges& e, int n, int m, std::vector<bool>& selected) {
  const int U = e.U, V = e.V;
  // The layouts in the order they are tried: the grip count, the edge
  // condition, and which grip k is selected.
  struct Layout {
    int count;
    bool condition;
    std::function<bool(int)> pick;
  };
  auto collapsed_both = [&](int k) { return k >= 2 && ModIn(k - 2, V - 2, m - 1, V - m - 2); };
  auto collapsed_run = [&](int step) {
    return [=](int k) { return k >= 2 && step * (m - 1) + 2 <= k && k <= n - step * (m - 1) - 1; };
  };
  // Order matters: layouts with equal counts are told apart by their conditions, and an entry
  // whose condition is true catches every count it matches that no earlier entry took.
  const std::vector<Layout> layouts = {
      {U * V, true, [&](int k) { return V * m <= k && k <= n - V * m - 1 && ModIn(k, V, m, V - m - 1); }},
      {(U - 3) * V, e.s_closed && e.n_closed, [&](int k) { return ModIn(k, V, m, V - m - 1); }},
      {U * (V - 3), !e.s_closed && !e.n_closed,
       [&](int k) { return m * (V - 3) <= k && k <= n - m * (V - 3) - 1; }},
      {U * (V - 1) + 1, e.L0 == e.L1 || e.L0 == 0,
       [&](int k) { return V * m <= k && k <= n - V * m && ModIn(k, V - 1, m, V - m - 1); }},
      {U * (V - 1) + 1, e.L1 == 0,
       [&](int k) { return V * m <= k && k <= n - V * m && k >= 1 && ModIn(k - 1, V - 1, m, V - m - 1); }},
      {(U - 1) * V + 1, e.L3 == 0 && e.L2 != 0 && e.L2 != e.L3,
       [&](int k) { return V * m + 1 <= k && k <= n - V * (m - 1) - 1 && ModIn(k, V, m + 1, V - m); }},
      {(U - 1) * V + 1, true,
       [&](int k) { return V * (m - 1) + 1 <= k && k <= n - V * m - 1 && ModIn(k, V, m + 1, V - m); }},
      {U * (V - 3) - V + 4, e.L0 == e.L1,
       [&](int k) { return (V - 3) * (m - 1) + 1 <= k && k <= n - (V - 3) * m - 1; }},
      {(U - 3) * V - U + 4, true, [&](int k) { return ModIn(k, V - 1, m, V - m - 1); }},
      {U * (V - 2) + 2, e.L1 < 0.0001,
       [&](int k) {
         // Skips the first two grips, keeps a band of m * (V - 2) grips clear at each end, and
         // tests the column of k - 2 with stride V - 2.
         return k >= 2 && m * (V - 2) + 2 <= k && k <= n - m * (V - 2) - 1 && ModIn(k - 2, V - 2, m - 1, V - m - 2);
       }},
      {(U - 2) * V + 2, true,
       [&](int k) { return k >= 2 && V * m + 2 <= k && k <= n - V * m - 1 && ModIn(k - 2, V, m, V - m - 1); }},
      {(U - 1) * (V - 2) + 2, e.s_closed, collapsed_both},
      {U * V - 2 * U - V, true, collapsed_run(V - 1)},
      {(U - 1) * (V - 2) + 2, e.L0 == 0, collapsed_both},
      {(U - 2) * (V - 1) + 2, true, collapsed_run(V - 1)},
      {(U - 3) * (V - 2) + 2, e.s_closed, collapsed_both},
      {(U - 2) * (V - 3) + 2, true, collapsed_run(V - 3)},
  };
  for (const Layout& l : layouts) {
    if (l.count != n || !l.condition) continue;
    // The std::max guards against a negative n.
    selected.assign((size_t)std::max(n, 0), false);
    for (int k = 0; k < n; k++) selected[(size_t)k] = l.pick(k);
    return true;
  }
  selected.clear();
  return false;
}

}  // namespace kit

namespace kit {

// Asks for a whole number from 1 to 100, with 1 as the default. A cancel gives
// kRingCountCancelled, and any other answer that is not a number gives 0.
int AskRingCount() {
  CRhinoGetInteger gi;
  gi.SetCommandPrompt(Text(L"What number, select connected points", L"何個目までの、周囲のポイントを選択に加えますか"));
  gi.SetDefaultNumber(1);
  gi.SetLowerLimit(1);
  gi.SetUpperLimit(100);
  const CRhinoGet::result r = gi.GetInteger();
  if (r == CRhinoGet::cancel) return kRingCountCancelled;
  return r == CRhinoGet::number ? gi.Number() : 0;
}

}  // namespace kit
