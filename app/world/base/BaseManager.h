#pragma once
// The base of most managers held in the registry. Its clean-up hook is what a scene calls on its
// controller when the scene exits; both operations are empty here.
class BaseManager {
public:
    BaseManager() = default;
    virtual ~BaseManager() = default;
    BaseManager(const BaseManager&) = delete;
    BaseManager& operator=(const BaseManager&) = delete;

    virtual void doClean() {}
};
