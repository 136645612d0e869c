// A module that says what a test needs: the simulator's replies to one
// setting, taken off the real line, are changed before the engine decodes
// them (a value replaced, a busy reply, or silence). Everything else passes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "session/hvx_app_core.h"

struct ReplyChange {
    std::uint32_t category = 0;
    std::uint32_t setting = 0;
    enum class Kind { Value, Busy, Silence } kind = Kind::Value;
    std::uint32_t value = 0;   // for Kind::Value
};

// The application object with the change in its line. The serial link
// registers its transport anew at each opening; the engine's yield hook, which
// runs before every exchange, puts the change back in front of it.
class TamperedApp : public Hvx5170UtilAppCore {
public:
    void PumpPendingEvents() override;
    std::optional<ReplyChange> change;
};
