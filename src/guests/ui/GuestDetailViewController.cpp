/*
 * Shows the guest held by StorageGuest for editing: its name and car number in one list, its
 * access rules in another, and a button that opens the rule editor. Typed text reaches the shared
 * guest through collectValues, which also turns the save button on; saveGuest then sends that
 * guest as a creation while its ID is 0 and as an update otherwise. m_savedName and
 * m_savedCarNumber hold the last stored values, against which going back is checked. A guest must
 * be held before the screen is constructed, because its values are read right there. Changes to
 * the save button after construction are posted to the main queue, so they take effect in the
 * order they were posted.
 */
#include "guests/ui/GuestDetailViewController.h"

#include "exchange/Helper.h"
#include "guests/CreateGuestAnswer.h"
#include "guests/CreateGuestQuestion.h"
#include "guests/GetGuestRulesAnswer.h"
#include "guests/GetGuestsRulesQuestion.h"
#include "guests/Guest.h"
#include "guests/GuestRule.h"
#include "guests/StorageGuest.h"
#include "guests/UpdateGuestAnswer.h"
#include "guests/UpdateGuestQuestion.h"
#include "guests/ui/GuestRuleViewCell.h"
#include "kit/DispatchQueue.h"
#include "kit/ui/BarButtonItem.h"
#include "kit/ui/Button.h"
#include "kit/ui/CollectionView.h"
#include "kit/ui/Colors.h"
#include "kit/ui/EndEditing.h"
#include "kit/ui/FlowLayout.h"
#include "kit/ui/Fonts.h"
#include "kit/ui/KeyboardAvoidance.h"
#include "kit/ui/NavigationController.h"
#include "kit/ui/NavigationItem.h"
#include "kit/ui/Screen.h"
#include "kit/ui/Storyboard.h"
#include "kit/ui/TextField.h"
#include "profile/ui/Formatter.h"
#include "profile/ui/ProfileViewCell.h"
#include "screens/NavigationBarStyle.h"
#include "screens/ScreenExchange.h"
#include "screens/ScreenHelper.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QShortcut>
#include <algorithm>

namespace {

// The labels, the values from heldValues and the types set in cellForItemAt all count on these two
// rows: 0 is the name, 1 the car number.
constexpr int kRows = 2;
constexpr int kMargin = 16;
constexpr int kButtonHeight = 44;
constexpr int kButtonRadius = 8;
constexpr int kGap = 12; // above and below the add-rule button
// Grid rows from top to bottom: 0 the guest's fields, 1 a gap, 2 the button, 3 a gap, 4 the rules,
// which take the spare height.
constexpr int kButtonGapRow = 1;
// Where the text for a guest without rules stands over the rules' list.
constexpr int kEmptyTextSide = 20;
constexpr int kEmptyTextTop = 30;
constexpr int kEmptyTextHeight = 60;

// The order must match m_labelProfiles, since cellForItemAt reads both lists with the same row
// number.
QStringList heldValues()
{
    const std::shared_ptr<Guest> guest = StorageGuest::shared().guest();
    return {guest->name(), guest->carNumber()};
}

// Items as wide as the screen with no spacing give a single column. The height is used as it is,
// so callers pass it already scaled for the text size.
kit::FlowLayout* listLayout(int height)
{
    auto* layout = new kit::FlowLayout;
    layout->setItemSize(QSizeF(kit::Screen::mainWidth(), height));
    layout->setSectionInset(QMarginsF(0, 0, 0, 0));
    layout->setMinimumLineSpacing(0);
    layout->setMinimumInteritemSpacing(0);
    return layout;
}

} // namespace

// m_savedName and m_savedCarNumber are initialised from m_valueProfiles. Members are initialised
// in the order the class declares them, so m_valueProfiles has to stay declared before those two.
GuestDetailViewController::GuestDetailViewController(QWidget* parent)
    : kit::ViewController(parent),
      m_rulesCollectionView(new kit::CollectionView(this)),
      m_tableProfile(new kit::CollectionView(this)),
      m_btnAddRule(new kit::Button(tr("Добавить правило"), this)),
      m_emptyData(new QLabel(this)),
      m_labelProfiles({tr("ФИО"), tr("Номер автомобиля")}),
      m_valueProfiles(heldValues()),
      m_savedName(m_valueProfiles.at(0)),
      m_savedCarNumber(m_valueProfiles.at(1))
{
    setObjectName(QStringLiteral("GuestDetailViewController"));
    setTitle(tr("Гость"));
    setBackgroundColor(kit::Colors::white());
    // Lets the screen itself take the focus, which keepKeyboardFocus depends on.
    setFocusPolicy(Qt::StrongFocus);

    m_tableProfile->setObjectName(QStringLiteral("tableProfile"));
    m_tableProfile->setAccessibleName(tr("Данные гостя"));
    // The fixed height set below holds both rows, so there is nothing to scroll to. Collecting and
    // the check for changes read only visible cells, so both rows have to stay in view.
    m_tableProfile->setScrollEnabled(false);
    m_tableProfile->registerCell<ProfileViewCell>(ProfileViewCell::reuseIdentifier);

    m_rulesCollectionView->setObjectName(QStringLiteral("rulesCollectionView"));
    m_rulesCollectionView->setAccessibleName(tr("Правила доступа"));
    m_rulesCollectionView->setBackgroundColor(kit::Colors::white());
    m_rulesCollectionView->registerCell<GuestRuleViewCell>(GuestRuleViewCell::reuseIdentifier);

    m_btnAddRule->setObjectName(QStringLiteral("btnAddRule"));
    m_btnAddRule->setAccessibleName(tr("Добавить правило"));
    m_btnAddRule->setTitleColor(kit::Colors::white());
    m_btnAddRule->setBackgroundColor(kit::Colors::systemBlue());
    m_btnAddRule->setCornerRadius(kButtonRadius);
    // Tab reaches the button; a tap does not focus it, so the background tap cannot end its press.
    m_btnAddRule->setFocusPolicy(Qt::TabFocus);
    connect(m_btnAddRule, &QAbstractButton::clicked, this, &GuestDetailViewController::addRule);

    m_emptyData->setObjectName(QStringLiteral("emptyData"));
    m_emptyData->setText(tr("Правил доступа пока нет"));
    m_emptyData->setAlignment(Qt::AlignCenter);
    m_emptyData->setWordWrap(true);
    QPalette palette = m_emptyData->palette();
    palette.setColor(QPalette::WindowText, kit::Colors::gray());
    m_emptyData->setPalette(palette);

    // The guest's two rows, the add-rule button (only for a guest the service holds), then the rules;
    // the text for a guest without rules lies over the top of the rules' list.
    m_tableProfile->setFixedHeight(kRows * kit::Fonts::scaled(ProfileViewCell::kHeight));
    m_btnAddRule->setFixedHeight(kit::Fonts::scaled(kButtonHeight));
    m_emptyData->setFixedHeight(kit::Fonts::scaled(kEmptyTextHeight));
    // The gap above the button goes with it (showAddRule).
    auto* button = new QHBoxLayout;
    button->setContentsMargins(kMargin, 0, kMargin, 0);
    button->addWidget(m_btnAddRule);
    auto* empty = new QVBoxLayout;
    empty->setContentsMargins(kEmptyTextSide, kEmptyTextTop, kEmptyTextSide, 0);
    empty->addWidget(m_emptyData);
    empty->addStretch(1);
    // Kept as a member because showAddRule changes the height of a gap row later.
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(m_tableProfile, 0, 0);
    m_layout->setRowMinimumHeight(kButtonGapRow, kGap);
    m_layout->addLayout(button, kButtonGapRow + 1, 0);
    m_layout->setRowMinimumHeight(kButtonGapRow + 2, kGap);
    m_layout->addWidget(m_rulesCollectionView, kButtonGapRow + 3, 0);
    // Same grid cell as the rules' list, so the text overlaps the list and takes no room of its
    // own.
    m_layout->addLayout(empty, kButtonGapRow + 3, 0);
    m_layout->setRowStretch(kButtonGapRow + 3, 1);
    // Both widgets share the cell, so the stacking order decides which is seen; the label has to
    // be above the list.
    m_emptyData->raise();

    m_btnSave = kit::BarButtonItem::withImage(
        QStringLiteral("btn_save_inactive"), [this] { saveGuest(); }, this);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnSave->setTitle(tr("Сохранить"));
    m_btnSave->setToolTip(tr("Сохранить (Ctrl+S)"));
    navigationItem()->setRightBarButtonItem(m_btnSave);
    setSaveActive(false);

    // The keyboard: Ctrl+S saves (Escape goes back through the navigation stack).
    auto* save = new QShortcut(QKeySequence::Save, this);
    // Ctrl+S works only while the focus is on this screen or inside it, which is why the focus is
    // taken back whenever editing ends.
    save->setContext(Qt::WidgetWithChildrenShortcut);
    connect(save, &QShortcut::activated, this, [this] {
        kit::endEditing(this);
        keepKeyboardFocus();
        // Posts the activation of the save button if a value changed. The check below is posted
        // after it and therefore sees the new state.
        collectValues();
        // The button turns active on the next turn of the main loop; the shortcut follows it.
        QPointer<GuestDetailViewController> self(this);
        kit::DispatchQueue::main().async([self] {
            // With nothing changed the button is still disabled, and Ctrl+S sends nothing.
            if (self && self->m_btnSave->isEnabled())
                self->saveGuest();
        });
    });
}

GuestDetailViewController::~GuestDetailViewController() = default;

void GuestDetailViewController::viewDidLoad()
{
    m_tableProfile->setDataSource(this);
    m_tableProfile->setDelegate(this);
    m_tableProfile->setBackgroundColor(kit::Colors::white());
    m_tableProfile->setCollectionViewLayout(listLayout(kit::Fonts::scaled(ProfileViewCell::kHeight)));
    // The same steps as backgroundTap, with the end of editing done by the helper before this
    // callback.
    kit::KeyboardAvoidance::endEditingOnTap(this, [this] {
        keepKeyboardFocus();
        collectValues();
    });
    // The field is looked up through a callback because it changes with each edit and is null
    // between edits.
    new kit::KeyboardAvoidance(this, [this] { return m_activeTextField.data(); });

    m_rulesCollectionView->setDataSource(this);
    m_rulesCollectionView->setDelegate(this);
    m_emptyData->show();
    auto* rulesLayout = listLayout(kit::Fonts::scaled(GuestRuleViewCell::kHeight));
    rulesLayout->setUsesCellSizes(true); // a rule whose texts need more room gets a taller row
    m_rulesCollectionView->setCollectionViewLayout(rulesLayout);
    // ID 0 means the service does not hold the guest yet, so there is nothing a rule could be
    // added to.
    showAddRule(StorageGuest::shared().guest()->ID() != 0);
    m_tableProfile->reloadData();
}

// Also runs on return from the rule editor, so a rule appended there to the shared guest shows up.
// The rules already held are displayed here, and the answer to loadRules refreshes the list again.
// The tab order comes last because it is built from the cells on display.
void GuestDetailViewController::viewWillAppear(bool animated)
{
    kit::ViewController::viewWillAppear(animated);
    NavigationBarStyle::apply(this);
    if (StorageGuest::shared().guest()->ID() != 0)
        loadRules();
    updateEmptyData();
    m_rulesCollectionView->reloadData();
    fitItemSizes();
    updateTabOrder();
}

// Has to follow each change of the guest's rules, together with a reload of the list; otherwise
// the text and the rows disagree.
void GuestDetailViewController::updateEmptyData()
{
    m_emptyData->setVisible(StorageGuest::shared().guest()->rules().isEmpty());
}

// The callbacks share ownership of the guest asked about, so the answer's rules go to that guest
// even if StorageGuest holds another one by then.
void GuestDetailViewController::loadRules()
{
    const std::shared_ptr<Guest> guest = StorageGuest::shared().guest();
    ScreenExchange::ask<GetGuestRulesAnswer>(
        this, m_aView, this,
        {.question = [guest] { return std::make_shared<GetGuestsRulesQuestion>(guest); },
         .fallback = tr("Ошибка преобразования ответа при загрузке гостей"),
         .accepted =
             [this, guest](const GetGuestRulesAnswer& answer) {
                 guest->setRules(answer.rules());
                 updateEmptyData();
                 m_rulesCollectionView->reloadData();
                 updateTabOrder();
             }});
}

// Edits a copy of the list and stores it back in the guest. With three rules, item 1 drops the
// second and leaves the former 0 and 2; item 3 or a negative number returns without a change.
void GuestDetailViewController::removeItem(const kit::IndexPath& indexPath)
{
    const std::shared_ptr<Guest> guest = StorageGuest::shared().guest();
    QList<std::shared_ptr<GuestRule>> rules = guest->rules();
    if (indexPath.item < 0 || indexPath.item >= rules.size())
        return;
    rules.removeAt(indexPath.item);
    guest->setRules(rules);
    QPointer<GuestDetailViewController> self(this);
    // The list is refreshed on a later turn, so the row that asked for the removal is not rebuilt
    // in the middle of its own call. The reload also gives the rows below their new item numbers.
    kit::DispatchQueue::main().async([self] {
        if (!self)
            return;
        self->updateEmptyData();
        self->m_rulesCollectionView->reloadData();
        self->updateTabOrder();
    });
}

void GuestDetailViewController::addRule()
{
    // Once the editor has been pushed this screen is no longer on top, so a quick second click
    // does not open a second editor.
    kit::NavigationController* nav = navigationController();
    if (!nav || nav->topViewController() != this)
        return;
    nav->pushViewController(
        kit::Storyboard::main().instantiateViewController(QStringLiteral("CreateGuestRuleViewController")), true);
}

// Sends the shared guest as it stands, so text still in the fields has to be collected first.
// Nothing is sent while an earlier save is running or once the screen has begun to leave.
void GuestDetailViewController::saveGuest()
{
    if (m_saving || m_leaving)
        return;
    const std::shared_ptr<Guest> guest = StorageGuest::shared().guest();
    const QString fallback = tr("Ошибка преобразования ответа при загрузке гостей");
    // Set before asking and cleared in the finished callback. A new guest keeps ID 0 until its
    // answer arrives, so a second press in between would otherwise create it twice.
    m_saving = true;
    if (guest->ID() != 0) {
        ScreenExchange::ask<UpdateGuestAnswer>(
            this, m_aView, this,
            {.question = [guest] { return std::make_shared<UpdateGuestQuestion>(guest); },
             .check = Exchange::Check::validate,
             .fallback = fallback,
             .accepted =
                 [this, guest](const UpdateGuestAnswer& answer) {
                     // An answer without the guest keeps what was typed (and sent).
                     if (answer.hasGuest()) {
                         // The service's version wins over what was typed, in case it stored the
                         // values differently.
                         guest->setName(answer.guest()->name());
                         guest->setCarNumber(answer.guest()->carNumber());
                     }
                     // Read back from the guest rather than the answer, so it holds whether or not
                     // the answer carried one.
                     m_savedName = guest->name();
                     m_savedCarNumber = guest->carNumber();
                     postSaveActive(false);
                 },
             .finished = [this] { m_saving = false; }});
        return;
    }
    ScreenExchange::ask<CreateGuestAnswer>(
        this, m_aView, this,
        {.question = [guest] { return std::make_shared<CreateGuestQuestion>(guest); },
         .check = Exchange::Check::validate,
         .fallback = fallback,
         .accepted =
             [this](const CreateGuestAnswer& answer) {
                 // Stored, but the answer does not say under which ID: this screen cannot go on with
                 // the guest (a second save would create it again). The list shows it with its ID.
                 if (answer.guest()->ID() == 0) {
                     // The service's own message is preferred; the fixed text is used only when
                     // that message is empty.
                     backToTheList(answer.message().isEmpty() ? tr("Гость добавлен") : answer.message());
                     return;
                 }
                 // From here on the held guest has a nonzero ID, so the next save takes the update
                 // path. It must be set before postAddRuleShown, whose posted block reads the ID
                 // from StorageGuest.
                 StorageGuest::shared().setGuest(answer.guest());
                 m_savedName = answer.guest()->name();
                 m_savedCarNumber = answer.guest()->carNumber();
                 postAddRuleShown();
                 postSaveActive(false);
             },
         .finished = [this] { m_saving = false; }});
}

// The flag is set at once, ahead of the posted pop. In the meantime saveGuest refuses to send and
// shouldPopOnBack lets the screen go without asking.
void GuestDetailViewController::backToTheList(const QString& message)
{
    m_leaving = true;
    QPointer<GuestDetailViewController> self(this);
    kit::DispatchQueue::main().async([self, message] {
        kit::NavigationController* nav = self ? self->navigationController() : nullptr;
        // The user may have left already by the time this runs; popping then would remove some
        // other screen.
        if (!nav || nav->topViewController() != self)
            return;
        nav->popViewController(self->navigationItem()->backAnimated());
        // The top screen is asked for again after the pop, so the toast does not go to the one
        // being left.
        ScreenHelper::showToast(message, nav->topViewController());
    });
}

// Looks in two places: the shared guest, for text already collected, and the visible fields, for
// text typed but not collected yet. It changes neither. Since both sides of a car number are put
// in upper case and filtered, "a1" typed over a stored "A1" is no change.
bool GuestDetailViewController::hasUnsavedChanges() const
{
    // A car number counts as collecting takes it: a stored number shown untouched is no change.
    auto number = [](const QString& text) { return Helper::filterCarNumber(text.toUpper()); };
    const std::shared_ptr<Guest> guest = StorageGuest::shared().guest();
    if (guest->name() != m_savedName || number(guest->carNumber()) != number(m_savedCarNumber))
        return true;
    for (kit::CollectionViewCell* cell : m_tableProfile->visibleCells()) {
        auto* row = qobject_cast<ProfileViewCell*>(cell);
        if (!row || !row->typeCell())
            continue;
        const QString text = row->txtValue()->text();
        if (*row->typeCell() == TypeCell::name && text != m_savedName)
            return true;
        if (*row->typeCell() == TypeCell::carNumber && number(text) != number(m_savedCarNumber))
            return true;
    }
    return false;
}

// While leaving after a creation without an ID the question is skipped, as the guest is already
// stored.
bool GuestDetailViewController::shouldPopOnBack()
{
    return m_leaving || ScreenHelper::mayLeave(hasUnsavedChanges(), this);
}

void GuestDetailViewController::backgroundTap()
{
    kit::endEditing(this);
    keepKeyboardFocus();
    collectValues();
}

// Ending the editing leaves no focus at all; the screen takes it so that Escape and Ctrl+S still work.
void GuestDetailViewController::keepKeyboardFocus()
{
    // Takes the focus only when no widget has it, so a field or button that has just received it
    // keeps it.
    if (!QApplication::focusWidget() && isVisible())
        setFocus(Qt::OtherFocusReason);
}

// Copies the fields into the shared guest and posts the save button's activation for each value
// that differs. The saved copies stay untouched, so hasUnsavedChanges still reports the edit
// afterwards. Typing the old text back does not switch the button off again; an accepted save does
// that.
void GuestDetailViewController::collectValues()
{
    const std::shared_ptr<Guest> guest = StorageGuest::shared().guest();
    for (kit::CollectionViewCell* cell : m_tableProfile->visibleCells()) {
        auto* row = qobject_cast<ProfileViewCell*>(cell);
        if (!row || !row->typeCell())
            continue;
        switch (*row->typeCell()) {
        case TypeCell::name: {
            const QString text = row->txtValue()->text();
            if (text != guest->name()) {
                postSaveActive(true);
                guest->setName(text);
            }
            break;
        }
        case TypeCell::carNumber: {
            const QString number = Helper::filterCarNumber(row->txtValue()->text().toUpper());
            // The filtered number is written back, so the field shows exactly what the guest
            // holds.
            row->txtValue()->setText(number);
            if (number != guest->carNumber()) {
                postSaveActive(true);
                guest->setCarNumber(number);
            }
            break;
        }
        // cellForItemAt gives the rows only the two types above. These are listed without a
        // default so that the compiler can point out a newly added type.
        case TypeCell::phone:
        case TypeCell::email:
        case TypeCell::type:
            break;
        }
    }
}

// This object is the data source of both lists, so the list that asks decides the count.
int GuestDetailViewController::numberOfItemsInSection(kit::CollectionView* collectionView, int)
{
    if (collectionView == m_tableProfile)
        return kRows;
    return int(StorageGuest::shared().guest()->rules().size());
}

// Row numbers are checked before use, because at() must not be given one outside its list; such a
// cell is returned without being configured.
kit::CollectionViewCell* GuestDetailViewController::cellForItemAt(kit::CollectionView* collectionView,
                                                                  const kit::IndexPath& indexPath)
{
    const int row = indexPath.item;
    if (collectionView == m_tableProfile) {
        auto* cell = collectionView->dequeueReusableCell<ProfileViewCell>(ProfileViewCell::reuseIdentifier, indexPath);
        if (!cell || row < 0 || row >= kRows)
            return cell;
        cell->configure(m_labelProfiles.at(row), m_valueProfiles.value(row),
                        std::make_unique<Formatter>(Formatter::phoneMask));
        cell->txtValue()->setDelegate(this);
        // shouldChangeCharacters picks its formatter by this keyboard type, so changing it also
        // changes which input the field accepts.
        cell->txtValue()->setKeyboardType(kit::TextField::KeyboardType::defaultType);
        cell->txtValue()->setAccessibleName(m_labelProfiles.at(row));
        // This type, not the row number, tells collectValues and hasUnsavedChanges which value of
        // the guest the text belongs to.
        cell->setTypeCell(row == 0 ? TypeCell::name : TypeCell::carNumber);
        cell->addLine(true, kit::Colors::darkGray(), 0.5);
        return cell;
    }
    auto* cell = collectionView->dequeueReusableCell<GuestRuleViewCell>(GuestRuleViewCell::reuseIdentifier, indexPath);
    const QList<std::shared_ptr<GuestRule>> rules = StorageGuest::shared().guest()->rules();
    // The path goes along with the rule because removeItem finds the rule to drop by its item
    // number.
    if (cell && row >= 0 && row < rules.size())
        cell->configure(rules.at(row), indexPath, this, this);
    return cell;
}

void GuestDetailViewController::textFieldDidBeginEditing(kit::TextField* field)
{
    m_activeTextField = field;
}

// Cleared so that the keyboard avoidance no longer follows a field that is not being edited.
void GuestDetailViewController::textFieldDidEndEditing(kit::TextField*)
{
    m_activeTextField = nullptr;
}

bool GuestDetailViewController::shouldChangeCharacters(kit::TextField* field, const kit::Range& range,
                                                       const QString& replacement)
{
    return Formatter::forKeyboardType(field->keyboardType())->shouldChangeCharacters(field, range, replacement);
}

// Return commits like a tap on the background: editing ends first, then the texts are collected.
bool GuestDetailViewController::textFieldShouldReturn(kit::TextField* field)
{
    field->resignFirstResponder();
    keepKeyboardFocus();
    collectValues();
    return true;
}

// Activation by collecting and deactivation by an accepted save both pass through here, so the one
// posted last decides the state. The guarded pointer makes the block do nothing if the screen is
// gone.
void GuestDetailViewController::postSaveActive(bool active)
{
    QPointer<GuestDetailViewController> self(this);
    kit::DispatchQueue::main().async([self, active] {
        if (self)
            self->setSaveActive(active);
    });
}

// Image and enabled state change together. The enabled state is also what the Ctrl+S handler reads
// to decide whether to save.
void GuestDetailViewController::setSaveActive(bool active)
{
    m_btnSave->setImageName(active ? QStringLiteral("btn_save_active") : QStringLiteral("btn_save_inactive"));
    m_btnSave->setEnabled(active);
}

// The ID is read when the block runs, not when it is posted, so it reflects the guest held at that
// moment.
void GuestDetailViewController::postAddRuleShown()
{
    QPointer<GuestDetailViewController> self(this);
    kit::DispatchQueue::main().async([self] {
        if (!self)
            return;
        self->showAddRule(StorageGuest::shared().guest()->ID() != 0);
        self->updateTabOrder();
    });
}

void GuestDetailViewController::resizeEvent(QResizeEvent* event)
{
    kit::ViewController::resizeEvent(event);
    fitItemSizes();
    updateTabOrder();
}

// The add-rule button only for a guest the service holds.
void GuestDetailViewController::showAddRule(bool shown)
{
    m_btnAddRule->setVisible(shown);
    // A hidden button takes no height, but a row's minimum height would remain. With the button
    // there are 12 above and 12 below it; without it only the lower 12 separates the fields from
    // the rules.
    m_layout->setRowMinimumHeight(kButtonGapRow, shown ? kGap : 0);
}

// The rows of both lists are as wide as the window.
void GuestDetailViewController::fitItemSizes()
{
    for (kit::CollectionView* list : {m_tableProfile, m_rulesCollectionView}) {
        if (auto* layout = qobject_cast<kit::FlowLayout*>(list->collectionViewLayout())) {
            // Only the width follows the window; the height keeps the scaled value given to
            // listLayout.
            const QSizeF size(kit::Screen::mainWidth(), layout->itemSize().height());
            if (layout->itemSize() != size)
                layout->setItemSize(size);
        }
    }
    // Lays out the two rows now, because both callers go on to updateTabOrder, which reads the
    // visible cells.
    m_tableProfile->layoutIfNeeded();
}

// The two rows, the add-rule button, then the rules' delete buttons top to bottom.
void GuestDetailViewController::updateTabOrder()
{
    // Rebuilt from the visible cells, so it has to be called again after each reload or resize
    // that may replace them.
    QList<QWidget*> chain;
    QList<ProfileViewCell*> rows;
    for (kit::CollectionViewCell* cell : m_tableProfile->visibleCells())
        if (auto* row = qobject_cast<ProfileViewCell*>(cell))
            rows.append(row);
    // Sorted by position on screen, so the order in which visibleCells returns the rows does not
    // matter.
    std::sort(rows.begin(), rows.end(), [](ProfileViewCell* a, ProfileViewCell* b) { return a->y() < b->y(); });
    for (ProfileViewCell* row : std::as_const(rows))
        chain.append(row->txtValue());
    // Added even while hidden; Qt passes over hidden widgets when Tab is pressed.
    chain.append(m_btnAddRule);
    QList<GuestRuleViewCell*> rules;
    for (kit::CollectionViewCell* cell : m_rulesCollectionView->visibleCells())
        if (auto* rule = qobject_cast<GuestRuleViewCell*>(cell))
            rules.append(rule);
    std::sort(rules.begin(), rules.end(), [](GuestRuleViewCell* a, GuestRuleViewCell* b) { return a->y() < b->y(); });
    for (GuestRuleViewCell* rule : std::as_const(rules))
        chain.append(rule->iconDelete());
    // Links neighbours pair by pair: for a, b, c it sets a to b, then b to c. The button is in the
    // chain in any case, so the chain is never empty.
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain.at(i - 1), chain.at(i));
    // Return: the name, the car number, then the save button of the bar.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // With two rows, row 0 leads to row 1, and row 1, having no successor, leads to the save
        // button.
        if (i + 1 < rows.size())
            rows.at(i)->txtValue()->setNextControl(rows.at(i + 1)->txtValue());
        else
            rows.at(i)->txtValue()->setNextControl(m_btnSave);
    }
}
