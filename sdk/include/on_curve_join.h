// Joining curves end to end into chains.
#pragma once

#include "on_geometry.h"

// Joins the curves whose ends meet within join_tol into chains, directions
// not preserved: a piece is reversed where its chain needs it. Each chain
// becomes one new curve appended to out_curves (owned by the caller): a copy
// of a curve that meets nothing, otherwise a polycurve of copies of its
// pieces in chain order, ends snapped together (a piece whose kind cannot
// move an end, such as a polyline, in its NURBS form). A chain whose two
// ends meet is closed. Null, invalid and zero-length pieces are left out, so
// such input gives no curve or several, never a fault; where more than two
// ends meet at one place a chain ends there. Returns the number of curves
// appended (0 with a tolerance that is not a finite number).
// Unlike RhinoMergeCurves (rhino_brepops.h), which shares its way of building
// a chain: it leaves out pieces no longer than the tolerance, stops a chain
// where more than two ends meet, never closes a single piece, and cannot keep
// directions; chains come in the engine's wire order, unjoined pieces last.
int ON_JoinCurves(const ON_SimpleArray<const ON_Curve*>& in_curves, ON_SimpleArray<ON_Curve*>& out_curves,
                  double join_tol);
