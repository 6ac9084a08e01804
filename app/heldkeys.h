#pragma once

#include <QObject>

class QKeyEvent;

// A key held down acts once. The first press that works a shortcut (a page key, the till's
// Return) does its work; the keyboard's repeats then click nothing and type nothing into what
// the shortcut opened, until a press comes that is no repeat. A repeat is what Qt flags as one,
// or a press of the key just released under the same time stamp: on a busy machine X sends its
// repeats so, and Qt flags only those whose press is already queued at the release. Keys that
// worked no shortcut repeat as usual (Backspace, the arrows in a field).
class HeldKeys : public QObject
{
    Q_OBJECT
public:
    // Once for the application: further calls find it installed.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit HeldKeys(QObject *parent);
    bool isRepeat(const QKeyEvent &key) const;

    int m_pressed = 0; // the key of the press being delivered
    int m_held = 0; // the key whose press worked a shortcut; 0 once another press came
    int m_released = 0; // the key released last, and when
    quint64 m_releasedAt = 0;
};
