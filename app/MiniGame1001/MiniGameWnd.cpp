/*
 * Plays a bonus game whose results are all in the gameinfo, as a loop of choice, report and
 * acknowledgement. create() checks the gameinfo and builds the window on it; init() binds the
 * touch handlers, and showStep() opens the stage the turn record stands at. A move shows its
 * result, waits out an animation and then sends the choice through report(); onSuccess() takes the
 * acknowledgement and goes on to the next catch, stage, turn or the end window. reportOut ties
 * these together: it goes up when a choice is taken, blocks further moves, and comes down in
 * onSuccess().
 */
#include "app/MiniGame1001/MiniGameWnd.h"

#include "app/Global.h"
#include "app/define/wnd_define.h"
#include "app/utils/string_util.h"
#include "app/world/manager/PopWindowManager.h"
#include "app/world/module/game/GamePopups.h"
#include "app/world/module/game/MiniGameWindows.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/clock.h"
#include "engine/base/log.h"
#include "engine/render/sprite.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

using nlohmann::json;

namespace {

constexpr engine::Color3B kRed{255, 0, 0};
constexpr engine::Color3B kYellow{255, 242, 0};
constexpr int kFishFrames[] = {6, 8, 9};

// dump() would leave quotes around a string, so strings are taken as they are: "5" and 5 both give
// 5.
std::string text(const json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// The pointer leads into `record` itself, so it holds only while that record stays alive and
// unchanged. Null covers both a non-object and a missing key.
const json* member(const json& record, const char* key) {
    if (!record.is_object()) return nullptr;
    auto it = record.find(key);
    return it == record.end() ? nullptr : &*it;
}

// The count is kept in stepMaps under the stage's number; -1 marks a record without it, which
// checkTurn() refuses.
std::int64_t catchesMade(const json& turn) {
    const json* maps = member(turn, "stepMaps");
    return maps ? mini_game::whole(*maps, "2").value_or(-1) : -1;
}

}  // namespace

std::optional<std::string> MiniGameWnd::checkTurn(const json& turn) {
    if (!turn.is_object()) return "the turn record is missing";
    const auto step = mini_game::whole(turn, "step");
    if (!step || *step < 1 || *step > 3) return "the turn's step is not 1, 2 or 3";
    if (!mini_game::whole(turn, "nextGameSerial")) return "the turn has no nextGameSerial";
    // The checks cover what is still to be played: stage 3 reads only nextGameSerial, stage 2 the
    // catches as well, and stage 1 everything, since a turn runs on through its later stages.
    if (*step == 3) return std::nullopt;
    const json* scores = member(turn, "clickScores");
    if (!scores || !scores->is_array() || scores->empty()) return "the turn has no catches (clickScores)";
    for (const json& s : *scores)
        if (!s.is_number()) return "a clickScores entry is not a number";
    const std::int64_t made = catchesMade(turn);
    if (made < 0) return "the turn has no stepMaps[\"2\"]";
    // makeCatch() reads the score after those already made, so at least one must be left: with 3
    // clickScores the count may be 0, 1 or 2.
    if (made >= static_cast<std::int64_t>(scores->size())) return "the turn's catches are all made already";
    if (*step == 2) return std::nullopt;
    const json* fishs = member(turn, "fishs");
    if (!fishs || !fishs->is_array() || fishs->size() < 3) return "the turn has no three fishs";
    for (const json& f : *fishs)
        if (!f.is_number_integer()) return "a fishs entry is not a whole number";
    // One count for each of the two fish left unpicked; the picked one shows the real number of
    // catches.
    const json* counts = member(turn, "selectCounts");
    if (!counts || !counts->is_array() || counts->size() < 2) return "the turn has no two selectCounts";
    return std::nullopt;
}

std::optional<std::string> MiniGameWnd::checkGameinfo(const json& info) {
    if (!info.is_object()) return "the gameinfo is not a JSON object";
    const auto serial = mini_game::whole(info, "gameSerial");
    // The upper bound is there because the constructor narrows the serial to an int.
    if (!serial || *serial < 0 || *serial > INT32_MAX) return "the gameinfo has no gameSerial";
    if (!mini_game::whole(info, "currScore")) return "the gameinfo has no currScore";
    std::string why;
    if (!mini_game::endTotal(info, &why)) return why;
    const json* turn = member(info, std::to_string(*serial).c_str());
    if (!turn) return "no turn record under the serial " + std::to_string(*serial);
    return checkTurn(*turn);
}

std::shared_ptr<MiniGameWnd> MiniGameWnd::create(const std::string& gameinfo) {
    // With exceptions turned off, a malformed text parses to a discarded value; that is no object,
    // so checkGameinfo() refuses it too.
    json info = json::parse(gameinfo, nullptr, false);
    if (auto why = checkGameinfo(info)) {
        engine::logWarning("MiniGameWnd: " + *why + "; no bonus game opens");
        return nullptr;
    }
    return engine::Node::create<MiniGameWnd>(std::move(info));
}

// Dereferences the optionals untested and indexes the turn record directly, so the info must have
// passed checkGameinfo(), as it has in create().
MiniGameWnd::MiniGameWnd(json info) : gameinfo(std::move(info)) {
    gameid = mini_game::currentGameId();
    gameSerial = static_cast<int>(*mini_game::whole(gameinfo, "gameSerial"));
    total = *mini_game::whole(gameinfo, "currScore");
    gameCur = gameinfo[std::to_string(gameSerial)];
    stepCur = static_cast<int>(*mini_game::whole(gameCur, "step"));
}

// Gives 0 for a record without clickScores, which checkTurn() lets through at stage 3.
int MiniGameWnd::catches() const {
    const json* scores = member(gameCur, "clickScores");
    return scores && scores->is_array() ? static_cast<int>(scores->size()) : 0;
}

engine::NodePtr MiniGameWnd::find(std::string_view name) const { return game_popups::control(*this, name); }

void MiniGameWnd::setTouch(const char* name, bool enabled) {
    if (auto w = std::dynamic_pointer_cast<engine::ui::Widget>(find(name))) w->setTouchEnabled(enabled);
}

void MiniGameWnd::init() {
    const bool built = game_popups::buildPopup(*this, kLayout, "MiniGameWnd");
    BaseWnd::addTouchEvent();
    if (!built) return;
    for (const char* name : {"Text_number1", "Text_number2", "Text_number3", "Text_result_1", "Text_result_2",
                             "Text_result_3", "Text_result_4", "Text_sprite_win"})
        if (auto n = find(name)) n->setVisible(false);
    for (int p = 1; p <= 3; ++p)
        game_popups::onRelease(*this, "Image_fish_" + std::to_string(p), [this, p] { pickFish(p); });
    for (int p = 1; p <= 4; ++p)
        game_popups::onRelease(*this, "Image_result_" + std::to_string(p), [this, p] { pickCard(p); });
    game_popups::onRelease(*this, "Panel_sprite", [this] { askCatch(); });
    showStep(stepCur);
}

void MiniGameWnd::showStep(int step) {
    stepCur = step;
    for (int s = 1; s <= 3; ++s)
        if (auto group = find("step_" + std::to_string(s))) group->setVisible(s == step);
    if (step == 1) {
        for (const char* name : {"Image_fish_1", "Image_fish_2", "Image_fish_3"}) setTouch(name, true);
    } else if (step == 2) {
        // Taken from the record and not set to 0, so a turn resumed after 2 of 5 catches goes on
        // with the third.
        pick = static_cast<int>(catchesMade(gameCur));
        enterCatch();
    } else {
        for (int p = 1; p <= 4; ++p) {
            setTouch(("Image_result_" + std::to_string(p)).c_str(), true);
            if (auto t = find("Text_result_" + std::to_string(p))) t->setVisible(false);
        }
        if (auto t = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_gold_2"))) t->setString(std::to_string(total));
    }
}

// The animation plays once at the node's centre and stays its child afterwards. A null node is
// skipped, so callers pass the result of find() unchecked.
void MiniGameWnd::playClick(const engine::NodePtr& on, float scale) {
    if (!on) return;
    auto spine = engine::SkeletonAnimation::create("spine/1001icon.json", "spine/1001icon.atlas");
    spine->setScale(scale);
    const engine::Size size = on->getContentSize();
    spine->setPosition(size.width / 2, size.height / 2);
    spine->setAnimation(0, "click", false);
    on->addChild(spine, 10);
}

// What the value means depends on the stage sent with it: the picked fish's entry in fishs, the
// ordinal of the catch, or nextGameSerial.
void MiniGameWnd::report(std::int64_t value) {
    reportOut = true;
    mini_game::reportChoice(gameid, gameSerial, stepCur, value);
}

// ---- stage 1 ----

void MiniGameWnd::pickFish(int position) {
    if (stepCur != 1 || reportOut || position < 1 || position > 3) return;
    for (const char* name : {"Image_fish_1", "Image_fish_2", "Image_fish_3"}) setTouch(name, false);
    playClick(find("Image_fish_" + std::to_string(position)), 0.8f);
    const json& counts = gameCur["selectCounts"];
    std::size_t other = 0;
    for (int p = 1; p <= 3; ++p) {
        auto label = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_number" + std::to_string(p)));
        if (!label) continue;
        if (p == position) {
            label->setString(std::to_string(catches()));
            label->setOpacity(255);
        } else {
            // The two other fish take selectCounts in order: when fish 2 is picked, fish 1 shows
            // entry 0 and fish 3 entry 1.
            label->setString(text(counts[other++]));
            label->setOpacity(0);
        }
        label->setVisible(true);
        label->runAction(engine::FadeIn::create(kPickFade));
    }
    reportOut = true;  // no second pick while the fade runs
    const std::int64_t value = gameCur["fishs"][static_cast<std::size_t>(position - 1)].get<std::int64_t>();
    // The window may be gone when the delayed call runs, so the handle is locked before any member
    // is touched. The other delayed calls here do the same.
    engine::NodeHandle self = handle();
    runAction(engine::Sequence::create({engine::DelayTime::create(kPickFade), engine::CallFunc::create([self, this, value] {
                                            if (self.lock()) report(value);
                                        })}));
}

// ---- stage 2 ----

void MiniGameWnd::enterCatch() {
    if (auto t = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_counts"))) t->setString(std::to_string(catches() - pick));
    if (auto t = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_gold"))) t->setString(std::to_string(total));
    placeFish();
    setTouch("Panel_sprite", true);
    // hop() renews itself, so calling it while the fish swims would set two chains moving one
    // panel. After a catch the chain has ended and must be started again.
    if (!swimming_) hop();
}

void MiniGameWnd::placeFish() {
    auto panel = find("Panel_sprite");
    auto area = find("Panel_fisharea");
    if (!panel || !area) return;
    if (auto fish = std::dynamic_pointer_cast<engine::Sprite>(panel->findChildRecursive("sprite"))) {
        fish->setVisible(true);
        direc = engine::random().nextInt(0, 1) == 0 ? 1 : -1;
        const int frame = kFishFrames[engine::random().nextInt(0, 2)];
        fish->setSpriteFrame("theme_sprite" + std::to_string(frame) + ".png");
        // Frame 9 is mirrored when swimming left, frames 6 and 8 when swimming right.
        fish->setFlippedX(frame == 9 ? direc == -1 : direc == 1);
    } else {
        direc = engine::random().nextInt(0, 1) == 0 ? 1 : -1;
    }
    if (auto n = panel->findChildRecursive("Node_fish")) n->setVisible(false);
    if (auto n = panel->findChildRecursive("Text_sprite_win")) n->setVisible(false);
    // Starts just outside the area, on the side the fish swims away from.
    panel->setPositionX(direc == 1 ? -panel->getContentSize().width : area->getContentSize().width);
}

// One hop moves the panel 450 units along a curve and then starts the next, until a catch ends the
// chain. With a panel 200 wide and an area 2000 wide, a swim to the right starts at -200; its
// fifth hop ends at 2050, past the edge, and placeFish() begins a new crossing.
void MiniGameWnd::hop() {
    auto panel = find("Panel_sprite");
    if (!panel) return;
    swimming_ = true;
    const float d = static_cast<float>(direc);
    engine::NodeHandle self = handle();
    panel->runAction(engine::Sequence::create(
        {engine::BezierBy::create(kHopSeconds, {{200 * d, 100}, {300 * d, -100}, {450 * d, 0}}),
         engine::CallFunc::create([self, this] {
             if (!self.lock()) return;
             // A tap takes effect only here, up to kHopSeconds after it was made. Returning
             // without another hop() leaves the fish where it was caught.
             if (onCollectClick) {
                 onCollectClick = false;
                 swimming_ = false;
                 makeCatch();
                 return;
             }
             auto p = find("Panel_sprite");
             auto area = find("Panel_fisharea");
             if (p && area) {
                 const float x = p->getPositionX();
                 if ((direc == 1 && x > area->getContentSize().width) ||
                     (direc == -1 && x + p->getContentSize().width < 0))
                     placeFish();
             }
             hop();
         })}));
}

void MiniGameWnd::askCatch() {
    if (stepCur != 2 || reportOut || !swimming_) return;
    onCollectClick = true;  // several taps in one hop make one catch
}

void MiniGameWnd::makeCatch() {
    setTouch("Panel_sprite", false);
    // Raised first, so pick is the ordinal of this catch and its score lies one lower: the first
    // catch makes pick 1 and reads clickScores[0].
    ++pick;
    const json& score = gameCur["clickScores"][static_cast<std::size_t>(pick - 1)];
    // A fractional score loses its decimals: 12.7 adds 12 to the total and shows as 12.
    const auto value = score.is_number_integer() ? score.get<std::int64_t>() : static_cast<std::int64_t>(score.get<double>());
    total += value;
    if (auto t = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_counts"))) t->setString(std::to_string(catches() - pick));
    if (auto t = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_gold"))) t->setString(std::to_string(total));
    auto panel = find("Panel_sprite");
    if (panel) {
        if (auto fish = panel->findChildRecursive("sprite")) fish->setVisible(false);
        if (auto win = std::dynamic_pointer_cast<engine::ui::Text>(panel->findChildRecursive("Text_sprite_win"))) {
            win->setString(std::to_string(value));
            win->setVisible(true);
        }
        if (auto node = panel->findChildRecursive("Node_fish")) {
            node->setVisible(true);
            // Removes the click animation left by the previous catch.
            node->removeAllChildren();
            playClick(node, 1.2f);
        }
    }
    reportOut = true;
    const int ordinal = pick;
    engine::NodeHandle self = handle();
    runAction(engine::Sequence::create({engine::DelayTime::create(kCatchShow), engine::CallFunc::create([self, this, ordinal] {
                                            if (!self.lock()) return;
                                            if (auto p = find("Panel_sprite"))
                                                if (auto w = p->findChildRecursive("Text_sprite_win")) w->setVisible(false);
                                            report(ordinal);
                                        })}));
}

// ---- stage 3 ----

void MiniGameWnd::pickCard(int position) {
    if (stepCur != 3 || reportOut || position < 1 || position > 4) return;
    playClick(find("Image_result_" + std::to_string(position)), 1.2f);
    const std::int64_t next = *mini_game::whole(gameCur, "nextGameSerial");
    int again = position;
    // Zero means no further turn, so the picked card must read GAME OVER and PLAY AGAIN goes to
    // another one. Otherwise the picked card itself carries PLAY AGAIN.
    if (next == 0) {
        const int k = engine::random().nextInt(0, 2);  // one of the three others
        // Steps over the picked card: with position 2, a k of 0, 1 or 2 gives card 1, 3 or 4.
        again = k + 1 >= position ? k + 2 : k + 1;
    }
    for (int p = 1; p <= 4; ++p) {
        setTouch(("Image_result_" + std::to_string(p)).c_str(), false);
        auto label = std::dynamic_pointer_cast<engine::ui::Text>(find("Text_result_" + std::to_string(p)));
        if (!label) continue;
        label->setVisible(true);
        label->setString(p == again ? "PLAY AGAIN" : "GAME OVER");
        label->setTextColor(p == again ? kYellow : kRed);
        // The picked card's text is opaque at once; the other three fade in from nothing.
        label->setOpacity(p == position ? 255 : 0);
        label->runAction(engine::FadeIn::create(kCardFade));
    }
    reportOut = true;
    engine::NodeHandle self = handle();
    runAction(engine::Sequence::create({engine::DelayTime::create(kCardFade), engine::CallFunc::create([self, this, next] {
                                            if (self.lock()) report(next);
                                        })}));
}

// ---- the acknowledgement ----

void MiniGameWnd::onSuccess() {
    if (!reportOut) {
        engine::logWarning("MiniGameWnd: an acknowledgement without a choice out is ignored");
        return;
    }
    // Comes down before the next stage is set up, because the moves are refused while it is up.
    reportOut = false;
    if (stepCur == 1) {
        showStep(2);
    } else if (stepCur == 2) {
        // pick already includes the catch just acknowledged: with 3 catches, the third
        // acknowledgement leads to the cards and the first two bring another fish.
        if (pick >= catches())
            showStep(3);
        else
            enterCatch();
    } else if (*mini_game::whole(gameCur, "nextGameSerial") == 0) {
        engine::NodeHandle self = handle();
        bool opened = false;
        callMgr(global().popwndMgr, "popwndMgr:open", [&](PopWindowManager& w) {
            w.open(WND_NAME::MINIGAME_END_WND, {gameinfo});
            // callMgr() skips the call when there is no popup manager, and `opened` then stays
            // false; asking isOpen() covers a window that failed to open as well.
            opened = w.isOpen(WND_NAME::MINIGAME_END_WND);
        });
        if (!opened) {
            mini_game::giveUp("the bonus result did not open");
            return;
        }
        // Reached only with the result window open, so the game window does not vanish with
        // nothing in its place.
        onCloseWnd();
    } else {
        // The next turn's record is looked up one serial higher: after "4" comes "5".
        ++gameSerial;
        const json* turn = member(gameinfo, std::to_string(gameSerial).c_str());
        // checkGameinfo() put only the opening turn through checkTurn(), so each later record is
        // checked before its stages read it.
        if (auto why = turn ? checkTurn(*turn) : std::optional<std::string>("no turn record under the serial " +
                                                                            std::to_string(gameSerial))) {
            mini_game::giveUp(*why);
            return;
        }
        // A copy, so gameinfo stays whole for the later turns and the result window.
        gameCur = *turn;
        showStep(static_cast<int>(*mini_game::whole(gameCur, "step")));
    }
}

void MiniGameWnd::onCloseWnd() { game_popups::hideByName(WND_NAME::MINIGAME_WND); }
