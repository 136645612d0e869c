#include "app/hvx5170util_app.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QCoreApplication>

#include "app/hvx5170util_dlg.h"
#include "app/version_text.h"

Hvx5170UtilApp theApp;

Hvx5170UtilApp::Hvx5170UtilApp() = default;
Hvx5170UtilApp::~Hvx5170UtilApp() = default;

void RestoreNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

// For scripts that watch a running program (the demo's screenshot, the smoke
// test): with HVX5170UTIL_TRACE set, each status text ("status: OK"), each
// port name stored ("stored: ttyUSB0") and the end of each flow ("idle") go
// to stderr, one line each.
static void TraceDialog(Hvx5170UtilDlg& dialog)
{
    if (std::getenv("HVX5170UTIL_TRACE") == nullptr)
        return;
    dialog.m_traceHook = [](const QString& line) {
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
        std::fflush(stderr);
    };
}

bool Hvx5170UtilApp::InitInstance(int& argc, char** argv)
{
    m_application = std::make_unique<QApplication>(argc, argv);
    RestoreNumericLocale();
    // Fixed, not taken from argv[0]: it names the profile and the boxes' caption.
    QCoreApplication::setApplicationName(QString::fromLatin1(kProfileApplication));
    QCoreApplication::setOrganizationName(kProfileOrganisation);
    // Lets desktops match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("hvx5170util"));
    EnumerateComPorts();
    {
        // An ordinary window under the application's event loop, not a modal
        // one: desktops give it a task-bar entry like any program's window.
        Hvx5170UtilDlg dialog(*this);
        TraceDialog(dialog);
        QObject::connect(&dialog, &QDialog::finished, m_application.get(), &QCoreApplication::quit);
        dialog.show();
        QApplication::exec();
    }
    return false;
}

int Hvx5170UtilApp::ExitInstance()
{
    m_application.reset();
    return 0;
}

void Hvx5170UtilApp::PumpPendingEvents()
{
    QCoreApplication::processEvents();
}

std::wstring Hvx5170UtilApp::GetFileVersionString()
{
    return VersionTextFromRecord(&ProgramVersionRecord());
}
