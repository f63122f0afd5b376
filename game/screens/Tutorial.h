#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/EventListener.h"
#include "engine/core/NameRegistry.h"
#include "engine/core/RefCounted.h"
#include "engine/core/String.h"
#include "engine/core/Vector.h"

namespace vyk {
class BaseNode;
class CContentManager;
class CXMLReader;
class SpriteNode;
class TemplateCollectionNode;
class TextNode;
}  // namespace vyk

namespace velmora {

class GGameLevelScene;
class GTutorialAction;

struct GTutorialArrow {
    vyk::vector3d position;
    // Only z is ever set: the arrow turns in the screen plane.
    vyk::vector3d rotation;
};

// One step of a tutorial: a text window (with the heroine or an icon), arrows, and the actions
// that wait for the player and filter the input while the step is shown.
class GTutorialHint : public vyk::IRefCounted {
public:
    GTutorialHint();
    ~GTutorialHint() override;

    // Reads up to the Hint element's end tag. The level (may be null) lends its object
    // configurations to actions that bring clients. What is damaged (a position that is no
    // number, an action of unknown type, an action that would hold the player for ever) is told
    // once in the log, naming the file and the hint's number, and left out. Hints read without
    // any action wait until the tutorial is skipped; the script tells them in one line.
    void read(vyk::CXMLReader* reader, GGameLevelScene* level, const vyk::stringw& file = {},
              uint32_t number = 1);

    const vyk::stringw& getText() const { return m_text; }
    const vyk::vector3d& getPosition() const { return m_position; }
    bool isHeroineShown() const { return m_heroineShown; }
    const vyk::vector3d& getHeroinePosition() const { return m_heroinePosition; }
    const vyk::string& getImage() const { return m_image; }
    const vyk::array<GTutorialArrow>& getArrows() const { return m_arrows; }
    const vyk::array<GTutorialAction*>& getActions() const { return m_actions; }
    // Read without any action, the hint stands until the tutorial is skipped.
    bool waitsForSkip() const { return m_waitsForSkip; }

private:
    // The elements up to the Hint element's end tag.
    void readContent(vyk::CXMLReader* reader, GGameLevelScene* level);
    void readActions(vyk::CXMLReader* reader, GGameLevelScene* level);
    void readArrows(vyk::CXMLReader* reader);
    // Leaves out the actions that would hold the player when nothing else can end the hint.
    void dropHoldingActions();
    // The value itself when finite, else 0 with a line in the log.
    vyk::vector3d finite(const vyk::vector3d& value, const char* what);
    void warn(const char* what) const;

    // For the log lines of read.
    vyk::stringw m_file;
    uint32_t m_number = 0;
    bool m_waitsForSkip = false;
    vyk::array<vyk::string> m_unknownTypes;

    vyk::stringw m_text;
    vyk::vector3d m_position;
    bool m_heroineShown = false;
    vyk::vector3d m_heroinePosition;
    vyk::string m_image;
    vyk::array<GTutorialArrow> m_arrows;
    // Each holds one reference.
    vyk::array<GTutorialAction*> m_actions;
};

// A tutorial file: its hints in file order and the clients it wants to be given items.
class GTutorialScript : public vyk::IRefCounted {
public:
    GTutorialScript();
    ~GTutorialScript() override;

    // Drops the hints held, then reads up to the Tutorial element's end tag. True once the
    // reader was taken to that end tag. A document that ends before it (cut short) or has no
    // Tutorial element is told once in the log, naming file, and keeps no hint, so that the
    // tutorial ends at its first update instead of stopping on a half-read hint.
    bool load(vyk::CXMLReader* reader, GGameLevelScene* level, const vyk::stringw& file = {});

    const vyk::array<vyk::NameId>& getForcedItems() const { return m_forcedItems; }
    uint32_t getHintCount() const { return m_hints.size(); }
    // Null past the end.
    GTutorialHint* getHint(uint32_t index) const;

private:
    void releaseHints();
    // One line naming the hints that were read without any action.
    void tellHintsWithoutActions(const vyk::stringw& file) const;

    vyk::array<vyk::NameId> m_forcedItems;
    // Each holds one reference.
    vyk::array<GTutorialHint*> m_hints;
};

// Runs a tutorial script over a host scene: shows each hint's window and arrows under the
// host's node, lets the hint's actions see (and swallow) the host's events, and moves on when
// one of them is done. The host installs it in front of its own handling and of the level's
// (addHandlerBefore), and calls update every frame until it answers false.
class GTutorial : public vyk::CEventListener, public vyk::IEventHandler {
public:
    static constexpr float kWindowDepth = 1999.0f;

    // Builds the windows and the arrows' holder under parent from the three templates; without
    // the TutorialWindow template there is no script and the tutorial ends at once.
    GTutorial(vyk::BaseNode* parent, vyk::TemplateCollectionNode* templates,
              vyk::CContentManager* content);
    ~GTutorial() override;

    // Reads the script (the caller keeps the reader) and binds the level (may be null). False
    // without a script or when it does not read. file names the script in the log.
    bool setScript(vyk::CXMLReader* reader, GGameLevelScene* level, const vyk::stringw& file = {});
    // Back to the first hint, which is shown.
    void restart();
    // False once the tutorial has ended.
    bool update(int32_t elapsedMs);
    // True when the current hint's actions swallow the event.
    bool onEvent(vyk::CEvent* event) override;
    bool handle(vyk::CEvent* event) override { return onEvent(event); }
    // The player gave up the tutorial: the next update answers false.
    void skip();
    // Ends it from outside (skip button, host end): the current hint's actions are finished
    // first, so a PauseGenerate pause is lifted.
    void end();
    GTutorialScript* getScript() const { return m_script.get(); }

    uint32_t getHintIndex() const { return m_hintIndex; }
    vyk::BaseNode* getWindow() const { return m_window; }
    vyk::BaseNode* getIconWindow() const { return m_iconWindow; }
    vyk::BaseNode* getArrowsContainer() const { return m_arrows; }

private:
    void showHint(uint32_t index);
    // Runs finish on every action of the current hint and moves past the last hint.
    void finishCurrentHint();
    // A clone of the named template under the parent, hidden; null when it is missing.
    vyk::BaseNode* cloneTemplate(const char* name);
    void detach(vyk::BaseNode* node);

    vyk::RefPtr<vyk::CContentManager> m_content;
    vyk::RefPtr<GTutorialScript> m_script;
    uint32_t m_hintIndex = 0;
    GGameLevelScene* m_level = nullptr;
    vyk::BaseNode* m_parent = nullptr;
    vyk::TemplateCollectionNode* m_templates = nullptr;
    // The parent holds these nodes; the tutorial keeps a reference of its own as well.
    vyk::BaseNode* m_arrows = nullptr;
    vyk::BaseNode* m_arrowTemplate = nullptr;
    vyk::BaseNode* m_iconWindow = nullptr;
    vyk::TextNode* m_iconText = nullptr;
    vyk::SpriteNode* m_icon = nullptr;
    vyk::BaseNode* m_window = nullptr;
    vyk::TextNode* m_windowText = nullptr;
    vyk::BaseNode* m_heroine = nullptr;
};

}  // namespace velmora
