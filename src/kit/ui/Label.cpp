/*
 * Draws wrapped plain text itself instead of leaving it to QLabel. Measuring, painting and the
 * truncation test all go through layoutLines, so they agree on where lines break and where the
 * ellipsis falls. Changes of text, full text, line limit or size then run updateWholeText, which
 * keeps the tool tip and accessible name matched to what is visible.
 */
#include "kit/ui/Label.h"

#include <QPainter>
#include <QTextLayout>

#include <limits>

namespace kit {

Label::Label(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void Label::setNumberOfLines(int lines)
{
    m_numberOfLines = qMax(0, lines);
    updateGeometry();
    update();
    updateWholeText();
}

void Label::setText(const QString& text)
{
    QLabel::setText(text);
    updateWholeText();
}

void Label::setFullText(const QString& text)
{
    m_fullText = text;
    updateWholeText();
}

bool Label::isCut() const
{
    // Two independent causes: with the full text "Anna Petrova" and the text "A. Petrova" the
    // label counts as cut even when everything it holds fits.
    return (!m_fullText.isEmpty() && m_fullText != text()) || isTruncated();
}

// Tool tip and accessible name follow the cut; ones set by the owner stay.
void Label::updateWholeText()
{
    const QString whole = isCut() ? (m_fullText.isEmpty() ? text() : m_fullText) : QString();
    // A value equal to the last one written here is ours to replace. Both start empty, so an
    // owner's "Help" differs from the remembered value and is left alone; the tool tip and the
    // name are judged separately.
    if (toolTip() == m_autoToolTip) {
        m_autoToolTip = whole;
        setToolTip(whole);
    }
    if (accessibleName() == m_autoAccessibleName) {
        m_autoAccessibleName = whole;
        setAccessibleName(whole);
    }
}

void Label::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateWholeText();
}

Label::Lines Label::layoutLines(int width, int maxHeight) const
{
    Lines result;
    const QString content = text();
    if (content.isEmpty() || width <= 0)
        return result;
    const QFontMetrics metrics(font());
    int allowed = m_numberOfLines > 0 ? m_numberOfLines : std::numeric_limits<int>::max();
    // Whole lines only: a height of 50 with a line spacing of 20 allows 2. The qMax guards the
    // division against a zero spacing.
    if (maxHeight >= 0)
        allowed = qMin(allowed, maxHeight / qMax(1, metrics.lineSpacing()));
    // Text exists but not even one line fits, so nothing is drawn and the text counts as
    // truncated. Empty text or a width of zero returned earlier, as not truncated.
    if (allowed <= 0) {
        result.truncated = true;
        return result;
    }

    QTextLayout layout(content, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QList<QPair<int, int>> ranges; // start, length of each line
    // The whole text is broken into lines, beyond the allowed count too, because the loop below
    // needs to know whether any are left over.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ranges.append({line.textStart(), line.textLength()});
    }
    layout.endLayout();

    for (int i = 0; i < ranges.size() && i < allowed; ++i) {
        const bool last = i == allowed - 1 && ranges.size() > allowed;
        if (last) {
            // The rest of the text on one line, cut with "…".
            const QString rest = content.mid(ranges.at(i).first).simplified();
            const QChar ellipsis(0x2026);
            QString cut = metrics.elidedText(rest, Qt::ElideRight, width);
            // Once its whitespace is collapsed, the rest may fit the width and come back without
            // an ellipsis. The second try reserves room for one, and it is appended by hand if the
            // text still fits.
            if (!cut.endsWith(ellipsis)) {
                cut = metrics.elidedText(rest, Qt::ElideRight, width - metrics.horizontalAdvance(ellipsis));
                if (!cut.endsWith(ellipsis))
                    cut += ellipsis;
            }
            result.lines.append(cut);
            result.truncated = true;
        } else {
            result.lines.append(content.mid(ranges.at(i).first, ranges.at(i).second).trimmed());
        }
    }
    return result;
}

QStringList Label::visibleLines() const
{
    return layoutLines(contentsRect().width(), contentsRect().height()).lines;
}

bool Label::isTruncated() const
{
    return layoutLines(contentsRect().width(), contentsRect().height()).truncated;
}

int Label::heightForWidth(int width) const
{
    const QMargins m = contentsMargins();
    // The -1 lifts the height limit, so only numberOfLines caps the result: 3 lines at a spacing
    // of 20 ask for 60 plus the margins. Empty text asks for the margins alone.
    const int lines = static_cast<int>(layoutLines(width - m.left() - m.right(), -1).lines.size());
    return lines * QFontMetrics(font()).lineSpacing() + m.top() + m.bottom();
}

QSize Label::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int width = qMin(metrics.horizontalAdvance(text()), 600);
    return QSize(width, heightForWidth(qMax(1, width)));
}

QSize Label::minimumSizeHint() const
{
    // A minimum width of 0 lets a layout squeeze the label, which then wraps or elides.
    return QSize(0, QFontMetrics(font()).lineSpacing());
}

void Label::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const Lines laid = layoutLines(area.width(), area.height());
    const QFontMetrics metrics(font());
    painter.setFont(font());
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    // Lines are stacked from the top of the contents; only the horizontal part of alignment() is
    // honoured.
    int y = area.top();
    for (const QString& line : laid.lines) {
        painter.drawText(QRect(area.left(), y, area.width(), metrics.lineSpacing()),
                         static_cast<int>(horizontal | Qt::AlignVCenter), line);
        y += metrics.lineSpacing();
    }
}

} // namespace kit
