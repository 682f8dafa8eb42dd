#pragma once
// Creating and cleaning the managers of a run.
#include <string_view>
#include <vector>

namespace GameHook {

// Reads the option file into Global::useroption, creates every manager this client has into its
// registry field in the fixed order, then starts the scheduler.
void on_startup();
// Cleans the scheduler and the effect manager, each only when it exists.
void doClean();

// The registry fields in the order of creation, and whether this client creates each.
struct ManagerSlot {
    std::string_view field;
    bool created;
};
std::vector<ManagerSlot> creationOrder();

}  // namespace GameHook
