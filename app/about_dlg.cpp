#include "app/about_dlg.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "app/hvx5170util_app.h"
#include "controls/icon_resources.h"
#include "app/template_window.h"
#include "resources/dialog_templates.h"

AboutDlg::AboutDlg(QWidget* parent) : QDialog(parent)
{
    const DialogTemplate& tpl = *FindDialogTemplate(kAboutDialog);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(TemplateText(tpl.caption));

    const TemplateWindow window = BuildTemplateWindow(*this, tpl);
    for (const auto& [control, widget] : window.all) {
        if (control->kind == ControlKind::Icon) {
            // The icon control sizes itself to the icon, as a static icon does.
            auto* icon = static_cast<QLabel*>(widget);
            icon->setPixmap(ProgramIcon().pixmap(QSize(32, 32), devicePixelRatioF()));
            icon->resize(32, 32);
        } else if (control->kind == ControlKind::DefaultButton) {
            auto* ok = static_cast<QPushButton*>(widget);
            ok->setDefault(true);
            connect(ok, &QPushButton::clicked, this, &QDialog::accept);
        }
    }
    m_versionLabel = static_cast<QLabel*>(window.numbered.at(1111));
    m_versionLabel->setText(
        QStringLiteral("Hvx5170BUtil v%1").arg(QString::fromStdWString(Hvx5170UtilApp::GetFileVersionString())));
}
