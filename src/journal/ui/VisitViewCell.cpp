/*
 * Draws one row of the visit list: a thumbnail with five text lines beside it, or a spinner while
 * more is loading. configure and configureLoading switch the same widgets between these two forms,
 * since cells are reused. The picture area has two states, set by showLogo and showPhoto;
 * m_magnifier exists only in the photograph state and so serves as its mark for the keyboard and
 * for zooming. Pictures come from PhotoLoader and may arrive late, so they are checked against the
 * current address and visit before they are shown.
 */
#include "journal/ui/VisitViewCell.h"

#include "exchange/Helper.h"
#include "journal/Visit.h"
#include "journal/ui/PhotoLoader.h"
#include "journal/ui/VisitsViewController.h"
#include "kit/ui/ActivityIndicator.h"
#include "kit/ui/Colors.h"
#include "kit/ui/FocusChain.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Image.h"
#include "kit/ui/ImageView.h"
#include "kit/ui/ImageZoomView.h"
#include "kit/ui/TapGestureRecognizer.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>

const QString VisitViewCell::reuseIdentifier = QStringLiteral("VisitViewCell");
const QString VisitViewCell::loadingReuseIdentifier = QStringLiteral("loading_cell");

namespace {
constexpr int kMargin = 11;
constexpr int kPhotoToText = 12;
constexpr int kLineHeight = 19;
constexpr int kBadge = 28;
} // namespace

VisitViewCell::VisitViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_iconVisit(new kit::ImageView(this)),
      m_txtDate(new QLabel(this)),
      m_txtDeviceName(new QLabel(this)),
      m_txtDirection(new QLabel(this)),
      m_txtCarNumber(new QLabel(this)),
      m_txtSource(new QLabel(this)),
      m_actIndicator(new kit::ActivityIndicator(kit::ActivityIndicator::Style::large, this))
{
    setObjectName(reuseIdentifier);
    setBackgroundColor(Qt::white);
    m_iconVisit->setObjectName(QStringLiteral("iconVisit"));
    m_iconVisit->layer()->setCornerRadius(6);
    m_iconVisit->setAccessibleName(tr("Фотография"));
    m_tap = new kit::TapGestureRecognizer(m_iconVisit, [this] { showImage(); });
    // Stays off until showPhoto, because the logo cannot be enlarged.
    m_tap->setEnabled(false);
    const QList<std::pair<QLabel*, const char*>> labels{{m_txtDate, "txtDate"},
                                                        {m_txtDeviceName, "txtDeviceName"},
                                                        {m_txtDirection, "txtDirection"},
                                                        {m_txtCarNumber, "txtCarNumber"},
                                                        {m_txtSource, "txtSource"}};
    for (const auto& [label, name] : labels) {
        label->setObjectName(QString::fromLatin1(name));
        // Clicks on the text pass through to the row itself.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = label->font();
        kit::Fonts::setSize(font, 14);
        label->setFont(font);
    }
    QFont bold = m_txtDate->font();
    bold.setBold(true);
    m_txtDate->setFont(bold);
    m_actIndicator->setObjectName(QStringLiteral("actIndicator"));
    m_actIndicator->setColor(kit::Colors::gray());
    m_actIndicator->setHidesWhenStopped(true);
    m_actIndicator->stopAnimating();

    // The photograph on the left, the five lines beside it, centred in the row; the badge in the
    // middle of the photograph.
    m_iconVisit->setFixedSize(thumbnailSize());
    // Empty for now; showPhoto finds it through m_iconVisit->layout() to centre the magnifier.
    auto* badge = new QVBoxLayout(m_iconVisit);
    badge->setContentsMargins(0, 0, 0, 0);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(0);
    for (QLabel* label : {m_txtDate, m_txtDeviceName, m_txtDirection, m_txtCarNumber, m_txtSource}) {
        // The row's width decides the lines' width; a text too wide is fitted or cut (fitLabels).
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The height follows the text scale, so larger letters are not cut off at the top and
        // bottom.
        label->setFixedHeight(kit::Fonts::scaled(kLineHeight));
        lines->addWidget(label);
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(kMargin, 0, kMargin, 0);
    row->setSpacing(kPhotoToText);
    row->addWidget(m_iconVisit, 0, Qt::AlignVCenter);
    row->addLayout(lines, 1);
    row->setAlignment(lines, Qt::AlignVCenter);

    // The spinner of the loading row and the separator line lie over the row.
    m_cellLayout = new QGridLayout(this);
    m_cellLayout->setContentsMargins(0, 0, 0, 0);
    m_cellLayout->addLayout(row, 0, 0);
    m_cellLayout->addWidget(m_actIndicator, 0, 0, Qt::AlignCenter);
}

void VisitViewCell::keyPressEvent(QKeyEvent* event)
{
    // A row with its photograph: Enter or Space opens it as a tap on the picture does.
    const int key = event->key();
    // The magnifier stands for a photograph being shown. Auto-repeat is ignored so that a held key
    // does not open the picture again and again; keys not handled here go on to the base class.
    if (m_magnifier && hasFocus() && !event->isAutoRepeat() &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && !kit::FocusChain::isCovered(this)) {
        event->accept();
        showImage();
        return;
    }
    kit::CollectionViewCell::keyPressEvent(event);
}

VisitViewCell::~VisitViewCell()
{
    // showImage may have moved the zoom view to the window, and then Qt does not delete it
    // together with this cell. While it is still a child, the normal child deletion takes care of
    // it.
    if (m_mediaZoom && m_mediaZoom->parentWidget() != this)
        m_mediaZoom->deleteLater();
}

VisitsViewController* VisitViewCell::viewController() const
{
    return m_viewController;
}

// Fills the row for a visit, starting from whatever the reused cell showed before. With a null
// visit it brings the widgets back and stops there, leaving texts and picture as they were.
void VisitViewCell::configure(const std::shared_ptr<Visit>& visit, VisitsViewController* screen)
{
    m_viewController = screen;
    m_visit = visit;
    m_actIndicator->stopAnimating();
    // Undoes the hiding done by configureLoading.
    for (QLabel* label : {m_txtDate, m_txtDeviceName, m_txtDirection, m_txtCarNumber, m_txtSource})
        label->show();
    m_iconVisit->show();
    if (!visit)
        return;

    // A zero date counts as missing and gets the placeholder text below.
    const QString date = visit->date() ? Helper::formatTimestamp(visit->date()) : QString();
    m_txtDate->setText(date.isEmpty() ? tr("Дата посещения не указана") : date);
    m_txtDeviceName->setText(visit->deviceName().isEmpty() ? tr("Имя устройства не указано") : visit->deviceName());
    m_txtDirection->setText(visit->directionOut() ? tr("Выезд") : tr("Въезд"));
    m_txtCarNumber->setText(visit->carNumber().isEmpty() ? tr("Номер не указан") : visit->carNumber());
    // Any source other than "app" is shown as the barrier.
    m_txtSource->setText(visit->source() == QStringLiteral("app") ? tr("Приложение") : tr("Шлагбаум"));
    // Joins the five lines into one name, placeholders included, so that a screen reader reads the
    // row as a whole.
    setAccessibleName(QStringList{m_txtDate->text(), m_txtDeviceName->text(), m_txtDirection->text(),
                                  m_txtCarNumber->text(), m_txtSource->text()}
                          .join(QStringLiteral(", ")));
    // The labels must have their final widths before fitLabels measures the texts against them.
    layout()->activate();
    fitLabels();

    // A photograph outside the service's origin is never fetched: the logo stays.
    const std::optional<QUrl> url = visit->photoExist() ? visit->photoUrl() : std::nullopt;
    // Comes before the early return, so a visit without a photograph does not keep the picture of
    // the previous one.
    showLogo();
    if (!url)
        return;
    m_photoUrl = *url;
    // The loader counts in device pixels: a thumbnail of 60 x 60 at a ratio of 2 would be asked
    // for as 120 x 120.
    const QSize size = thumbnailSize() * devicePixelRatioF();
    // Looked up directly although load checks the cache too: load delivers a hit through the main
    // queue, and the logo could flash up before it.
    const QImage cached = PhotoLoader::shared().cached(*url, size);
    if (!cached.isNull()) {
        showPhoto(cached);
        return;
    }
    // The cell may show another visit by the time the picture arrives.
    PhotoLoader::shared().load(*url, size, this,
                               [this, wanted = *url, asked = std::weak_ptr<Visit>(visit)](const QImage& image) {
                                   // The address catches a cell that has moved on or gone back to
                                   // the logo; the visit catches another one with the same
                                   // address. The weak pointer lets a visit go while its picture
                                   // is on the way.
                                   if (image.isNull() || m_photoUrl != wanted || asked.lock() != m_visit)
                                       return;
                                   showPhoto(image);
                               });
}

void VisitViewCell::configureLoading()
{
    m_visit.reset();
    // Also forgets the photograph's address, so a picture still on its way cannot turn up in the
    // loading row.
    showLogo();
    for (QLabel* label : {m_txtDate, m_txtDeviceName, m_txtDirection, m_txtCarNumber, m_txtSource})
        label->hide();
    m_iconVisit->hide();
    setBackgroundColor(Qt::white);
    setAccessibleName(tr("Загрузка"));
    m_actIndicator->startAnimating();
}

void VisitViewCell::fitLabels()
{
    // At a large text size the date and time would be cut at the time, which is what the row is read
    // for: they take a smaller font first (the same in every row). The other lines are cut.
    kit::Fonts::shrinkToFit(m_txtDate);
    for (QLabel* label : {m_txtDate, m_txtDeviceName, m_txtDirection, m_txtCarNumber, m_txtSource})
        kit::Fonts::fitText(label);
}

// Returns the picture area to its resting state and takes back everything showPhoto sets.
// configure, configureLoading and prepareForReuse rely on it to remove the traces of the previous
// visit.
void VisitViewCell::showLogo()
{
    // An empty address no longer matches the one a pending load was asked for, so its result is
    // dropped.
    m_photoUrl = QUrl();
    m_iconVisit->setImageNamed(QStringLiteral("ic_logo"));
    m_iconVisit->setContentMode(kit::ImageView::ContentMode::center);
    m_iconVisit->setUserInteractionEnabled(false);
    m_iconVisit->setCursor(Qt::ArrowCursor);
    m_tap->setEnabled(false);
    setAccessibleDescription(QString());
    delete m_magnifier;
    m_magnifier = nullptr;
    // This also removes a zoom view that is still open over the window. It is deleted later, as it
    // may be in the middle of handling an event.
    if (m_mediaZoom)
        m_mediaZoom->deleteLater();
    m_mediaZoom = nullptr;
}

void VisitViewCell::showPhoto(const QImage& image)
{
    m_iconVisit->setImage(kit::Image::fromImage(image));
    // The loader's image covers the thumbnail and may exceed it on one side; filling cuts the
    // excess instead of leaving empty strips.
    m_iconVisit->setContentMode(kit::ImageView::ContentMode::scaleAspectFill);
    // Calling this twice without showLogo in between keeps the one badge.
    if (!m_magnifier) {
        m_magnifier = new kit::ImageView(QStringLiteral("ic_magnify_plus"), m_iconVisit);
        m_magnifier->setObjectName(QStringLiteral("magnifier"));
        m_magnifier->setContentMode(kit::ImageView::ContentMode::scaleAspectFit);
        m_magnifier->setTintColor(kit::Colors::white());
        m_magnifier->setFixedSize(kBadge, kBadge);
        m_iconVisit->layout()->addWidget(m_magnifier);
        m_iconVisit->layout()->setAlignment(m_magnifier, Qt::AlignCenter);
    }
    m_magnifier->show();
    setAccessibleDescription(tr("Фотография: Enter или пробел, чтобы увеличить"));
    // The zoom view of an earlier photograph goes; a new one is made when the photograph is opened.
    if (m_mediaZoom)
        m_mediaZoom->deleteLater();
    m_mediaZoom = nullptr;
    m_tap->setEnabled(true);
    m_iconVisit->setUserInteractionEnabled(true);
    m_iconVisit->setCursor(Qt::PointingHandCursor);
}

kit::ImageZoomView* VisitViewCell::mediaZoom() const
{
    // Made on first use, so rows that are never opened cost no zoom view. The result is null while
    // the logo is shown.
    if (!m_mediaZoom && m_magnifier)
        m_mediaZoom = new kit::ImageZoomView(m_iconVisit, 0.5, const_cast<VisitViewCell*>(this));
    return m_mediaZoom;
}

void VisitViewCell::showImage()
{
    // This call also creates the view, which the lines below use through m_mediaZoom.
    if (!mediaZoom())
        return;
    if (m_viewController)
        m_mediaZoom->setParent(m_viewController->window());
    m_mediaZoom->present();
    // The thumbnail shows at once; the photograph at full size replaces it when it is there.
    QPointer<kit::ImageZoomView> zoom = m_mediaZoom;
    // The empty size asks for the natural size, which has its own cache entry beside the
    // thumbnail. The zoom view is the receiver, so nothing is delivered once it is gone.
    PhotoLoader::shared().load(m_photoUrl, QSize(), zoom, [zoom](const QImage& image) {
        if (zoom && !image.isNull())
            zoom->setImage(kit::Image::fromImage(image));
    });
}

void VisitViewCell::addLine(bool bottom, const QColor& color, qreal width)
{
    // A cell has one line at most; a further call recolours, resizes and moves it.
    if (!m_line) {
        m_line = new QWidget(this);
        m_line->setObjectName(QStringLiteral("lineView"));
        m_line->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_line->setAutoFillBackground(true);
        m_cellLayout->addWidget(m_line, 0, 0);
    }
    QPalette palette = m_line->palette();
    palette.setColor(QPalette::Window, color);
    m_line->setPalette(palette);
    // At least one pixel, so a hairline does not vanish: 0.3 rounds to 0 and becomes 1, while 2.6
    // becomes 3.
    m_line->setFixedHeight(std::max(1, qRound(width)));
    // Only the vertical side is fixed, which leaves the line stretched across the full width.
    m_cellLayout->setAlignment(m_line, bottom ? Qt::AlignBottom : Qt::AlignTop);
    m_line->raise();
}

void VisitViewCell::prepareForReuse()
{
    // Clears the photograph now rather than at the next configure, so a cell waiting for reuse
    // holds neither picture nor zoom view.
    showLogo();
    m_visit.reset();
    m_actIndicator->stopAnimating();
}

void VisitViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    // The labels' width follows the row, so a text that fitted before may now need cutting, or the
    // reverse.
    fitLabels();
}
