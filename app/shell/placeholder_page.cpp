/*
 * Builds the whole page in its constructor as one centred column: a heading, a message and an
 * empty layout for a caller's controls. The stretches of 2 above and 3 below share out the spare
 * height, so the block sits a little above the middle.
 */
#include "app/shell/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/ui/design/design_style.h"

namespace novra {

PlaceholderPage::PlaceholderPage(const QString& identifier, const QString& title, const QString& message,
                                 QWidget* parent)
    : QWidget(parent) {
    setObjectName(identifier);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 40, 48, 40);
    layout->addStretch(2);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(identifier + ".title");
    heading->setFont(textStyleFont(TextStyle::title, QFont::Bold));
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    layout->addSpacing(8);

    auto* body = new QLabel(message, this);
    body->setObjectName(identifier + ".message");
    body->setFont(textStyleFont(TextStyle::body));
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    // Changes a copy of the palette and sets it on this label alone, so the heading keeps its
    // colour.
    QPalette bodyPalette = body->palette();
    bodyPalette.setColor(QPalette::WindowText, secondaryTextColor(this));
    body->setPalette(bodyPalette);
    layout->addWidget(body);
    layout->addSpacing(16);

    actions_ = new QVBoxLayout();
    actions_->setAlignment(Qt::AlignHCenter);
    layout->addLayout(actions_);
    layout->addStretch(3);
}

}  // namespace novra
