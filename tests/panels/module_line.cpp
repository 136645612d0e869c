#include "module_line.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>

namespace {

std::uint32_t HexField(const std::uint8_t* bytes) {
    const std::string digits(reinterpret_cast<const char*>(bytes), 2);
    return static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
}

void AppendHex(std::vector<std::uint8_t>& out, std::uint64_t value, int digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out.push_back(static_cast<std::uint8_t>(kDigits[(value >> shift) & 0xF]));
    }
}

}  // namespace

ModuleLine::ModuleLine(HvxSimOptions options) : m_model(std::move(options)), m_loopback(m_model) {}

void ModuleLine::Register() {
    HvxTransport transport;
    transport.transmit = Transmit;
    transport.receive = Receive;
    transport.delay = Delay;
    transport.context = this;
    HvxRegisterTransport(transport);
}

void ModuleLine::Report(std::uint32_t category, std::uint32_t setting, std::uint64_t value) {
    m_reported[{category, setting}] = value;
}

std::size_t ModuleLine::WritesTo(std::uint32_t category, std::uint32_t setting) const {
    return static_cast<std::size_t>(
        std::count(m_requests.begin(), m_requests.end(), std::tuple{category, setting, false}));
}

HvxResult ModuleLine::Transmit(void* context, std::uint32_t address, const std::uint8_t* bytes,
                               std::uint32_t length) {
    auto* self = static_cast<ModuleLine*>(context);
    const std::uint32_t category = HexField(bytes + 3);
    const std::uint32_t setting = HexField(bytes + 5);
    const bool read = bytes[7] == 'r';
    self->m_requests.emplace_back(category, setting, read);

    const auto reported = self->m_reported.find({category, setting});
    if (!read || reported == self->m_reported.end()) {
        self->m_replyPending = false;
        return HvxSimLoopback::Transmit(&self->m_loopback, address, bytes, length);
    }
    // STX, header, sub-index in indexed categories, value, checksum, ETX.
    std::vector<std::uint8_t>& reply = self->m_reply;
    reply.assign(bytes, bytes + 7);
    reply.push_back('R');
    const HvxCategoryInfo* info = HvxFindCategory(category);
    if (info != nullptr && info->indexed != 0) {
        AppendHex(reply, 0, 4);
    }
    AppendHex(reply, reported->second, 2 * HvxSettingSize(category, setting));
    AppendHex(reply, HvxChecksum(reply.data() + 1, reply.size() - 1), 2);
    reply.push_back(0x03);
    self->m_replyPending = true;
    return HVX_OK;
}

HvxResult ModuleLine::Receive(void* context, std::uint32_t address, std::uint8_t* buffer,
                              std::uint32_t count, std::uint32_t* received,
                              std::uint32_t timeoutMs) {
    auto* self = static_cast<ModuleLine*>(context);
    if (!self->m_replyPending) {
        return HvxSimLoopback::Receive(&self->m_loopback, address, buffer, count, received,
                                       timeoutMs);
    }
    self->m_replyPending = false;
    const auto taken = std::min<std::size_t>(count, self->m_reply.size());
    std::copy_n(self->m_reply.begin(), taken, buffer);
    *received = static_cast<std::uint32_t>(taken);
    if (taken == count) {
        return HVX_OK;
    }
    return taken == 0 ? HVX_E_RX_FAILED : HVX_E_TIME_OUT;
}

int ModuleLine::Delay(void* context, std::uint32_t milliseconds) {
    return HvxSimLoopback::Delay(&static_cast<ModuleLine*>(context)->m_loopback, milliseconds);
}
