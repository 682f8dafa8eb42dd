#pragma once
// What the soft restart calls on the effect manager (Global::effectMgr) before it is part of the client.
class EffectManagerInterface {
public:
    virtual ~EffectManagerInterface() = default;
    // Empties the effect lists and the effect pool.
    virtual void doClean() = 0;
};
