// The node types layouts can name, each built from its JSON members (docs/layout-format.md).
#include "engine/render/sprite.h"
#include "engine/ui/layout_loader.h"
#include "engine/ui/scroll_view.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"

namespace engine::ui {
namespace {

using json = nlohmann::json;

// A member that is absent or of another JSON type gives the fallback without an error, so "text":
// 5 reads as if "text" were not there. The two readers below treat their members the same way.
std::string str(const json& j, const char* key, const std::string& fallback = "") {
    auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}
// Integers and fractions both count as numbers, but a quoted "24" is a string and gives the
// fallback.
float num(const json& j, const char* key, float fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}
bool flag(const json& j, const char* key, bool fallback) {
    auto it = j.find(key);
    return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
}
// A widget's picture: "frame" names a sprite frame, "image" a picture file.
bool pictureOf(const json& j, std::string& name, TextureSource& source) {
    // "frame" wins when both members are present, and an empty string counts as absent. When
    // neither is usable, name and source stay as they were; callers pass an uninitialised source,
    // so they may read it only after a true result.
    if (auto f = str(j, "frame"); !f.empty()) {
        name = f;
        source = TextureSource::Frame;
        return true;
    }
    if (auto i = str(j, "image"); !i.empty()) {
        name = i;
        source = TextureSource::File;
        return true;
    }
    return false;
}
// The match is exact and case-sensitive: "Center" or a misspelt word gives Left, just as "left"
// does.
TextAlignment alignOf(const std::string& s) {
    if (s == "center") return TextAlignment::Center;
    if (s == "right") return TextAlignment::Right;
    return TextAlignment::Left;
}
ReturnKeyType returnTypeOf(const std::string& s) {
    if (s == "done") return ReturnKeyType::Done;
    if (s == "send") return ReturnKeyType::Send;
    if (s == "search") return ReturnKeyType::Search;
    if (s == "go") return ReturnKeyType::Go;
    if (s == "next") return ReturnKeyType::Next;
    return ReturnKeyType::Default;
}
Size sizeOr(const json& j, Size fallback) { return jsonSize(j, "size", fallback); }

}  // namespace

// Each builder captures nothing and takes its settings from the NodeSpec it is given, so one
// builder can serve many nodes. A layout's wrong or missing members turn into defaults inside the
// builders.
void registerStandardTypes(LayoutLoader& loader) {
    // Timeline "frame" keys re-frame sprites and images.
    setTimelineFrameSetter([](Node& node, const std::string& frame) {
        // The result tells the caller whether the node could take a frame. An ImageView gets the
        // name through loadTexture, whose default source is a sprite frame, so its box also
        // follows the new picture unless a size was set. A Button is neither type and gives false.
        if (auto* sprite = dynamic_cast<Sprite*>(&node)) {
            sprite->setSpriteFrame(frame);
            return true;
        }
        if (auto* image = dynamic_cast<ImageView*>(&node)) {
            image->loadTexture(frame);
            return true;
        }
        return false;
    });
    loader.registerType("Sprite", [](const NodeSpec& s) -> NodePtr {
        std::string name;
        TextureSource source;
        // A spec without a picture still yields an empty sprite, so the node exists and can be
        // given a frame later by a timeline key.
        if (!pictureOf(s.json, name, source)) return Sprite::create();
        return source == TextureSource::Frame ? Sprite::createWithSpriteFrameName(name) : Sprite::create(name);
    });
    loader.registerType("ImageView", [](const NodeSpec& s) -> NodePtr {
        auto w = Node::create<ImageView>();
        std::string name;
        TextureSource source;
        if (pictureOf(s.json, name, source)) w->loadTexture(name, source);
        // Touches are off unless asked for, unlike Button and CheckBox, whose init turns them on.
        w->setTouchEnabled(flag(s.json, "touchEnabled", false));
        w->setSwallowTouches(flag(s.json, "swallow", true));
        return w;
    });
    loader.registerType("Button", [](const NodeSpec& s) -> NodePtr {
        auto b = Node::create<Button>();
        // A non-empty "image" makes the normal look a picture file, and "normal" is then ignored.
        // Pressed and disabled looks are sprite frame names in either case, because their loaders
        // are called with the default source.
        TextureSource source = str(s.json, "image").empty() ? TextureSource::Frame : TextureSource::File;
        std::string normal = source == TextureSource::File ? str(s.json, "image") : str(s.json, "normal");
        if (!normal.empty()) b->loadTextureNormal(normal, source);
        if (auto p = str(s.json, "pressed"); !p.empty()) b->loadTexturePressed(p);
        if (auto d = str(s.json, "disabled"); !d.empty()) b->loadTextureDisabled(d);
        // Every title setter creates the title node on first use, so a button without a "title"
        // member must skip them all to stay without one. A "title" that is not a string still
        // creates the node, with empty text.
        if (s.json.contains("title")) {
            b->setTitleFontName(str(s.json, "titleFont", "Arial"));
            b->setTitleFontSize(num(s.json, "titleSize", 24));
            b->setTitleColor(jsonColor(s.json, "titleColor", Color3B::white()));
            b->setTitleText(str(s.json, "title"));
        }
        b->setZoomScale(num(s.json, "zoomScale", 0.1f));
        b->setPressedActionEnabled(flag(s.json, "pressedAction", true));
        // The state is set after the pictures because the box takes the picture's size only while
        // the look is "normal". A button switched off first would load its normal picture without
        // being sized by it.
        b->setEnabled(flag(s.json, "enabled", true));
        b->setBright(flag(s.json, "bright", true));
        return b;
    });
    loader.registerType("Text", [](const NodeSpec& s) -> NodePtr {
        auto t = Node::create<Text>(str(s.json, "text"), str(s.json, "font", "Arial"), num(s.json, "fontSize", 24));
        t->setTextColor(jsonColor(s.json, "textColor", Color3B::white()));
        t->setTextHorizontalAlignment(alignOf(str(s.json, "align", "left")));
        t->setTextAreaWidth(num(s.json, "width", 0));
        // The outline must have exactly four elements: the array is passed to jsonColor for the
        // colour, and the fourth element is the outline size. [0, 0, 0, 2] asks for size 2, a
        // fourth element that is not a number gives 1, and a three-element array gives no outline.
        if (auto o = s.json.find("outline"); o != s.json.end() && o->is_array() && o->size() == 4)
            t->enableOutline(jsonColor(s.json, "outline", Color3B::black()),
                             (*o)[3].is_number() ? (*o)[3].get<int>() : 1);
        return t;
    });
    loader.registerType("TextBMFont", [](const NodeSpec& s) -> NodePtr {
        auto t = Node::create<TextBMFont>();
        t->setFntFile(str(s.json, "font"));
        t->setString(str(s.json, "text"));
        return t;
    });
    loader.registerType("LoadingBar", [](const NodeSpec& s) -> NodePtr {
        auto bar = Node::create<LoadingBar>();
        std::string name;
        TextureSource source;
        if (pictureOf(s.json, name, source)) bar->loadTexture(name, source);
        bar->setDirection(str(s.json, "direction", "left") == "right" ? LoadingBarDirection::Right
                                                                      : LoadingBarDirection::Left);
        // A bar without "percent" is full. Values outside 0 to 100 are clamped by the setter, so
        // 150 also shows a full bar.
        bar->setPercent(num(s.json, "percent", 100));
        return bar;
    });
    loader.registerType("CheckBox", [](const NodeSpec& s) -> NodePtr {
        auto box = Node::create<CheckBox>();
        // Both names are looked up as sprite frames. An empty cross name leaves the cross sprite
        // without a picture.
        box->loadTextures(str(s.json, "background"), str(s.json, "cross"));
        box->setSelected(flag(s.json, "selected", false));
        return box;
    });
    loader.registerType("Panel", [](const NodeSpec& s) -> NodePtr {
        auto panel = Node::create<Panel>();
        // "backgroundOpacity" counts only together with "backgroundColor". It is clamped before
        // the cast because converting a float outside the range of uint8_t is undefined; 300
        // becomes 255 and 127.5 becomes 127.
        if (s.json.contains("backgroundColor"))
            panel->setBackgroundColor(
                jsonColor(s.json, "backgroundColor", Color3B::black()),
                static_cast<uint8_t>(std::clamp(num(s.json, "backgroundOpacity", 255), 0.0f, 255.0f)));
        if (auto f = str(s.json, "backgroundFrame"); !f.empty()) panel->setBackgroundImage(f);
        panel->setClippingEnabled(flag(s.json, "clipping", false));
        panel->setTouchEnabled(flag(s.json, "touchEnabled", false));
        return panel;
    });
    loader.registerType("ScrollView", [](const NodeSpec& s) -> NodePtr {
        auto view = Node::create<ScrollView>();
        view->setContentSize(sizeOr(s.json, {100, 100}));
        std::string dir = str(s.json, "direction", "vertical");
        // Any word other than "horizontal" or "both" scrolls vertically.
        view->setDirection(dir == "horizontal" ? ScrollDirection::Horizontal
                           : dir == "both"     ? ScrollDirection::Both
                                               : ScrollDirection::Vertical);
        // The fallback reads the view's own size, so the content size has to be set first. With
        // neither "size" nor "innerSize", view and inner container are both 100 by 100.
        view->setInnerContainerSize(jsonSize(s.json, "innerSize", view->getContentSize()));
        view->setBounceEnabled(flag(s.json, "bounce", true));
        view->setInertiaScrollEnabled(flag(s.json, "inertia", true));
        view->setClippingEnabled(flag(s.json, "clipping", true));
        return view;
    });
    loader.registerType("PageView", [](const NodeSpec& s) -> NodePtr {
        auto view = Node::create<PageView>();
        view->setContentSize(sizeOr(s.json, {100, 100}));
        return view;
    });
    loader.registerType("TextField", [](const NodeSpec& s) -> NodePtr {
        auto field = Node::create<TextField>();
        field->setFontName(str(s.json, "font", "Arial"));
        field->setFontSize(num(s.json, "fontSize", 24));
        field->setTextColor(jsonColor(s.json, "textColor", Color3B::white()));
        field->setPlaceHolderColor(jsonColor(s.json, "placeholderColor", {160, 160, 160}));
        field->setPlaceHolder(str(s.json, "placeholder"));
        // Negative lengths become 0 before the cast, since converting a negative float to size_t
        // is undefined.
        field->setMaxLength(static_cast<size_t>(std::max(0.0f, num(s.json, "maxLength", 0))));
        field->setReturnType(returnTypeOf(str(s.json, "returnType", "default")));
        field->setString(str(s.json, "text"));
        return field;
    });
}

}  // namespace engine::ui
