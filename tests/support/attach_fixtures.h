// Fixtures of the attach tests: control-point picks, turn reports, a
// command that presses Escape at a later poll, and meshes with known shapes.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support.h"

namespace afx {

// "pick NAME/cv:0,0 ... NAME/cv:n-1,n-1": every control point of an n x n net.
std::string AllCvs(const char* name, int n = 4);
// "pick NAME/cv:1,1 ... NAME/cv:n-2,n-2": the control points off the edges.
std::string InnerCvs(const char* name, int n);
// The turn report of turn j with largest move r ("1.000000").
std::string Report(int j, const char* r, bool escape_hint = true);
// Every control point (i, j) of an n x n net owner at (i, j, z).
void ExpectAllAt(const CRhinoObject* owner, double z, int n = 4);
// A test command "EscapeAtPoll" that presses Escape at the n-th wait after
// it (the loop polls once before each turn).
std::unique_ptr<jtest::TestCommand> EscapeAtPoll(int n);
// Two triangles over [lo, hi]^2 at height z, split along x + y = lo + hi.
ON_Mesh PlaneMesh(double lo, double hi, double z);
// DOME: P5 (5 x 5 bicubic over [0, 2]^2) with CV(i, j) at height
// 1 - 0.1 ((i - 2)^2 + (j - 2)^2): 1 in the middle, 0.2 at the corners.
ON_NurbsSurface Dome();
// Checks DOME's owner after one attach turn on its inner control points:
// each inner G at G + move(G, B, n), B the dome's point nearest G by the
// engine's own search of the whole surface and n the unit normal there;
// the edge control points where they were. Within 1e-9.
using DomeMove = std::function<ON_3dVector(const ON_3dPoint& G, const ON_3dPoint& B, const ON_3dVector& n)>;
void ExpectDomeTurn(const CRhinoObject* owner, const DomeMove& move);
// Sphere of radius r about c: rings x segments, vertices on the sphere,
// outward faces, triangles at the poles.
ON_Mesh SphereMesh(double r, int rings, int segments, const ON_3dPoint& c = ON_3dPoint(0, 0, 0));

}  // namespace afx
