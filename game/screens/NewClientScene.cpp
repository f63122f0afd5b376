/*
 * Fills the pop-up that introduces a client kind. setClient builds localisation keys from the
 * client's name for the name, description and features texts, and maps PatienceLevel to one of
 * three patience texts and matching states. placeFigure then clones the client's template from the
 * level scene manager into the holder. OnUpdate sets the figure's tree to Stand1 once per
 * kStandPeriodMs, and the back button closes scenes.
 */
#include "game/screens/NewClientScene.h"

#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "engine/scene/TextNode.h"
#include "game/base/SceneLookup.h"
#include "game/level/ClientNode.h"
#include "game/level/ObjectConfigs.h"
#include "game/screens/ScreenHelpers.h"

namespace velmora {

using namespace vyk;

namespace {

// Both tables are indexed by patienceIndex, so they must keep the same three-entry order.
constexpr const char* kPatienceStates[] = {"Impatient", "Moderate", "Patient"};
constexpr const char16_t* kPatienceTexts[] = {u"%NewClient_Impatient%", u"%NewClient_Moderate%",
                                              u"%NewClient_Patient%"};

// Wraps the name and suffix in percent signs: a client named Chef with suffix _D gives %Chef_D%.
// The client must be non-null, which setClient checks.
stringw clientKey(const ClientConfig* client, const char16_t* suffix) {
    stringw key(u"%");
    key.appendWide(stringw::fromChars(client->Name.getString().c_str()).c_str());
    key.appendWide(suffix);
    key.appendChar(u'%');
    return key;
}

}  // namespace

VYK_DEFINE_NODE_CLASS(GGameNewClientScene, kNodeTypeIdBaseScene, kNodeTypeIdSceneNode,
                      kNodeTypeIdControlNode)

GGameNewClientScene::GGameNewClientScene(const NameKey& key, BaseNode* parent,
                                         SceneManager* sceneManager)
    : GBaseSceneNode(key, parent, sceneManager) {}

// Any widget missing from the scene stays null and is skipped by setClient and placeFigure.
bool GGameNewClientScene::onLoaded() {
    const bool loaded = GBaseSceneNode::onLoaded();
    m_nameText = asTextNode(sceneChild(this, "NameText"));
    m_descText = asTextNode(sceneChild(this, "DescText"));
    m_patientText = asTextNode(sceneChild(this, "PatientText"));
    m_featuresText = asTextNode(sceneChild(this, "FeaturesText"));
    m_featuresLabel = sceneChild(this, "FeaturesLabel");
    m_clientHolder = sceneChild(this, "ClientNode");
    return loaded;
}

int32_t GGameNewClientScene::patienceIndex(int32_t patienceLevel) {
    // For example -3 gives 0, 0 gives 1 and 4 gives 2, always a valid index into both tables.
    return patienceLevel < 0 ? 0 : (patienceLevel == 0 ? 1 : 2);
}

void GGameNewClientScene::setClient(const ClientConfig* client) {
    if (client == nullptr) return;
    if (m_nameText != nullptr) m_nameText->setText(clientKey(client, u""));
    if (m_descText != nullptr) m_descText->setText(clientKey(client, u"_D"));
    if (m_featuresText != nullptr) m_featuresText->setText(clientKey(client, u"_F"));
    if (m_patientText != nullptr) {
        const int32_t index = patienceIndex(client->PatienceLevel);
        m_patientText->setText(stringw(kPatienceTexts[index]));
        m_patientText->setState(NameId(kPatienceStates[index]));
    }
    placeFigure(client);
}

void GGameNewClientScene::placeFigure(const ClientConfig* client) {
    if (m_clientHolder == nullptr) return;
    // Any step of the lookup may be missing. A null, or a template that is not a client node,
    // returns before the current figure is touched.
    SceneManager* levelLayer = services() != nullptr ? services()->getLevelSceneManager() : nullptr;
    TemplateCollectionNode* templates =
        levelLayer != nullptr ? levelLayer->getTemplateCollection() : nullptr;
    BaseNode* prototype =
        templates != nullptr ? templates->findTemplate(client->TemplateName) : nullptr;
    if (prototype == nullptr || !prototype->isKindOf(kNodeTypeIdClient)) return;
    // A second client replaces the figure of the first.
    if (m_clientFigure != nullptr) {
        m_clientHolder->removeChild(m_clientFigure);
        m_clientFigure = nullptr;
    }
    // The copy is created under the holder. The cast is sound because the prototype passed the
    // client kind check.
    BaseNode* copy = prototype->clone(m_clientHolder, getSceneManager());
    if (copy == nullptr) return;
    m_clientFigure = static_cast<GClientNode*>(copy);
    m_clientFigure->setTreeState(NameId("Stand"));
    const vector3d holder = m_clientHolder->getBounds();
    // Centred horizontally at the holder's height bound, e.g. bounds of (200, 150) place the
    // figure at (100, 150).
    m_clientFigure->setPosition(vector3d(holder.x * 0.5f, holder.y, 0.0f));
    CRandom* random = getEngineServices()->getRandom();
    // A random colour from randMwcRange(1, 5), or 1 when there is no random source.
    m_clientFigure->setColor(random != nullptr ? static_cast<int32_t>(random->randMwcRange(1, 5))
                                               : 1);
    // Starting at the full period makes the first OnUpdate switch the figure to Stand1 at once.
    m_standTimer = static_cast<float>(kStandPeriodMs);
}

bool GGameNewClientScene::OnUpdate(int32_t elapsed) {
    GBaseSceneNode::OnUpdate(elapsed);
    // Without a figure the clock stays at 0.
    if (m_clientFigure == nullptr) return true;
    // Each crossing resets to 0 and drops the overshoot, so with 16 ms frames Stand1 is set again
    // after 313 frames (5008 ms).
    m_standTimer += static_cast<float>(elapsed);
    if (m_standTimer >= static_cast<float>(kStandPeriodMs)) {
        m_clientFigure->setTreeState(NameId("Stand1"));
        m_standTimer = 0.0f;
    }
    return true;
}

bool GGameNewClientScene::OnButtonPressed(CEventNodeControlSignal* event) {
    GBaseSceneNode::OnButtonPressed(event);
    // Only BackButton is consumed; the base handler has already run for every sender.
    if (!isNamed(event->getSender(), "BackButton")) return false;
    closeScenes(0, NameId("NavBackFrom"), NameId("NavBackTo"));
    return true;
}

}  // namespace velmora
