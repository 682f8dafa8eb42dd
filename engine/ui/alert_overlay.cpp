#include "engine/ui/alert_overlay.h"

#include <deque>
#include <memory>
#include <utility>

#include "engine/core/director.h"
#include "engine/render/color_layer.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace engine::ui {
namespace {

constexpr const char* kFont = "sans-serif";
// Sizes on a screen 1024 wide, scaled to the visible width.
constexpr float kReferenceWidth = 1024.0f;
constexpr float kPanelWidth = 560.0f;
constexpr float kPanelHeight = 260.0f;
constexpr float kButtonWidth = 200.0f;
constexpr float kButtonHeight = 64.0f;

struct Waiting {
    AlertRequest request;
    Device::AlertCallback answer;
};

// The alerts waiting to be answered; the front one is on screen.
class AlertQueue : public std::enable_shared_from_this<AlertQueue> {
public:
    void add(Waiting waiting) {
        queue_.push_back(std::move(waiting));
        if (queue_.size() == 1) showFront();
    }

private:
    NodePtr text(const std::string& content, float size, float width) {
        auto label = Node::create<Text>();
        label->setFontName(kFont);
        label->setFontSize(size);
        label->setTextAreaWidth(width);
        label->setTextHorizontalAlignment(TextAlignment::Center);
        label->setString(content);
        label->setAnchorPoint({0.5f, 0.5f});
        return label;
    }

    NodePtr button(const std::string& name, const std::string& title, Color4B face, bool yes, float scale) {
        const Size size{kButtonWidth * scale, kButtonHeight * scale};
        auto button = Node::create<Button>();
        button->setName(name);
        button->setContentSize(size);
        button->setAnchorPoint({0.5f, 0.5f});
        button->addChild(ColorLayer::create(face, size.width, size.height), -1);
        auto label = text(title, 26 * scale, size.width);
        label->setName("Text_title");
        label->setPosition(size.width / 2, size.height / 2);
        button->addChild(label, 1);
        button->setTouchEnabled(true);
        std::weak_ptr<AlertQueue> queue = weak_from_this();
        button->addClickEventListener([queue, yes](Widget&) {
            if (auto q = queue.lock()) q->answer(yes);
        });
        return button;
    }

    void showFront() {
        const AlertRequest& request = queue_.front().request;
        auto& director = Director::instance();
        const Size screen = director.getVisibleSize();
        const Vec2 origin = director.getVisibleOrigin();
        const float scale = screen.width / kReferenceWidth;
        // A root of its own, at the visible screen's corner; its dimmed cover reaches well past every
        // edge, so no part of the scene is left bright or touchable.
        auto root = Node::create();
        root->setName("Layer_alert");
        root->setPosition(origin);
        auto dim = ColorLayer::create({0, 0, 0, 150}, 3 * screen.width, 3 * screen.height);
        dim->setPosition(-screen.width, -screen.height);
        dim->setTouchBlocking(true);
        root->addChild(dim);
        const Size box{kPanelWidth * scale, kPanelHeight * scale};
        auto panel = ColorLayer::create({36, 40, 64, 245}, box.width, box.height);
        panel->setPosition((screen.width - box.width) / 2, (screen.height - box.height) / 2);
        root->addChild(panel);
        auto title = text(request.title, 30 * scale, box.width - 40 * scale);
        title->setName("Text_alert_title");
        title->setPosition(box.width / 2, box.height - 40 * scale);
        panel->addChild(title);
        auto message = text(request.message, 22 * scale, box.width - 60 * scale);
        message->setName("Text_alert_message");
        message->setPosition(box.width / 2, box.height / 2 + 10 * scale);
        panel->addChild(message);
        const bool two = !request.noText.empty();
        const float apart = (kButtonWidth / 2 + 20) * scale;
        auto yes = button(kAlertYesButton, request.yesText, {46, 160, 80, 255}, true, scale);
        yes->setPosition(two ? box.width / 2 - apart : box.width / 2, 50 * scale);
        panel->addChild(yes);
        if (two) {
            auto no = button(kAlertNoButton, request.noText, {110, 110, 125, 255}, false, scale);
            no->setPosition(box.width / 2 + apart, 50 * scale);
            panel->addChild(no);
        }
        shown_ = root;
        director.setOverlay(root);
        root->onEnter();  // the overlay is a root of its own: its touch listeners need it running
    }

    // Takes the front alert away, shows the next one, then hands the answer over (which may ask for
    // another alert).
    void answer(bool yes) {
        if (queue_.empty()) return;
        Device::AlertCallback callback = std::move(queue_.front().answer);
        queue_.pop_front();
        auto& director = Director::instance();
        if (shown_) {
            if (director.overlay() == shown_) director.setOverlay(nullptr);
            // Its nodes may still be mid-dispatch of this very touch: they go after the frame.
            director.callAtFrameEnd([gone = std::move(shown_)] { gone->onExit(); });
        }
        if (!queue_.empty()) showFront();
        if (callback) callback(yes);
    }

    std::deque<Waiting> queue_;
    NodePtr shown_;
};

}  // namespace

Device::AlertPresenter alertOverlayPresenter() {
    auto queue = std::make_shared<AlertQueue>();
    return [queue](const AlertRequest& request, Device::AlertCallback answer) {
        queue->add({request, std::move(answer)});
    };
}

}  // namespace engine::ui
