#include "kit/ui/Fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QTextLayout>
#include <QtMath>

namespace kit {

namespace {
#ifdef Q_OS_MACOS
constexpr qreal kBaseDpi = 72.0;
#else
constexpr qreal kBaseDpi = 96.0;
#endif
constexpr qreal kPointsPerInch = 72.0;
constexpr char kWholeText[] = "kit_wholeText";
constexpr char kShownText[] = "kit_shownText";
constexpr char kFullFont[] = "kit_fullFont";
// The text as it fits the label: whole, or cut with "…" after the lines its room holds.
QString fitted(const QLabel* label, const QString& whole)
{
    const QFontMetrics fm = label->fontMetrics();
    const QRect room =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    if (!label->wordWrap() || whole.isEmpty())
        return fm.elidedText(whole, Qt::ElideRight, room.width());
    // Broken into lines as QLabel breaks a word-wrapped text.
    QTextLayout layout(whole, label->font());
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    // The lines whose bottom, in whole pixels, is inside the room (at least the first).
    QList<int> starts;
    int fitting = 1;
    qreal bottom = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        starts.append(line.textStart());
        bottom += line.height();
        if (qCeil(bottom) <= room.height())
            fitting = static_cast<int>(starts.size());
    }
    layout.endLayout();
    if (starts.size() <= fitting)
        return whole;
    const int last = starts.at(fitting - 1);
    return whole.left(last) + fm.elidedText(whole.mid(last), Qt::ElideRight, room.width());
}

} // namespace

qreal Fonts::scale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() / kBaseDpi : 1.0;
}

void Fonts::setSize(QFont& font, qreal designPixels)
{
    font.setPointSizeF(designPixels * kPointsPerInch / kBaseDpi);
}

int Fonts::scaled(int designPixels)
{
    const qreal s = scale();
    return s <= 1.0 ? designPixels : qCeil(designPixels * s - 0.001);
}

int Fonts::grown(int designBox, int designLine)
{
    return designBox + scaled(designLine) - designLine;
}

namespace {

// The owner's text of a label that fitText may have cut: a text other than the one shown last was set
// by the owner, and is the whole text now.
QString wholeText(const QLabel* label)
{
    const QVariant shownBefore = label->property(kShownText);
    return (shownBefore.isValid() && shownBefore.toString() == label->text()) ? label->property(kWholeText).toString()
                                                                              : label->text();
}

} // namespace

void Fonts::fitText(QLabel* label)
{
    const QVariant shownBefore = label->property(kShownText);
    // At the design's own scale the owner's layout is the design: the text stays as it is. A label
    // never cut has nothing to restore and nothing to remember (each property is a look-up by name).
    const bool fits = !label->testAttribute(Qt::WA_Resized) || scale() <= 1.0;
    if (fits && !shownBefore.isValid())
        return;
    const QString whole = wholeText(label);
    const QString shown = fits ? whole : fitted(label, whole);
    const bool wasCut = shownBefore.isValid() && label->property(kWholeText).toString() != shownBefore.toString();
    label->setProperty(kWholeText, whole);
    label->setProperty(kShownText, shown);
    if (label->text() != shown)
        label->setText(shown);
    if (shown != whole)
        label->setToolTip(whole);
    else if (wasCut)
        label->setToolTip(QString());
}

void Fonts::shrinkToFit(QLabel* label)
{
    const QVariant stored = label->property(kFullFont);
    const QFont full = stored.isValid() ? stored.value<QFont>() : label->font();
    if (!stored.isValid())
        label->setProperty(kFullFont, full);
    // The design's size is the full font's at a scale of 1.
    const qreal smallest = full.pointSizeF() / qMax<qreal>(1.0, scale());
    QFont font = full;
    if (font.pointSizeF() > smallest) {
        static const QRegularExpression space(QStringLiteral("\\s+"));
        const QStringList words =
            label->wordWrap() ? wholeText(label).split(space, Qt::SkipEmptyParts) : QStringList{wholeText(label)};
        const int room = label->contentsRect().width() - 2 * label->margin();
        // In fractions of a pixel, as the lines are broken: a word that needs 156.3 px is wider than 156.
        const auto widest = [&](const QFont& f) {
            const QFontMetricsF fm(f, label);
            qreal width = 0;
            for (const QString& word : words)
                width = qMax(width, fm.horizontalAdvance(word));
            return width;
        };
        while (room > 0 && font.pointSizeF() > smallest && widest(font) > room)
            font.setPointSizeF(qMax(smallest, font.pointSizeF() * 0.96));
    }
    if (!label->testAttribute(Qt::WA_SetFont) || label->font() != font)
        label->setFont(font);
}

} // namespace kit
