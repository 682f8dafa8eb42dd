/*
 * Builds the text table for one language by walking a fixed key list and picking each key's text
 * out of the data file. The list decides what the table holds: file rows outside it are dropped,
 * and listed keys lacking a text still get an entry. An empty table therefore means that the file
 * was missing or unusable, not that the language has no texts. Nothing is cached here, so each
 * load reads and parses the file again.
 */
#include "app/data/localization.h"

#include "engine/base/log.h"
#include "engine/platform/file_utils.h"

using nlohmann::json;

namespace localization {

const std::vector<std::string_view>& keyList() {
    // Built once, on the first call. The views point at string literals, which live as long as the
    // program, so they stay valid; a view of a temporary string added here would not.
    static const std::vector<std::string_view> keys = {
        "CARD_CANNOT_UPGRADE_TIP_STR",
        "CARD_CANNOT_DIS_TIP_STR",
        "FACILITY_LOCK_TIP_STR",
        "CONFIG_OF_EXIT_GAME_DIALOG_BUTTON_OK",
        "CONFIG_OF_EXIT_GAME_DIALOG_BUTTON_CANCEL",
        "CONFIG_OF_EXIT_GAME_DIALOG_MESSAGE",
        "CONFIG_OF_LOADING_GAME_MSG",
        "CONFIG_OF_EXIT_GAME_TOAST_MASSAGE",
        "VERSION_MSG_UPDATE_VERSION_DIALOG_MESSAGE_END",
        "VERSION_MSG_UPDATE_VERSION_DIALOG_MESSAGE_BEGIN",
        "VERSIONUP_MSG_VERSIONUP_FINISH",
        "VERSION_MSG_VERSION_FILE_FAIL",
        "VERSION_MSG_VERSION_LOADING_RETRY",
        "VERSION_MSG_VERSION_LOADING",
        "VERSIONUP_MSG_DOWN_VER_FILE_ERROR",
        "VERSIONUP_MSG_DOWN_VERSION_FILE",
        "VERSION_MSG_GAME_SERVER_UPDATING",
        "VERSION_MSG_ENTER_GAME_STORE_UPDATE_GAME",
        "HERO_UPGRAD_WND_TITLE_STR",
        "SKILLEXPLAIN_WND_TITLE_STR",
        "SKILLSTUDY_WND_TITLE_STR",
        "SKILLEXP_WND_TITLE_STR",
        "SKILLDIS_WND_TITLE_STR",
        "SKILL_WND_TITLE_STR",
        "HERO_WND_TITLE_STR",
        "SHOP_WND_TITLE_STR",
        "EMAIL_DELETE_SUCCESS_STR",
        "CHAT_WND_TITLE_STR",
        "MAP_NO_BATTLE_TIME_STR",
        "MAP_COUNT_TIME_RECOVER_STR",
        "FUNC_IS_NOT_OPEN_TIPS_STR",
        "CHAT_LANGUAGE_CHANEL_GUILD_STR",
        "CHAT_LANGUAGE_CHANEL_WORLD_STR",
        "CHAT_LANGUAGE_NO_GUILD_TIP_STR",
        "EMAIL_SYSTEM_CANNOT_CANCLE_FOR_REWARD_STR",
        "EMAIL_SYSTEM_TITLE_STR",
        "ARMY_LANGUAGE_RECRUIT_COST_MONEY_TIP_STR",
        "ARMY_LANGUAGE_RECRUIT_COST_TITLE_STR",
        "ARMY_LANGUAGE_STATU_TIRED_STR",
        "ARMY_LANGUAGE_STATU_TRAIN_STR",
        "ARMY_LANGUAGE_STATU_CULTIVATE_STR",
        "ARMY_LANGUAGE_STATU_DEFENCE_STR",
        "ARMY_LANGUAGE_STATU_RECRUIT_STR",
        "ARMY_LANGUAGE_STATU_RETURN_STR",
        "ARMY_LANGUAGE_STATU_TRANSFER_STR",
        "ARMY_LANGUAGE_STATU_MARCH_STR",
        "ARMY_LANGUAGE_STATU_DEFAULT_STR",
        "FACILITY_UP_SPECIAL_CHENGBAO_TIPS_STR",
        "FACILITY_UP_SPECIAL_CHENGBAO_VIEWCHANGE_STR",
        "FACILITY_UP_SPECIAL_CHENGBAO_YAOSAINUM_STR",
        "FACILITY_UP_SPECIAL_CHENGBAO_ARMYNUM_STR",
        "FACILITY_UP_SPECIAL_TITLE_STR",
        "FACILITY_UP_SPECIAL_EXPLAIN_TITLE_STR",
        "EMBATTLE_REMOVE_HERO_OVER_RES_STR",
        "EMBATTLE_REMOVE_HERO_BACK_RES_RATE_STR",
        "COMMON_DAY_STR",
        "COMMON_LANGUAGE_SURE",
    };
    return keys;
}

DataTable load(const std::string& languageCode, int debugLevel) {
    auto& files = engine::FileUtils::instance();
    if (!files.isFileExist(kDataFile)) {
        // Only level 1 exactly adds this warning, not higher levels; the error below is logged at
        // every level.
        if (debugLevel == 1)
            engine::logWarning("[WARNING]table:localization lan:" + languageCode + " data lost load faild!!!");
        engine::logError(std::string("localization: ") + kDataFile + " missing, the table stays empty");
        return DataTable();
    }
    // Parsing without exceptions turns broken JSON into a discarded value, so it ends in the same
    // branch as a file whose outer value is, for example, an array.
    json file = json::parse(files.getStringFromFile(kDataFile), nullptr, false);
    if (file.is_discarded() || !file.is_object()) {
        engine::logError(std::string("localization: ") + kDataFile + " is not a JSON object, the table stays empty");
        return DataTable();
    }
    // The language code is appended as it stands: "en" would select the member "word_language_en".
    // A code the file does not know is no error; every key then simply counts as lacking a text.
    const std::string member = "word_language_" + languageCode;
    json entries = json::object();
    size_t withoutText = 0;
    for (std::string_view key : keyList()) {
        json entry = json::object();
        auto row = file.find(key);
        // The end() test must come first, since the row may only be dereferenced once it is found.
        // A row that is not an object counts as lacking a text.
        if (row != file.end() && row->is_object() && row->contains(member))
            entry["word"] = (*row)[member];
        else
            ++withoutText;
        // Stored even when empty, so looking up a listed key finds an entry and the reader has to
        // check for "word" itself.
        entries[std::string(key)] = std::move(entry);
    }
    // One summary line replaces a line for each key: three keys lacking a text give a single line
    // with the count 3.
    if (withoutText > 0)
        engine::logInfo("localization: " + std::to_string(withoutText) + " keys without a text in " + languageCode);
    return DataTable(std::move(entries));
}

}  // namespace localization
