/*
 * Implements a one-line editable field that shows its string, or a placeholder, through a child
 * text. One file-wide pointer names the field with the keyboard, and attaching detaches the
 * previous holder before the dispatcher's text and key handlers are connected. Typed input edits
 * the string by whole UTF-8 characters, redraws, then fires an event, while setString() redraws
 * without one.
 */
#include "engine/base/error_boundary.h"
#include "engine/base/log.h"
#include "engine/core/director.h"
#include "engine/ui/text.h"

namespace engine::ui {
namespace {
TextField* focusedField = nullptr;
}

// Counts the bytes that are not continuation bytes (10xxxxxx), so "é", stored as C3 A9, counts
// once.
size_t utf8Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string utf8Truncate(const std::string& s, size_t characters) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Cuts at the first byte of the character after the last one kept: "aéb" limited to 2
            // stops at byte 3 and gives "aé".
            if (count == characters) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

TextField::TextField() = default;

TextField::~TextField() {
    // The pointer does not own the field, so a dying field must clear it or focused() would
    // dangle.
    if (focusedField == this) {
        focusedField = nullptr;
        if (Director::alive()) Director::instance().eventDispatcher().setTextInputHandler(nullptr);
    }
}

// While focused, typed text, Backspace and Enter come to this field.
void TextField::connectKeyboard() {
    auto& dispatcher = Director::instance().eventDispatcher();
    NodeHandle weak = handle();
    dispatcher.setTextInputHandler([weak](const std::string& text) {
        if (auto node = weak.lock()) static_cast<TextField&>(*node).insertText(text);
    });
    keys_ = KeyListener::create();
    keys_->onKeyPressed = [this](KeyCode code) {
        if (code == KeyCode::Backspace) deleteBackward();
        if (code == KeyCode::Enter) pressReturn();
    };
    dispatcher.addKeyListener(keys_, this);
}

// The dispatcher's text handler is cleared whoever set it, so this may run only for the field that
// holds the focus.
void TextField::disconnectKeyboard() {
    auto& dispatcher = Director::instance().eventDispatcher();
    dispatcher.setTextInputHandler(nullptr);
    if (keys_) dispatcher.removeKeyListener(keys_.get());
    keys_.reset();
}

void TextField::init() {
    Widget::init();
    display_ = Node::create<Text>();
    display_->setAnchorPoint({0, 0.5f});
    addChild(display_);
    setTouchEnabled(true);
    refresh();
}

TextField* TextField::focused() { return focusedField; }

std::string TextField::displayedText() const { return text_.empty() ? placeholder_ : text_; }

void TextField::refresh() {
    // Setters may run before init() has made the child text; init() then shows what they stored.
    if (!display_) return;
    display_->setString(displayedText());
    display_->setTextColor(text_.empty() ? placeholderColor_ : textColor_);
    display_->setPosition(0, getContentSize().height / 2);
}

void TextField::setString(const std::string& text) {
    text_ = maxLength_ > 0 ? utf8Truncate(text, maxLength_) : text;
    refresh();
}

void TextField::setPlaceHolder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void TextField::setFontName(const std::string& font) { display_->setFontName(font); }
void TextField::setFontSize(float size) { display_->setFontSize(size); }

void TextField::setMaxLength(size_t length) {
    maxLength_ = length;
    // Passing the current text through setString() trims it to the new limit.
    if (maxLength_ > 0 && utf8Length(text_) > maxLength_) setString(text_);
}

void TextField::fire(TextFieldEventType type) {
    if (!eventCallback_) return;
    // The copy lets the listener replace itself while it runs, and keep holds the field until the
    // call returns.
    auto cb = eventCallback_;
    NodePtr keep = self();
    guardCall("text field event", [&] { cb(*this, type); });
}

void TextField::attachWithIME() {
    if (focusedField == this) return;
    // The old field goes first: its detach clears the shared text handler, which would otherwise
    // cut off the new field.
    if (focusedField) focusedField->detachWithIME();
    focusedField = this;
    connectKeyboard();
    fire(TextFieldEventType::AttachWithIme);
}

void TextField::detachWithIME() {
    if (focusedField != this) return;
    // Focus is given up before the event fires, so the listener sees the field as detached.
    focusedField = nullptr;
    disconnectKeyboard();
    fire(TextFieldEventType::DetachWithIme);
}

void TextField::insertText(const std::string& utf8) {
    if (!isAttached() || utf8.empty()) return;
    // Single line: a typed line break is the return key.
    if (utf8 == "\n" || utf8 == "\r") {
        pressReturn();
        return;
    }
    std::string clean;
    for (char c : utf8)
        if (c != '\n' && c != '\r') clean += c;
    std::string next = text_ + clean;
    if (maxLength_ > 0) next = utf8Truncate(next, maxLength_);
    // At the length limit nothing changes and no event fires. With a limit of 3, "ab" plus "cd"
    // becomes "abc"; a further "d" stops here.
    if (next == text_) return;
    text_ = next;
    refresh();
    fire(TextFieldEventType::InsertText);
}

void TextField::deleteBackward() {
    if (!isAttached() || text_.empty()) return;
    // Steps back over continuation bytes to the start of the last character: in "aé" i goes from 2
    // to 1, and both bytes of "é" are erased.
    size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    text_.erase(i);
    refresh();
    fire(TextFieldEventType::DeleteBackward);
}

void TextField::pressReturn() {
    if (!isAttached()) return;
    if (returnCallback_) {
        auto cb = returnCallback_;
        NodePtr keep = self();
        guardCall("text field return", [&] { cb(*this); });
    }
    // Does nothing if the return listener has already detached the field or moved the focus
    // elsewhere.
    detachWithIME();
}

void TextField::onTouchEnded(const Touch& touch) {
    // Read before the base call, which clears the highlight; a touch released outside or taken
    // over by a scroll view therefore does not focus the field.
    bool wasActive = isHighlighted();
    Widget::onTouchEnded(touch);
    if (wasActive) attachWithIME();
}

}  // namespace engine::ui
