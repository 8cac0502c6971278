#pragma once
// The line that counts the protected items the review leaves out of its list: a lock and "3 items
// protected by macOS — hidden from this list", the count's noun in the interface language.

#include <QLabel>
#include <QWidget>
#include <cstdint>

namespace novra {

class LocalizationManager;

class HiddenProtectedSummary : public QWidget {
    Q_OBJECT
public:
    // `loc` gives the interface language and must outlive the summary.
    HiddenProtectedSummary(const LocalizationManager& loc, std::int64_t count, QWidget* parent = nullptr);

    std::int64_t count() const { return count_; }
    void setCount(std::int64_t count);
    QString text() const { return text_->text(); }

    // The sentence for `count` in `loc`'s interface language.
    static QString textFor(const LocalizationManager& loc, std::int64_t count);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refreshIcon();

    const LocalizationManager& loc_;
    std::int64_t count_ = -1;
    QLabel* icon_;
    QLabel* text_;
};

}  // namespace novra
