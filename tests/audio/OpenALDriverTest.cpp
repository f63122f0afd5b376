// The OpenAL driver on OpenAL Soft's loopback device: what is rendered is checked sample by
// sample, so no sound hardware is needed.
#include <AL/al.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/Sound.h"
#include "engine/audio/SoundDecoder.h"
#include "engine/audio/SoundManager.h"
#include "engine/audio/openal/OpenALBuffer.h"
#include "engine/audio/openal/OpenALSound.h"
#include "engine/audio/openal/OpenALStreamedSound.h"
#include "engine/audio/openal/SoundPCMData.h"
#include "engine/core/DeviceEvents.h"
#include "engine/core/Shutdown.h"
#include "engine/core/Thread.h"
#include "tests/audio/OpenALTestSupport.h"

namespace vyk::test {
namespace {

// The first frames after a change: OpenAL Soft ramps gain changes over a short stretch.
constexpr size_t kRampFrames = kRate / 10;

// Chains decoder, PCM data, OpenAL buffer and sound. The locals drop their own references at
// return, leaving the returned sound as the only handle the test holds.
RefPtr<ISound> makeBuffered(COpenALAudioDriver* driver, CSoundDecoder* decoder) {
    auto data = RefPtr<CSoundPCMData>::adopt(new CSoundPCMData(decoder));
    auto buffer = RefPtr<COpenALBuffer>::adopt(new COpenALBuffer(driver, data.get()));
    return RefPtr<ISound>::adopt(new COpenALSound(driver, buffer.get(), NameKey()));
}

// Builds a stream that reads the decoder in chunks of kStreamFramesPerBuffer frames for each of
// its queued buffers.
RefPtr<COpenALStreamedSound> makeStream(COpenALAudioDriver* driver, CSoundDecoder* decoder) {
    return RefPtr<COpenALStreamedSound>::adopt(new COpenALStreamedSound(
        driver, decoder, NameKey(), COpenALAudioDriver::kStreamFramesPerBuffer));
}

class OpenALDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Passing false builds a driver without an update thread, so streams are refilled only
        // when the test drives them, as renderFed does.
        m_driver = makeLoopbackDriver(false);
        ASSERT_TRUE(m_driver) << "OpenAL Soft offers no loopback device";
    }

    std::vector<float> render(int32_t frames) { return renderFed(m_driver.get(), frames); }

    RefPtr<COpenALLoopbackDriver> m_driver;
};

// Buffered (decoded whole) and streamed sounds must sound the same.
class OpenALSoundKindTest : public OpenALDriverTest, public ::testing::WithParamInterface<bool> {
protected:
    RefPtr<ISound> make(CSoundDecoder* decoder) {
        // share adds a reference for the ISound handle, so the stream lives on after the temporary
        // RefPtr that makeStream returned is gone.
        if (GetParam()) return RefPtr<ISound>::share(makeStream(m_driver.get(), decoder).get());
        return makeBuffered(m_driver.get(), decoder);
    }
};

TEST_P(OpenALSoundKindTest, AToneComesOutAtItsFrequencyAndLevel) {
    const struct {
        double hz;
        double amplitude;
    } tones[] = {{441.0, 0.5}, {1000.0, 0.25}, {220.5, 0.8}};
    for (const auto& tone : tones) {
        SCOPED_TRACE(tone.hz);
        auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(tone.hz, tone.amplitude, kRate));
        RefPtr<ISound> sound = make(decoder.get());
        ASSERT_TRUE(sound->play());
        const std::vector<float> out = render(kRate / 2);
        // Half a second is enough to measure the frequency within 0.5 Hz and the peak within 0.005
        // of the amplitude.
        EXPECT_NEAR(frequencyOf(out), tone.hz, 0.5);
        EXPECT_NEAR(peakOf(out), tone.amplitude, 0.005);
        EXPECT_EQ(sound->getState(), ISound::kStatePlaying);
        // Stopping frees the source before the next tone's sound is made in the same loop.
        sound->stop();
    }
}

TEST_P(OpenALSoundKindTest, VolumeScalesTheLevelBeforeAndDuringPlay) {
    for (float volume : {1.0f, 0.5f, 0.25f, 0.0f}) {
        SCOPED_TRACE(volume);
        auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, kRate));
        RefPtr<ISound> sound = make(decoder.get());
        sound->setVolume(volume);
        ASSERT_TRUE(sound->play());
        // With a volume of 0.5 the tone of amplitude 0.5 peaks at 0.25, and later at 0.125 once
        // the volume is halved. The 0.0 case checks silence both times.
        EXPECT_NEAR(peakOf(render(kRate / 10)), 0.5 * volume, 0.005);
        sound->setVolume(volume / 2);
        EXPECT_FLOAT_EQ(sound->getVolume(), volume / 2);
        // The first kRampFrames frames are skipped because the gain is still ramping to its new
        // value there.
        EXPECT_NEAR(peakOf(render(kRate / 5), kRampFrames), 0.25 * volume, 0.005);
    }
}

TEST_P(OpenALSoundKindTest, PauseAndStopSilenceTheSound) {
    // Three seconds of tone, so the sound cannot end on its own during the test.
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 3 * kRate));
    RefPtr<ISound> sound = make(decoder.get());
    ASSERT_TRUE(sound->play());
    EXPECT_GT(peakOf(render(kRate / 10)), 0.49f);

    sound->setPaused(true);
    EXPECT_EQ(sound->getState(), ISound::kStatePaused);
    EXPECT_LT(peakOf(render(kRate / 5), kRampFrames), 1e-4f);

    sound->setPaused(false);
    EXPECT_EQ(sound->getState(), ISound::kStatePlaying);
    EXPECT_GT(peakOf(render(kRate / 10)), 0.49f);

    sound->stop();
    EXPECT_EQ(sound->getState(), ISound::kStateStopped);
    EXPECT_LT(peakOf(render(kRate / 5), kRampFrames), 1e-4f);

    // Played again, it starts from the beginning.
    ASSERT_TRUE(sound->play());
    const std::vector<float> again = render(kRate / 10);
    // A restart that resumed where stop left off would still sound, so this checks only that the
    // replay sounds at full level.
    EXPECT_GT(peakOf(again), 0.49f);
}

INSTANTIATE_TEST_SUITE_P(BufferedAndStreamed, OpenALSoundKindTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& kind) {
                             return kind.param ? "Streamed" : "Buffered";
                         });

TEST_F(OpenALDriverTest, ALoopingStreamCrossesItsLoopPointWithoutAGap) {
    // 300 whole periods, and the data ends inside the second buffer.
    constexpr int32_t kFrames = 30000;
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, kFrames));
    auto stream = makeStream(m_driver.get(), decoder.get());
    stream->setLooping(true);
    ASSERT_TRUE(stream->play());
    const std::vector<float> out = render(3 * kRate);
    float worst = 0.0f;
    size_t worstAt = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float difference =
            std::fabs(out[i] - decoder->sampleAt(static_cast<int32_t>(i % kFrames)));
        if (difference > worst) {
            worst = difference;
            worstAt = i;
        }
    }
    EXPECT_LT(worst, 1e-4f) << "at frame " << worstAt;
    // Three seconds cross several loop points, and the stream is still playing after all of them.
    EXPECT_EQ(stream->getState(), ISound::kStatePlaying);
}

TEST_F(OpenALDriverTest, AStreamEndsAfterItsLastBufferAndKeepsItsSource) {
    constexpr int32_t kFrames = 50000;
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, kFrames));
    auto stream = makeStream(m_driver.get(), decoder.get());
    ASSERT_TRUE(stream->play());
    const std::vector<float> out = render(kRate * 3 / 2);
    // The tone is at full level up to its last frame, then silent once the gain ramp has passed.
    EXPECT_GT(peakOf(out, 0, kFrames), 0.49f);
    EXPECT_LT(peakOf(out, kFrames + kRampFrames), 1e-4f);
    // Several update passes let the driver see that the source ran out and mark the stream
    // stopped.
    for (int32_t i = 0; i < 3; ++i)
        m_driver->update();
    EXPECT_EQ(stream->getState(), ISound::kStateStopped);
    EXPECT_NE(stream->getSource(), 0u);
    ALint queued = -1;
    alGetSourcei(stream->getSource(), AL_BUFFERS_QUEUED, &queued);
    // The stream's source is kept but holds no queued buffers after it ends.
    EXPECT_EQ(queued, 0);
}

TEST_F(OpenALDriverTest, AStereoStreamQueuesFourBuffersOfHalfASecond) {
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 10 * kRate, 2));
    auto stream = makeStream(m_driver.get(), decoder.get());
    ASSERT_TRUE(stream->play());
    // play only registers the stream; the first update moves it into the active set and queues its
    // buffers.
    EXPECT_EQ(m_driver->getPendingStreamCount(), 1u);
    m_driver->update();
    EXPECT_EQ(m_driver->getPendingStreamCount(), 0u);
    EXPECT_EQ(m_driver->getActiveStreamCount(), 1u);
    ALint queued = 0;
    alGetSourcei(stream->getSource(), AL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 4);
    for (int32_t i = 0; i < COpenALStreamedSound::kBufferCount; ++i) {
        ALint size = 0;
        alGetBufferi(stream->getStreamBuffer(i), AL_SIZE, &size);
        // Half a second of 16-bit stereo is kRate/2 frames × 2 channels × 2 bytes = kRate × 2
        // bytes, which the test expects as 88,200.
        EXPECT_EQ(size, 88200);
    }
}

TEST_F(OpenALDriverTest, AStarvedStreamStartsAgainOnceABufferIsRefilled) {
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 10 * kRate));
    auto stream = makeStream(m_driver.get(), decoder.get());
    ASSERT_TRUE(stream->play());
    m_driver->update();
    // Two and a half seconds without an update: every queued buffer has played.
    std::vector<float> dry(static_cast<size_t>(kRate) * 5 / 2);
    // Rendering directly, without renderFed, feeds no new data to the stream.
    m_driver->render(dry.data(), static_cast<int32_t>(dry.size()));
    // Four queued half-second buffers cover only two seconds, so the last half second is silent
    // and OpenAL stops the source.
    EXPECT_LT(peakOf(dry, 2 * kRate + kRampFrames), 1e-4f);
    ALint state = 0;
    alGetSourcei(stream->getSource(), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);

    // renderFed refills a buffer, and the driver restarts the starved source, so the tone is heard
    // again.
    EXPECT_GT(peakOf(render(kRate / 5)), 0.49f);
    EXPECT_EQ(stream->getState(), ISound::kStatePlaying);
}

TEST_F(OpenALDriverTest, StreamsFedByTheThreadAndByUpdateEventsSoundTheSame) {
    // Feeds the same stream either from the driver's own thread or by sending update events,
    // rendering in blocks of 4,410 frames. A null driver yields an empty vector, which the
    // ASSERT_FALSE below catches.
    const auto renderStream = [](bool threaded) {
        RefPtr<COpenALLoopbackDriver> driver = makeLoopbackDriver(threaded);
        if (!driver) return std::vector<float>();
        // The extra 777 frames make the tone end partway through a block, so the last buffer is a
        // partial one in both cases.
        auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(330.0, 0.4, 2 * kRate + 777));
        auto stream = makeStream(driver.get(), decoder.get());
        stream->play();
        std::vector<float> out(static_cast<size_t>(3 * kRate));
        for (size_t done = 0; done < out.size(); done += 4410) {
            if (threaded) {
                waitForUpdatePasses(driver.get());
            } else {
                CEventUpdate update(30);
                driver->onEvent(&update);
            }
            driver->render(out.data() + done, 4410);
        }
        return out;
    };
    const std::vector<float> byEvents = renderStream(false);
    const std::vector<float> byThread = renderStream(true);
    ASSERT_EQ(byEvents.size(), byThread.size());
    ASSERT_FALSE(byEvents.empty());
    EXPECT_GT(peakOf(byEvents), 0.39f);
    size_t differing = 0;
    for (size_t i = 0; i < byEvents.size(); ++i)
        if (byEvents[i] != byThread[i]) ++differing;
    // The two outputs must be identical sample for sample, not merely close.
    EXPECT_EQ(differing, 0u);
}

TEST_F(OpenALDriverTest, AThreadedDriverLeavesTheUpdateEventsAlone) {
    RefPtr<COpenALLoopbackDriver> driver = makeLoopbackDriver(true);
    ASSERT_TRUE(driver);
    EXPECT_TRUE(driver->isThreaded());
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, kRate));
    auto stream = makeStream(driver.get(), decoder.get());
    ASSERT_TRUE(stream->play());
    waitForUpdatePasses(driver.get());
    EXPECT_EQ(driver->getActiveStreamCount(), 1u);
    const int32_t reads = decoder->reads.load();
    CEventUpdate update(30);
    // A threaded driver refuses the event and reads nothing from the decoder, so the thread
    // remains the only feeder.
    EXPECT_FALSE(driver->onEvent(&update));
    EXPECT_EQ(decoder->reads.load(), reads);
}

// The engine's shutdown stops the update thread before exit handlers run; the driver, destroyed
// later, has nothing left to join.
TEST_F(OpenALDriverTest, EngineShutdownStopsTheUpdateThread) {
    RefPtr<COpenALLoopbackDriver> driver = makeLoopbackDriver(true);
    ASSERT_TRUE(driver);
    waitForUpdatePasses(driver.get());
    // After the shutdown handlers the driver is no longer initialised and its thread has finished,
    // before the driver itself is destroyed.
    runShutdownHandlers();
    EXPECT_FALSE(driver->isInitialised());
    EXPECT_TRUE(driver->isFinished());
}

TEST_F(OpenALDriverTest, TwoInstancesShareOneBufferAndTakeASourceEach) {
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.25, kRate));
    RefPtr<ISound> definition = makeBuffered(m_driver.get(), decoder.get());
    auto first = RefPtr<ISound>::adopt(definition->createInstance());
    auto second = RefPtr<ISound>::adopt(definition->createInstance());
    auto* a = static_cast<COpenALSound*>(first.get());
    auto* b = static_cast<COpenALSound*>(second.get());
    EXPECT_EQ(a->getBuffer(), b->getBuffer());
    // Making the definition took one buffer from the pool; the instances share it and take no
    // more.
    EXPECT_EQ(m_driver->getFreeBufferCount(), m_driver->getBufferCount() - 1);
    ASSERT_TRUE(first->play());
    ASSERT_TRUE(second->play());
    EXPECT_NE(a->getSource(), b->getSource());
    // Sources are taken only when an instance plays, one per playing instance.
    EXPECT_EQ(m_driver->getFreeSourceCount(), m_driver->getSourceCount() - 2);
    // Both sound, in step: twice the level.
    EXPECT_NEAR(peakOf(render(kRate / 10)), 0.5, 0.005);
    first.release();
    // Releasing the first instance returns its source to the pool.
    EXPECT_EQ(m_driver->getFreeSourceCount(), m_driver->getSourceCount() - 1);
}

TEST_F(OpenALDriverTest, MoreSoundsThanSourcesAndStreamsThanBuffers) {
    ASSERT_EQ(m_driver->getSourceCount(), 64u);
    ASSERT_EQ(m_driver->getBufferCount(), 512u);
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.01, kRate / 10));
    RefPtr<ISound> definition = makeBuffered(m_driver.get(), decoder.get());
    std::vector<RefPtr<ISound>> playing;
    for (int32_t i = 0; i < 64; ++i) {
        // The pool has 64 sources, so the 64 plays use every one.
        playing.push_back(RefPtr<ISound>::adopt(definition->createInstance()));
        ASSERT_TRUE(playing.back()->play()) << i;
    }
    auto extra = RefPtr<ISound>::adopt(definition->createInstance());
    // With no free source the play fails and leaves the sound stopped; stopping one instance frees
    // a source for it.
    EXPECT_FALSE(extra->play());
    EXPECT_EQ(extra->getState(), ISound::kStateStopped);
    playing.front()->stop();
    EXPECT_TRUE(extra->play());
    extra.release();
    playing.clear();
    EXPECT_EQ(m_driver->getFreeSourceCount(), 64u);

    // 511 buffers left: 127 streams take four each, the next gets none and never sounds.
    std::vector<RefPtr<COpenALStreamedSound>> streams;
    std::vector<RefPtr<ToneDecoder>> decoders;
    for (int32_t i = 0; i < 127; ++i) {
        decoders.push_back(RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.01, kRate)));
        streams.push_back(makeStream(m_driver.get(), decoders.back().get()));
        ASSERT_NE(streams.back()->getStreamBuffer(0), 0u) << i;
    }
    EXPECT_EQ(m_driver->getFreeBufferCount(), 3u);
    auto starved = makeStream(m_driver.get(), decoder.get());
    // A stream takes all four buffers or none: with only 3 free it gets none and leaves those 3 in
    // the pool.
    EXPECT_EQ(starved->getStreamBuffer(0), 0u);
    EXPECT_EQ(m_driver->getFreeBufferCount(), 3u);
    ASSERT_TRUE(starved->play());
    EXPECT_EQ(starved->getState(), ISound::kStatePlaying);
    m_driver->update();
    m_driver->update();
    // The starved stream reports playing after play, but two updates find nothing to queue and
    // stop it.
    EXPECT_EQ(starved->getState(), ISound::kStateStopped);
    EXPECT_LT(peakOf(render(kRate / 10)), 1e-4f);

    streams.clear();
    starved.release();
    // The definition still holds its single buffer, so 511 and not 512 come back.
    EXPECT_EQ(m_driver->getFreeBufferCount(), 511u);
    EXPECT_EQ(m_driver->getFreeSourceCount(), 64u);
}

TEST_F(OpenALDriverTest, AFileThatFailsMidStreamEndsTheStream) {
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 5 * kRate));
    // The decoder fails its read at frame 30,000; what came before still plays, and then the
    // stream must end rather than wait.
    decoder->failAt = 30000;
    auto stream = makeStream(m_driver.get(), decoder.get());
    ASSERT_TRUE(stream->play());
    const std::vector<float> out = render(kRate * 3 / 2);
    EXPECT_GT(peakOf(out, 0, 30000), 0.49f);
    EXPECT_LT(peakOf(out, 30000 + kRampFrames), 1e-4f);
    m_driver->update();
    EXPECT_EQ(stream->getState(), ISound::kStateStopped);
}

TEST_F(OpenALDriverTest, ALoopingStreamWhoseDataIsGoneAfterARewindDoesNotLoopForever) {
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 5 * kRate));
    decoder->failAt = 10000;
    auto stream = makeStream(m_driver.get(), decoder.get());
    stream->setLooping(true);
    ASSERT_TRUE(stream->play());
    // play rewinds; from the next rewind on the file yields nothing.
    decoder->emptyAfterRewind = true;
    const std::vector<float> out = render(kRate);
    EXPECT_GT(peakOf(out, 0, 10000), 0.49f);
    EXPECT_LT(peakOf(out, 10000 + kRampFrames), 1e-4f);
    m_driver->update();
    // A loop that rewinds and gets no data must stop the stream instead of rewinding again and
    // again.
    EXPECT_EQ(stream->getState(), ISound::kStateStopped);
}

TEST_F(OpenALDriverTest, StoppingAStreamFromAnotherThreadWhileItIsRefilled) {
    RefPtr<COpenALLoopbackDriver> driver = makeLoopbackDriver(true);
    ASSERT_TRUE(driver);
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.5, 60 * kRate));
    // Each read takes at least a millisecond, widening the window in which a refill on the update
    // thread overlaps the calls made here.
    decoder->slowReadMs = 1;
    auto stream = makeStream(driver.get(), decoder.get());
    stream->setLooping(true);

    // The mixer keeps consuming buffers, so the update thread keeps refilling.
    std::atomic<bool> done{false};
    std::thread mixer([&] {
        std::vector<float> block(4410);
        while (!done) {
            driver->render(block.data(), 4410);
            sleepMs(1);
        }
    });
    // Each round plays, sometimes pauses or changes looping, then stops. The state must read
    // stopped right after stop, even when a refill is running.
    for (int32_t i = 0; i < 150; ++i) {
        ASSERT_TRUE(stream->play());
        sleepMs(i % 7);
        if (i % 3 == 0) stream->setPaused(true);
        if (i % 5 == 0) stream->setLooping(i % 2 == 0);
        stream->stop();
        EXPECT_EQ(stream->getState(), ISound::kStateStopped);
    }
    // Streams made and destroyed while the thread runs.
    for (int32_t i = 0; i < 30; ++i) {
        // Each of these streams is destroyed at the end of its iteration while it plays and is
        // being fed.
        auto other = makeStream(driver.get(), decoder.get());
        ASSERT_TRUE(other->play());
        sleepMs(i % 11);
    }
    done = true;
    mixer.join();

    waitForUpdatePasses(driver.get());
    std::vector<float> after(kRate / 5);
    driver->render(after.data(), static_cast<int32_t>(after.size()));
    EXPECT_LT(peakOf(after, kRampFrames), 1e-4f);
    // The thirty others are gone, so the one active stream counted is `stream`, stopped but still
    // registered, and nothing sounds.
    EXPECT_EQ(driver->getActiveStreamCount(), 1u);
}

TEST_F(OpenALDriverTest, ShuttingDownWithStreamsPlaying) {
    // Both release orders are tried: driver first, with the streams still holding it, and streams
    // first.
    for (bool driverFirst : {true, false}) {
        SCOPED_TRACE(driverFirst);
        RefPtr<COpenALLoopbackDriver> driver = makeLoopbackDriver(true);
        ASSERT_TRUE(driver);
        std::vector<RefPtr<ToneDecoder>> decoders;
        std::vector<RefPtr<COpenALStreamedSound>> streams;
        for (int32_t i = 0; i < 8; ++i) {
            decoders.push_back(
                RefPtr<ToneDecoder>::adopt(new ToneDecoder(200.0 + 50 * i, 0.1, 30 * kRate)));
            streams.push_back(makeStream(driver.get(), decoders.back().get()));
            ASSERT_TRUE(streams.back()->play());
        }
        waitForUpdatePasses(driver.get());
        EXPECT_EQ(driver->getActiveStreamCount(), 8u);
        std::vector<float> block(4410);
        driver->render(block.data(), 4410);
        EXPECT_GT(peakOf(block), 0.1f);
        // The sounds hold the driver: whichever goes last takes the thread down with it.
        if (driverFirst) {
            driver.release();
            streams.clear();
        } else {
            streams.clear();
            // Destroying the streams removes them from the driver before the driver goes.
            EXPECT_EQ(driver->getActiveStreamCount(), 0u);
            driver.release();
        }
    }
}

TEST_F(OpenALDriverTest, TheSoundManagerSetsTheLevelWithGroupVolumesAndFades) {
    CSoundManager manager(m_driver.get());
    auto decoder = RefPtr<ToneDecoder>::adopt(new ToneDecoder(441.0, 0.8, 10 * kRate));
    RefPtr<ISound> variant = makeBuffered(m_driver.get(), decoder.get());
    auto definition = RefPtr<Sound>::adopt(new Sound(NameId("ToneCue")));
    definition->setGroupId(1);
    definition->setVol(0.5f);
    definition->addVariant(variant.get());
    ASSERT_TRUE(manager.addSound(definition.get()));
    manager.setGroupVolume(0.5f, 1);
    manager.setGroupVolume(0.8f, -1);

    Sound* instance = manager.play(NameId("ToneCue"), true, 0);
    ASSERT_NE(instance, nullptr);
    ISound* playing = instance->getVariant(static_cast<uint32_t>(instance->getCurrentVariant()));
    // The cue volume 0.5, group 1's volume 0.5 and group -1's volume 0.8 multiply to 0.2. The tone
    // of 0.8 then peaks at 0.8 × 0.2 = 0.16.
    EXPECT_FLOAT_EQ(playing->getVolume(), 0.5f * 0.5f * 0.8f);
    EXPECT_NEAR(peakOf(render(kRate / 10)), 0.8 * 0.2, 0.005);

    manager.setGroupVolume(1.0f, 1);
    // With group 1 at 1.0 the volume becomes 0.5 × 0.8 = 0.4, so the peak is 0.32.
    EXPECT_NEAR(peakOf(render(kRate / 5), kRampFrames), 0.8 * 0.4, 0.005);

    // A fade-out: the level follows the volume the manager sets at each step.
    manager.update(100);
    // A one-second fade-out stepped by three updates of 250 ms each; after each step the level
    // rendered must match the volume just set.
    instance->stop(1000);
    for (int32_t step = 0; step < 3; ++step) {
        manager.update(250);
        SCOPED_TRACE(step);
        const float volume = playing->getVolume();
        EXPECT_LT(volume, 0.4f);
        EXPECT_NEAR(peakOf(render(kRate / 5), kRampFrames), 0.8 * volume, 0.005);
    }
    // The last 500 ms passes the end of the fade, so the manager drops the instance and the tone
    // stops.
    manager.update(500);
    EXPECT_EQ(manager.getActiveCount(), 0u);
    EXPECT_LT(peakOf(render(kRate / 5), kRampFrames), 1e-4f);

    // A fade-in starts silent and rises.
    instance = manager.play(NameId("ToneCue"), true, 1000);
    ASSERT_NE(instance, nullptr);
    playing = instance->getVariant(static_cast<uint32_t>(instance->getCurrentVariant()));
    EXPECT_LT(peakOf(render(kRate / 5), kRampFrames), 0.01f);
    manager.update(500);
    // Halfway through the one-second fade-in the volume lies between silence and the full 0.4.
    const float half = playing->getVolume();
    EXPECT_GT(half, 0.0f);
    EXPECT_LT(half, 0.4f);
    EXPECT_NEAR(peakOf(render(kRate / 5), kRampFrames), 0.8 * half, 0.005);
    manager.clear();
}

// ---- the device opened ahead ------------------------------------------------------------------

// What creating the default driver prints and gives, with or without the device opened ahead on
// a thread first (whatever devices this machine offers).
struct Creation {
    std::string printed;
    bool made = false;
    bool ready = false;  // a device and sources in its pool
};

// Captures stdout around creation. With ahead set it also checks that the background opening
// writes nothing in 50 ms, then starts a new capture so only what creation prints is kept.
// Afterwards no opening is pending either way, and ready needs a device and at least one free
// source.
Creation createDefaultDriver(bool ahead) {
    Creation creation;
    testing::internal::CaptureStdout();
    if (ahead) {
        openOpenALDeviceAhead();
        EXPECT_TRUE(isOpenALDeviceOpeningAhead());
        // The opening writes nothing of its own while it runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        testing::internal::CaptureStdout();
    }
    IAudioDriver* driver = createOpenALAudioDriver(1, nullptr, getSoundLoaderRegistry());
    creation.printed = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(isOpenALDeviceOpeningAhead());
    if (driver != nullptr) {
        creation.made = true;
        auto* openal = static_cast<COpenALAudioDriver*>(driver);
        creation.ready = openal->getALDevice() != nullptr && openal->getFreeSourceCount() > 0;
        // drop gives back the reference from createOpenALAudioDriver, so each call leaves no
        // driver behind.
        driver->drop();
    }
    return creation;
}

// The driver takes the device and context opened ahead: it is made as without them, and the
// lines of the opening come when the driver is made, the same as when it opens the device itself.
TEST(OpenALDeviceAhead, TheDriverTakesWhatWasOpenedAheadAndWritesItsLinesThen) {
    const Creation itself = createDefaultDriver(false);
    const Creation ahead = createDefaultDriver(true);
    EXPECT_EQ(ahead.made, itself.made);
    EXPECT_EQ(ahead.ready, itself.ready);
    // The printed lines match too: the opening ahead holds its output until a driver takes it.
    EXPECT_EQ(ahead.printed, itself.printed);
}

// An opening no driver takes is joined and closed, silently; a second start while one waits
// changes nothing.
TEST(OpenALDeviceAhead, AnOpeningNoDriverTakesIsClosed) {
    testing::internal::CaptureStdout();
    openOpenALDeviceAhead();
    // A second start while one is pending changes nothing.
    openOpenALDeviceAhead();
    EXPECT_TRUE(isOpenALDeviceOpeningAhead());
    discardOpenALDeviceAhead();
    EXPECT_FALSE(isOpenALDeviceOpeningAhead());
    // Discarding when nothing is pending does nothing and prints nothing.
    discardOpenALDeviceAhead();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace vyk::test
