#pragma once

#include "journal/Filter.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/CollectionViewDataSource.h"

#include <QList>

class ClearFilterProtocol;

// A bar of removable chips over a screen's content (the journal's filters, the rule editor's
// barriers): the chips wrap into as many rows as they need, each chip at most as wide as the bar's
// inside (its text is then cut), and the bar is as tall as its rows. A chip's remove button asks
// the remover to drop the chip's filter.
class ChipBar : public kit::CollectionView, public kit::CollectionViewDataSource {
    Q_OBJECT
public:
    static constexpr int kInset = 8;   // around the chips
    static constexpr int kSpacing = 6; // between chips and between rows

    explicit ChipBar(ClearFilterProtocol* remover, QWidget* parent = nullptr);

    QList<Filter> chips() const { return m_chips; }
    // Shows these chips; the bar's height follows on the next turn of the main loop.
    void setChips(const QList<Filter>& chips);
    // The height the rows of chips take, as last measured.
    int barHeight() const { return m_barHeight; }
    // How the chips' remove buttons take the focus.
    void setRemoveFocusPolicy(Qt::FocusPolicy policy) { m_removeFocus = policy; }

    int numberOfItemsInSection(kit::CollectionView* collectionView, int section) override;
    kit::CollectionViewCell* cellForItemAt(kit::CollectionView* collectionView,
                                           const kit::IndexPath& indexPath) override;

Q_SIGNALS:
    // The bar took a new height for its rows.
    void barHeightChanged(int height);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    ClearFilterProtocol* m_remover;
    QList<Filter> m_chips;
    int m_barHeight = 0;
    int m_laidOutWidth = -1;
    Qt::FocusPolicy m_removeFocus = Qt::StrongFocus;
};
