#include "app/progresspanel.h"

#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>

namespace {
int g_delayMs = 500;
// Often enough to be seen moving, seldom enough to cost the print nothing.
constexpr int kPaintEveryMs = 250;
constexpr int kMargin = 12;
constexpr int kGap = 6;
} // namespace

ProgressPanel::ProgressPanel(QWidget *page)
    : QFrame(page)
    , m_text(new QLabel(this))
    , m_bar(new QProgressBar(this))
{
    setObjectName(QStringLiteral("progressPanel"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // Opaque, so that painting it never paints the page beneath.
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    QFont font = m_text->font();
    font.setPointSize(14);
    m_text->setFont(font);
    m_text->setAlignment(Qt::AlignCenter);
    m_bar->setTextVisible(false);
    hide();
}

void ProgressPanel::setDelay(int ms)
{
    g_delayMs = ms;
}

void ProgressPanel::step(int done, int all)
{
    display(done, all);
    emit stepped(done, all);
}

void ProgressPanel::display(int done, int all)
{
    if (!m_begun.isValid())
        m_begun.start();
    const bool first = isHidden();
    if (first) {
        if (m_begun.elapsed() < g_delayMs)
            return;
        place();
        show();
        raise();
    } else if (m_painted.elapsed() < kPaintEveryMs && done < all) {
        return;
    }
    m_text->setText(QStringLiteral("Seite %1 von %2").arg(done).arg(all));
    m_bar->setRange(0, qMax(all, 1));
    m_bar->setValue(done); // repaints itself when it shows a change
    // Painted now: the print goes on without an event loop.
    if (first)
        repaint();
    else
        m_text->repaint();
    m_painted.start();
}

void ProgressPanel::finish()
{
    m_begun.invalidate();
    hide();
}

// Sized for the longest text, so that no layout needs to run while it shows, and centred in
// what the window shows of the page.
void ProgressPanel::place()
{
    const QFontMetrics metrics(m_text->font());
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("Seite 000000 von 000000"));
    const int inner = qMax(textWidth, 20 * metrics.averageCharWidth());
    const int frame = frameWidth() + kMargin;
    const int textHeight = metrics.height();
    const int barHeight = m_bar->sizeHint().height();
    m_text->setGeometry(frame, frame, inner, textHeight);
    m_bar->setGeometry(frame, frame + textHeight + kGap, inner, barHeight);
    resize(inner + 2 * frame, textHeight + kGap + barHeight + 2 * frame);

    QRect area = parentWidget()->visibleRegion().boundingRect();
    if (area.isEmpty())
        area = parentWidget()->rect();
    QRect box = rect();
    box.moveCenter(area.center());
    move(box.topLeft());
}
