#pragma once
// Small functions over lists, used by the request queue. A predicate is met when it returns true.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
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

// Empties the list in place.
template <class T>
void removeAll(std::vector<T>& array) {
    array.clear();
}

// Every item meets `func` (true for an empty list).
template <class T, class Pred>
bool trueForAllValue(const std::vector<T>& array, Pred func) {
    return std::all_of(array.begin(), array.end(), func);
}

// The first item that meets `func`, or none.
template <class T, class Pred>
std::optional<T> FindValue(const std::vector<T>& array, Pred func) {
    auto it = std::find_if(array.begin(), array.end(), func);
    if (it == array.end()) return std::nullopt;
    return *it;
}

// Some item meets `func`.
template <class T, class Pred>
bool ExistsValue(const std::vector<T>& array, Pred func) {
    return std::any_of(array.begin(), array.end(), func);
}

// A new list of the items that meet `func`.
template <class T, class Pred>
std::vector<T> filterValue(const std::vector<T>& array, Pred func) {
    std::vector<T> kept;
    std::copy_if(array.begin(), array.end(), std::back_inserter(kept), func);
    return kept;
}

// How many items meet `func`.
template <class T, class Pred>
std::size_t NumValue(const std::vector<T>& array, Pred func) {
    return static_cast<std::size_t>(std::count_if(array.begin(), array.end(), func));
}

// Some item equals `value`.
template <class T>
bool Exists(const std::vector<T>& array, const T& value) {
    return std::find(array.begin(), array.end(), value) != array.end();
}

}  // namespace table_util
