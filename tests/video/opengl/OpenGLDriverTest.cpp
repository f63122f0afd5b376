/*
 * Tests the OpenGL driver at three levels. First, the extension set is fed hand-written version
 * and extension strings and a fake function lookup. Second, the context-format fallback order runs
 * against a scripted window system that accepts only chosen attribute sets. Third, the real driver
 * renders on Mesa under a private X server, and results are checked by reading pixels back from
 * the back buffer. The rendering tests share one SDL video subsystem held for the whole suite, and
 * each one opens a kWidth by kHeight OpenGL window in SetUp before createDriver builds a driver on
 * it. Rendering checks read pixels after drawing and before endScene.
 */
#include "engine/video/opengl/OpenGLDriver.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/fake/FakePlatformBackend.h"
#include "engine/video/Image.h"
#include "engine/video/ImageTexture.h"
#include "engine/video/QuadBatch.h"
#include "engine/video/opengl/OpenGLGlslShaderRenderer.h"
#include "tests/support/LogFileCapture.h"
#include "tests/support/XvfbDisplay.h"
#include "tools/support/StubTexture.h"

namespace vyk {
namespace {

// --- Extension set logic, fed by hand

TEST(OpenGLExtensionSetTest, ParsesVersionTexts) {
    // The expected number is major times 100 plus the first digit of the minor number. For
    // example, "1.5.0 NVIDIA 96.43" gives 1 * 100 + 5 = 105, and everything after the minor digit
    // is ignored.
    struct Case {
        const char* text;
        uint16_t version;
    };
    // A text that does not start with a digit, such as the ES string, an empty string or a null
    // pointer, yields 0. A missing minor part counts as zero, so "3" gives 300.
    const Case cases[] = {
        {"1.1", 101},
        {"1.2.1", 102},
        {"1.5.0 NVIDIA 96.43", 105},
        {"2.1 Mesa 7.0.4", 201},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", 405},
        // Only one digit of the minor number survives.
        {"1.10", 101},
        {"4.60", 406},
        {"3", 300},
        {"", 0},
        {"OpenGL ES 3.2", 0},
        {nullptr, 0},
    };
    // A null char pointer is replaced by "(null)" before streaming, because inserting a null const
    // char* into a stream is undefined.
    for (const Case& c : cases) {
        EXPECT_EQ(COpenGLExtensionSet::parseVersionText(c.text), c.version)
            << (c.text ? c.text : "(null)");
    }
}

// The list holds names that are longer than a known name (GL_ARB_multitexture_extra) or a prefix
// of one (GL_ARB_point), so only whole-word matching gives the expected answers.
TEST(OpenGLExtensionSetTest, ScansWholeNamesIncludingTheLastWord) {
    COpenGLExtensionSet set;
    // GL_ARB_multitexture_extra comes before the real GL_ARB_multitexture, so a match that stopped
    // at the first prefix hit would test the wrong word.
    set.scanExtensionText(
        "GL_ARB_multitexture_extra GL_ARB_point GL_EXT_fog_coord "
        "GL_ARB_multitexture GL_EXT_framebuffer_object");
    EXPECT_TRUE(set.hasExtension(kGL_ARB_multitexture));
    EXPECT_TRUE(set.hasExtension(kGL_EXT_fog_coord));
    // The last word has no blank after it and still counts.
    EXPECT_TRUE(set.hasExtension(kGL_EXT_framebuffer_object));
    // Prefixes and longer names do not count.
    EXPECT_FALSE(set.hasExtension(kGL_ARB_point_sprite));
    // GL_ARB_point is a prefix of both point extensions, and neither may be reported from it.
    EXPECT_FALSE(set.hasExtension(kGL_ARB_point_parameters));
    // This name does not occur in the text at all and must read as absent.
    EXPECT_FALSE(set.hasExtension(kGL_SGIS_generate_mipmap));

    // The extension is forced off before the scan. A later scan that lists the name does not turn
    // it back on, while other names in the same text still count.
    COpenGLExtensionSet forced;
    forced.forceExtensionOff(kGL_EXT_fog_coord);
    forced.scanExtensionText("GL_EXT_fog_coord GL_ARB_multitexture ");
    EXPECT_FALSE(forced.hasExtension(kGL_EXT_fog_coord));
    EXPECT_TRUE(forced.hasExtension(kGL_ARB_multitexture));
}

// A lookup that knows every function except the listed ones; the pointers are never called.
void dummyFunction() {}
// The missing list is captured by value, so the returned lookup stays valid after the caller's
// vector is gone. Only exact name matches return nullptr.
GLProcLookup lookupAllBut(std::vector<std::string> missing) {
    return [missing](const char* name) -> void* {
        for (const std::string& m : missing) {
            if (m == name) return nullptr;
        }
        return reinterpret_cast<void*>(&dummyFunction);
    };
}

// Lights and clip planes are fixed at 8 and 6 because no case here varies them; only the version,
// extension text and reported unit count change.
GLImplementationInfo infoWith(const char* version, const char* extensions, int32_t units) {
    GLImplementationInfo info;
    info.versionText = version;
    info.extensionText = extensions;
    info.textureUnits = units;
    info.lights = 8;
    info.clipPlanes = 6;
    return info;
}

TEST(OpenGLExtensionSetTest, TextureUnitsAndMultitexturing) {
    // Each case gives the reported GL state and the expected multitexture flag and unit count
    // after initExtensions.
    struct Case {
        const char* name;
        const char* version;
        const char* extensions;
        int32_t unitsReported;
        std::vector<std::string> missingFunctions;
        bool multiTexture;
        uint8_t units;
    };
    // Without GL_ARB_multitexture, the reported unit count is ignored and one unit remains, even
    // on version 1.3. Eight reported units are capped at four. A single reported unit, or a
    // missing glClientActiveTextureARB, turns multitexturing off and leaves one unit.
    const Case cases[] = {
        {"1.1 without the extension reads no units", "1.1", "GL_EXT_fog_coord ", 4, {}, false, 1},
        {"1.1 with the extension", "1.1", "GL_ARB_multitexture ", 2, {}, true, 2},
        {"eight units end as four", "2.1", "GL_ARB_multitexture ", 8, {}, true, 4},
        {"one unit disables multitexturing", "2.1", "GL_ARB_multitexture ", 1, {}, false, 1},
        {"client unit function missing",
         "2.1",
         "GL_ARB_multitexture ",
         4,
         {"glClientActiveTextureARB"},
         false,
         1},
        {"version 1.3 without the extension", "1.3", "", 4, {}, false, 1},
    };
    for (const Case& c : cases) {
        // A fresh set for each case keeps forced flags and loaded pointers from carrying over
        // between cases.
        COpenGLExtensionSet set;
        set.initExtensions(infoWith(c.version, c.extensions, c.unitsReported),
                           lookupAllBut(c.missingFunctions), false);
        // The member flag and queryFeature must agree in every case.
        EXPECT_EQ(set.m_multiTexture, c.multiTexture) << c.name;
        EXPECT_EQ(set.m_maxTextureUnits, c.units) << c.name;
        EXPECT_EQ(set.queryFeature(kFeatureMultitexture), c.multiTexture) << c.name;
    }
}

TEST(OpenGLExtensionSetTest, FunctionsAreLoadedOnlyWithTheirExtension) {
    // Lists multitexture, framebuffer objects, shader objects, GLSL 100 and vertex programs, and
    // nothing else.
    const char* extensions =
        "GL_ARB_multitexture GL_EXT_framebuffer_object GL_ARB_shader_objects "
        "GL_ARB_shading_language_100 GL_ARB_vertex_program ";
    COpenGLExtensionSet all;
    // The lookup answers every name, so only the extension list decides which pointers are loaded.
    all.initExtensions(infoWith("1.5", extensions, 4), lookupAllBut({}), true);
    EXPECT_NE(all.m_glBindFramebufferEXT, nullptr);
    EXPECT_NE(all.m_glCreateShaderObjectARB, nullptr);
    EXPECT_NE(all.m_glGenProgramsARB, nullptr);
    // Listed nowhere: never loaded although the lookup would answer.
    EXPECT_EQ(all.m_glGenBuffersARB, nullptr);
    EXPECT_EQ(all.m_glPointParameterfARB, nullptr);
    EXPECT_EQ(all.m_glProvokingVertex, nullptr);
    EXPECT_TRUE(all.queryFeature(kFeatureFrameBufferObject));
    EXPECT_TRUE(all.queryFeature(kFeatureArbGlsl));
    // The stencil feature is true here and false for the forced set below. The two sets differ
    // both in their forced extensions and in initExtensions' last argument.
    EXPECT_TRUE(all.queryFeature(kFeatureStencilBuffer));
    // The buffer-object feature stays off despite version 1.5, because its extension is not
    // listed.
    EXPECT_FALSE(all.queryFeature(kFeatureVertexBufferObject));

    COpenGLExtensionSet forced;
    // These forces come before initExtensions, so the matching functions are never looked up
    // although the text lists their extensions.
    forced.forceExtensionOff(kGL_EXT_framebuffer_object);
    forced.forceExtensionOff(kGL_ARB_shader_objects);
    forced.forceExtensionOff(kGL_ARB_multitexture);
    forced.initExtensions(infoWith("1.5", extensions, 4), lookupAllBut({}), false);
    EXPECT_EQ(forced.m_glBindFramebufferEXT, nullptr);
    EXPECT_EQ(forced.m_glCheckFramebufferStatusEXT, nullptr);
    EXPECT_EQ(forced.m_glCreateShaderObjectARB, nullptr);
    EXPECT_EQ(forced.m_glActiveTextureARB, nullptr);
    EXPECT_FALSE(forced.queryFeature(kFeatureFrameBufferObject));
    EXPECT_FALSE(forced.queryFeature(kFeatureMultitexture));
    EXPECT_FALSE(forced.queryFeature(kFeatureStencilBuffer));
    // A missing function makes its wrapper a no-op with a neutral answer.
    EXPECT_EQ(forced.extGlCheckFramebufferStatus(GL_FRAMEBUFFER_EXT), 0u);
    EXPECT_EQ(forced.extGlCreateProgramObject(), 0u);
    GLint value = 7;
    // The parameter query reports failure and leaves its output untouched, so the 7 written before
    // the call is still there.
    EXPECT_FALSE(forced.extGlGetObjectParameteriv(1, GL_OBJECT_COMPILE_STATUS_ARB, &value));
    EXPECT_EQ(value, 7);
}

TEST(OpenGLExtensionSetTest, ShadingLanguageVersion) {
    // Version 1.5 with no GLSL version text yields shading language version 0 and no GLSL feature.
    COpenGLExtensionSet old;
    old.initExtensions(infoWith("1.5", "", 1), lookupAllBut({}), false);
    EXPECT_EQ(old.m_shadingLanguageVersion, 0);
    EXPECT_FALSE(old.queryFeature(kFeatureArbGlsl));

    GLImplementationInfo info = infoWith("2.0", "", 1);
    // "1.20 NVIDIA" gives 1 * 100 + 2 = 102, using the same one-minor-digit rule as the GL
    // version.
    info.shadingLanguageVersionText = "1.20 NVIDIA";
    COpenGLExtensionSet modern;
    modern.initExtensions(info, lookupAllBut({}), false);
    EXPECT_EQ(modern.m_shadingLanguageVersion, 102);
    EXPECT_TRUE(modern.queryFeature(kFeatureArbGlsl));

    // When the GLSL version query reports an error on GL 2.0, the version becomes 100 instead of
    // being parsed from the text.
    info.shadingLanguageVersionError = true;
    COpenGLExtensionSet refused;
    refused.initExtensions(info, lookupAllBut({}), false);
    EXPECT_EQ(refused.m_shadingLanguageVersion, 100);
}

// --- Context creation, on a scripted window system

DeviceCreationParameters glParameters(int32_t bits, uint8_t antiAlias, bool stencil) {
    // 160 by 120 matches the fixture's kWidth and kHeight. The depth request is 16 bits, yet the
    // candidates below begin at 24.
    DeviceCreationParameters parameters;
    parameters.driverType = kDriverOpenGL;
    parameters.width = 160;
    parameters.height = 120;
    parameters.bits = bits;
    parameters.zBufferBits = 16;
    parameters.antiAlias = antiAlias;
    parameters.stencilBuffer = stencil;
    return parameters;
}

TEST(GLContextCandidatesTest, AntiAliasingCountsDownThenPlainSearch) {
    // An anti-alias request of 20 starts at 16 samples, so the multisampled run is 16 down to 2,
    // which is 15 candidates.
    const std::vector<GLContextCandidate> candidates =
        buildGLContextCandidates(glParameters(32, 20, true));
    // 16 down to 2 samples, then the plain formats.
    ASSERT_GE(candidates.size(), 15u);
    // Every multisampled candidate keeps the requested 8 stencil bits, and its antiAlias equals
    // its sample count.
    for (uint32_t i = 0; i < 15; ++i) {
        EXPECT_EQ(candidates[i].attributes.multisampleSamples, static_cast<int32_t>(16 - i));
        EXPECT_EQ(candidates[i].antiAlias, 16 - i);
        EXPECT_EQ(candidates[i].attributes.stencilBits, 8);
    }
    for (size_t i = 15; i < candidates.size(); ++i) {
        EXPECT_EQ(candidates[i].attributes.multisampleSamples, 0);
        EXPECT_EQ(candidates[i].antiAlias, 0);
    }
    // The first plain candidate still asks for 8 stencil bits, 24 depth bits and, at 32-bit
    // colour, 8 alpha bits.
    EXPECT_EQ(candidates[15].attributes.stencilBits, 8);
    EXPECT_EQ(candidates[15].attributes.depthBits, 24);
    EXPECT_EQ(candidates[15].attributes.alphaBits, 8);
    // The next candidate drops stencil and carries the warning text, which is logged when that
    // candidate is chosen.
    ASSERT_NE(candidates[16].warning, nullptr);
    EXPECT_STREQ(candidates[16].warning,
                 "Cannot create a GL device with stencil buffer, disabling stencil shadows.");
    EXPECT_EQ(candidates[16].attributes.stencilBits, 0);

    const std::vector<GLContextCandidate> plain =
        buildGLContextCandidates(glParameters(32, 0, false));
    for (const GLContextCandidate& candidate : plain) {
        EXPECT_EQ(candidate.attributes.multisampleSamples, 0);
        EXPECT_EQ(candidate.warning, nullptr);
    }
    // With alpha asked, the last resort drops it.
    EXPECT_EQ(plain.back().attributes.alphaBits, 0);
}

TEST(GLContextCandidatesTest, SixteenBitColourSkipsTheSixteenBitDepthPass) {
    // Neither 16 nor 24 bits asks for alpha. 16-bit colour uses 5-bit red and never offers a
    // 16-bit depth candidate, while 24-bit colour uses 8-bit red and does offer one.
    for (int32_t bits : {16, 24}) {
        bool depth16 = false;
        for (const GLContextCandidate& c : buildGLContextCandidates(glParameters(bits, 0, false))) {
            depth16 = depth16 || c.attributes.depthBits == 16;
            EXPECT_EQ(c.attributes.alphaBits, 0);
            EXPECT_EQ(c.attributes.redBits, bits == 16 ? 5 : 8);
        }
        EXPECT_EQ(depth16, bits != 16) << bits;
    }
}

// A fake window system whose OpenGL accepts only the formats the test allows.
class ScriptedGLBackend final : public IPlatformBackend {
public:
    // Forwards every window-system call to an owned FakePlatformBackend. Only context creation is
    // intercepted: each requested attribute set is logged, and the predicate decides whether the
    // fake creates a context or a null one is returned.
    explicit ScriptedGLBackend(std::function<bool(const GLContextAttributes&)> accept)
        : m_fake(RefPtr<FakePlatformBackend>::adopt(new FakePlatformBackend())),
          m_accept(std::move(accept)) {}

    // Every attempted attribute set in the order the driver asked, refused ones included.
    std::vector<GLContextAttributes> m_attempts;

    RefPtr<IGLContext> createGLContext(const GLContextAttributes& attributes) override {
        // The attempt is recorded before the predicate runs, so refused formats appear in the log
        // too.
        m_attempts.push_back(attributes);
        // A refused format returns an empty RefPtr, which the driver must treat as failure and
        // move on to its next candidate.
        return m_accept(attributes) ? m_fake->createGLContext(attributes) : RefPtr<IGLContext>();
    }

    const char* getName() const override { return "Scripted"; }
    bool createWindow(const PlatformWindowDesc& desc) override {
        return m_fake->createWindow(desc);
    }
    void destroyWindow() override { m_fake->destroyWindow(); }
    bool hasWindow() const override { return m_fake->hasWindow(); }
    void setWindowTitle(const stringw& title) override { m_fake->setWindowTitle(title); }
    bool setWindowIcon(const uint32_t* argb, int32_t w, int32_t h) override {
        return m_fake->setWindowIcon(argb, w, h);
    }
    void showWindow() override { m_fake->showWindow(); }
    void hideWindow() override { m_fake->hideWindow(); }
    void raiseWindow() override { m_fake->raiseWindow(); }
    void restoreWindow() override { m_fake->restoreWindow(); }
    void minimizeWindow() override { m_fake->minimizeWindow(); }
    bool isWindowMinimized() const override { return m_fake->isWindowMinimized(); }
    bool setFullscreen(bool on) override { return m_fake->setFullscreen(on); }
    bool isFullscreen() const override { return m_fake->isFullscreen(); }
    void setResizable(bool on) override { m_fake->setResizable(on); }
    bool setWindowSize(int32_t w, int32_t h) override { return m_fake->setWindowSize(w, h); }
    void centerWindow() override { m_fake->centerWindow(); }
    bool getWindowSize(int32_t* w, int32_t* h) const override {
        return m_fake->getWindowSize(w, h);
    }
    bool getDrawableSize(int32_t* w, int32_t* h) const override {
        return m_fake->getDrawableSize(w, h);
    }
    bool getWindowPosition(int32_t* x, int32_t* y) const override {
        return m_fake->getWindowPosition(x, y);
    }
    bool pollMessage(PlatformMessage* out) override { return m_fake->pollMessage(out); }
    bool waitMessage(PlatformMessage* out, int32_t ms) override {
        return m_fake->waitMessage(out, ms);
    }
    void postQuitMessage(int32_t code) override { m_fake->postQuitMessage(code); }
    void setPollHook(std::function<void()> hook) override { m_fake->setPollHook(std::move(hook)); }
    bool presentImage(const PlatformImageView& image, const PlatformRect* source) override {
        return m_fake->presentImage(image, source);
    }
    array<PlatformDisplayMode> getDisplayModes() override { return m_fake->getDisplayModes(); }
    bool getDesktopMode(PlatformDisplayMode* out) override { return m_fake->getDesktopMode(out); }
    bool setGammaRamp(const uint16_t* r, const uint16_t* g, const uint16_t* b) override {
        return m_fake->setGammaRamp(r, g, b);
    }
    bool getGammaRamp(uint16_t* r, uint16_t* g, uint16_t* b) override {
        return m_fake->getGammaRamp(r, g, b);
    }
    void setCursorVisible(bool visible) override { m_fake->setCursorVisible(visible); }
    bool isCursorVisible() const override { return m_fake->isCursorVisible(); }
    bool getCursorPosition(int32_t* x, int32_t* y) override {
        return m_fake->getCursorPosition(x, y);
    }
    bool warpCursor(int32_t x, int32_t y) override { return m_fake->warpCursor(x, y); }
    bool setColorCursor(const uint32_t* argb, int32_t w, int32_t h, int32_t hx,
                        int32_t hy) override {
        return m_fake->setColorCursor(argb, w, h, hx, hy);
    }
    void setSystemCursor() override { m_fake->setSystemCursor(); }
    void setMouseCapture(bool capture) override { m_fake->setMouseCapture(capture); }
    bool hasMouseCapture() const override { return m_fake->hasMouseCapture(); }
    bool showMessageBox(PlatformMessageBoxKind kind, const stringw& title,
                        const stringw& text) override {
        return m_fake->showMessageBox(kind, title, text);
    }

private:
    // The fake is adopted at construction, so this backend holds the only reference it creates.
    RefPtr<FakePlatformBackend> m_fake;
    std::function<bool(const GLContextAttributes&)> m_accept;
};

// Exposes the context step alone: it needs no GL, only the window system.
class ContextProbe : public COpenGLDriver {
public:
    using COpenGLDriver::COpenGLDriver;
    // Calls the protected createContext without initDriver, so no GL function is loaded and the
    // test needs no real OpenGL.
    bool makeContext(const DeviceCreationParameters& parameters) {
        return createContext(parameters);
    }
};

// A copy of what one context-creation run produced, kept after the backend and probe are gone.
struct ContextRun {
    bool created = false;
    uint8_t antiAlias = 0;
    std::vector<GLContextAttributes> attempts;
};

ContextRun runContextCreation(const DeviceCreationParameters& parameters,
                              std::function<bool(const GLContextAttributes&)> accept,
                              bool withWindow = true) {
    // The backend is declared before the probe. It is therefore released after the probe, which
    // was handed its raw pointer.
    auto backend = RefPtr<ScriptedGLBackend>::adopt(new ScriptedGLBackend(std::move(accept)));
    // The window flag lets a test check that the driver makes no context attempt when there is no
    // window.
    if (withWindow) {
        PlatformWindowDesc desc;
        desc.openGL = true;
        EXPECT_TRUE(backend->createWindow(desc));
    }
    auto probe = RefPtr<ContextProbe>::adopt(new ContextProbe(parameters, nullptr, backend.get()));
    ContextRun run;
    run.created = probe->makeContext(parameters);
    // The anti-alias level is read back from the driver, so it reflects the candidate that was
    // accepted rather than the request.
    run.antiAlias = probe->getAntiAliasLevel();
    // The attempts are copied out before the backend is released at the end of the function.
    run.attempts = backend->m_attempts;
    return run;
}

TEST(OpenGLContextCreationTest, SampleCountsFallUntilOneIsAccepted) {
    // A request of 20 is clamped to 16. Formats above 4 samples are refused, so 16, 15 and so on
    // down to 4 make 13 attempts, and the search stops at the first one accepted.
    const ContextRun run =
        runContextCreation(glParameters(32, 20, false),
                           [](const GLContextAttributes& a) { return a.multisampleSamples <= 4; });
    ASSERT_TRUE(run.created);
    EXPECT_EQ(run.antiAlias, 4);
    ASSERT_EQ(run.attempts.size(), 13u);  // 16, 15, ... 4
    EXPECT_EQ(run.attempts.front().multisampleSamples, 16);
    EXPECT_EQ(run.attempts.back().multisampleSamples, 4);
}

TEST(OpenGLContextCreationTest, NoMultisampledFormatMeansNoAntiAliasing) {
    // Only sample-free formats are accepted. All eight-down-to-two attempts fail, the plain format
    // wins and the reported level falls to 0.
    const ContextRun run =
        runContextCreation(glParameters(32, 8, false),
                           [](const GLContextAttributes& a) { return a.multisampleSamples == 0; });
    ASSERT_TRUE(run.created);
    EXPECT_EQ(run.antiAlias, 0);
    EXPECT_EQ(run.attempts.back().multisampleSamples, 0);
}

TEST(OpenGLContextCreationTest, LevelZeroNeverAsksForSamples) {
    // At level 0 the first plain format is accepted at once, and it asks for 24 depth bits
    // although 16 were requested.
    const ContextRun run = runContextCreation(glParameters(32, 0, false),
                                              [](const GLContextAttributes&) { return true; });
    ASSERT_TRUE(run.created);
    ASSERT_EQ(run.attempts.size(), 1u);
    EXPECT_EQ(run.attempts[0].multisampleSamples, 0);
    EXPECT_EQ(run.attempts[0].depthBits, 24);
}

TEST(OpenGLContextCreationTest, StencilAndAlphaAreDroppedWhenRefused) {
    // Only a format with neither stencil nor alpha is accepted, so the search must go past both
    // drop steps. The first attempt still asks for 8 stencil bits.
    const ContextRun run = runContextCreation(
        glParameters(32, 0, true),
        [](const GLContextAttributes& a) { return a.stencilBits == 0 && a.alphaBits == 0; });
    ASSERT_TRUE(run.created);
    EXPECT_EQ(run.attempts.back().stencilBits, 0);
    EXPECT_EQ(run.attempts.back().alphaBits, 0);
    EXPECT_EQ(run.attempts.front().stencilBits, 8);
}

TEST(OpenGLContextCreationTest, FailsWithoutWindowOrFormat) {
    // Every format is refused, so creation fails after exhausting the candidates.
    EXPECT_FALSE(runContextCreation(glParameters(32, 4, false), [](const GLContextAttributes&) {
                     return false;
                 }).created);
    // Without a window the driver fails before asking the window system for any context.
    const ContextRun noWindow = runContextCreation(
        glParameters(32, 0, false), [](const GLContextAttributes&) { return true; }, false);
    EXPECT_FALSE(noWindow.created);
    EXPECT_TRUE(noWindow.attempts.empty());
}

// --- The real driver on Mesa under a private X server

class ShaderCallback : public IShaderCallback {
public:
    // Counts OnSetConstants calls and keeps the last userData, then forwards to the test's lambda
    // for the constant checks.
    explicit ShaderCallback(std::function<void(IRendererServices*, int32_t)> onConstants)
        : m_onConstants(std::move(onConstants)) {}
    void OnSetConstants(IRendererServices* services, int32_t userData) override {
        ++m_calls;
        m_lastUserData = userData;
        m_onConstants(services, userData);
    }
    int32_t m_calls = 0;
    int32_t m_lastUserData = 0;

private:
    std::function<void(IRendererServices*, int32_t)> m_onConstants;
};

class OpenGLDriverTest : public ::testing::Test {
protected:
    // The window size. readPixel uses kHeight to flip rows, and the viewport cases rely on both
    // values.
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;

    // Holding SDL's video subsystem keeps the X server from resetting between tests.
    static void SetUpTestSuite() {
        // Without the private X server nothing is initialised; s_videoHeld stays false and each
        // SetUp fails its assertion.
        if (!test::ensureDisplay()) return;
        // Forces software rendering before SDL and GL start, with overwrite set so an inherited
        // value is replaced.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        // Retries SDL video initialisation up to 100 times, 50 ms apart, about five seconds in
        // all.
        for (int attempt = 0; attempt < 100; ++attempt) {
            if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
                s_videoHeld = true;
                return;
            }
            SDL_Delay(50);
        }
    }
    static void TearDownTestSuite() {
        // The subsystem is released only if SetUpTestSuite acquired it.
        if (s_videoHeld) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        s_videoHeld = false;
    }

    void SetUp() override {
        ASSERT_TRUE(test::ensureDisplay()) << "could not start a private Xvfb server";
        // SDL_GetError explains why video initialisation never succeeded.
        ASSERT_TRUE(s_videoHeld) << SDL_GetError();
        m_backend = createPlatformBackend(PlatformBackendKind::Sdl);
        PlatformWindowDesc desc;
        desc.title = stringw::fromChars("VYK OpenGL test");
        desc.width = kWidth;
        desc.height = kHeight;
        // The window must offer OpenGL, because the driver creates its context on it in
        // initDriver.
        desc.openGL = true;
        ASSERT_TRUE(m_backend->createWindow(desc));
    }

    void TearDown() override {
        // The driver is released before the backend, since it was given the backend's raw pointer.
        m_driver.release();
        m_backend.release();
    }

    // Creates the driver, with some extensions forced off first.
    void createDriver(std::initializer_list<OpenGLExtension> forcedOff = {}) {
        // Drops any earlier driver first, so a test can call this more than once.
        m_driver.release();
        const DeviceCreationParameters parameters = glParameters(32, 0, false);
        auto driver =
            RefPtr<COpenGLDriver>::adopt(new COpenGLDriver(parameters, nullptr, m_backend.get()));
        // Forces are applied before initDriver, which is when extensions are scanned and functions
        // loaded.
        for (OpenGLExtension extension : forcedOff) {
            driver->getExtensionSet().forceExtensionOff(extension);
        }
        // On failure the assertion returns from this function, leaving m_driver empty; the caller
        // then dereferences a null driver.
        ASSERT_TRUE(driver->initDriver(parameters));
        m_driver = driver;
    }

    // The back buffer's pixel at (x, y) counted from the top-left corner.
    static std::array<int, 4> readPixel(int32_t x, int32_t y) {
        // Reads from the current context. GL rows count from the bottom, so y = 0 reads row
        // kHeight - 1 = 119.
        uint8_t rgba[4] = {};
        glReadBuffer(GL_BACK);
        // Pack alignment 1 makes the single 4-byte row layout explicit, independent of earlier
        // pixel-store state.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    static ::testing::AssertionResult pixelIs(int32_t x, int32_t y, int r, int g, int b,
                                              int tolerance = 1) {
        // Only red, green and blue are compared, each within the tolerance; alpha is returned but
        // ignored.
        const std::array<int, 4> p = readPixel(x, y);
        if (std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
            std::abs(p[2] - b) <= tolerance) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "pixel (" << x << ", " << y << ") is (" << p[0] << ", " << p[1] << ", " << p[2]
               << "), expected (" << r << ", " << g << ", " << b << ")";
    }

    // A 2D material without lighting or culling, so vertex colours show as they are.
    static Material flatMaterial(uint32_t type) {
        // Turns off lighting and back-face culling so vertex colours reach the screen unchanged,
        // whatever the winding.
        Material material;
        material.m_materialType = type;
        material.m_lighting = false;
        material.m_backfaceCulling = false;
        return material;
    }

    void addRect(const Material& material, float x1, float y1, float x2, float y2, color c) {
        // Corners run top-left, top-right, bottom-right, bottom-left in 2D pixel coordinates, with
        // texture coordinates spanning 0 to 1.
        m_driver->getQuadBatch2D()->addQuad(
            &material, vector2d(x1, y1), vector2d(x2, y1), vector2d(x2, y2), vector2d(x1, y2),
            vector2d(0, 0), vector2d(1, 0), vector2d(1, 1), vector2d(0, 1), 0.0f, c);
    }

    RefPtr<IPlatformBackend> m_backend;
    RefPtr<COpenGLDriver> m_driver;
    static bool s_videoHeld;
};

bool OpenGLDriverTest::s_videoHeld = false;

TEST_F(OpenGLDriverTest, CreatesADriverOfTypeThreeNamedAfterTheVersion) {
    // The factory result is adopted into m_driver so that TearDown releases it before the backend.
    IVideoDriver* driver = createOpenGLDriver(glParameters(32, 0, false), nullptr, m_backend.get());
    ASSERT_NE(driver, nullptr);
    m_driver = RefPtr<COpenGLDriver>::adopt(static_cast<COpenGLDriver*>(driver));
    EXPECT_EQ(driver->getDriverType(), kDriverOpenGL);
    // 65535 is the most primitives one draw call may take; the vertex-list test checks that 65536
    // is refused.
    EXPECT_EQ(driver->getMaximalPrimitiveCount(), 65535u);

    // "OpenGL " and the version number, without the words after it.
    std::string version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    version = version.substr(0, version.find(' '));
    const std::string expected = "OpenGL " + version;
    EXPECT_EQ(string::fromWide(driver->getName()).c_str(), expected);
    EXPECT_EQ(driver->getVendorInfo().c_str(),
              std::string(reinterpret_cast<const char*>(glGetString(GL_VENDOR))));

    // The built-in renderers: registered types keep their names, the others are placeholders.
    EXPECT_EQ(driver->getMaterialRendererCount(), 27u);
    EXPECT_STREQ(driver->getMaterialRendererName(24), "sprite_color_modulate");
    EXPECT_NE(driver->getMaterialRenderer(kMaterialTransparentAlphaChannel), nullptr);
    EXPECT_STREQ(driver->getMaterialRendererName(2), "null");
    EXPECT_EQ(driver->getMaterialRenderer(2), nullptr);
    EXPECT_EQ(driver->getMaterialRenderer(27), nullptr);
    EXPECT_TRUE(driver->getMaterialRenderer(kMaterialSpriteColorAdd)->isTransparent());
    EXPECT_FALSE(driver->getMaterialRenderer(kMaterialSolid)->isTransparent());

    // Mesa offers these; the driver reports them through queryFeature.
    EXPECT_TRUE(driver->queryFeature(kFeatureMultitexture));
    EXPECT_TRUE(driver->queryFeature(kFeatureFrameBufferObject));
    EXPECT_TRUE(driver->queryFeature(kFeatureArbGlsl));
    // Disabling a feature makes queryFeature answer false even though the GL supports it.
    driver->setFeatureEnabled(kFeatureFrameBufferObject, false);
    EXPECT_FALSE(driver->queryFeature(kFeatureFrameBufferObject));
}

TEST_F(OpenGLDriverTest, ClearsToTheSceneColour) {
    createDriver();
    // The last colour has alpha 0 but non-zero RGB. The clear must still write its RGB, and
    // pixelIs ignores alpha.
    const color colours[] = {color(255, 10, 200, 30), color(255, 255, 255, 255),
                             color(255, 0, 0, 0), color(0, 128, 64, 250)};
    for (color c : colours) {
        ASSERT_TRUE(m_driver->beginScene(true, true, c));
        // Two opposite corners and the centre, compared with tolerance 0, show that the whole
        // target was cleared exactly.
        for (auto [x, y] :
             {std::pair{0, 0}, std::pair{kWidth - 1, kHeight - 1}, std::pair{80, 60}}) {
            EXPECT_TRUE(pixelIs(x, y, static_cast<int>(c.getRed()), static_cast<int>(c.getGreen()),
                                static_cast<int>(c.getBlue()), 0));
        }
        EXPECT_TRUE(m_driver->endScene());
    }
}

TEST_F(OpenGLDriverTest, TwoDimensionalProjectionMapsPixels) {
    createDriver();
    // The 2D state sets a projection that maps window pixels, with y growing downward, to clip
    // space.
    ASSERT_TRUE(m_driver->setRenderStates2DMode());
    GLfloat projection[16] = {};
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    // Column-major layout: [0] = 2/160 = 0.0125 and [12] = -1, so x = 160 maps to 1. [5] = -2/120
    // and [13] = 1, so y = 120 maps to -1. [10] scales depth by 1/20000.
    float expected[16] = {};
    expected[0] = 2.0f / kWidth;
    expected[5] = -2.0f / kHeight;
    expected[10] = 1.0f / 20000.0f;
    expected[12] = -1.0f;
    expected[13] = 1.0f;
    expected[15] = 1.0f;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(projection[i], expected[i]) << "element " << i;

    // A rectangle covers exactly its pixels: x2 and y2 are exclusive.
    m_driver->beginScene(true, true, color(255, 0, 0, 0));
    CQuadBatch2D* batch = m_driver->getQuadBatch2D();
    batch->begin();
    // The rectangle from (10, 10) to (50, 40) must fill pixels 10 to 49 across and 10 to 39 down;
    // the four checks after the inside ones probe one pixel past each edge.
    addRect(flatMaterial(kMaterialSolid), 10, 10, 50, 40, color(255, 255, 0, 0));
    batch->end();
    EXPECT_TRUE(pixelIs(10, 10, 255, 0, 0));
    EXPECT_TRUE(pixelIs(49, 39, 255, 0, 0));
    EXPECT_TRUE(pixelIs(30, 25, 255, 0, 0));
    EXPECT_TRUE(pixelIs(9, 10, 0, 0, 0));
    EXPECT_TRUE(pixelIs(10, 9, 0, 0, 0));
    EXPECT_TRUE(pixelIs(50, 39, 0, 0, 0));
    EXPECT_TRUE(pixelIs(49, 40, 0, 0, 0));
    // Drawing through the 2D batch leaves the driver in 2D render mode.
    EXPECT_EQ(m_driver->getRenderMode(), kRenderMode2D);
}

TEST_F(OpenGLDriverTest, BlendsQuadsByMaterialType) {
    createDriver();
    struct Case {
        const char* name;
        uint32_t type;
        bool additive;
        color vertexColor;
        int r, g, b;
    };
    // Drawn over a blue background (0, 0, 255).
    const Case cases[] = {
        {"solid ignores alpha", kMaterialSolid, false, color(128, 255, 0, 0), 255, 0, 0},
        {"sprite blends by alpha", kMaterialSpriteColorModulate, false, color(128, 255, 0, 0), 128,
         0, 127},
        {"additive sprite", kMaterialSpriteColorModulate, true, color(128, 255, 0, 0), 128, 0, 255},
        {"sprite colour add", kMaterialSpriteColorAdd, false, color(255, 0, 255, 0), 0, 255, 0},
        {"trans_add adds the inverse", kMaterialTransparentAddColor, false, color(255, 255, 0, 0),
         255, 0, 255},
        {"vertex alpha", kMaterialTransparentVertexAlpha, false, color(64, 0, 255, 0), 0, 64, 191},
    };
    for (const Case& c : cases) {
        // Clears to blue (0, 0, 255) before each case, and pixel (10, 10), outside the rectangle,
        // must stay that colour.
        m_driver->beginScene(true, true, color(255, 0, 0, 255));
        Material material = flatMaterial(c.type);
        // Only the sprite cases use the additive flag here; the other cases leave it false.
        material.m_additiveBlending = c.additive;
        CQuadBatch2D* batch = m_driver->getQuadBatch2D();
        batch->begin();
        addRect(material, 20, 20, 60, 60, c.vertexColor);
        batch->end();
        EXPECT_TRUE(pixelIs(40, 40, c.r, c.g, c.b, 2)) << c.name;
        EXPECT_TRUE(pixelIs(10, 10, 0, 0, 255)) << c.name;
        m_driver->endScene();
    }
}

TEST_F(OpenGLDriverTest, ChangingMaterialTypeUndoesTheLastRenderersStates) {
    createDriver();
    m_driver->beginScene(true, true, color(255, 0, 0, 255));
    CQuadBatch2D* batch = m_driver->getQuadBatch2D();
    // Both rectangles use vertex alpha 128, so only the renderer decides whether blending happens.
    batch->begin();
    addRect(flatMaterial(kMaterialSpriteColorModulate), 0, 0, 40, 40, color(128, 255, 0, 0));
    // A different material flushes the sprite first; solid then draws without blending.
    addRect(flatMaterial(kMaterialSolid), 50, 0, 90, 40, color(128, 255, 0, 0));
    // The explicit flush draws the first two quads, so the next sprite quad starts a new batch.
    batch->flush();
    // A type without renderer applies nothing, but the sprite renderer is unset first.
    addRect(flatMaterial(kMaterialSpriteColorModulate), 0, 50, 40, 90, color(128, 255, 0, 0));
    // The green quad must come out opaque, so none of the sprite's blending survives into this
    // material.
    addRect(flatMaterial(kMaterialSprite2TAlphaModulateColorAdd), 50, 50, 90, 90,
            color(128, 0, 255, 0));
    batch->end();
    EXPECT_TRUE(pixelIs(20, 20, 128, 0, 127, 2));
    EXPECT_TRUE(pixelIs(70, 20, 255, 0, 0));
    EXPECT_TRUE(pixelIs(20, 70, 128, 0, 127, 2));
    EXPECT_TRUE(pixelIs(70, 70, 0, 255, 0));
    // The driver records the last material even though its type applies no states of its own.
    EXPECT_EQ(m_driver->getLastMaterial().m_materialType,
              static_cast<uint32_t>(kMaterialSprite2TAlphaModulateColorAdd));
    // Sprites turn depth writes off while they draw; leaving them puts back the flag the last
    // material records, or a later material with the same flag would never write depth.
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    EXPECT_EQ(depthWrites, GL_TRUE);
}

// Draws through drawVertexPrimitiveList directly and checks that counts which do not fit the
// vertices draw nothing and add no primitives.
TEST_F(OpenGLDriverTest, DrawsVertexListsOnlyWithinTheirVertices) {
    createDriver();
    const color green(255, 0, 255, 0);
    // Six vertices make two triangles covering the square (0, 0) to (40, 40), so pixel (20, 20)
    // shows whether anything was drawn.
    const Vertex2D triangles[6] = {
        Vertex2D(0, 0, 0, green, 0, 0),   Vertex2D(40, 0, 0, green, 0, 0),
        Vertex2D(40, 40, 0, green, 0, 0), Vertex2D(0, 0, 0, green, 0, 0),
        Vertex2D(40, 40, 0, green, 0, 0), Vertex2D(0, 40, 0, green, 0, 0),
    };
    // The indices turn the four corners of the square into the same two triangles.
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    struct Case {
        const char* name;
        uint32_t vertexCount;
        const void* indices;
        uint32_t primitives;
        bool drawn;
    };
    const Case cases[] = {
        {"two triangles in vertex order", 6, nullptr, 2, true},
        {"indexed", 4, indices, 2, true},
        // Three triangles need nine vertices: nothing may be read past the sixth.
        {"more elements than vertices", 6, nullptr, 3, false},
        {"too many primitives", 6, nullptr, 65536, false},
        {"no primitives", 6, nullptr, 0, false},
    };
    // The four corners (0,0), (40,0), (40,40) and (0,40), used by the indexed case.
    Vertex2D quad[4] = {triangles[0], triangles[1], triangles[2], triangles[5]};
    for (const Case& c : cases) {
        m_driver->beginScene(true, true, color(255, 0, 0, 0));
        m_driver->setMaterial(flatMaterial(kMaterialSolid));
        m_driver->setRenderStates2DMode();
        // Only the indexed case uses the four-vertex quad; the other cases read the six-vertex
        // list in order.
        m_driver->drawVertexPrimitiveList(c.indices ? static_cast<const void*>(quad) : triangles,
                                          c.vertexCount, c.indices, c.primitives, kVertexType2D,
                                          kIndex16Bit, kPrimitiveTriangles);
        EXPECT_TRUE(pixelIs(20, 20, 0, c.drawn ? 255 : 0, 0)) << c.name;
        m_driver->endScene();
        // Read after endScene; refused draws must leave the primitive count at 0.
        EXPECT_EQ(m_driver->getPrimitiveCount(0), c.drawn ? c.primitives : 0u) << c.name;
    }
}

TEST_F(OpenGLDriverTest, ViewportIsClippedToTheTarget) {
    createDriver();
    struct Case {
        // Each case gives the requested rectangle, the clipped rectangle the driver stores, and
        // the x, y, width and height GL holds after the call.
        recti asked;
        recti stored;
        std::array<GLint, 4> glViewport;
    };
    // GL's y is measured from the bottom. (0, 0, 50, 50) gives y = 120 - 50 = 70, and (100, 100,
    // 160, 120) gives y = 0 with width 60 and height 20.
    const Case cases[] = {
        {recti(-10, -10, 50, 50), recti(0, 0, 50, 50), {0, kHeight - 50, 50, 50}},
        {recti(100, 100, 300, 300), recti(100, 100, kWidth, kHeight), {100, 0, 60, 20}},
        {recti(0, 0, kWidth, kHeight), recti(0, 0, kWidth, kHeight), {0, 0, kWidth, kHeight}},
    };
    for (const Case& c : cases) {
        m_driver->setViewPort(c.asked);
        EXPECT_EQ(m_driver->getViewPort(), c.stored);
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ((std::array<GLint, 4>{viewport[0], viewport[1], viewport[2], viewport[3]}),
                  c.glViewport);
    }
    // An empty result is stored but leaves the GL viewport alone.
    m_driver->setViewPort(recti(200, 10, 300, 20));
    EXPECT_EQ(m_driver->getViewPort().getWidth(), 0);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], kWidth);
}

TEST_F(OpenGLDriverTest, ExtensionsForcedOffStayOff) {
    // Forces off multitexturing, framebuffer objects and shader objects before initDriver, on the
    // real GL.
    createDriver({kGL_ARB_multitexture, kGL_EXT_framebuffer_object, kGL_ARB_shader_objects});
    const COpenGLExtensionSet& ext = m_driver->getExtensionSet();
    EXPECT_FALSE(m_driver->queryFeature(kFeatureMultitexture));
    EXPECT_FALSE(m_driver->queryFeature(kFeatureFrameBufferObject));
    EXPECT_EQ(ext.m_glActiveTextureARB, nullptr);
    EXPECT_EQ(ext.m_glBindFramebufferEXT, nullptr);
    EXPECT_EQ(ext.m_glCreateProgramObjectARB, nullptr);
    // Without multitexturing, one unit remains even though the GL reports more.
    EXPECT_EQ(ext.m_maxTextureUnits, 1);
    // Without unit selection only unit 0 exists.
    EXPECT_FALSE(m_driver->setActiveTexture(1, nullptr));
    EXPECT_TRUE(m_driver->setActiveTexture(0, nullptr));
    // GLSL is core in this GL, but without the object functions no material can be made.
    EXPECT_EQ(m_driver->addHighLevelShaderMaterial(
                  nullptr, "main", kVertexShader1_1, "void main() { gl_FragColor = vec4(1.0); }",
                  "main", kPixelShader1_1, nullptr, kMaterialSolid, 0),
              -1);

    // Two-layer materials still draw on the one unit.
    m_driver->beginScene(true, true, color(255, 0, 0, 0));
    CQuadBatch2D* batch = m_driver->getQuadBatch2D();
    batch->begin();
    // Two-layer materials fall back to one unit and show the vertex colour. The sprite's alpha 255
    // makes it opaque yellow.
    addRect(flatMaterial(kMaterialSolid2Layer), 0, 0, 30, 30, color(255, 0, 0, 255));
    addRect(flatMaterial(kMaterialSpriteColorModulate), 40, 0, 70, 30, color(255, 255, 255, 0));
    batch->end();
    EXPECT_TRUE(pixelIs(15, 15, 0, 0, 255));
    EXPECT_TRUE(pixelIs(55, 15, 255, 255, 0));
}

TEST_F(OpenGLDriverTest, RenderTargetLayersAreSampledUpsideDown) {
    createDriver();
    // A 32 by 32 A8R8G8B8 render-target texture, wrapped in an image texture so that a material
    // layer can hold it.
    auto target =
        RefPtr<ITexture>::adopt(m_driver->addRenderTargetTexture(dimension2du(32, 32), A8R8G8B8));
    ASSERT_TRUE(target);
    ASSERT_TRUE(target->isRenderTarget());
    auto imageTexture =
        RefPtr<CImageTexture>::adopt(new CImageTexture(NameKey(), stringw(), target.get()));

    struct Case {
        const char* name;
        CImageTexture* layerTexture;
        // m5 and m13 are the texture matrix's y scale and y offset. Together they give t' = m5 * t
        // + m13.
        float m5;
        float m13;
    };
    const Case cases[] = {
        {"ordinary layer keeps the identity", nullptr, 1.0f, 0.0f},
        {"render target layer gets the flip", imageTexture.get(), -1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        Material material = flatMaterial(kMaterialSolid);
        material.setTexture(0, c.layerTexture);
        m_driver->setMaterial(material);
        // The identity is set each pass, so any flip seen comes from the material's render-target
        // layer rather than from an earlier case.
        m_driver->setTransform(kTransformTexture0, Matrix4());
        // Selects unit 0 so that glGetFloatv reads that unit's texture matrix.
        m_driver->selectTextureUnit(0);
        GLfloat matrix[16] = {};
        glGetFloatv(GL_TEXTURE_MATRIX, matrix);
        EXPECT_FLOAT_EQ(matrix[0], 1.0f) << c.name;
        EXPECT_FLOAT_EQ(matrix[5], c.m5) << c.name;
        EXPECT_FLOAT_EQ(matrix[12], 0.0f) << c.name;
        EXPECT_FLOAT_EQ(matrix[13], c.m13) << c.name;
    }
    // Leaves the driver on a material without the wrapped target before the texture RefPtrs are
    // released.
    m_driver->setMaterial(flatMaterial(kMaterialSolid));
}

// ftransform applies the fixed-function matrices, so the 2D projection places the quad as it would
// for any other material.
const char* kTintVertexShader = "void main() { gl_Position = ftransform(); }";
// The pixel colour comes only from the tint uniform, so what is drawn shows whether the callback
// set it.
const char* kTintPixelShader = "uniform vec4 tint; void main() { gl_FragColor = tint; }";

TEST_F(OpenGLDriverTest, ShaderMaterialsTakeTheNextFreeType) {
    createDriver();
    // The built-in table holds 27 entries before any shader is added.
    ASSERT_EQ(m_driver->getMaterialRendererCount(), 27u);
    auto callback =
        RefPtr<ShaderCallback>::adopt(new ShaderCallback([](IRendererServices* services, int32_t) {
            const float tint[4] = {0.0f, 1.0f, 0.0f, 1.0f};
            EXPECT_TRUE(services->setPixelShaderConstant("tint", tint, 4));
            // A name the program does not declare is refused.
            EXPECT_FALSE(services->setPixelShaderConstant("unknown", tint, 4));
        }));

    // Not -1, and not 27 or 28, which belong to built-in sprite types.
    const int32_t first = m_driver->addHighLevelShaderMaterial(
        kTintVertexShader, "main", kVertexShader1_1, kTintPixelShader, "main", kPixelShader1_1,
        callback.get(), kMaterialSolid, 77);
    // The first shader material takes 29 and receives userData 77, which the callback records on
    // each call.
    EXPECT_EQ(first, 29);
    // The vertex source is null, so the second material has only a pixel program.
    const int32_t second = m_driver->addHighLevelShaderMaterial(
        nullptr, "main", kVertexShader1_1, kTintPixelShader, "main", kPixelShader1_1,
        callback.get(), kMaterialSolid, 0);
    EXPECT_EQ(second, 30);
    // After the two additions, the table covers types 0 to 30. Shader renderers have an empty
    // name, and slot 27 still has no renderer.
    EXPECT_EQ(m_driver->getMaterialRendererCount(), 31u);
    EXPECT_STREQ(m_driver->getMaterialRendererName(29), "");
    EXPECT_EQ(m_driver->getMaterialRenderer(27), nullptr);

    // A program that does not compile registers nothing.
    EXPECT_EQ(m_driver->addHighLevelShaderMaterial(nullptr, "main", kVertexShader1_1,
                                                   "void main() { gl_FragColor = ; }", "main",
                                                   kPixelShader1_1, nullptr, kMaterialSolid, 0),
              -1);
    // The failed compile left the renderer count unchanged.
    EXPECT_EQ(m_driver->getMaterialRendererCount(), 31u);

    // A renderer placed further out leaves a gap, which the next shader fills.
    auto placed = RefPtr<IMaterialRenderer>::adopt(new IMaterialRenderer());
    // Placing a renderer at 40 leaves 31 to 39 empty. The next shader takes 31, the lowest free
    // type, rather than 41.
    EXPECT_EQ(m_driver->addMaterialRenderer(40, placed.get()), 40);
    EXPECT_EQ(
        m_driver->addHighLevelShaderMaterial(nullptr, "main", kVertexShader1_1, kTintPixelShader,
                                             "main", kPixelShader1_1, nullptr, kMaterialSolid, 0),
        31);

    // The material draws with its program and the callback's constant, then a fixed-function
    // material draws as before.
    m_driver->beginScene(true, true, color(255, 0, 0, 0));
    CQuadBatch2D* batch = m_driver->getQuadBatch2D();
    batch->begin();
    addRect(flatMaterial(static_cast<uint32_t>(first)), 0, 0, 40, 40, color(255, 255, 0, 0));
    addRect(flatMaterial(kMaterialSolid), 50, 0, 90, 40, color(255, 255, 0, 0));
    batch->end();
    // The shader quad is green from the tint, although its vertex colour is red. The solid quad
    // after it is red, so the fixed-function state came back.
    EXPECT_TRUE(pixelIs(20, 20, 0, 255, 0));
    EXPECT_TRUE(pixelIs(70, 20, 255, 0, 0));
    EXPECT_GE(callback->m_calls, 1);
    // The last callback had the first material's userData, 77.
    EXPECT_EQ(callback->m_lastUserData, 77);
}

TEST_F(OpenGLDriverTest, GlslConstantsFollowTheUniformType) {
    createDriver();
    const char* pixel =
        "uniform vec3 scale[2]; uniform float level;"
        "void main() { gl_FragColor = vec4(scale[0].x, scale[1].y, level, 1.0); }";
    std::string scaleName;
    auto callback = RefPtr<ShaderCallback>::adopt(
        new ShaderCallback([&scaleName](IRendererServices* services, int32_t) {
            // Six floats are two 3-component vectors.
            const float scale[6] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
            // The array is set in one call under the name GL reported for it: six floats for two
            // three-component vectors.
            EXPECT_TRUE(services->setPixelShaderConstant(scaleName.c_str(), scale, 6));
            const float level = 0.5f;
            // Set through the vertex setter; the value must still reach the fragment uniform,
            // because the lookup is by name within the one program.
            EXPECT_TRUE(services->setVertexShaderConstant("level", &level, 1));
            // Registers do not exist on GLSL materials: nothing is set.
            const float ignored[4] = {1.0f, 1.0f, 1.0f, 1.0f};
            // The register-style setter takes no effect on a GLSL material and its result is not
            // checked.
            services->setPixelShaderConstant(ignored, 0, 1);
        }));
    const int32_t type = m_driver->addHighLevelShaderMaterial(
        kTintVertexShader, "main", kVertexShader1_1, pixel, "main", kPixelShader1_1, callback.get(),
        kMaterialSolid, 0);
    ASSERT_GE(type, 29);
    auto* renderer = dynamic_cast<COpenGLGlslShaderRenderer*>(m_driver->getMaterialRenderer(type));
    ASSERT_NE(renderer, nullptr);
    // GL may report the array uniform as "scale" or with an index suffix, so the name is found by
    // its prefix.
    for (uint32_t i = 0; i < renderer->getUniforms().size(); ++i) {
        const string& name = renderer->getUniforms()[i].name;
        if (std::strncmp(name.c_str(), "scale", 5) == 0) scaleName = name.c_str();
    }
    // The name must be found before drawing, since the callback passes it to the driver.
    ASSERT_FALSE(scaleName.empty());

    m_driver->beginScene(true, true, color(255, 0, 0, 0));
    CQuadBatch2D* batch = m_driver->getQuadBatch2D();
    batch->begin();
    addRect(flatMaterial(static_cast<uint32_t>(type)), 0, 0, 40, 40, color(255, 0, 0, 0));
    batch->end();
    // The vertex colour is black, so the expected (255, 255, 128) comes only from the uniforms.
    EXPECT_TRUE(pixelIs(20, 20, 255, 255, 128, 1));
}

TEST_F(OpenGLDriverTest, ArbProgramsTakeRegisterConstants) {
    createDriver();
    // Skipped where the GL offers no ARB fragment programs.
    if (!m_driver->queryFeature(kFeatureArbFragmentProgram1)) {
        GTEST_SKIP() << "no ARB fragment programs";
    }
    auto callback =
        RefPtr<ShaderCallback>::adopt(new ShaderCallback([](IRendererServices* services, int32_t) {
            const float colour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
            // Writes register 0, which the program reads as program.local[0] and moves to the
            // output colour.
            services->setPixelShaderConstant(colour, 0, 1);
        }));
    const char* program = "!!ARBfp1.0\nPARAM c = program.local[0];\nMOV result.color, c;\nEND\n";
    const int32_t type =
        m_driver->addShaderMaterial(nullptr, program, callback.get(), kMaterialSolid, 0);
    // The first ARB material takes type 29.
    EXPECT_EQ(type, 29);
    // A program that does not assemble is refused with -1.
    EXPECT_EQ(m_driver->addShaderMaterial(nullptr, "!!ARBfp1.0\nNOPE;\nEND\n", callback.get(),
                                          kMaterialSolid, 0),
              -1);
    // Without programs the material only applies its base type.
    EXPECT_EQ(m_driver->addShaderMaterial(nullptr, nullptr, nullptr, kMaterialSolid, 0), 30);

    m_driver->beginScene(true, true, color(255, 0, 0, 0));
    CQuadBatch2D* batch = m_driver->getQuadBatch2D();
    batch->begin();
    addRect(flatMaterial(static_cast<uint32_t>(type)), 0, 0, 40, 40, color(255, 0, 255, 0));
    addRect(flatMaterial(30), 50, 0, 90, 40, color(255, 0, 255, 0));
    batch->end();
    // The program quad is magenta from the register constant, although its vertex colour is green.
    EXPECT_TRUE(pixelIs(20, 20, 255, 0, 255));
    EXPECT_TRUE(pixelIs(70, 20, 0, 255, 0));
}

// Each refused call tells why, in the words users of the log search for.
TEST_F(OpenGLDriverTest, RefusedCallsLogTheirReason) {
    {
        // The capture covers only this block, so it sees the driver's start-up lines.
        const test::LogFileCapture log;
        createDriver();
        EXPECT_TRUE(log.contains("Using renderer: OpenGL ")) << log.text();
        EXPECT_TRUE(log.contains("OpenGL driver version is 1.2 or better.")) << log.text();
        // The line expected depends on whether the GL offers GLSL.
        EXPECT_TRUE(log.contains(m_driver->queryFeature(kFeatureArbGlsl) ? "GLSL version: "
                                                                         : "GLSL not available."))
            << log.text();
    }

    // A texture the driver did not create, used to show that ownership is checked.
    test::StubTexture foreign;

    // A GLSL renderer, used to call its register setters directly.
    const int32_t glslType = m_driver->addHighLevelShaderMaterial(
        kTintVertexShader, "main", kVertexShader1_1, kTintPixelShader, "main", kPixelShader1_1,
        nullptr, kMaterialSolid, 0);
    auto* glsl = dynamic_cast<COpenGLGlslShaderRenderer*>(
        m_driver->getMaterialRenderer(static_cast<uint32_t>(glslType)));
    ASSERT_NE(glsl, nullptr);
    const float values[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    const struct {
        const char* what;
        // Each call returns false when refused. The GLSL register cases return void, so their
        // lambdas return false and only the log line is checked.
        std::function<bool()> call;  // false when the call was refused
        const char* line;
    } cases[] = {
        {"constant by name on the driver",
         [&] { return m_driver->setPixelShaderConstant("tint", values, 4); },
         "Error: Please call services->setPixelShaderConstant(), not "
         "VideoDriver->setPixelShaderConstant()."},
        {"vertex constant by name on the driver",
         [&] { return m_driver->setVertexShaderConstant("tint", values, 4); },
         "Error: Please call services->setPixelShaderConstant(), not "
         "VideoDriver->setPixelShaderConstant()."},
        {"texture of another driver", [&] { return m_driver->setActiveTexture(0, &foreign); },
         "Fatal Error: Tried to set a texture not owned by this driver."},
        {"render target of another driver",
         [&] { return m_driver->setRenderTarget(&foreign, false, false, color(0)); },
         "Fatal Error: Tried to set a texture not owned by this driver."},
        {"render texture by kind",
         [&] {
             return m_driver->setRenderTarget(kRenderTargetRenderTexture, false, false, color(0));
         },
         "Fatal Error: For render textures call setRenderTarget with the actual texture as first "
         "parameter."},
        {"empty image",
         [&] {
             auto image = RefPtr<CImage>::adopt(new CImage(NameKey(), A8R8G8B8, 0, 0));
             auto texture = RefPtr<ITexture>::adopt(m_driver->createDeviceTexture(image.get()));
             // A zero-sized image yields a texture whose width is 0; a non-zero width would mean
             // the image was accepted.
             return texture->getSize().width != 0;
         },
         "Invalid size of image for OpenGL Texture."},
        {"GLSL pixel constant by register",
         [&] {
             glsl->setPixelShaderConstant(values, 0, 1);
             return false;
         },
         "Cannot set constant, use high level shader call."},
        {"GLSL vertex constant by register",
         [&] {
             glsl->setVertexShaderConstant(values, 0, 1);
             return false;
         },
         "Cannot set constant, please use high level shader call instead."},
        {"GLSL that does not compile",
         [&] {
             return m_driver->addHighLevelShaderMaterial(
                        nullptr, "main", kVertexShader1_1, "void main() { gl_FragColor = ; }",
                        "main", kPixelShader1_1, nullptr, kMaterialSolid, 0) != -1;
         },
         "GLSL shader failed to compile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own capture, so a line logged by an earlier case cannot satisfy a
        // later check.
        const test::LogFileCapture log;
        EXPECT_FALSE(c.call());
        EXPECT_TRUE(log.contains(c.line)) << log.text();
    }

    // The ARB assembly check runs only where fragment programs exist, and its expected line gives
    // the failing position.
    if (m_driver->queryFeature(kFeatureArbFragmentProgram1)) {
        const test::LogFileCapture log;
        EXPECT_EQ(m_driver->addShaderMaterial(nullptr, "!!ARBfp1.0\nNOPE;\nEND\n", nullptr,
                                              kMaterialSolid, 0),
                  -1);
        EXPECT_TRUE(log.contains("Pixel shader compilation failed at position ")) << log.text();
    }
}

}  // namespace
}  // namespace vyk
