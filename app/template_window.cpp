#include "app/template_window.h"

#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>

#include "controls/c_button_st.h"
#include "controls/dialog_font.h"
#include "controls/png_image_ctrl.h"
#include "controls/qx_combo.h"
#include "controls/qx_edit.h"

QString TemplateText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// Group captions start a little right of the frame's corner, as on the
// platform the templates come from: the read buttons placed over that corner
// then cover the caption's leading blanks, not its first letters.
class GroupCaptionStyle : public QProxyStyle {
public:
    explicit GroupCaptionStyle(int indent) : m_indent(indent) {}

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control == CC_GroupBox && (sub == SC_GroupBoxLabel || sub == SC_GroupBoxCheckBox))
            rect.translate(m_indent, 0);
        return rect;
    }

private:
    int m_indent;
};

constexpr int kGroupCaptionIndentUnits = 6;

}  // namespace

static Qt::Alignment AlignmentOf(TextAlign align)
{
    switch (align) {
    case TextAlign::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    case TextAlign::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case TextAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

static QWidget* CreateControl(QWidget& dialog, const ControlTemplate& c)
{
    const QString text = TemplateText(c.text);
    switch (c.kind) {
    case ControlKind::GroupBox:
        return new QGroupBox(text, &dialog);
    case ControlKind::Label:
    case ControlKind::Legend: {
        auto* label = new QLabel(text, &dialog);
        label->setAlignment((AlignmentOf(c.align) & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
        return label;
    }
    case ControlKind::ValueField: {
        auto* edit = new QxEdit(&dialog);
        edit->setAlignment(AlignmentOf(c.align));
        return edit;
    }
    case ControlKind::ComboBox:
        return new QxCombo(&dialog);
    case ControlKind::ReadButton:
    case ControlKind::WriteButton:
    case ControlKind::IconTextButton:
    case ControlKind::TextButton:
    {
        auto* button = new CButtonST(&dialog);
        button->setText(text);
        return button;
    }
    case ControlKind::Picture: {
        auto* picture = new PngImageCtrl(&dialog);
        picture->setWindowTitle(text);   // the template's window text
        return picture;
    }
    case ControlKind::Icon: {
        auto* icon = new QLabel(&dialog);
        icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return icon;
    }
    case ControlKind::DefaultButton:
        return new QPushButton(text, &dialog);
    }
    return nullptr;
}

TemplateWindow BuildTemplateWindow(QWidget& container, const DialogTemplate& tpl)
{
    TemplateWindow window;
    const QFont font = DialogFont();
    container.setFont(font);
    window.units = BaseUnitsOf(font);

    container.setFixedSize(ToPixels(tpl, window.units));

    for (const ControlTemplate& c : tpl.controls) {
        QWidget* widget = CreateControl(container, c);
        if (widget == nullptr)
            continue;
        widget->setGeometry(ToPixels(c, window.units));
        widget->setFocusPolicy(IsTabStop(c) ? Qt::StrongFocus : Qt::NoFocus);
        if (c.kind == ControlKind::GroupBox)
            widget->lower();   // frames stay behind the buttons over their corners
        window.all.emplace(&c, widget);
        if (c.number != kNoNumber)
            window.numbered.emplace(c.number, widget);
    }

    // Created after the controls, so that it is destroyed after them.
    auto* captionStyle = new GroupCaptionStyle(MapDialogX(kGroupCaptionIndentUnits, window.units));
    captionStyle->setParent(&container);
    for (const auto& [c, widget] : window.all) {
        if (c->kind == ControlKind::GroupBox)
            widget->setStyle(captionStyle);
    }

    QWidget* previous = nullptr;
    for (const int number : tpl.tabOrder) {
        const auto it = window.numbered.find(number);
        if (it == window.numbered.end())
            continue;
        if (previous != nullptr)
            QWidget::setTabOrder(previous, it->second);
        previous = it->second;
    }
    return window;
}
