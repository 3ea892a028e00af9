// Mass properties of solids, surfaces and meshes: the volume (signed by the
// orientation of the faces), the centroid, and the first, second and product
// moments about the world axes.
#pragma once

#include "on_base.h"

class ON_MassProperties {
 public:
  enum { no_mass = 0, length_mass = 1, area_mass = 2, volume_mass = 3 };
  int m_mass_type = no_mass;

  // Volume (or area); m_mass_err estimates its absolute error.
  bool m_bValidMass = false;
  double m_mass = 0.0;
  double m_mass_err = 0.0;

  bool m_bValidCentroid = false;
  double m_x0 = 0.0, m_y0 = 0.0, m_z0 = 0.0;

  // Integrals of x, y, z over the volume.
  bool m_bValidFirstMoments = false;
  double m_world_x = 0.0, m_world_y = 0.0, m_world_z = 0.0;
  // Integrals of x^2, y^2, z^2.
  bool m_bValidSecondMoments = false;
  double m_world_xx = 0.0, m_world_yy = 0.0, m_world_zz = 0.0;
  // Integrals of xy, yz, zx.
  bool m_bValidProductMoments = false;
  double m_world_xy = 0.0, m_world_yz = 0.0, m_world_zx = 0.0;

  // Signed volume; 0 unless this holds a valid volume.
  double Volume() const { return (m_mass_type == volume_mass && m_bValidMass) ? m_mass : 0.0; }
  // Unset point unless the centroid is valid.
  ON_3dPoint Centroid() const {
    return m_bValidCentroid ? ON_3dPoint(m_x0, m_y0, m_z0) : ON_3dPoint::UnsetPoint;
  }
  void Create() { *this = ON_MassProperties(); }
};
