#pragma once
// The social identity of the desktop build, which has no social bridge: the environment values
// "FACE" (user id), "FACETOKEN" (token), "FACENAME" (display name) and "FACEPIC" (photo address), or,
// when "FACE" is absent or empty, the test identity of the run's configuration (deployment keys
// "desktop_face_id", "desktop_face_token", "desktop_face_name", "desktop_face_pic").
#include <optional>
#include <string>

struct SocialIdentity {
    std::string userid;
    std::string token;
    std::string name;
    std::string photo;
};

namespace desktop_identity {

inline constexpr const char* kIdKey = "desktop_face_id";
inline constexpr const char* kTokenKey = "desktop_face_token";
inline constexpr const char* kNameKey = "desktop_face_name";
inline constexpr const char* kPhotoKey = "desktop_face_pic";

// The identity to bind; nothing (logged) when "FACE" is not set and no test identity is configured.
std::optional<SocialIdentity> read();

}  // namespace desktop_identity
