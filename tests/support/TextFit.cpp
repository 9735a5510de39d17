/*
 * Walks a widget tree and returns readable descriptions of texts that do not fit where they are
 * drawn. A first pass sends visible labels, buttons and line edits to their own check, which
 * compares font metrics with the available room and notes the area the text takes. A second pass
 * uses those areas to find texts that leave their parent or overlap a sibling's, so it can start
 * only when the first is complete. Problems collect in one list that is passed through the checks,
 * and an empty result means none were found. The widgets need to be shown and laid out beforehand,
 * since hidden ones are skipped and current sizes are used.
 */
#include "TextFit.h"

#include "kit/ui/Button.h"
#include "kit/ui/Label.h"
#include "kit/ui/TextField.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextDocument>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kBaseDpi = 96.0;
// Whole-pixel widths and antialiasing: a text may use one pixel more than its advance says.
constexpr int kSlack = 1;

struct Text {
    QWidget* widget = nullptr;
    QRect inked; // where the text is drawn, in the widget's coordinates
};

// Builds a path such as "window/panel/title" by walking up and putting names in front, stopping at
// the first window. A widget without an object name appears under its class name.
QString describe(const QWidget* w)
{
    QString path;
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        const QString name =
            p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : p->objectName();
        path = path.isEmpty() ? name : name + u'/' + path;
        if (p->isWindow())
            break;
    }
    return path;
}

QString quoted(const QString& text)
{
    return u"«"_s + text.left(40) + u"»"_s;
}

// A paint device at the base DPI, to measure a font as it is without any scaling.
const QImage& baseDevice()
{
    static const QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32);
        // An image stores its resolution per metre: 96 / 0.0254 is about 3779.5, rounded to 3780.
        const int dotsPerMeter = qRound(kBaseDpi / 0.0254);
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return image;
}

qreal screenScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A logical 120 DPI gives 1.25. Without a screen the scale counts as 1.
    return screen ? screen->logicalDotsPerInchY() / kBaseDpi : 1.0;
}

// The font on the widget against the same font at the base DPI.
void checkFollows(QWidget* w, const QString& text, QStringList& problems)
{
    const qreal onScreen = QFontMetricsF(w->font(), w).height();
    const qreal atBase = QFontMetricsF(w->font(), &baseDevice()).height();
    const qreal wanted = atBase * screenScale();
    // The tolerance is 8 percent plus half a pixel, as font heights do not scale evenly: for 20 px
    // wanted, up to 2.1 px of difference passes.
    if (std::abs(onScreen - wanted) > 0.08 * wanted + 0.5)
        problems << u"%1 %2: text is %3 px high, %4 px wanted at the desktop's scaling"_s.arg(
            describe(w), quoted(text), QString::number(onScreen, 'f', 1), QString::number(wanted, 'f', 1));
}

QRect aligned(const QWidget* w, Qt::Alignment alignment, const QSize& size, const QRect& room)
{
    // The size is cut to the room, so a text that is too large does not also show up as leaving
    // its parent; the size checks report it instead. The layout direction mirrors left and right
    // where needed.
    return QStyle::alignedRect(w->layoutDirection(), alignment, size.boundedTo(room.size()), room);
}

// Labels of the kit are judged by the lines they report as visible, and plain ones by measuring
// the whole text. Both end by recording the aligned text area for the second pass.
void checkLabel(QLabel* label, QStringList& problems, QList<Text>& texts)
{
    const QString text = label->text();
    // A text cut on purpose keeps some of itself.
    if (!label->toolTip().isEmpty() && (text.isEmpty() || text == u"…"_s || text == u"..."_s))
        problems << describe(label) + u": «"_s + label->toolTip().left(40) + u"» is cut to nothing"_s;
    // Plain font metrics would measure the tags of a rich text as if they were letters, so such
    // labels get no size check and take no part in the overlap test.
    if (text.isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    checkFollows(label, text, problems);
    const QFontMetrics fm(label->font());
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const QString where = describe(label) + u' ' + quoted(text);

    // Lines break between words: a word wider than the label would be broken inside itself.
    if (label->wordWrap()) {
        static const QRegularExpression space(u"\\s+"_s);
        // In fractions of a pixel, as the lines are broken.
        const QFontMetricsF exact(label->font(), label);
        for (const QString& word : text.split(space, Qt::SkipEmptyParts))
            if (exact.horizontalAdvance(word) > room.width()) {
                problems << where + u": the word «%1» is %2 px wide, the label %3 px"_s.arg(word)
                                        .arg(exact.horizontalAdvance(word), 0, 'f', 1)
                                        .arg(room.width());
                // One word per label is enough to report the problem.
                break;
            }
    }
    if (auto* kitLabel = qobject_cast<kit::Label*>(label)) {
        const QStringList lines = kitLabel->visibleLines();
        const int limit = kitLabel->numberOfLines();
        // Cut on purpose: at the number of lines asked for, or, without a number, where the room
        // its owner gives it ends. Cut before its number of lines: the room is too small.
        if (kitLabel->isTruncated() && limit > 0 && lines.size() < limit)
            problems << where + u": %1 of its lines fit in %2 px"_s.arg(lines.size()).arg(room.height());
        if (room.height() + kSlack < fm.height())
            problems << where + u": a line is %1 px high, the label %2 px"_s.arg(fm.height()).arg(room.height());
        // The area is as wide as the widest visible line and one line spacing high for each of
        // them.
        int width = 0;
        for (const QString& line : lines)
            width = qMax(width, fm.horizontalAdvance(line));
        texts.append({label, aligned(label, label->alignment(),
                                     QSize(width, static_cast<int>(lines.size()) * fm.lineSpacing()), room)});
        return;
    }

    QSize needed;
    if (label->wordWrap()) {
        // The width is fixed to the room and the height practically unlimited, so the result tells
        // how high the wrapped text wants to be.
        needed =
            fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap | int(label->alignment()), text).size();
    } else {
        needed = fm.boundingRect(QRect(0, 0, 100000, 100000), int(label->alignment()), text).size();
        // The bounding box and the advance can differ, so the larger of the two counts.
        needed.setWidth(qMax(needed.width(), fm.horizontalAdvance(text)));
    }
    if (needed.width() > room.width() + kSlack)
        problems << where + u": %1 px wide, the label %2 px"_s.arg(needed.width()).arg(room.width());
    if (needed.height() > room.height() + kSlack)
        problems << where + u": %1 px high, the label %2 px"_s.arg(needed.height()).arg(room.height());
    texts.append({label, aligned(label, label->alignment(), needed, room)});
}

void checkButton(QAbstractButton* button, QStringList& problems, QList<Text>& texts)
{
    auto* kitButton = qobject_cast<kit::Button*>(button);
    const QString text = kitButton ? kitButton->currentTitle() : button->text();
    if (text.isEmpty())
        return;
    checkFollows(button, text, problems);
    const QFontMetrics fm(button->font());
    const QString where = describe(button) + u' ' + quoted(text);
    QRect room = button->rect();
    int widthRoom = room.width();
    if (kitButton) {
        room = room.marginsRemoved(kitButton->contentInsets());
        // The width comes from the button's own titleRoom(), while the height is what its content
        // insets leave.
        widthRoom = kitButton->titleRoom();
    }
    const int width = fm.horizontalAdvance(text);
    // A title too wide for one line is not yet a problem: it is measured again as wrapped text and
    // passes if those lines fit the inner area in both directions.
    if (width > widthRoom + kSlack) {
        // A kit button without an image draws a long title in more lines when its height holds them.
        const QRect lines =
            fm.boundingRect(QRect(0, 0, room.width(), 100000), Qt::AlignCenter | Qt::TextWordWrap, text);
        const bool inLines = kitButton && kitButton->currentImageName().isEmpty() && lines.width() <= room.width() &&
                             lines.height() <= room.height() + kSlack;
        if (!inLines)
            problems << where + u": %1 px wide, the button has %2 px"_s.arg(width).arg(widthRoom);
    }
    if (fm.height() > room.height() + kSlack)
        problems << where + u": %1 px high, the button has %2 px"_s.arg(fm.height()).arg(room.height());
    // The whole button is recorded, not just its title, so a neighbour's text anywhere over the
    // button counts as an overlap.
    texts.append({button, button->rect()});
}

void checkField(QLineEdit* field, QStringList& problems, QList<Text>& texts)
{
    // An empty field shows its placeholder, so that is what gets measured. displayText() is the
    // text as drawn, for example with a password masked.
    const QString text = field->text().isEmpty() ? field->placeholderText() : field->displayText();
    if (text.isEmpty())
        return;
    checkFollows(field, text, problems);
    const QFontMetrics fm(field->font());
    // What QLineEdit itself needs around a line: one pixel above and below, its text margins, its frame.
    const QMargins tm = field->textMargins();
    const int frame = field->hasFrame() ? 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
    // A field 30 px high without text margins and with a frame of 1 px leaves 30 - 2 - 2 = 26 px
    // for the line.
    const int room = field->contentsRect().height() - tm.top() - tm.bottom() - frame - 2;
    if (fm.height() > room + kSlack)
        problems << describe(field) + u' ' + quoted(text) +
                        u": a line is %1 px high, the field has %2 px"_s.arg(fm.height()).arg(room);
    // Typed text scrolls in its field; a text the app puts there from a picker must show whole.
    auto* kitField = qobject_cast<kit::TextField*>(field);
    // A read-only field or one with an input view is not typed into, so its text has to fit the
    // width. An empty one is left out, placeholder included.
    if ((field->isReadOnly() || (kitField && kitField->inputView())) && !field->text().isEmpty()) {
        // QLineEdit keeps two pixels beside the text.
        const int width = field->contentsRect().width() - tm.left() - tm.right() - frame - 4;
        if (fm.horizontalAdvance(field->text()) > width + kSlack)
            problems << describe(field) + u' ' + quoted(text) +
                            u": %1 px wide, the field has %2 px"_s.arg(fm.horizontalAdvance(field->text())).arg(width);
    }
    texts.append({field, field->rect()});
}

bool shown(const QWidget* w)
{
    // isVisible() is also false when an ancestor is hidden. A widget without any area has nothing
    // to measure.
    return w->isVisible() && w->width() > 0 && w->height() > 0;
}

// Lets the environment state which scaling the run is meant to have, so a run at the wrong scale
// is reported. An unset or empty variable skips the check, and differences up to 0.01 pass.
void expect(const char* variable, qreal actual, const QString& what, QStringList& problems)
{
    const QByteArray wanted = qgetenv(variable);
    if (wanted.isEmpty())
        return;
    if (std::abs(wanted.toDouble() - actual) > 0.01)
        problems << u"the screen's %1 is %2, %3 wanted (%4)"_s.arg(
            what, QString::number(actual), QString::fromLatin1(wanted), QString::fromLatin1(variable));
}

} // namespace

QStringList textFitProblems(QWidget* root)
{
    QStringList problems;
    expect("KESTROVA_EXPECT_TEXT_SCALE", screenScale(), u"text scale"_s, problems);
    expect("KESTROVA_EXPECT_PIXEL_RATIO", root->devicePixelRatioF(), u"device pixel ratio"_s, problems);

    QList<Text> texts;
    QList<QWidget*> all = root->findChildren<QWidget*>();
    // findChildren() leaves out the root itself, which may be a label or button too.
    all.prepend(root);
    for (QWidget* w : all) {
        if (!shown(w))
            continue;
        // The first matching class decides, and widgets of other kinds are not checked.
        if (auto* label = qobject_cast<QLabel*>(w))
            checkLabel(label, problems, texts);
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            checkButton(button, problems, texts);
        else if (auto* field = qobject_cast<QLineEdit*>(w))
            checkField(field, problems, texts);
    }

    for (qsizetype i = 0; i < texts.size(); ++i) {
        const Text& a = texts.at(i);
        QWidget* parent = a.widget->parentWidget();
        if (!parent)
            continue;
        // Siblings can be compared only in their parent's coordinates: an area at (2,3) in a
        // widget placed at (10,20) lies at (12,23) there.
        const QRect inParent = a.inked.translated(a.widget->pos());
        if (!a.inked.isEmpty() && !parent->rect().contains(inParent))
            problems << describe(a.widget) + u": the text reaches past its parent (%1,%2 %3x%4 in %5x%6)"_s.arg(
                                                 QString::number(inParent.x()), QString::number(inParent.y()),
                                                 QString::number(inParent.width()), QString::number(inParent.height()),
                                                 QString::number(parent->width()), QString::number(parent->height()));
        // Starting at i + 1 looks at each pair once and does not compare a text with itself.
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const Text& b = texts.at(j);
            if (b.widget->parentWidget() != parent)
                continue;
            if (inParent.intersects(b.inked.translated(b.widget->pos())))
                problems << describe(a.widget) + u" and "_s + b.widget->objectName() + u' ' +
                                QString::fromLatin1(b.widget->metaObject()->className()) + u": their texts overlap"_s;
        }
    }
    // Unnamed siblings of the same class share one path and can produce identical messages, which
    // are reported once.
    problems.removeDuplicates();
    return problems;
}
