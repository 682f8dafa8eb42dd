#pragma once
// What the soft restart calls on the effect manager (Global::effectMgr); EffectManager implements it.
class EffectManagerInterface {
public:
    virtual ~EffectManagerInterface() = default;
    // Empties the effect lists and the effect pool.
    virtual void doClean() = 0;
};
