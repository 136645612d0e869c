// The engine reads and writes settings through the serial link, with a module
// played on the other side of a pseudo-terminal.
#include <cstdio>
#include <thread>

#include <gtest/gtest.h>

#include "session/hvx_app_core.h"
#include "tests/serial/pty_peer.h"

namespace {

// STX, the text, its checksum as two upper-case hex digits, ETX.
Bytes Frame(const std::string& text) {
    unsigned sum = 0;
    for (const char c : text) sum += static_cast<unsigned char>(c);
    char checksum[3];
    std::snprintf(checksum, sizeof checksum, "%02X", (256 - sum % 256) % 256);
    return BytesOf("\x02" + text + checksum + "\x03");
}

struct Exchange {
    const char* label;
    Bytes request;
    Bytes reply;
};

class EngineOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(app.OpenComPort(peer.slaveName()), 0) << strerror(app.m_openErrno);
    }
    // The module: takes each expected request and answers it.
    void PlayModule(std::vector<Exchange> exchanges) {
        module = std::thread([this, exchanges = std::move(exchanges)] {
            for (const Exchange& exchange : exchanges) {
                EXPECT_EQ(peer.Read(exchange.request.size()), exchange.request) << exchange.label;
                peer.Write(exchange.reply);
            }
        });
    }
    void TearDown() override {
        if (module.joinable()) module.join();
    }
    PtyPeer peer;
    Hvx5170UtilAppCore app;
    std::thread module;
};

TEST_F(EngineOverPty, ReadsASetting) {
    PlayModule({{"type", Frame("600105r"), Frame("600105R00001432")}});
    std::uint32_t type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);
    EXPECT_EQ(type, 5170u);
}

TEST_F(EngineOverPty, WritesASettingAndReadsItBack) {
    PlayModule({{"write", Frame("600204w01"), Frame("600204W01")},
                {"read back", Frame("600204r"), Frame("600204R01")}});
    EXPECT_EQ(HvxSetSetting(0x02, 4, 1), HVX_OK);
    std::uint32_t value = 0;
    EXPECT_EQ(HvxGetSetting(0x02, 4, &value), HVX_OK);
    EXPECT_EQ(value, 1u);
}

// A reply that came after its deadline is not taken for the next request's.
TEST_F(EngineOverPty, LateReplyIsNotTakenForTheNextOne) {
    const Bytes late = Frame("600105R00000001");
    peer.Write(late);
    WaitForPendingInput(app.m_line->Descriptor(), static_cast<int>(late.size()));
    PlayModule({{"type", Frame("600105r"), Frame("600105R00001432")}});
    std::uint32_t type = 0;
    EXPECT_EQ(HvxGetSetting(0x01, 5, &type), HVX_OK);
    EXPECT_EQ(type, 5170u);
}

}  // namespace
