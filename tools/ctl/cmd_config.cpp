// config save|diff|apply: settings profiles, a module's writable settings as
// a file (panels/profile/ holds the file, panels/settings_profile.h the
// reads and writes).
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "display/utf8_text.h"
#include "panels/panel_flows.h"
#include "panels/profile/profile_reader.h"
#include "panels/profile/profile_writer.h"
#include "panels/profile/whole_file.h"
#include "panels/settings_profile.h"
#include "tools/ctl/ctl_args.h"
#include "tools/ctl/ctl_commands.h"
#include "tools/ctl/ctl_errors.h"
#include "tools/ctl/ctl_json.h"
#include "tools/ctl/ctl_session.h"
#include "tools/ctl/ctl_view.h"

namespace {

// Checks an action, its file and its options against kActions, then saves, compares or applies a
// module's settings. RunConfig does that check before any port is chosen. Diff and Apply both go
// through Compare, which reads the file, then the module, and leaves the differences in a
// Comparison. Helpers print their own reason and hand back an exit status, so a caller just
// returns any status other than kExitOk. Settings reach the module through ApplyDifferences, and
// FLASH through StoreInFlash, both called from Apply alone.
constexpr const char* kCommand = "config";
// Standard input for diff and apply, standard output for save.
constexpr const char* kStandardStream = "-";

struct Action {
    const char* name;
    bool takesFile;        // FILE required (save: optional)
    // Slots a row leaves out are null, and Takes skips them. The apply row fills all four, so a
    // fifth option needs a larger array.
    const char* options[4];
};

// RunConfig looks actions up here but picks the function by name, and whatever is neither save nor
// diff runs Apply. A new row therefore needs its own branch there.
constexpr Action kActions[] = {
    {"save", false, {}},
    {"diff", true, {"json", "include-address", "force"}},
    {"apply", true, {"dry-run", "store", "include-address", "force"}},
};

bool Takes(const Action& action, const std::string& option) {
    for (const char* name : action.options) {
        // The null test comes first because comparing a std::string with a null pointer is
        // undefined.
        if (name != nullptr && option == name) {
            return true;
        }
    }
    return false;
}

// "(0x90, 10) "LNB voltage"".
std::string Describe(std::uint32_t category, std::uint32_t setting) {
    // The longest text is "(0xFFFFFFFF, 4294967295)", 24 characters and the terminator, so 32
    // bytes hold any pair.
    char text[32];
    std::snprintf(text, sizeof text, "(0x%02" PRIX32 ", %" PRIu32 ")", category, setting);
    const HvxSettingInfo* info = HvxFindSetting(category, setting);
    // A known setting gets its quoted name in front, as in "LNB voltage" (0x90, 10); an unknown
    // one is shown as the pair alone.
    return std::string(info != nullptr ? std::string("\"") + info->name + "\" " : "") + text;
}

// The file's bytes, or none with the reason on stderr.
std::optional<std::string> ReadFileBytes(const std::string& path) {
    std::ostringstream bytes;
    if (path == kStandardStream) {
        // Empty input sets the failbit of bytes, but str() still gives an empty text, so
        // ReadProfile gets to judge it like any other document.
        bytes << std::cin.rdbuf();
        return bytes.str();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        PrintError("cannot read " + path);
        return std::nullopt;
    }
    // A profile is small; the reader refuses anything much larger unread.
    std::string text;
    // One byte over the limit is enough to tell a file of exactly kProfileMaxBytes from a longer
    // one without loading the rest.
    text.resize(kProfileMaxBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer ends the read with failbit set, which is the normal case
    // here; gcount() says how many bytes really came.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

// The file checked as far as it can be without the module; exit status 2
// with the fault on stderr otherwise.
std::optional<Profile> ReadFileProfile(const std::string& path, int& status) {
    // status is written on failure only; on success the caller's value stays as it was.
    const std::optional<std::string> bytes = ReadFileBytes(path);
    if (!bytes) {
        status = kExitUsage;
        return std::nullopt;
    }
    ProfileReadResult read = ReadProfile(*bytes);
    if (!read.profile) {
        PrintError(ProfileFaultText(path == kStandardStream ? "standard input" : path, read.fault));
        status = kExitUsage;
        return std::nullopt;
    }
    // The move is spelled out because a member of a local is not moved implicitly on return;
    // without it the whole profile would be copied.
    return std::move(read.profile);
}

// The connection check; the module in normal operation, or the exit status.
int CheckModule(Session& session, ConsoleView& view, PortUse use) {
    if (const int status = session.ChoosePort(use); status != kExitOk) {
        return status;
    }
    CtlApp& app = session.App();
    // The view lives on the caller's stack, so the app borrows it for the check alone and is set
    // back to null before any return.
    app.m_view = &view;
    CheckConnection(app, view, session.PortText());
    app.m_view = nullptr;
    // Firmware-upgrade mode is refused here, while show accepts it. Modes without a branch below
    // end in kExitFailure with no further line from this function.
    if (app.m_operatingMode == MODE_NORMAL) {
        return kExitOk;
    }
    PrintHeldBackStatus();
    if (app.m_operatingMode == MODE_PORT_FAILED) {
        PrintOpenFailure(session.PortText(), app);
    } else if (app.m_operatingMode == MODE_FIRMWARE_UPGRADE) {
        PrintError("the module is in firmware-upgrade mode; its settings are there in normal operation only");
    }
    return kExitFailure;
}

// Gives back kExitFailure after naming the setting, so that a caller can report and return in one
// statement.
int ReadFailed(const ProfileFailure& failure) {
    PrintError("reading " + Describe(failure.category, failure.setting) + " failed: " +
               FailureAdvice(failure.code));
    return kExitFailure;
}

// The module's profile, or the exit status.
int ReadModule(Profile& module) {
    ProfileFailure failure;
    if (ReadModuleProfile(module, failure) != HVX_OK) {
        return ReadFailed(failure);
    }
    return kExitOk;
}

// The family comes from the module's own profile, so ReadModule must have filled it first. A
// mismatch counts as a usage error, since the file is the wrong one for this module.
int CheckFamily(const std::string& path, const Profile& file, const Profile& module, bool force) {
    const std::string fault = FamilyFault(file, module.module.family);
    if (fault.empty() || force) {
        return kExitOk;
    }
    PrintError(ProfileFaultText(path, fault) + " (--force takes it anyway)");
    return kExitUsage;
}

// "name<TAB>first<TAB>second".
void PrintChange(const ProfileSetting& setting, std::uint32_t first, std::uint32_t second) {
    std::printf("%s\t%s\t%s\n", ProfileSettingName(setting).c_str(), ProfileValueText(setting, first).c_str(),
                ProfileValueText(setting, second).c_str());
    // Flushed line by line, so that a change already reported is not held in the buffer if a later
    // step fails.
    std::fflush(stdout);
}

Json ValueJson(const ProfileSetting& setting, std::uint32_t raw) {
    // The wider signed type keeps the full unsigned range: 4294967295 stays positive.
    return Json::object({{"raw", static_cast<std::int64_t>(raw)}, {"text", ProfileValueText(setting, raw)}});
}

int Save(Session& session, const Invocation& invocation) {
    // args[0] is the action itself, so FILE is args[1].
    const std::string path = invocation.args.size() > 1 ? invocation.args[1] : kStandardStream;
    ConsoleView view(session.PortText());
    if (const int status = CheckModule(session, view, PortUse::kRead); status != kExitOk) {
        return status;
    }
    Profile module;
    if (const int status = ReadModule(module); status != kExitOk) {
        return status;
    }
    // The module is read completely before the target is touched, so a failed read leaves an
    // existing file as it was.
    const std::string document = ProfileDocument(module);
    if (path == kStandardStream) {
        std::fwrite(document.data(), 1, document.size(), stdout);
        std::fflush(stdout);
        return kExitOk;
    }
    if (const std::string fault = WriteWholeFile(path, document); !fault.empty()) {
        PrintError(fault);
        return kExitFailure;
    }
    return kExitOk;
}

// A file and the module it is compared with.
struct Comparison {
    Profile file;
    Profile module;
    std::vector<ProfileDifference> differences;   // in the order they are applied
};

// The file FILE read and checked first, then the module: the connection
// check, its profile and its type. kExitOk, or the exit status with the
// reason on stderr.
int Compare(Session& session, const Invocation& invocation, ConsoleView& view, PortUse use, Comparison& out) {
    // Not checked here: RunConfig lets diff and apply through with exactly two arguments only.
    const std::string& path = invocation.args[1];
    int status = kExitOk;
    std::optional<Profile> file = ReadFileProfile(path, status);
    if (!file) {
        return status;
    }
    out.file = std::move(*file);
    // The chain stops at the first status that is not kExitOk. Its order matters, as CheckFamily
    // uses the profile that ReadModule fills.
    if ((status = CheckModule(session, view, use)) != kExitOk || (status = ReadModule(out.module)) != kExitOk ||
        (status = CheckFamily(path, out.file, out.module, invocation.Has("force"))) != kExitOk) {
        return status;
    }
    out.differences = Differences(out.file, out.module.settings, invocation.Has("include-address"));
    return kExitOk;
}

int Diff(Session& session, const Invocation& invocation) {
    const std::string& path = invocation.args[1];
    ConsoleView view(session.PortText());
    Comparison compared;
    if (const int status = Compare(session, invocation, view, PortUse::kRead, compared); status != kExitOk) {
        return status;
    }
    const std::vector<ProfileDifference>& differences = compared.differences;
    // With no differences the JSON form still prints an object, with "same" true and an empty
    // list; the plain form prints nothing.
    if (invocation.Has("json")) {
        Json list = Json::array();
        for (const ProfileDifference& d : differences) {
            list.push_back(Json::object({
                {"category", static_cast<std::int64_t>(d.setting->category)},
                {"setting", static_cast<std::int64_t>(d.setting->setting)},
                {"name", ProfileSettingName(*d.setting)},
                {"file", ValueJson(*d.setting, d.fileRaw)},
                {"module", ValueJson(*d.setting, d.moduleRaw)},
            }));
        }
        PrintJson(Json::object({
            {"port", ToUtf8(session.PortText())},
            {"file", path},
            {"same", differences.empty()},
            {"differences", list},
        }));
    } else {
        for (const ProfileDifference& d : differences) {
            PrintChange(*d.setting, d.fileRaw, d.moduleRaw);
        }
    }
    // Differences have a status of their own, so a script can tell them from a failure.
    return differences.empty() ? kExitOk : kExitDiffers;
}

int Apply(Session& session, const Invocation& invocation) {
    ConsoleView view(session.PortText());
    Comparison compared;
    if (const int status = Compare(session, invocation, view, PortUse::kWrite, compared); status != kExitOk) {
        return status;
    }
    const std::vector<ProfileDifference>& differences = compared.differences;
    // Returns before anything is written, so --store has no effect beside --dry-run. The module's
    // value comes first, as before and after: with 13 in the module and 18 in the file this prints
    // 13 then 18, where diff prints 18 then 13.
    if (invocation.Has("dry-run")) {
        for (const ProfileDifference& d : differences) {
            PrintChange(*d.setting, d.moduleRaw, d.fileRaw);
        }
        return kExitOk;
    }
    const ApplyOutcome outcome = ApplyDifferences(differences, [](const AppliedSetting& applied) {
        PrintChange(*applied.setting, applied.before, applied.after);
    });
    if (outcome.failure) {
        const ProfileFailure& failure = *outcome.failure;
        const std::string setting = Describe(failure.category, failure.setting);
        // A failure that carries HVX_OK means the calls themselves succeeded but the value read
        // back is not the one written; readBack must be set in that case.
        if (failure.code != HVX_OK) {
            PrintError(std::string(failure.writing ? "writing " : "reading back ") + setting +
                       " failed: " + FailureAdvice(failure.code));
        } else {
            // The failed setting came from the differences, so the lookup is expected to find it.
            // The pointer comparison below needs both to refer to the same table entry.
            const ProfileSetting& rule = *FindProfileSetting(failure.category, failure.setting);
            // The failure does not carry the value that was sent, so it is looked up among the
            // differences.
            std::uint32_t written = 0;
            for (const ProfileDifference& d : differences) {
                if (d.setting == &rule) {
                    written = d.fileRaw;
                }
            }
            PrintError(setting + " reads back " + ProfileValueText(rule, *failure.readBack) +
                       " after the write of " + ProfileValueText(rule, written));
        }
        std::string applied;
        for (const AppliedSetting& done : outcome.applied) {
            applied += (applied.empty() ? "" : ", ") + ProfileSettingName(*done.setting);
        }
        PrintError(applied.empty() ? "nothing was applied before it"
                                   : "applied before it: " + applied);
        // This works because Compare reads the module afresh, and settings that already took the
        // file's value no longer differ.
        PrintError("run the same command again to apply the rest");
        return kExitFailure;
    }
    // Reached only when the apply had no failure, so a half-applied profile is not stored. It also
    // runs when there was nothing to change.
    if (invocation.Has("store")) {
        StoreInFlash(session.App(), view);
        // The view's error count is how a failed store is noticed here.
        if (view.ErrorCount() != 0) {
            return kExitFailure;
        }
    }
    return kExitOk;
}

}  // namespace

int RunConfig(Session& session, const Invocation& invocation) {
    const std::vector<std::string>& args = invocation.args;
    if (args.empty()) {
        return UsageError("config takes save, diff or apply", kCommand);
    }
    const Action* action = nullptr;
    for (const Action& candidate : kActions) {
        if (args[0] == candidate.name) {
            action = &candidate;
        }
    }
    if (action == nullptr) {
        return UsageError("config takes save, diff or apply, not \"" + args[0] + "\"", kCommand);
    }
    const std::string name = action->name;
    // The count includes the action: diff and apply need exactly 2, save takes 1 or 2.
    if (action->takesFile ? args.size() != 2 : args.size() > 2) {
        return UsageError(action->takesFile ? "config " + name + " takes FILE"
                                            : "config " + name + " takes at most FILE",
                          kCommand);
    }
    // An option that another action takes is refused too, so "config save --json" is a usage error
    // instead of being ignored.
    for (const auto& [option, values] : invocation.options) {
        if (!Takes(*action, option)) {
            return UsageError("config " + name + " does not take --" + option, kCommand);
        }
    }
    if (name == "save") {
        return Save(session, invocation);
    }
    return name == "diff" ? Diff(session, invocation) : Apply(session, invocation);
}
