#pragma once
// The painted list of the maintenance sheets: one row per candidate with a checkbox, the file name
// (truncated in the middle), the reason under it and the size at the trailing edge ("—" when unknown),
// optionally under section headings with the section's total. One model and one delegate for any
// number of rows: a click anywhere on a row or Space toggles it; a row that cannot be chosen (protected,
// or while a run goes on) is drawn dimmed and ignores both.

#include <QAbstractListModel>
#include <QListView>
#include <QString>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "app/core/model/candidate.h"

namespace novra {

class GlassCard;

class CandidateCheckListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        ReasonRole = Qt::UserRole + 1,
        SizeTextRole,
        IsHeaderRole,
    };

    struct Section {
        std::optional<QString> title;  // none: the items without a heading
        std::vector<Candidate> items;
    };

    // `identifierPrefix` names the rows for a driver on the accessibility bus ("<prefix><file name>").
    explicit CandidateCheckListModel(QString identifierPrefix, QObject* parent = nullptr);

    // Replaces the rows; the view keeps its place when only the checks or the enabling changed.
    void setSections(std::vector<Section> sections);
    void setChecked(const std::set<Uuid>& checked);
    // Whether rows may be toggled at all (false while a run goes on).
    void setInteractive(bool interactive);
    // Called with a row's identifier and its wanted state when the user toggles it.
    void setToggleHandler(std::function<void(const Uuid&, bool)> handler) { onToggle_ = std::move(handler); }

    // The candidate of an item row; none for a heading.
    std::optional<Candidate> candidateAt(int row) const;
    bool isCheckable(int row) const;
    // Toggles an item row as a click would; false when it cannot be toggled.
    bool toggle(int row);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct Row {
        std::optional<Candidate> candidate;
        QString heading;
        QString total;
    };

    QString identifierPrefix_;
    std::vector<Row> rows_;
    std::set<Uuid> checked_;
    bool interactive_ = true;
    std::function<void(const Uuid&, bool)> onToggle_;
};

// A list view over a CandidateCheckListModel with the rows' delegate, on the glass list background
// (`card()`, which takes the view's place in a layout).
class CandidateCheckListView : public QListView {
    Q_OBJECT
public:
    explicit CandidateCheckListView(CandidateCheckListModel* model, QWidget* parent = nullptr);
    GlassCard* card() const { return card_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    GlassCard* card_;
};

}  // namespace novra
