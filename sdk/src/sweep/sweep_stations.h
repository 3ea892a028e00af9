// Private: the station machinery that the one-rail and the two-rail sweeps
// share. Shapes stand at stations (parameters of the guiding rail); each is
// written in the local frame of its station, the shapes are made alike
// (one degree and knot vector), their local control points are blended
// between the stations, and the blended sections, put back into the frames
// at sites along the rail, are interpolated into one surface: u along the
// rail, v along the shapes. Sites are added where the surface strays from
// the blended sweep by more than the tolerance. Where a sweep says the
// sections turn abruptly (a rail's kink), each stretch between is fitted on
// its own and the surface has a crease there. The sweeps supply the frame
// at a rail parameter; everything else is here.
#pragma once

#include <array>
#include <vector>

#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfReal.hxx>

#include "on_brep.h"

namespace sweep_stations {

using HPoint = std::array<double, 4>;  // x*w, y*w, z*w, w

// A local frame: origin, three unit axes (s = t x r) and a scale that
// multiplies local coordinates (1 for the one-rail sweep, the rail-to-rail
// chord for the two-rail sweep).
struct Frame {
  ON_3dPoint o;
  ON_3dVector t, r, s;
  double scale = 1.0;
  ON_3dPoint ToWorld(double x, double y, double z) const {
    return o + t * (x * scale) + r * (y * scale) + s * (z * scale);
  }
  ON_3dPoint ToLocal(const ON_3dPoint& p) const {
    const ON_3dVector d = p - o;
    return ON_3dPoint(d * t / scale, d * r / scale, d * s / scale);
  }
};

// Blend of values given at the stations: monotone piecewise cubic
// (tangent-continuous, never beyond the two neighbouring stations' values,
// level where they agree). An open rail's blend is level at its end
// stations and keeps their values beyond them; a closed rail's wraps round.
class StationBlend {
 public:
  // values[i] holds the station i's coordinates (all the same count).
  bool Build(const std::vector<double>& s, bool closed, double period, const std::vector<std::vector<double>>& values);
  std::vector<double> At(double u) const;

 private:
  std::vector<double> m_s;
  bool m_closed = false;
  double m_period = 0;
  std::vector<std::vector<double>> m_y, m_d;
};

// The shapes made alike: one degree and knot vector over [0, 1], in the
// same order along the shape.
struct Profile {
  int degree = 0;
  std::vector<double> knots;
  std::vector<int> mults;
  bool rational = false;
  std::vector<std::vector<HPoint>> cv;  // per station, world homogeneous
};

// A shape's engine form clamped over [0, 1] (closed: its last pole exactly
// its first); null when it has no usable NURBS form.
Handle(Geom_BSplineCurve) EngineShape(const ON_Curve& c, bool closed);

// Twice the area of a closed shape, relative to its size squared, below
// which it encloses nothing (round-off of a shape flattened to a line).
constexpr double kFlatShapeArea = 1e-9;

// Area vector of a closed shape's outline (twice the area, along its axis).
ON_3dVector AreaVector(const Handle(Geom_BSplineCurve)& g);

// False when every closed shape encloses nothing (each flattened to a
// line): swept, they would make a ribbon of no volume.
bool EnclosesAny(const std::vector<Handle(Geom_BSplineCurve)>& shapes);

// Raises the shapes to one degree and merges their knots (changes them).
bool MakeProfile(std::vector<Handle(Geom_BSplineCurve)>& shapes, Profile& prof);

// A joint of a curve: an interior knot of full multiplicity of its NURBS
// form, or a closed curve's seam, where its parameter may change pace; a
// kink where its tangent turns there, by more than a round-off angle. The
// unit tangents arriving and leaving.
struct Joint {
  double t;
  ON_3dVector in, out;
  bool kink;
};

// The joints of a curve in parameter order (its seam first when closed is
// set and the curve is closed).
std::vector<Joint> Joints(const ON_Curve& c, bool closed);

// A shape's place on the guiding rail: its parameter and its index in the
// caller's list.
struct Station {
  double u;
  int index;
};

// The stations in rail order, each parameter within [t0, t1]; on a closed
// rail a parameter beyond the domain is taken round it and one at the end of
// the domain is the one at its start. False for a non-finite parameter, one
// off an open rail, or two at one place.
bool OrderStations(const ON_SimpleArray<double>& params, double t0, double t1, bool closed,
                   std::vector<Station>& stations);

// Whether the shapes at the stations are closed (all of them) or open (all
// of them); false, closed unchanged, when a shape is missing or open and
// closed shapes are mixed.
bool ShapesAlike(const ON_SimpleArray<ON_Curve*>& curves, const std::vector<Station>& stations, bool& closed);

// A sweep over rail parameters [m_t0, m_t1]; a subclass gives the frames.
class StationSweep {
 public:
  virtual ~StationSweep() = default;
  // The surface as a one-face brep (a solid when it closes); null on failure.
  ON_Brep* Build(double tol);
  // Build with the tolerance (0 or less: 0.001), the brep appended when it
  // is valid; false, nothing appended, otherwise.
  bool AppendTo(double tol, ON_SimpleArray<ON_Brep*>& breps);

 protected:
  // The frame at rail parameter u.
  virtual bool FrameAt(double u, Frame& f) const = 0;
  // Stores the stations (sorted parameters, their frames and engine shapes,
  // which are changed) and builds the blend; period = the rail's domain
  // length.
  bool SetStations(const std::vector<double>& params, const std::vector<Frame>& frames,
                   std::vector<Handle(Geom_BSplineCurve)>& shapes, double period);

  bool m_closed = false;
  double m_t0 = 0, m_t1 = 1;
  std::vector<double> m_params;  // sorted stations
  // Rail parameters where the section turns abruptly, sorted: within
  // (m_t0, m_t1) for an open sweep, within [m_t0, m_t1) for a closed one
  // (whose surface then starts at the first).
  std::vector<double> m_breaks;

 private:
  // Control values along u: one column per homogeneous coordinate of each
  // shape control point (one value per row), and the layer's u knots.
  struct Rows {
    std::vector<std::vector<double>> cols;
    std::vector<double> knots;
  };
  // The blended section at u in world homogeneous coordinates (a closed
  // sweep's u taken round the rail).
  bool Section(double u, std::vector<HPoint>& cv) const;
  bool SectionColumns(const std::vector<double>& sites, Rows& rows) const;
  bool Interpolate(const std::vector<double>& sites, bool closed, Rows& rows) const;
  // Interpolates a piece between breaks, its ends' slopes taken from the
  // sections on its own side.
  bool InterpolatePiece(const std::vector<double>& sites, Rows& rows) const;
  bool MakeSurface(const Rows& rows, bool periodic, Handle(Geom_BSplineSurface)& srf) const;
  bool Fit(const std::vector<double>& sites, Handle(Geom_BSplineSurface)& srf) const;
  bool MidDeviation(const Handle(Geom_BSplineSurface)& srf, double u, double& dev) const;
  ON_3dPoint EvalSection(const std::vector<HPoint>& cv, double v) const;
  std::vector<double> BaseSites() const;
  // The whole rail in one smooth fit, and piece by piece between the breaks.
  Handle(Geom_BSplineSurface) FitWhole(double tol) const;
  Handle(Geom_BSplineSurface) FitPieces(double tol) const;
  std::vector<double> PieceSites(double a, double b) const;
  bool FitPiece(double a, double b, double tol, Rows& rows) const;

  StationBlend m_blend;
  std::vector<std::vector<HPoint>> m_local;  // per station, local homogeneous
  Profile m_prof;
  TColStd_Array1OfReal m_vflat;
};

}  // namespace sweep_stations
