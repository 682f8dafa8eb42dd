#pragma once
// Language ids, shared with the game server, its back office and the export of the data tables.
inline constexpr int LANGUAGE_EN = 1;
inline constexpr int LANGUAGE_AR = 2;
inline constexpr int LANGUAGE_KO = 3;
inline constexpr int LANGUAGE_JA = 4;
inline constexpr int LANGUAGE_FR = 5;
inline constexpr int LANGUAGE_RU = 6;
inline constexpr int LANGUAGE_DE = 7;
inline constexpr int LANGUAGE_TR = 8;
inline constexpr int LANGUAGE_ES = 9;
inline constexpr int LANGUAGE_PT = 10;
inline constexpr int LANGUAGE_ZH_CN = 11;
inline constexpr int LANGUAGE_ZH_TW = 12;
