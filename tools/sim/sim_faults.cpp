// Fault descriptions as given on the command line.
#include <array>
#include <charconv>

#include "tools/sim/sim_model.h"

namespace {

struct KindName {
    std::string_view name;
    HvxSimFaultKind kind;
};

constexpr std::array<KindName, 8> kKinds = {{
    {"no-reply", HvxSimFaultKind::NoReply},
    {"checksum", HvxSimFaultKind::BadChecksum},
    {"busy", HvxSimFaultKind::Busy},
    {"error", HvxSimFaultKind::Error},
    {"delay", HvxSimFaultKind::Delay},
    {"noise", HvxSimFaultKind::Noise},
    {"late", HvxSimFaultKind::Late},
    {"hangup", HvxSimFaultKind::HangUp},
}};

// A whole decimal or 0x-hex number that fits `limit`.
std::optional<std::uint32_t> ParseNumber(std::string_view text, std::uint32_t limit) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<HvxSimFault> HvxSimParseFault(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    HvxSimFault fault;
    const std::string_view kindName = text.substr(0, at);
    bool known = false;
    for (const KindName& entry : kKinds) {
        if (entry.name == kindName) {
            fault.kind = entry.kind;
            known = true;
        }
    }
    if (!known) return std::nullopt;
    std::string_view where = text.substr(at + 1);
    const std::size_t equals = where.find('=');
    if (equals != std::string_view::npos) {
        const auto amount = ParseNumber(where.substr(equals + 1), 0xFFFFFFFFu);
        if (!amount || *amount == 0) return std::nullopt;
        fault.amount = *amount;
        where = where.substr(0, equals);
    }
    const std::size_t colon = where.find(':');
    if (colon == std::string_view::npos) {
        const auto number = ParseNumber(where, 0xFFFFFFFFu);
        if (!number || *number == 0) return std::nullopt;
        fault.requestNumber = *number;
        return fault;
    }
    const auto category = ParseNumber(where.substr(0, colon), 0xFF);
    const auto setting = ParseNumber(where.substr(colon + 1), 0xFF);
    if (!category || !setting) return std::nullopt;
    fault.category = *category;
    fault.setting = *setting;
    return fault;
}
