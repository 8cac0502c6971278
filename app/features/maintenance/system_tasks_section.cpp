#include "app/features/maintenance/system_tasks_section.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <tuple>
#include <utility>

#include "app/access/roots/granted_root.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/localization_manager.h"
#include "app/features/maintenance/homebrew/homebrew_reclaim_view.h"
#include "app/features/maintenance/repair/preference_repair_sheet.h"
#include "app/features/maintenance/sheet_parts.h"
#include "app/features/maintenance/system_tasks_view_model.h"
#include "app/shell/design/design_style.h"
#include "app/shell/design/glass_card.h"
#include "app/shell/design/gradient_button.h"
#include "app/shell/design/localized_text.h"
#include "app/shell/design/palette.h"
#include "app/shell/design/progress_indicators.h"
#include "app/shell/design/symbol_icons.h"
#include "platform/access/settings_opener.h"
#include "platform/trash/trash_folder.h"

namespace novra {

namespace {

constexpr char kHomebrewCardID[] = "homebrew";
constexpr int kGridCardHeight = 150;
constexpr int kMinimumLabelWidth = 70;

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A text wrapped onto at most `maxLines` lines, the last one cut with an ellipsis, at whatever width the
// layout gives it; it asks for only the lines its text needs at that width.
class ClampedLabel : public QLabel {
public:
    ClampedLabel(const QString& text, const QFont& font, int maxLines) : maxLines_(maxLines) {
        setFont(font);
        setAlignment(Qt::AlignLeading | Qt::AlignTop);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Minimum);
        setFullText(text);
    }

    void setFullText(const QString& text) {
        if (text == full_ && !text.isEmpty()) return;
        full_ = text;
        setAccessibleName(text);
        setToolTipDuration(-1);
        relayout();
        updateGeometry();
    }
    QString fullText() const { return full_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        return std::max<qsizetype>(1, lines(width).size()) * QFontMetrics(font()).lineSpacing();
    }
    QSize sizeHint() const override {
        const int width = std::min(QFontMetrics(font()).horizontalAdvance(full_) + 1, 320);
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override {
        return {QFontMetrics(font()).averageCharWidth() * 6, QFontMetrics(font()).lineSpacing()};
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        relayout();
    }

private:
    QStringList lines(int width) const {
        QStringList lines;
        if (width <= 0) return lines;
        QTextLayout layout(full_, font());
        layout.beginLayout();
        while (lines.size() < maxLines_) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            const QString rest = full_.mid(line.textStart());
            if (lines.size() == maxLines_ - 1 && line.textLength() < rest.size()) {
                lines.append(QFontMetrics(font()).elidedText(rest.simplified(), Qt::ElideRight, width));
                break;
            }
            lines.append(full_.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines;
    }
    void relayout() {
        const QString shown = lines(width()).join(QLatin1Char('\n'));
        if (shown != text()) QLabel::setText(shown);
    }

    int maxLines_;
    QString full_;
};

bool isDirectory(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// The compact dark card of the landing form: clear dark glass on the landing picture (opaque with
// reduce transparency), with a red edge for the Trash.
class LandingCardFrame : public QFrame {
public:
    explicit LandingCardFrame(bool warningEdge) : warningEdge_(warningEdge) {
        setPalette(Palette::qtPalette(Appearance::dark));
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF rect = QRectF(this->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(rect, 20, 20);
        if (reduceTransparency()) {
            painter.fillPath(shape, QColor(0, 0, 0, static_cast<int>(0.85 * 255)));
        } else {
            painter.fillPath(shape, QColor(0, 0, 0, static_cast<int>(0.05 * 255)));
            // The clear glass of the dark appearance; the desktop has no blur behind it.
            painter.fillPath(shape, QColor(0x1A, 0x20, 0x1C, 184));
            QLinearGradient sheen(rect.topLeft(), rect.bottomLeft());
            sheen.setColorAt(0, QColor(255, 255, 255, 18));
            sheen.setColorAt(0.45, QColor(255, 255, 255, 0));
            painter.fillPath(shape, sheen);
        }
        if (warningEdge_) {
            QPainterPath inner;
            inner.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 19.5, 19.5);
            painter.setPen(QPen(withAlpha(Palette::danger(Appearance::dark), 0.55), 1));
            painter.drawPath(inner);
        } else {
            painter.setPen(QPen(QColor(255, 255, 255, 26), 1));
            painter.drawPath(shape);
        }
    }

private:
    bool warningEdge_;
};

// The icon tile of a landing card: the symbol on a rounded square that follows the window's appearance.
class IconTile : public QWidget {
public:
    IconTile(QString symbol, bool warning) : symbol_(std::move(symbol)), warning_(warning) {
        setFixedSize(30, 30);
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The tile keeps the window's appearance, although the card around it is drawn dark.
        const Appearance appearance = Palette::applicationAppearance();
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 9, 9);
        painter.fillPath(shape, appearance == Appearance::light ? QColor(229, 238, 227) : QColor(0, 0, 0, 178));
        const QColor tint = warning_ ? Palette::danger(appearance) : Palette::accent(appearance);
        const int size = QFontMetrics(textStyleFont(TextStyle::body, QFont::DemiBold)).height();
        const QPixmap icon = symbolPixmap(symbol_, size, tint, devicePixelRatioF());
        painter.drawPixmap(QPoint((width() - size) / 2, (height() - size) / 2), icon);
    }

private:
    QString symbol_;
    bool warning_;
};

// A grid card: a glass card with the Trash's red edge when asked.
class GridCardFrame : public GlassCard {
public:
    explicit GridCardFrame(bool warningEdge) : GlassCard(20, 0), warningEdge_(warningEdge) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        GlassCard::paintEvent(event);
        if (!warningEdge_) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath edge;
        edge.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 19, 19);
        painter.setPen(QPen(withAlpha(Palette::danger(this), 0.4), 1));
        painter.drawPath(edge);
    }

private:
    bool warningEdge_;
};

QWidget* notReversibleMark(bool landing) {
    auto* mark = new QWidget;
    mark->setObjectName(QStringLiteral("systemTasks.notReversible"));
    auto* row = new QHBoxLayout(mark);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QColor red = Palette::danger(landing ? Appearance::dark : Palette::applicationAppearance());
    auto* text = styledLabel(localizedText("Not Reversible"), TextStyle::caption2, landing ? QFont::DemiBold : QFont::Medium);
    auto* icon = new QLabel;
    const int size = QFontMetrics(text->font()).height();
    icon->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), size, red, mark->devicePixelRatioF()));
    setTextColor(text, red);
    row->addWidget(icon);
    row->addWidget(text);
    row->addStretch();
    return mark;
}

// A card of the landing form, the same for every task and the Homebrew card: the icon tile, the title
// over a caption line (and on the Trash card the "Not Reversible" mark), and `action` at the trailing
// edge. Returns the card and its caption line, which a task card fills in as its status.
std::pair<QWidget*, ClampedLabel*> landingCard(const QString& symbol, const QString& title, const QString& caption,
                                               bool isTrash, QWidget* action) {
    auto* frame = new LandingCardFrame(isTrash);
    frame->setMinimumHeight(96);
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    row->addWidget(new IconTile(symbol, isTrash), 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(4);
    auto* heading = new ClampedLabel(title, textStyleFont(TextStyle::callout, QFont::DemiBold), 2);
    setTextColor(heading, Qt::white);
    text->addWidget(heading);
    auto* line = new ClampedLabel(caption, textStyleFont(TextStyle::caption), 2);
    setTextColor(line, QColor(255, 255, 255, static_cast<int>(0.85 * 255)));
    text->addWidget(line);
    if (isTrash) text->addWidget(notReversibleMark(true));
    text->addStretch();
    row->addLayout(text, 1);
    row->addWidget(action, 0, Qt::AlignVCenter);
    return {frame, line};
}

void fitLabelWidth(QPushButton* button) {
    button->setMinimumWidth(std::max(button->sizeHint().width(),
                                     kMinimumLabelWidth + 2 * QFontMetrics(button->font()).averageCharWidth()));
}

}  // namespace

struct SystemTasksSection::Card {
    QString id;
    bool isTrash = false;
    ClampedLabel* status = nullptr;
    QStackedWidget* action = nullptr;
    QWidget* spinner = nullptr;
    QPushButton* empty = nullptr;
    QPushButton* proceed = nullptr;
    QWidget* widget = nullptr;
};

SystemTasksSection::SystemTasksSection(SystemTasksViewModel& model, SystemTasksEnvironment environment, Form form,
                                       QWidget* parent)
    : QWidget(parent), model_(model), environment_(std::move(environment)), form_(form) {
    setObjectName(form == Form::landing ? QStringLiteral("systemTasks.landing") : QStringLiteral("systemTasks.grid"));
    if (!environment_.homebrewPrefix) environment_.homebrewPrefix = novra::homebrewPrefix;
    hasHomebrew_ = isDirectory(environment_.homebrewPrefix() + "/Cellar");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form == Form::landing ? makeLanding() : makeGrid());

    // The toast floats over the cards at the bottom centre.
    const QFont toastFont = textStyleFont(TextStyle::callout, QFont::Medium);
    const int toastHeight = QFontMetrics(toastFont).height() + 20;
    auto* toastCard = new GlassCard(toastHeight / 2.0, 0, this);
    toastCard->setObjectName(QStringLiteral("systemTasks.toast"));
    toast_ = new QLabel;
    toast_->setFont(toastFont);
    toast_->setContentsMargins(16, 10, 16, 10);
    toastCard->contentLayout()->addWidget(toast_);
    toastCard->hide();
    toastCard_ = toastCard;
    toastTimer_.setSingleShot(true);
    toastTimer_.setInterval(kToastMilliseconds);
    connect(&toastTimer_, &QTimer::timeout, &model_, &SystemTasksViewModel::dismissToast);

    connect(&model_, &SystemTasksViewModel::changed, this, &SystemTasksSection::update);
    connect(&model_, &SystemTasksViewModel::toastChanged, this, &SystemTasksSection::updateToast);
    connect(&model_, &SystemTasksViewModel::showRepairSheetChanged, this, &SystemTasksSection::updateRepairSheet);
    update();
    updateToast();
}

SystemTasksSection::~SystemTasksSection() {
    // The toast goes with the section; its dismissal still happens.
    if (toastTimer_.isActive()) model_.dismissToast();
}

QWidget* SystemTasksSection::makeLanding() {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("systemTasks.row"));
    row->setAccessibleName(localizedText("System tasks"));
    auto* cards = new QHBoxLayout(row);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(10);
    const auto& tasks = model_.tasks();
    for (const MaintenanceTask& task : tasks) {
        if (task.kind != MaintenanceTask::Kind::emptyTrash) cards->addWidget(makeTaskCard(task), 1, Qt::AlignTop);
    }
    cards->addWidget(makeHomebrewCard(), 1, Qt::AlignTop);
    for (const MaintenanceTask& task : tasks) {
        if (task.kind == MaintenanceTask::Kind::emptyTrash) cards->addWidget(makeTaskCard(task), 1, Qt::AlignTop);
    }
    return row;
}

QWidget* SystemTasksSection::makeGrid() {
    auto* grid = new QWidget;
    auto* column = new QVBoxLayout(grid);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(4, 0, 4, 0);
    heading->setSpacing(2);
    auto* title = styledLabel(localizedText("System tasks"), TextStyle::title3, QFont::DemiBold);
    title->setObjectName(QStringLiteral("systemTasks.heading"));
    title->setAccessibleDescription(QString());
    heading->addWidget(title);
    auto* subtitle = styledLabel(localizedText("Run these on their own, whenever you want. The preview shows everything "
                                         "before any removal."),
                           TextStyle::caption);
    subtitle->setWordWrap(true);
    setTextColor(subtitle, secondaryTextColor(subtitle));
    heading->addWidget(subtitle);
    column->addLayout(heading);

    auto* cards = new QGridLayout;
    cards->setContentsMargins(12, 12, 12, 12);
    cards->setHorizontalSpacing(20);
    cards->setVerticalSpacing(20);
    std::vector<QWidget*> ordered;
    const auto& tasks = model_.tasks();
    for (const MaintenanceTask& task : tasks) {
        if (task.kind != MaintenanceTask::Kind::emptyTrash) ordered.push_back(makeTaskCard(task));
    }
    if (hasHomebrew_) ordered.push_back(makeHomebrewCard());
    for (const MaintenanceTask& task : tasks) {
        if (task.kind == MaintenanceTask::Kind::emptyTrash) ordered.push_back(makeTaskCard(task));
    }
    for (std::size_t i = 0; i < ordered.size(); ++i)
        cards->addWidget(ordered[i], static_cast<int>(i / 3), static_cast<int>(i % 3));
    for (int c = 0; c < 3; ++c) {
        cards->setColumnStretch(c, 1);
        cards->setColumnMinimumWidth(c, 10);
    }
    column->addLayout(cards);
    return grid;
}

QWidget* SystemTasksSection::makeActionControl(const MaintenanceTask& task, Card& card) {
    if (task.kind != MaintenanceTask::Kind::emptyTrash) {
        auto* check = new GradientButtonStyle(localizedText("Check"));
        check->setObjectName(QStringLiteral("systemTasks.check"));
        fitLabelWidth(check);
        connect(check, &QPushButton::clicked, &model_, &SystemTasksViewModel::startRepairScan);
        return check;
    }
    card.action = new QStackedWidget;
    card.spinner = new NovraSpinner(16, 2);
    card.spinner->setObjectName(QStringLiteral("systemTasks.trashSpinner"));
    card.empty = new DestructiveGradientButtonStyle(localizedText("Empty"));
    card.empty->setObjectName(QStringLiteral("systemTasks.emptyTrash"));
    fitLabelWidth(card.empty);
    connect(card.empty, &QPushButton::clicked, &model_, &SystemTasksViewModel::prepareEmptyTrash);
    card.proceed = new GradientButtonStyle(localizedText("Continue…"));
    card.proceed->setObjectName(QStringLiteral("systemTasks.fullDiskAccess"));
    fitLabelWidth(card.proceed);
    connect(card.proceed, &QPushButton::clicked, this, [this] {
        const std::string trash = homeTrashFolder().path;
        environment_.settings.openSettings(kFullDiskAccessAddress,
                                           {SettingsDestination::Kind::folder, trash});
    });
    auto* spinnerBox = new QWidget;
    auto* spinnerRow = new QHBoxLayout(spinnerBox);
    spinnerRow->setContentsMargins(0, 0, 0, 0);
    spinnerRow->addStretch();
    spinnerRow->addWidget(card.spinner);
    for (QWidget* page : {spinnerBox, static_cast<QWidget*>(card.empty), static_cast<QWidget*>(card.proceed)})
        card.action->addWidget(page);
    card.action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    card.action->setFixedWidth(std::max(card.empty->minimumWidth(), card.proceed->minimumWidth()));
    return card.action;
}

QWidget* SystemTasksSection::makeTaskCard(const MaintenanceTask& task) {
    auto card = std::make_unique<Card>();
    card->id = QString::fromStdString(task.id);
    card->isTrash = task.kind == MaintenanceTask::Kind::emptyTrash;
    const QString title = QString::fromStdString(task.title);
    QWidget* action = makeActionControl(task, *card);

    if (form_ == Form::landing) {
        std::tie(card->widget, card->status) =
            landingCard(QString::fromStdString(task.systemImage), title, QString(), card->isTrash, action);
    } else {
        auto* frame = new GridCardFrame(card->isTrash);
        // 150 high, taller only when the interface font needs it.
        frame->setMinimumHeight(kGridCardHeight);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setSpacing(8);
        auto* icon = new QLabel;
        const int size = QFontMetrics(textStyleFont(TextStyle::title3)).height();
        icon->setPixmap(symbolPixmap(QString::fromStdString(task.systemImage), size,
                                     card->isTrash ? Palette::danger(this) : Palette::accent(this), devicePixelRatioF()));
        header->addWidget(icon, 0, Qt::AlignTop);
        auto* heading = new ClampedLabel(title, textStyleFont(TextStyle::callout, QFont::DemiBold), 2);
        header->addWidget(heading, 1);
        column->addLayout(header);
        card->status = new ClampedLabel(QString(), textStyleFont(TextStyle::caption), 2);
        setTextColor(card->status, secondaryTextColor(card->status));
        column->addWidget(card->status);
        column->addStretch();
        auto* bottom = new QHBoxLayout;
        if (card->isTrash) bottom->addWidget(notReversibleMark(false));
        bottom->addStretch();
        bottom->addSpacing(4);
        bottom->addWidget(action);
        column->addLayout(bottom);
        frame->contentLayout()->addLayout(column);
        card->widget = frame;
    }
    card->widget->setObjectName(QStringLiteral("systemTasks.card.") + card->id);
    QWidget* widget = card->widget;
    cards_.push_back(std::move(card));
    return widget;
}

QWidget* SystemTasksSection::makeHomebrewCard() {
    auto card = std::make_unique<Card>();
    card->id = QString::fromLatin1(kHomebrewCardID);
    auto* open = new GradientButtonStyle(localizedText("Open"));
    open->setObjectName(QStringLiteral("systemTasks.openHomebrew"));
    fitLabelWidth(open);
    connect(open, &QPushButton::clicked, this, &SystemTasksSection::openHomebrew);

    if (form_ == Form::landing) {
        // Its caption never changes, so the card keeps no status line.
        card->widget = landingCard(QStringLiteral("shippingbox"), localizedText("Reclaim Homebrew space"),
                                   localizedText("Cached downloads and superseded versions."), false, open)
                           .first;
    } else {
        auto* frame = new GridCardFrame(false);
        // 150 high, taller only when the interface font needs it.
        frame->setMinimumHeight(kGridCardHeight);
        auto* column = new QVBoxLayout;
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(8);
        auto* header = new QHBoxLayout;
        header->setSpacing(6);
        auto* icon = new QLabel;
        const QFont font = textStyleFont(TextStyle::callout, QFont::DemiBold);
        icon->setPixmap(symbolPixmap(QStringLiteral("shippingbox"), QFontMetrics(font).height(), Palette::accent(this),
                                     devicePixelRatioF()));
        header->addWidget(icon, 0, Qt::AlignTop);
        auto* heading = new ClampedLabel(localizedText("Reclaim Homebrew space"), textStyleFont(TextStyle::callout, QFont::DemiBold), 2);
        header->addWidget(heading, 1);
        column->addLayout(header);
        auto* subtitle = new ClampedLabel(localizedText("Review cached downloads and superseded versions."), textStyleFont(TextStyle::caption), 2);
        setTextColor(subtitle, secondaryTextColor(subtitle));
        column->addWidget(subtitle);
        column->addStretch();
        auto* bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(open);
        column->addLayout(bottom);
        frame->contentLayout()->addLayout(column);
        card->widget = frame;
    }
    card->widget->setObjectName(QStringLiteral("systemTasks.card.homebrew"));
    QWidget* widget = card->widget;
    cards_.push_back(std::move(card));
    return widget;
}

std::vector<QString> SystemTasksSection::cardIdentifiers() const {
    std::vector<QString> ids;
    for (const auto& card : cards_) ids.push_back(card->id);
    return ids;
}

QString SystemTasksSection::trashStatusLine(const TrashScanner::Summary& trash, AppLanguage language) {
    if (!trash.isReadable) return localizedText("Unable to read the Trash — check disk access.");
    if (!trash.isTrustworthy) {
        return localizedText(
            "Novra can't see the Trash without Full Disk Access — what it shows here would be wrong.");
    }
    if (trash.itemCount == 0) return localizedText("The Trash is empty.");
    return localizedText(trash.isApproximate ? "Now: %1$@ · at least %2$@" : "Now: %1$@ · %2$@",
                         {itemCountPhrase(trash.itemCount, language), formatByteCount(trash.totalBytes)});
}

QString SystemTasksSection::trashCardText(const QStringList& problems, const TrashScanner::Summary& trash,
                                          AppLanguage language) {
    if (!problems.isEmpty()) return localizedText("Some items could not be deleted. See Activity for details.");
    return trashStatusLine(trash, language);
}

void SystemTasksSection::update() {
    const AppLanguage language = environment_.loc.effectiveLanguage();
    const TrashScanner::Summary& trash = model_.trash();
    const bool busy = model_.isPreparingTrash() || model_.isEmptyingTrash();
    const bool visible = trash.isReadable && trash.isTrustworthy;
    for (const auto& card : cards_) {
        if (!card->status) continue;
        if (!card->isTrash) {
            card->status->setFullText(localizedText("Review unreadable or empty preference files."));
            const auto task = std::find_if(model_.tasks().begin(), model_.tasks().end(),
                                           [&](const MaintenanceTask& t) { return QString::fromStdString(t.id) == card->id; });
            if (form_ == Form::grid && task != model_.tasks().end())
                card->status->setToolTip(QString::fromStdString(task->detail));
            continue;
        }
        card->status->setFullText(trashCardText(model_.trashProblems(), trash, language));
        if (form_ == Form::grid) {
            card->status->setToolTip(model_.trashProblems().isEmpty() ? trashStatusLine(trash, language)
                                                                      : model_.trashProblems().join(QLatin1Char('\n')));
        }
        if (busy) {
            card->action->setCurrentWidget(card->spinner->parentWidget());
        } else if (visible) {
            card->action->setCurrentWidget(card->empty);
            card->empty->setEnabled(trash.itemCount != 0);
        } else {
            card->action->setCurrentWidget(card->proceed);
        }
    }
}

void SystemTasksSection::updateRepairSheet(bool shown) {
    if (shown && !repairSheet_) {
        repairSheet_ = new PreferenceRepairSheet(model_, environment_.loc, this);
        repairSheet_->open();
    } else if (!shown && repairSheet_) {
        repairSheet_->hide();
        repairSheet_->deleteLater();
        repairSheet_ = nullptr;
    }
}

void SystemTasksSection::openHomebrew() {
    if (homebrewSheet_) return;
    homebrewSheet_ = new HomebrewReclaimView(
        {environment_.loc, environment_.roots, environment_.history,
         HomebrewServices{.preferences = environment_.preferences,
                          .sounds = environment_.sounds,
                          .removalRuns = environment_.removalRuns,
                          .dashboard = environment_.dashboard}},
        this);
    connect(homebrewSheet_, &QDialog::finished, this, [this] {
        if (!homebrewSheet_) return;
        homebrewSheet_->deleteLater();
        homebrewSheet_ = nullptr;
    });
    homebrewSheet_->open();
}

void SystemTasksSection::updateToast() {
    const std::optional<QString>& toast = model_.toast();
    if (!toast) {
        toastTimer_.stop();
        toastCard_->hide();
        return;
    }
    toast_->setText(*toast);
    // A newer text replaces the shown one without giving it more time.
    if (!toastTimer_.isActive()) toastTimer_.start();
    toastCard_->show();
    toastCard_->raise();
    placeToast();
}

void SystemTasksSection::placeToast() {
    toastCard_->adjustSize();
    const QSize size = toastCard_->sizeHint().boundedTo(QSize(width(), toastCard_->sizeHint().height()));
    toastCard_->setGeometry((width() - size.width()) / 2, height() - 20 - size.height(), size.width(), size.height());
}

void SystemTasksSection::dismissToastNow() {
    if (!toastTimer_.isActive()) return;
    toastTimer_.stop();
    model_.dismissToast();
}

void SystemTasksSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (toastCard_->isVisible()) placeToast();
}

void SystemTasksSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) model_.refreshTrash();
}

void SystemTasksSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous()) return;
    model_.cancelBackgroundTasks();
    model_.setShowRepairSheet(false);
    model_.setShowRepairConfirmation(false);
    dismissToastNow();
}

}  // namespace novra
