/*
 * Builds a text box over a picture from a parameter record and logs its editing events. init()
 * sizes the node, then adds the picture and after it the box; an optional parameter that is absent
 * leaves the box's own default. A record without size or image ends init() early with box_ still
 * null, so setText() and getText() check for that.
 */
#include "app/base_ui/InputText.h"

#include "engine/base/log.h"
#include "engine/render/font_library.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace base_ui {

std::shared_ptr<InputText> InputText::create(const InputTextParams& params) {
    return engine::Node::create<InputText>(params);
}

void InputText::init() {
    setAnchorPoint({0, 0});
    // Checked before anything is added: the code below reads *params_.size, which needs a value.
    if (!params_.size || params_.image.empty()) {
        engine::logError("InputText: the parameters need size and image; no text box is made");
        return;
    }
    setContentSize(*params_.size);
    auto background = engine::Node::create<engine::ui::ImageView>();
    background->loadTexture(params_.image, engine::ui::TextureSource::File);
    background->setAnchorPoint({0, 0});
    background->setContentSize(*params_.size);
    addChild(background);

    box_ = engine::Node::create<engine::ui::TextField>();
    box_->setAnchorPoint({0, 0});
    box_->setContentSize(*params_.size);
    box_->setFontName(engine::FontLibrary::instance().defaultFile());
    if (params_.fontSize) box_->setFontSize(*params_.fontSize);
    if (params_.maxLength) box_->setMaxLength(*params_.maxLength);
    if (params_.fontColor) box_->setTextColor(*params_.fontColor);
    if (params_.placeHolder) box_->setPlaceHolder(*params_.placeHolder);
    if (params_.placeHolderFontColor) box_->setPlaceHolderColor(*params_.placeHolderFontColor);
    box_->setReturnType(engine::ui::ReturnKeyType::Done);
    // The listeners capture nothing, so they hold no reference to this node and cannot keep it
    // alive.
    box_->addEventListener([](engine::ui::TextField&, engine::ui::TextFieldEventType type) {
        using Type = engine::ui::TextFieldEventType;
        engine::logDebug(type == Type::AttachWithIme   ? "InputText: began"
                         : type == Type::DetachWithIme ? "InputText: ended"
                                                       : "InputText: changed");
    });
    box_->addReturnListener([](engine::ui::TextField&) { engine::logDebug("InputText: return"); });
    addChild(box_);
}

void InputText::setText(const std::string& text) {
    if (box_) box_->setString(text);
}

// An empty node answers an empty string, the same as a box without text.
std::string InputText::getText() const { return box_ ? box_->getString() : std::string(); }

}  // namespace base_ui
