// The About box, built from template 100.
#pragma once

#include <QDialog>

class QLabel;

class AboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit AboutDlg(QWidget* parent = nullptr);

    // Control 1111: "Hvx5170BUtil v" and the version text.
    QLabel* VersionLabel() const { return m_versionLabel; }

private:
    QLabel* m_versionLabel = nullptr;
};
