#pragma once
// The option file "option.txt" in the writable folder: a property list of the music and sound
// switches, two carried texts, and the download state of each machine theme. One instance lives in
// Global::useroption. Machine 1001 ships with the client and always counts as downloaded.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class userdata_option {
public:
    static constexpr const char* kFileName = "option.txt";
    static constexpr const char* kBuiltInTheme = "1001";

    struct ThemeState {
        int download = 0;  // 1: downloaded
    };
    struct ThemeEdit {
        std::string id;  // decimal text of the machine id
        int download = 0;
        ThemeEdit(int machineId, int downloaded) : id(std::to_string(machineId)), download(downloaded) {}
        ThemeEdit(std::string machineId, int downloaded) : id(std::move(machineId)), download(downloaded) {}
    };

    // The constructor's values, then the file as it is on disk.
    userdata_option();
    static userdata_option create() { return userdata_option(); }

    bool musicOn = true;
    bool soundEffectOn = true;
    std::optional<std::string> user = std::string();
    std::optional<std::string> pw = std::string();
    std::map<std::string, ThemeState> theme{{kBuiltInTheme, {1}}};

    // Reads the file into the fields. A missing file changes nothing but `user` and `pw` (absent);
    // a value of the wrong type is skipped with a log line; a file that is no property list of a dict
    // is set aside as "option.txt.damaged" and reads like a missing one.
    void ReadSaveLoad();
    // Replaces the file whole (through a temporary file and a rename); absent texts are left out.
    void WriteSaveLoad() const;
    // In memory only: sets each listed machine's download state.
    void editTheme(const std::vector<ThemeEdit>& themes);
    // The machine's download state, 0 when the file does not list it.
    int getOneThemeStateByID(std::string_view id) const;
    int getOneThemeStateByID(int id) const { return getOneThemeStateByID(std::to_string(id)); }

    std::string path() const;
};
