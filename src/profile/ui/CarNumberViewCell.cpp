/*
 * Runs one row of the car-number list: a field with two buttons that serve as edit and delete, or
 * as save and cancel. The record's isActive flag decides what a click does, while setEditMode()
 * only makes the widgets match, so the two have to change together. isCreate marks a row the
 * service does not hold yet; it picks between creating and updating, and between removing at once
 * and asking first. Answers can arrive after the cell has moved on to another record, so the
 * callbacks carry what they need and read the stored list afresh.
 */
#include "profile/ui/CarNumberViewCell.h"

#include "exchange/Helper.h"
#include "kit/ui/Button.h"
#include "kit/ui/Colors.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/TextField.h"
#include "kit/ui/View.h"
#include "kit/ui/ViewController.h"
#include "profile/CarNumber.h"
#include "profile/CreateCarNumberAnswer.h"
#include "profile/CreateCarNumberQuestion.h"
#include "profile/DeleteCarNumberAnswer.h"
#include "profile/DeleteCarNumberQuestion.h"
#include "profile/StorageVisitor.h"
#include "profile/UpdateCarNumberAnswer.h"
#include "profile/UpdateCarNumberQuestion.h"
#include "profile/ui/DataCollectionProtocol.h"
#include "screens/RowDeletion.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QBoxLayout>

const QString CarNumberViewCell::reuseIdentifier = QStringLiteral("CarNumberViewCell");

namespace {

constexpr int kButtonSize = 40;
constexpr int kIconSize = 22;
constexpr int kMargin = 8;
constexpr int kNumberLeft = 16;
constexpr int kNumberHeight = 36;
constexpr int kUnderlineHeight = 1;

void styleIcon(kit::Button* button)
{
    button->setCornerRadius(kButtonSize / 2.0);
    button->setImageSize(QSize(kIconSize, kIconSize));
    button->setFixedSize(kButtonSize, kButtonSize);
    button->setFocusPolicy(Qt::TabFocus);
}

// The list is a copy, but its elements are the shared records: editing an element needs nothing
// more, while adding or removing one needs store().
QList<std::shared_ptr<CarNumber>> storedList()
{
    return StorageVisitor::shared().visitor()->carNumbers();
}

// Setting the list on the current visitor does not emit VisitorChanges::changed(), so code that
// adds or removes rows calls updateCollection() itself.
void store(const QList<std::shared_ptr<CarNumber>>& list)
{
    StorageVisitor::shared().visitor()->setCarNumbers(list);
}

} // namespace

// m_line is created as a child of m_txtNumber, so m_txtNumber has to be declared first in the
// class: members are initialised in declaration order.
CarNumberViewCell::CarNumberViewCell(QWidget* parent)
    : kit::CollectionViewCell(parent),
      m_txtNumber(new kit::TextField(this)),
      m_line(new kit::View(m_txtNumber)),
      m_iconEdit(new kit::Button(this)),
      m_iconDelete(new kit::Button(this))
{
    setBackgroundColor(kit::Colors::white());
    layer()->setBorderColor(kit::Colors::gray());
    layer()->setBorderWidth(0.2);
    layer()->setCornerRadius(5);

    m_txtNumber->setObjectName(QStringLiteral("txtNumber"));
    m_txtNumber->setAccessibleName(tr("Номер авто"));
    m_txtNumber->setBorderStyle(kit::TextField::BorderStyle::none);
    QFont numberFont = m_txtNumber->font();
    kit::Fonts::setSize(numberFont, 18);
    m_txtNumber->setFont(numberFont);
    m_line->setObjectName(QStringLiteral("lineView"));
    m_line->setBackgroundColor(kit::Colors::black());
    m_line->setUserInteractionEnabled(false);
    m_line->setFixedHeight(kUnderlineHeight);
    // The underline along the field's bottom edge.
    auto* underline = new QVBoxLayout(m_txtNumber);
    underline->setContentsMargins(0, 0, 0, 0);
    underline->setSpacing(0);
    underline->addStretch(1);
    underline->addWidget(m_line);

    m_iconEdit->setObjectName(QStringLiteral("iconEdit"));
    m_iconDelete->setObjectName(QStringLiteral("iconDelete"));
    styleIcon(m_iconEdit);
    styleIcon(m_iconDelete);
    m_txtNumber->setFixedHeight(kit::Fonts::scaled(kNumberHeight));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kNumberLeft, 0, kMargin, 0);
    row->setSpacing(kMargin);
    row->addWidget(m_txtNumber, 1, Qt::AlignVCenter);
    row->addWidget(m_iconEdit, 0, Qt::AlignVCenter);
    row->addWidget(m_iconDelete, 0, Qt::AlignVCenter);

    connect(m_iconEdit, &QAbstractButton::clicked, this, &CarNumberViewCell::editCarNumber);
    connect(m_iconDelete, &QAbstractButton::clicked, this, &CarNumberViewCell::deleteCarNumber);
    setTabOrder(m_txtNumber, m_iconEdit);
    setTabOrder(m_iconEdit, m_iconDelete);
    m_txtNumber->setNextControl(m_iconEdit); // the save button in edit mode
    setEditMode(false);
}

CarNumberViewCell::~CarNumberViewCell() = default;

// Binds the row to a record; a null one gives an empty field in display mode. Only a record with
// both isCreate and isActive set opens for typing, so a newly added row is ready at once.
void CarNumberViewCell::configure(const std::shared_ptr<CarNumber>& carNumber, const kit::IndexPath& index,
                                  kit::ViewController* screen, DataCollectionProtocol* delegate,
                                  kit::TextFieldDelegate* fieldDelegate)
{
    m_carNumber = carNumber;
    m_viewController = screen;
    m_txtNumber->setDelegate(fieldDelegate);
    m_txtNumber->setText(carNumber ? carNumber->number() : QString());
    m_index = index;
    m_delegate = delegate;
    if (carNumber && carNumber->isCreate() && carNumber->isActive()) {
        setEditMode(true);
        m_txtNumber->becomeFirstResponder();
    } else {
        setEditMode(false);
    }
}

// Changes the look and m_editMode only; callers set isActive on the record. The same two buttons
// serve both modes, so each image and its accessible name must change together.
void CarNumberViewCell::setEditMode(bool editing)
{
    m_editMode = editing;
    m_txtNumber->setEnabled(editing);
    m_txtNumber->setTextColor(editing ? kit::Colors::black() : kit::Colors::gray());
    m_iconEdit->setImage(editing ? QStringLiteral("ic_save") : QStringLiteral("ic_edit"));
    m_iconEdit->setBackgroundColor(editing ? kit::Colors::systemGreen() : kit::Colors::systemBlue());
    m_iconEdit->setAccessibleName(editing ? tr("Сохранить") : tr("Изменить"));
    m_iconDelete->setImage(editing ? QStringLiteral("ic_close") : QStringLiteral("ic_delete"));
    m_iconDelete->setAccessibleName(editing ? tr("Отменить") : tr("Удалить"));
}

void CarNumberViewCell::editCarNumber()
{
    if (m_carNumber && m_carNumber->isActive()) {
        save();
        return;
    }
    if (m_carNumber)
        m_carNumber->setIsActive(true);
    setEditMode(true);
    // Only after setEditMode(true), because a disabled field cannot take focus.
    m_txtNumber->becomeFirstResponder();
}

// Cancel puts the stored number back in the field. A number the service holds goes only after a
// confirmation (it opens barriers by plate recognition); a row never saved goes at once.
void CarNumberViewCell::deleteCarNumber()
{
    // Cancelling a new row only ends its editing; the placeholder stays in the list, and a second
    // click removes it.
    if (m_carNumber && m_carNumber->isActive()) {
        m_carNumber->setIsActive(false);
        m_txtNumber->setText(m_carNumber->number());
        setEditMode(false);
        return;
    }
    // A copy of the pointer, because reuse of the cell resets m_carNumber while the confirmation
    // or remove() may still need the record.
    const std::shared_ptr<CarNumber> record = m_carNumber;
    if (!record)
        return;
    if (record->isCreate() || !m_viewController) {
        remove(record);
        return;
    }
    RowDeletion::confirm(tr("номер ") + record->number(), this, m_viewController, [this, record] { remove(record); });
}

// The number is stored upper-case and filtered, cut to what the record holds; the field shows what
// is stored. Sent without waiting: the row goes back to display mode at once.
void CarNumberViewCell::save()
{
    const std::shared_ptr<CarNumber> record = m_carNumber ? m_carNumber : std::make_shared<CarNumber>();
    record->setNumber(Helper::filterCarNumber(m_txtNumber->text().toUpper()));
    // Read back from the record, which may have shortened it: 12 characters left after filtering
    // are stored and shown as 10.
    m_txtNumber->setText(record->number());
    if (record->isCreate()) {
        // The delegate is a raw pointer, called later only while the screen still exists; it must
        // therefore live at least as long as the screen.
        QPointer<kit::ViewController> screen = m_viewController;
        DataCollectionProtocol* delegate = m_delegate;
        ScreenExchange::ask<CreateCarNumberAnswer>(
            this, m_aView, m_viewController,
            {.question = [record] { return std::make_shared<CreateCarNumberQuestion>(record); },
             .check = Exchange::Check::validate,
             .fallback = tr("Неизвестная ошибка"),
             .accepted =
                 [record, screen, delegate](const CreateCarNumberAnswer& answer) {
                     // The service's record goes to the end; the local placeholder leaves.
                     QList<std::shared_ptr<CarNumber>> list = storedList();
                     // With [A, new], adding the answer's record S gives [A, new, S], and removing
                     // the placeholder leaves [A, S]. removeOne() compares pointers, so another
                     // record with the same number is not touched.
                     list.append(answer.carNumber());
                     record->setIsCreate(false);
                     list.removeOne(record);
                     store(list);
                     if (screen && delegate)
                         delegate->updateCollection();
                 }});
    } else {
        ScreenExchange::ask<UpdateCarNumberAnswer>(
            this, m_aView, m_viewController,
            {.question = [record] { return std::make_shared<UpdateCarNumberQuestion>(record); },
             .check = Exchange::Check::validate,
             .fallback = tr("Неизвестная ошибка"),
             .accepted =
                 [](const UpdateCarNumberAnswer& answer) {
                     // The list is read when the answer arrives, because a profile answer may have
                     // replaced the records meanwhile; matching by ID still finds the row then.
                     // The record is edited in place, so no store() is needed, and with no match
                     // nothing changes.
                     const std::shared_ptr<CarNumber> saved = answer.carNumber();
                     for (const std::shared_ptr<CarNumber>& item : storedList()) {
                         if (item->ID() == saved->ID()) {
                             item->setNumber(saved->number());
                             return;
                         }
                     }
                 }});
    }
    // If the flag stayed set, the next click on the edit button would save again instead of
    // opening the field.
    record->setIsActive(false);
    setEditMode(false);
}

// The record leaves the list at once, wherever it stands now (the list may have changed while the
// confirmation was shown). A record that exists at the service is deleted there too; when that is not
// accepted (its check fails, the service refuses, the transport fails) it comes back at its place. A
// record no longer in the list is left alone.
void CarNumberViewCell::remove(const std::shared_ptr<CarNumber>& record)
{
    QList<std::shared_ptr<CarNumber>> list = storedList();
    const int position = static_cast<int>(list.indexOf(record));
    if (!record || position < 0)
        return;
    list.removeAt(position);
    store(list);
    QPointer<kit::ViewController> screen = m_viewController;
    DataCollectionProtocol* delegate = m_delegate;
    if (delegate)
        delegate->updateCollection();
    if (record->isCreate())
        return;
    // Shared by the two callbacks, which outlive this call: accepted sets it, and finished reads
    // it to tell a deletion from a failure.
    auto deleted = std::make_shared<bool>(false);
    ScreenExchange::ask<DeleteCarNumberAnswer>(
        this, m_aView, m_viewController,
        {.question = [record] { return std::make_shared<DeleteCarNumberQuestion>(record); },
         .check = Exchange::Check::validate,
         .fallback = tr("Неизвестная ошибка"),
         .accepted = [deleted](const DeleteCarNumberAnswer&) { *deleted = true; },
         .finished =
             [deleted, record, position, screen, delegate] {
                 if (*deleted)
                     return;
                 QList<std::shared_ptr<CarNumber>> current = storedList();
                 if (current.contains(record))
                     return;
                 // Taking B from [A, B, C] remembers place 1, and a refusal puts it back there. If
                 // the list has become empty by then, min(1, 0) inserts at 0, since an index past
                 // the end is not allowed.
                 current.insert(qMin(position, static_cast<int>(current.size())), record);
                 store(current);
                 if (screen && delegate)
                     delegate->updateCollection();
             }});
}

void CarNumberViewCell::prepareForReuse()
{
    m_carNumber.reset();
    m_index.reset();
    // Detached before clear(), so the previous row's delegate has no part in emptying the field.
    m_txtNumber->setDelegate(nullptr);
    m_txtNumber->clear();
}
