#pragma once
// A developer aid: the deployment value `dev_open_window` (empty by default; set in the user's
// configuration or with --config-set deployment.dev_open_window=Name) names a window to open at the
// first lobby arrival of each run, so windows no control reaches yet can be seen in the running client.
#include <string>

namespace dev_open_window {

// The configured name; empty when none.
std::string configured();
// Opens the configured window: "RaceLobbyWnd" arrives as the lobby's tournament arrival does (the
// bottom bar hidden); any other name opens with no arguments, and a name no manager registered only logs.
void openConfigured();

}  // namespace dev_open_window
