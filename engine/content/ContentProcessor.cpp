/*
 * Supplies the defaults every content processor inherits: saving fails, cache events are ignored,
 * and each driver hook answers "not handled". Device events reaching onEvent are dispatched
 * through a handler table that adds the four driver hooks to the base listener's rows.
 */
#include "engine/content/ContentProcessor.h"

namespace vyk {

bool IContentProcessor::onEvent(CEvent* event) {
    return handleOwnEvent(getEventHandlerMap(), event);
}

bool IContentProcessor::saveContent(CContentManager*, ContentObject*, IWriteFile*, void*) {
    return false;
}

void IContentProcessor::onCacheEvent(CEvent*, ContentCacheMap&) {}

bool IContentProcessor::onVideoDriverReleased(CEventVideoDriverReleasing*) {
    return false;
}

bool IContentProcessor::onVideoDriverCreated(CEventVideoDriverCreated*) {
    return false;
}

bool IContentProcessor::onAudioDriverReleased(CEventAudioDriverReleasing*) {
    return false;
}

bool IContentProcessor::onAudioDriverCreated(CEventAudioDriverCreated*) {
    return false;
}

const EventHandlerMap& IContentProcessor::getEventHandlerMap() {
    // A function-local static, so the table is built once on the first call and then shared by
    // every processor.
    static const EventHandlerMap handlers =
        extendEventHandlerMap(CEventListener::getEventHandlerMap(),
                              {eventHandlerRow<&IContentProcessor::onVideoDriverReleased>(),
                               eventHandlerRow<&IContentProcessor::onVideoDriverCreated>(),
                               eventHandlerRow<&IContentProcessor::onAudioDriverReleased>(),
                               eventHandlerRow<&IContentProcessor::onAudioDriverCreated>()});
    return handlers;
}

}  // namespace vyk
