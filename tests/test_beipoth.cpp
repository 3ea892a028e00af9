// Beipoth: random nudge of surfaces and polysurfaces.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "support.h"

namespace {

using jtest::HostTest;

// 1700000000 draws r = (28462, 1027, 22663): r3 and r2 odd, r1 even, so the
// three rotations take the signs -, +, -.
const long long kTime = 1700000000;

// The platform generator, seeded as the command seeds it for each object.
struct Draw {
  int r[3];
  explicit Draw(long long t) {
    uint32_t seed = (uint32_t)t;
    for (int& x : r) {
      seed = seed * 214013u + 2531011u;
      x = (int)((seed >> 16) & 0x7FFF);
    }
  }
};

// The move of the object at pick position i: d along the i-th rotation of
// (r1, r2, r3), signed by the parity of r3, r1 or r2.
ON_3dVector ExpectedMove(const Draw& n, int i, double d) {
  const int r1 = n.r[0], r2 = n.r[1], r3 = n.r[2];
  double x, y, z, s;
  switch (i % 3) {
    case 0: s = r3 % 2 ? -1 : 1; x = r1; y = r2; z = r3; break;
    case 1: s = r1 % 2 ? -1 : 1; x = r2; y = r3; z = r1; break;
    default: s = r2 % 2 ? -1 : 1; x = r3; y = r1; z = r2; break;
  }
  const double len = std::sqrt(x * x + y * y + z * z);
  return ON_3dVector(d * s * x / len, d * s * y / len, d * s * z / len);
}

std::string ExpectedText(const Draw& n, const ON_3dVector& m) {
  char buf[256];
  snprintf(buf, sizeof buf, "rand[1]=%d,rand[2]=%d,rand[3]=%d,Movefactor x=%g,y=%g,z=%g,vectorlength=%g", n.r[0],
           n.r[1], n.r[2], m.x, m.y, m.z, std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z));
  return buf;
}

ON_3dPoint MinCorner(const CRhinoObject* o) {
  ON_BoundingBox b = o->BoundingBox();
  return b.m_min;
}

class BeipothTest : public HostTest {
 protected:
  // Three surfaces and a box polysurface, picked in this order.
  void AddFour() {
    AddPlane("a", ON_Plane::World_xy, {0, 4}, {0, 3});
    AddPlane("b", ON_Plane(ON_3dPoint(10, 0, 0), ON_3dVector(0, 0, 1)), {0, 2}, {0, 2});
    AddPlane("c", ON_Plane(ON_3dPoint(0, 10, 5), ON_3dVector(1, 0, 0)), {-1, 1}, {-1, 1});
    AddBox("box", {20, 20, 0}, {22, 23, 4});
    for (const char* name : {"a", "b", "c", "box"}) before.push_back(MinCorner(Named(name)));
  }
  // Runs Beipoth on the four with a distance answer; returns the script's code.
  int Nudge(const char* distance) {
    return Run({"Time 1700000000", "Beipoth", "pick a b c box", "Enter", distance});
  }
  std::vector<ON_3dPoint> before;
};

TEST_F(BeipothTest, EnterMovesEveryObjectByTheDefaultAlongItsRotation) {
  AddFour();
  ASSERT_EQ(Nudge("Enter"), 0) << Output();
  EXPECT_EQ(LastResult(), CRhinoCommand::success);

  const Draw n(kTime);
  std::string printed;
  const char* names[] = {"a", "b", "c", "box"};
  for (int i = 0; i < 4; i++) {
    SCOPED_TRACE(names[i]);
    const ON_3dVector m = ExpectedMove(n, i, 0.01);
    printed += ExpectedText(n, m);
    const CRhinoObject* o = Named(names[i]);
    ASSERT_NE(o, nullptr);
    const ON_3dPoint now = MinCorner(o);
    EXPECT_NEAR(now.x - before[i].x, m.x, 1e-12);
    EXPECT_NEAR(now.y - before[i].y, m.y, 1e-12);
    EXPECT_NEAR(now.z - before[i].z, m.z, 1e-12);
    EXPECT_NEAR(now.DistanceTo(before[i]), 0.01, 1e-12);
  }
  // The lines run on without line breaks, one object after the other.
  EXPECT_NE(Output().find(printed), std::string::npos) << Output();
  // Same second: the fourth object repeats the first one's move.
  EXPECT_NEAR((MinCorner(Named("box")) - before[3]).Length(), 0.01, 1e-12);
  const ON_3dVector first = MinCorner(Named("a")) - before[0], fourth = MinCorner(Named("box")) - before[3];
  EXPECT_NEAR((first - fourth).Length(), 0.0, 1e-12);
  // The first and third rotation take the minus sign at this time.
  EXPECT_LT(first.x, 0);
  EXPECT_GT((MinCorner(Named("b")) - before[1]).x, 0);
  // The moved objects replace the picked ones.
  EXPECT_EQ(Live().size(), 4u);
}

TEST_F(BeipothTest, ZeroAndNegativeDistances) {
  const struct {
    const char* typed;
    double d;
  } cases[] = {{"0", 0.0}, {"-0.5", -0.5}, {"2", 2.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    before.clear();
    for (CRhinoObject* o : Live()) Doc().DeleteObject(o);
    AddFour();
    const ON_UUID old_id = Named("a")->Id();
    Host().ClearOutput();
    ASSERT_EQ(Nudge(c.typed), 0) << Output();
    const Draw n(kTime);
    const char* names[] = {"a", "b", "c", "box"};
    for (int i = 0; i < 4; i++) {
      const ON_3dVector m = ExpectedMove(n, i, c.d);
      EXPECT_NE(Output().find(ExpectedText(n, m)), std::string::npos) << Output();
      const ON_3dPoint now = MinCorner(Named(names[i]));
      EXPECT_NEAR((now - before[i] - m).Length(), 0.0, 1e-12) << names[i];
      EXPECT_NEAR(now.DistanceTo(before[i]), std::fabs(c.d), 1e-12) << names[i];
    }
    // Even a zero move replaces the object with a copy.
    EXPECT_TRUE(Doc().LookupObject(old_id) == nullptr || Doc().LookupObject(old_id)->IsDeleted());
    // Against the positive direction for a negative distance.
    if (c.d < 0) {
      EXPECT_GT((MinCorner(Named("a")) - before[0]).x, 0);
    }
    EXPECT_NE(Output().find(std::string("vectorlength=") + (c.d == 0 ? "0" : c.d < 0 ? "0.5" : "2")),
              std::string::npos);
  }
}

TEST_F(BeipothTest, EachSecondReseeds) {
  AddFour();
  ASSERT_EQ(Run({"Time 1700000003", "Beipoth", "pick a", "Enter", "Enter"}), 0);
  const Draw n(1700000003);
  EXPECT_NE(Output().find(ExpectedText(n, ExpectedMove(n, 0, 0.01))), std::string::npos) << Output();
  EXPECT_NEAR((MinCorner(Named("a")) - before[0] - ExpectedMove(n, 0, 0.01)).Length(), 0.0, 1e-12);
}

TEST_F(BeipothTest, LeavingAPromptMovesNothing) {
  AddFour();
  const struct {
    std::vector<std::string> lines;
    CRhinoCommand::result result;
  } cases[] = {
      {{"Beipoth => failure", "Esc"}, CRhinoCommand::failure},
      {{"Beipoth => failure", "Enter"}, CRhinoCommand::failure},
      {{"Beipoth => cancel", "pick a b", "Enter", "Esc"}, CRhinoCommand::cancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines.back());
    Host().ClearOutput();
    EXPECT_EQ(Run(c.lines), 0) << Output();
    EXPECT_EQ(LastResult(), c.result);
    EXPECT_EQ(Output().find("rand["), std::string::npos);
    const char* names[] = {"a", "b", "c", "box"};
    for (int i = 0; i < 4; i++) EXPECT_EQ(MinCorner(Named(names[i])).DistanceTo(before[i]), 0.0) << names[i];
  }
}

TEST_F(BeipothTest, CurvesAreNotTaken) {
  AddFour();
  AddLine("line", {0, 0, 0}, {1, 1, 0});
  ASSERT_EQ(Run({"Time 1700000000", "Beipoth", "pick line", "pick a", "Enter", "Enter"}), 0) << Output();
  EXPECT_NE(Output().find("cannot be picked"), std::string::npos);
  const CRhinoCurveObject* line = dynamic_cast<const CRhinoCurveObject*>(Named("line"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Curve()->PointAtStart().DistanceTo(ON_3dPoint(0, 0, 0)), 0.0);
  EXPECT_NEAR(MinCorner(Named("a")).DistanceTo(before[0]), 0.01, 1e-12);
}

}  // namespace
