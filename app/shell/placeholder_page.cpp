#include "app/shell/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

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
    QFont headingFont = heading->font();
    headingFont.setPixelSize(28);
    headingFont.setWeight(QFont::Bold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignHCenter);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    layout->addSpacing(8);

    auto* body = new QLabel(message, this);
    body->setObjectName(identifier + ".message");
    QFont bodyFont = body->font();
    bodyFont.setPixelSize(14);
    body->setFont(bodyFont);
    body->setAlignment(Qt::AlignHCenter);
    body->setWordWrap(true);
    QPalette bodyPalette = body->palette();
    QColor secondary = bodyPalette.color(QPalette::WindowText);
    secondary.setAlphaF(0.62);
    bodyPalette.setColor(QPalette::WindowText, secondary);
    body->setPalette(bodyPalette);
    layout->addWidget(body);
    layout->addSpacing(16);

    actions_ = new QVBoxLayout();
    actions_->setAlignment(Qt::AlignHCenter);
    layout->addLayout(actions_);
    layout->addStretch(3);
}

}  // namespace novra
