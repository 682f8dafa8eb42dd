/*
 * Names the sound files by their path, so that callers need not repeat it. The extension belongs
 * to the path and differs between .mp3 and .ogg, so converting a file means changing its constant
 * as well. These are plain C strings: == between two of them compares addresses, not text.
 */
#pragma once
// The sound-effect files, relative to the client's resources; each is played once, without looping.
inline constexpr const char* CLICK_SOUND = "res/music/click.mp3";  // a window's default sound
inline constexpr const char* BUY_COINS_SOUND = "res/music/buy_coins.ogg";
inline constexpr const char* CHANGE_UI_SOUND = "res/music/change_ui.ogg";
inline constexpr const char* CHEER_UP_SOUND = "res/music/cheer_up.mp3";
inline constexpr const char* CLICK_BU_SOUND = "res/music/click_bubble.ogg";
inline constexpr const char* COL_COINS_SOUND = "res/music/collect_coins.ogg";
inline constexpr const char* DAILY_SPIN_SOUND = "res/music/daily_spin.mp3";
inline constexpr const char* ENTER_CARDS_SOUND = "res/music/enter_cards.mp3";
inline constexpr const char* ENTER_GIFTS_SOUND = "res/music/enter_gifts.mp3";
inline constexpr const char* FIRST_BONUS_SOUND = "res/music/first_bonus.mp3";
// The constant's name and the file's differ here: the free game uses the freespin_minigame file.
inline constexpr const char* FREE_GAME_SOUND = "res/music/freespin_minigame.ogg";
inline constexpr const char* GAMEEND_SOUND = "res/music/game_end.ogg";
// Separate from GAMEEND_SOUND above: gameover.ogg and game_end.ogg are two different files.
inline constexpr const char* GAMEOVER_SOUND = "res/music/gameover.ogg";
inline constexpr const char* INVENT_SOUND = "res/music/invent.mp3";
inline constexpr const char* LEVELUP_SOUND = "res/music/level_up.ogg";
inline constexpr const char* REEL_SOUND = "res/music/reel_falldown.mp3";
// The file is trea_push.mp3, so a search for the constant's name alone does not find it.
inline constexpr const char* PUSH_SOUND = "res/music/trea_push.mp3";
inline constexpr const char* TURNPAGE_SOUND = "res/music/turn_page.mp3";
inline constexpr const char* UNOPEN_SOUND = "res/music/unopenwnd.mp3";
inline constexpr const char* UNLOCK_SOUND = "res/music/unlocktheme.mp3";
