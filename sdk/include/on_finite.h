// The finiteness rule: the numbers that geometry in a document may hold.
//
// - Positions (control points, vertices, points, plane and arc origins,
//   radii): finite and within +-ON_MODEL_LIMIT units.
// - Parameters (knots, domains, angles, polyline parameters): finite,
//   within +-ON_PARAMETER_LIMIT, domains increasing.
// - Weights: finite and positive.
// - Directions (normals, plane axes): finite.
// Every geometry entering a document (added, replaced, transformed, read
// from a file or imported) is held to it; a document never holds inf or NaN.
#pragma once

#include <string>

#include "on_geometry.h"

constexpr double ON_MODEL_LIMIT = 1.0e7;
constexpr double ON_PARAMETER_LIMIT = 1.0e12;

// True when g obeys the rule; otherwise *why (may be null) names the first
// number that breaks it ("control point 3 is not finite", "a vertex lies
// beyond the model limit of 1e+07 units").
bool ON_IsFiniteGeometry(const ON_Geometry& g, std::string* why = nullptr);
bool ON_IsFinitePlane(const ON_Plane& p, std::string* why = nullptr);
