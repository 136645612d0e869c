// The dialog's "Save settings to file…" and "Load settings from file…": the
// module's writable settings as a profile file (see panels/profile/profile.h).
// Loading shows what differs and applies it only when the user confirms,
// then reads the panels again. Both run under the dialog's busy flag like
// every flow.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

class Hvx5170UtilApp;
class Hvx5170UtilDlg;
class QMenu;

class SettingsFiles : public QObject {
    Q_OBJECT
public:
    SettingsFiles(Hvx5170UtilDlg& dialog, Hvx5170UtilApp& app);

    // Adds the two items; they are enabled in normal operation only.
    void AddTo(QMenu& menu);

    void SaveSettings();
    void LoadSettings();

    // Test seams, beside the dialog's own (its file dialog and message box
    // hooks, which these flows use too): the answer to the confirmation,
    // given the question's text; and the file the save dialog returns.
    std::function<bool(const QString& question)> m_confirmHook;
    std::function<QString()> m_saveDialogHook;

private:
    // Shows the dialog's error box when it returns false.
    bool InNormalOperation();
    void Save();
    void Load();
    QString ChooseSaveFile();
    bool Confirm(const QString& question);
    void ShowWarning(const QString& text, bool information = false);

    Hvx5170UtilDlg& m_dialog;
    Hvx5170UtilApp& m_app;
};
