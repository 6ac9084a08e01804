#pragma once

#include <QElapsedTimer>
#include <QFrame>

class QLabel;
class QProgressBar;

// How far a long print has come, over the middle of the page that prints it: "Seite 120 von
// 1328" and a bar, while the wait cursor is up. The print turns no event loop, so that no key
// or click can start something else in the middle of it: the panel paints itself, and only
// itself, a few times a second. A print that is done within its first half second shows
// nothing.
class ProgressPanel : public QFrame
{
    Q_OBJECT
public:
    explicit ProgressPanel(QWidget *page);

    // Pages done of all: 0 when the pages begin, then after each one. Cheap enough for every
    // page.
    void step(int done, int all);
    // The print is over: the panel goes, and the next step begins a new one.
    void finish();

    // How long a print runs before the panel shows (tests show it at once).
    static void setDelay(int ms);

signals:
    // Every step, shown or not.
    void stepped(int done, int all);

private:
    // Shows the step, when the panel is due and a while has passed since the last one.
    void display(int done, int all);
    void place();

    QLabel *m_text;
    QProgressBar *m_bar;
    QElapsedTimer m_begun;
    QElapsedTimer m_painted;
};
