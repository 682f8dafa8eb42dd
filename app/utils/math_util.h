#pragma once
// Numeric and plane-geometry functions, none with side effects.
#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace math_util {

inline constexpr int DEFAULT_SCREEN_SIDE_LEFT = 1;
inline constexpr int DEFAULT_SCREEN_SIDE_RIGHT = 2;
inline constexpr int DEFAULT_SCREEN_SIDE_UP = 3;
inline constexpr int DEFAULT_SCREEN_SIDE_DOWN = 4;

struct Point {
    double x = 0, y = 0;
};
struct Box {
    double minx = 0, maxx = 0, miny = 0, maxy = 0, minz = 0, maxz = 0;
};
// A 4 x 4 matrix in column order: elements 0 to 3 are the first column.
using Matrix = std::array<double, 16>;

struct ScreenEdgePoint {
    double x = 0, y = 0;
    int side = 0;  // one of DEFAULT_SCREEN_SIDE_*
};

// The whole part of x, truncated toward zero: 2.7 gives 2, -2.7 gives -2.
double getIntPart(double x);
// True when the boxes overlap; touching on a y face counts, touching on an x or z face does not.
bool isIntersectsBox(const std::optional<Box>& box1, const std::optional<Box>& box2);
// The angle (degrees) mirrored left to right: 30 gives 150, -30 gives -150.
double caclLeftAngle(double angle);
// Direction from point 1 to point 2 plus 180 degrees: above 0, up to 360.
double caclAngle(double x1, double y1, double x2, double y2);
// The difference of two angles folded into 0 to 180.
double angleDiff(double first, double second);
// Direction from start to end in degrees, counter-clockwise from the x axis: above -180, up to 180.
double pointRotate(Point start, Point end);
// The cross product (a - c) x (b - c).
double mult(Point a, Point b, Point c);
// The crossing point of the lines p1-p2 and p3-p4.
std::pair<double, double> cross(Point p1, Point p2, Point p3, Point p4);
// True when the segments aa-bb and cc-dd meet (touching counts).
bool intersect(Point aa, Point bb, Point cc, Point dd);
// The crossing points (at most two) of a segment with a rectangle's top, bottom, left and right edges,
// in that order; the rectangle is given by its left-top, left-down, right-top and right-down corners.
std::vector<Point> interRect(Point point1, Point point2, double ltx, double lty, double ldx, double ldy, double rtx,
                             double rty, double rdx, double rdy);
// Where the line x = (y - cy) * k + cx through the screen's centre leaves the screen on the side of
// (x0, y0): bottom, top, left, then right are tried; nothing when none fits.
std::optional<ScreenEdgePoint> calcIntersectionWithScreenByPoint(double x0, double y0, double k);
// The same with the screen size given.
std::optional<ScreenEdgePoint> calcIntersectionWithScreenByPoint(double x0, double y0, double k, double width,
                                                                 double height);
// m1 x m2.
Matrix multiplyMatrix(const Matrix& m1, const Matrix& m2);

}  // namespace math_util
