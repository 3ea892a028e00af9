// The list of document watchers and the calls that tell them.
#include "rhino_events.h"

#include <algorithm>
#include <vector>

namespace {

// The list is allocated once and never freed, so watchers destroyed late in shutdown can still
// unregister from it.
std::vector<CRhinoEventWatcher*>& Watchers() {
  static auto* v = new std::vector<CRhinoEventWatcher*>();
  return *v;
}

// A copy: a watcher may unregister itself or another from inside an event.
template <class F>
void Each(F f) {
  // Each watcher from the snapshot is called only if it is still registered when its turn comes
  // and is enabled; watchers registered during the pass wait until the next event.
  if (Watchers().empty()) return;
  std::vector<CRhinoEventWatcher*> now = Watchers();
  for (CRhinoEventWatcher* w : now) {
    const auto& live = Watchers();
    if (std::find(live.begin(), live.end(), w) == live.end() || !w->IsEnabled()) continue;
    f(*w);
  }
}

}  // namespace

// Unregistering on destruction keeps the list from holding a pointer to a destroyed watcher.
CRhinoEventWatcher::~CRhinoEventWatcher() { UnRegister(); }

// The m_registered flag makes repeated calls harmless, so a watcher is listed at most once and one
// UnRegister removes it.
void CRhinoEventWatcher::Register() {
  if (m_registered) return;
  Watchers().push_back(this);
  m_registered = true;
}

void CRhinoEventWatcher::UnRegister() {
  if (!m_registered) return;
  auto& v = Watchers();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  m_registered = false;
}

namespace rhsdk {

bool HasWatchers() { return !Watchers().empty(); }

// Each event value maps to its own watcher callback; remove maps to OnDeleteObject.
void NotifyObject(DocEvent event, CRhinoDoc& doc, CRhinoObject& object) {
  Each([&](CRhinoEventWatcher& w) {
    switch (event) {
      case DocEvent::add: w.OnAddObject(doc, object); break;
      case DocEvent::remove: w.OnDeleteObject(doc, object); break;
      case DocEvent::undelete: w.OnUnDeleteObject(doc, object); break;
      case DocEvent::select: w.OnSelectObject(doc, object); break;
      case DocEvent::deselect: w.OnDeselectObject(doc, object); break;
    }
  });
}

void NotifyReplace(CRhinoDoc& doc, CRhinoObject& old_object, CRhinoObject& new_object) {
  Each([&](CRhinoEventWatcher& w) { w.OnReplaceObject(doc, old_object, new_object); });
}

void NotifyAttributes(CRhinoDoc& doc, CRhinoObject& object, const CRhinoObjectAttributes& old) {
  Each([&](CRhinoEventWatcher& w) { w.OnModifyObjectAttributes(doc, object, old); });
}

void NotifyLayerTable(CRhinoDoc& doc) {
  Each([&](CRhinoEventWatcher& w) { w.OnLayerTableEvent(doc); });
}

void NotifyActiveDocument(CRhinoDoc* doc) {
  Each([&](CRhinoEventWatcher& w) { w.OnActiveDocumentChanged(doc); });
}

}  // namespace rhsdk
