// Views, viewports and the display pipeline. Previews draw into a pipeline
// that records every call; the host turns recorded frames into images.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rhino_doc.h"

namespace ON {
enum coordinate_system { world_cs = 0, camera_cs = 1, clip_cs = 2, screen_cs = 3 };
}

struct ON_2iPoint {
  int x = 0, y = 0;
};

// Parallel view (default: Top, 1000 x 800 pixels, 20 pixels per unit,
// target at the origin; screen y grows downwards): a camera frame (x right, y up, z towards the viewer), a
// target, a scale in pixels per model unit and a port size in pixels.
// A perspective view (the window's) has a camera location instead: a point
// at camera depth d in front of it is drawn at focal / d times its offset
// from the line of sight, in pixels; the scale then holds the pixels per
// unit at the target.
class ON_Viewport {
 public:
  ON_Viewport();
  void SetCameraFrame(const ON_3dVector& right, const ON_3dVector& up);
  void SetTarget(const ON_3dPoint& t) { m_target = t; }
  void SetScale(double pixels_per_unit) { m_scale = pixels_per_unit; }
  void SetScreenPort(int width, int height) { m_width = width; m_height = height; }
  // Fits the box into the port with a margin.
  void ZoomExtents(const ON_BoundingBox& box);
  bool GetXform(ON::coordinate_system from, ON::coordinate_system to, ON_Xform& xform) const;
  ON_2dPoint WorldToScreen(const ON_3dPoint& p) const;
  void SetPerspective(const ON_3dPoint& location, double focal_pixels);
  void SetParallel() { m_perspective = false; }
  bool IsPerspective() const { return m_perspective; }
  bool IsParallelProjection() const { return !m_perspective; }
  ON_3dPoint CameraLocation() const { return m_location; }
  double FocalPixels() const { return m_focal; }
  ON_3dVector CameraDirection() const { return -m_z; }
  ON_3dVector CameraX() const { return m_x; }
  ON_3dVector CameraY() const { return m_y; }
  int Width() const { return m_width; }
  int Height() const { return m_height; }
  double Scale() const { return m_scale; }
  const ON_3dPoint& Target() const { return m_target; }
  // The viewport's id (per-object display modes name it): nil for a new
  // viewport; the host's view holds RhinoHostViewportId() whatever it shows.
  const ON_UUID& ViewportId() const { return m_viewport_id; }
  bool SetViewportId(const ON_UUID& id) { m_viewport_id = id; return true; }

 private:
  ON_UUID m_viewport_id = ON_nil_uuid;
  ON_3dVector m_x{1, 0, 0}, m_y{0, 1, 0}, m_z{0, 0, 1};
  ON_3dPoint m_target;
  double m_scale = 20.0;
  int m_width = 1000, m_height = 800;
  bool m_perspective = false;
  ON_3dPoint m_location;
  double m_focal = 0.0;
};

// The fixed id of the host view's viewport (F3A0C2E1-5D47-4B8E-9C61-2A7D0B4E8F15).
const ON_UUID& RhinoHostViewportId();

// A construction plane with its other settings (grid and snap).
class ON_3dmConstructionPlane {
 public:
  ON_3dmConstructionPlane() = default;
  explicit ON_3dmConstructionPlane(const ON_Plane& plane) : m_plane(plane) {}
  ON_Plane m_plane = ON_Plane::World_xy;
  double m_grid_spacing = 1.0;
  double m_snap_spacing = 1.0;
  int m_grid_line_count = 70;
  int m_grid_thick_frequency = 5;
  bool m_bDepthBuffer = true;
  ON_wString m_name;
};

class CRhinoViewport {
 public:
  const ON_Viewport& VP() const { return m_vp; }
  ON_Viewport& VP() { return m_vp; }
  bool GetXform(ON::coordinate_system from, ON::coordinate_system to, ON_Xform& xform) const {
    return m_vp.GetXform(from, to, xform);
  }
  const ON_Plane& ConstructionPlane() const { return m_cplane.m_plane; }
  void SetConstructionPlane(const ON_Plane& p) {
    if (ON_IsFinitePlane(p)) m_cplane.m_plane = p;  // never a plane that is not finite
  }
  // The active construction plane with its settings (the top of the stack).
  void GetConstructionPlane(ON_3dmConstructionPlane& cp) const { cp = m_cplane; }
  const ON_3dmConstructionPlane& ConstructionPlaneSettings() const { return m_cplane; }
  // Pushes cp: it becomes the active plane, the one before waits below it,
  // and the active document's construction plane follows. False, nothing
  // changed, for a plane that is not finite.
  bool PushConstructionPlane(const ON_3dmConstructionPlane& cp);
  // Brings back the plane below the top; false when there is none.
  bool PopConstructionPlane();
  int ConstructionPlaneStackCount() const { return (int)m_cplane_stack.size() + 1; }
  // The planes below the active one, oldest first.
  const std::vector<ON_3dmConstructionPlane>& PushedConstructionPlanes() const { return m_cplane_stack; }
  // Puts back a whole stack (a view that was shown before): the active plane
  // and those below it. The document's plane is left as it is.
  void RestoreConstructionPlanes(const ON_3dmConstructionPlane& top, const std::vector<ON_3dmConstructionPlane>& below) {
    m_cplane = top;
    m_cplane_stack = below;
  }
  ON_wString m_name = L"Top";

 private:
  ON_Viewport m_vp;
  ON_3dmConstructionPlane m_cplane;
  std::vector<ON_3dmConstructionPlane> m_cplane_stack;  // planes below the active one
};

// The one view of the host (a Top view by default).
class CRhinoView {
 public:
  CRhinoView();  // its viewport holds RhinoHostViewportId()
  CRhinoViewport& Viewport() { return m_viewport; }
  const CRhinoViewport& Viewport() const { return m_viewport; }
  CRhinoViewport& ActiveViewport() { return m_viewport; }
  CRhinoViewport& MainViewport() { return m_viewport; }
  const CRhinoViewport& ActiveViewport() const { return m_viewport; }
  void Redraw();  // redraws the active document (deferred inside a draw)

 private:
  CRhinoViewport m_viewport;
};

// One recorded drawing call.
// A shading material: the colour a shaded object is lit in.
class CDisplayPipelineMaterial {
 public:
  CDisplayPipelineMaterial() = default;
  explicit CDisplayPipelineMaterial(const ON_Color& diffuse) : m_diffuse(diffuse) {}
  // The material used when a drawing call is given none.
  static const CDisplayPipelineMaterial& Default();
  ON_Color m_diffuse{230, 230, 230};
};

// One shaded brep of a frame: a copy of the brep drawn and whether it is
// closed. Its display mesh is made when it is first asked for (a view image
// or a reader of the frame), not while the frame is drawn; copies of the
// record share it.
class CRhinoDrawShade {
 public:
  CRhinoDrawShade(std::shared_ptr<const ON_Brep> brep, bool closed);
  const ON_Brep* Brep() const { return m_brep.get(); }
  bool Closed() const { return m_closed; }
  // Triangles within a small part of the brep's size of it, normals out of
  // a solid; null when the brep cannot be meshed.
  const ON_Mesh* Mesh() const;

 private:
  struct Cache;
  std::shared_ptr<const ON_Brep> m_brep;
  bool m_closed = false;
  std::shared_ptr<Cache> m_cache;
};

struct CRhinoDrawRecord {
  enum Kind { Line, Point, Curve, Circle, Brep, Surface, String, Arrow, ShadedMesh, WireMesh, Polyline, ShadedBreps };
  Kind kind = Line;
  ON_Color color;          // resolved colour (unset resolved to the object colour)
  bool color_unset = false;  // the caller passed UnsetColor
  int thickness = 0;              // points: the size
  int style = 0;                  // points: the point style
  unsigned int pattern = 0xFFFFFFFF;
  std::vector<ON_3dPoint> points;  // sampled world points (lines, curves, wires)
  std::vector<std::vector<ON_3dPoint>> polylines;  // brep and mesh wires
  ON_2dPoint screen;               // strings
  std::wstring text;
  int height = 0;
  std::wstring font;
  bool centered = false;
  ON_3dVector vector;  // arrows
  std::vector<CRhinoDrawShade> shades;  // shaded breps, lit in `color` (the material's)
  std::shared_ptr<const ON_Mesh> mesh;  // shaded meshes
};

struct CRhinoDrawFrame {
  ON_3dPoint cursor;
  std::vector<CRhinoDrawRecord> records;
};

class CRhinoDisplayPipeline {
 public:
  explicit CRhinoDisplayPipeline(CRhinoViewport* vp = nullptr);
  const CRhinoViewport& GetRhinoVP() const { return *m_vp; }
  CRhinoViewport& GetRhinoVP() { return *m_vp; }
  const ON_Viewport& VP() const { return m_vp->VP(); }

  void SetObjectColor(const ON_Color& c) { m_object_color = c; }
  ON_Color ObjectColor() const { return m_object_color; }

  void DrawLine(const ON_3dPoint& from, const ON_3dPoint& to, ON_Color color = ON_Color::UnsetColor, int thickness = 1,
                unsigned int pattern = 0xFFFFFFFF);
  void DrawPoint(const ON_3dPoint& p, int size = 3, int style = 0, const ON_Color& color = ON_Color::UnsetColor);
  void DrawCurve(const ON_Curve& c, ON_Color color = ON_Color::UnsetColor, int thickness = 1, unsigned int pattern = 0);
  void DrawCircle(const ON_Circle& c);
  void DrawCircle(const ON_Circle& c, ON_Color color, int thickness = 1, unsigned int pattern = 0xFFFFFFFF);
  void DrawArc(const ON_Arc& a, ON_Color color = ON_Color::UnsetColor, int thickness = 1);
  void DrawPolyline(const ON_3dPointArray& pts, ON_Color color = ON_Color::UnsetColor, int thickness = 1);
  void DrawBrep(const ON_Brep& b, ON_Color color = ON_Color::UnsetColor, int wire_density = 1);
  void DrawSurface(const ON_Surface& s, ON_Color color = ON_Color::UnsetColor, int wire_density = 1);
  void DrawObject(const CRhinoObject* obj);
  // The object's wires moved by xform (null: as they are) in colour (unset:
  // the object colour).
  void DrawObject(const CRhinoObject* obj, const ON_Xform* xform, const ON_Color& color);
  void DrawNurbsCurve(const ON_NurbsCurve& c, ON_Color color = ON_Color::UnsetColor, int thickness = 1) {
    DrawCurve(c, color, thickness);
  }
  // A recorded frame always runs to its end.
  bool InterruptDrawing() const { return false; }
  void DrawString(const wchar_t* text, const ON_Color& color, const ON_2dPoint& screen, bool middle_justified = false,
                  int height = 12, const wchar_t* font = L"Arial");
  void DrawDirectionArrow(const ON_3dPoint& p, const ON_3dVector& v, ON_Color color = ON_Color::UnsetColor);
  void DrawShadedMesh(const ON_Mesh& m, const void* material = nullptr);
  // The breps shaded in the material's colour (the default material when
  // none is given), meshed for display when the frame is shown; null
  // entries and breps without faces are left out.
  void DrawShadedBreps(const ON_SimpleArray<const ON_Brep*>& breps, const CDisplayPipelineMaterial* material = nullptr);
  void DrawWireframeMesh(const ON_Mesh& m, const ON_Color& color);

  // The frame being recorded.
  CRhinoDrawFrame m_frame;
  const CRhinoDrawFrame& Frame() const { return m_frame; }

 private:
  void Add(CRhinoDrawRecord r, const ON_Color& color);
  CRhinoViewport* m_vp;
  ON_Color m_object_color = ON_Color(0, 0, 0);
};

// Wire samples shared by the pipeline and the host's view images.
void RhinoSampleCurve(const ON_Curve& c, std::vector<ON_3dPoint>& pts);
// Curves as one polyline, brep edges, surface borders, mesh edges; points
// and text dots give a single point.
void RhinoGeometryWires(const ON_Geometry& g, std::vector<std::vector<ON_3dPoint>>& wires);
// Iso curves of every face of a brep for wireframe display: `count` evenly
// spaced inside each direction of the face's parameter box, each split into
// runs that stay inside the trimmed face. Appends polylines to wires.
void RhinoBrepIsoWires(const ON_Brep& b, int count, std::vector<std::vector<ON_3dPoint>>& wires);
