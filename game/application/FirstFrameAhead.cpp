/*
 * Runs the first frame's picture decoding off the main thread. start spawns a thread on run with
 * its own copy of the mount list. run builds a private file system, lists the pictures and starts
 * a decoder on them, and finish joins the thread and hands that decoder over. m_decoder is the
 * only state both threads touch, and it is read only after the join; the destructor calls finish,
 * so the thread is always joined.
 */
#include "game/application/FirstFrameAhead.h"

#include "engine/core/Logger.h"
#include "engine/core/Utf.h"
#include "engine/io/AssetPassword.h"
#include "engine/io/LinuxFileSystem.h"
#include "engine/io/PathUtil.h"
#include "engine/io/XMLReader.h"
#include "engine/video/ImageDecodeAhead.h"
#include "engine/video/ImageLoaderRegistry.h"
#include "game/application/Application.h"
#include "game/application/IntroScene.h"
#include "game/base/LogosList.h"

namespace velmora {

using namespace vyk;

GFirstFrameAhead::~GFirstFrameAhead() {
    finish();
}

void GFirstFrameAhead::start(const array<stringw>& mounts) {
    // Does nothing while an unjoined thread or an unclaimed decoder exists.
    if (m_thread.joinable() || m_decoder) return;
    // The decoder's worker finds the loader registry through the engine's services; made here,
    // on the main thread, before any other thread asks for it.
    if (getImageLoaderRegistry() == nullptr) return;
    m_thread = std::thread(&GFirstFrameAhead::run, this, mounts);
}

RefPtr<CImageDecodeAhead> GFirstFrameAhead::finish() {
    // Joining first makes the thread's store into m_decoder complete before it is moved out.
    if (m_thread.joinable()) m_thread.join();
    return std::move(m_decoder);
}

array<stringw> GFirstFrameAhead::listPictures(IFileSystem* files) {
    array<stringw> names;
    // The linear scan keeps first-seen order and drops repeats.
    auto addOnce = [&names](const stringw& name) {
        for (uint32_t i = 0; i < names.size(); ++i) {
            if (names[i] == name) return;
        }
        names.push_back(name);
    };
    const stringw scene(GApplication::kLogosScene);
    auto reader = RefPtr<CXMLReader>::adopt(files->createXMLReader(scene));
    // A missing scene gives a null reader and skips the loop.
    while (reader && reader->read()) {
        if (reader->getNodeType() != XmlNodeType::Element) continue;
        for (uint32_t i = 0; i < reader->getAttributeCount(); ++i) {
            const stringw& value = reader->getAttributeValue(i);
            if (GIntroScene::isPictureName(value)) addOnce(resolveRelativePath(scene, value));
        }
    }
    reader = RefPtr<CXMLReader>::adopt(files->createXMLReader(stringw(GLogosList::kFileName)));
    if (reader) {
        auto logos = RefPtr<GLogosList>::adopt(new GLogosList());
        logos->load(reader.get());
        // Only the first logo's image is added, converted from UTF-8 and not resolved against any
        // path; an empty list adds nothing.
        if (!logos->logos.empty()) addOnce(fromUtf8(logos->logos[0].image));
    }
    return names;
}

void GFirstFrameAhead::run(array<stringw> mounts) {
    const LogMuteScope quiet;
    auto files = RefPtr<CLinuxFileSystem>::adopt(new CLinuxFileSystem());
    // As the application mounts them: the archive, last, with its password.
    const string password = resolveAssetArchivePassword();
    for (uint32_t i = 0; i < mounts.size(); ++i) {
        // For example, with three mounts only index 2 gets the password.
        files->addArchive(mounts[i], i + 1 == mounts.size() ? password.c_str() : nullptr);
    }
    auto decoder = RefPtr<CImageDecodeAhead>::adopt(new CImageDecodeAhead());
    // If the decoder fails to start, m_decoder stays null and finish returns null.
    if (decoder->start(files.get(), listPictures(files.get()))) m_decoder = std::move(decoder);
}

}  // namespace velmora
