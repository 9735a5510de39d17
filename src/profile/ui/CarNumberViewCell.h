#pragma once

#include "kit/ui/CollectionViewCell.h"
#include "kit/ui/IndexPath.h"
#include "screens/OverlaySlot.h"

#include <QPointer>
#include <memory>
#include <optional>

class CarNumber;
class DataCollectionProtocol;

namespace kit {
class Button;
class TextField;
class TextFieldDelegate;
class View;
class ViewController;
} // namespace kit

// One car number of the list: the plate text, edited in place, and two buttons whose meaning
// follows the mode: display (edit / delete) or edit (save / cancel). The cell itself sends the
// create, update and delete requests.
class CarNumberViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier; // "CarNumberViewCell"
    static constexpr int kHeight = 56;

    explicit CarNumberViewCell(QWidget* parent = nullptr);
    ~CarNumberViewCell() override;

    QWidget* aView() const { return m_aView.view(); }
    kit::TextField* txtNumber() const { return m_txtNumber; }
    kit::Button* iconEdit() const { return m_iconEdit; }
    kit::Button* iconDelete() const { return m_iconDelete; }
    std::shared_ptr<CarNumber> carNumber() const { return m_carNumber; }
    std::optional<kit::IndexPath> index() const { return m_index; }
    kit::ViewController* viewController() const { return m_viewController; }
    bool isEditMode() const { return m_editMode; }

    // Shows the record of the row at `index` for the screen; the screen is the field's delegate.
    void configure(const std::shared_ptr<CarNumber>& carNumber, const kit::IndexPath& index,
                   kit::ViewController* screen, DataCollectionProtocol* delegate,
                   kit::TextFieldDelegate* fieldDelegate);
    void setEditMode(bool editing);

    // "editCarNumber:": display mode -> edit mode; edit mode -> save.
    void editCarNumber();
    // "deleteCarNumber:": edit mode -> cancel (the stored number shown again); display mode -> delete
    // the row, after a confirmation when the service holds it.
    void deleteCarNumber();

    void prepareForReuse() override;

private:
    void save();
    void remove(const std::shared_ptr<CarNumber>& record);

    OverlaySlot m_aView;
    kit::TextField* m_txtNumber;
    kit::View* m_line;
    kit::Button* m_iconEdit;
    kit::Button* m_iconDelete;
    std::shared_ptr<CarNumber> m_carNumber;
    DataCollectionProtocol* m_delegate = nullptr;
    std::optional<kit::IndexPath> m_index;
    QPointer<kit::ViewController> m_viewController;
    bool m_editMode = false;
};
