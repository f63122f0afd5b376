#pragma once

#include <cstdint>

#include "game/base/BaseSceneNode.h"
#include "game/base/GameNodeTypes.h"

namespace vyk {
class TextNode;
}

namespace velmora {

class ClientConfig;
class GClientNode;

// The pop-up that presents the kind of client a level introduces: name, description,
// patience, features and a live figure of the client standing in the holder.
class GGameNewClientScene : public GBaseSceneNode {
public:
    VYK_NODE_CLASS(kNodeTypeIdGameNewClientScene);

    static constexpr const char16_t* kSceneFile = u"scenes/GameNewClientScene.vscn";
    // How long the figure stands still between two of its idle moves.
    static constexpr int32_t kStandPeriodMs = 5000;

    GGameNewClientScene(const vyk::NameKey& key, vyk::BaseNode* parent,
                        vyk::SceneManager* sceneManager);

    bool onLoaded() override;
    bool OnUpdate(int32_t elapsed) override;
    bool OnButtonPressed(vyk::CEventNodeControlSignal* event) override;

    // Shows the client kind (null does nothing). The figure comes from the level scene
    // manager's templates.
    void setClient(const ClientConfig* client);

    // 0 impatient (PatienceLevel below 0), 1 moderate (0), 2 patient (above 0).
    static int32_t patienceIndex(int32_t patienceLevel);

    vyk::TextNode* getNameText() const { return m_nameText; }
    vyk::TextNode* getDescText() const { return m_descText; }
    vyk::TextNode* getPatientText() const { return m_patientText; }
    vyk::TextNode* getFeaturesText() const { return m_featuresText; }
    vyk::BaseNode* getClientHolder() const { return m_clientHolder; }
    GClientNode* getClientFigure() const { return m_clientFigure; }
    float getStandTimer() const { return m_standTimer; }

private:
    void placeFigure(const ClientConfig* client);

    vyk::TextNode* m_nameText = nullptr;
    vyk::TextNode* m_descText = nullptr;
    vyk::TextNode* m_patientText = nullptr;
    vyk::TextNode* m_featuresText = nullptr;
    vyk::BaseNode* m_featuresLabel = nullptr;
    vyk::BaseNode* m_clientHolder = nullptr;
    // A child of the holder, owned by the tree.
    GClientNode* m_clientFigure = nullptr;
    float m_standTimer = 0.0f;
};

}  // namespace velmora
