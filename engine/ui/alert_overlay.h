#pragma once
// The desktop's two-button alert, drawn by the engine above the running scene (the director's
// overlay): the screen dimmed, a panel with the title, the message and the two buttons. While it is
// up every touch is the alert's; a button's release answers it and takes it away. An alert asked for
// while another is up waits its turn.
#include "engine/platform/device.h"

namespace engine::ui {

// The names of the alert's buttons on screen.
inline constexpr const char* kAlertYesButton = "Button_alert_yes";
inline constexpr const char* kAlertNoButton = "Button_alert_no";

// A presenter for Device::setAlertPresenter that draws each alert as above.
Device::AlertPresenter alertOverlayPresenter();

}  // namespace engine::ui
