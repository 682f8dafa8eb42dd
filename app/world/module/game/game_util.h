#pragma once
// The machine window's small shared helpers: the click wiring of its buttons, the cell-index
// arithmetic, the payline lookup, and the reading and checking of a machine's payline table.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/types.h"
#include "engine/core/node.h"
#include "engine/render/draw_node.h"

// One payline of data/game_theme_line.json.
struct PaylineRecord {
    std::string line_id;               // the key a spin reply names the payline by
    std::array<int, 5> line_pos{};     // element j is the payline's cell index in column j + 1
    std::array<int, 3> line_color{};   // lower stroke and frames, 0 to 255
    std::array<int, 3> line_color2{};  // upper stroke
};

namespace game_util {

inline constexpr const char* kPaylineTable = "data/game_theme_line.json";

// When a touch ends on the widget `btn`, plays the click sound (through the sound setting) and calls
// `callback`. Nothing for a node that is not a widget.
void addBtnClickEvent(const engine::NodePtr& btn, std::function<void()> callback);
// The row of a cell: `index` divided by `num`, rounded up.
int getLinePos(int index, int num);
// The column of a cell: `index` modulo `num`, 0 standing for `num`.
int getColumn(int index, int num);
// The 1-based position of the first payline whose key is `lineid`; none when no record has it.
std::optional<int> getLineByKey(const std::vector<PaylineRecord>& array, const nlohmann::json& lineid);
// The payline table of the document `table` read from `file`: an array of records, each with a text
// `line_id`, a `line_pos` of five whole numbers 1 to 15 whose element j lies in column j, and two
// colours of three whole numbers 0 to 255. Anything else refuses the whole table, with a log line
// naming the file and the record.
std::optional<std::vector<PaylineRecord>> checkPaylineTable(const nlohmann::json& table, const std::string& file);
// Reads `kPaylineTable` through the search paths and checks it; none (logged) when it is missing,
// undecodable or fails the check.
std::optional<std::vector<PaylineRecord>> readPaylineTable();
// How newLine draws: the width of each stroke, the lower and the upper stroke's colour, a scale of the points.
struct LineParams {
    float borderWidth = 1;
    engine::Color4F borderColor{0, 0, 0, 1};
    engine::Color4F borderColor2{0, 0, 0, 1};
    float scale = 1;
};
// A table colour (0 to 255 components), opaque.
engine::Color4F colorOf(const std::array<int, 3>& rgb);
// One two-tone segment: a stroke in borderColor between the points and one in borderColor2 between
// the same points 5 higher, each of radius borderWidth / 2; thin opaque black without `params`.
engine::DrawNodePtr newLine(std::pair<engine::Vec2, engine::Vec2> points, const std::optional<LineParams>& params = {});

// A frame around one cell: left, bottom, width and height in the reel background.
struct LineRect {
    float left = 0, bottom = 0, width = 0, height = 0;
};

// Appends to `pointArray` where the payline through `point_1`, `point_2` (this column's vertex) and
// `point_3` enters and leaves `rect`; nothing when there is no rectangle. Bounds compare strictly.
void LineRectPoint(std::vector<engine::Vec2>& pointArray, engine::Vec2 point_1, engine::Vec2 point_2,
                   engine::Vec2 point_3, const std::optional<LineRect>& rect);
// The points a payline is drawn through around the frames of a win on it: its left end, the entry and
// exit points of the frame of each of the entry's columns, the vertices of the columns after them and
// its right end. `points` are the payline's 7 vertices, `rects` the frames of the cells `indexs`, which
// must be the payline's first columns in order (see paylineEntryFits); otherwise the whole payline.
std::vector<engine::Vec2> computeLineRectPoint(const std::vector<engine::Vec2>& points,
                                               const std::vector<LineRect>& rects, const std::vector<int>& indexs);
// The segments a win on a payline is drawn with from computeLineRectPoint's points, `k` its cell count:
// points 1-2, 3-4 ... 2k-1 to 2k, then every two consecutive points from 2k + 1 on (the whole line for k 0).
std::vector<std::pair<engine::Vec2, engine::Vec2>> clippedSegments(const std::vector<engine::Vec2>& points,
                                                                   std::size_t k);
// True when `indexs` are the cells of the payline `line_pos` in columns 1, 2 ... in order (at most five):
// the only entries the clipping can pair with the payline's vertices.
bool paylineEntryFits(const std::array<int, 5>& line_pos, const std::vector<int>& indexs);
// The vertical offset of payline position `i` (1-based): 40, 32 ... -32, then again from payline 11.
float lineOffset(int i);
// The 7 vertices of payline position `i` on a layout without line buttons: `w`, `h` the cell size,
// `mapX` where the reel area starts and `W` the reel background's width.
std::vector<engine::Vec2> lineVertices(const PaylineRecord& line, int i, float w, float h, float mapX, float W);
// The 7 vertices of payline position `i` drawn from its line button: `buttons` the buttons' positions
// (button i + 9 the twin of button i on a 9-line table of `lineCount`), the rest as above.
std::vector<engine::Vec2> lineVerticesByBtn(const PaylineRecord& line, int i, const std::vector<engine::Vec2>& buttons,
                                            int lineCount, float w, float h, float mapX, float W);

// A whole number of a reply (an integer, or a float without a fraction); none for anything else.
std::optional<long long> wholeNumber(const nlohmann::json& value);

}  // namespace game_util
