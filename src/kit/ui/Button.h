#pragma once

#include "kit/ui/Image.h"
#include "kit/ui/Layer.h"

#include <QAbstractButton>
#include <QHash>

#include <optional>

namespace kit {

// A push button with the platform's per-state look: title, title colour, image and
// background image (asset names) for the normal, highlighted, disabled and selected states.
// A state without its own value shows the normal one. Buttons take no keyboard focus unless a
// screen gives them a focus policy (Qt::TabFocus: reached with Tab, a tap leaves the focus where it
// is); a focused one is pressed with Space, Return or Enter. The background image is stretched
// over the button; the image and the title sit side by side in the middle.
//
// Keyboard: Tab reaches the button (a click does not take the focus), Space and Enter press
// it; arrow keys go on to the view around it. Its accessible name is its title or, for a
// picture alone, what the picture stands for (see Accessibility), unless one is set.
class Button : public QAbstractButton {
    Q_OBJECT
public:
    enum class State { normal, highlighted, disabled, selected };

    explicit Button(QWidget* parent = nullptr);
    explicit Button(const QString& title, QWidget* parent = nullptr);

    void setTitle(const QString& title, State state = State::normal);
    QString title(State state = State::normal) const;
    void setTitleColor(const QColor& color, State state = State::normal);
    QColor titleColor(State state = State::normal) const;

    // Images by asset name; an empty name removes the state's image.
    void setImage(const QString& name, State state = State::normal);
    void setImage(const Image& image, State state = State::normal);
    QString imageName(State state = State::normal) const;
    Image image(State state = State::normal) const;
    void setBackgroundImage(const QString& name, State state = State::normal);
    QString backgroundImageName(State state = State::normal) const;

    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    qreal cornerRadius() const;
    void setCornerRadius(qreal radius);
    Layer* layer() { return Layer::of(this); }

    // Tints the image when set (template rendering); none draws it in its own colours.
    std::optional<QColor> tintColor() const { return m_tint; }
    void setTintColor(const std::optional<QColor>& color);
    void setImageSize(const QSize& size); // default: the image's natural size, fitted
    void setContentInsets(const QMargins& insets);
    QMargins contentInsets() const { return m_insets; }
    // The width the current title may take beside the image; a longer title is cut with "…",
    // unless the button is tall enough to hold it in more lines (a larger text size).
    int titleRoom() const;
    // Whether the current title is drawn in more than one line, and the height a button of this
    // width needs for its title to show whole that way (at least one line and the insets).
    bool wrapsTitle() const;
    int heightForTitle(int width) const;
    // A button in a layout that grows in height to hold its title in more lines (heightForTitle);
    // off by default.
    void setGrowsWithTitle(bool grows);
    // The accessible name while the button shows no title (its image alone, a bar button made
    // compact); empty: what its image shows. A name the owner set stays.
    void setUntitledName(const QString& name);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    State currentState() const;
    // What the button shows right now, after the fallbacks.
    QString currentTitle() const;
    QColor currentTitleColor() const;
    QString currentImageName() const;
    QString currentBackgroundImageName() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateAccessibleName();
    QSize drawnImageSize(const Image& image) const; // fitted into the content rect
    template <class T> static T pick(const QHash<State, T>& values, State state, const T& fallback);
    bool hasOwn(State state) const;

    QHash<State, QString> m_titles;
    QHash<State, QColor> m_titleColors;
    QHash<State, Image> m_images;
    QHash<State, QString> m_backgroundNames;
    QHash<State, Image> m_backgrounds;
    std::optional<QColor> m_tint;
    QSize m_imageSize;
    QMargins m_insets{6, 4, 6, 4};
    bool m_selected = false;
    bool m_growsWithTitle = false;
    QString m_autoAccessibleName;
    QString m_untitledName;
};

} // namespace kit
