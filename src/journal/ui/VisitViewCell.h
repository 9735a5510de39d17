#pragma once

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/ImageZoomView.h"

#include <QPointer>
#include <QUrl>
#include <memory>

class QGridLayout;
class QLabel;
class Visit;
class VisitsViewController;

namespace kit {
class ActivityIndicator;
class ImageView;
class TapGestureRecognizer;
} // namespace kit

// One row of the journal: the photograph (or the logo), the moment, the device, the direction,
// the car number and the source. Under the reuse identifier "loading_cell" the same class is the
// row with a spinner shown while the next page loads.
class VisitViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier;        // "VisitViewCell"
    static const QString loadingReuseIdentifier; // "loading_cell"

    explicit VisitViewCell(QWidget* parent = nullptr);
    ~VisitViewCell() override;

    std::shared_ptr<Visit> visit() const { return m_visit; }
    void setVisit(const std::shared_ptr<Visit>& visit) { m_visit = visit; }
    kit::ImageView* iconVisit() const { return m_iconVisit; }
    QLabel* txtDate() const { return m_txtDate; }
    QLabel* txtDeviceName() const { return m_txtDeviceName; }
    QLabel* txtDirection() const { return m_txtDirection; }
    QLabel* txtCarNumber() const { return m_txtCarNumber; }
    QLabel* txtSource() const { return m_txtSource; }
    kit::ActivityIndicator* actIndicator() const { return m_actIndicator; }
    // The full-screen view of the photograph shown, made when first asked for; null under the logo.
    kit::ImageZoomView* mediaZoom() const;
    VisitsViewController* viewController() const;
    // The badge laid over a photograph, or null.
    kit::ImageView* magnifier() const { return m_magnifier; }
    // The address of the photograph shown or being fetched; empty when the logo stays.
    QUrl photoUrl() const { return m_photoUrl; }

    // Fills the row for a visit of the screen.
    void configure(const std::shared_ptr<Visit>& visit, VisitsViewController* screen);
    // The spinner row.
    void configureLoading();
    // "showImageWithSender:": the photograph full screen.
    void showImage();

    // A line along the bottom (or top) edge of the given colour and thickness.
    void addLine(bool bottom, const QColor& color, qreal width);

    void prepareForReuse() override;

    static QSize thumbnailSize() { return QSize(96, 96); }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showLogo();
    void showPhoto(const QImage& image);
    void fitLabels();

    std::shared_ptr<Visit> m_visit;
    kit::ImageView* m_iconVisit;
    QLabel* m_txtDate;
    QLabel* m_txtDeviceName;
    QLabel* m_txtDirection;
    QLabel* m_txtCarNumber;
    QLabel* m_txtSource;
    kit::ActivityIndicator* m_actIndicator;
    mutable QPointer<kit::ImageZoomView> m_mediaZoom;
    QPointer<VisitsViewController> m_viewController;
    kit::ImageView* m_magnifier = nullptr;
    kit::TapGestureRecognizer* m_tap;
    QGridLayout* m_cellLayout;
    QWidget* m_line = nullptr;
    QUrl m_photoUrl;
};
