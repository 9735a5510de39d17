#pragma once

#include <QLabel>
#include <QStringList>

namespace kit {

// A plain-text label that wraps at word boundaries and, like the platform's label, shows at
// most numberOfLines lines (0: no limit) and no more lines than fit its height; when text is
// left over, the last line shown ends in "…". text() stays the whole text.
class Label : public QLabel {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);

    // The lines as drawn for the current size, and whether text was left out.
    QStringList visibleLines() const;
    bool isTruncated() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Lines {
        QStringList lines;
        bool truncated = false;
    };
    // maxHeight < 0: no height limit.
    Lines layoutLines(int width, int maxHeight) const;

    int m_numberOfLines = 1;
};

} // namespace kit
