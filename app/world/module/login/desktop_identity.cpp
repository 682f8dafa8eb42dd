#include "app/world/module/login/desktop_identity.h"

#include "app/Global.h"
#include "app/bridge/native_env.h"
#include "engine/base/log.h"

namespace desktop_identity {
namespace {

std::string configured(const char* key) {
    const ConfigTable& config = global().config;
    return config.has(key) ? config.getString(key) : std::string();
}

}  // namespace

std::optional<SocialIdentity> read() {
    const std::string face = native_env::get("FACE").value_or("");
    if (!face.empty()) {
        return SocialIdentity{face, native_env::get("FACETOKEN").value_or(""), native_env::get("FACENAME").value_or(""),
                              native_env::get("FACEPIC").value_or("")};
    }
    SocialIdentity test{configured(kIdKey), configured(kTokenKey), configured(kNameKey), configured(kPhotoKey)};
    if (test.userid.empty() || test.token.empty()) {
        engine::logWarning("desktop sign-in: FACE is not set and no test identity is configured (deployment " +
                           std::string(kIdKey) + ", " + kTokenKey + ")");
        return std::nullopt;
    }
    return test;
}

}  // namespace desktop_identity
