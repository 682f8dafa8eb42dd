#pragma once
// Item types of the store catalogue.
namespace shoopItemType {
inline constexpr int shoopItemType_coins = 1;  // coin package: the shop's coin list
inline constexpr int shoopItemType_prop1 = 2;  // boosters: the shop's booster list
inline constexpr int shoopItemType_prop2 = 3;
inline constexpr int shoopItemType_prop3 = 4;
inline constexpr int shoopItemType_prop4 = 5;
inline constexpr int shoopItemType_prop5 = 6;  // in neither list; found by price or goods id only
}  // namespace shoopItemType
