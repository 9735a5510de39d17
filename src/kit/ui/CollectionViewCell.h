#pragma once

#include "kit/ui/View.h"

namespace kit {

class CollectionView;

// A cell of a collection view. Cells are made by the factory registered for their reuse
// identifier and handed out again for other items; prepareForReuse runs before that.
// A cell without controls of its own is a keyboard stop; Space or Enter on it is a tap.
// Its accessible name, unless set, is the text of its labels.
class CollectionViewCell : public View {
    Q_OBJECT
public:
    explicit CollectionViewCell(QWidget* parent = nullptr);

    QString reuseIdentifier() const { return m_reuseIdentifier; }
    CollectionView* collectionView() const;

    // Called before a cell is handed out for another item. The base does nothing.
    virtual void prepareForReuse() {}

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class CollectionView;
    QString m_reuseIdentifier;
    QPoint m_pressPosition;
    bool m_pressed = false;
};

} // namespace kit
