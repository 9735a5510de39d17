#pragma once

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/Label.h"
#include "screens/OverlaySlot.h"

#include <QPointer>
#include <memory>

class Device;
class MainViewController;
class QHBoxLayout;

namespace kit {
class Button;
class ImageView;
} // namespace kit

// One barrier card of the barrier screen: icon, name, address and the open button. The screen
// fills it (configure); the open button asks for confirmation and sends the open command.
class DeviceViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier; // "DeviceViewCell"

    explicit DeviceViewCell(QWidget* parent = nullptr);
    ~DeviceViewCell() override;

    kit::ImageView* icon() const { return m_icon; }
    kit::Label* name() const { return m_name; }
    kit::Label* address() const { return m_address; }
    kit::Button* btnOpen() const { return m_btnOpen; }
    QWidget* aView() const;
    std::shared_ptr<Device> device() const { return m_device; }
    MainViewController* viewController() const { return m_viewController; }

    // Shows `device` as the screen's card for the given layout (true: one wide column).
    void configure(const std::shared_ptr<Device>& device, MainViewController* screen, bool isViewWithCatalog);

    // The texts of the card; counts are of user-perceived characters.
    static QString nameText(const QString& name, bool isViewWithCatalog);
    static QString addressText(const QString& address);

    // "openBarrier:": the confirmation, then the open command.
    void openBarrier();

    void prepareForReuse() override;

    // The card is drawn this much shorter than the cell, so rows that touch stay apart.
    static constexpr int kCardGap = 10;
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void runOpenCommand();
    void fitButton();

    kit::ImageView* m_icon;
    kit::Label* m_name;
    QWidget* m_addressRoom;
    kit::Label* m_address;
    kit::Button* m_btnOpen;
    QHBoxLayout* m_buttonRow;
    OverlaySlot m_aView;
    std::shared_ptr<Device> m_device;
    QPointer<MainViewController> m_viewController;
    bool m_wide = false;
};
