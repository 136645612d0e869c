// Request frames in, reply frames out: parsing, dispatch and fault injection.
#include "tools/sim/sim_model.h"

#include <algorithm>

#include "protocol/hvx_handler.h"
#include "tools/sim/sim_state.h"

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint32_t kDefaultDelayMs = 100;
constexpr std::uint32_t kDefaultLateMs = 50;
constexpr std::uint32_t kDefaultNoiseBytes = 3;

int HexValue(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// n hex digits at p; nullopt if any is not a hex digit.
std::optional<std::uint32_t> ReadHex(const std::uint8_t* p, std::size_t n) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const int digit = HexValue(p[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

void AppendHex(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t digits) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = digits; i-- > 0;) {
        out.push_back(static_cast<std::uint8_t>(kDigits[(value >> (4 * i)) & 0xF]));
    }
}

struct Request {
    std::uint32_t address = 0;
    std::uint32_t category = 0;
    std::uint32_t setting = 0;
    bool isRead = false;
    bool validCommand = false;
    bool indexed = false;
    std::uint32_t subIndex = 0;
    const std::uint8_t* data = nullptr;
    std::size_t dataLength = 0;
};

// Splits a frame into its fields. nullopt: the module cannot make sense of
// it (no frame, broken header, wrong checksum) and stays silent.
std::optional<Request> ParseFrame(std::span<const std::uint8_t> frame, std::string& why) {
    const std::size_t n = frame.size();
    if (n < 11 || frame[0] != kStx || frame[n - 1] != kEtx) {
        why = "not a frame";
        return std::nullopt;
    }
    const auto checksum = ReadHex(&frame[n - 3], 2);
    if (!checksum || *checksum != HvxChecksum(&frame[1], n - 4)) {
        why = "bad checksum";
        return std::nullopt;
    }
    const auto address = ReadHex(&frame[1], 2);
    const auto category = ReadHex(&frame[3], 2);
    const auto setting = ReadHex(&frame[5], 2);
    if (!address || !category || !setting) {
        why = "broken header";
        return std::nullopt;
    }
    Request request;
    request.address = *address;
    request.category = *category;
    request.setting = *setting;
    request.isRead = frame[7] == 'r';
    request.validCommand = frame[7] == 'r' || frame[7] == 'w';
    const HvxCategoryInfo* row = HvxFindCategory(request.category);
    request.indexed = row != nullptr && row->indexed != 0;
    std::size_t body = 8;
    const std::size_t end = n - 3;   // checksum digits start here
    if (request.indexed) {
        const auto sub = end >= body + 4 ? ReadHex(&frame[body], 4) : std::nullopt;
        if (!sub) {
            why = "broken sub-index";
            return std::nullopt;
        }
        request.subIndex = *sub;
        body += 4;
    }
    request.data = frame.data() + body;
    request.dataLength = end - body;
    return request;
}

bool IsBlockSetting(std::uint32_t category, std::uint32_t setting) {
    return (category == 0x80 && setting == 2) || (category == 0x85 && setting == 3) ||
           (category == 0x86 && setting == 7);
}

// The category through which a module type is upgraded.
std::uint32_t UpgradeCategory(std::uint32_t moduleType) {
    switch (moduleType) {
    case 5130: return 0x80;
    case 5170: return 0x85;
    case 5150: return 0x86;
    default: return 0;
    }
}

// Value bytes that the reply to this request carries.
std::size_t ReplyValueSize(const Request& request) {
    const auto size = static_cast<std::size_t>(HvxSettingSize(request.category, request.setting));
    if (request.isRead) return size;
    if (request.category == 0x80 && request.setting == 2) return 2;
    if (IsBlockSetting(request.category, request.setting)) return 0;
    return request.dataLength / 2;
}

std::vector<std::uint8_t> BuildReply(const Request& request, char kind,
                                     const std::vector<std::uint8_t>& value) {
    std::vector<std::uint8_t> out;
    out.reserve(16 + 2 * value.size());
    out.push_back(kStx);
    AppendHex(out, request.address, 2);
    AppendHex(out, request.category, 2);
    AppendHex(out, request.setting, 2);
    out.push_back(static_cast<std::uint8_t>(kind));
    if (request.indexed) AppendHex(out, request.subIndex, 4);
    for (std::uint8_t byte : value) AppendHex(out, byte, 2);
    AppendHex(out, HvxChecksum(out.data() + 1, out.size() - 1), 2);
    out.push_back(kEtx);
    return out;
}

std::vector<std::uint8_t> ToBytes(std::uint64_t value, std::size_t size) {
    std::vector<std::uint8_t> bytes(size, 0);
    for (std::size_t i = 0; i < size && i < 8; ++i) {
        bytes[size - 1 - i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return bytes;
}

const HvxSimFault* FindFault(const std::vector<HvxSimFault>& faults, std::uint32_t number,
                             const Request& request) {
    for (const HvxSimFault& fault : faults) {
        const bool byNumber = fault.requestNumber != 0 && fault.requestNumber == number;
        const bool bySetting = fault.requestNumber == 0 && fault.category == request.category &&
                               fault.setting == request.setting;
        if (byNumber || bySetting) return &fault;
    }
    return nullptr;
}

std::string Describe(const HvxSimFault& fault) {
    switch (fault.kind) {
    case HvxSimFaultKind::NoReply: return "fault no-reply";
    case HvxSimFaultKind::BadChecksum: return "fault checksum";
    case HvxSimFaultKind::Busy: return "fault busy";
    case HvxSimFaultKind::Error: return "fault error";
    case HvxSimFaultKind::Delay: return "fault delay";
    case HvxSimFaultKind::Noise: return "fault noise";
    case HvxSimFaultKind::Late: return "fault late";
    case HvxSimFaultKind::HangUp: return "fault hangup";
    }
    return "fault";
}

}  // namespace

std::uint32_t HvxSimReplyTimeoutMs(std::uint32_t category) {
    const HvxCategoryInfo* row = HvxFindCategory(category);
    return row != nullptr ? row->replyTimeoutMs : 0;
}

HvxSimModel::HvxSimModel(HvxSimOptions options)
    : m_state(std::make_unique<State>(std::move(options))) {}

HvxSimModel::~HvxSimModel() = default;

const HvxSimOptions& HvxSimModel::Options() const { return m_state->options; }
const std::vector<std::uint8_t>& HvxSimModel::ReceivedImage() const {
    return m_state->upload.image;
}

std::uint64_t HvxSimModel::Value(std::uint32_t category, std::uint32_t setting) const {
    const auto it = m_state->values.find({category, setting});
    return it == m_state->values.end() ? 0 : it->second;
}

void HvxSimModel::SetValue(std::uint32_t category, std::uint32_t setting, std::uint64_t value) {
    m_state->values[{category, setting}] = value;
    if (category == 0x91 || category == 0x92 || category == 0x94) {
        m_state->pinned[{category, setting}] = value;
    }
}

HvxSimReply HvxSimModel::Handle(std::span<const std::uint8_t> frame, std::uint64_t nowMs) {
    State& state = *m_state;
    HvxSimReply reply;
    reply.requestNumber = ++state.requestCount;
    if (nowMs < state.silentUntilMs) {
        reply.note = "rebooting";
        return reply;
    }
    std::string why;
    const std::optional<Request> parsed = ParseFrame(frame, why);
    if (!parsed) {
        reply.note = why;
        return reply;
    }
    const Request& request = *parsed;
    const HvxSimKey key{request.category, request.setting};

    const HvxSimFault* fault = FindFault(state.options.faults, reply.requestNumber, request);
    if (fault != nullptr) {
        reply.note = Describe(*fault);
        switch (fault->kind) {
        case HvxSimFaultKind::HangUp:
            reply.hangUp = true;
            return reply;
        case HvxSimFaultKind::NoReply:
            return reply;
        case HvxSimFaultKind::Error:
            reply.bytes = BuildReply(request, 'E', {});
            return reply;
        case HvxSimFaultKind::Busy:
            reply.bytes = BuildReply(request, 'B',
                                     std::vector<std::uint8_t>(ReplyValueSize(request), 0));
            return reply;
        default:
            break;   // the request is carried out, its reply altered below
        }
    }

    auto refuse = [&](const char* reason) {
        reply.bytes = BuildReply(request, 'E', {});
        if (reply.note.empty()) reply.note = reason;
        return reply;
    };

    // Carry the request out.
    const std::size_t size = static_cast<std::size_t>(HvxSettingSize(key.first, key.second));
    std::vector<std::uint8_t> value;
    char kind = request.isRead ? 'R' : 'W';
    bool silent = false;
    if (!request.validCommand) return refuse("unknown command");
    if (size == 0) return refuse("setting not in the catalogue");
    if (HvxSimErasing(state, nowMs) && key != HvxSimKey{0x01, 12}) {
        kind = 'B';
        value.assign(ReplyValueSize(request), 0);
    } else if (state.mode == 1 && key.first != 0x01 && key.first != 0x02 && key.first != 0x85) {
        return refuse("not in firmware-upgrade mode");
    } else if ((key.first == 0x80 || key.first == 0x85 || key.first == 0x86) &&
               key.first != UpgradeCategory(state.options.moduleType)) {
        return refuse("upgrade category of another module type");
    } else if (request.isRead) {
        if (request.dataLength != 0) return refuse("data in a read request");
        const auto upload = HvxSimUploadRead(state, key, nowMs);
        if (size > 8) {
            const auto wide = state.wide.find(key);
            value = wide != state.wide.end() ? wide->second : std::vector<std::uint8_t>(size, 0);
        } else {
            value = ToBytes(upload ? *upload : state.ReadValue(key.first, key.second, nowMs), size);
        }
    } else if (IsBlockSetting(key.first, key.second)) {
        if (!HvxSimUploadBlock(state, key, request.subIndex, request.data, request.dataLength)) {
            return refuse("part refused");
        }
        if (key.first == 0x80) value = ToBytes(request.subIndex, 2);
    } else if (request.dataLength != 2 * size || !HvxSimUnhex(request.data, request.dataLength)) {
        // A block to an ordinary setting: acknowledged, the value is left alone.
        const auto decoded = HvxSimUnhex(request.data, request.dataLength & ~std::size_t{1});
        value = decoded ? *decoded : std::vector<std::uint8_t>(request.dataLength / 2, 0);
        reply.note = "block ignored";
    } else {
        const HvxSimWritable* writable = HvxSimFindWritable(key.first, key.second);
        if (writable == nullptr) return refuse("read-only setting");
        const std::vector<std::uint8_t> digits = *HvxSimUnhex(request.data, request.dataLength);
        std::uint64_t written = 0;
        for (std::uint8_t byte : digits) written = (written << 8) | byte;
        if (size <= 8 && (written < writable->minimum || written > writable->maximum)) {
            return refuse("value refused");
        }
        if (key == HvxSimKey{0x03, 5}) {
            if (written != 0) {
                state.Reboot(nowMs, state.mode);
                silent = true;
                reply.note = "rebooting";
            }
        } else if (key == HvxSimKey{0x85, 1}) {
            state.Reboot(nowMs, static_cast<std::uint32_t>(written));
        } else if (key == HvxSimKey{0x02, 4}) {
            // A flash that cannot be written is refused, never acknowledged.
            if (written != 0) {
                if (const auto problem = state.Persist()) {
                    reply.warning = "cannot store the settings: " + *problem;
                    return refuse(problem->c_str());
                }
            }
        } else if (!HvxSimUploadWrite(state, key, written, nowMs)) {
            return refuse("command refused");
        } else if (size > 8) {
            state.wide[key] = digits;
        } else {
            state.values[key] = written;
            if (key.first == 0x90) state.Retune(nowMs);
        }
        value = size > 8 ? digits : ToBytes(written, size);
    }
    if (silent) return reply;
    reply.bytes = BuildReply(request, kind, value);

    if (fault != nullptr) {
        switch (fault->kind) {
        case HvxSimFaultKind::BadChecksum: {
            const std::size_t at = reply.bytes.size() - 3;
            const auto sum = *ReadHex(&reply.bytes[at], 2);
            // erase, not resize: resize's growing path trips -Wstringop-overflow at -O3.
            reply.bytes.erase(reply.bytes.begin() + static_cast<std::ptrdiff_t>(at), reply.bytes.end());
            AppendHex(reply.bytes, (sum + 1) & 0xFF, 2);
            reply.bytes.push_back(kEtx);
            break;
        }
        case HvxSimFaultKind::Delay:
            reply.delayMs = fault->amount != 0 ? fault->amount : kDefaultDelayMs;
            break;
        case HvxSimFaultKind::Late:
            reply.delayMs = HvxSimReplyTimeoutMs(request.category) +
                            (fault->amount != 0 ? fault->amount : kDefaultLateMs);
            break;
        case HvxSimFaultKind::Noise: {
            const std::uint32_t count = fault->amount != 0 ? fault->amount : kDefaultNoiseBytes;
            std::vector<std::uint8_t> noise;
            while (noise.size() < count) {
                const auto byte = static_cast<std::uint8_t>(state.noise());
                if (byte != kStx && byte != kEtx) noise.push_back(byte);
            }
            reply.bytes.insert(reply.bytes.begin(), noise.begin(), noise.end());
            break;
        }
        default:
            break;
        }
    }
    return reply;
}
