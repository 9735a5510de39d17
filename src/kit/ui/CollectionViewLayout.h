#pragma once

#include "kit/ui/IndexPath.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace kit {

class CollectionView;

// Places the items of a collection view. prepare() works out every frame for the current
// data and width; the view then asks for the frames in its visible rectangle.
class CollectionViewLayout : public QObject {
    Q_OBJECT
public:
    struct Attributes {
        IndexPath indexPath;
        QRectF frame;
    };

    explicit CollectionViewLayout(QObject* parent = nullptr) : QObject(parent) {}

    CollectionView* collectionView() const;

    virtual void prepare() = 0;
    // The last section has items from firstNew on that the layout has not seen, and nothing else
    // changed: places only what that needs and returns true, or returns false for a whole prepare().
    virtual bool prepareAppended(int /*section*/, int /*firstNew*/) { return false; }
    virtual QSizeF collectionViewContentSize() const = 0;
    virtual QList<Attributes> layoutAttributesForElements(const QRectF& rect) const = 0;
    virtual std::optional<QRectF> frameForItem(const IndexPath& indexPath) const = 0;

    // The layout's frames no longer hold; the view prepares it again before its next pass.
    void invalidateLayout();

private:
    friend class CollectionView;
    QPointer<QObject> m_collectionView; // the CollectionView that owns the layout
};

} // namespace kit
