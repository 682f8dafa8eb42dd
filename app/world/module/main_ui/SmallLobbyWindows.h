#pragma once
// The status window and the small lobby windows, as the lobby controller's window table makes them.
#include "app/world/base/BaseWnd.h"

// The treasure-chest tutorial overlay and the download prompt: registered, opened by nothing.
class TutorialWnd : public BaseWnd {};
class UpDownWnd : public BaseWnd {};

// Installs the factories of the status window, the first-login bonus, the settings, the sign-out
// confirmation, the coming-soon notice and the two empty windows in the lobby controller's table.
void installSmallLobbyWindows();
