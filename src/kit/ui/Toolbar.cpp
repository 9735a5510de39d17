/*
 * Shows a row of bar button items in a horizontal layout and paints the strip behind them.
 * setItems makes the content: it turns each item into a stretch or a button and keeps both as
 * guarded pointers, so an entry destroyed elsewhere reads as null and is skipped. The tint is
 * stored too, so buttons built later get the same colour.
 */
#include "kit/ui/Toolbar.h"

#include "kit/ui/BarButton.h"
#include "kit/ui/Colors.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>

namespace kit {

Toolbar::Toolbar(QWidget* parent)
    : QWidget(parent),
      m_layout(new QHBoxLayout(this)),
      m_tint(Colors::systemBlue()),
      m_barTint(QColor(247, 247, 247))
{
    m_layout->setContentsMargins(8, 0, 8, 0);
    m_layout->setSpacing(4);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

Toolbar* Toolbar::doneCancel(std::function<void()> onDone, std::function<void()> onCancel, QWidget* parent)
{
    auto* bar = new Toolbar(parent);
    auto* done = new BarButtonItem(QCoreApplication::translate("kit::Toolbar", "Ок"), BarButtonItem::Style::plain,
                                   std::move(onDone), bar);
    auto* cancel = new BarButtonItem(QCoreApplication::translate("kit::Toolbar", "Отмена"), BarButtonItem::Style::plain,
                                     std::move(onCancel), bar);
    done->setObjectName(QStringLiteral("done"));
    cancel->setObjectName(QStringLiteral("cancel"));
    bar->setItems({done, BarButtonItem::flexibleSpace(bar), cancel});
    return bar;
}

QList<BarButtonItem*> Toolbar::items() const
{
    QList<BarButtonItem*> result;
    for (const auto& item : m_items)
        if (item)
            result.append(item);
    return result;
}

void Toolbar::setItems(const QList<BarButtonItem*>& items)
{
    // Buttons go first because the layout items taken below do not own their widgets; deleting
    // those alone would leave the old buttons as children of the toolbar.
    for (const auto& button : m_buttons)
        delete button;
    m_buttons.clear();
    while (QLayoutItem* child = m_layout->takeAt(0))
        delete child;
    m_items.clear();
    for (BarButtonItem* item : items) {
        if (!item)
            continue;
        // An item that already has a parent keeps it, as in doneCancel, where the bar is given as
        // parent from the start.
        if (!item->parent())
            item->setParent(this);
        m_items.append(item);
        if (item->isFlexibleSpace()) {
            m_layout->addStretch(1);
            continue;
        }
        auto* button = new BarButton(item, this);
        button->setBarTint(m_tint);
        m_buttons.append(button);
        m_layout->addWidget(button);
    }
}

void Toolbar::setTintColor(const QColor& tint)
{
    m_tint = tint;
    for (const auto& button : m_buttons)
        if (button)
            button->setBarTint(tint);
}

void Toolbar::setBarTintColor(const QColor& color)
{
    m_barTint = color;
    update();
}

QSize Toolbar::sizeHint() const
{
    return QSize(320, 44);
}

void Toolbar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_barTint);
    // Half a logical pixel is one device pixel at scale 2.
    p.fillRect(QRectF(0, 0, width(), 0.5), Colors::separator());
}

} // namespace kit
