#pragma once
// The decisions of the stop anticipation: what a reel about to stop starts, drops or resets, from what
// it shows and the counts of scatter effects (S) and bonus effects (B) started so far in the spin.
#include <vector>

namespace anticipation {

// What the reel about to stop shows among its three symbols.
enum class Shows { ScatterAndBonus, ScatterOnly, BonusOnly, Neither };

// Scatter: a scatter effect; Bonus: a shown bonus effect; Both: a scatter and a hidden bonus effect;
// DropScatter, DropBonus: their removal 0.6 s later; DropAllNow: every effect at once; Normal: the
// pause back to 0.5 s.
enum class Act { Scatter, Bonus, Both, DropScatter, DropBonus, DropAllNow, Normal };

Shows showsOf(bool scatter, bool bonus);
// Reels 1 to 3, whatever the counts.
std::vector<Act> firstReels(Shows shows);
// Reel 4 with the counts before it; nothing when both are 0.
std::vector<Act> reel4(int S, int B, Shows shows);
// Reel 5 with the counts before it; empty where the table says nothing.
std::vector<Act> reel5(int S, int B, Shows shows);

}  // namespace anticipation
