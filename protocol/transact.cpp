// One request/reply exchange with the module over the registered transport.
#include "protocol/hex_digits.h"
#include "protocol/hvx_handler.h"
#include "protocol/line_echo.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

constexpr std::uint8_t kStx = 0x02;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::size_t kHeaderLength = 8;          // STX, address, category, setting, letter
constexpr std::size_t kSubIndexDigits = 4;
constexpr std::size_t kKindPosition = 7;

void RunYieldHook(const HvxTransport& transport)
{
    if (transport.yieldHook != nullptr) {
        transport.yieldHook(transport.context);
    }
}

std::int64_t RequestDataCharacters(const HvxRequestRecord& request)
{
    if (request.dataLength <= 0) {
        return 0;
    }
    return request.hexEncode != 0 ? 2 * static_cast<std::int64_t>(request.dataLength)
                                  : request.dataLength;
}

// Writes the request frame into the frame buffer and returns its length.
std::size_t BuildRequestFrame(HvxRequestRecord& request, bool indexed)
{
    std::uint8_t* frame = HvxFrameBuffer;
    std::size_t at = 0;
    frame[at++] = kStx;
    hvx::WriteHex(request.address & 0xFF, 2, frame + at);
    at += 2;
    hvx::WriteHex(request.category & 0xFF, 2, frame + at);
    at += 2;
    hvx::WriteHex(request.setting & 0xFF, 2, frame + at);
    at += 2;
    frame[at++] = request.isRead == 1 ? 'r' : 'w';
    if (indexed) {
        hvx::WriteHex(request.subIndex & 0xFFFF, kSubIndexDigits, frame + at);
        at += kSubIndexDigits;
    }
    const auto length = static_cast<std::size_t>(std::max<std::int32_t>(request.dataLength, 0));
    if (request.hexEncode != 0) {
        for (std::size_t i = 0; i < length; ++i) {
            // Out of order means last byte first: a little-endian value goes out
            // most significant byte first.
            const std::size_t source = request.inOrder != 0 ? i : length - 1 - i;
            hvx::WriteHex(request.data[source], 2, frame + at);
            at += 2;
        }
    } else {
        std::copy_n(request.data, length, frame + at);
        at += length;
    }
    const std::uint8_t checksum = HvxChecksum(frame + 1, at - 1);
    request.checksum = checksum;
    hvx::WriteHex(checksum, 2, frame + at);
    at += 2;
    frame[at++] = kEtx;
    frame[at] = 0;
    return at;
}

bool IsErrorLetter(std::uint8_t letter) { return letter == 'E' || letter == 'e'; }

std::uint32_t KindOfLetter(std::uint8_t letter)
{
    switch (letter) {
    case 'R':
    case 'r': return 1;
    case 'B':
    case 'b': return 0x42;
    case 'E':
    case 'e': return 0x45;
    default: return 0;
    }
}

// Checks and decodes the reply of `received` characters now in the frame buffer.
HvxResult DecodeReply(HvxRequestRecord& request, bool indexed, std::size_t received)
{
    const std::uint8_t* reply = HvxFrameBuffer;
    if (received == 0 || reply[0] != kStx) {
        return HVX_E_INCOMPLETE_MSG;
    }
    const std::uint8_t* etx = std::find(reply + 1, reply + received, kEtx);
    if (etx == reply + received) {
        return HVX_E_INCOMPLETE_MSG;
    }
    const std::size_t etxPosition = static_cast<std::size_t>(etx - reply);
    const std::size_t valueStart = kHeaderLength + (indexed ? kSubIndexDigits : 0);
    // An ETX inside the header, or one leaving no room for the checksum, would
    // otherwise have header fields read from beyond the frame.
    if (etxPosition < valueStart + 2) {
        return HVX_E_INCOMPLETE_MSG;
    }

    const std::optional<std::uint32_t> carried = hvx::ReadHex(reply + etxPosition - 2, 2);
    if (!carried) {
        return HVX_E_INCOMPLETE_MSG;
    }
    request.replyChecksum = *carried;
    if (HvxChecksum(reply + 1, received - 4) != *carried) {
        return HVX_E_INCORRECT_CHECKSUM;
    }

    const std::optional<std::uint32_t> address = hvx::ReadHex(reply + 1, 2);
    const std::optional<std::uint32_t> category = hvx::ReadHex(reply + 3, 2);
    const std::optional<std::uint32_t> setting = hvx::ReadHex(reply + 5, 2);
    if (!address || !category || !setting) {
        return HVX_E_INCOMPLETE_MSG;
    }
    request.replyAddress = *address;
    request.replyCategory = *category;
    request.replySetting = *setting;
    if (*category != request.category || *setting != request.setting) {
        return HVX_E_INCORRECT_REPLY;
    }
    request.replyKind = KindOfLetter(reply[kKindPosition]);

    if (indexed) {
        const std::optional<std::uint32_t> subIndex = hvx::ReadHex(reply + kHeaderLength, kSubIndexDigits);
        if (!subIndex) {
            return HVX_E_INCOMPLETE_MSG;
        }
        request.replySubIndex = *subIndex;
    }

    const std::uint8_t* digits = reply + valueStart;
    const std::size_t digitCount = etxPosition - 2 - valueStart;
    // Garbage is never decoded into a value: check every digit first.
    if (!std::all_of(digits, digits + digitCount,
                     [](std::uint8_t c) { return hvx::HexDigitValue(c).has_value(); })) {
        return HVX_E_INCOMPLETE_MSG;
    }
    const std::size_t byteCount = (digitCount + 1) / 2;
    for (std::size_t byte = 0; byte < byteCount; ++byte) {
        // Pairs are taken from the last to the first unless in order; an odd
        // digit left over (the first digit, or the last in order) is a byte alone.
        std::size_t first;
        std::size_t width = 2;
        if (request.replyInOrder != 0) {
            first = 2 * byte;
            width = std::min<std::size_t>(2, digitCount - first);
        } else {
            const std::size_t end = digitCount - 2 * byte;
            width = std::min<std::size_t>(2, end);
            first = end - width;
        }
        request.replyData[byte] = static_cast<std::uint8_t>(*hvx::ReadHex(digits + first, width));
    }
    request.valueSize = static_cast<std::int32_t>(byteCount);
    return HVX_OK;
}

// Whether a module answers on a line that has not yet answered a read: a
// read of its type, whose reply an echo can never pass for. The caller's
// request record is kept.
bool ModuleAnswersProbe()
{
    const HvxRequestRecord caller = HvxRequest;
    std::uint32_t type = 0;
    HvxReadModuleType(&type);
    HvxRequest = caller;
    return hvx::LineHasAnsweredRead();
}

}  // namespace

HvxResult HvxTransact(std::uint32_t noReply)
{
    const HvxTransport& transport = HvxRegisteredTransport();
    if (transport.transmit == nullptr) {
        return HVX_E_TXFUNC_NULL_PNTR;
    }
    if (transport.receive == nullptr || transport.delay == nullptr) {
        return HVX_E_RXFUNC_NULL_PNTR;
    }
    RunYieldHook(transport);

    HvxRequestRecord& request = HvxRequest;
    const HvxCategoryInfo* category = HvxFindCategory(request.category);
    if (category == nullptr) {
        return HVX_E_INVALID_PARAMETER;
    }
    const bool indexed = category->indexed != 0;
    const std::int64_t headerLength = kHeaderLength + (indexed ? kSubIndexDigits : 0);

    // The frame and its terminating zero, and the reply expected, must fit the
    // frame buffer; a request that cannot is refused with nothing sent.
    const std::int64_t frameLength = headerLength + RequestDataCharacters(request) + 3;
    if (frameLength + 1 > static_cast<std::int64_t>(kHvxFrameBufferSize) ||
        (request.dataLength > 0 && request.data == nullptr)) {
        return HVX_E_INVALID_PARAMETER;
    }
    std::int64_t replyLength = 0;
    if (noReply == 0) {
        replyLength = 2 * (static_cast<std::int64_t>(request.valueSize) + 4 + (indexed ? 2 : 0)) + 3;
        if (request.valueSize < 0 || replyLength + 1 > static_cast<std::int64_t>(kHvxFrameBufferSize) ||
            (request.valueSize > 0 && request.replyData == nullptr)) {
            return HVX_E_INVALID_PARAMETER;
        }
    }

    const std::size_t sent = BuildRequestFrame(request, indexed);
    // The reply overwrites the request in the frame buffer: keep what an echo
    // would look like (only a request as long as its reply can pass for one).
    thread_local std::array<std::uint8_t, kHvxFrameBufferSize> echo;
    const bool echoFitsReply = noReply == 0 && static_cast<std::int64_t>(sent) == replyLength;
    if (echoFitsReply) {
        std::copy_n(HvxFrameBuffer, sent, echo.begin());
    }
    RunYieldHook(transport);
    const HvxResult transmitted = transport.transmit(transport.context, request.address, HvxFrameBuffer,
                                                     static_cast<std::uint32_t>(sent));
    if (transmitted != HVX_OK) {
        return transmitted;
    }
    RunYieldHook(transport);
    if (noReply != 0) {
        return HVX_REPLY_IGNORED;
    }

    std::uint32_t received = 0;
    const auto expected = static_cast<std::uint32_t>(replyLength);
    const HvxResult receiveResult = transport.receive(transport.context, request.address, HvxFrameBuffer,
                                                      expected, &received, category->replyTimeoutMs);
    received = std::min(received, expected);   // never trust a count beyond what was asked for
    if (receiveResult == HVX_E_TIME_OUT) {
        // An error reply is shorter than the reply expected: header and checksum
        // alone, or with 4 or 8 more digits.
        const bool shortErrorReply = (received == 11 || received == 15 || received == 19) &&
                                     IsErrorLetter(HvxFrameBuffer[kKindPosition]);
        return shortErrorReply ? HVX_E_ERROR_REPLY : HVX_E_TIME_OUT;
    }
    if (receiveResult != HVX_OK) {
        return receiveResult;
    }

    if (echoFitsReply && received == sent && std::equal(echo.begin(), echo.begin() + sent, HvxFrameBuffer)) {
        if (!hvx::LineHasAnsweredRead() && !ModuleAnswersProbe()) {
            return HVX_E_RX_FAILED;   // our own request came back, not the module's answer
        }
        std::copy_n(echo.begin(), sent, HvxFrameBuffer);   // the probe's reply took its place
    }
    const HvxResult decoded = DecodeReply(request, indexed, received);
    if (decoded != HVX_OK) {
        return decoded;
    }
    if (request.isRead == 1) {
        hvx::NoteReadAnswered();
    }
    RunYieldHook(transport);
    if (request.replyKind == 0x45) {
        return HVX_E_ERROR_REPLY;
    }
    if (request.replyKind == 0x42) {
        return HVX_E_BUSY_REPLY;
    }
    return HVX_OK;
}
