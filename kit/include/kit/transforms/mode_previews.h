// Live previews of the transform engine's last prompts: the second value
// prompt of each value mode and the Move mode's "New location". Each draws,
// for the cursor point, the value label (or the copy text), the rubber line
// from the reference point, frame arrows and a transformed duplicate of
// every picked object. They never change the document.
#pragma once

#include "kit/transforms/transform_engine.h"

#pragma GCC visibility push(hidden)

namespace kit {

// A preview point getter whose one own resource is a copy of the picked
// objects' getter.
class GetPointWithObjectGetter : public CRhinoGetPoint {
 public:
  ~GetPointWithObjectGetter() override;
  CRhinoGetObject m_go;  // the picked objects, read by index
};
// Destructor body of such a getter: lets go of the copied getter's picks and
// options; the point getter base follows.
void DestroyGetPointWithObjectGetter(GetPointWithObjectGetter& getter);

// The value previews. Members are filled by the engine before GetPoint.
class ValueModePreview : public GetPointWithObjectGetter {
 public:
  ValueModePreview(EngineMode mode, const EngineProfile& profile) : m_mode(mode), m_profile(profile) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  CRhinoDoc* m_doc = nullptr;              // carried, not read by the draw
  ON_3dPoint m_B;                          // reference point
  const EngineBase* m_base = nullptr;      // read only
  int m_count = 0;                         // objects in m_go
  bool m_on_edge = false;                  // the mode's OnEdge toggle
  bool m_direction_v = false;              // UVScale: "V" (true) or "U"
  CRhinoGetObject m_edge_go;               // the edge-or-vertex pick, if any

 protected:
  const EngineMode m_mode;
  const EngineProfile& m_profile;
};

class CHalvikGetPoint_Scale : public ValueModePreview {
 public:
  explicit CHalvikGetPoint_Scale(const EngineProfile& p) : ValueModePreview(EngineMode::Scale, p) {}
};
class CHalvikGetPoint_Rotate : public ValueModePreview {
 public:
  explicit CHalvikGetPoint_Rotate(const EngineProfile& p) : ValueModePreview(EngineMode::Rotate, p) {}
};
class CHalvikGetPoint_1DScale : public ValueModePreview {
 public:
  explicit CHalvikGetPoint_1DScale(const EngineProfile& p) : ValueModePreview(EngineMode::OneDScale, p) {}
};
class CHalvikGetPoint_2DScale : public ValueModePreview {
 public:
  explicit CHalvikGetPoint_2DScale(const EngineProfile& p) : ValueModePreview(EngineMode::TwoDScale, p) {}
};
class CHalvikGetPoint_UV : public ValueModePreview {
 public:
  explicit CHalvikGetPoint_UV(const EngineProfile& p) : ValueModePreview(EngineMode::UVScale, p) {}
};
class CHalvikGetPoint_Normal : public ValueModePreview {
 public:
  explicit CHalvikGetPoint_Normal(const EngineProfile& p) : ValueModePreview(EngineMode::NormalDirectionMove, p) {}
};

// The value preview of a mode (null for Move and Flip).
std::unique_ptr<ValueModePreview> MakeValuePreview(EngineMode mode, const EngineProfile& profile);

// The Move mode's "New location" preview.
class CHalvikGetPoint_Move : public GetPointWithObjectGetter {
 public:
  explicit CHalvikGetPoint_Move(const EngineProfile& profile) : m_profile(profile) {}
  void DynamicDraw(CRhinoDisplayPipeline& dp, const ON_3dPoint& P) override;

  const EngineBase* m_base = nullptr;
  int m_count = 0;
  bool m_reverse = false;      // reverse the target normal (always false in the engine)
  bool m_copy = false;         // the Copy toggle: draws the copy text
  bool m_on_edge = false;      // target-edge flag
  bool m_source_edge = false;  // source-edge flag (not read by the draw)
  ON_3dPoint m_P0;             // source point
  ON_3dVector m_n0;            // source normal
  double m_s0 = 0.0, m_t0 = 0.0;  // source parameters
  double m_h = 0.0;            // text lift: half the largest y-extent of the picks
  CRhinoDoc* m_doc = nullptr;
  ON_COMPONENT_INDEX m_source_ci;
  CRhinoGetObject m_target_go;  // target edge-or-vertex pick
  CRhinoGetObject m_source_go;  // source edge-or-vertex pick (not read by the draw)
  const ON_BrepEdge* m_target_edge = nullptr;
  const ON_BrepEdge* m_source_edge_ptr = nullptr;
  ON_COMPONENT_INDEX m_target_vertex_ci;
  ON_COMPONENT_INDEX m_source_pick_ci;

 private:
  void DrawOnBrep(CRhinoDisplayPipeline& dp, const ON_3dPoint& P);
  void DrawOnSurface(CRhinoDisplayPipeline& dp, const ON_3dPoint& P);
  const EngineProfile& m_profile;
};

}  // namespace kit

#pragma GCC visibility pop
