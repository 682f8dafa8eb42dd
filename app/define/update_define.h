#pragma once
// The hot update's events: what `UpdateEvent::id` holds.
#include <functional>
#include <string>
#include <string_view>

inline constexpr std::string_view EVENT_DOWNLOAD_REMOTE_VERSION_FAILD = "download_remote_version_faild";
inline constexpr std::string_view EVENT_SERVER_UPDATING = "server_updating";
inline constexpr std::string_view EVENT_NEW_PACKAGE = "new_package";
inline constexpr std::string_view EVENT_ALREADY_NEW_VERSION = "already_new_version";
inline constexpr std::string_view EVENT_REDOWNLOAD = "redownload";
inline constexpr std::string_view EVENT_UPDATE_PROGRESSION = "update_progression";
inline constexpr std::string_view EVENT_UPDATE_FINISHED = "update_finished";
inline constexpr std::string_view EVENT_ERROR_UPDATING = "error_updating";
inline constexpr std::string_view EVENT_ERROR_UPDATING_FINISH = "error_updating_finish";
inline constexpr std::string_view EVENT_WAITING_UPDATE = "waiting_update";

// What the hot update hands to its callback. `arg` is set only for EVENT_NEW_PACKAGE: it continues
// the check for the installed package.
struct UpdateEvent {
    std::string id;
    std::function<void()> arg;
};
