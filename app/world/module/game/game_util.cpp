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

int getLinePos(int index, int num) { return num > 0 ? (index + num - 1) / num : 0; }

int getColumn(int index, int num) {
    if (num <= 0) return 0;
    const int c = index % num;
    return c == 0 ? num : c;
}

std::optional<int> getLineByKey(const std::vector<PaylineRecord>& array, const json& lineid) {
    if (!lineid.is_string()) return std::nullopt;
    const std::string key = lineid.get<std::string>();
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i].line_id == key) return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::optional<long long> wholeNumber(const json& value) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return value.get<long long>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 9.0e15) return static_cast<long long>(d);
    }
    return std::nullopt;
}

namespace {

// Fills `out` from a list of `N` whole numbers each within [lo, hi]; false otherwise.
template <std::size_t N>
bool wholeList(const json& record, const char* key, int lo, int hi, std::array<int, N>& out) {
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
    const json table = json::parse(files.getStringFromFile(path), nullptr, false);
    if (table.is_discarded()) {
        engine::logError("payline table " + path + " is not JSON; the machine cannot be built");
        return std::nullopt;
    }
    return checkPaylineTable(table, path);
}

}  // namespace game_util
