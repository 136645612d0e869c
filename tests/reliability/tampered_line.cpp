#include "tests/reliability/tampered_line.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::uint32_t Hex(const std::uint8_t* p, int digits) {
    const std::string text(reinterpret_cast<const char*>(p), static_cast<std::size_t>(digits));
    return static_cast<std::uint32_t>(std::strtoul(text.c_str(), nullptr, 16));
}

void PutHex(std::uint8_t* p, std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    for (int i = 0; i < digits; ++i) p[i] = static_cast<std::uint8_t>(text[i]);
}

HvxResult ChangedReceive(void* context, std::uint32_t address, std::uint8_t* buffer, std::uint32_t count,
                         std::uint32_t* received, std::uint32_t timeoutMs) {
    const HvxResult result = ComPortReceive(context, address, buffer, count, received, timeoutMs);
    const auto& app = *static_cast<TamperedApp*>(context);
    if (result != HVX_OK || !app.change || count < 11 || Hex(buffer + 3, 2) != app.change->category ||
        Hex(buffer + 5, 2) != app.change->setting) {
        return result;
    }
    const ReplyChange& change = *app.change;
    if (change.kind == ReplyChange::Kind::Silence) {
        *received = 0;
        return HVX_E_RX_FAILED;
    }
    if (change.kind == ReplyChange::Kind::Busy) {
        buffer[7] = 'B';
    } else {
        const HvxCategoryInfo* row = HvxFindCategory(change.category);
        const std::uint32_t start = row != nullptr && row->indexed ? 12 : 8;
        const int digits = static_cast<int>(count - 3 - start);
        PutHex(buffer + start, change.value, digits);
    }
    PutHex(buffer + count - 3, HvxChecksum(buffer + 1, count - 4), 2);
    return result;
}

}  // namespace

void TamperedApp::PumpPendingEvents() {
    HvxTransport transport = HvxRegisteredTransport();
    if (transport.receive == &ComPortReceive) {
        transport.receive = &ChangedReceive;
        HvxRegisterTransport(transport);
    }
}
