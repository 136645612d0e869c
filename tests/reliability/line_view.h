// The panels' view as the dialog gives it, without windows: the recording
// view, with numbers read as the dialog's value field reads them (comma as
// the thousands separator) and the flow's reboot waits shortened to a tenth,
// still longer than the simulator's reboot.
#pragma once

#include <QString>

#include "controls/qx_edit.h"
#include "tests/support/recording_view.h"

class LineView : public RecordingView {
public:
    LineView() { sleepDivisor = 10; }

    std::int64_t ReadNumber(int control) override {
        return ParseFieldNumber(QString::fromStdWString(texts[control]), QStringLiteral(","));
    }
};
