// The stop anticipation of the machine window: while the reels stop, looping effects mark the reels
// that show scatter or bonus symbols and the pause before the next reel grows to 1.2 s. Reels 1 to 3
// are marked by what they show; reels 4 and 5 follow the tables of the counts so far.
#include <vector>

#include "app/Global.h"
#include "app/world/module/game/GameManager.h"
#include "app/world/module/game/GameWnd.h"
#include "app/world/module/game/anticipation_rules.h"
#include "engine/actions/instant_actions.h"
#include "engine/actions/interval_actions.h"
#include "engine/base/log.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_data.h"

namespace {

constexpr float kDropDelay = 0.6f;

SpecialSymbols specialSymbols() {
    auto* mgr = dynamic_cast<GameManager*>(global().gameMgr.get());
    return mgr ? mgr->symbolIds : SpecialSymbols{};
}

}  // namespace

bool GameWnd::isSpcial(int index, int num) const {
    if (index < 1 || index > static_cast<int>(result.size())) return false;
    for (int symbol : result[static_cast<std::size_t>(index - 1)])
        if (symbol == num) return true;
    return false;
}

void GameWnd::addAnimation(int index, double interval) {
    stop_time = interval;
    if (index > 5) {  // the spin completes: the counts start again with the next one
        sctcount = bonuscount = timecount = 0;
        return;
    }
    if (interval == 0) return;
    const SpecialSymbols special = specialSymbols();
    const anticipation::Shows shows = anticipation::showsOf(isSpcial(index, special.scatter), isSpcial(index, special.bonus));
    std::vector<anticipation::Act> acts;
    if (index <= 3)
        acts = anticipation::firstReels(shows);
    else if (index == 4)
        acts = anticipation::reel4(sctcount, bonuscount, shows);
    else if (timecount == 0)
        acts = anticipation::reel5(sctcount, bonuscount, shows);
    else
        return;
    if (index == 5 && !acts.empty()) timecount = 1;
    for (anticipation::Act act : acts) {
        switch (act) {
            case anticipation::Act::Scatter: sctAnimation(index); break;
            case anticipation::Act::Bonus: bonusAnimation(index, 1); break;
            case anticipation::Act::Both: loopAnimation(index); break;
            case anticipation::Act::DropScatter: removesctAni(); break;
            case anticipation::Act::DropBonus: removebonusAni(); break;
            case anticipation::Act::DropAllNow: removeAllAni(); break;
            case anticipation::Act::Normal: stop_time = STOP_TIME; break;
        }
    }
}

engine::NodePtr GameWnd::makeEffect(int index, int kind) {
    if (!effectsLoaded) {  // once per window; every effect shares them
        effectsLoaded = true;
        for (int k = 1; k <= 2; ++k) {
            const std::string name = "spine/" + std::to_string(themeid) + std::to_string(k);
            effectData[static_cast<std::size_t>(k - 1)] =
                engine::SkeletonDataCache::instance().get(name + ".json", name + ".atlas");
            if (!effectData[static_cast<std::size_t>(k - 1)])
                engine::logWarning("GameWnd: the reel effect " + name + " is missing; its reels are marked unseen");
        }
    }
    engine::NodePtr effect;
    if (const auto& data = effectData[static_cast<std::size_t>(kind - 1)]) {
        auto skeleton = engine::SkeletonAnimation::createWithData(data);
        skeleton->setAnimation(0, "animation", true);
        effect = skeleton;
    } else {
        effect = engine::Node::create<engine::Node>();  // keeps the lists and the pauses as they would be
    }
    const float reelWidth = game_map ? game_map->getContentSize().width / 5 : 0;
    effect->setPosition(static_cast<float>(index - 1) * reelWidth, 0);
    if (wheelEffects) wheelEffects->addChild(effect);
    return effect;
}

void GameWnd::sctAnimation(int index) {
    ++sctcount;
    auto effect = makeEffect(index, 1);
    effect->setVisible(true);
    sct.push_back(effect);
    stop_time = STOP_LONG_TIME;
}

void GameWnd::bonusAnimation(int index, int num) {
    ++bonuscount;
    auto effect = makeEffect(index, 2);
    effect->setVisible(num == 1);
    bos.push_back(effect);
    stop_time = STOP_LONG_TIME;
}

void GameWnd::loopAnimation(int index) {
    sctAnimation(index);
    bonusAnimation(index, 2);
}

void GameWnd::afterDrop(std::function<void()> drop) {
    // An action of the window: it goes when the window goes, and acts on the lists as they are then.
    runAction(engine::Sequence::create(
        {engine::DelayTime::create(kDropDelay), engine::CallFunc::create(life_.guard(std::move(drop)))}));
}

void GameWnd::removesctAni() {
    afterDrop([this] {
        for (const auto& effect : sct) effect->removeFromParent();
        sct.clear();
        for (const auto& effect : bos) effect->setVisible(true);
    });
}

void GameWnd::removebonusAni() {
    afterDrop([this] {
        for (const auto& effect : bos) effect->removeFromParent();
        bos.clear();
    });
}

void GameWnd::removeAllAni() {
    for (const auto& effect : sct) effect->removeFromParent();
    for (const auto& effect : bos) effect->removeFromParent();
    sct.clear();
    bos.clear();
}
