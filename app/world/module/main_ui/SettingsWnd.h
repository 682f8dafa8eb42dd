#pragma once
// The settings: the social account row (connect, or the name with sign-out), the player's photo and
// the sound switch. A touch that ends outside the panel closes it. The sound setting is read from the
// store at every use, so a change gates the very next sound of the client.
#include "app/world/module/main_ui/LobbyPopup.h"

class SettingsWnd : public LobbyPopup {
public:
    static constexpr const char* kLayout = "ui/common/setting.csb";
    static constexpr float kKnobOffX = 1438;
    static constexpr float kKnobOnX = 1612;
    static constexpr const char* kPhotoFile = "user.png";

    SettingsWnd();
    void init() override;

    // The account row's button: the sign-out confirmation when an account is connected, else the
    // social sign-in and binding; the settings stay open.
    void onSignOutButton();
    // The switch's controls: the left panel only turns the sound off, the right one only on, the
    // knob toggles.
    void onPanelOn();
    void onPanelOff();
    void onKnob();
    // Saves the state and moves the knob to match.
    void setSound(bool on);

private:
    void initAccount();
    void initPhoto();
    void placeKnob(bool on);
    bool accountShown_ = false;  // the sign-out label shows
};
