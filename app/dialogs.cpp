#include "app/dialogs.h"

#include "app/database.h"
#include "app/waitcursor.h"

#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDialog>
#include <QExposeEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <initializer_list>

namespace Dialogs {
namespace {
bool g_testMode = false;
bool g_echo = false;
QList<QVariant> g_answers;
QList<Record> g_records;
QVariantMap g_lastCall;
std::function<int(QDialog &)> g_execHook;
std::function<void(const Record &)> g_recordHook;

// The work that follows a box (a long print, an export, a backup) turns no event loop: once
// the box has closed, the windows are painted again at once, or its picture would stay on
// them until the work ends. They are told they are uncovered, as the window system tells
// them later, and paint every widget; nothing else is taken in, no key, no click.
void repaintWindows()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        QWindow *handle = window->windowHandle();
        if (!window->isVisible() || !handle || !handle->isExposed())
            continue;
        QExposeEvent uncovered(QRegion(window->rect()));
        QCoreApplication::sendEvent(handle, &uncovered);
    }
}

// Paints the windows again when it goes, after its box.
struct BoxClosing
{
    BoxClosing() = default;
    ~BoxClosing() { repaintWindows(); }
    BoxClosing(const BoxClosing &) = delete;
    BoxClosing &operator=(const BoxClosing &) = delete;
};

// A box met on the way of a long action waits for the user: it shows the normal cursor and takes
// the user's keys. Made before the box and gone after it, it paints the windows again.
class NormalCursor
{
public:
    NormalCursor()
        : m_waiting(WaitCursor::active())
    {
        if (m_waiting)
            QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
    }
    ~NormalCursor()
    {
        if (m_waiting)
            QGuiApplication::restoreOverrideCursor();
    }
    NormalCursor(const NormalCursor &) = delete;
    NormalCursor &operator=(const NormalCursor &) = delete;

private:
    bool m_waiting;
    BoxClosing m_closing;
    WaitCursor::Box m_input;
};

// A box asked for inside a transaction, to be shown after it.
struct HeldBox
{
    Kind kind;
    QMessageBox::Icon icon;
    QPointer<QWidget> parent;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton answer; // given to the program when it asked
};
QList<HeldBox> g_held;
bool g_showingHeld = false;
bool g_flushQueued = false;

// Boxes and dialogs that cannot wait for the transaction's end: said where a test sees it.
void noteOpenTransaction(Kind kind, const QString &title)
{
    if (g_testMode)
        qWarning().noquote()
            << QStringLiteral("Dialog bei offener Transaktion: %1|%2").arg(kindName(kind), title);
}

void record(Kind kind, const QString &title, const QString &text, const QVariantMap &call,
    bool answered = false)
{
    // The box is answered as soon as it is recorded: it closes on the way out.
    const BoxClosing closing;
    const bool inTransaction = defaultConnectionInTransaction();
    if (inTransaction)
        noteOpenTransaction(kind, title);
    const QString stepping = steppingStatement();
    if (!stepping.isEmpty())
        qWarning().noquote() << QStringLiteral("Dialog bei laufender Abfrage: %1|%2 (%3)")
                                    .arg(kindName(kind), title, stepping);
    g_records.append(
        { kind, title, text, WaitCursor::active(), inTransaction, !stepping.isEmpty() });
    if (g_echo)
        qInfo().noquote() << QStringLiteral("Dialog: %1|%2|%3").arg(kindName(kind), title, text);
    g_lastCall = call;
    g_lastCall.insert("title", title);
    g_lastCall.insert("text", text);
    if (!g_recordHook)
        return;
    const qsizetype scripted = g_answers.size();
    g_recordHook(g_records.last());
    // A held box took its answer when the program asked for it: what the hook gives it now
    // would answer the next one.
    while (answered && g_answers.size() > scripted)
        g_answers.removeLast();
}

// The answer answerEscape() scripts.
struct EscapeKey
{
};

bool isEscape(const QVariant &answer)
{
    return answer.metaType() == QMetaType::fromType<EscapeKey>();
}

// Esc on an input or file dialog cancels it; a message box keeps it to find its button
// (messageBoxAnswer).
bool takeAnswer(QVariant *answer, bool messageBox = false)
{
    if (g_answers.isEmpty())
        return false;
    *answer = g_answers.takeFirst();
    if (!messageBox && isEscape(*answer))
        *answer = QVariant();
    return true;
}

QMessageBox::StandardButton unscriptedButton(
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    if (defaultButton != QMessageBox::NoButton)
        return defaultButton;
    for (auto b : { QMessageBox::Ok, QMessageBox::Cancel, QMessageBox::No }) {
        if (buttons & b)
            return b;
    }
    return QMessageBox::NoButton;
}

// A scripted answer, or none (invalid), as the button it stands for.
QMessageBox::StandardButton messageBoxAnswer(const QVariant &answer,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    if (isEscape(answer))
        return escapeButton(buttons);
    return answer.isValid() ? QMessageBox::StandardButton(answer.toInt())
                            : unscriptedButton(buttons, defaultButton);
}

// In test mode the box is recorded and its hook run before it takes its answer, as every
// dialog of the seam does; a held box was answered when it was asked for (answer given).
QMessageBox::StandardButton show(Kind kind, QMessageBox::Icon icon, QWidget *parent,
    const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton, const QVariant &heldAnswer = QVariant())
{
    if (g_testMode) {
        record(kind, title, text,
            { { "buttons", int(buttons) }, { "defaultButton", int(defaultButton) } },
            heldAnswer.isValid());
        QVariant answer = heldAnswer;
        if (!answer.isValid())
            takeAnswer(&answer, true);
        return messageBoxAnswer(answer, buttons, defaultButton);
    }
    const NormalCursor normal;
    QMessageBox messageBox(icon, title, text, buttons, parent);
    messageBox.setDefaultButton(defaultButton);
    // Named, so that the tests' Esc is the box's by construction.
    const QMessageBox::StandardButton escape = escapeButton(buttons);
    if (escape != QMessageBox::NoButton)
        messageBox.setEscapeButton(escape);
    return QMessageBox::StandardButton(messageBox.exec());
}

// For a transaction not ended through Transaction: shown once the program is back in its
// event loop and the transaction is over.
// While a held box is up, the loop in showHeld() shows the rest after it; while the transaction
// lasts, the next look is a moment later. Neither may turn the event loop over idly.
void queueHeldFlush(int delayMs = 0)
{
    if (g_flushQueued || !QCoreApplication::instance())
        return;
    g_flushQueued = true;
    QTimer::singleShot(delayMs, QCoreApplication::instance(), [] {
        g_flushQueued = false;
        showHeld();
        if (!g_held.isEmpty() && !g_showingHeld)
            queueHeldFlush(50);
    });
}

QMessageBox::StandardButton box(Kind kind, QMessageBox::Icon icon, QWidget *parent,
    const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
    QMessageBox::StandardButton defaultButton)
{
    // A box with one button tells and asks nothing: it can wait for the transaction's end.
    const bool tells = kind != Kind::Question && qPopulationCount(uint(buttons)) <= 1;
    if (tells && defaultConnectionInTransaction()) {
        QVariant answer;
        if (g_testMode)
            takeAnswer(&answer, true); // the answer in the order the program asked
        const QMessageBox::StandardButton button = messageBoxAnswer(answer, buttons, defaultButton);
        g_held.append({ kind, icon, parent, title, text, buttons, defaultButton, button });
        queueHeldFlush();
        return button;
    }
    showHeld();
    return show(kind, icon, parent, title, text, buttons, defaultButton);
}
} // namespace

QMessageBox::StandardButton information(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return box(
        Kind::Information, QMessageBox::Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton warning(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return box(Kind::Warning, QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return box(Kind::Critical, QMessageBox::Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton question(QWidget *parent, const QString &title, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return box(Kind::Question, QMessageBox::Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton escapeButton(QMessageBox::StandardButtons buttons)
{
    if (buttons & QMessageBox::Cancel)
        return QMessageBox::Cancel;
    if (qPopulationCount(uint(buttons)) == 1)
        return QMessageBox::StandardButton(int(buttons));
    const auto onlyOne = [buttons](std::initializer_list<QMessageBox::StandardButton> role) {
        QMessageBox::StandardButton found = QMessageBox::NoButton;
        for (QMessageBox::StandardButton b : role) {
            if (!(buttons & b))
                continue;
            if (found != QMessageBox::NoButton)
                return QMessageBox::NoButton;
            found = b;
        }
        return found;
    };
    const QMessageBox::StandardButton rejects = onlyOne({ QMessageBox::Close, QMessageBox::Abort });
    return rejects != QMessageBox::NoButton ? rejects
                                            : onlyOne({ QMessageBox::No, QMessageBox::NoToAll });
}

QString getText(QWidget *parent, const QString &title, const QString &label,
    QLineEdit::EchoMode mode, const QString &text, bool *ok)
{
    if (g_testMode) {
        record(Kind::Text, title, label, { { "echoMode", int(mode) }, { "initial", text } });
        QVariant answer;
        const bool accepted = takeAnswer(&answer) && answer.isValid();
        if (ok)
            *ok = accepted;
        return accepted ? answer.toString() : QString();
    }
    const NormalCursor normal;
    return QInputDialog::getText(parent, title, label, mode, text, ok);
}

QString getItem(QWidget *parent, const QString &title, const QString &label,
    const QStringList &items, int current, bool editable, bool *ok)
{
    if (g_testMode) {
        record(Kind::Item, title, label, { { "items", items }, { "current", current } });
        QVariant answer;
        const bool accepted = takeAnswer(&answer) && answer.isValid();
        if (ok)
            *ok = accepted;
        return accepted ? answer.toString() : QString();
    }
    const NormalCursor normal;
    return QInputDialog::getItem(parent, title, label, items, current, editable, ok);
}

int getInt(QWidget *parent, const QString &title, const QString &label, int value, int min, int max,
    int step, bool *ok)
{
    if (g_testMode) {
        record(Kind::Int, title, label, { { "value", value }, { "min", min }, { "max", max } });
        QVariant answer;
        const bool accepted = takeAnswer(&answer) && answer.isValid();
        if (ok)
            *ok = accepted;
        return accepted ? answer.toInt() : value;
    }
    const NormalCursor normal;
    return QInputDialog::getInt(parent, title, label, value, min, max, step, ok);
}

double getDouble(QWidget *parent, const QString &title, const QString &label, double value,
    double min, double max, int decimals, bool *ok)
{
    if (g_testMode) {
        record(Kind::Double, title, label, { { "value", value }, { "min", min }, { "max", max } });
        QVariant answer;
        const bool accepted = takeAnswer(&answer) && answer.isValid();
        if (ok)
            *ok = accepted;
        return accepted ? answer.toDouble() : value;
    }
    const NormalCursor normal;
    return QInputDialog::getDouble(parent, title, label, value, min, max, decimals, ok);
}

QString getOpenFileName(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_testMode) {
        record(Kind::OpenFile, caption, QString(), { { "dir", dir }, { "filter", filter } });
        QVariant answer;
        return takeAnswer(&answer) ? answer.toString() : QString();
    }
    const NormalCursor normal;
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QStringList getOpenFileNames(
    QWidget *parent, const QString &caption, const QString &dir, const QString &filter)
{
    if (g_testMode) {
        record(Kind::OpenFiles, caption, QString(), { { "dir", dir }, { "filter", filter } });
        QVariant answer;
        return takeAnswer(&answer) ? answer.toStringList() : QStringList();
    }
    const NormalCursor normal;
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
    const QString &filter, QString *selectedFilter)
{
    if (g_testMode) {
        record(Kind::SaveFile, caption, QString(), { { "dir", dir }, { "filter", filter } });
        QVariant answer;
        if (!takeAnswer(&answer))
            return QString();
        const QStringList parts = answer.toStringList();
        if (selectedFilter)
            *selectedFilter = parts.value(1);
        return parts.value(0);
    }
    const NormalCursor normal;
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter);
}

QString getExistingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    if (g_testMode) {
        record(Kind::Directory, caption, QString(), { { "dir", dir } });
        QVariant answer;
        return takeAnswer(&answer) ? answer.toString() : QString();
    }
    const NormalCursor normal;
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

int exec(QDialog &dialog)
{
    if (g_testMode) {
        record(Kind::Dialog, dialog.windowTitle(),
            QString::fromLatin1(dialog.metaObject()->className()), {});
        QVariant answer;
        if (takeAnswer(&answer))
            return answer.toInt();
        return g_execHook ? g_execHook(dialog) : int(QDialog::Rejected);
    }
    const NormalCursor normal;
    return dialog.exec();
}

void showHeld()
{
    if (g_showingHeld || g_held.isEmpty() || defaultConnectionInTransaction())
        return;
    g_showingHeld = true;
    while (!g_held.isEmpty() && !defaultConnectionInTransaction()) {
        const HeldBox held = g_held.takeFirst();
        show(held.kind, held.icon, held.parent, held.title, held.text, held.buttons,
            held.defaultButton, QVariant(int(held.answer)));
    }
    g_showingHeld = false;
    if (!g_held.isEmpty()) // a transaction begun while one was up holds the rest
        queueHeldFlush(50);
}

void setExecHook(const std::function<int(QDialog &)> &hook)
{
    g_execHook = hook;
}

void setRecordHook(const std::function<void(const Record &)> &hook)
{
    g_recordHook = hook;
}

void setTestMode(bool on)
{
    g_testMode = on;
}

bool testMode()
{
    return g_testMode;
}

void setEcho(bool on)
{
    g_echo = on;
}

QString kindName(Kind kind)
{
    static const char *const names[] = { "Information", "Warning", "Critical", "Question", "Text",
        "Item", "Int", "Double", "OpenFile", "OpenFiles", "SaveFile", "Directory", "Dialog" };
    return QLatin1String(names[int(kind)]);
}

void setNextAnswer(const QVariant &answer)
{
    g_answers.append(answer);
}

void answerEscape()
{
    g_answers.append(QVariant::fromValue(EscapeKey {}));
}

void clearAnswers()
{
    g_answers.clear();
}

int pendingAnswers()
{
    return g_answers.size();
}

QList<Record> records()
{
    return g_records;
}

QList<Record> takeRecords()
{
    QList<Record> taken;
    taken.swap(g_records);
    return taken;
}

QVariantMap lastCall()
{
    return g_lastCall;
}

} // namespace Dialogs
