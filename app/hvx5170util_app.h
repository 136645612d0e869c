// The dialog program's application object: owns the QApplication, the state
// shared with the serial link (through its base) and runs the main dialog.
#pragma once

#include <memory>
#include <string>

#include "resources/profile_key.h"
#include "session/hvx_app_core.h"

class QApplication;

class Hvx5170UtilApp : public Hvx5170UtilAppCore {
public:
    Hvx5170UtilApp();
    ~Hvx5170UtilApp() override;

    // Creates the QApplication, selects the profile, lists the ports and runs
    // the main dialog modally. Returns false: the program ends with the dialog.
    bool InitInstance(int& argc, char** argv);
    // Releases the QApplication; the port stays open until the destructor.
    int ExitInstance();

    // The engine's yield hook and the dialog's message pump land here.
    void PumpPendingEvents() override;

    static std::wstring GetFileVersionString();

private:
    std::unique_ptr<QApplication> m_application;
};

// The one application object of the process.
extern Hvx5170UtilApp theApp;

// Qt sets the C library's locale from the environment; numbers are formatted
// in the "C" locale everywhere ("12.30dB", never "12,30dB").
void RestoreNumericLocale();

// Profile location: organisation "Quarnex", application the program's own
// name, whatever the executable is called (a symlink or a renamed copy finds
// the same profile as hvx5170ctl does).
// (kProfileOrganisation, kProfileApplication: resources/profile_key.h).
