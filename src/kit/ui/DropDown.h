#pragma once

#include "kit/ui/BarButtonItem.h"
#include "kit/ui/DropDownCell.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QWidget;

namespace kit {

class View;

// A drop-down list anchored under a view or a bar button item. It lists the texts of its
// data source in cells made by its cell factory (DropDownCell or a subclass); a per-row
// configuration step lets the owner fill its own views. Choosing a row hides the list and
// calls the selection action with the row's index and text; a tap outside hides it.
//
// Keyboard: opened from the keyboard (its anchor had the focus), the first row takes the focus;
// Up and Down (and Tab) move between the rows, Space or Enter chooses one, Escape hides the
// list. The focus then goes back to the anchor. The rows are menu items named by their texts.
class DropDown : public QObject {
    Q_OBJECT
public:
    using CellFactory = std::function<DropDownCell*()>;
    using Configuration = std::function<void(int index, const QString& item, DropDownCell* cell)>;
    using SelectionAction = std::function<void(int index, const QString& item)>;

    explicit DropDown(QObject* parent = nullptr);
    ~DropDown() override;

    void setAnchorView(QWidget* view);
    void setAnchor(BarButtonItem* item);
    QWidget* anchorView() const;

    QStringList dataSource() const { return m_items; }
    void setDataSource(const QStringList& items);

    template <class Cell> void setCellClass()
    {
        m_factory = [] { return new Cell; };
    }
    void setCustomCellConfiguration(Configuration configure) { m_configure = std::move(configure); }
    void setSelectionAction(SelectionAction action) { m_selection = std::move(action); }

    int cellHeight() const { return m_cellHeight; }
    int width() const { return m_width; }
    void setWidth(int width) { m_width = width; }

    void show();
    void hide();
    bool isShown() const;

    // The rows while the list is shown.
    QList<DropDownCell*> cells() const;
    QWidget* listView() const;

    void selectRow(int index); // as a tap on the row

Q_SIGNALS:
    void shown();
    void hidden();

private:
    class Overlay;
    void build(QWidget* window);

    QStringList m_items;
    CellFactory m_factory;
    Configuration m_configure;
    SelectionAction m_selection;
    QPointer<QWidget> m_anchorView;
    QPointer<BarButtonItem> m_anchorItem;
    QPointer<Overlay> m_overlay;
    QPointer<QWidget> m_focusBefore;
    int m_cellHeight = 44;
    int m_width = 230;
};

} // namespace kit
