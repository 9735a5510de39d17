/*
 * Shows three stored visitor values as editable rows and carries edits back to storage, then to
 * the service. The values are read once at construction, and the table asks for its rows through
 * the data source methods. Return and a background tap both end in collectValues, which compares
 * each visible row with the stored visitor, writes the differences and queues the activation of
 * the save button. Saving reads the stored visitor and not the fields, so a text has to be
 * collected before it can be sent.
 */
#include "profile/ui/ProfileViewController.h"

#include "exchange/Helper.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/Screen.h"
#include "kit/ui/TextField.h"
#include "profile/SetProfileAnswer.h"
#include "profile/SetProfileQuestion.h"
#include "profile/StorageVisitor.h"
#include "profile/ui/Formatter.h"
#include "profile/ui/PhoneFormatter.h"
#include "profile/ui/ProfileViewCell.h"
#include "screens/FormStyle.h"
#include "screens/ScreenExchange.h"

#include <QBoxLayout>

#include <algorithm>

namespace {

constexpr int kRows = 3;
constexpr int kTableTop = 8;
constexpr int kTableToButton = 32;
constexpr int kSideMargin = 24;

// The order name, phone, e-mail has to match the labels and the row cases in cellForItemAt, since
// all three are addressed by the same row number. The stored visitor must exist, as it is used
// without a null test.
QStringList storedValues()
{
    const std::shared_ptr<Visitor> visitor = StorageVisitor::shared().visitor();
    return {visitor->name(), visitor->phone(), visitor->email()};
}

} // namespace

ProfileViewController::ProfileViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_table(new kit::CollectionView(this)),
      m_btnSave(new kit::Button(this)),
      m_labelProfiles({tr("ФИО"), tr("Номер телефона"), tr("E-mail")}),
      m_valueProfiles(storedValues())
{
    setObjectName(QStringLiteral("ProfileViewController"));
    setTitle(tr("Личные данные"));
    tabBarItem()->setImageName(QStringLiteral("ic_visitor"));
    setBackgroundColor(kit::Colors::white());
    setFocusPolicy(Qt::StrongFocus);

    m_table->setObjectName(QStringLiteral("table"));
    m_table->setAccessibleName(tr("Личные данные"));
    m_table->registerCell<ProfileViewCell>(ProfileViewCell::reuseIdentifier);
    // The fixed height below holds all the rows, 3 * 72 = 216 at normal text size, so there is
    // nothing to scroll to. This also matters to collectValues, which reads visible cells only.
    m_table->setScrollEnabled(false);

    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    FormStyle::styleSaveButton(m_btnSave);
    m_btnSave->setFocusPolicy(Qt::TabFocus);
    connect(m_btnSave, &QAbstractButton::clicked, this, &ProfileViewController::saveData);

    // The rows fill the width; the button stands under them, inset from the edges.
    m_table->setFixedHeight(kRows * kit::Fonts::scaled(ProfileViewCell::kHeight));
    auto* button = new QHBoxLayout;
    button->setContentsMargins(kSideMargin, 0, kSideMargin, 0);
    button->addWidget(m_btnSave);
    auto* screen = new QVBoxLayout(this);
    screen->setContentsMargins(0, kTableTop, 0, 0);
    screen->setSpacing(0);
    screen->addWidget(m_table);
    screen->addSpacing(kTableToButton);
    screen->addLayout(button);
    screen->addStretch(1);
}

ProfileViewController::~ProfileViewController() = default;

void ProfileViewController::viewDidLoad()
{
    m_table->setDataSource(this);
    m_table->setBackgroundColor(kit::Colors::white());
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(QSizeF(kit::Screen::mainWidth(), kit::Fonts::scaled(ProfileViewCell::kHeight)));
    layout->setSectionInset(QMarginsF());
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    // The data source and the layout are both in place before reloadData asks for the first rows.
    m_table->setCollectionViewLayout(layout);
    kit::KeyboardAvoidance::endEditingOnTap(this, [this] { collectValues(); });
    avoidKeyboard(this);
    m_table->reloadData();
}

// The rows are as wide as the main screen; the tab order follows the rows shown.
void ProfileViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    if (auto* layout = qobject_cast<kit::FlowLayout*>(m_table->collectionViewLayout())) {
        const QSizeF size(kit::Screen::mainWidth(), kit::Fonts::scaled(ProfileViewCell::kHeight));
        // Set only on a real change, so a resize that keeps the row size leaves the layout alone.
        if (layout->itemSize() != size)
            layout->setItemSize(size);
    }
    // The cells must be in place first: updateTabOrder takes the visible cells and sorts them by
    // their position.
    m_table->layoutIfNeeded();
    updateTabOrder();
}

// The rows top to bottom, then the save button; Return walks the same way.
void ProfileViewController::updateTabOrder()
{
    QList<ProfileViewCell*> rows;
    for (kit::CollectionViewCell* cell : m_table->visibleCells())
        if (auto* row = qobject_cast<ProfileViewCell*>(cell))
            rows.append(row);
    // Sorting by y makes the chain independent of the order in which the table lists its cells.
    std::sort(rows.begin(), rows.end(), [](ProfileViewCell* a, ProfileViewCell* b) { return a->y() < b->y(); });
    QList<QWidget*> chain;
    for (ProfileViewCell* row : std::as_const(rows))
        chain.append(row->txtValue());
    // The button is always the last link. With three rows the loop makes three pairs: name to
    // phone, phone to e-mail, e-mail to button; with no rows yet it makes none.
    chain.append(m_btnSave);
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
    kit::TextField::chainReturn(chain);
}

int ProfileViewController::numberOfItemsInSection(kit::CollectionView*, int)
{
    return kRows;
}

kit::CollectionViewCell* ProfileViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                              const kit::IndexPath& indexPath)
{
    auto* cell = collectionView->dequeueReusableCell<ProfileViewCell>(ProfileViewCell::reuseIdentifier, indexPath);
    const int row = indexPath.item;
    // Guards the label lookup below, as at() needs a valid index. A row outside 0 to 2 gets its
    // cell back unconfigured, without a type, and collectValues skips such cells.
    if (!cell || row < 0 || row >= kRows)
        return cell;
    cell->configure(m_labelProfiles.at(row), m_valueProfiles.value(row),
                    std::make_unique<Formatter>(Formatter::phoneMask));
    // Routes the field's edits and Return to this controller, including shouldChangeCharacters
    // below.
    cell->txtValue()->setDelegate(this);
    switch (row) {
    case 0:
        cell->txtValue()->setKeyboardType(kit::TextField::KeyboardType::defaultType);
        cell->setTypeCell(TypeCell::name);
        break;
    case 1:
        // Replaces the plain formatter given to configure a moment ago; the value already shown is
        // masked again at once.
        cell->changeFormatter(std::make_unique<PhoneFormatter>(Formatter::phoneMask));
        cell->txtValue()->setKeyboardType(kit::TextField::KeyboardType::phonePad);
        cell->setTypeCell(TypeCell::phone);
        break;
    default:
        cell->txtValue()->setKeyboardType(kit::TextField::KeyboardType::emailAddress);
        cell->setTypeCell(TypeCell::email);
        break;
    }
    // Lines are added and not replaced, so this relies on prepareForReuse having removed those of
    // the cell's earlier use.
    cell->addLine(true, kit::Colors::darkGray(), 0.5);
    return cell;
}

bool ProfileViewController::shouldChangeCharacters(kit::TextField* field, const kit::Range& range,
                                                   const QString& replacement)
{
    // The rule for an edit is picked by the field's keyboard type, not by the row's own formatter.
    // The keyboard types set in cellForItemAt therefore decide how typing is handled as well as
    // which keys are shown.
    return Formatter::forKeyboardType(field->keyboardType())->shouldChangeCharacters(field, range, replacement);
}

bool ProfileViewController::textFieldShouldReturn(kit::TextField* field)
{
    // The base ends editing first, so the values are collected from a field that is no longer
    // being edited.
    EditingFieldDelegate::textFieldShouldReturn(field);
    collectValues();
    return true;
}

void ProfileViewController::backgroundTap()
{
    kit::endEditing(this);
    collectValues();
}

// Comparing before writing keeps the save button untouched when nothing differs, so this may be
// called as often as needed.
void ProfileViewController::collectValues()
{
    const std::shared_ptr<Visitor> visitor = StorageVisitor::shared().visitor();
    for (kit::CollectionViewCell* cell : m_table->visibleCells()) {
        auto* row = qobject_cast<ProfileViewCell*>(cell);
        if (!row || !row->typeCell())
            continue;
        const QString text = row->txtValue()->text();
        switch (*row->typeCell()) {
        case TypeCell::name:
            if (text != visitor->name()) {
                postSaveActive();
                visitor->setName(text);
            }
            break;
        case TypeCell::phone: {
            // The mask's characters are dropped before the comparison: "(12) 34-5" becomes
            // "12345". Comparing the masked text would report a change on a phone nobody edited.
            const QString digits = Helper::replaceAll(text, QStringLiteral("[^0-9]"), QString());
            if (digits != visitor->phone()) {
                postSaveActive();
                visitor->setPhone(digits);
            }
            break;
        }
        case TypeCell::email:
            if (text != visitor->email()) {
                postSaveActive();
                visitor->setEmail(text);
            }
            break;
        // No row of this screen gets these types; they are listed so that the switch names the
        // whole enum.
        case TypeCell::type:
        case TypeCell::carNumber:
            break;
        }
    }
}

// An accepted answer makes the save button inactive again, until collectValues next finds a
// difference.
void ProfileViewController::saveData()
{
    ScreenExchange::ask<SetProfileAnswer>(
        this, m_aView, this,
        {.question =
             [] {
                 // Storage is read when the question is built. The question gets a separate
                 // Visitor made of just these three values, so later edits to the stored one do
                 // not alter it.
                 const std::shared_ptr<Visitor> stored = StorageVisitor::shared().visitor();
                 auto visitor = std::make_shared<Visitor>(stored->name(), stored->phone(), stored->email());
                 return std::make_shared<SetProfileQuestion>(visitor, false);
             },
         .check = Exchange::Check::validate,
         .fallback = tr("Неизвестная ошибка"),
         .accepted = [this](const SetProfileAnswer&) { setSaveActive(false); }});
}

void ProfileViewController::postSaveActive()
{
    // The controller may be destroyed before the queued call runs, in which case the pointer is
    // null and nothing happens. Several changed rows queue several calls, which is harmless as
    // each sets the same state.
    QPointer<ProfileViewController> self(this);
    kit::DispatchQueue::main().async([self] {
        if (self)
            self->setSaveActive(true);
    });
}

void ProfileViewController::setSaveActive(bool active)
{
    FormStyle::setSaveActive(m_btnSave, active);
}
