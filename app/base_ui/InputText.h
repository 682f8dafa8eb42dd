#pragma once
// A node holding a single-line text box over a background picture, in the engine's default TrueType
// font, with a Done return key. Anchored at its lower left corner.
#include <memory>
#include <optional>
#include <string>

#include "engine/core/node.h"

namespace engine::ui {
class TextField;
}

namespace base_ui {

struct InputTextParams {
    std::optional<engine::Size> size;  // required: the box's size
    std::string image;                 // required: the box's background picture (a file)
    std::optional<size_t> maxLength;   // most characters
    std::optional<engine::Color3B> fontColor;
    std::optional<float> fontSize;           // also the placeholder's
    std::optional<std::string> placeHolder;  // shown while the box is empty
    std::optional<engine::Color3B> placeHolderFontColor;
};

class InputText : public engine::Node {
public:
    // A record without its size or picture gives an empty node (one log line).
    static std::shared_ptr<InputText> create(const InputTextParams& params);
    explicit InputText(InputTextParams params) : params_(std::move(params)) {}
    void init() override;

    void setText(const std::string& text);
    std::string getText() const;
    // The box itself; null in an empty node.
    engine::ui::TextField* box() const { return box_.get(); }

private:
    InputTextParams params_;
    std::shared_ptr<engine::ui::TextField> box_;
};

}  // namespace base_ui
