#include "app/settings_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "app/hvx5170util_app.h"
#include "app/hvx5170util_dlg.h"
#include "panels/profile/profile_reader.h"
#include "panels/profile/profile_writer.h"
#include "panels/profile/whole_file.h"
#include "panels/settings_profile.h"

namespace {

const QString kFilter = QStringLiteral("Settings files (*.json);;All files (*)");

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }

// "Tuner mode: 1 -> 3".
QString ChangeLine(const ProfileSetting& setting, std::uint32_t from, std::uint32_t to) {
    return Text(ProfileSettingName(setting)) + QStringLiteral(": ") + Text(ProfileValueText(setting, from)) +
           QStringLiteral(" -> ") + Text(ProfileValueText(setting, to));
}

// The module's profile; false after the error box for a failed read.
bool ReadModule(Hvx5170UtilDlg& dialog, Profile& module) {
    ProfileFailure failure;
    if (const HvxResult result = ReadModuleProfile(module, failure); result != HVX_OK) {
        dialog.ShowHandlerError(result);
        return false;
    }
    return true;
}

}  // namespace

SettingsFiles::SettingsFiles(Hvx5170UtilDlg& dialog, Hvx5170UtilApp& app)
    : QObject(&dialog), m_dialog(dialog), m_app(app) {}

void SettingsFiles::AddTo(QMenu& menu) {
    menu.addSeparator();
    const bool normal = m_app.m_operatingMode == MODE_NORMAL;
    QAction* save = menu.addAction(QStringLiteral("Save settings to file\u2026"));
    connect(save, &QAction::triggered, this, &SettingsFiles::SaveSettings);
    QAction* load = menu.addAction(QStringLiteral("Load settings from file\u2026"));
    connect(load, &QAction::triggered, this, &SettingsFiles::LoadSettings);
    save->setEnabled(normal);
    load->setEnabled(normal);
}

void SettingsFiles::SaveSettings() {
    m_dialog.Gate().Run([this] { Save(); });
}

void SettingsFiles::LoadSettings() {
    m_dialog.Gate().Run([this] { Load(); });
}

QString SettingsFiles::ChooseSaveFile() {
    if (m_saveDialogHook) {
        return m_saveDialogHook();
    }
    QFileDialog dialog(&m_dialog, QStringLiteral("Save settings to file"), QString(), kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("json"));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().front()
                                                                                     : QString();
}

bool SettingsFiles::Confirm(const QString& question) {
    if (m_confirmHook) {
        return m_confirmHook(question);
    }
    QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), question,
                    QMessageBox::Yes | QMessageBox::No, &m_dialog);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The dialog's error box (one OK button, the program's name as caption)
// with a text of its own; a warning unless told otherwise.
void SettingsFiles::ShowWarning(const QString& text, bool information) {
    if (m_dialog.m_messageBoxHook) {
        m_dialog.m_messageBoxHook(text);
        return;
    }
    QMessageBox box(information ? QMessageBox::Information : QMessageBox::Warning,
                    QCoreApplication::applicationName(), text, QMessageBox::Ok, &m_dialog);
    box.exec();
}

bool SettingsFiles::InNormalOperation() {
    if (m_app.m_operatingMode != MODE_NORMAL) {
        m_dialog.ShowHandlerError(HVX_E_INVALID_MODE);
        return false;
    }
    return true;
}

void SettingsFiles::Save() {
    if (!InNormalOperation()) {
        return;
    }
    const QString path = ChooseSaveFile();
    Profile module;
    if (path.isEmpty() || !ReadModule(m_dialog, module)) {
        return;
    }
    const std::string fault = WriteWholeFile(QFile::encodeName(path).toStdString(), ProfileDocument(module));
    if (!fault.empty()) {
        ShowWarning(QStringLiteral("The settings were not saved: ") + QString::fromLocal8Bit(fault.c_str()));
    }
}

void SettingsFiles::Load() {
    if (!InNormalOperation()) {
        return;
    }
    const std::string path = m_dialog.m_fileDialogHook
                                 ? m_dialog.m_fileDialogHook()
                                 : QFile::encodeName(QFileDialog::getOpenFileName(
                                       &m_dialog, QStringLiteral("Load settings from file"), QString(), kFilter))
                                       .toStdString();
    if (path.empty()) {
        return;
    }
    const QString name = QFileInfo(QFile::decodeName(path.c_str())).fileName();
    QFile file(QFile::decodeName(path.c_str()));
    if (!file.open(QIODevice::ReadOnly)) {
        ShowWarning(name + QStringLiteral(": ") + file.errorString());
        return;
    }
    // Read only a little past the largest profile: the reader refuses it.
    const QByteArray bytes = file.read(static_cast<qint64>(kProfileMaxBytes) + 1);
    const ProfileReadResult read = ReadProfile(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!read.profile) {
        ShowWarning(Text(ProfileFaultText(name.toStdString(), read.fault)));
        return;
    }
    Profile module;
    if (!ReadModule(m_dialog, module)) {
        return;
    }
    if (const std::string fault = FamilyFault(*read.profile, module.module.family); !fault.empty()) {
        ShowWarning(Text(ProfileFaultText(name.toStdString(), fault)));
        return;
    }
    const std::vector<ProfileDifference> differences = Differences(*read.profile, module.settings, false);
    QStringList lines;
    for (const ProfileDifference& d : differences) {
        lines << ChangeLine(*d.setting, d.moduleRaw, d.fileRaw);
    }
    // The unit's own address is shown, never copied from another module's file.
    QString note;
    for (const ProfileDifference& d : Differences(*read.profile, module.settings, true)) {
        if (d.setting->thisUnitOnly) {
            note = QStringLiteral("\n\nThe file's ") + ChangeLine(*d.setting, d.moduleRaw, d.fileRaw) +
                   QStringLiteral(" belongs to the module it came from and is not changed.");
        }
    }
    if (lines.isEmpty()) {
        ShowWarning(QStringLiteral("The module's settings are those of ") + name + QStringLiteral(".") + note, true);
        return;
    }
    if (!Confirm(QStringLiteral("Write these settings from ") + name + QStringLiteral(" to the module?\n\n") +
                 lines.join(QLatin1Char('\n')) + note)) {
        return;
    }
    const ApplyOutcome outcome = ApplyDifferences(differences);
    if (outcome.failure) {
        if (outcome.failure->code != HVX_OK) {
            m_dialog.ShowHandlerError(outcome.failure->code);
        } else {
            const ProfileSetting& setting = *FindProfileSetting(outcome.failure->category, outcome.failure->setting);
            ShowWarning(Text(ProfileSettingName(setting)) + QStringLiteral(" reads back ") +
                        Text(ProfileValueText(setting, *outcome.failure->readBack)) + QStringLiteral("."));
        }
    }
    // The panels show what the module holds now, after a failure too.
    m_dialog.RefreshAll();
}
