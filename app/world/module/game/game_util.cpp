/*
 * Reads and checks the payline table and turns its records into line geometry. readPaylineTable
 * parses the file and checkPaylineTable accepts it whole or not at all, so the geometry code can
 * index a record without further tests. lineVertices or lineVerticesByBtn gives seven points: a
 * left end, one per column and a right end. computeLineRectPoint cuts such a line at the frames of
 * its leading cells, clippedSegments pairs the points into the pieces to draw, and newLine draws
 * one piece.
 */
#include "app/world/module/game/game_util.h"

#include <cmath>
#include <limits>

#include "app/define/sound_define.h"
#include "app/world/base/BaseWnd.h"
#include "engine/base/log.h"
#include "engine/platform/file_utils.h"
#include "engine/ui/widget.h"

using nlohmann::json;

namespace game_util {

// The listener keeps the callback as long as the button keeps the listener, so whatever the
// callback captures by reference or pointer must live that long.
void addBtnClickEvent(const engine::NodePtr& btn, std::function<void()> callback) {
    auto widget = std::dynamic_pointer_cast<engine::ui::Widget>(btn);
    if (!widget) return;
    widget->setTouchEnabled(true);
    widget->addTouchEventListener(
        [callback = std::move(callback)](engine::ui::Widget&, engine::ui::TouchEventType type) {
            if (type != engine::ui::TouchEventType::Ended) return;
            BaseWnd::PlayMusic(CLICK_SOUND);
            if (callback) callback();
        });
}

// Rounds up to the 1-based row of a cell numbered row by row: cell 7 with 5 per row gives (7 + 4)
// / 5 = 2.
int getLinePos(int index, int num) { return num > 0 ? (index + num - 1) / num : 0; }

// The 1-based column: cell 7 of 5 per row is in column 2, and cell 10, whose remainder is 0, is in
// column 5.
int getColumn(int index, int num) {
    if (num <= 0) return 0;
    const int c = index % num;
    return c == 0 ? num : c;
}

// Gives the 1-based place of the record, the first one if an id occurs twice, and none for an id
// that is not text.
std::optional<int> getLineByKey(const std::vector<PaylineRecord>& array, const json& lineid) {
    if (!lineid.is_string()) return std::nullopt;
    const std::string key = lineid.get<std::string>();
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i].line_id == key) return static_cast<int>(i) + 1;
    return std::nullopt;
}

namespace {

using engine::Vec2;

// Both bounds are excluded. A line through a corner then takes the other branch, which arrives at
// the same corner.
bool inside(double v, double lo, double hi) { return lo < v && v < hi; }

// The slope from a to b; infinite (with the sign of the rise) for a vertical line.
double slope(Vec2 a, Vec2 b) {
    const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
    return dx == 0 ? std::copysign(std::numeric_limits<double>::infinity(), dy) : dy / dx;
}

// Where the line through p1 and p2 enters `r` (its left side, bottom or top).
Vec2 entryPoint(Vec2 p1, Vec2 p2, const LineRect& r) {
    // A flat line (slope between -1 and 1) is tried on the left side first, then on the bottom if
    // it rises or the top if it falls. From (0, 0) to (100, 50) with a frame from x 80 to 120 and
    // y 20 to 80, the slope is 0.5 and the height at x 80 is 40, so it enters at (80, 40).
    const double L = r.left, B = r.bottom, R = r.left + r.width, T = r.bottom + r.height;
    if (p1.y == p2.y) return {r.left, p2.y};
    const double g = slope(p1, p2);
    auto at = [](double x, double y) { return Vec2{static_cast<float>(x), static_cast<float>(y)}; };
    if (g > 0 && g < 1) {
        const double y = p1.y + g * (L - p1.x);
        return inside(y, B, T) ? at(L, y) : at(p1.x + (B - p1.y) / g, B);
    }
    if (g < 0 && g > -1) {
        const double y = p1.y + g * (L - p1.x);
        return inside(y, B, T) ? at(L, y) : at(p1.x + (T - p1.y) / g, T);
    }
    // A steep line is tried on the bottom or top first and on the left side after that. For a
    // vertical line the division by infinity gives 0, so x is p2.x; if that lies outside the
    // frame, the left side gives no finite height and LineRectPoint replaces the point.
    const double edge = g <= -1 ? T : B;
    const double x = p2.x + (edge - p2.y) / g;
    return inside(x, L, R) ? at(x, edge) : at(L, p2.y + g * (L - p2.x));
}

// Where the line through p2 and p3 leaves `r` (its right side, top or bottom).
Vec2 exitPoint(Vec2 p2, Vec2 p3, const LineRect& r) {
    // The mirror of entryPoint: right side first for a flat line, then top if it rises or bottom
    // if it falls. With the same frame, the line from (100, 50) to (200, 0) leaves at (120, 40).
    const double L = r.left, B = r.bottom, R = r.left + r.width, T = r.bottom + r.height;
    if (p2.y == p3.y) return {static_cast<float>(R), p2.y};
    const double g = slope(p2, p3);
    auto at = [](double x, double y) { return Vec2{static_cast<float>(x), static_cast<float>(y)}; };
    if (g > 0 && g < 1) {
        const double y = p2.y + g * (R - p2.x);
        return inside(y, B, T) ? at(R, y) : at(p2.x + (T - p2.y) / g, T);
    }
    if (g < 0 && g > -1) {
        const double y = p2.y + g * (R - p2.x);
        return inside(y, B, T) ? at(R, y) : at(p2.x + (B - p2.y) / g, B);
    }
    const double edge = g <= -1 ? B : T;
    const double x = p2.x + (edge - p2.y) / g;
    return inside(x, L, R) ? at(x, edge) : at(R, p2.y + g * (R - p2.x));
}

}  // namespace

// Adds exactly two points, entry then exit, when there is a frame. clippedSegments relies on that
// pairing, so a point that is not finite is replaced and not left out.
void LineRectPoint(std::vector<Vec2>& pointArray, Vec2 point_1, Vec2 point_2, Vec2 point_3,
                   const std::optional<LineRect>& rect) {
    if (!rect) return;
    // Two vertices one above the other make a vertical line that can miss the frame at no finite
    // point; the column's vertex stands in for it.
    auto finite = [&](Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y) ? p : point_2; };
    pointArray.push_back(finite(entryPoint(point_1, point_2, *rect)));
    pointArray.push_back(finite(exitPoint(point_2, point_3, *rect)));
}

// Cuts the line at the first k columns, k being the number of cells in indexs. The result is the
// left end, k entry and exit pairs, the vertices of the other columns and the right end: 7 + k
// points, so 10 for three cells.
std::vector<Vec2> computeLineRectPoint(const std::vector<Vec2>& points, const std::vector<LineRect>& rects,
                                       const std::vector<int>& indexs) {
    constexpr std::size_t kVertices = 7;
    if (points.size() != kVertices) return points;
    const std::size_t k = indexs.size();
    bool columnsInOrder = k <= 5 && rects.size() >= k;
    // Cell j + 1 must lie in column j + 1, without gaps: 6, 2, 8 are columns 1, 2, 3 and pass,
    // while 7, 3 start in column 2 and do not.
    for (std::size_t j = 0; columnsInOrder && j < k; ++j)
        columnsInOrder = getColumn(indexs[j], 5) == static_cast<int>(j) + 1;
    if (!columnsInOrder) return points;  // the pairing below would mismatch; the caller draws it whole
    std::vector<Vec2> out{points[0]};
    for (std::size_t j = 1; j <= k; ++j) LineRectPoint(out, points[j - 1], points[j], points[j + 1], rects[j - 1]);
    for (std::size_t j = k + 1; j <= 5; ++j) out.push_back(points[j]);
    out.push_back(points[6]);
    return out;
}

// Leaves out the stretch inside each frame. With k 3 and 10 points it gives 0-1, 2-3 and 4-5,
// which end at an entry, and then 6-7, 7-8 and 8-9 as an ordinary chain. k must be the number of
// frames really cut, so an uncut line needs k 0.
std::vector<std::pair<Vec2, Vec2>> clippedSegments(const std::vector<Vec2>& points, std::size_t k) {
    std::vector<std::pair<Vec2, Vec2>> out;
    if (points.size() < 2 * k + 1) k = 0;
    for (std::size_t p = 0; p < k; ++p) out.emplace_back(points[2 * p], points[2 * p + 1]);
    for (std::size_t p = 2 * k; p + 1 < points.size(); ++p) out.emplace_back(points[p], points[p + 1]);
    return out;
}

engine::Color4F colorOf(const std::array<int, 3>& rgb) {
    return {static_cast<float>(rgb[0]) / 255.0f, static_cast<float>(rgb[1]) / 255.0f,
            static_cast<float>(rgb[2]) / 255.0f, 1.0f};
}

// Draws two parallel strokes, the second 5 units higher before scaling, each in its own border
// colour. Without params the defaults of LineParams apply.
engine::DrawNodePtr newLine(std::pair<Vec2, Vec2> points, const std::optional<LineParams>& params) {
    const LineParams p = params.value_or(LineParams{});
    const Vec2 a{points.first.x * p.scale, points.first.y * p.scale};
    const Vec2 b{points.second.x * p.scale, points.second.y * p.scale};
    const Vec2 up{0, 5 * p.scale};
    auto node = engine::DrawNode::create();
    node->drawSegment(a, b, p.borderWidth / 2, p.borderColor);
    node->drawSegment(a + up, b + up, p.borderWidth / 2, p.borderColor2);
    return node;
}

// True when indexs is the beginning of line_pos, cell by cell; an empty list fits every line.
bool paylineEntryFits(const std::array<int, 5>& line_pos, const std::vector<int>& indexs) {
    if (indexs.size() > line_pos.size()) return false;
    for (std::size_t j = 0; j < indexs.size(); ++j)
        if (indexs[j] != line_pos[j]) return false;
    return true;
}

float lineOffset(int i) { return static_cast<float>((5 - ((i - 1) % 10 + 10) % 10) * 8); }

std::vector<Vec2> lineVertices(const PaylineRecord& line, int i, float w, float h, float mapX, float W) {
    const float d = lineOffset(i);
    std::vector<Vec2> v;
    auto height = [&](int j) { return (3.5f - static_cast<float>(getLinePos(line.line_pos[j - 1], 5))) * h + d; };
    v.emplace_back(0.0f, height(1));
    for (int j = 1; j <= 5; ++j) v.emplace_back(mapX + static_cast<float>(j - 1) * w, height(j));
    v.emplace_back(W, height(5));
    return v;
}

// Ties the line to its numbered button, whose height replaces the row height at the button's end.
// An index without a button falls back to lineVertices.
std::vector<Vec2> lineVerticesByBtn(const PaylineRecord& line, int i, const std::vector<Vec2>& buttons, int lineCount,
                                    float w, float h, float mapX, float W) {
    if (i < 1 || buttons.empty() || static_cast<std::size_t>(i) > buttons.size())
        return lineVertices(line, i, w, h, mapX, W);
    const Vec2 button = buttons[static_cast<std::size_t>(i - 1)];
    const float L = buttons.front().x;
    const float s = mapX - L;
    const float d = lineOffset(i);
    auto row = [&](int j) { return getLinePos(line.line_pos[static_cast<std::size_t>(j - 1)], 5); };
    auto columnX = [&](int j) { return s + static_cast<float>(j - 1) * w; };
    std::array<float, 5> y{};
    // A button left of the reels: the opening columns that share the first row take its height,
    // and the closing columns that share the last row take e. For rows 1, 1, 2, 3, 3 both a and b
    // are 2, so only column 3 keeps its row height. In a straight line a is 5 and the button's
    // height holds throughout.
    if (button.x < mapX) {
        const std::size_t twin = static_cast<std::size_t>(i) + 9;
        const float e = lineCount == 9 && twin <= buttons.size() ? buttons[twin - 1].y : 0.0f;
        int a = 1, b = 1;
        while (a < 5 && row(a + 1) == row(1)) ++a;
        while (b < 5 && row(5 - b) == row(5)) ++b;
        for (int j = 1; j <= 5; ++j)
            y[j - 1] = j <= a       ? button.y
                       : j <= 5 - b ? (3.5f - static_cast<float>(row(j))) * h + d
                                    : e;
        std::vector<Vec2> v{{L, button.y}};
        for (int j = 1; j <= 5; ++j) v.emplace_back(columnX(j), y[j - 1]);
        v.emplace_back(L + W, y[4]);
        return v;
    }
    // Otherwise the button's height is used for column 5 and the right end, and the first four
    // columns follow their rows.
    for (int j = 1; j <= 4; ++j) y[j - 1] = (4.0f - static_cast<float>(row(j))) * h + d;
    y[4] = button.y;
    std::vector<Vec2> v{{L, y[0]}};
    for (int j = 1; j <= 5; ++j) v.emplace_back(columnX(j), y[j - 1]);
    v.emplace_back(L + W, button.y);
    return v;
}

std::optional<long long> wholeNumber(const json& value) {
    if (value.is_number_integer()) {
        // An unsigned value above the signed maximum is refused here, since the conversion below
        // would not keep it.
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // 5.0 passes and 5.5 does not. Below this limit a double still holds every whole number
        // exactly, so the cast loses nothing.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
    }
    return std::nullopt;
}

namespace {

// Fills `out` from a list of `N` whole numbers each within [lo, hi]; false otherwise.
template <std::size_t N>
bool wholeList(const json& record, const char* key, int lo, int hi, std::array<int, N>& out) {
    // out may be partly filled when this returns false; checkPaylineTable then drops the record
    // along with the whole table.
    auto it = record.find(key);
    if (it == record.end() || !it->is_array() || it->size() != N) return false;
    for (std::size_t j = 0; j < N; ++j) {
        auto n = wholeNumber((*it)[j]);
        if (!n || *n < lo || *n > hi) return false;
        out[j] = static_cast<int>(*n);
    }
    return true;
}

}  // namespace

// Stops at the first bad record and refuses the table, naming the record by its 1-based number.
// line_id is read first so that the later messages can quote it.
std::optional<std::vector<PaylineRecord>> checkPaylineTable(const json& table, const std::string& file) {
    auto refuse = [&](const std::string& why) -> std::optional<std::vector<PaylineRecord>> {
        engine::logError("payline table " + file + ": " + why + "; the machine cannot be built");
        return std::nullopt;
    };
    if (!table.is_array()) return refuse("not a list of paylines");
    if (table.empty()) return refuse("no payline");
    std::vector<PaylineRecord> lines;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const json& record = table[i];
        const std::string where = "record " + std::to_string(i + 1);
        if (!record.is_object()) return refuse(where + " is not a record");
        PaylineRecord line;
        auto id = record.find("line_id");
        if (id == record.end() || !id->is_string()) return refuse(where + " has no text line_id");
        line.line_id = id->get<std::string>();
        if (!wholeList(record, "line_pos", 1, 15, line.line_pos))
            return refuse(where + " (" + line.line_id + "): line_pos is not five cells 1 to 15");
        // The geometry takes only the row from a cell and its column from the place in the list,
        // so the two must agree: cell 7 is valid in second place only.
        for (int j = 0; j < 5; ++j)
            if (getColumn(line.line_pos[j], 5) != j + 1)
                return refuse(where + " (" + line.line_id + "): cell " + std::to_string(line.line_pos[j]) +
                              " of line_pos is not in column " + std::to_string(j + 1));
        if (!wholeList(record, "line_color", 0, 255, line.line_color) ||
            !wholeList(record, "line_color2", 0, 255, line.line_color2))
            return refuse(where + " (" + line.line_id + "): a colour is not three whole numbers 0 to 255");
        lines.push_back(std::move(line));
    }
    return lines;
}

std::optional<std::vector<PaylineRecord>> readPaylineTable() {
    auto& files = engine::FileUtils::instance();
    const std::string path = files.fullPathForFilename(kPaylineTable);
    if (path.empty() || !files.isFileExist(path)) {
        engine::logError(std::string("payline table ") + kPaylineTable + " is missing; the machine cannot be built");
        return std::nullopt;
    }
    // The last argument turns parse exceptions off; bad text comes back as a discarded value,
    // which is tested next.
    const json table = json::parse(files.getStringFromFile(path), nullptr, false);
    if (table.is_discarded()) {
        engine::logError("payline table " + path + " is not JSON; the machine cannot be built");
        return std::nullopt;
    }
    return checkPaylineTable(table, path);
}

}  // namespace game_util
