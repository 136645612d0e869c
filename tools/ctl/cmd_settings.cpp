// ports, catalogue, get, get64, set: the module's settings one at a time.
#include <cinttypes>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>

#include "display/utf8_text.h"
#include "protocol/hvx_handler.h"
#include "protocol/setting_ids.h"
#include "serial/discovery/port_info.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_json.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_values.h"
#include "tools/ctl/ctl_view.h"

namespace {


struct SettingArgument {
    std::uint32_t category = 0;
    std::uint32_t setting = 0;
    std::int32_t size = 0;
    const char* name = "";
};

std::string Describe(const SettingArgument& s) {
    char text[64];
    std::snprintf(text, sizeof text, "(0x%02" PRIX32 ", %" PRIu32 ")", s.category, s.setting);
    return std::string(text) + " \"" + s.name + "\"";
}

// CAT and SET as catalogued numbers; the problem in error otherwise.
std::optional<SettingArgument> ParseSettingArgument(const std::string& categoryText,
                                                    const std::string& settingText,
                                                    std::string& error) {
    const auto category = ParseNumber(categoryText);
    if (!category || *category > UINT32_MAX) {
        error = "\"" + categoryText + "\" is not a category number";
        return std::nullopt;
    }
    const auto setting = ParseNumber(settingText);
    if (!setting || *setting > UINT32_MAX) {
        error = "\"" + settingText + "\" is not a setting number";
        return std::nullopt;
    }
    SettingArgument s;
    s.category = static_cast<std::uint32_t>(*category);
    s.setting = static_cast<std::uint32_t>(*setting);
    const HvxSettingInfo* info = HvxFindSetting(s.category, s.setting);
    if (info == nullptr) {
        char text[96];
        std::snprintf(text, sizeof text, "unknown setting: category 0x%02" PRIX32 ", setting %" PRIu32,
                      s.category, s.setting);
        error = text;
        return std::nullopt;
    }
    s.size = HvxSettingSize(s.category, s.setting);
    s.name = info->name;
    return s;
}

bool FitsInFourBytes(std::int32_t size) { return size >= 1 && size <= 4; }

// A write after which the module restarts: nothing answers a read-back.
bool RestartsModule(const SettingArgument& s) {
    return (s.category == category::kNetwork && s.setting == network_setting::kReboot) ||
           (s.category == category::kUpgradeType2 && s.setting == type2_setting::kMode);
}

int Failed(HvxResult code) {
    PrintHandlerError(code);
    return kExitFailure;
}

// A failed read: with --json also an object naming the code on stdout.
int ReadFailed(const Invocation& invocation, const SettingArgument& s, HvxResult code) {
    if (invocation.Has("json")) {
        PrintJson(Json::object({
            {"category", static_cast<std::int64_t>(s.category)},
            {"setting", static_cast<std::int64_t>(s.setting)},
            {"name", s.name},
            {"error", HvxResultName(code)},
        }));
    }
    return Failed(code);
}

// A value read, as text or as a JSON object.
void PrintValue(const Invocation& invocation, const SettingArgument& s, std::uint64_t raw) {
    const HvxSettingInfo& info = *HvxFindSetting(s.category, s.setting);
    const bool asRaw = invocation.Has("raw");
    if (!invocation.Has("json")) {
        std::printf("%s\n", asRaw ? std::to_string(raw).c_str() : SettingValueText(info, raw).c_str());
        return;
    }
    Json value = UnsignedNumber(raw);
    if (!asRaw) {
        if (const auto scaled = ScaledValue(info, raw)) {
            value = *scaled;
        } else if (info.typeCode == kIpv4Type) {
            value = SettingValueText(info, raw);
        }
    }
    PrintJson(Json::object({
        {"category", static_cast<std::int64_t>(s.category)},
        {"setting", static_cast<std::int64_t>(s.setting)},
        {"name", s.name},
        {"type", static_cast<std::int64_t>(info.typeCode)},
        {"factor", static_cast<std::int64_t>(info.factor)},
        {"raw", UnsignedNumber(raw)},
        {"value", value},
    }));
}

// Where the port details come from; tests give a tree of their own.
std::string FromEnvironment(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : otherwise;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

}  // namespace

int RunPorts(Session&, const Invocation& invocation) {
    if (!invocation.args.empty()) {
        return UsageError("ports takes no arguments", "ports");
    }
    const std::vector<ComPortInfo> ports =
        DescribeComPorts(FromEnvironment("HVX5170CTL_TEST_SYSFS", "/sys"),
                         FromEnvironment("HVX5170CTL_TEST_BY_ID", "/dev/serial/by-id"));
    if (invocation.Has("json")) {
        Json list = Json::array();
        for (const ComPortInfo& port : ports) {
            list.push_back(Json::object({
                {"name", port.name},
                {"path", "/dev/" + port.name},
                {"driver", TextOrNull(port.driver)},
                {"usb_vendor_id", TextOrNull(port.usbVendorId)},
                {"usb_product_id", TextOrNull(port.usbProductId)},
                {"manufacturer", TextOrNull(port.manufacturer)},
                {"product", TextOrNull(port.product)},
                {"serial_number", TextOrNull(port.serialNumber)},
                {"by_id", TextOrNull(port.byIdAlias)},
            }));
        }
        PrintJson(list);
        return kExitOk;
    }
    for (const ComPortInfo& port : ports) {
        const std::string usb = port.usbVendorId.empty() && port.usbProductId.empty()
                                    ? "-"
                                    : port.usbVendorId + ":" + port.usbProductId;
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\t%s\n", port.name.c_str(), OrDash(port.driver).c_str(),
                    usb.c_str(), OrDash(port.manufacturer).c_str(), OrDash(port.product).c_str(),
                    OrDash(port.serialNumber).c_str(), OrDash(port.byIdAlias).c_str());
    }
    return kExitOk;
}

int RunCatalogue(Session&, const Invocation& invocation) {
    if (!invocation.args.empty()) {
        return UsageError("catalogue takes no arguments", "catalogue");
    }
    if (invocation.Has("json")) {
        Json rows = Json::array();
        for (const HvxSettingInfo& row : HvxSettingsCatalogue()) {
            rows.push_back(Json::object({
                {"category", static_cast<std::int64_t>(row.category)},
                {"setting", static_cast<std::int64_t>(row.setting)},
                {"size", HvxSettingSize(row.category, row.setting)},
                {"type", static_cast<std::int64_t>(row.typeCode)},
                {"factor", static_cast<std::int64_t>(row.factor)},
                {"name", row.name},
            }));
        }
        PrintJson(rows);
        return kExitOk;
    }
    std::printf("category\tsetting\tsize\tfactor\tname\n");
    for (const HvxSettingInfo& row : HvxSettingsCatalogue()) {
        std::printf("0x%02" PRIX32 "\t%" PRIu32 "\t%" PRId32 "\t%" PRIu32 "\t%s\n", row.category,
                    row.setting, HvxSettingSize(row.category, row.setting), row.factor, row.name);
    }
    return kExitOk;
}

int RunGet(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    if (args.size() != 2) {
        return UsageError("get takes CAT and SET", "get");
    }
    std::string error;
    const auto s = ParseSettingArgument(args[0], args[1], error);
    if (!s) {
        return UsageError(error, "get");
    }
    if (!FitsInFourBytes(s->size)) {
        return UsageError("setting " + Describe(*s) + " is " + ByteCount(s->size) +
                              " wide; get reads settings of 1 to 4 bytes" +
                              (s->category == category::kStatistics ? " (get64 reads it)" : ""),
                          "get");
    }
    if (const int status = session.Connect(PortUse::kRead); status != kExitOk) {
        return status;
    }
    std::uint32_t value = 0;
    if (const HvxResult result = HvxGetSetting(s->category, s->setting, &value); result != HVX_OK) {
        return ReadFailed(invocation, *s, result);
    }
    PrintValue(invocation, *s, value);
    return kExitOk;
}

int RunGet64(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    if (args.size() != 1) {
        return UsageError("get64 takes SET", "get64");
    }
    std::string error;
    const auto s = ParseSettingArgument("0x92", args[0], error);
    if (!s) {
        return UsageError(error, "get64");
    }
    if (s->size < 1 || s->size > 8) {
        return UsageError("setting " + Describe(*s) + " is " + ByteCount(s->size) +
                              " wide; get64 reads settings of 1 to 8 bytes",
                          "get64");
    }
    if (const int status = session.Connect(PortUse::kRead); status != kExitOk) {
        return status;
    }
    std::uint64_t value = 0;
    if (const HvxResult result = HvxGetSetting64(s->setting, &value); result != HVX_OK) {
        return ReadFailed(invocation, *s, result);
    }
    PrintValue(invocation, *s, value);
    return kExitOk;
}

int RunSet(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    if (args.size() != 3) {
        return UsageError("set takes CAT, SET and VALUE", "set");
    }
    std::string error;
    const auto s = ParseSettingArgument(args[0], args[1], error);
    if (!s) {
        return UsageError(error, "set");
    }
    if (!FitsInFourBytes(s->size)) {
        return UsageError("setting " + Describe(*s) + " is " + ByteCount(s->size) +
                              " wide; set writes settings of 1 to 4 bytes",
                          "set");
    }
    const ParsedValue value =
        ParseSettingValue(*HvxFindSetting(s->category, s->setting), args[2], invocation.Has("raw"));
    if (!value.error.empty()) {
        return UsageError("setting " + Describe(*s) + ": " + value.error, "set");
    }
    if (const int status = session.Connect(PortUse::kWrite); status != kExitOk) {
        return status;
    }
    // The engine takes the value's bits as a signed 32-bit number.
    const auto bits = static_cast<std::int32_t>(static_cast<std::uint32_t>(value.raw));
    const HvxResult written = HvxSetSetting(s->category, s->setting, bits);
    if (RestartsModule(*s)) {
        // "Reboot" is sent without waiting for a reply.
        return written == HVX_OK || written == HVX_REPLY_IGNORED ? kExitOk : Failed(written);
    }
    if (written != HVX_OK) {
        return Failed(written);
    }
    std::uint32_t readBack = 0;
    if (const HvxResult result = HvxGetSetting(s->category, s->setting, &readBack); result != HVX_OK) {
        return Failed(result);
    }
    PrintValue(invocation, *s, readBack);
    return kExitOk;
}
