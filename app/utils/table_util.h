#pragma once
// Small functions over lists, used by the request queue. A predicate is met when it returns true.
#include <algorithm>
#include <cstddef>
#include <vector>

namespace table_util {

// Removes, walking from the front, the first item that meets `func`, or every such item when
// `removeall`; gives how many went.
template <class T, class Pred>
std::size_t removeByValue(std::vector<T>& array, Pred func, bool removeall = false) {
    if (removeall) return static_cast<std::size_t>(std::erase_if(array, func));
    auto it = std::find_if(array.begin(), array.end(), func);
    if (it == array.end()) return 0;
    array.erase(it);
    return 1;
}

// Some item meets `func`.
template <class T, class Pred>
bool ExistsValue(const std::vector<T>& array, Pred func) {
    return std::any_of(array.begin(), array.end(), func);
}

}  // namespace table_util
