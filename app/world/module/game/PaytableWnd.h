#pragma once
// The paytable of the machine that is open: four pages turned by two arrows or a horizontal swipe (the
// special symbols, the pays, the bonus game and free spins, the rules with the payline diagrams).
#include <optional>
#include <string>
#include <vector>

#include "app/world/base/BaseWnd.h"

class PaytableWnd : public BaseWnd {
public:
    static constexpr const char* kLayout = "ui/Game/game_paytable.csb";
    static constexpr const char* kFont = "font/fzhp.ttf";
    static constexpr float kSwipe = 100;
    static constexpr int kPages = 4;

    // The diagram grid of a payline count: 9 big in 3 x 3, 40 middle in 8 rows x 5, 100 small in 10 x 10
    // with the separator, anything else 10 rows of small ones by whole columns.
    struct Grid {
        int rows = 0;
        int columns = 0;
        std::string size;
    };
    static Grid gridFor(int lines);

    void init() override;
    void registEvent();
    // Turns by -1 or +1; a page outside 1 to 4 changes nothing.
    void onPaytableChanged(int delta);
    void onCloseWnd();
    void _initPayTableList(int line);
    engine::Size _initOnePic(int col, int row, engine::Node& parent, engine::Size scrollviewSize,
                             engine::Size imagSize, int number, const std::string& areal);
    engine::Size initOneThemeLine(const std::string& strImgPath, engine::Node& pParent, engine::Size sImagSize);
    void initText();
    // The swipe's end on the background: more than 100 to the left turns on, more than 100 to the right back.
    void onSwipe(float began, float ended);

    std::vector<engine::NodePtr> panel;
    int currentImg = 1;
    std::optional<int> gameLine;
    float beginPoint = 0, endPoint = 0;
    engine::NodePtr Button_left, Button_right, Button_back, ScrollView_rules;

private:
    void addBtnClickEvent(const engine::NodePtr& btn, std::function<void()> callback);
    void showArrows();
};
