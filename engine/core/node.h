#pragma once
// The scene-graph node: a tree of reference-counted nodes with weak handles.
// Drawing is delegated to a Renderer through draw(); the tree itself knows no backend.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"

namespace engine {

class Action;
class Renderer;
class TouchListener;
struct Touch;
enum class TouchPhase;

// What visit() hands down to every node it draws.
struct DrawState {
    AffineTransform transform;         // node space to design space
    float opacity = 1.0f;              // cascaded, 0..1
    Color3B color = Color3B::white();  // cascaded tint
    // Names the transform for the nodes that cache what they compose from it; 0 for a transform
    // nobody has named. Whoever hands children a changed transform must set it back to 0.
    uint64_t transformStamp = 0;
};

class Node;
using NodePtr = std::shared_ptr<Node>;
using NodeHandle = std::weak_ptr<Node>;

class Node : public std::enable_shared_from_this<Node> {
public:
    static constexpr int kInvalidTag = -1;

    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    template <class T = Node, class... Args>
    static std::shared_ptr<T> create(Args&&... args) {
        auto node = std::make_shared<T>(std::forward<Args>(args)...);
        node->init();
        return node;
    }
    // Called once right after construction, when shared_from_this works.
    virtual void init() {}

    NodePtr self() { return shared_from_this(); }
    NodeHandle handle() { return weak_from_this(); }

    // ---- identity ----
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // ---- tree ----
    void addChild(const NodePtr& child);
    void addChild(const NodePtr& child, int localZOrder);
    void addChild(const NodePtr& child, int localZOrder, int tag);
    void addChild(const NodePtr& child, int localZOrder, std::string name);
    // Removing with cleanup stops every action, timer and listener of the node and its subtree.
    void removeChild(const NodePtr& child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(std::string_view name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);

    Node* getParent() const { return parent_; }
    const std::vector<NodePtr>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    NodePtr getChildByTag(int tag) const;
    NodePtr getChildByName(std::string_view name) const;
    // Depth-first search of the whole subtree (the node itself excluded).
    NodePtr findChildRecursive(std::string_view name) const;
    // "A/B/C": each part a direct child of the one before.
    NodePtr getChildByPath(std::string_view path) const;
    template <class T>
    std::shared_ptr<T> getChildAs(std::string_view name) const {
        return std::dynamic_pointer_cast<T>(getChildByName(name));
    }

    // Where children listed under this node in a layout go (a scroll view's inner container).
    virtual Node& contentParent() { return *this; }

    // ---- stacking ----
    int getLocalZOrder() const { return localZ_; }
    void setLocalZOrder(int z);
    // Children in drawing order: by stacking order, ties in order of arrival.
    const std::vector<NodePtr>& sortedChildren() {
        if (childrenDirty_) sortChildren();
        return children_;
    }
    // Rank among siblings of equal stacking order: later arrivals draw above.
    uint64_t getArrivalOrder() const { return arrival_; }

    // ---- geometry ----
    Vec2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPosition(Vec2 p) {
        position_ = p;
        transformDirty_ = true;
    }
    void setPosition(float x, float y) { setPosition(Vec2{x, y}); }
    void setPositionX(float x) {
        position_.x = x;
        transformDirty_ = true;
    }
    void setPositionY(float y) {
        position_.y = y;
        transformDirty_ = true;
    }
    Vec2 getAnchorPoint() const { return anchor_; }
    void setAnchorPoint(Vec2 a) {
        anchor_ = a;
        transformDirty_ = true;
    }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchor_; }
    void setIgnoreAnchorPointForPosition(bool v) {
        ignoreAnchor_ = v;
        transformDirty_ = true;
    }
    Size getContentSize() const { return size_; }
    virtual void setContentSize(Size s) {
        size_ = s;
        transformDirty_ = true;
    }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    float getScale() const { return scaleX_; }
    void setScale(float s) { setScale(s, s); }
    void setScale(float sx, float sy) {
        scaleX_ = sx;
        scaleY_ = sy;
        transformDirty_ = true;
    }
    void setScaleX(float s) {
        scaleX_ = s;
        transformDirty_ = true;
    }
    void setScaleY(float s) {
        scaleY_ = s;
        transformDirty_ = true;
    }
    // Degrees, clockwise on screen.
    float getRotation() const { return rotation_; }
    void setRotation(float degrees) {
        rotation_ = degrees;
        transformDirty_ = true;
    }

    // ---- appearance ----
    bool isVisible() const { return visible_; }
    virtual void setVisible(bool v);
    uint8_t getOpacity() const { return opacity_; }
    void setOpacity(uint8_t o) { opacity_ = o; }
    Color3B getColor() const { return color_; }
    void setColor(Color3B c) { color_ = c; }
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
    void setCascadeOpacityEnabled(bool v) { cascadeOpacity_ = v; }
    bool isCascadeColorEnabled() const { return cascadeColor_; }
    void setCascadeColorEnabled(bool v) { cascadeColor_ = v; }
    // Opacity and colour as seen on screen, after cascading from the parents.
    float displayedOpacity() const;
    Color3B displayedColor() const;

    // ---- transforms and hit tests ----
    // Kept between calls and recomputed only after position, scale, rotation, anchor or size changed.
    const AffineTransform& nodeToParentTransform() const;
    AffineTransform nodeToWorldTransform() const;
    AffineTransform worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Vec2 convertToWorldSpace(Vec2 nodePoint) const { return nodeToWorldTransform().apply(nodePoint); }
    Vec2 convertToNodeSpace(Vec2 worldPoint) const { return worldToNodeTransform().apply(worldPoint); }
    // Content rectangle in the parent's space.
    Rect getBoundingBox() const;
    // Content rectangle in design (world) space.
    Rect getWorldBoundingBox() const;
    // Whether a world point falls inside the node's content rectangle.
    bool hitTest(Vec2 worldPoint) const;

    // ---- life cycle ----
    bool isRunning() const { return running_; }
    virtual void onEnter();
    virtual void onExit();
    void setOnEnterCallback(std::function<void()> f) { onEnterCallback_ = std::move(f); }
    void setOnExitCallback(std::function<void()> f) { onExitCallback_ = std::move(f); }
    // Stops actions, timers and listeners of this node and its subtree.
    virtual void cleanup();
    // Whether this node and all its ancestors are visible.
    bool isVisibleInTree() const;

    // ---- actions ----
    Action* runAction(std::shared_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    void pause();  // pauses actions and timers
    void resume();

    // ---- timers bound to this node ----
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void unschedule(const std::string& key);
    void unscheduleAll();

    // ---- node-level touch handling ----
    // A node's own touch handler (the kind a node registers on itself). It runs only while the
    // node's touch switch is on; it claims a touch when it returns true at the began phase.
    // The switch covers this handler alone: child widgets and dispatcher listeners are unaffected.
    // A handler set while the switch is off reaches the dispatcher when the switch first goes on, so
    // the many widgets that never take a touch (texts, pictures) cost the dispatcher nothing.
    using OwnTouchHandler = std::function<bool(TouchPhase, const Touch&)>;
    void setOwnTouchHandler(OwnTouchHandler handler, bool swallow = true);
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }

    // ---- drawing ----
    // Draws the subtree in stacking order: negative children, the node, the rest.
    void visit(Renderer& renderer, const DrawState& parentState);
    // Draws this node alone; the base node draws nothing.
    virtual void draw(Renderer& renderer, const DrawState& state) {}
    // Whether visit() descends into children (clipping nodes wrap it); beforeSelf selects the
    // children of negative stacking order, the rest go after the node. visit() skips it for a node
    // without children unless the node asked for every call with wrapChildVisits().
    virtual void visitChildren(Renderer& renderer, const DrawState& state, bool beforeSelf);

    // Free-form user data for the client (a window keeps its name here, for instance).
    std::shared_ptr<void> userObject;

protected:
    virtual void onChildrenChanged() {}
    // A node whose visitChildren() does work of its own (opens a clip) calls this once, so that
    // visit() calls it also when the node has no children.
    void wrapChildVisits() { wrapsChildVisits_ = true; }

private:
    void insertChild(const NodePtr& child, int z);
    void computeLocalTransform() const;
    void sortChildren();
    void detachChild(size_t index, bool cleanup);
    void registerOwnTouchHandler();

    static void guardCallback(const char* where, const std::function<void()>& f);

    // What visit() reads of every node comes first, so that a walk touches few cache lines.
    Node* parent_ = nullptr;
    std::vector<NodePtr> children_;
    uint32_t negativeChildren_ = 0;  // children of negative stacking order, first in children_ once sorted
    bool childrenDirty_ = false;
    bool visible_ = true;
    mutable bool transformDirty_ = true;
    uint8_t opacity_ = 255;
    Color3B color_ = Color3B::white();
    bool cascadeOpacity_ = true;
    bool cascadeColor_ = false;
    bool wrapsChildVisits_ = false;
    mutable AffineTransform local_;  // node to parent, valid unless transformDirty_
    // What the last visit composed: the stamp of the transform it was given, the result and its stamp.
    uint64_t visitedParentStamp_ = 0;
    uint64_t worldStamp_ = 0;
    AffineTransform visitedWorld_;

    int localZ_ = 0;
    uint64_t arrival_ = 0;
    Vec2 position_;
    Vec2 anchor_;
    Size size_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool ignoreAnchor_ = false;

    bool running_ = false;
    bool touchEnabled_ = false;
    int tag_ = kInvalidTag;
    std::string name_;
    std::shared_ptr<TouchListener> ownTouchListener_;
    std::shared_ptr<OwnTouchHandler> waitingTouchHandler_;  // set while the switch is off, not registered yet
    bool waitingSwallow_ = true;
    std::function<void()> onEnterCallback_, onExitCallback_;
};

// Changes whenever the drawing order of the scene graph may have changed: a child added or removed,
// a stacking order, a visibility or a node entering or leaving the screen.
uint64_t sceneGraphRevision();

// Whether the node a handle names still exists (the handle does not keep it alive).
inline bool nodeExists(const NodeHandle& h) { return !h.expired(); }

}  // namespace engine
