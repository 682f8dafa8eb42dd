#pragma once
// A member that expires with its owner. Callbacks handed to code that may outlive the owner (HTTP
// completions, dialog buttons, reply handlers, the window manager) are wrapped by guard(), so one that
// arrives after the owner is gone does nothing. One thread: the frame loop.
//
//     class Manager { ... LifeToken life_; };
//     button->onClick(life_.guard([this] { close(); }));
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class LifeToken {
public:
    LifeToken() = default;
    // Bound to one owner: a copied or moved owner must not share or take the token.
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    // Wraps `f`: the result calls `f` while the owner exists, and afterwards does nothing (giving a
    // value-initialised result when `f` gives one).
    template <class F>
    auto guard(F f) const {
        return [alive = watch(), f = std::move(f)](auto&&... args) {
            using Result = std::invoke_result_t<const F&, decltype(args)...>;
            if (alive.expired()) {
                if constexpr (std::is_void_v<Result>)
                    return;
                else
                    return Result{};
            }
            return std::invoke(f, std::forward<decltype(args)>(args)...);
        };
    }
    // For code that checks by itself: expired() once the owner is gone.
    std::weak_ptr<const void> watch() const { return token_; }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};
