#include "app/ui/design/trash_note.h"

#include <QHBoxLayout>

#include "app/ui/design/design_style.h"
#include "app/ui/text/localized_text.h"

namespace novra {

TrashNote::TrashNote(TrashNoteLook look, QWidget* parent)
    : QWidget(parent),
      symbol_(new SymbolLabel(QStringLiteral("arrow.uturn.backward"),
                              look.symbolSize > 0
                                  ? look.symbolSize
                                  : QFontMetrics(textStyleFont(TextStyle::caption2)).ascent() + 2,
                              look.symbolTint)),
      text_(new TextLabel(localizedText("Goes to the Trash — you can put it back"),
                          {.style = TextStyle::caption2, .tone = look.tone, .wrap = true})) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(symbol_, 0, look.symbolAlignment);
    row->addWidget(text_, 1);
}

}  // namespace novra
