// The dialog program with its signal monitor open, for the benchmarks: the
// main window connects to the port stored in the profile, as hvx5170util
// does, then opens the monitor at the pace given and says "monitor" on
// stderr. It runs until it is stopped.
//
//   hvx_monitor_probe READINGS_PER_SECOND
#include <cstdio>
#include <cstdlib>

#include <QApplication>

#include "app/hvx5170util_app.h"
#include "app/hvx5170util_dlg.h"
#include "app/signal_monitor_window.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    const int perSecond = std::atoi(argv[1]);
    QApplication application(argc, argv);
    RestoreNumericLocale();
    QCoreApplication::setOrganizationName(kProfileOrganisation);
    QCoreApplication::setApplicationName(QStringLiteral("hvx5170util"));
    Hvx5170UtilApp& app = theApp;
    Hvx5170UtilDlg dialog(app);
    bool opened = false;
    dialog.m_traceHook = [&](const QString& line) {
        if (line != QLatin1String("idle") || opened)
            return;
        opened = true;
        dialog.ShowSignalMonitor();
        dialog.SignalMonitor()->SetReadingsPerSecond(perSecond);
        std::fprintf(stderr, "monitor\n");
        std::fflush(stderr);
    };
    dialog.show();
    return application.exec();
}
