/*
 * Shows one device's name beside a switch and writes the switch's state straight into the shared
 * filters. configure supplies the device, its selection and a listener; a change of the switch
 * then updates the record and tells the listener, and prepareForReuse lets go of both device and
 * listener.
 */
#include "journal/ui/FilterDeviceViewCell.h"

#include "barriers/Device.h"
#include "journal/StorageFilters.h"
#include "journal/TriggerOnChangeValue.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/Switch.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

const QString FilterDeviceViewCell::reuseIdentifier = QStringLiteral("FilterDeviceViewCell");

namespace {
constexpr int kSideMargin = 16;
constexpr int kNameToSwitch = 16;
} // namespace

FilterDeviceViewCell::FilterDeviceViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_txtDeviceName(new QLabel(this)),
      m_switchDevice(new kit::Switch(this))
{
    setObjectName(reuseIdentifier);
    setBackgroundColor(Qt::white);
    m_txtDeviceName->setObjectName(QStringLiteral("txtDeviceName"));
    // Clicks on the name pass through the label to the cell.
    m_txtDeviceName->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_txtDeviceName->setWordWrap(true); // a long name takes a second line when the text is larger
    QFont font = m_txtDeviceName->font();
    kit::Fonts::setSize(font, 15);
    m_txtDeviceName->setFont(font);
    m_switchDevice->setObjectName(QStringLiteral("switchDevice"));
    m_switchDevice->setFocusPolicy(Qt::StrongFocus);
    connect(m_switchDevice, &kit::Switch::valueChanged, this, &FilterDeviceViewCell::changeActiveDevice);

    // The name takes the row's height and what the switch leaves of its width.
    m_txtDeviceName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    layout->setSpacing(kNameToSwitch);
    layout->addWidget(m_txtDeviceName, 1);
    layout->addWidget(m_switchDevice, 0, Qt::AlignVCenter);
}

// The delegate is a plain pointer that the cell does not own: it must stay valid until
// prepareForReuse or the next configure replaces it. A null device gets the placeholder name.
void FilterDeviceViewCell::configure(const std::shared_ptr<Device>& device, bool selected,
                                     TriggerOnChangeValue* delegate)
{
    m_device = device;
    m_delegate = delegate;
    const QString name = device ? device->name() : QString();
    m_txtDeviceName->setText(name.isEmpty() ? tr("Имя не указано") : name);
    m_switchDevice->setAccessibleName(m_txtDeviceName->text());
    // Gives the label its real width before the text is fitted to it.
    layout()->activate();
    kit::Fonts::fitText(m_txtDeviceName);
    m_switchDevice->setOn(selected);
    setBackgroundColor(Qt::white);
}

void FilterDeviceViewCell::changeActiveDevice()
{
    if (m_device) {
        const auto filters = StorageFilters::shared().filters();
        if (m_switchDevice->isOn())
            filters->addDeviceID(m_device->ID());
        else
            filters->removeDeviceID(m_device->ID());
    }
    // Told after the record is changed, so the listener finds the new selection there. A cell
    // without a device changes no record but still reports.
    if (m_delegate)
        m_delegate->valueChanged();
}

void FilterDeviceViewCell::prepareForReuse()
{
    m_device.reset();
    m_delegate = nullptr;
}

void FilterDeviceViewCell::resizeEvent(QResizeEvent* event)
{
    kit::CollectionViewCell::resizeEvent(event);
    // The fit depends on the label's size, so it is repeated.
    kit::Fonts::fitText(m_txtDeviceName);
}
