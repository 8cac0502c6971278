#include "app/shell/navigation_sidebar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "app/core/language/localization_manager.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/identifier_exposure.h"
#include "app/ui/design/novra_mark.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/return_activation.h"
#include "app/ui/design/spring.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr int kRowHeight = 44;  // 9 + 26 + 9
constexpr int kRowSpacing = 4;

QString qs(const std::string& text) { return QString::fromStdString(text); }

bool isDark(const QWidget* widget) { return Palette::appearanceOf(widget) == Appearance::dark; }

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(alpha);
    return color;
}

// The rows' shape: the row's place without the spacing between rows.
QRectF rowShapeRect(const QRect& itemRect) {
    return QRectF(itemRect).adjusted(0.5, kRowSpacing / 2.0 + 0.5, -0.5, -kRowSpacing / 2.0 - 0.5);
}

// Paints a row: the icon tile, the title and, behind them, the hover background.
class SidebarRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width() > 0 ? option.rect.width() : 200, kRowHeight + kRowSpacing};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto section = static_cast<SidebarSection>(index.data(SidebarModel::SectionRole).toInt());
        const bool selected = option.state & QStyle::State_Selected;
        const bool hovered = option.state & QStyle::State_MouseOver;
        const auto* view = qobject_cast<const QWidget*>(option.widget);
        const bool dark = isDark(view);
        const bool rtl = option.direction == Qt::RightToLeft;
        const QColor primary = primaryTextColor(view);
        const QColor secondary = secondaryTextColor(view);

        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = rowShapeRect(option.rect);
        QPainterPath shape;
        shape.addRoundedRect(row, 14, 14);
        // The selected row's glass is the list's own (it moves from row to row); hover shows at once.
        if (hovered && !selected) painter->fillPath(shape, withAlpha(primary, 0.06));

        // The icon tile: 26 × 26, 12 from the leading edge.
        const qreal tileX = rtl ? row.right() - 12 - 26 : row.left() + 12;
        const QRectF tile(tileX, row.center().y() - 13, 26, 26);
        QPainterPath tileShape;
        tileShape.addRoundedRect(tile, 6, 6);
        painter->fillPath(tileShape, Palette::sidebarTileFill(dark ? Appearance::dark : Appearance::light));
        painter->setPen(QPen(withAlpha(primary, dark ? 0.12 : 0.08), 1));
        painter->drawPath(tileShape);
        const SidebarIcon sectionIcon = icon(section);
        const qreal ratio = painter->device()->devicePixelRatioF();
        const QImage glyph = sectionIcon.isBrand
                                 ? leafImage(QSizeF(13.65 * kLeafAspectRatio, 13.65), primary, ratio)
                                 : symbolPixmap(QString::fromUtf8(sectionIcon.symbol.data(),
                                                                  qsizetype(sectionIcon.symbol.size())),
                                                14, primary, ratio)
                                       .toImage();
        const QSizeF glyphSize = QSizeF(glyph.size()) / ratio;
        painter->drawImage(
            QRectF(tile.center() - QPointF(glyphSize.width() / 2, glyphSize.height() / 2), glyphSize), glyph);

        // The title, 12 after the tile.
        const QFont font = systemFont(13.5, selected ? QFont::DemiBold : QFont::Normal);
        painter->setFont(font);
        painter->setPen(selected ? primary : secondary);
        const qreal textStart = 12 + 26 + 12;
        const QRectF textBox =
            rtl ? QRectF(row.left() + 12, row.top(), row.width() - textStart - 12, row.height())
                : QRectF(row.left() + textStart, row.top(), row.width() - textStart - 12, row.height());
        // A title too long for one line wraps onto two (the Arabic "AI Data"); only a longer one is cut.
        const QFontMetrics metrics(font);
        QString text = index.data(Qt::DisplayRole).toString();
        int flags = Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft);
        if (metrics.horizontalAdvance(text) > int(textBox.width())) {
            const QRect wrapped = metrics.boundingRect(textBox.toRect(), flags | Qt::TextWordWrap, text);
            if (wrapped.height() <= int(textBox.height()) && wrapped.width() <= int(textBox.width())) {
                flags |= Qt::TextWordWrap;
            } else {
                text = metrics.elidedText(text, Qt::ElideRight, int(textBox.width()));
            }
        }
        painter->drawText(textBox, flags, text);
        painter->restore();
    }
};

}  // namespace

// The sidebar's list: its rows, and under them one glass shape behind the selected row, which moves
// from the row selected before to the new one along the list spring (at once with reduce motion or
// while the list is not on screen).
class SidebarList : public QListView {
public:
    explicit SidebarList(QWidget* parent) : QListView(parent), move_(new QVariantAnimation(this)) {
        const Spring spring = Spring::listChange();
        move_->setStartValue(0.0);
        move_->setEndValue(1.0);
        move_->setDuration(spring.durationMs());
        move_->setEasingCurve(spring.easingCurve());
        connect(move_, &QVariantAnimation::valueChanged, viewport(), [this] { viewport()->update(); });
    }

    // Puts the glass behind `row`, moving it there from where it is drawn now.
    void moveGlassTo(int row) {
        if (row == glassRow_ && !moving()) return;
        const std::optional<QRectF> from = glassRect();
        glassRow_ = row;
        move_->stop();
        if (from && !reduceMotion() && isVisible()) {
            from_ = *from;
            move_->start();
        }
        viewport()->update();
    }

    // Where the glass is drawn now, in the viewport; none without a selected row.
    std::optional<QRectF> glassRect() const {
        if (glassRow_ < 0 || !model() || glassRow_ >= model()->rowCount()) return std::nullopt;
        const QRectF to = rowShapeRect(visualRect(model()->index(glassRow_, 0)));
        if (!moving()) return to;
        const qreal progress = move_->currentValue().toReal();
        return QRectF(from_.topLeft() + (to.topLeft() - from_.topLeft()) * progress,
                      from_.size() + (to.size() - from_.size()) * progress);
    }
    bool moving() const { return move_->state() != QAbstractAnimation::Stopped; }

protected:
    void paintEvent(QPaintEvent* event) override {
        if (const std::optional<QRectF> glass = glassRect()) {
            QPainter painter(viewport());
            paintGlass(painter, *glass);
        }
        QListView::paintEvent(event);
    }

private:
    void paintGlass(QPainter& painter, const QRectF& row) const {
        const auto section =
            static_cast<SidebarSection>(model()->index(glassRow_, 0).data(SidebarModel::SectionRole).toInt());
        const bool dark = isDark(this);
        const QColor tinted = tint(section).resolve(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(row, 14, 14);
        painter.fillPath(shape, withAlpha(tinted, 0.16));
        painter.fillPath(shape, withAlpha(primaryTextColor(this), 0.05));
        // The glass: a soft sheen that is lighter at the top.
        painter.fillPath(shape,
                         Palette::sidebarSelectionSheen(row, dark ? Appearance::dark : Appearance::light));
        painter.setPen(QPen(withAlpha(tinted, 0.38), 1));
        painter.drawPath(shape);
    }

    QVariantAnimation* move_;
    QRectF from_;
    int glassRow_ = -1;
};

SidebarModel::SidebarModel(const LocalizationManager& localization, QObject* parent)
    : QAbstractListModel(parent), localization_(localization) {}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(sectionRows().size());
}

QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) return {};
    const SidebarSection section = sectionRows()[std::size_t(index.row())].section;
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
            return qs(title(section, localization_));
        case Qt::AccessibleDescriptionRole:
            return identifiersExposed() ? QVariant(qs(navigationIdentifier(section))) : QVariant();
        case IdentifierRole:
            return qs(navigationIdentifier(section));
        case SectionRole:
            return int(section);
        default:
            return {};
    }
}

int SidebarModel::rowOf(SidebarSection section) {
    const std::vector<SectionRow>& rows = sectionRows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row].section == section) return int(row);
    }
    return 0;
}

void SidebarModel::retranslate() { emit dataChanged(index(0), index(rowCount() - 1)); }

NavigationSidebar::NavigationSidebar(const LocalizationManager& localization, int columnWidth,
                                     QWidget* parent)
    : QWidget(parent), localization_(localization) {
    setObjectName("sidebar");
    setFixedWidth(columnWidth);
    setAttribute(Qt::WA_StyledBackground, false);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The header: leaf and product name, read as one element "Novra".
    auto* header = new QWidget(this);
    header->setObjectName("sidebar.header");
    header->setAccessibleName("Novra");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(18, 16, 18, 12);
    headerRow->setSpacing(8);
    auto* mark = new NovraMark(21, header);
    mark->setBrandGradient();
    brandName_ = new QLabel(QStringLiteral("Novra"), header);
    brandName_->setObjectName("sidebar.brandName");
    brandName_->setFont(systemFont(17, QFont::DemiBold));
    headerRow->addWidget(mark);
    headerRow->addWidget(brandName_);
    headerRow->addStretch(1);
    column->addWidget(header);

    model_ = new SidebarModel(localization_, this);
    list_ = new SidebarList(this);
    list_->setObjectName("nav.list");
    list_->setModel(model_);
    list_->setItemDelegate(new SidebarRowDelegate(list_));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setMouseTracking(true);
    list_->setUniformItemSizes(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setStyleSheet("QListView { background: transparent; border: none; outline: none; }");
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setFocusPolicy(Qt::StrongFocus);
    list_->viewport()->installEventFilter(this);
    auto* listArea = new QHBoxLayout();
    listArea->setContentsMargins(10, 0, 10, 8);
    listArea->addWidget(list_);
    column->addLayout(listArea, 1);

    // The glass follows every change of the selection: a click, a key, the main view's choice.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = list_->selectionModel()->selectedIndexes();
        if (!rows.isEmpty()) list_->moveGlassTo(rows.first().row());
    });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NavigationSidebar::onSelectionChanged);
    connect(list_, &QListView::clicked, this, &NavigationSidebar::onClicked);

    auto* foot = new QWidget(this);
    auto* footRow = new QHBoxLayout(foot);
    footRow->setContentsMargins(10, 0, 10, 12);
    settings_ = new QPushButton(foot);
    settings_->setObjectName("nav.settings");
    settings_->setFlat(true);
    settings_->setCursor(Qt::PointingHandCursor);
    activateOnReturn(settings_);
    settings_->setIconSize(QSize(28, 28));
    settings_->setFont(systemFont(13.5, QFont::Medium));
    settings_->setStyleSheet("QPushButton { padding: 10px 14px; border: none; background: transparent; }");
    footRow->addWidget(settings_);
    footRow->addStretch(1);
    column->addWidget(foot);
    connect(settings_, &QPushButton::clicked, this, &NavigationSidebar::settingsRequested);

    retranslate();
}

void NavigationSidebar::retranslate() {
    const QString settingsText = localizedText("Settings");
    settings_->setText(settingsText);
    settings_->setToolTip(settingsText);
    settings_->setAccessibleName(settingsText);
    const QColor secondary = secondaryTextColor(this);
    QPalette brandPalette = brandName_->palette();
    brandPalette.setColor(QPalette::WindowText, Palette::brandInk(this));
    brandName_->setPalette(brandPalette);
    // The symbol sits centred in a 28-point frame, which also spaces it from the text.
    const qreal ratio = devicePixelRatioF();
    QPixmap framed(QSize(28, 28) * ratio);
    framed.setDevicePixelRatio(ratio);
    framed.fill(Qt::transparent);
    {
        QPainter painter(&framed);
        const QPixmap symbol = symbolPixmap("slider.horizontal.3", 15, secondary, ratio);
        painter.drawPixmap(QPointF((28 - 15) / 2.0, (28 - 15) / 2.0), symbol);
    }
    settings_->setIcon(QIcon(framed));
    QPalette buttonPalette = settings_->palette();
    buttonPalette.setColor(QPalette::ButtonText, secondary);
    settings_->setPalette(buttonPalette);
    setAccessibleName(localizedText("Sidebar"));
    list_->setAccessibleName(localizedText("Sidebar"));
    model_->retranslate();
}

void NavigationSidebar::setSelected(SidebarSection section) {
    selected_ = section;
    updatingSelection_ = true;
    const QModelIndex index = model_->index(SidebarModel::rowOf(section));
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    updatingSelection_ = false;
}

QListView* NavigationSidebar::list() const { return list_; }

std::optional<QRectF> NavigationSidebar::selectionGlass() const { return list_->glassRect(); }

bool NavigationSidebar::selectionGlassMoves() const { return list_->moving(); }

void NavigationSidebar::onSelectionChanged(const QItemSelection& added) {
    if (updatingSelection_) return;
    // Selecting from outside (the accessibility bus) clears the selection first, then adds the row.
    const QModelIndexList rows = added.indexes();
    if (rows.isEmpty()) {
        // The selection belongs to the main view: a row cannot be deselected from here.
        if (selected_ && list_->selectionModel()->selectedIndexes().isEmpty()) setSelected(*selected_);
        return;
    }
    pressChangedSelection_ = true;
    const auto section = static_cast<SidebarSection>(rows.first().data(SidebarModel::SectionRole).toInt());
    emit chosen(section);
}

void NavigationSidebar::onClicked(const QModelIndex& index) {
    // A click on the row already selected changes no selection but still counts as a choice.
    if (pressChangedSelection_) return;
    emit chosen(static_cast<SidebarSection>(index.data(SidebarModel::SectionRole).toInt()));
}

bool NavigationSidebar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonPress)
        pressChangedSelection_ = false;
    return QWidget::eventFilter(watched, event);
}

void NavigationSidebar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A thin, slightly lifted material over the window background.
    painter.fillRect(rect(), Palette::sidebarMaterial(Palette::appearanceOf(this)));
    const QColor line = withAlpha(Palette::hairline(this), 0.45);
    const int x = layoutDirection() == Qt::RightToLeft ? 0 : width() - 1;
    painter.fillRect(QRect(x, 0, 1, height()), line);
}

}  // namespace novra
