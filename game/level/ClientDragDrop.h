#pragma once

#include <cstdint>

#include "engine/core/Array.h"
#include "engine/core/Vector.h"
#include "engine/video/VideoTypes.h"

namespace velmora {

class GClientNode;
class GGameLevelScene;
class GLocationNode;

// The player's drag of a waiting client, with the group that walks behind her, from her place
// to another: the press that took her, how far the pointer has travelled since, where the
// group is held while it follows the pointer, the places it would land on, their highlights,
// and the drop. It picks nothing under the pointer itself: the level tells it the point and the
// place the pointer is over, and it asks the level only for what is the level's own (the pairs
// of places, the queue, sending a server, the swap bonus).
class ClientDragDrop {
public:
    // How a drop ended.
    enum class Drop {
        Placed,      // the client alone on a free place that serves her
        PairPlaced,  // a pair on the two places it was shown on
        Swapped,     // with the client standing at the place, which takes her place
        Returned,    // back where she came from (a cancel, or nowhere she can go)
    };

    explicit ClientDragDrop(GGameLevelScene& level) : m_level(level) {}
    ClientDragDrop(const ClientDragDrop&) = delete;
    ClientDragDrop& operator=(const ClientDragDrop&) = delete;

    // The lead of the dragged group; null while no drag runs.
    GClientNode* dragged() const { return m_dragged; }
    // The client the player actually took (the lead or one walking behind her).
    GClientNode* pressed() const { return m_pressed; }
    bool isDragging() const { return m_dragged != nullptr; }
    // Whether the pointer has moved far enough since the press for it to be a drag.
    bool isThresholdPassed() const { return m_pressPoint.x == kThresholdPassed; }
    // Whether the button that took the client is still down.
    bool isPressHeld() const { return m_pressHeld; }

    // A level starts again: no client is dragged or pressed, and the characters take hovers.
    void reset();

    // The player takes `pressed`, whose group is led by `lead`, at the cursor (window pixels);
    // held: by a press of the level's own mouse handling, the button still down. The lead
    // stops taking hovers and hits, and the characters are disabled until the drop.
    void begin(GClientNode* pressed, GClientNode* lead, const vyk::vector2di& cursor, bool held);

    // The pointer is at the cursor (window pixels): while the press is held, notes whether it
    // has travelled far enough to make a plain drag of a click-carried client.
    void notePointer(const vyk::vector2di& cursor);
    // Whether a move to the cursor is one the drag follows: once the threshold has been passed
    // always; before, only past it (0 pixels with drag via click, else 5).
    bool movesAt(const vyk::vector2di& cursor, bool viaClick) const;
    // The pointer is at `at` in the level's space, over `place` (null: none): a single client
    // lands on a free place that serves her, a pair on a pair of places, else the group follows
    // the pointer. The threshold counts as passed from then on.
    void moveTo(const vyk::vector3d& at, GLocationNode* place);

    // The button that took the client goes up. Whether that release drops her: with drag via
    // click only when the press was held and the pointer travelled (a plain drag).
    bool release(bool viaClick);

    // The client is set down on `place` (null: none; cancel: a right click's cancel), ending the
    // drag. Call only while one runs.
    Drop drop(GLocationNode* place, bool cancel);

    // A place became ready again under a dragged pair: the pair lands on it when the pair's
    // places are at `at` (the level's space).
    void placeReady(const vyk::vector3d& at);

    // The pair placement at the point (the level's space): the dragged group of two and the two
    // places it would land on, nearest first for the lead (the client taken gets the nearer),
    // each member's drop target set. False, and no target, for another group size or when no
    // pair of free places that serve them covers the point.
    bool findPairPlacement(const vyk::vector3d& point, vyk::array<GClientNode*>& members,
                           vyk::array<GLocationNode*>& targets);
    // The pair is shown on its places when a placement is found.
    bool placePairAt(const vyk::vector3d& point);
    // The dragging highlight of the free places that serve a wish of the dragged client.
    void highlightTargets(bool on);
    // On: the placed highlight of the group's drop targets; off: highlightTargets off.
    void highlightDropTargets(bool on);

private:
    // Where pressPoint.x goes once the pointer has moved far enough.
    static constexpr int32_t kThresholdPassed = -1000;

    // The group is dragged no more; the client the player took is kept.
    void end();
    // The lead stands on the place: it takes her colour and counts her as arrived.
    static void setDown(GClientNode* client, GLocationNode* place);
    // Whether each member's place is still free, serves her and is hers alone.
    static bool groupStillFits(const vyk::array<GClientNode*>& group,
                               const vyk::array<GLocationNode*>& targets);

    GGameLevelScene& m_level;
    GClientNode* m_dragged = nullptr;
    GClientNode* m_pressed = nullptr;
    // The cursor at the press (window pixels); x = kThresholdPassed once the drag has moved.
    vyk::vector2di m_pressPoint;
    // Added to the pointer's point while the group follows it.
    vyk::vector3d m_grabOffset;
    // The index of the level's pair of places the pair is shown on; -1 none.
    int32_t m_pairIndex = -1;
    // With drag via click a client is also dragged the plain way: the press that took her is
    // still held, and the pointer has travelled far enough from it to count as a drag.
    bool m_pressHeld = false;
    bool m_pressTravelled = false;
    vyk::vector2di m_pressOrigin;
};

}  // namespace velmora
