/*
 * Draws and measures a push button whose title, colours and pictures may differ by state. Setters
 * fill one table per property, and pick() reads them with a fall back to the normal state, both
 * for painting and for the current...() getters. Measuring uses the normal state alone, so
 * pressing or disabling the button does not move its neighbours. Background, corner and border
 * live in the attached layer, which paintEvent() draws around the content. Titles and pictures
 * also feed the accessible name, which is worked out again whenever one of them changes.
 */
#include "kit/ui/Button.h"

#include "kit/ui/Accessibility.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/FocusRing.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Images.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace kit {

namespace {
constexpr int kImageTitleSpacing = 6;
}

Button::Button(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    FocusRing::install();
    Accessibility::install();
    // paintEvent() draws the layer's background and border itself, so that the content can go
    // between them.
    Layer::of(this)->setPaintedByView(true);
    m_titleColors.insert(State::normal, Colors::systemBlue());
    QFont f = font();
    Fonts::setSize(f, 16);
    setFont(f);
}

Button::Button(const QString& title, QWidget* parent) : Button(parent)
{
    setTitle(title);
}

// Looks for the state's own value, then the normal one, then `fallback`. With only a normal title
// set, a disabled button shows that title. An entry that exists wins even when its value is an
// empty string.
template <class T> T Button::pick(const QHash<State, T>& values, State state, const T& fallback)
{
    auto it = values.constFind(state);
    if (it != values.constEnd())
        return *it;
    it = values.constFind(State::normal);
    return it != values.constEnd() ? *it : fallback;
}

void Button::setTitle(const QString& title, State state)
{
    // Null and empty differ: a null title removes the entry, so the state falls back to the normal
    // title, while an empty one is stored and makes the state show no title.
    if (title.isNull())
        m_titles.remove(state);
    else
        m_titles.insert(state, title);
    if (state == State::normal)
        setText(title);
    updateAccessibleName();
    updateGeometry();
    update();
}

QString Button::title(State state) const
{
    return m_titles.value(state);
}

void Button::setTitleColor(const QColor& color, State state)
{
    // An invalid colour clears the entry. Cleared for the normal state, the text falls back to
    // system blue in states without a colour of their own.
    if (color.isValid())
        m_titleColors.insert(state, color);
    else
        m_titleColors.remove(state);
    update();
}

QColor Button::titleColor(State state) const
{
    return m_titleColors.value(state);
}

void Button::setImage(const QString& name, State state)
{
    // An empty name becomes a null image, which the other overload takes as a request to remove
    // the state's entry.
    setImage(name.isEmpty() ? Image() : Images::named(name), state);
}

void Button::setImage(const Image& image, State state)
{
    if (image.isNull())
        m_images.remove(state);
    else
        m_images.insert(state, image);
    updateAccessibleName();
    updateGeometry();
    update();
}

QString Button::imageName(State state) const
{
    return m_images.value(state).name();
}

Image Button::image(State state) const
{
    return m_images.value(state);
}

void Button::setBackgroundImage(const QString& name, State state)
{
    if (name.isEmpty()) {
        m_backgroundNames.remove(state);
        m_backgrounds.remove(state);
    } else {
        // The name and the picture are stored and removed together, so the name getters agree with
        // what is painted.
        m_backgroundNames.insert(state, name);
        m_backgrounds.insert(state, Images::named(name));
    }
    update();
}

QString Button::backgroundImageName(State state) const
{
    return m_backgroundNames.value(state);
}

QColor Button::backgroundColor() const
{
    const Layer* layer = Layer::find(this);
    return layer ? layer->backgroundColor() : QColor();
}

void Button::setBackgroundColor(const QColor& color)
{
    layer()->setBackgroundColor(color);
}

qreal Button::cornerRadius() const
{
    const Layer* layer = Layer::find(this);
    return layer ? layer->cornerRadius() : 0;
}

void Button::setCornerRadius(qreal radius)
{
    layer()->setCornerRadius(radius);
}

void Button::setTintColor(const std::optional<QColor>& color)
{
    m_tint = color;
    update();
}

void Button::setImageSize(const QSize& size)
{
    m_imageSize = size;
    updateGeometry();
    update();
}

void Button::setContentInsets(const QMargins& insets)
{
    m_insets = insets;
    updateGeometry();
    update();
}

void Button::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

Button::State Button::currentState() const
{
    // The order decides when several conditions hold: disabled wins over pressed, and pressed over
    // selected. A selected button being held down is therefore highlighted, and returns to
    // selected on release.
    if (!isEnabled())
        return State::disabled;
    if (isDown())
        return State::highlighted;
    if (m_selected)
        return State::selected;
    return State::normal;
}

QString Button::currentTitle() const
{
    return pick(m_titles, currentState(), QString());
}

QColor Button::currentTitleColor() const
{
    return pick(m_titleColors, currentState(), Colors::systemBlue());
}

QString Button::currentImageName() const
{
    return pick(m_images, currentState(), Image()).name();
}

QString Button::currentBackgroundImageName() const
{
    return pick(m_backgroundNames, currentState(), QString());
}

bool Button::hasOwn(State state) const
{
    // Titles are left out on purpose of the dimming rule: a disabled state with only its own title
    // still counts as having no look of its own and is dimmed.
    return m_titleColors.contains(state) || m_images.contains(state) || m_backgrounds.contains(state);
}

QSize Button::sizeHint() const
{
    const Image img = pick(m_images, State::normal, Image());
    // The size set by setImageSize() replaces the picture's natural one. For a 24 x 24 image, a
    // title 50 wide and 20 high, and insets of 8 left and right, the width is 52 + 24 + 6 + 16 =
    // 98, and the height of 24 is raised to the minimum of 30.
    const QSize imageSize = img.isNull() ? QSize() : (m_imageSize.isValid() ? m_imageSize : img.size().toSize());
    const QString t = pick(m_titles, State::normal, QString());
    const QFontMetrics fm(font());
    int w = 0;
    int h = 0;
    if (!t.isEmpty()) {
        w += fm.horizontalAdvance(t) + 2; // whole-pixel advance can fall short of the drawn text
        h = fm.height();
    }
    if (imageSize.isValid()) {
        w += imageSize.width() + (t.isEmpty() ? 0 : kImageTitleSpacing);
        h = qMax(h, imageSize.height());
    }
    return QSize(w + m_insets.left() + m_insets.right(), qMax(h + m_insets.top() + m_insets.bottom(), 30));
}

QSize Button::minimumSizeHint() const
{
    // Lets a layout squeeze the button below its size hint; the title is then wrapped or elided
    // and the image scaled down.
    return QSize(0, 0);
}

void Button::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const State state = currentState();
    Layer* lay = Layer::of(this);
    // Painted before the opacity and the clip are set, so the layer's background keeps full
    // strength when the content is dimmed.
    lay->paintBackground(p, bounds);

    // A state without its own look shows the normal one, dimmed while pressed or disabled.
    const bool dim = (state == State::highlighted || state == State::disabled) && !hasOwn(state);
    p.save();
    if (dim)
        p.setOpacity(state == State::highlighted ? 0.55 : 0.45);
    // Keeps the background picture and the content inside the rounded corners. The restore()
    // before paintBorder() lifts both clip and opacity, so the border is drawn whole and undimmed.
    p.setClipPath(lay->outline(bounds));

    const Image background = pick(m_backgrounds, state, Image());
    if (!background.isNull())
        background.draw(&p, bounds);

    const Image img = pick(m_images, state, Image());
    const QString t = pick(m_titles, state, QString());
    const QRect content = rect().marginsRemoved(m_insets);
    const QSize imageSize = drawnImageSize(img);
    const QFontMetrics fm(font());
    const int spacing = (!img.isNull() && !t.isEmpty()) ? kImageTitleSpacing : 0;
    const int available = content.width() - (imageSize.isValid() ? imageSize.width() : 0) - spacing;
    // A wrapped title has no image beside it, so it is centred in the whole content area. This
    // path leaves early and has to restore the painter and draw the border itself.
    if (wrapsTitle()) {
        p.setPen(pick(m_titleColors, state, Colors::systemBlue()));
        p.setFont(font());
        p.drawText(content, Qt::AlignCenter | Qt::TextWordWrap, t);
        p.restore();
        lay->paintBorder(p, bounds);
        return;
    }
    const QString shown = t.isEmpty() ? t : fm.elidedText(t, Qt::ElideRight, qMax(0, available));
    const int titleWidth = shown.isEmpty() ? 0 : fm.horizontalAdvance(shown);
    const int total = (imageSize.isValid() ? imageSize.width() : 0) + spacing + titleWidth;
    // Image, gap and title are centred as one group. In a content area 100 wide, a 24 wide image
    // and a 40 wide title make 70, so the image starts 15 from the left and the title 45.
    int x = content.left() + (content.width() - total) / 2;
    if (imageSize.isValid()) {
        const QRectF target(x, content.top() + (content.height() - imageSize.height()) / 2.0, imageSize.width(),
                            imageSize.height());
        img.draw(&p, target, m_tint ? *m_tint : QColor());
        x += imageSize.width() + spacing;
    }
    if (!shown.isEmpty()) {
        p.setPen(pick(m_titleColors, state, Colors::systemBlue()));
        p.setFont(font());
        p.drawText(QRect(x, content.top(), titleWidth + 1, content.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    p.restore();
    lay->paintBorder(p, bounds);
}

QSize Button::drawnImageSize(const Image& image) const
{
    if (image.isNull())
        return QSize();
    const QRect content = rect().marginsRemoved(m_insets);
    const QSizeF natural = m_imageSize.isValid() ? QSizeF(m_imageSize) : image.size();
    // Shrinks the image to fit the content but does not enlarge it, because the bound is at most
    // the natural size. A 40 x 20 image in a 30 x 30 area is bounded to 30 x 20 and, keeping its
    // proportions, drawn at 30 x 15.
    return natural.scaled(QSizeF(content.size()).boundedTo(natural), Qt::KeepAspectRatio).toSize();
}

int Button::titleRoom() const
{
    const State state = currentState();
    const Image img = pick(m_images, state, Image());
    const QSize imageSize = drawnImageSize(img);
    const int spacing = (!img.isNull() && !pick(m_titles, state, QString()).isEmpty()) ? kImageTitleSpacing : 0;
    // The same sum as `available` in paintEvent(), so the two must change together. It is not
    // clamped: an image as wide as the content, with a title beside it, gives -6.
    return rect().marginsRemoved(m_insets).width() - (imageSize.isValid() ? imageSize.width() : 0) - spacing;
}

bool Button::wrapsTitle() const
{
    const State state = currentState();
    const QString t = pick(m_titles, state, QString());
    if (t.isEmpty() || !pick(m_images, state, Image()).isNull())
        return false;
    const QFontMetrics fm(font());
    const QRect content = rect().marginsRemoved(m_insets);
    // A title that fits on one line takes the ordinary path.
    if (fm.horizontalAdvance(t) <= content.width())
        return false;
    // The tall rectangle leaves the height open, so the result is what the wrapped text really
    // needs at this width.
    const QRect needed = fm.boundingRect(QRect(0, 0, content.width(), 100000), Qt::AlignCenter | Qt::TextWordWrap, t);
    // A single word wider than the content, or more lines than the height holds, fails here, and
    // paintEvent() then shows one elided line instead of cut-off text.
    return needed.width() <= content.width() && needed.height() <= content.height();
}

int Button::heightForTitle(int width) const
{
    const QString t = pick(m_titles, State::normal, QString());
    const QFontMetrics fm(font());
    const int room = qMax(0, width - m_insets.left() - m_insets.right());
    const int lines = t.isEmpty()
                          ? fm.height()
                          : fm.boundingRect(QRect(0, 0, room, 100000), Qt::AlignCenter | Qt::TextWordWrap, t).height();
    // At least one line high, even without a title. Text that wraps to a height of 40, with insets
    // of 10 above and below, gives 60.
    return qMax(lines, fm.height()) + m_insets.top() + m_insets.bottom();
}

void Button::setGrowsWithTitle(bool grows)
{
    // The flag also switches hasHeightForWidth() and heightForWidth(), through which a layout
    // learns the wrapped height. Both size policies are overwritten either way, so an owner's own
    // policy has to be set after this call.
    m_growsWithTitle = grows;
    // Narrower than the one-line title (it wraps), and taller than the one line's size hint.
    QSizePolicy policy = sizePolicy();
    policy.setHorizontalPolicy(grows ? QSizePolicy::Preferred : QSizePolicy::Minimum);
    policy.setVerticalPolicy(grows ? QSizePolicy::Minimum : QSizePolicy::Fixed);
    setSizePolicy(policy);
    updateGeometry();
}

bool Button::hasHeightForWidth() const
{
    return m_growsWithTitle;
}

int Button::heightForWidth(int width) const
{
    return m_growsWithTitle ? heightForTitle(width) : QAbstractButton::heightForWidth(width);
}

void Button::setUntitledName(const QString& name)
{
    m_untitledName = name;
    updateAccessibleName();
}

void Button::updateAccessibleName()
{
    // A name set by the owner stays.
    if (accessibleName() != m_autoAccessibleName)
        return;
    // The first name that is not empty wins: the normal title, then the untitled name, then the
    // one known for the normal picture. Other states do not count, so the name stays the same
    // while the button is pressed.
    QString name = pick(m_titles, State::normal, QString());
    if (name.isEmpty())
        name = m_untitledName;
    if (name.isEmpty())
        name = Accessibility::nameForImage(pick(m_images, State::normal, Image()).name());
    // Remembered so that the next call can tell this name from one set by the owner; without it
    // the first automatic name would stay for good.
    m_autoAccessibleName = name;
    setAccessibleName(name);
}

void Button::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    const bool press = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
    // Checked before the other branches, so that Space, which the base class handles, is stopped
    // too. Accepting the event keeps it from going on to the parent.
    if (press && FocusChain::isCovered(this)) {
        event->accept(); // out of reach, as for a tap
        return;
    }
    // These keys click at once on the press, and repeats from a held key do not click again. Space
    // goes on to the base class, which shows the button pressed and clicks on release.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select) && !event->isAutoRepeat()) {
        if (isEnabled())
            click();
        event->accept();
        return;
    }
    // The base class would use the arrows to move the focus between buttons itself, so they are
    // turned away before reaching it.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        event->ignore(); // the list or the screen around the button moves on
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void Button::changeEvent(QEvent* event)
{
    // currentState() reads the enabled flag at each paint, so a repaint is enough; the size hint
    // does not depend on it.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

} // namespace kit
