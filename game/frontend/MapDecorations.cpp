// The city map's traffic: scooters on the sea, planes over the town, pedestrians and cars in
// the streets, started on the paths of the map's four path files when their countdowns run
// out; and the star that flies down to a completed level's button.
#include "engine/content/Profile.h"
#include "engine/core/EngineServices.h"
#include "engine/core/Random.h"
#include "engine/device/Device.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/XMLReader.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateCollectionNode.h"
#include "game/base/ProfileKeys.h"
#include "game/frontend/CarNode.h"
#include "game/frontend/FrontendHelpers.h"
#include "game/frontend/MapLocationButton.h"
#include "game/frontend/MapPath.h"
#include "game/frontend/MapScene.h"
#include "game/frontend/PathMovableNode.h"
#include "game/level/LevelProgression.h"
#include "game/widgets/SplineMovableNode.h"

namespace velmora {

using namespace vyk;

namespace {

// The index of each file is the kind whose path set readPathFiles fills from it, so the order must
// match the kind indices used with m_pathSets and m_decorationParents.
const char16_t* const kPathFiles[] = {u"scenes/MapScooterPaths.xml", u"scenes/MapPlanePaths.xml",
                                      u"scenes/MapHumanPaths.xml", u"scenes/MapCarPaths.xml"};

// Null when there are no engine services or they hold no random generator; callers then skip their
// work.
CRandom* engineRandom() {
    CEngineServices* services = getEngineServices();
    return services != nullptr ? services->getRandom() : nullptr;
}

// The lowest bit of a draw, inverted.
bool randomBit(CRandom& rng) {
    return (rng.randMwc() & 1u) == 0u;
}

}  // namespace

// Must run before readPathFiles, updateDecorations and placeStartingPedestrians, which dereference
// each m_pathSets slot without a null check.
void GMapScene::createPathSets() {
    for (MapPathSet*& set : m_pathSets)
        set = new MapPathSet();
}

// Each slot is nulled after its drop, so a second call, or a call after a partial create, drops
// nothing twice.
void GMapScene::releasePathSets() {
    for (MapPathSet*& set : m_pathSets) {
        if (set != nullptr) set->drop();
        set = nullptr;
    }
}

// A kind outside 0..3 gives null rather than reading past the array.
MapPathSet* GMapScene::getPathSet(int32_t kind) const {
    return kind >= 0 && kind < 4 ? m_pathSets[kind] : nullptr;
}

// Without a file system the sets stay empty. A file that cannot be opened leaves only its own set
// empty, and that kind of traffic then never starts, because updateDecorations checks getCount()
// first.
void GMapScene::readPathFiles() {
    CVYKDevice* device = appDevice();
    IFileSystem* files = device != nullptr ? device->getFileSystem() : nullptr;
    if (files == nullptr) return;
    for (int32_t kind = 0; kind < 4; ++kind) {
        // adopt takes over the reference that createXMLReader returned, so the reader is released
        // when this RefPtr goes out of scope.
        const RefPtr<CXMLReader> reader =
            RefPtr<CXMLReader>::adopt(files->createXMLReader(stringw(kPathFiles[kind])));
        if (reader) m_pathSets[kind]->readXml(reader.get());
    }
}

namespace {

// The template of that name when it is of the kind, else null.
BaseNode* moverTemplate(SceneManager* manager, const char* name, int32_t kind) {
    // Null when there is no manager, no template collection, no template of that name, or a
    // template of another kind.
    TemplateCollectionNode* templates =
        manager != nullptr ? manager->getTemplateCollection() : nullptr;
    BaseNode* prototype = templates != nullptr ? templates->findTemplate(NameId(name)) : nullptr;
    return prototype != nullptr && prototype->isKindOf(kind) ? prototype : nullptr;
}

GPathMovableNode* clonePathMover(SceneManager* manager, const char* name, BaseNode* parent) {
    BaseNode* prototype = moverTemplate(manager, name, kNodeTypeIdPathMovableNode);
    if (prototype == nullptr) return nullptr;
    // The clone is made under the given parent and then made visible, whatever the template's own
    // visibility is.
    BaseNode* clone = prototype->clone(parent, manager);
    if (clone == nullptr) return nullptr;
    clone->setVisible(true);
    // The static_cast relies on moverTemplate having checked kNodeTypeIdPathMovableNode.
    return static_cast<GPathMovableNode*>(clone);
}

const char* const kPedestrians[] = {"Human1", "Human2", "Human3", "Human4", "Human5", "Human6"};
const char* const kCars[] = {"MapCar1", "MapCar2", "MapCar3"};

}  // namespace

// Each kind counts down only while its parent node exists and its path set is not empty. When the
// countdown drops below zero, a new one is drawn and one mover is cloned. The order of the random
// draws differs between kinds (the scooter's bit comes before its countdown, the pedestrian's
// after) and decides which traffic a seed plays, so reordering them changes it.
void GMapScene::updateDecorations(int32_t elapsed) {
    CRandom* shared = engineRandom();
    // Without a generator nothing moves this update, and the countdowns do not advance either.
    if (shared == nullptr) return;
    CRandom& rng = *shared;
    SceneManager* manager = getSceneManager();

    BaseNode* sea = m_decorationParents[kScooter];
    MapPathSet* scooters = m_pathSets[kScooter];
    if (sea != nullptr && scooters->getCount() > 0) {
        m_countdowns[kScooter] -= elapsed;
        if (m_countdowns[kScooter] < 0) {
            // The same bit picks MapScooter1 or MapScooter2 and is passed as startOnPath's third
            // argument, so each template always starts with the same value there.
            const bool bit = randomBit(rng);
            m_countdowns[kScooter] = static_cast<int32_t>(rng.randMwcRange(10000, 20000));
            if (GPathMovableNode* scooter =
                    clonePathMover(manager, bit ? "MapScooter1" : "MapScooter2", sea)) {
                // Scooters and planes always use path 0 of their set.
                scooter->startOnPath(scooters->getPath(0), NameId(), bit, false);
            }
        }
    }

    BaseNode* birds = m_decorationParents[kPlane];
    MapPathSet* planes = m_pathSets[kPlane];
    if (birds != nullptr && planes->getCount() > 0) {
        m_countdowns[kPlane] -= elapsed;
        if (m_countdowns[kPlane] < 0) {
            m_countdowns[kPlane] = static_cast<int32_t>(rng.randMwcRange(30000, 40000));
            if (GPathMovableNode* plane = clonePathMover(manager, "MapAirplane", birds))
                plane->startOnPath(planes->getPath(0), NameId(), false, false);
        }
    }

    BaseNode* human = m_decorationParents[kPedestrian];
    MapPathSet* walks = m_pathSets[kPedestrian];
    if (human != nullptr && walks->getCount() > 0) {
        m_countdowns[kPedestrian] -= elapsed;
        if (m_countdowns[kPedestrian] < 0) {
            // Pedestrians are started far more often, every 700 to 2000 of elapsed time.
            m_countdowns[kPedestrian] = static_cast<int32_t>(rng.randMwcRange(700, 2000));
            const bool bit = randomBit(rng);
            const char* name = kPedestrians[rng.randMwc() % 6u];
            // getCount() was checked above to be greater than zero, so the modulo never divides by
            // zero.
            MapPath* path = walks->getPath(rng.randMwc() % walks->getCount());
            if (GPathMovableNode* pedestrian = clonePathMover(manager, name, human)) {
                // The walking speed is drawn between 5 and 15 for each pedestrian.
                pedestrian->setSpeed(rng.randMwcFloatRange(5.0f, 15.0f));
                pedestrian->startOnPath(path, NameId(), bit, false);
            }
        }
    }

    BaseNode* cars = m_decorationParents[kCar];
    MapPathSet* roads = m_pathSets[kCar];
    if (cars != nullptr && roads->getCount() > 0) {
        m_countdowns[kCar] -= elapsed;
        if (m_countdowns[kCar] < 0) {
            m_countdowns[kCar] = static_cast<int32_t>(rng.randMwcRange(10000, 12000));
            // This draw is kept so that a seed plays the same traffic as it always has.
            rng.randMwc();
            const char* name = kCars[rng.randMwc() % 3u];
            MapPath* path = roads->getPath(rng.randMwc() % roads->getCount());
            // Cars are checked against kNodeTypeIdCarNode and cloned here directly, because
            // clonePathMover accepts only path movers.
            BaseNode* prototype = moverTemplate(manager, name, kNodeTypeIdCarNode);
            BaseNode* clone = prototype != nullptr ? prototype->clone(cars, manager) : nullptr;
            if (clone != nullptr) {
                clone->setVisible(true);
                auto* car = static_cast<GCarNode*>(clone);
                car->setSpeed(rng.randMwcFloatRange(80.0f, 120.0f));
                // Unlike the other movers, a car takes only the path, with no state name or flags.
                car->startOnPath(path);
            }
        }
    }
}

// Fills the streets at once with kStartingPedestrians walkers, each pushed ahead on its path so
// that they are spread out instead of all standing at path starts.
void GMapScene::placeStartingPedestrians() {
    BaseNode* human = m_decorationParents[kPedestrian];
    MapPathSet* walks = m_pathSets[kPedestrian];
    if (human == nullptr || walks->getCount() == 0) return;
    CRandom* shared = engineRandom();
    if (shared == nullptr) return;
    CRandom& rng = *shared;
    SceneManager* manager = getSceneManager();
    for (uint32_t i = 0; i < kStartingPedestrians; ++i) {
        const bool bit = randomBit(rng);
        const char* name = kPedestrians[rng.randMwc() % 6u];
        MapPath* path = walks->getPath(rng.randMwc() % walks->getCount());
        GPathMovableNode* pedestrian = clonePathMover(manager, name, human);
        if (pedestrian != nullptr) {
            // This is the same 5 to 15 span as in updateDecorations, but it is built from
            // randMwcFloat, which is a different draw.
            pedestrian->setSpeed(5.0f + 10.0f * rng.randMwcFloat());
            pedestrian->startOnPath(path, NameId(), bit, false);
        }
        // The head start is drawn even when the clone failed, so every loop pass uses the same
        // number of draws. It lies between 5000 and 100000.
        const auto headStart = static_cast<uint32_t>(5000.0f + 95000.0f * rng.randMwcFloat());
        if (pedestrian != nullptr) pedestrian->advance(headStart);
    }
}

void GMapScene::playCompletedStarEffect(BaseNode* starNode) {
    CProfile* player = currentPlayer();
    if (starNode == nullptr || m_effects == nullptr || player == nullptr) return;
    // Maps the last completed level to a button of the current act. For example, an index whose
    // remainder by kLevelsPerAct is 3 gives slot 2, the third button. A remainder of 0 gives -1,
    // and the effect is skipped.
    const int32_t slot = player->getInt(kLastCompletedLevelIndexKey) % kLevelsPerAct - 1;
    if (slot < 0 || slot >= static_cast<int32_t>(m_levelButtons.size())) return;
    ControlNode* root = m_levelButtons[static_cast<uint32_t>(slot)]->getTemplateRoot();
    BaseNode* buttonStar = root != nullptr ? root->findChild(NameId("Star"), 1) : nullptr;
    if (buttonStar == nullptr) return;
    // The button's own star appears while the flying copy travels toward it.
    buttonStar->setState(NameId("Appear"));

    auto* flight = new GSplineMovableNode(NameKey(), m_effects, getSceneManager());
    // The flight waits 350 ms, then takes 1150 ms along a two-point spline.
    flight->startDelayMs = 350;
    flight->durationMs = 1150;
    // Each slot moves the end 70 to the right. For example, slot 2 ends at 219 + 140 = 359.
    const float endX = 219.0f + 70.0f * static_cast<float>(slot);
    const bool rightwards = endX > kStarStartX;
    PathPointArray path;
    PathPoint from;
    from.position = vector2d(kStarStartX, kStarStartY);
    // The tangents are mirrored by direction: flying rightwards, the star leaves with (100, -100)
    // and arrives with (-100, 300), so the curve bows the same way on either side.
    from.tangent = vector2d(rightwards ? 100.0f : -100.0f, -100.0f);
    PathPoint to;
    to.position = vector2d(endX, 712.0f);
    to.tangent = vector2d(rightwards ? -100.0f : 100.0f, 300.0f);
    path.push_back(from);
    path.push_back(to);
    flight->setPath(path);
    flight->drop();

    // The copy sits at the flight node's origin and so rides along the spline. The original star
    // is hidden, and only the copy is seen moving.
    if (BaseNode* star = starNode->clone(flight, getSceneManager())) {
        star->setPosition(vector3d(0.0f, 0.0f, 0.0f));
        star->setState(NameId("MapEffect"));
    }
    starNode->setVisible(false);
}

}  // namespace velmora
