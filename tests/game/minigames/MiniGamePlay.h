#pragma once

// Small helpers for playing the drink and roulette games as a person: where a node is seen on
// screen, and test scene files written into a folder the opener searches first.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/EventListener.h"
#include "engine/core/NodeEvents.h"
#include "engine/scene/BaseNode.h"
#include "tests/support/TempDir.h"

namespace velmora::test {

struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The middle of what the node shows, in window pixels.
inline ScreenPoint screenCentre(vyk::BaseNode* node) {
    const vyk::vector3d bounds = node->getBounds();
    vyk::vector3d point(bounds.x * 0.5f, bounds.y * 0.5f, 0.0f);
    node->getAbsoluteTransform().transformVector(point);
    return {static_cast<int32_t>(point.x), static_cast<int32_t>(point.y)};
}

// Watches a control for its press (node event 66) while a click goes in through the window.
// The null driver loads no pictures for a control's sprites to be hit by, so a click that does
// not get through ends as the press the control would have sent, as the headless player's do.
class PressWatch final : public vyk::IEventHandler {
public:
    explicit PressWatch(vyk::BaseNode* control) : m_control(control) {
        m_control->addHandlerBefore(this);
    }
    ~PressWatch() override { m_control->removeHandlerBefore(this); }
    bool handle(vyk::CEvent* event) override {
        if (event->getTypeId() == vyk::CEventNodeControlSignal::kTypeId &&
            static_cast<vyk::CEventNodeControlSignal*>(event)->getSender() == m_control)
            pressed = true;
        return false;
    }
    // Sends the press itself when the click did not.
    void completeByHand() {
        if (pressed) return;
        const vyk::RefPtr<vyk::CEvent> signal =
            vyk::RefPtr<vyk::CEvent>::adopt(new vyk::CEventNodeControlSignal(m_control));
        m_control->dispatch(vyk::kDispatchOwnThenParent, signal.get());
    }
    bool pressed = false;

private:
    vyk::BaseNode* m_control;
};

// Writes text to folder/relative, creating the folders on the way.
inline void writeFile(const vyk::test::TempDir& folder, const std::string& relative,
                      const std::string& text) {
    const auto path = folder.path() / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace velmora::test
