// A main window on an application object of its own, with the modal boxes
// replaced by recorders and the profile's "ComPort" under the test's control.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "app/hvx5170util_app.h"
#include "app/hvx5170util_dlg.h"

// The profile value the dialog reads at start-up; null QString removes it.
void StoreComPort(const QString& text);
QString StoredComPort();
bool HasStoredComPort();

class DialogRun {
public:
    explicit DialogRun(std::vector<std::wstring> portNames = {});
    ~DialogRun();

    Hvx5170UtilDlg& dlg() { return *m_dialog; }
    Hvx5170UtilApp& app() { return m_app; }

    // Waits (running events) until `count` flows have ended since the start
    // or the last ClearTrace.
    bool WaitForFlows(int count = 1, int timeoutMs = 20000);
    QStringList StatusTexts() const;   // each text written into field 1001
    const QStringList& Trace() const { return m_trace; }   // every line of the trace hook
    void ClearTrace() { m_trace.clear(); }
    QStringList errorBoxes;            // texts of the error boxes shown
    QString FieldText(int control);

private:
    Hvx5170UtilApp m_app;
    std::unique_ptr<Hvx5170UtilDlg> m_dialog;
    QStringList m_trace;
};
