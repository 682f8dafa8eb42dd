/*
 * Pins the geometry helpers with small figures that can be worked out by hand: truncation, angles
 * in degrees, box and segment tests, screen edge crossings and 4 by 4 matrices. Much of it
 * concerns borders, such as touching faces, shared end points and a point exactly on the screen
 * edge. Functions that may find no crossing return an empty list or an empty optional.
 */
#include "app/utils/math_util.h"

#include <gtest/gtest.h>

using namespace math_util;

TEST(MathUtilTest, GetIntPartTruncatesTowardZero) {
    const std::pair<double, double> cases[] = {{2.7, 2}, {-2.7, -2}, {5, 5}, {3.0, 3}, {-0.5, 0}, {0, 0}, {0.999, 0}};
    for (auto [x, whole] : cases) EXPECT_EQ(getIntPart(x), whole) << x;
    // A whole number far beyond 32 bits must come back unchanged, so the result cannot pass
    // through a 32-bit integer.
    EXPECT_EQ(getIntPart(1767225600123.0), 1767225600123.0);
}

TEST(MathUtilTest, AnglesMirrorTurnAndFold) {
    // Mirroring keeps the sign: 30 becomes 180 - 30 = 150 and -30 becomes -180 + 30 = -150, with 0
    // going to the positive side.
    EXPECT_DOUBLE_EQ(caclLeftAngle(30), 150);
    EXPECT_DOUBLE_EQ(caclLeftAngle(-30), -150);
    EXPECT_DOUBLE_EQ(caclLeftAngle(0), 180);
    // The plain difference is 340; anything above 180 is folded to the shorter way round, 360 -
    // 340 = 20.
    EXPECT_DOUBLE_EQ(angleDiff(350, 10), 20);
    EXPECT_DOUBLE_EQ(angleDiff(10, 100), 90);
    EXPECT_DOUBLE_EQ(angleDiff(0, 180), 180);
    EXPECT_DOUBLE_EQ(pointRotate({0, 0}, {1, 0}), 0);
    EXPECT_DOUBLE_EQ(pointRotate({0, 0}, {0, 2}), 90);
    EXPECT_DOUBLE_EQ(pointRotate({0, 0}, {-3, 0}), 180);
    EXPECT_DOUBLE_EQ(pointRotate({0, 0}, {0, -1}), -90);
    EXPECT_NEAR(pointRotate({1, 1}, {0, 0}), -135, 1e-9);
    // The same two points give -135 from pointRotate, so the two angle functions cannot be
    // exchanged.
    EXPECT_NEAR(caclAngle(1, 1, 0, 0), 45, 1e-9);
    EXPECT_DOUBLE_EQ(caclAngle(0, 0, -1, 0), 360);
}

TEST(MathUtilTest, BoxesOverlapButTouchingCountsOnlyOnAYFace) {
    // The values are a low and a high bound for x, then y, then z.
    const Box unit{0, 1, 0, 1, 0, 1};
    EXPECT_TRUE(isIntersectsBox(unit, Box{0.5, 1.5, 0.5, 1.5, 0.5, 1.5}));
    EXPECT_TRUE(isIntersectsBox(unit, Box{0, 1, 1, 2, 0, 1}));     // touching on y
    EXPECT_FALSE(isIntersectsBox(unit, Box{1, 2, 0, 1, 0, 1}));    // touching on x
    EXPECT_FALSE(isIntersectsBox(unit, Box{0, 1, 0, 1, 1, 2}));    // touching on z
    EXPECT_FALSE(isIntersectsBox(unit, Box{0, 1, 1.1, 2, 0, 1}));  // apart on y
    // An absent box overlaps nothing.
    EXPECT_FALSE(isIntersectsBox(unit, std::nullopt));
}

TEST(MathUtilTest, SegmentsMeetWhenTheyCrossOrTouch) {
    EXPECT_TRUE(intersect({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_TRUE(intersect({0, 0}, {1, 0}, {1, 0}, {1, 1}));    // sharing an end point
    EXPECT_FALSE(intersect({0, 0}, {2, 0}, {0, 1}, {2, 1}));   // parallel, one above the other
    EXPECT_FALSE(intersect({0, 0}, {1, 1}, {2, 0}, {3, -5}));  // boxes apart
    // The bounding boxes do overlap here, so only the side test can reject the pair: (3, 0) and
    // (4, 1) both lie below the diagonal.
    EXPECT_FALSE(intersect({0, 0}, {4, 4}, {3, 0}, {4, 1}));   // both ends on one side
    // The third point is the origin of the cross product: 1 * 1 - 0 * 0 = 1, positive for a
    // counterclockwise turn.
    EXPECT_DOUBLE_EQ(mult({1, 0}, {0, 1}, {0, 0}), 1);
    auto [x, y] = cross({0, 0}, {2, 2}, {0, 2}, {2, 0});
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
}

TEST(MathUtilTest, ASegmentCrossesARectangleAtMostTwice) {
    // Rectangle 0..10 x 0..10 given by its corners: left-top, left-down, right-top, right-down.
    auto points = interRect({5, -5}, {5, 15}, 0, 10, 0, 0, 10, 10, 10, 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].y, 10);  // the top edge is tried first
    EXPECT_DOUBLE_EQ(points[1].y, 0);
    // A segment wholly inside touches no edge, so the list is empty.
    EXPECT_TRUE(interRect({1, 1}, {2, 2}, 0, 10, 0, 0, 10, 10, 10, 0).empty());
    auto corner = interRect({-5, 15}, {5, 5}, 0, 10, 0, 0, 10, 10, 10, 0);
    // Two entries do not mean two different points: both are (0, 10) here.
    ASSERT_EQ(corner.size(), 2u);  // through the left-top corner: listed for the top and the left edge
    EXPECT_DOUBLE_EQ(corner[0].x, 0);
    EXPECT_DOUBLE_EQ(corner[1].x, 0);
}

TEST(MathUtilTest, TheLineThroughTheCentreLeavesTheScreenOnThePointsSide) {
    // Screen 200 x 100, centre (100, 50).
    auto down = calcIntersectionWithScreenByPoint(100, -10, 0, 200, 100);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->side, DEFAULT_SCREEN_SIDE_DOWN);
    EXPECT_DOUBLE_EQ(down->x, 100);
    auto up = calcIntersectionWithScreenByPoint(120, 200, 0.5, 200, 100);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->side, DEFAULT_SCREEN_SIDE_UP);
    EXPECT_DOUBLE_EQ(up->x, 125);
    auto left = calcIntersectionWithScreenByPoint(-50, 70, -10, 200, 100);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->side, DEFAULT_SCREEN_SIDE_LEFT);
    EXPECT_DOUBLE_EQ(left->y, 60);
    auto right = calcIntersectionWithScreenByPoint(300, 60, 10, 200, 100);
    ASSERT_TRUE(right);
    EXPECT_EQ(right->side, DEFAULT_SCREEN_SIDE_RIGHT);
    EXPECT_DOUBLE_EQ(right->y, 60);
    // A point exactly on the border is not beyond it, so no side is chosen.
    EXPECT_FALSE(calcIntersectionWithScreenByPoint(100, 0, 0, 200, 100));  // on no side
}

TEST(MathUtilTest, MatricesMultiplyInColumnOrder) {
    Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix translate = identity;
    // Elements are stored column by column, so column 4 starts at index 3 * 4 = 12.
    translate[12] = 5;  // column 4, row 1
    translate[13] = 7;
    Matrix scale = identity;
    scale[0] = 2;
    Matrix m1 = translate, m2 = scale;
    Matrix product = multiplyMatrix(m1, m2);
    EXPECT_EQ(m1, translate);  // arguments unchanged
    EXPECT_EQ(product[0], 2);
    EXPECT_EQ(product[12], 5);
    EXPECT_EQ(product[13], 7);
    Matrix reversed = multiplyMatrix(scale, translate);
    // The order of the arguments matters: with the scale first, the shift of 5 is doubled to 10,
    // while the product above keeps it at 5.
    EXPECT_EQ(reversed[12], 10);  // the scale applies to the translation
    EXPECT_EQ(multiplyMatrix(identity, product), product);
}
