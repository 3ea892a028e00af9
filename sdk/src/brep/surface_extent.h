// The extremes of a B-spline or Bezier surface that a grid of samples can
// miss: its Bezier patches are halved where their control points, which
// hold the surface, reach past the box, so a narrow peak between samples is
// found. Private to the layer.
#pragma once

#include <BRepAdaptor_Surface.hxx>
#include <Bnd_Box.hxx>

namespace brepext {

// Adds to `box` the surface's greatest and least point in each world
// coordinate over the adaptor's parameter box, to within a rounding-sized
// gap of the control points; every point added lies on the surface. The box
// only grows. False (the box as it was, or grown by points of the surface)
// when the surface is of another kind, a weight is not positive or the
// search runs past its limit: then the caller's samples are all there is.
bool AddNetExtent(const BRepAdaptor_Surface& s, Bnd_Box& box);

}  // namespace brepext
