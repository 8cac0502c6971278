/*
 * Builds the About box as one centred column of labels, with nothing to update after construction.
 * The maker's and product's names go through link(), which asks leadsSomewhere() whether the
 * address is worth a click and gives either a rich-text link or a plain label. The addresses set
 * in the header end in ".example", so with them the names appear as plain text.
 */
#include "app/settings/about_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "app/settings/model/app_version_text.h"
#include "app/ui/design/novra_brand_mark.h"
#include "app/ui/design/text_label.h"
#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

// A link to `address` labelled `text`; the text alone where the address leads nowhere.
QLabel* link(const QString& text, const QString& address, const QString& objectName) {
    if (!AboutView::leadsSomewhere(address)) {
        auto* label = new TextLabel(text, {.style = TextStyle::callout});
        label->setObjectName(objectName);
        return label;
    }
    // arg() with two values fills both places in one pass, so a "%20" inside the address is not
    // taken for another place marker. The label is escaped because it is read as rich text.
    auto* label = new TextLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(address, text.toHtmlEscaped()),
                                {.style = TextStyle::callout});
    label->setObjectName(objectName);
    label->setTextFormat(Qt::RichText);
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setToolTip(address);
    return label;
}

}  // namespace

bool AboutView::leadsSomewhere(const QString& address) {
    // Strict parsing turns down a malformed address instead of repairing it, and only web schemes
    // pass: "mailto:" or a bare "example.org" without a scheme gives false.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http")) return false;
    const QString host = url.host().toLower();
    if (host.isEmpty()) return false;
    // The names kept for examples and tests never lead anywhere.
    for (const char* reserved : {"example", "invalid", "test", "localhost"}) {
        const QString name = QString::fromLatin1(reserved);
        // The dot keeps the match to whole labels: "novra.test" ends in ".test" and is refused,
        // while "contest" is not.
        if (host == name || host.endsWith('.' + name)) return false;
    }
    for (const char* reserved : {"example.com", "example.net", "example.org"}) {
        const QString name = QString::fromLatin1(reserved);
        if (host == name || host.endsWith('.' + name)) return false;
    }
    return true;
}

AboutView::AboutView(QWidget* parent) : QWidget(parent) {
    setObjectName("about.content");
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(16);
    layout->setAlignment(Qt::AlignHCenter);

    auto* mark = new NovraBrandMark(96);
    mark->setObjectName("about.brandMark");
    layout->addWidget(mark, 0, Qt::AlignHCenter);

    auto* name =
        new TextLabel(QStringLiteral("Novra"),
                      {.style = TextStyle::title, .weight = QFont::DemiBold, .alignment = Qt::AlignHCenter});
    // Kept as a member because versionLabel() hands it out; the widget tree owns it once its
    // layout joins the main one.
    version_ = new TextLabel(
        localizedFilled("Version %@", appVersionText()),
        {.style = TextStyle::callout, .tone = TextTone::secondary, .alignment = Qt::AlignHCenter});
    version_->setObjectName("about.version");
    version_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(name);
    titles->addWidget(version_);
    layout->addLayout(titles);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setMaximumWidth(240);
    divider->setMinimumWidth(160);
    layout->addWidget(divider, 0, Qt::AlignHCenter);

    auto* maker = new QVBoxLayout;
    maker->setSpacing(10);
    maker->addWidget(new TextLabel(
        localizedText("Developed by"),
        {.style = TextStyle::callout, .tone = TextTone::secondary, .alignment = Qt::AlignHCenter}));
    auto* makerName =
        link(QString::fromLatin1(kMakerName), QString::fromLatin1(kMakerAddress), "about.makerLink");
    // Set after link() has returned, so that this larger font replaces the callout style the label
    // was made with.
    makerName->setFont(textStyleFont(TextStyle::title2, QFont::DemiBold));
    makerName->setAlignment(Qt::AlignHCenter);
    // link() has already put the full address in the tip of a clickable label; the bare domain
    // replaces it here. A plain label stays without a tip.
    if (leadsSomewhere(QString::fromLatin1(kMakerAddress)))
        makerName->setToolTip(QString::fromLatin1(kMakerDomain));
    maker->addWidget(makerName);
    layout->addLayout(maker);

    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    links->addStretch();
    links->addWidget(
        link(QString::fromLatin1(kMakerDomain), QString::fromLatin1(kMakerAddress), "about.companyLink"));
    links->addWidget(
        link(QString::fromLatin1(kProductHost), QString::fromLatin1(kProductAddress), "about.productLink"));
    links->addStretch();
    layout->addLayout(links);

    layout->addWidget(new TextLabel(
        QStringLiteral("© 2026 Veltrano"),
        {.style = TextStyle::caption, .tone = TextTone::tertiary, .alignment = Qt::AlignHCenter}));
}

}  // namespace novra
