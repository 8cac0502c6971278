#pragma once
// The line that tells the user a move can be undone: a turning-back arrow and "Goes to the Trash — you
// can put it back" in the secondary colour, small. It wraps rather than widening a narrow bar.

#include <QWidget>

namespace novra {

class SymbolLabel;
class TextLabel;

class TrashNote : public QWidget {
    Q_OBJECT
public:
    explicit TrashNote(QWidget* parent = nullptr);

    SymbolLabel* symbol() const { return symbol_; }
    TextLabel* textLabel() const { return text_; }

private:
    SymbolLabel* symbol_;
    TextLabel* text_;
};

}  // namespace novra
