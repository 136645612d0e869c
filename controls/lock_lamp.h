// The receiver's lock at a glance: a large round lamp and the word beside it.
// Green when locked, red when not, grey while there is no reading to go by.
#pragma once

#include <QWidget>

class QLabel;

class LockLamp : public QWidget {
    Q_OBJECT
public:
    enum class State { Unknown, Unlocked, Locked };

    explicit LockLamp(QWidget* parent = nullptr);

    void SetState(State state);
    State GetState() const { return m_state; }
    QString Word() const;
    QColor LampColour() const;

private:
    class Lamp;
    State m_state = State::Unknown;
    Lamp* m_lamp = nullptr;
    QLabel* m_word = nullptr;
};
