#include "protocol/hvx_handler.h"
#include "tests/protocol/fake_transport.h"
#include "tests/protocol/module_script.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace hvx::test;

constexpr std::uint32_t kSilenceMs = 2'000;
constexpr std::uint32_t kLoopMs = 20'000;

// How the module answers every poll once the script has run out.
enum class Answer { Nothing, Garbled, Busy, Unfinished };

std::string Body(const std::string& frame) { return frame.substr(1, frame.size() - 4); }

Step Respond(const std::string& request, Answer answer, const std::string& unfinishedValue)
{
    const std::string header = Body(request);
    std::string replyHeader = header;
    replyHeader[6] = 'R';
    Step step{"tx", std::nullopt};
    switch (answer) {
    case Answer::Nothing: break;
    case Answer::Garbled: step.reply = Frame(replyHeader + unfinishedValue) + "?"; step.reply->front() = '?'; break;
    case Answer::Busy: replyHeader[6] = 'B'; step.reply = Frame(replyHeader + unfinishedValue); break;
    case Answer::Unfinished: step.reply = Frame(replyHeader + unfinishedValue); break;
    }
    return step;
}

struct BoundCase {
    const char* name;
    std::uint32_t updateType;
    Script reachPoll;           // the conversation up to the endless poll
    Answer answer;
    std::string unfinishedValue;
    std::uint32_t atLeastMs;    // the poll must have gone on at least this long
};

class PollBound : public testing::TestWithParam<BoundCase> {};

TEST_P(PollBound, EndsAnEndlessPollWithTimeOut)
{
    const BoundCase& c = GetParam();
    FakeTransport fake;
    HvxSetPollLimits(HvxPollLimits{kSilenceMs, kLoopMs, &FakeTransport::Clock});
    fake.file = std::string(10, 'x');
    fake.Expect(c.reachPoll);
    bool polled = false;
    fake.fallback = [&](const std::string& frame) {
        polled = true;
        return Respond(frame, c.answer, c.unfinishedValue);
    };
    EXPECT_EQ(HvxUpgradeFirmware(10, c.updateType, &FakeTransport::ReadFile, &FakeTransport::Progress),
              HVX_E_TIME_OUT);
    ASSERT_TRUE(polled);
    // The poll began after the last scripted reply.
    const std::uint64_t pollStart = fake.scriptedUntil;
    EXPECT_GE(FakeTransport::now - pollStart, c.atLeastMs);
    // A busy or unfinished module is still answering: only the loop bound ends
    // it. Silence or garbage ends it by the silence bound, on the simulated clock.
    if (c.answer == Answer::Busy || c.answer == Answer::Unfinished) {
        EXPECT_GE(FakeTransport::now - pollStart, kLoopMs);
    } else {
        EXPECT_LT(FakeTransport::now - pollStart, kLoopMs);
    }
}

const Script kType1UpToProgress = {
    Progress(0, 0), Read(0x01, 5, 4, 5130), Read(0x01, 3, 4, 14), Progress(0, 20), Write(0x80, 4, 1, 1),
    Progress(0, 40), Write(0x80, 7, 2, 1), Progress(0, 60), Write(0x80, 8, 2, 1024), Progress(0, 80),
    Write(0x80, 9, 2, 10), Progress(0, 100), FileRead(10), Pause(5),
    Block(0x80, 2, 1, Packed(std::string(10, 'x')), 2), Progress(1, 0), Write(0x80, 3, 1, 1), Progress(2, 0)};

const Script kType2UpToErase = {Progress(0, 0), Read(0x01, 5, 4, 5170), Read(0x01, 7, 1, 3), Read(0x85, 1, 1, 1),
                                Write(0x85, 2, 1, 1)};

const Script kType3UpToStatus = {
    Progress(0, 0), Read(0x01, 5, 4, 5150), Progress(0, 20), Write(0x86, 2, 1, 0), Progress(0, 40), Progress(0, 60),
    Progress(0, 80), Progress(0, 100), FileRead(10), Block(0x86, 7, 1, Packed(std::string(10, 'x')), 0),
    Progress(1, 0), Write(0x86, 2, 1, 1), Progress(2, 0)};

INSTANTIATE_TEST_SUITE_P(
    Firmware, PollBound,
    testing::Values(BoundCase{"EraseSilent", 2, kType2UpToErase, Answer::Nothing, "", kSilenceMs},
                    BoundCase{"EraseGarbled", 2, kType2UpToErase, Answer::Garbled, "01", kSilenceMs},
                    BoundCase{"EraseBusyForever", 2, kType2UpToErase, Answer::Busy, "01", kLoopMs},
                    BoundCase{"EraseNeverDone", 2, kType2UpToErase, Answer::Unfinished, "01", kLoopMs},
                    BoundCase{"ProgressSilent", 1, kType1UpToProgress, Answer::Nothing, "", kSilenceMs},
                    BoundCase{"ProgressStuck", 1, kType1UpToProgress, Answer::Unfinished, "00", kLoopMs},
                    BoundCase{"StatusSilent", 3, kType3UpToStatus, Answer::Nothing, "", kSilenceMs},
                    BoundCase{"StatusBusyForever", 3, kType3UpToStatus, Answer::Busy, "01", kLoopMs},
                    BoundCase{"StatusStaysProgramming", 3, kType3UpToStatus, Answer::Unfinished, "01", kLoopMs}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Firmware, AnAnswerAfterASilenceWithinTheBoundKeepsThePollGoing)
{
    FakeTransport fake;
    HvxSetPollLimits(HvxPollLimits{kSilenceMs, kLoopMs, &FakeTransport::Clock});
    fake.file = std::string(10, 'x');
    // Busy reads that fail time out after 300 ms each: six of them stay under
    // the silence bound, and an answer then restarts it.
    Script script = kType2UpToErase;
    for (int round = 0; round < 3; ++round) {
        for (int silent = 0; silent < 6; ++silent) {
            script = script + Script{ReadFails(0x01, 12), Pause(1)};
        }
        script = script + Script{ReadBusy(0x01, 12, 1), Pause(1)};
    }
    script = script + Script{Read(0x01, 12, 1, 0), Progress(0, 20), Progress(0, 40), Progress(0, 60), Progress(0, 80),
                             Progress(0, 100), FileRead(10), Block(0x85, 3, 1, Packed(std::string(10, 'x')), 0),
                             Progress(1, 0), Progress(2, 0), Read(0x85, 4, 1, 1), Progress(3, 100)};
    fake.Expect(script);
    EXPECT_EQ(HvxUpgradeFirmware(10, 2, &FakeTransport::ReadFile, &FakeTransport::Progress), HVX_OK);
    EXPECT_EQ(fake.Log(), fake.ExpectedLog());
}

}  // namespace
