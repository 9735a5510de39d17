#pragma once

#include <QLabel>
#include <QStringList>

namespace kit {

// A plain-text label that wraps at word boundaries and, like the platform's label, shows at
// most numberOfLines lines (0: no limit) and no more lines than fit its height; when text is
// left over, the last line shown ends in "…". text() stays the whole text.
//
// A label whose text is cut - by its lines, or shortened by its owner (setFullText) - shows the
// whole text as its tool tip and in its accessible name.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);

    // Hides QLabel::setText to keep the tool tip in step.
    void setText(const QString& text);
    // The whole text when text() is a shortened form of it; empty: text() is whole.
    QString fullText() const { return m_fullText; }
    void setFullText(const QString& text);
    // Whether what is shown is less than the whole text.
    bool isCut() const;

    // The lines as drawn for the current size, and whether text was left out.
    QStringList visibleLines() const;
    bool isTruncated() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Lines {
        QStringList lines;
        bool truncated = false;
    };
    // maxHeight < 0: no height limit.
    Lines layoutLines(int width, int maxHeight) const;
    void updateWholeText();

    int m_numberOfLines = 1;
    QString m_fullText;
    QString m_autoToolTip;
    QString m_autoAccessibleName;
};

} // namespace kit
