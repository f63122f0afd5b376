#pragma once

#include <string>
#include <vector>

#include "engine/core/NodeEvents.h"
#include "engine/scene/NodeState.h"
#include "game/frontend/FrontendNodeClasses.h"
#include "game/frontend/MapPath.h"
#include "game/frontend/PathMovableNode.h"
#include "tests/game/widgets/WidgetTestSupport.h"

namespace velmora::test {

// A map path from a Paths document written in the test.
inline vyk::RefPtr<MapPathSet> readPaths(const std::string& xml) {
    auto set = vyk::RefPtr<MapPathSet>::adopt(new MapPathSet());
    const vyk::RefPtr<vyk::CXMLReader> reader = vyk::test::readerOver(xml);
    set->readXml(reader.get());
    return set;
}

// A path through the points (s 1, no deviation).
inline vyk::RefPtr<MapPath> pathThrough(const std::vector<vyk::vector2d>& corners) {
    auto path = vyk::RefPtr<MapPath>::adopt(new MapPath());
    for (const vyk::vector2d& corner : corners) {
        MapPathPoint point;
        point.x = corner.x;
        point.y = corner.y;
        path->points.push_back(point);
    }
    return path;
}

// A plain child named name carrying empty states with the given names, so that tree states
// played on its parent can be read back from it.
inline vyk::BaseNode* addStateChild(vyk::BaseNode* parent, const char* name,
                                    std::initializer_list<const char*> states) {
    auto* child = new vyk::BaseNode(vyk::NameKey(), parent, nullptr);
    child->setName(vyk::NameId(name));
    for (const char* state : states) {
        auto* added = new vyk::NodeState(vyk::NameId(state));
        child->addState(added);
        added->drop();
    }
    child->drop();
    return child;
}

inline std::string currentStateOf(const vyk::BaseNode* node) {
    const vyk::NodeState* state = node != nullptr ? node->getCurrentState() : nullptr;
    return state != nullptr ? state->getName().getString().c_str() : "";
}

inline const std::initializer_list<const char*>& kDirectionStates() {
    static const std::initializer_list<const char*> names = {
        "Start",  "Stop", "Right",    "RightUp", "Up",
        "LeftUp", "Left", "LeftDown", "Down",    "RightDown"};
    return names;
}

// A path mover that writes down what happens to it: starts, stops, each direction state and
// each finish event with its name.
class RecordingMover : public GPathMovableNode {
public:
    using GPathMovableNode::GPathMovableNode;

    bool onEvent(vyk::CEvent* event) override {
        if (event != nullptr && event->getTypeId() == vyk::CEventNodeStateFinished::kTypeId) {
            auto* finished = static_cast<vyk::CEventNodeStateFinished*>(event);
            if (finished->getNode() == this)
                log.push_back("finish:" +
                              std::string(finished->getStateName().getString().c_str()));
        }
        return GPathMovableNode::onEvent(event);
    }

    std::vector<std::string> log;

protected:
    void onStart() override { log.push_back("start"); }
    void onStop() override { log.push_back("stop"); }
    void onDirectionChanged(const vyk::vector2d& direction) override {
        GPathMovableNode::onDirectionChanged(direction);
        log.push_back(getMoveAnimation().getString().c_str());
    }
};

// The widget world with the map's movers in the node factory.
class MapWorld : public WidgetWorld {
public:
    MapWorld() { registerFrontendNodeClasses(); }
};

}  // namespace velmora::test
