// The 3-D view's engine: OCCT's viewer, the document's objects in it, the
// preview overlay, the camera and picking. No Qt type here and no OpenGL or
// X header in users: the widget drives it through plain calls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rhinoSdk.h"

namespace jwin {

enum class StandardView { top, front, right, perspective };

// What the selector found under the cursor, nearest first.
struct Hit {
  const CRhinoObject* object = nullptr;
  ON_COMPONENT_INDEX ci;  // unset: the object as a whole
  ON_3dPoint point;       // the point the selector reports on the entity
};

// Which entities of the objects can be picked: whole objects always; brep
// faces, edges and vertices when asked.
struct PickModes {
  bool faces = false, edges = false, vertices = false;
  bool operator==(const PickModes& o) const { return faces == o.faces && edges == o.edges && vertices == o.vertices; }
};

// A control point shown: a grip of an object whose points are on.
struct GripSpot {
  CRhinoGripObject* grip = nullptr;
  ON_3dPoint at;  // where it stands now
  bool selected = false;
};

class ViewEngine {
 public:
  ViewEngine();
  ~ViewEngine();
  ViewEngine(const ViewEngine&) = delete;
  ViewEngine& operator=(const ViewEngine&) = delete;

  // With the widget's OpenGL context current: binds the view to the
  // top-level window (its native id) and to that context.
  bool InitGL(unsigned long native_window, int width, int height, bool core_profile, std::string* err);
  bool Ready() const;
  // With the context current and the widget's framebuffer bound: draws the
  // scene (only the overlay when nothing else changed).
  void Paint();
  // Asks Paint for a full redraw (scene changed) or only the overlay.
  void Invalidate();
  bool NeedsFullRedraw() const;
  // Called when the scene needs painting.
  std::function<void()> m_request_paint;

  // The document shown. Null shows nothing. Loads every object (a new
  // document); after that the document's events keep the view up to date.
  void SetDocument(CRhinoDoc* doc);
  CRhinoDoc* Document() const;
  // Object by object (the event watcher calls these).
  void ObjectAdded(const CRhinoObject& obj);
  void ObjectRemoved(const CRhinoObject& obj);
  void ObjectChanged(const CRhinoObject& obj);  // attributes, state, selection
  void AllChanged();                            // layer table
  // Sub-object picks shown highlighted (a getter's picks so far).
  void SetPickedComponents(const std::vector<std::pair<const CRhinoObject*, ON_COMPONENT_INDEX>>& picks);
  int ShownObjectCount() const;  // objects in the viewer
  int MeshCount() const;         // display meshes made so far
  // Close up, the breps on screen are meshed again within half a pixel on a
  // worker thread once their meshes' chord passes a pixel; Paint takes the
  // new meshes when they are ready. This waits for them (tests, benchmark).
  void FinishMeshes();

  // The control points of the document's objects whose points are on, and
  // the control polygons of their nets, drawn over everything without a
  // depth test (selected points in the selection colour, over the others). Call when grips may have changed;
  // redraws only when what is shown differs. The spots in grip order,
  // owners in document order.
  void UpdateGrips();
  const std::vector<GripSpot>& Grips() const;
  // The selection window being dragged, in pixels (off: none shown).
  void SetRubberBand(bool on, double x0 = 0, double y0 = 0, double x1 = 0, double y1 = 0);

  // The preview frame drawn over the scene (null clears it).
  void SetOverlay(const CRhinoDrawFrame* frame);
  bool HasOverlay() const;

  // Camera.
  void SetStandardView(StandardView v);
  StandardView CurrentView() const { return m_view_kind; }
  // The name shown in the view's top-left corner (UTF-8; SetStandardView
  // shows the English one).
  void SetViewName(const std::string& text);
  void ZoomExtents();
  void StartRotation(int x, int y);
  void Rotation(int x, int y);
  void Pan(int dx, int dy);
  void ZoomAt(int x, int y, double factor);
  // The construction plane of the view shown (a grid on it).
  void SetConstructionPlane(const ON_Plane& plane);
  // The plane the grid lies in (the viewer's privileged plane).
  ON_Plane GridPlane() const;
  // The viewport as the layer describes it: camera frame, target, pixels per
  // unit, size, perspective.
  void DescribeViewport(ON_Viewport& vp) const;
  int Width() const;
  int Height() const;

  // Pixels (x right, y down, from the view's top-left corner).
  ON_2dPoint Project(const ON_3dPoint& p) const;
  // The mouse ray through a pixel: a point on it and its direction (towards
  // the scene).
  bool Ray(double x, double y, ON_3dPoint* from, ON_3dVector* dir) const;
  // World units per pixel at a point.
  double PixelSize(const ON_3dPoint& at) const;

  void SetPickModes(const PickModes& modes);
  std::vector<Hit> Pick(int x, int y);

  // For the benchmark, with the context current: a bare immediate redraw,
  // and waiting until OpenGL has finished drawing.
  void RedrawImmediateOnly();
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
  StandardView m_view_kind = StandardView::top;
};

}  // namespace jwin
