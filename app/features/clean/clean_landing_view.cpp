#include "app/features/clean/clean_landing_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/core/language/byte_count_format.h"
#include "app/features/clean/storage_landscape.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

const QString kLoading = QStringLiteral("\u2026");
const QString kUnknown = QStringLiteral("\u2014");

constexpr int kCardsSideMargin = 20;
constexpr int kCardsBottomMargin = 18;
constexpr int kCardsGap = 16;

}  // namespace

CleanLandingView::CleanLandingView(DashboardViewModel& disk, QWidget* parent)
    : QWidget(parent),
      disk_(disk),
      landscape_(new StorageLandscape(this)),
      reassuranceIcon_(new QLabel),
      reassuranceText_(new QLabel(localizedText("Nothing is removed before you review it."))) {
    setObjectName(QStringLiteral("clean.landing"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    column->addWidget(landscape_, 1);
    landscape_->installEventFilter(this);

    // "Nothing is removed before you review it.", at the trailing edge.
    auto* reassurance = new QWidget(this);
    reassurance->setObjectName(QStringLiteral("clean.landing.reassurance"));
    auto* row = new QHBoxLayout(reassurance);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addStretch(1);
    reassuranceText_->setFont(textStyleFont(TextStyle::caption));
    row->addWidget(reassuranceIcon_);
    row->addWidget(reassuranceText_);
    column->addWidget(reassurance);
    updateReassuranceColours();

    connect(landscape_, &StorageLandscape::scanRequested, this, &CleanLandingView::scanRequested);
    for (auto signal :
         {&DashboardViewModel::snapshotChanged, &DashboardViewModel::isLoadingSnapshotChanged,
          &DashboardViewModel::estimateStateChanged, &DashboardViewModel::recoverableBytesChanged,
          &DashboardViewModel::errorMessageChanged}) {
        connect(&disk_, signal, this, &CleanLandingView::updateFigures);
    }
    updateFigures();
}

CleanLandingView::~CleanLandingView() {
    if (isVisible()) disk_.cancelEstimate();
}

QString CleanLandingView::freeSpaceText(const DashboardViewModel& disk) {
    const auto& snapshot = disk.snapshot();
    if (!snapshot || !snapshot->freeBytes) return disk.isLoadingSnapshot() ? kLoading : kUnknown;
    return QString::fromStdString(formatByteCount(*snapshot->freeBytes));
}

QString CleanLandingView::recoverableSpaceText(const DashboardViewModel& disk) {
    if (disk.errorMessage()) return QString::fromStdString(*disk.errorMessage());
    if (disk.recoverableBytes() > 0) return QString::fromStdString(formatByteCount(disk.recoverableBytes()));
    if (disk.estimateState() == DashboardViewModel::EstimateState::estimating) return kLoading;
    return kUnknown;
}

void CleanLandingView::updateFigures() {
    landscape_->setFigures(freeSpaceText(disk_), recoverableSpaceText(disk_));
}

void CleanLandingView::setTaskCards(QWidget* cards) {
    delete taskCards_;
    taskCards_ = cards;
    if (!cards) return;
    cards->setParent(landscape_);
    cards->show();
    placeTaskCards();
}

void CleanLandingView::placeTaskCards() {
    if (!taskCards_) return;
    const int width = landscape_->width() - 2 * kCardsSideMargin;
    const int height =
        taskCards_->hasHeightForWidth() ? taskCards_->heightForWidth(width) : taskCards_->sizeHint().height();
    taskCards_->setGeometry(kCardsSideMargin, landscape_->height() - kCardsBottomMargin - height, width,
                            height);
    // The figures and the button stay centred above the cards, clear of them.
    landscape_->setBottomBand(height + kCardsBottomMargin + kCardsGap);
}

void CleanLandingView::updateReassuranceColours() {
    // The primary text colour at 72 %, in whichever appearance the view is drawn.
    QColor colour = palette().color(QPalette::WindowText);
    colour.setAlphaF(0.72f);
    QPalette textPalette = reassuranceText_->palette();
    textPalette.setColor(QPalette::WindowText, colour);
    reassuranceText_->setPalette(textPalette);
    reassuranceIcon_->setPixmap(symbolPixmap(QStringLiteral("checkmark.shield"),
                                             QFontMetrics(reassuranceText_->font()).ascent() + 1, colour,
                                             devicePixelRatioF()));
}

bool CleanLandingView::event(QEvent* event) {
    // Back from another window (the settings, where exceptions change): the figures are checked again.
    if (event->type() == QEvent::WindowActivate && isVisible()) disk_.followExceptions();
    return QWidget::event(event);
}

void CleanLandingView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) updateReassuranceColours();
    QWidget::changeEvent(event);
}

bool CleanLandingView::eventFilter(QObject* watched, QEvent* event) {
    // Cards that reflow at their new width ask for another height.
    if (watched == landscape_ && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        placeTaskCards();
    return QWidget::eventFilter(watched, event);
}

void CleanLandingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    disk_.refreshIfNeeded();
}

void CleanLandingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    disk_.cancelEstimate();
}

}  // namespace novra
