#include "app/features/clean/clean_scanning_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/features/clean/clean_labels.h"
#include "app/ui/design/card_value.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/localized_text.h"
#include "app/ui/design/progress_indicators.h"

namespace novra {

CleanScanningView::CleanScanningView(QWidget* parent)
    : GlassCard(20, 16, parent),
      stop_(borderedButton(localizedText("Stop"), QStringLiteral("clean.stopScan"))),
      bar_(new NovraProgressBar(std::nullopt, 8)) {
    setObjectName(QStringLiteral("clean.scanningCard"));
    contentLayout()->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new CardLabel(localizedText("Scanning"), QStringLiteral("magnifyingglass")), 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(stop_, 0, Qt::AlignVCenter);
    contentLayout()->addLayout(header);

    contentLayout()->addWidget(bar_);

    auto* note = new QLabel(localizedText("Scanning… results appear as they are found."));
    note->setFont(textStyleFont(TextStyle::caption2));
    note->setForegroundRole(QPalette::PlaceholderText);
    note->setWordWrap(true);
    contentLayout()->addWidget(note);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(stop_, &QPushButton::clicked, this, &CleanScanningView::stopRequested);
}

}  // namespace novra
