// Document change events: views and other watchers follow the document
// object by object.
//
// Every change of an object's presence, attributes or selection is told to
// the registered watchers right after it happened:
// - added (AddObject, the copy of TransformObject, undo bringing an object
//   back counts as undeleted), deleted, undeleted;
// - replaced: ReplaceObject tells only OnReplaceObject (the old object is
//   deleted, the new one holds the id);
// - attributes (hide, show, lock, unlock, colour, layer, name; undo
//   restoring them);
// - selected and deselected (UnselectAll tells each object it deselects);
// - layer table changes and a different active document.
// Watchers must not change the document from inside an event.
#pragma once

#include "rhino_doc.h"

class CRhinoEventWatcher {
 public:
  CRhinoEventWatcher() = default;
  virtual ~CRhinoEventWatcher();  // unregisters
  CRhinoEventWatcher(const CRhinoEventWatcher&) = delete;
  CRhinoEventWatcher& operator=(const CRhinoEventWatcher&) = delete;

  // Registered watchers get events while they are enabled.
  void Register();
  void UnRegister();
  void Enable(bool enable = true) { m_enabled = enable; }
  bool IsEnabled() const { return m_enabled; }

  virtual void OnAddObject(CRhinoDoc& doc, CRhinoObject& object) { (void)doc, (void)object; }
  virtual void OnDeleteObject(CRhinoDoc& doc, CRhinoObject& object) { (void)doc, (void)object; }
  virtual void OnUnDeleteObject(CRhinoDoc& doc, CRhinoObject& object) { (void)doc, (void)object; }
  virtual void OnReplaceObject(CRhinoDoc& doc, CRhinoObject& old_object, CRhinoObject& new_object) {
    (void)doc, (void)old_object, (void)new_object;
  }
  virtual void OnModifyObjectAttributes(CRhinoDoc& doc, CRhinoObject& object, const CRhinoObjectAttributes& old) {
    (void)doc, (void)object, (void)old;
  }
  virtual void OnSelectObject(CRhinoDoc& doc, CRhinoObject& object) { (void)doc, (void)object; }
  virtual void OnDeselectObject(CRhinoDoc& doc, CRhinoObject& object) { (void)doc, (void)object; }
  virtual void OnLayerTableEvent(CRhinoDoc& doc) { (void)doc; }
  // The application's active document changed (opened, replaced, closed:
  // null).
  virtual void OnActiveDocumentChanged(CRhinoDoc* doc) { (void)doc; }

 private:
  bool m_enabled = false;
  bool m_registered = false;
};

namespace rhsdk {
// Tells every enabled watcher; used by the document and the application.
enum class DocEvent { add, remove, undelete, select, deselect };
void NotifyObject(DocEvent event, CRhinoDoc& doc, CRhinoObject& object);
void NotifyReplace(CRhinoDoc& doc, CRhinoObject& old_object, CRhinoObject& new_object);
void NotifyAttributes(CRhinoDoc& doc, CRhinoObject& object, const CRhinoObjectAttributes& old);
void NotifyLayerTable(CRhinoDoc& doc);
void NotifyActiveDocument(CRhinoDoc* doc);
bool HasWatchers();
}  // namespace rhsdk
