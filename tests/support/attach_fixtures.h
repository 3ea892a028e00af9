// Fixtures of the attach tests: control-point picks, turn reports, a
// command that presses Escape at a later poll, and meshes with known shapes.
#pragma once

#include <memory>
#include <string>

#include "support.h"

namespace afx {

// "pick NAME/cv:0,0 ... NAME/cv:n-1,n-1": every control point of an n x n net.
std::string AllCvs(const char* name, int n = 4);
// The turn report of turn j with largest move r ("1.000000").
std::string Report(int j, const char* r, bool escape_hint = true);
// Every control point (i, j) of an n x n net owner at (i, j, z).
void ExpectAllAt(const CRhinoObject* owner, double z, int n = 4);
// A test command "EscapeAtPoll" that presses Escape at the n-th wait after
// it (the loop polls once before each turn).
std::unique_ptr<jtest::TestCommand> EscapeAtPoll(int n);
// Two triangles over [lo, hi]^2 at height z, split along x + y = lo + hi.
ON_Mesh PlaneMesh(double lo, double hi, double z);
// Sphere of radius r about c: rings x segments, vertices on the sphere,
// outward faces, triangles at the poles.
ON_Mesh SphereMesh(double r, int rings, int segments, const ON_3dPoint& c = ON_3dPoint(0, 0, 0));

}  // namespace afx
