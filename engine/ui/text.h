#pragma once
// Text widgets: a TrueType text, a bitmap-font text and a single-line text field.
#include <functional>
#include <memory>
#include <string>

#include "engine/ui/widget.h"

namespace engine {
class Label;
class BitmapLabel;
}  // namespace engine

namespace engine::ui {

enum class TextAlignment { Left, Center, Right };

class Text : public Widget {
public:
    Text();
    // A text made with its string, font and size, laid out once (a layout's texts).
    Text(std::string text, std::string font, float fontSize);
    void init() override;
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& font);
    const std::string& getFontName() const { return font_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextColor(Color3B color);
    Color3B getTextColor() const { return textColor_; }
    void enableOutline(Color3B color, int width);
    void setTextHorizontalAlignment(TextAlignment a);
    // Wraps at this width (0 = one line).
    void setTextAreaWidth(float width);
    Label& label() { return *label_; }

private:
    void refresh();
    std::shared_ptr<Label> label_;
    std::string text_, font_ = "Arial";
    float fontSize_ = 24;
    Color3B textColor_ = Color3B::white();
    TextAlignment align_ = TextAlignment::Left;
    float width_ = 0;
};

// A text drawn with a bitmap font file.
class TextBMFont : public Widget {
public:
    TextBMFont();
    void init() override;
    void setFntFile(const std::string& file);
    void setString(const std::string& text);
    const std::string& getString() const { return text_; }

private:
    void refresh();
    std::shared_ptr<BitmapLabel> label_;
    std::string text_, file_;
};

enum class TextFieldEventType { AttachWithIme, DetachWithIme, InsertText, DeleteBackward };
enum class ReturnKeyType { Default, Done, Send, Search, Go, Next };

// A single-line text field. A touch on it takes the keyboard focus; typed text arrives through
// insertText (the desktop runner forwards text input to the focused field, tests call it).
class TextField : public Widget {
public:
    using EventCallback = std::function<void(TextField&, TextFieldEventType)>;
    using ReturnCallback = std::function<void(TextField&)>;

    TextField();
    ~TextField() override;
    void init() override;

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setPlaceHolder(const std::string& text);
    const std::string& getPlaceHolder() const { return placeholder_; }
    void setPlaceHolderColor(Color3B c) {
        placeholderColor_ = c;
        refresh();
    }
    void setTextColor(Color3B c) {
        textColor_ = c;
        refresh();
    }
    void setFontName(const std::string& font);
    void setFontSize(float size);
    // 0 means no limit; counted in characters, not bytes.
    void setMaxLength(size_t length);
    size_t getMaxLength() const { return maxLength_; }
    void setReturnType(ReturnKeyType t) { returnType_ = t; }
    ReturnKeyType getReturnType() const { return returnType_; }

    void addEventListener(EventCallback cb) { eventCallback_ = std::move(cb); }
    void addReturnListener(ReturnCallback cb) { returnCallback_ = std::move(cb); }

    void attachWithIME();
    void detachWithIME();
    bool isAttached() const { return focused() == this; }
    // Keyboard input of the focused field.
    void insertText(const std::string& utf8);
    void deleteBackward();
    void pressReturn();
    // The field that has the keyboard focus, if any.
    static TextField* focused();
    // Shown text (the placeholder when empty).
    std::string displayedText() const;

protected:
    void onTouchEnded(const Touch& touch) override;

private:
    void refresh();
    void fire(TextFieldEventType type);
    void connectKeyboard();
    void disconnectKeyboard();
    std::shared_ptr<Text> display_;
    std::shared_ptr<KeyListener> keys_;
    std::string text_, placeholder_;
    Color3B textColor_ = Color3B::white(), placeholderColor_{160, 160, 160};
    size_t maxLength_ = 0;
    ReturnKeyType returnType_ = ReturnKeyType::Default;
    EventCallback eventCallback_;
    ReturnCallback returnCallback_;
};

// Counts UTF-8 characters; truncates to a number of characters without splitting one.
size_t utf8Length(const std::string& s);
std::string utf8Truncate(const std::string& s, size_t characters);

}  // namespace engine::ui
