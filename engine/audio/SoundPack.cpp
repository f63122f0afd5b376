/*
 * Reads a sound pack's SoundCue elements into sound definitions and hands them to a sound manager.
 * readXml walks the reader up to the SoundPack end tag, creates one Sound per SoundCue, named by
 * its Name attribute, and lets it read its own attributes and variants. registerSounds then passes
 * the definitions to addSound in file order, so the first definition of a repeated name wins.
 */
#include "engine/audio/SoundPack.h"

#include "engine/audio/Sound.h"
#include "engine/audio/SoundManager.h"
#include "engine/content/ContentType.h"
#include "engine/core/Utf.h"
#include "engine/io/XMLReader.h"

namespace vyk {

SoundPack::SoundPack(const NameKey& key) : ContentObject(kContentFlagShared, key) {}

SoundPack::~SoundPack() = default;

uint32_t SoundPack::getContentType() const {
    return kContentTypeSoundPack;
}

void SoundPack::readXml(CXMLReader* reader) {
    if (reader == nullptr) return;
    while (reader->read()) {
        const XmlNodeType type = reader->getNodeType();
        if (type == XmlNodeType::ElementEnd && reader->getNodeName().equalsChars(u"SoundPack"))
            break;
        // Any other node, including the end tags of other elements, is skipped.
        if (type != XmlNodeType::Element || !reader->getNodeName().equalsChars(u"SoundCue"))
            continue;
        const string name = toUtf8(reader->getAttributeValue(u"Name"));
        const RefPtr<Sound> sound = RefPtr<Sound>::adopt(new Sound(NameId(name)));
        // The variants load through the content manager that owns the pack's key.
        sound->readXml(reader, getNameKey().getOwner());
        m_sounds.push_back(sound);
    }
}

void SoundPack::registerSounds(CSoundManager* manager) {
    if (manager == nullptr) return;
    for (const RefPtr<Sound>& sound : m_sounds)
        manager->addSound(sound.get());
}

}  // namespace vyk
