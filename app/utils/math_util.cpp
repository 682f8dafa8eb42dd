/*
 * Works on plain numbers, points, boxes and matrices; only the shorter screen-edge overload reads
 * outside state, taking the window size from the director before handing over to the other.
 * Finding where a segment crosses a rectangle goes in two steps: a side test decides whether two
 * segments meet, and only then is the crossing of their lines computed. Angles are in degrees.
 */
#include "app/utils/math_util.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/director.h"

namespace math_util {

double getIntPart(double x) {
    if (x <= 0) return std::ceil(x);
    // For positive x the ceiling is one too high unless x is whole: 2.7 gives 3 and then 2, while
    // 3 stays 3.
    double up = std::ceil(x);
    return up == x ? x : up - 1;
}

bool isIntersectsBox(const std::optional<Box>& box1, const std::optional<Box>& box2) {
    if (!box1 || !box2) return false;
    const Box& a = *box1;
    const Box& b = *box2;
    // Compares twice the distance of the centres with the sum of the heights, which avoids
    // halving. For y ranges 0 to 2 and 2 to 4 it is 4 > 4, so touching passes.
    if (std::abs((a.maxy + a.miny) - (b.maxy + b.miny)) > (a.maxy - a.miny) + (b.maxy - b.miny)) return false;
    return !(a.maxx <= b.minx || b.maxx <= a.minx || a.maxz <= b.minz || b.maxz <= a.minz);
}

double caclLeftAngle(double angle) { return angle < 0 ? std::abs(angle) - 180 : 180 - std::abs(angle); }

double pointRotate(Point start, Point end) {
    double dx = end.x - start.x;
    double dy = end.y - start.y;
    if (dy == 0 && dx < 0) return 180;
    // The arc cosine gives 0 to 180 and cannot tell up from down, so the sign of dy decides:
    // straight down gives 90, then -90.
    double degrees = std::acos(dx / std::sqrt(dx * dx + dy * dy)) * 180.0 / std::numbers::pi;
    return dy < 0 ? -degrees : degrees;
}

double caclAngle(double x1, double y1, double x2, double y2) { return pointRotate({x1, y1}, {x2, y2}) + 180; }

double angleDiff(double first, double second) {
    double d = std::abs(first - second);
    // Takes the shorter way round, for angles at most 360 apart: 350 and 10 differ by 340, which
    // becomes 20.
    return d > 180 ? 360 - d : d;
}

double mult(Point a, Point b, Point c) { return (a.x - c.x) * (b.y - c.y) - (b.x - c.x) * (a.y - c.y); }

std::pair<double, double> cross(Point p1, Point p2, Point p3, Point p4) {
    Point e{p2.x - p1.x, p2.y - p1.y};
    Point f{p4.x - p3.x, p4.y - p3.y};
    // k is the cross product of the two directions. For (0,0)-(2,2) and (0,2)-(2,0), k is -8, a is
    // 0 and b is -4, which gives the point (1, 1).
    double k = e.x * f.y - e.y * f.x;
    double a = p1.x * e.y - p1.y * e.x;
    double b = p3.x * f.y - p3.y * f.x;
    return {(b * e.x - a * f.x) / k, (b * e.y - a * f.y) / k};
}

bool intersect(Point aa, Point bb, Point cc, Point dd) {
    // Segments on one line but apart give zero in both side tests below, so only these range
    // checks reject them.
    if (std::max(aa.x, bb.x) < std::min(cc.x, dd.x) || std::max(cc.x, dd.x) < std::min(aa.x, bb.x)) return false;
    if (std::max(aa.y, bb.y) < std::min(cc.y, dd.y) || std::max(cc.y, dd.y) < std::min(aa.y, bb.y)) return false;
    // The argument order makes the product positive when cc and dd lie on opposite sides of aa-bb,
    // and zero when an end lies on that line.
    if (mult(cc, bb, aa) * mult(bb, dd, aa) < 0) return false;
    if (mult(aa, dd, cc) * mult(dd, bb, cc) < 0) return false;
    return true;
}

std::vector<Point> interRect(Point point1, Point point2, double ltx, double lty, double ldx, double ldy, double rtx,
                             double rty, double rdx, double rdy) {
    const Point leftTop{ltx, lty}, leftDown{ldx, ldy}, rightTop{rtx, rty}, rightDown{rdx, rdy};
    const std::pair<Point, Point> edges[] = {
        {leftTop, rightTop}, {leftDown, rightDown}, {leftDown, leftTop}, {rightDown, rightTop}};
    std::vector<Point> points;
    for (auto& [from, to] : edges) {
        // A diagonal through two opposite corners touches all four edges; stopping at two keeps
        // the top and bottom hits, which are those corners.
        if (points.size() >= 2) break;
        if (!intersect(point1, point2, from, to)) continue;
        auto [x, y] = cross(point1, point2, from, to);
        points.push_back({x, y});
    }
    return points;
}

std::optional<ScreenEdgePoint> calcIntersectionWithScreenByPoint(double x0, double y0, double k) {
    engine::Size screen = engine::Director::instance().getWinSize();
    return calcIntersectionWithScreenByPoint(x0, y0, k, screen.width, screen.height);
}

std::optional<ScreenEdgePoint> calcIntersectionWithScreenByPoint(double x0, double y0, double k, double width,
                                                                 double height) {
    const double cx = width / 2, cy = height / 2;
    // k is the change in x per unit of y: at 800 by 600 with k = 0.5 the bottom edge is met at
    // -300 * 0.5 + 400 = 250.
    double x = (0 - cy) * k + cx;
    if (x >= 0 && x <= width && y0 < 0) return ScreenEdgePoint{x, 0, DEFAULT_SCREEN_SIDE_DOWN};
    x = (height - cy) * k + cx;
    if (x >= 0 && x <= width && y0 > 0) return ScreenEdgePoint{x, height, DEFAULT_SCREEN_SIDE_UP};
    // With k = 0 this quotient is not finite, and the range tests on y then reject both sides.
    double y = (0 - cx) / k + cy;
    if (y >= 0 && y <= height && (x0 - 0) * (0 - cx) >= 0 && (y0 - y) * (y - cy) >= 0)
        return ScreenEdgePoint{0, y, DEFAULT_SCREEN_SIDE_LEFT};
    y = (width - cx) / k + cy;
    if (y >= 0 && y <= height && (x0 - width) * (width - cx) >= 0 && (y0 - y) * (y - cy) >= 0)
        return ScreenEdgePoint{width, y, DEFAULT_SCREEN_SIDE_RIGHT};
    return std::nullopt;
}

Matrix multiplyMatrix(const Matrix& m1, const Matrix& m2) {
    Matrix product{};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            double sum = 0;
            // Row r of column c is stored at c * 4 + r, so row 2 of column 1 is element 6.
            for (int k = 0; k < 4; ++k) sum += m1[k * 4 + row] * m2[column * 4 + k];
            product[column * 4 + row] = sum;
        }
    return product;
}

}  // namespace math_util
