#include "controls/lock_lamp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

class LockLamp::Lamp : public QWidget {
public:
    explicit Lamp(LockLamp& owner) : QWidget(&owner), m_owner(owner) { setFixedSize(40, 40); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = m_owner.LampColour();
        QRadialGradient glow(QPointF(width() * 0.35, height() * 0.35), width() * 0.7);
        glow.setColorAt(0, colour.lighter(160));
        glow.setColorAt(1, colour);
        painter.setBrush(glow);
        painter.setPen(QPen(colour.darker(150), 2));
        painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
    }

private:
    LockLamp& m_owner;
};

LockLamp::LockLamp(QWidget* parent) : QWidget(parent), m_lamp(new Lamp(*this)), m_word(new QLabel(this))
{
    QFont big = m_word->font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    m_word->setFont(big);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_lamp);
    layout->addWidget(m_word, 1);
    SetState(State::Unknown);
}

void LockLamp::SetState(State state)
{
    m_state = state;
    m_word->setText(Word());
    m_lamp->update();
}

QString LockLamp::Word() const
{
    switch (m_state) {
    case State::Locked: return QStringLiteral("LOCKED");
    case State::Unlocked: return QStringLiteral("NO LOCK");
    case State::Unknown: break;
    }
    return QStringLiteral("NO READING");
}

QColor LockLamp::LampColour() const
{
    switch (m_state) {
    case State::Locked: return QColor(0x20, 0xB0, 0x30);
    case State::Unlocked: return QColor(0xD0, 0x20, 0x20);
    case State::Unknown: break;
    }
    return QColor(0x90, 0x90, 0x90);
}
