#pragma once
// A client run for the widget-kit tests: a registry with a started scheduler (the glides are its
// jobs), a running scene, numbered data and a cell that records what the list asks of it.
#include <memory>
#include <vector>

#include "app/Global.h"
#include "app/base_ui/ScrollViewCell.h"
#include "app/world/manager/SchedulerManager.h"
#include "support/app_fixture.h"

namespace testing_support {

struct NumberDatum : base_ui::KitDatum {
    explicit NumberDatum(int n) : number(n) {}
    std::optional<int64::Int64> get(base_ui::AttrKey key) const override {
        if (key == base_ui::AttrKey::ID) return int64::i64(static_cast<std::uint32_t>(number));
        return std::nullopt;
    }
    int number;
};

inline base_ui::DataListPtr numbers(int count) {
    auto list = std::make_shared<base_ui::DataList>();
    for (int i = 1; i <= count; ++i) list->push_back(std::make_shared<NumberDatum>(i));
    return list;
}

inline int numberOf(const base_ui::DatumPtr& d) {
    auto n = std::dynamic_pointer_cast<NumberDatum>(d);
    return n ? n->number : 0;
}

class NumberCell : public base_ui::ScrollViewCell {
public:
    void SetData(const base_ui::DatumPtr& datum) override {
        data = datum;
        ++binds;
    }
    base_ui::DatumPtr GetData() const override { return data; }
    bool GetIsEqualsDataId(const int64::Int64& id) const override {
        auto mine = data ? data->get(base_ui::AttrKey::ID) : std::nullopt;
        return mine && int64::i64_eq(*mine, id);
    }
    void OnCellClick() override { ++clicks; }
    float GetContentWidth() const override { return ownWidth; }
    float GetContentHeight() const override { return ownHeight; }
    int number() const { return numberOf(data); }

    base_ui::DatumPtr data;
    int binds = 0, clicks = 0;
    float ownWidth = 0, ownHeight = 0;
};

class KitTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Global::beginRun();
        global().schedulerMgr = std::make_shared<SchedulerManager>();
        global().schedulerMgr->start();
        scene = runScene();
    }
    void TearDown() override {
        scene.reset();
        AppTest::TearDown();
    }

    engine::EventDispatcher& touches() { return director().eventDispatcher(); }
    void begin(engine::Vec2 p) { touches().touchBegan(0, p); }
    void move(engine::Vec2 p) { touches().touchMoved(0, p); }
    void end(engine::Vec2 p) { touches().touchEnded(0, p); }
    void cancel(engine::Vec2 p) { touches().touchCancelled(0, p); }
    // A whole drag from `from` by `by` in `steps` equal moves, `ms` milliseconds from began to end.
    void drag(engine::Vec2 from, engine::Vec2 by, int steps = 1, int ms = 50) {
        begin(from);
        for (int i = 1; i <= steps; ++i) move(from + by * (static_cast<float>(i) / steps));
        clock.advanceMillis(ms);
        end(from + by);
    }

    std::shared_ptr<engine::Scene> scene;
};

}  // namespace testing_support
