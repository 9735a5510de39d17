#pragma once

#include "kit/ui/CollectionViewCell.h"
#include "profile/ui/Formatter.h"
#include "profile/ui/TypeCell.h"

#include <QList>
#include <memory>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kit {
class TextField;
class View;
} // namespace kit

// A row of a data table: a title above an editable value, with the row's mask and what it edits.
class ProfileViewCell : public kit::CollectionViewCell {
    Q_OBJECT
public:
    static const QString reuseIdentifier; // "ProfileViewCell"
    static constexpr int kHeight = 72;

    explicit ProfileViewCell(QWidget* parent = nullptr);
    ~ProfileViewCell() override;

    QLabel* txtTitle() const { return m_txtTitle; }
    kit::TextField* txtValue() const { return m_txtValue; }
    const Formatter& formatter() const { return *m_formatter; }
    std::optional<TypeCell> typeCell() const { return m_typeCell; }
    void setTypeCell(std::optional<TypeCell> typeCell) { m_typeCell = typeCell; }

    // The title, the value as given and the mask (none: a plain one with the phone mask).
    void configure(const QString& title, const QString& value, std::unique_ptr<Formatter> formatter);
    // A new mask, applied at once to the value shown.
    void changeFormatter(std::unique_ptr<Formatter> formatter);
    // A full-width line of the given colour and thickness along the bottom (or top) edge.
    void addLine(bool bottom, const QColor& color, qreal thickness);

    // A reused row starts plain: no lines, no type, the plain mask, the default keyboard.
    void prepareForReuse() override;

private:
    QLabel* m_txtTitle;
    kit::TextField* m_txtValue;
    std::unique_ptr<Formatter> m_formatter;
    std::optional<TypeCell> m_typeCell;
    QVBoxLayout* m_rows = nullptr;
    QList<kit::View*> m_lines;
};
