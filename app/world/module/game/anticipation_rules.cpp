/*
 * Looks up what a stopping reel should do in small fixed tables. showsOf sorts the reel into one
 * of four cases, the counts S and B choose a row, and pick takes the row's entry for that case.
 * The functions keep no state, so the caller has to do the counting between reels.
 */
#include "app/world/module/game/anticipation_rules.h"

#include <array>

namespace anticipation {

namespace {

using Row = std::array<std::vector<Act>, 4>;  // by Shows, in its order
constexpr Act Sc = Act::Scatter, Bo = Act::Bonus, Bt = Act::Both, DS = Act::DropScatter, DB = Act::DropBonus,
              DA = Act::DropAllNow, N5 = Act::Normal;

// The enum value is the index, so the entries of each row must stay in the order of Shows.
std::vector<Act> pick(const Row& row, Shows shows) { return row[static_cast<std::size_t>(shows)]; }

}  // namespace

Shows showsOf(bool scatter, bool bonus) {
    if (scatter && bonus) return Shows::ScatterAndBonus;
    if (scatter) return Shows::ScatterOnly;
    return bonus ? Shows::BonusOnly : Shows::Neither;
}

std::vector<Act> firstReels(Shows shows) { return pick(Row{{{Bt}, {Sc}, {Bo}, {}}}, shows); }

// The first matching test wins, so the later ones rely on the earlier: the bare S == 1 means B is
// 2 or more. With S 1, B 1 and only a scatter shown, the result is DropBonus, then Scatter.
std::vector<Act> reel4(int S, int B, Shows shows) {
    if (S <= 0 && B <= 0) return {};
    if (S == 1 && B == 0) return pick(Row{{{Sc}, {Sc}, {N5, DS}, {N5, DS}}}, shows);
    if (S == 1 && B == 1) return pick(Row{{{Bt}, {DB, Sc}, {DS, Bo}, {N5, DB, DS}}}, shows);
    if (S == 1) return pick(Row{{{Bt}, {Sc}, {DS, Bo}, {DS}}}, shows);
    if (S >= 2 && B == 0) return pick(Row{{{Sc}, {Sc}, {}, {}}}, shows);
    if (S >= 2 && B == 1) return pick(Row{{{Bt}, {DB, Sc}, {Bo}, {DB}}}, shows);
    if (S >= 2) return pick(Row{{{Bt}, {Sc}, {Bo}, {}}}, shows);
    if (B == 1) return pick(Row{{{Bo}, {N5, DB, DS}, {Bo}, {N5, DB, DS}}}, shows);
    return pick(Row{{{Bo}, {}, {Bo}, {}}}, shows);  // S 0, B 2 or more
}

// With S 2 and B 2, a reel showing neither symbol gives DropAllNow, the only place it occurs.
std::vector<Act> reel5(int S, int B, Shows shows) {
    if (S == 2 && B <= 1) return pick(Row{{{Sc}, {Sc}, {DS}, {DS}}}, shows);
    if (S == 2 && B == 2) return pick(Row{{{Bt}, {DB, Sc}, {DS, Bo}, {DA}}}, shows);
    if (S == 2) return pick(Row{{{Bt}, {Sc}, {DS, Bo}, {DS}}}, shows);
    if (S >= 3 && B <= 1) return pick(Row{{{Sc}, {Sc}, {}, {}}}, shows);
    if (S >= 3 && B == 2) return pick(Row{{{Bt}, {Sc, DB}, {Bo}, {DB}}}, shows);
    if (S >= 3) return pick(Row{{{Bt}, {Sc}, {Bo}, {}}}, shows);
    if (B == 2) return pick(Row{{{Bo}, {DB}, {Bo}, {DB}}}, shows);
    if (B >= 3) return pick(Row{{{Bo}, {}, {Bo}, {}}}, shows);
    return {};  // S and B at most 1
}

}  // namespace anticipation
